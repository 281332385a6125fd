/*
 * Runs both dialogs on real files and compares the outcome with independent readers, numpy for the
 * point files and GDAL for the elevation tiles. The fixture gives the status bar a recording
 * target for the length of a test and takes it back afterwards. Its helpers bring the form's
 * results and the scripts' output into the same plain number lists, so that the tests can compare
 * them directly. Tests that reach the modal tile dialog answer it from a callback while the call
 * under test is still running. The scripts need Python with numpy, and the tile scripts also the
 * GDAL bindings and command-line tools.
 */
#include "project/forms/UvxPMVertexNewForm.h"

#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "GrownFormTest.h"
#include "core/UProcessLogInterface.h"
#include "core/UResultCodes.h"
#include "core/UTrustee.h"
#include "geodesy/transform/UTransformer.h"
#include "project/UApplicationStatusbar.h"
#include "project/UvxPMTransform.h"
#include "project/UvxPMVertexImport.h"
#include "project/UvxPMVertexImportHGT.h"
#include "project/UvxPMVertices.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonOwn.h"
#include "ui/paramview/UFileNameControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

#include <array>
#include <sstream>

using namespace vx;

namespace {

using TPoint = std::array<double, 3>;

// Keeps what reaches the status bar.
struct TRecordingStatus : TApplicationStatusTarget {
    // Text and status bar entry of each message, in the order of arrival.
    std::vector<std::pair<std::string, int32_t>> texts;
    void frmStatusMessage(const std::string& Astr, int32_t Aindex) override {
        texts.emplace_back(Astr, Aindex);
    }
    void message(int32_t) override {}
};

// Points as "x y z" lines of full precision.
std::vector<TPoint> parsePoints(const std::string& Atext) {
    std::vector<TPoint> points;
    std::istringstream lines(Atext);
    TPoint p{};
    // Stops at the first triple that is incomplete or not a number, so damaged output shows up as
    // a shorter list in the comparison.
    while (lines >> p[0] >> p[1] >> p[2])
        points.push_back(p);
    return points;
}

std::vector<TPoint> pointsOf(const TvxPMVertexAbstract& Avertex) {
    std::vector<TPoint> points;
    // Vertices are numbered from 1 up to and including the count.
    for (int32_t i = 1; i <= Avertex.getVertexCount(); ++i) {
        const TFloat3d& p = *Avertex.getVertex(i);
        points.push_back({p.x, p.y, p.z});
    }
    return points;
}

// The rows of a text file as numpy reads them, with the first two columns exchanged when
// Aswap is "1".
const char* NUMPY_POINTS = R"(
import sys, numpy as np
a = np.loadtxt(sys.argv[1], ndmin=2)
if sys.argv[2] == '1':
    a[:, [0, 1]] = a[:, [1, 0]]
for x, y, z in a:
    print(repr(float(x)), repr(float(y)), repr(float(z)))
)";

// Makes a tile of Asize x Asize samples over the degree south-west of which lies (47, 11)
// through a GeoTIFF that GDAL turns into a tile; prints what gdalinfo says of it: the
// spacing in arc seconds (latitude, longitude) and the south-west sample's centre.
const char* GDAL_TILE = R"(
import sys, json, subprocess, numpy as np
from osgeo import gdal
n = int(sys.argv[3])
d = 1.0 / (n - 1)
h = (np.arange(n * n) % 3000).astype(np.int16).reshape(n, n)
ds = gdal.GetDriverByName('GTiff').Create(sys.argv[1], n, n, 1, gdal.GDT_Int16)
ds.SetGeoTransform((11 - d / 2, d, 0, 48 + d / 2, 0, -d))
ds.SetProjection('EPSG:4326')
ds.GetRasterBand(1).WriteArray(h)
ds = None
subprocess.run(['gdal_translate', '-q', '-of', 'SRTMHGT', sys.argv[1], sys.argv[2]], check=True)
info = json.loads(subprocess.run(['gdalinfo', '-json', sys.argv[2]], capture_output=True, text=True,
                                 check=True).stdout)
g = info['geoTransform']
w, ht = info['size']
print(repr(round(-g[5] * 3600, 9)), repr(round(g[1] * 3600, 9)))
print(repr(round(g[3] + g[5] * (ht - 0.5), 9)), repr(round(g[0] + g[1] * 0.5, 9)))
)";

