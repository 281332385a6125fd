#include "pictures/UvxPMPictureNew.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GeoTestCatalogue.h"
#include "ProjectTestSupport.h"
#include "TestSupport.h"
#include "core/UFileUtils.h"
#include "core/UProcessLogInterface.h"
#include "core/UResultCodes.h"
#include "core/UStrUtils.h"
#include "core/UXMLTag.h"
#include "engine/UStringResourceLoca.h"
#include "geodesy/transform/UHelmert.h"
#include "geodesy/transform/UvxPMTransformDataServer.h"
#include "pictures/UBitmapTGA.h"
#include "pictures/UvxPMPicture.h"
#include "pictures/UvxPMPictures.h"
#include "project/UApplicationStatusbar.h"
#include "project/UvxPMProject.h"
#include "project/UvxPMSectors.h"
#include "project/UvxPMTransform.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {
namespace {

using test::TTempDir;

// Keeps the status texts a window would show.
struct TStatusTexts : TApplicationStatusTarget {
    std::vector<std::pair<int32_t, std::string>> texts;
    void frmStatusMessage(const std::string& Astr, int32_t Aindex) override {
        texts.emplace_back(Aindex, Astr);
    }
    void message(int32_t) override {}
};

// A project of its own as the process's project, the engine's text table for the logged texts
// and the geodetic catalogue through which pictures are placed.
class vxPMPictureNew : public ::testing::Test {
protected:
    vxPMPictureNew() {
        application().stringResource = &m_table;
        vxPMProject = m_project.get();
        TApplicationStatusbar::setForm(&m_status);
    }
    ~vxPMPictureNew() override {
        TApplicationStatusbar::setForm(nullptr);
        vxPMProject = nullptr;
        m_project.reset();
        application().stringResource = nullptr;
    }

    TvxPMPictures& pictures() { return dynamic_cast<TvxPMPictures&>(m_project->getPictures()); }
    std::vector<std::string> lines(int32_t Aflag) const { return m_log.lines(Aflag); }

    // A grey picture Awidth x Aheight, its world file placing its top-left corner at (Ax, Ay)
    // with 1 m pixels; written as Targa or, for a ".tif" name, TIFF. Its path.
    std::string picture(const std::string& Aname, int32_t Awidth = 100, int32_t Aheight = 50,
                        double Ax = 1000, double Ay = 2050) const {
        const bool tiff = upperCaseText(getFileExt(Aname)) == ".TIF";
        std::unique_ptr<TBitmapMemorySave> bitmap;
        if (tiff)
            bitmap = std::make_unique<TBitmapTIF>();
        else
            bitmap = std::make_unique<TBitmapTGA>();
        bitmap->setBpp(3);
        bitmap->setSize(Awidth, Aheight);
        const std::string path = m_dir.file(Aname);
        EXPECT_EQ(bitmap->save(path, 1, !tiff), 0) << Aname;
        m_dir.write(changeFileExt(Aname, ".tfw"),
                    "1\n0\n0\n-1\n" + std::to_string(Ax + 0.5) + "\n" + std::to_string(Ay - 0.5) + "\n");
        return path;
    }

