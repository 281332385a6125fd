/*
 * Exercises the outline dialog from choosing a format and file to the area that ends up in the
 * project. The fixture puts a recording target behind the status bar, and its generate() runs a
 * whole dialog for one file and one format, so the tests can compare the returned area with the
 * status texts and the process log. One test covers the saved form state, one the file kinds, one
 * the coordinate order, and the last one the messages and the insert. Since every dialog saves its
 * state when destroyed, dialogs within a test see what the one before them left.
 */
#include "app/forms/dialogs/UvxPMOutlineNewForm.h"

#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "core/UProcessLogInterface.h"
#include "core/UTrustee.h"
#include "project/UApplicationStatusbar.h"
#include "project/UvxPMAreas.h"
#include "ui/UButtonOwn.h"
#include "ui/paramview/UFileNameControl.h"

#include <QComboBox>

#include <filesystem>

using namespace vx;

namespace {

// Keeps what reaches the status bar.
struct TRecordingStatus : TApplicationStatusTarget {
    // One pair for each status call: the text and the number of the status bar entry it was meant
    // for.
    std::vector<std::pair<std::string, int32_t>> texts;
    void frmStatusMessage(const std::string& Astr, int32_t Aindex) override {
        texts.emplace_back(Astr, Aindex);
    }
    // Has to be overridden for the target to be complete, but no test here looks at it.
    void message(int32_t) override {}
};

class OutlineNewFormTest : public test::TDialogTest {
protected:
    TRecordingStatus m_status;
    // The status bar holds a plain pointer to m_status, so the destructor below takes it back
    // before the member is gone.
    OutlineNewFormTest() { TApplicationStatusbar::setForm(&m_status); }
    ~OutlineNewFormTest() override { TApplicationStatusbar::setForm(nullptr); }

    // The area read from Afile with the format of list entry Aindex.
    std::unique_ptr<TvxPMAreaOutlineAbstract> generate(const std::string& Afile, int Aindex) {
        // The format is set after the constructor has loaded the saved state, so Aindex wins over
        // whatever format an earlier dialog stored. The area is returned past the end of the form.
        TvxPMOutlineNewForm form(nullptr, *m_project);
        form.CBformat->setCurrentIndex(Aindex);
        form.Ffile->SetFileName(Afile);
        return form.generateNewOutline();
    }