// Texts through the text table, and one picture by name.
class TPictureServices final : public test::TTextTableUiServices {
public:
    // Every picture name asked for, refused ones included, as it is noted before the name is
    // checked.
    std::vector<std::string> asked;
    bool getBmp(const std::string& Aname, QImage& Abitmap) override {
        asked.push_back(Aname);
        if (Aname != "B_VXPMLOADHGTP")
            return false;
        // A size and colour that the test can recognise again on the label.
        Abitmap = QImage(24, 12, QImage::Format_RGB32);
        Abitmap.fill(Qt::red);
        return true;
    }
};

class VertexNewFormTest : public test::TDialogTest {
protected:
    TRecordingStatus m_status;
    VertexNewFormTest() { TApplicationStatusbar::setForm(&m_status); }
    // The status bar was given the address of m_status, so it has to let go before that member is
    // destroyed.
    ~VertexNewFormTest() override { TApplicationStatusbar::setForm(nullptr); }

    TvxPMVertices& vertices() { return m_project->getVertices(); }

    // A file of Arows random points, written by numpy.
    std::string pointFile(const std::string& Aname, int Arows) {
        const std::string file = m_dir.file(Aname);
        // The fixed seed gives the same points on every run. The ranges of x and y lie far apart,
        // 500000 against 5400000, so columns in the wrong order cannot pass for the right ones.
        test::runPython(R"(
import sys, numpy as np
rng = np.random.default_rng(74)
a = np.column_stack([rng.uniform(500000, 501000, int(sys.argv[2])),
                     rng.uniform(5400000, 5401000, int(sys.argv[2])),
                     rng.uniform(100, 900, int(sys.argv[2]))])
np.savetxt(sys.argv[1], a, fmt='%.6f')
)",
                        {file, std::to_string(Arows)});
        return file;
    }
    std::vector<TPoint> numpyPoints(const std::string& Afile, bool Aswap) {
        // The script prints with repr, whose digits read back as the same double; that is why the
        // tests may compare the points with ==.
        return parsePoints(test::runPython(NUMPY_POINTS, {Afile, Aswap ? "1" : "0"}));
    }
    // Makes the tile Aname of Asize x Asize samples; gdalinfo's spacing and corner.
    std::vector<double> gdalTile(const std::string& Aname, int Asize) {
        // Writes a GeoTIFF beside the tile and converts it. With 1201 samples a degree has 1200
        // steps, so the spacing is 3600 / 1200 = 3 arc seconds. The raster starts half a step
        // outside the degree, which puts the centres of its edge samples on whole degrees: 48 +
        // d/2 - (1201 - 0.5) * d = 47 for d = 1/1200.
        std::istringstream text(test::runPython(
            GDAL_TILE, {m_dir.file(Aname + ".tif"), m_dir.file(Aname), std::to_string(Asize)}));
        std::vector<double> values;
        double v = 0;
        while (text >> v)
            values.push_back(v);
        return values;
    }
    // The tile dialog's fields in the order spacing, extent, corner (latitude, longitude).
    static std::vector<double> shown(const TvxPMLoadHGTPropertyForm& Adialog) {
        // Reads the fields with numberOf, as makeParameters does, so that the tests compare
        // numbers and not their spelling.
        std::vector<double> values;
        for (const QLineEdit* edit :
             {Adialog.Sresb, Adialog.Sresl, Adialog.Ssizeb, Adialog.Ssizel, Adialog.Szerob, Adialog.Szerol})
            values.push_back(numberOf(edit));
        return values;
    }
    std::vector<std::string> naming(int32_t Aflag, const std::string& Aname) const {
        // Lines of one log level that mention Aname, so that a test can count what was said about
        // a file without fixing the whole wording.
        std::vector<std::string> found;
        for (const std::string& line : m_log.lines(Aflag))
            if (line.find(Aname) != std::string::npos)
                found.push_back(line);
        return found;
    }
};