    test::TEngineLogScope m_log;
    TStringResourceLoca m_table;
    test::TGeoCatalogueScope m_catalogue;
    TTempDir m_dir;
    TStatusTexts m_status;
    std::unique_ptr<TvxPMProject> m_project = std::make_unique<TvxPMProject>();
};

TEST_F(vxPMPictureNew, PatternsOfAllKindsLowerCasedOnce) {
    const std::string patterns = TvxPMPictureNew::getExtanders();
    EXPECT_EQ(patterns,
              "*.tga;*.bmp;*.png;*.jpeg;*.jpg;*.targa;*.psd;*.tif;*.tiff;*.itiff;*.ecw;*.jp2;*.j2k;*.jpc;"
              "*.jpx;*.jpf");
}

TEST_F(vxPMPictureNew, KindByExtensionAndEachFileOnce) {
    const std::string a = picture("a.tga");
    std::filesystem::create_directory(m_dir.file("sub"));
    std::filesystem::create_symlink(a, m_dir.file("link.tga"));
    struct Case {
        std::string file;
        bool added;
        const char* kind;
    };
    const std::vector<Case> cases = {
        {a, true, "TvxPMPicture"},
        {picture("b.TGA"), true, "TvxPMPicture"},
        {picture("c.Tga"), true, "TvxPMPicture"},
        {picture("d.tif"), true, "TvxPMPicturePelko"},
        {m_dir.write("e.txt", "no picture\n"), false, nullptr},
        // The same file again, by its name and by another name of it.
        {a, false, nullptr},
        {m_dir.file("sub/../a.tga"), false, nullptr},
        {m_dir.file("link.tga"), false, nullptr},
        // A different file whose name differs only in case is a picture of its own.
        {picture("A.tga"), true, "TvxPMPicture"},
    };
    {
        TvxPMPictureNew importer(*m_project);
        for (const Case& c : cases)
            importer.addNewPicture(c.file);
    }
    int32_t index = 0;
    for (const Case& c : cases) {
        if (!c.added)
            continue;
        ASSERT_LE(++index, pictures().getPictureCount()) << c.file;
        const TvxPMPictureAbstract* added = pictures().getPicture(index);
        EXPECT_STREQ(added->className(), c.kind) << c.file;
        EXPECT_EQ(added->getName(), getRelativeFileName(c.file));
        EXPECT_TRUE(added->hasData()) << c.file;
        EXPECT_EQ(dynamic_cast<const TvxPMPicture&>(*added).getTabmode(), pictures().getDefaulttabmode());
    }
    EXPECT_EQ(pictures().getPictureCount(), index);
    const std::vector<std::string> errors = lines(PROCESSLOG_ERROR);
    ASSERT_EQ(errors.size(), 4u) << "one for the text file and one for each repeated file";
    EXPECT_EQ(errors[0], resourceText("IDS_picture_no_kind", {getRelativeFileName(cases[4].file)}));
    EXPECT_NE(errors[0].find("e.txt"), std::string::npos) << errors[0];
    EXPECT_EQ(errors[1], resourceText(TEXT_PICTURE_DUPLICATE, {getRelativeFileName(a)}));
    EXPECT_EQ(lines(PROCESSLOG_MESSAGE).size(), static_cast<size_t>(index));
    // Each file's name shows in the status bar's second entry while it is read.
    ASSERT_EQ(m_status.texts.size(), cases.size());
    EXPECT_EQ(m_status.texts[3],
              std::make_pair(2, resourceText(TEXT_INPUT_LOADING, {getRelativeFileName(cases[3].file)})));
}

TEST_F(vxPMPictureNew, AFileThatDoesNotLoadIsDropped) {
    const std::string broken = m_dir.write("broken.tga", "not a Targa file");
    TvxPMPictureNew importer(*m_project);
    EXPECT_EQ(importer.createPicture(broken), nullptr);
    importer.addNewPicture(broken);
    EXPECT_EQ(pictures().getPictureCount(), 0);
    EXPECT_EQ(lines(PROCESSLOG_ERROR).size(), 2u) << "the picture's own load says why, each time";
    EXPECT_TRUE(lines(PROCESSLOG_MESSAGE).empty());
}

// A picture in DHDN Gauss-Krueger zone 3 for a project in ETRS89 UTM 32N, with neither datum
// change set: it is refused for its transformation, after the reasons of that, never as a file
// that does not fit its format. With both datum changes set the same picture is placed.
TEST_F(vxPMPictureNew, APictureWhoseSystemCannotBeTransformedIsRefusedForThat) {
    TvxPMTransformDataServer& server = TvxPMTransformDataServer::global();
    m_project->setTargetSystem(server.getSystem("ETRS89 UTM32", 9, 0));
    TvxPMTransform& source = m_project->getSourceDefTransform();
    source.setSourceSystem(server.getSystem("DHDN GK3", 9, 0));
    const std::string refused = picture("gk3.tif", 100, 50, 3475000, 5550050);
    {
        TvxPMPictureNew importer(*m_project);
        importer.addNewPicture(refused);
    }
    EXPECT_EQ(pictures().getPictureCount(), 0);
    EXPECT_EQ(
        lines(PROCESSLOG_ERROR),
        (std::vector<std::string>{
            resourceText(TEXT_TRANSFORM_NO_SOURCE_DATUM), resourceText(TEXT_TRANSFORM_NO_TARGET_HELMERT),
            resourceText(TEXT_INPUT_UNREADABLE,
                         {getRelativeFileName(refused), getErrorText(RESULT_TRANSFORM_FAILED)})}));

    const auto preset = [&](const char* Aname) {
        THelmert set;
        set.loadPreset(Aname);
        return server.getHelmert(set, false);
    };
    m_project->setTargetHelmert(preset("ETRS89-WGS84"));
    source.setMode(TRANSFORM_MODE_HELMERT);
    source.setSourceHelmert(preset("DHDN-WGS84 West"));
    const std::string placed = picture("gk3 placed.tif", 100, 50, 3475000, 5550050);
    {
        TvxPMPictureNew importer(*m_project);
        importer.addNewPicture(placed);
    }
    ASSERT_EQ(pictures().getPictureCount(), 1) << "no error beyond the first three";
    TFloat2d gmin{}, gmax{};
    ASSERT_TRUE(pictures().getPicture(1)->getMinmax(gmin, gmax));
    // Zone 3's 3475 km east lie west of UTM 32's central meridian: about 475 km east there.
    EXPECT_NEAR(gmin.x, 475000, 2000);
    EXPECT_EQ(lines(PROCESSLOG_ERROR).size(), 3u);
}

TEST_F(vxPMPictureNew, ProjectDefaultsGiveTransparencyAndTheToleranceByte) {
    struct Case {
        bool trnsprnt;
        int32_t coltrs, coltrstol;
        bool trans;
        int32_t transcol;
    };
    const Case cases[] = {
        {false, 0x563412, 50, false, 0},
        // Red 0x12, green 0x34, blue 0x56: red and blue exchanged, tolerance byte on top.
        {true, 0x563412, 0, true, 0x01123456},
        {true, 0x563412, 50, true, static_cast<int32_t>(0x80123456u)},
        {true, 0xFF0000, 100, true, static_cast<int32_t>(0xFF0000FFu)},
        {true, 0x000000, 1, true, 0x03000000},
        {true, 0x00FF00, 99, true, static_cast<int32_t>(0xFC00FF00u)},
    };
    for (const Case& c : cases) {
        m_project->setTrnsprnt(c.trnsprnt);
        m_project->setColtrs(c.coltrs);
        m_project->setColtrstol(c.coltrstol);
        TvxPMPictureKept picture;
        picture.setFlags(6);
        picture.setLevel(200);
        TvxPMPictureNew::setDefaults(*m_project, picture);
        EXPECT_EQ(picture.getTrans(), c.trans) << c.coltrstol;
        EXPECT_EQ(picture.getTranscol(), c.transcol)
            << std::hex << c.coltrs << " " << std::dec << c.coltrstol;
        EXPECT_EQ(picture.getFlags(), PICTURE_FLAG_EXTENT);
        EXPECT_EQ(picture.getLevel(), 0);
    }
    // The imported picture carries them.
    m_project->setTrnsprnt(true);
    m_project->setColtrs(0x563412);
    m_project->setColtrstol(50);
    {
        TvxPMPictureNew importer(*m_project);
        importer.addNewPicture(picture("a.tga"));
    }
    ASSERT_EQ(pictures().getPictureCount(), 1);
    EXPECT_EQ(pictures().getPicture(1)->getTranscol(), static_cast<int32_t>(0x80123456u));
    EXPECT_TRUE(pictures().getPicture(1)->getTrans());
}

// Sectors overlapping the new picture lose their previews; the picture's extent is taken
// relative to the project's zero point, as the sectors lie.
TEST_F(vxPMPictureNew, CoveredSectorsLoseTheirPreviews) {
    TvxPMSectors& sectors = m_project->getSectors();
    TXMLTag stored("sectors");
    stored.newChild("zero")->setParamFloat3d("sectorzero", makeFloat3d(1000, 2000, 0));
    sectors.load(stored);
    ASSERT_EQ(m_project->getZero()->x, 1000.0);
    struct Case {
        TFloat2d min, max;
        bool kept;
    };
    const Case cases[] = {
        {{0, 0}, {50, 50}, false},    // inside the picture's 0..100 x 0..50
        {{90, 40}, {150, 90}, false}, // over its corner
        {{200, 0}, {250, 50}, true},  {{-60, 0}, {-10, 50}, true}, {{0, 60}, {50, 110}, true},
    };
    for (const Case& c : cases) {
        auto sector =
            std::make_unique<TvxPMDBSector>(1, sectors.getSectorCount() + 1, c.min, c.max, 1, 1, 64, 64);
        sector->m_previewId = sectors.getPreviews().addDefault(c.min, c.max, 4, 4);
        sectors.addSector(std::move(sector));
    }
    {
        TvxPMPictureNew importer(*m_project);
        importer.addNewPicture(picture("a.tga"));
    }
    ASSERT_EQ(pictures().getPictureCount(), 1);
    for (int32_t i = 1; i <= sectors.getSectorCount(); ++i)
        EXPECT_EQ(sectors.getSector(i)->m_previewId != 0, cases[i - 1].kept) << "sector " << i;
}

TEST_F(vxPMPictureNew, TheRegisteredCursorShowsForTheWholeImport) {
    std::vector<bool> shown;
    setPictureWaitCursorHook([&](bool Abusy) { shown.push_back(Abusy); });
    {
        TvxPMPictureNew importer(*m_project);
        EXPECT_EQ(shown, std::vector<bool>{true});
        importer.addNewPicture(picture("a.tga"));
        EXPECT_EQ(shown.size(), 1u);
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, false}));
    setPictureWaitCursorHook({});
    { TvxPMPictureNew importer(*m_project); }
    EXPECT_EQ(shown.size(), 2u);
}

} // namespace
} // namespace vx