    // Only lines of the message kind; the errors are read separately through m_log.
    std::vector<std::string> messages() const { return m_log.lines(PROCESSLOG_MESSAGE); }
};

// Lists the points of all outlines in project coordinates, in the order they are stored. Outlines
// and their points are counted from 1.
std::vector<std::pair<double, double>> pointsOf(const TvxPMAreaOutlineAbstract& Aarea) {
    std::vector<std::pair<double, double>> points;
    const TDBOutlines& outlines = *Aarea.getOLs();
    const TFloat2d zero = Aarea.getZero();
    for (int32_t o = 1; o <= outlines.maxind(); ++o)
        for (int32_t i = 1; i <= outlines.getOutline(o)->count(); ++i) {
            // Points are stored relative to the area's zero point, so the zero is added back
            // before they can be compared with the numbers in the file.
            const TFloat2d p = outlines.getOutline(o)->item2d(i);
            points.emplace_back(p.x + zero.x, p.y + zero.y);
        }
    return points;
}

TEST_F(OutlineNewFormTest, TheFormStateRestoresFormatAndFileAndOkNeedsAFormat) {
    {
        TvxPMOutlineNewForm form(nullptr, *m_project);
        ASSERT_EQ(form.CBformat->count(), 2);
        // With no saved state there is no chosen format, and the form must not pick one itself.
        EXPECT_EQ(form.CBformat->currentIndex(), -1);
        EXPECT_FALSE(form.BOK->isEnabled());
        ASSERT_EQ(form.formats().size(), 2u);
        EXPECT_EQ(form.formats()[1].formatid, 2);
        EXPECT_EQ(form.formats()[1].itemindex, 1);
        // Choosing an entry runs frmUpdate() through the list's signal, which enables OK and hands
        // the file control its patterns.
        form.CBformat->setCurrentIndex(1);
        EXPECT_TRUE(form.BOK->isEnabled());
        EXPECT_EQ(form.Ffile->FileFilterStr(), "*.txt;*.c4dtxt;*.noi;*.landxml;*.dxf;*.shp;*.pol;*.hlg");
        form.Ffile->SetFileName(m_dir.file("outline.txt"));
    }
    {
        // The first form saved its state in its destructor at the end of the block above, so this
        // one must start with that format and file.
        TvxPMOutlineNewForm form(nullptr, *m_project);
        EXPECT_EQ(form.CBformat->currentIndex(), 1);
        EXPECT_TRUE(form.BOK->isEnabled());
        EXPECT_EQ(std::filesystem::path(form.Ffile->FileName()).filename(), "outline.txt");
    }
    // A stored index beyond the list chooses the last format.
    const std::string state = m_dir.file("dlgparam.xml");
    std::string text = test::readFile(state);
    const size_t at = text.find("index=\"1\"");
    ASSERT_NE(at, std::string::npos) << text;
    // The searched text index="1" is 9 characters long, hence the 9 to replace.
    text.replace(at, 9, "index=\"5\"");
    m_dir.write("dlgparam.xml", text);
    TvxPMOutlineNewForm form(nullptr, *m_project);
    EXPECT_EQ(form.CBformat->currentIndex(), 1);
}

TEST_F(OutlineNewFormTest, AFileOfEachPatternKindGivesAnArea) {
    const std::string pol = "1\n" + std::string(43, ' ') + "           0            0            0\n" +
                            std::string(43, ' ') + "           4            0            0\n" +
                            std::string(43, ' ') + "           4            4            0\n\n";
    m_dir.write("square.geojson",
                R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},)"
                R"("geometry":{"type":"Polygon","coordinates":[[[0,0],[4,0],[4,4],[0,0]]]}}]})");
    // The shapefile and the DXF drawing are written by outside tools, so this test needs ogr2ogr
    // and a Python with ezdxf on the machine.
    test::runCommand("ogr2ogr -f 'ESRI Shapefile' " + test::shellQuote(m_dir.file("square.shp")) + " " +
                     test::shellQuote(m_dir.file("square.geojson")) + " 2>&1");
    test::runPython(R"(
import sys, ezdxf
doc = ezdxf.new("R2000")
doc.modelspace().add_lwpolyline([(0, 0), (4, 0), (4, 4)], close=True)
doc.saveas(sys.argv[1])
)",
                    {m_dir.file("square.dxf")});
    const struct {
        const char* name;
        std::string content; // empty for the files made by tools above
    } cases[] = {
        {"square.txt", "0 0\n4 0\n4 4\n"},
        {"square.c4dtxt", "Nr X H Y\n1 0 9 0\n2 4 9 0\n3 4 9 4\n"},
        {"square.noi",
         "<?xml version=\"1.0\"?>\n<noi:NOI xmlns:noi=\"urn:noi\"><noi:MODEL_SECTION><noi:BASIS_LINE3D>"
         "<noi:GEOMETRY><noi:GEO_POLYHEDRON3D><noi:GEO_POINT_LIST_3D>"
         "<noi:GEO_POINT x=\"0\" y=\"0\"/><noi:GEO_POINT x=\"4\" y=\"0\"/>"
         "<noi:GEO_POINT x=\"4\" y=\"4\"/></noi:GEO_POINT_LIST_3D><noi:GEO_EDGE_LIST>"
         "<noi:GEO_EDGE e1=\"1\" e2=\"2\"/><noi:GEO_EDGE e1=\"2\" e2=\"3\"/>"
         "<noi:GEO_EDGE e1=\"3\" e2=\"1\"/></noi:GEO_EDGE_LIST></noi:GEO_POLYHEDRON3D>"
         "</noi:GEOMETRY></noi:BASIS_LINE3D></noi:MODEL_SECTION></noi:NOI>"},
        {"square.landxml", "<?xml version=\"1.0\"?>\n<LandXML><Surfaces><Surface><SourceData><Boundaries>"
                           "<Boundary><PntList3D>0 0 1 0 4 1 4 4 1</PntList3D></Boundary></Boundaries>"
                           "</SourceData></Surface></Surfaces></LandXML>"},
        {"square.dxf", ""},
        {"square.shp", ""},
        {"square.pol", pol},
        {"square.hlg", "[Area]\nPointLon=0\nPointLat=0\nPointLon=4\nPointLat=0\nPointLon=4\nPointLat=4\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empty content means the tools have already made the file; writing it here would
        // overwrite their result.
        const std::string file = c.content.empty() ? m_dir.file(c.name) : m_dir.write(c.name, c.content);
        const std::unique_ptr<TvxPMAreaOutlineAbstract> area = generate(file, 0);
        // ASSERT ends the whole test, so the kinds after a failing one are not tried.
        ASSERT_NE(area, nullptr);
        EXPECT_TRUE(area->getValid());
        TFloat2d gmin{};
        TFloat2d gmax{};
        // Every file describes the corners (0, 0), (4, 0) and (4, 4), so the extent is 4 x 4
        // whatever the file kind. Comparing extents leaves the starting point and direction of the
        // outline open.
        ASSERT_TRUE(area->getMinmax(gmin, gmax));
        EXPECT_NEAR(gmax.x - gmin.x, 4.0, 1e-9);
        EXPECT_NEAR(gmax.y - gmin.y, 4.0, 1e-9);
    }
}