TEST_F(VertexNewFormTest, TheFormatsGiveTheirFiltersAndTheFormStateComesBack) {
    {
        // The block matters: the form stores its state only when it is destroyed, and the form of
        // the next block has to find it.
        TvxPMVertexNewForm form(nullptr, *m_project);
        EXPECT_EQ(form.windowTitle(), "New height points");
        ASSERT_EQ(form.CBformat->count(), 3);
        // Only what stands before the first ";" of a format's text is its entry.
        for (int i = 0; i < 3; ++i) {
            // Relies on the three text numbers following one another in the order of the list.
            const std::string text = resourceText(TEXT_VERTEX_FORMAT_XY + i);
            ASSERT_NE(text.find(';'), std::string::npos) << text;
            EXPECT_EQ(form.CBformat->itemText(i).toStdString(), text.substr(0, text.find(';')));
        }
        EXPECT_EQ(form.CBformat->currentIndex(), -1);
        EXPECT_FALSE(form.BOK->isEnabled());
        const struct {
            int32_t formatid;
            std::string filter;
        } expected[] = {{1, VERTEX_FILE_PATTERNS}, {2, VERTEX_FILE_PATTERNS}, {3, "*.hgt"}};
        ASSERT_EQ(form.formats().size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(form.formats()[i].itemindex, i);
            EXPECT_EQ(form.formats()[i].formatid, expected[i].formatid);
            // Setting the index from code emits currentIndexChanged just as a choice by the user
            // does, so frmUpdate has already run when the next lines look.
            form.CBformat->setCurrentIndex(i);
            EXPECT_TRUE(form.BOK->isEnabled());
            EXPECT_EQ(form.Ffile->FileFilterStr(), expected[i].filter);
        }
        EXPECT_NE(std::string(VERTEX_FILE_PATTERNS).find("*.xyz;"), std::string::npos);
        EXPECT_EQ(form.Ffile->typ(), fncTypFileFiles);
        // Entry 1 and two file names are the state the next form has to bring back.
        form.CBformat->setCurrentIndex(1);
        form.Ffile->SetFileName(m_dir.file("a.xyz") + ";" + m_dir.file("b.xyz"));
    }
    {
        TvxPMVertexNewForm form(nullptr, *m_project);
        EXPECT_EQ(form.CBformat->currentIndex(), 1);
        EXPECT_TRUE(form.BOK->isEnabled());
        EXPECT_EQ(form.Ffile->getFileNamesList().size(), 2u);
    }
    // A stored entry beyond the list chooses the last format.
    std::string text = test::readFile(m_dir.file("dlgparam.xml"));
    const size_t at = text.find("index=\"1\"");
    ASSERT_NE(at, std::string::npos) << text;
    // The 9 given to replace is the length of index="1"; the new index 9 lies beyond the three
    // entries, whose last index is 2.
    text.replace(at, 9, "index=\"9\"");
    m_dir.write("dlgparam.xml", text);
    TvxPMVertexNewForm form(nullptr, *m_project);
    EXPECT_EQ(form.CBformat->currentIndex(), 2);
    EXPECT_EQ(form.Ffile->FileFilterStr(), "*.hgt");
}

TEST_F(VertexNewFormTest, OfThreeFilesOnlyTheReadableOneBecomesASourceWithNumpysPoints) {
    const std::string readable = pointFile("points.xyz", 40);
    const std::string unreadable = m_dir.write("broken.las", "this is no point cloud at all");
    const std::string empty = m_dir.write("empty.xyz", "");
    // The same three files are read in both column orders; format 2 has to give numpy's points
    // with the first two columns exchanged.
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "format 2" : "format 1");
        // The log and the status texts outlive a pass, and the exact counts below hold for one
        // pass only.
        m_log.log().lines.clear();
        m_status.texts.clear();
        TvxPMVertexNewForm form(nullptr, *m_project);
        form.CBformat->setCurrentIndex(swapped ? 1 : 0);
        form.Ffile->SetFileName(readable + ";" + unreadable + ";" + empty);
        // In the second pass the source of the first is still in the project, so the counts are
        // taken relative to this one.
        const int32_t before = vertices().getVertexCount();
        EXPECT_TRUE(form.generateNewVertex());
        ASSERT_EQ(vertices().getVertexCount(), before + 1);
        // Sources count from 1 and new ones are appended, so the added one stands at before + 1.
        auto* source = dynamic_cast<TvxPMVertexImportBase*>(vertices().getVertex(before + 1));
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->getXy(), !swapped);
        EXPECT_EQ(source->getReadCode(), 0);
        EXPECT_EQ(pointsOf(*source), numpyPoints(readable, swapped));
        // Each file was announced; only the source that was added is logged as read, and
        // the unreadable file and the one without points have their reasons logged.
        ASSERT_EQ(m_status.texts.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(m_status.texts[i].second, 2);
        // The files are taken in the order they were typed, which makes the second text that of
        // broken.las.
        EXPECT_NE(m_status.texts[1].first.find("broken.las"), std::string::npos);
        EXPECT_EQ(naming(PROCESSLOG_MESSAGE, "points.xyz").size(), 1u);
        EXPECT_TRUE(naming(PROCESSLOG_MESSAGE, "broken.las").empty());
        EXPECT_TRUE(naming(PROCESSLOG_MESSAGE, "empty.xyz").empty());
        // One line and not two: the form adds its own error only when the load returned 0, and
        // here the source has already logged the reason.
        EXPECT_EQ(naming(PROCESSLOG_ERROR, "broken.las").size(), 1u);
        const std::vector<std::string> empties = naming(PROCESSLOG_ERROR, "empty.xyz");
        ASSERT_EQ(empties.size(), 1u);
        EXPECT_NE(empties[0].find("empty.xyz\" cannot be read: " + getErrorText(RESULT_NO_DATA)),
                  std::string::npos)
            << empties[0];
    }

    // Nothing readable: nothing added, and the dialog says so.
    TvxPMVertexNewForm form(nullptr, *m_project);
    // The same two bad files without the good one: the result must be false, since
    // generateNewVertex reports whether anything was added, not whether it ran through.
    form.CBformat->setCurrentIndex(0);
    form.Ffile->SetFileName(unreadable + ";" + empty);
    const int32_t before = vertices().getVertexCount();
    EXPECT_FALSE(form.generateNewVertex());
    EXPECT_EQ(vertices().getVertexCount(), before);
}

TEST_F(VertexNewFormTest, APointTheHeightTransformationRefusesIsLeftOutWithCode43) {
    const std::string file = m_dir.write("heights.xyz", "10 20 5\n11 20 13\n12 20 7\n");
    // Passes each height through unchanged and refuses only 13, so of the heights 5, 13 and 7 the
    // middle point has to go. The maker must be set before createVertex, which loads the file.
    setHeightTransformerMaker([](double) -> std::unique_ptr<THeightTransformerInterface> {
        struct TRefuses13 : THeightTransformerInterface {
            bool getValid() const override { return true; }
            bool transform(double Azz, double& zz) const override {
                // Filled in even for the refused height, so that only the return value can make
                // the point drop out.
                zz = Azz;
                return Azz != 13;
            }
        };
        return std::make_unique<TRefuses13>();
    });
    TvxPMVertexNewForm form(nullptr, *m_project);
    form.CBformat->setCurrentIndex(0);
    std::unique_ptr<TvxPMVertexAbstract> source = form.createVertex(file);
    // Taken back before the first assertion, because a failing ASSERT leaves the test at once and
    // the maker would stay set for the tests after it.
    setHeightTransformerMaker({});
    ASSERT_NE(source, nullptr);
    // The case of a source with both points and an error code: createVertex keeps it because it
    // has data, and the code stays readable on the source.
    EXPECT_EQ(dynamic_cast<TvxPMVertexImportAbstract&>(*source).getReadCode(), RESULT_TRANSFORM_FAILED);
    std::vector<double> heights;
    for (const TPoint& p : pointsOf(*source))
        heights.push_back(p[2]);
    EXPECT_EQ(heights, (std::vector<double>{5, 7}));
    // The lost point gives an error line, and the source that was still made gives the usual
    // message line.
    EXPECT_EQ(naming(PROCESSLOG_ERROR, "heights.xyz").size(), 1u);
    EXPECT_EQ(naming(PROCESSLOG_MESSAGE, "heights.xyz").size(), 1u);
}