TEST_F(OutlineNewFormTest, TheTwoFormatsDifferOnlyInTheCoordinateOrder) {
    // The x values 10..30 and the y values 200..260 do not overlap, so an exchange that failed to
    // happen cannot go unnoticed.
    const std::string file = m_dir.write("corner.txt", "10 200\n30 200\n30 260\n");
    const std::unique_ptr<TvxPMAreaOutlineAbstract> xy = generate(file, 0);
    const std::unique_ptr<TvxPMAreaOutlineAbstract> yx = generate(file, 1);
    ASSERT_NE(xy, nullptr);
    ASSERT_NE(yx, nullptr);
    const auto& first = dynamic_cast<const TvxPMAreaOutlineImport&>(*xy);
    const auto& second = dynamic_cast<const TvxPMAreaOutlineImport&>(*yx);
    EXPECT_TRUE(first.getXy());
    EXPECT_FALSE(second.getXy());
    // The same points with x and y exchanged (the outline may run the other way round).
    std::vector<std::pair<double, double>> swapped;
    for (const auto& [x, y] : pointsOf(*xy))
        swapped.emplace_back(y, x);
    std::vector<std::pair<double, double>> read = pointsOf(*yx);
    // Sorting both lists makes the comparison independent of the point each outline starts at and
    // of its direction.
    std::sort(swapped.begin(), swapped.end());
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, swapped);
    EXPECT_EQ(pointsOf(*xy).front(), std::make_pair(10.0, 200.0));
    // Everything but the coordinate order has to be the same for both formats.
    EXPECT_EQ(first.getFilename(), second.getFilename());
    EXPECT_EQ(first.getComplete(), second.getComplete());
    EXPECT_EQ(first.getCell(), second.getCell());
    EXPECT_EQ(first.getCombine(), second.getCombine());
}

TEST_F(OutlineNewFormTest, OnlyAValidAreaIsLoggedAndAdded) {
    const std::string valid = m_dir.write("valid.txt", "0 0\n5 0\n5 5\n");
    m_dir.write("empty.txt", "no numbers here\n");
    // Counts the messages that contain Aname. The log is read anew at each call, so it also sees
    // lines added since the last one.
    const auto naming = [this](const std::string& Aname) {
        const std::vector<std::string> logged = messages();
        return std::count_if(logged.begin(), logged.end(), [&](const std::string& Aline) {
            return Aline.find(Aname) != std::string::npos;
        });
    };
    std::unique_ptr<TvxPMAreaOutlineAbstract> area = generate(valid, 1);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(naming("valid.txt"), 1);
    // The dialog sets one status text for each load, on entry 2.
    ASSERT_EQ(m_status.texts.size(), 1u);
    EXPECT_NE(m_status.texts[0].first.find("valid.txt"), std::string::npos);
    EXPECT_EQ(m_status.texts[0].second, 2);
    m_dir.write("blank.txt", "");
    // A file that gives no area leaves an error naming it, which the window's insert shows: read
    // without a single outline as much as unreadable or missing.
    for (const char* name : {"empty.txt", "blank.txt", "missing.txt"}) {
        // Clearing the list makes the count of 1 below belong to this file alone. The text is set
        // before the load, so even the missing file gets one.
        m_status.texts.clear();
        const size_t errors = m_log.lines(PROCESSLOG_ERROR).size();
        EXPECT_EQ(generate(m_dir.file(name), 0), nullptr) << name;
        EXPECT_EQ(m_status.texts.size(), 1u);
        EXPECT_EQ(naming(name), 0) << name;
        const std::vector<std::string> logged = m_log.lines(PROCESSLOG_ERROR);
        // back() is reached only when the log has grown, so it is neither called on an empty list
        // nor satisfied by an older error.
        EXPECT_TRUE(logged.size() > errors && logged.back().find(name) != std::string::npos) << name;
    }

    // The area made before the failing files is still held by the test and passes to the project
    // here, where it has to be the only one.
    TvxPMOutlineNewForm::add(*m_project, std::move(area));
    TvxPMAreas& areas = m_project->getAreas();
    ASSERT_EQ(areas.getAreasCount(), 1);
    EXPECT_NE(areas.getArea(1)->getName().find("valid.txt"), std::string::npos);
}

} // namespace