TEST_F(VertexNewFormTest, TheTileDialogShowsWhatGdalinfoSaysOfATile) {
    const struct {
        const char* name;
        int size;
        int borders;
    } cases[] = {{"N47E011.hgt", 1201, HGT_BORDERS_DEFAULT}, {"N47E011.hgt", 3601, HGT_BORDERS_DEFAULT}};
    // Both cases use the same file name, so the spacing has to come from the file itself: 3600 /
    // 1200 = 3 arc seconds for 1201 samples and 3600 / 3600 = 1 for 3601.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::vector<double> gdal = gdalTile(c.name, c.size);
        ASSERT_EQ(gdal.size(), 4u);
        TvxPMVertexImportHGT tile;
        tile.defineFromFilename(m_dir.file(c.name));
        TvxPMLoadHGTPropertyForm dialog(nullptr);
        dialog.setParameters(tile);
        const std::vector<double> fields = shown(dialog);
        // Exact comparison works because the script rounds gdalinfo's figures to 9 decimals, which
        // removes the tiny errors of its division.
        EXPECT_EQ(fields[0], gdal[0]);
        EXPECT_EQ(fields[1], gdal[1]);
        EXPECT_EQ(fields[2], 1.0);
        EXPECT_EQ(fields[3], 1.0);
        EXPECT_EQ(fields[4], gdal[2]);
        EXPECT_EQ(fields[5], gdal[3]);
        // The bits 1, 2, 4 and 8 stand for the north, south, west and east edge, written as
        // numbers here so that a changed constant is noticed.
        EXPECT_EQ(dialog.CBborderbf->isChecked(), (c.borders & 1) != 0);
        EXPECT_EQ(dialog.CBborderbl->isChecked(), (c.borders & 2) != 0);
        EXPECT_EQ(dialog.CBborderlf->isChecked(), (c.borders & 4) != 0);
        EXPECT_EQ(dialog.CBborderll->isChecked(), (c.borders & 8) != 0);
    }
}

TEST_F(VertexNewFormTest, TheTileDialogShowsItsPictureAndTranslatedTexts) {
    TPictureServices pictures;
    // Has to be in place before the dialog is built, as the constructor fetches the picture and
    // translates the texts.
    uitest::TScopedUiServices scoped(&pictures);
    TvxPMLoadHGTPropertyForm dialog(nullptr);
    EXPECT_EQ(pictures.asked, (std::vector<std::string>{"B_VXPMLOADHGTP"}));
    ASSERT_FALSE(dialog.Itop->pixmap().isNull());
    EXPECT_EQ(dialog.Itop->pixmap().size(), QSize(24, 12));
    EXPECT_EQ(dialog.Itop->pixmap().toImage().pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(dialog.windowTitle(), "Elevation tile");
    EXPECT_EQ(dialog.CBborderll->text(), "Keep the eastern column");
}

// Enlarged, the tile dialog keeps its picture, edge boxes and fields together under each other
// and leaves its room above OK and Cancel.
TEST_F(VertexNewFormTest, AGrownTileDialogKeepsItsRowsTogether) {
    TPictureServices pictures;
    uitest::TScopedUiServices scoped(&pictures);
    TvxPMLoadHGTPropertyForm dialog(nullptr);
    test::grow(dialog, 900, 700);
    // The small bounds leave room for the layouts' own spacing. The height gained by growing has
    // to gather in the empty stretch row, hence the large gap demanded between the fields and OK.
    EXPECT_LE(test::gapBelow(*dialog.Itop, *dialog.CBborderbf), 12);
    EXPECT_LE(test::gapBelow(*dialog.CBborderlf, *dialog.PGB1), 12);
    EXPECT_LE(test::gapBelow(*dialog.Szerob, *dialog.Ssizeb), 12);
    EXPECT_GE(test::gapBelow(*dialog.PGB1, *dialog.BOK), 300);
}

TEST_F(VertexNewFormTest, TheTileDialogGivesTheTileItsEditedValues) {
    // Only the latitude fields are typed over, so the longitudes 3 and 11 must come through
    // unchanged in every case. The checks stand in the order north, south, west, east: the first
    // case gives 1 + 4 = 5, the second 2 + 8 = 10 and all four 15.
    const struct {
        const char* res;
        const char* zero;
        bool checks[4];
        TFloat2d expectedRes;
        TFloat2d expectedZero;
        int32_t expectedBorders;
    } cases[] = {
        {"1,5", "46,25", {true, false, true, false}, makeFloat2d(1.5, 3), makeFloat2d(46.25, 11), 5},
        {"0.125", "47", {false, true, false, true}, makeFloat2d(0.125, 3), makeFloat2d(47, 11), 10},
        {"", "x", {true, true, true, true}, makeFloat2d(0, 3), makeFloat2d(0, 11), 15},
        // Numbers no single-precision coordinate holds read as letters do.
        {"1e300", "-1e39", {false, false, false, false}, makeFloat2d(0, 3), makeFloat2d(0, 11), 0},
    };
    // A tile of 1201 x 1201 samples by its size.
    m_dir.write("N47E011.hgt", std::string(size_t{1201} * 1201 * 2, '\0'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.res);
        TvxPMVertexImportHGT tile;
        // The file holds two bytes for each sample, 1201 * 1201 * 2 = 2884802 in all, which gives
        // the spacing of 3 that the longitude keeps; the corner 47, 11 matches the name.
        tile.defineFromFilename(m_dir.file("N47E011.hgt"));
        TvxPMLoadHGTPropertyForm dialog(nullptr);
        dialog.setParameters(tile);
        dialog.Sresb->setText(c.res);
        dialog.Szerob->setText(c.zero);
        for (const auto& [box, on] : {std::pair{dialog.CBborderbf, c.checks[0]},
                                      {dialog.CBborderbl, c.checks[1]},
                                      {dialog.CBborderlf, c.checks[2]},
                                      {dialog.CBborderll, c.checks[3]}})
            box->setChecked(on);
        // The dialog is never shown; makeParameters works from the contents of the fields alone.
        dialog.makeParameters(tile);
        EXPECT_EQ(tile.getRes().x, c.expectedRes.x);
        EXPECT_EQ(tile.getRes().y, c.expectedRes.y);
        EXPECT_EQ(tile.getZero().x, c.expectedZero.x);
        EXPECT_EQ(tile.getZero().y, c.expectedZero.y);
        EXPECT_EQ(tile.getSize().x, 1.0);
        EXPECT_EQ(tile.getBorders(), c.expectedBorders);
    }
}

TEST_F(VertexNewFormTest, ATileIsReadWithTheValuesConfirmedInItsDialog) {
    const std::vector<double> gdal = gdalTile("N47E011.hgt", 1201);
    // Four values mean that the script ran to its end and the tile is there to be read.
    ASSERT_EQ(gdal.size(), 4u);
    TvxPMVertexNewForm form(nullptr, *m_project);
    form.CBformat->setCurrentIndex(2);
    form.Ffile->SetFileName(m_dir.file("N47E011.hgt"));
    bool added = false;
    // All four edges kept, the corner typed with a comma: the tile reads as 1201 x 1201
    // samples whose south-west one lies where the corner says.
    uitest::answerModal<TvxPMLoadHGTPropertyForm>(
        [](TvxPMLoadHGTPropertyForm& Adialog) {
            // Runs while generateNewVertex is waiting in the dialog. The north and west boxes are
            // ticked already, so these two complete the mask to 15.
            Adialog.Szerob->setText("47,0");
            Adialog.CBborderbl->setChecked(true);
            Adialog.CBborderll->setChecked(true);
            Adialog.BOK->event();
        },
        [&] { added = form.generateNewVertex(); }, std::chrono::seconds(60));
    ASSERT_TRUE(added);
    // The project starts without sources, so the tile is number 1.
    ASSERT_EQ(vertices().getVertexCount(), 1);
    auto* tile = dynamic_cast<TvxPMVertexImportHGT*>(vertices().getVertex(1));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->getReadCode(), 0);
    // With all four edges kept no row or column is left out, which gives 1442401 points.
    EXPECT_EQ(tile->getVertexCount(), 1201 * 1201);
    EXPECT_EQ(tile->getBorders(), 15);
    EXPECT_EQ(naming(PROCESSLOG_MESSAGE, "N47E011.hgt").size(), 1u);
}

TEST_F(VertexNewFormTest, ACancelledTileDialogOrAMissingTileLeavesNoSourceAndNoLogLine) {
    gdalTile("N47E011.hgt", 1201);
    TvxPMVertexNewForm form(nullptr, *m_project);
    form.CBformat->setCurrentIndex(2);
    form.Ffile->SetFileName(m_dir.file("N47E011.hgt"));
    // Starts as true, so that the check below can only pass if generateNewVertex really returned
    // false.
    bool added = true;
    // Emptied just before the calls under test, because the last check wants the whole log empty
    // and not only the lines naming the tile.
    m_log.log().lines.clear();
    uitest::answerModal<TvxPMLoadHGTPropertyForm>(
        [](TvxPMLoadHGTPropertyForm& Adialog) { Adialog.BCancel->event(); },
        [&] { added = form.generateNewVertex(); });
    EXPECT_FALSE(added);
    // A tile that does not exist opens no dialog at all.
    EXPECT_EQ(form.createVertex(m_dir.file("N10E010.hgt")), nullptr);
    EXPECT_EQ(vertices().getVertexCount(), 0);
    // Neither cancelling nor a missing tile counts as an error: createVertex returns before the
    // load and before any line is logged.
    EXPECT_TRUE(m_log.log().lines.empty());
}

} // namespace
