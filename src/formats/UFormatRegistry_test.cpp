// The format registry as the program fills it: every extension the loaders choose by reaches
// exactly one reader of each kind, and files whose content is not of the format are refused
// with the format named.
#include "resources/UFormatRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "formats/UFormatsLoaders.h"
#include "formats/dgm/UDBDGM.h"
#include "formats/dxf/UDXFReader.h"
#include "formats/reb/UDBREB.h"
#include "geometry/UDBFloat3d.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutline3d.h"
#include "geometry/UDBOutlines.h"

namespace vx {
namespace {

// The readers of Akind whose patterns hold Aextension whole.
std::vector<std::string> formatsOf(TFormatKind Akind, const std::string& Aextension) {
    std::vector<std::string> found;
    for (const TFormatReader& r : TFormatRegistry::instance().readers()) {
        const std::vector<std::string> extensions = formatExtensions(r.extensions);
        if (r.kind == Akind &&
            std::find(extensions.begin(), extensions.end(), Aextension) != extensions.end())
            found.push_back(r.format);
    }
    return found;
}

TEST(FormatRegistry, EveryExtensionOfTheLoadersReachesOneReader) {
    const std::vector<std::string> points = {".RAS",     ".TXT", ".XYZ", ".1M",  ".5M",  ".10M",
                                             ".ASC",     ".POL", ".DXF", ".REB", ".GEL", ".D45",
                                             ".LANDXML", ".XML", ".DRE", ".STL", ".DGM", ".CPIXML"};
    const std::vector<std::string> outlines3d = {".TXT", ".C4DTXT", ".NOI", ".LANDXML",
                                                 ".DXF", ".SHP",    ".POL"};
    std::vector<std::string> outlines2d = outlines3d;
    outlines2d.push_back(".HLG");
    const struct {
        TFormatKind kind;
        const std::vector<std::string>& extensions;
    } kinds[] = {
        {TFormatKind::heightPoints, points},   {TFormatKind::outline2d, outlines2d},
        {TFormatKind::outlines2d, outlines2d}, {TFormatKind::outline3d, outlines3d},
        {TFormatKind::outlines3d, outlines3d},
    };
    for (const auto& k : kinds) {
        for (const std::string& ext : k.extensions) {
            const std::vector<std::string> found = formatsOf(k.kind, ext);
            ASSERT_EQ(found.size(), 1u) << ext << " kind " << static_cast<int>(k.kind);
            const std::optional<TFormatReader> chosen = TFormatRegistry::instance().find("f" + ext, k.kind);
            ASSERT_TRUE(chosen) << ext;
            EXPECT_EQ(chosen->format, found[0]) << ext;
        }
    }
    // 3-D outlines have no HLG reader; no reader takes a file without an extension.
    EXPECT_TRUE(formatsOf(TFormatKind::outline3d, ".HLG").empty());
    EXPECT_TRUE(formatsOf(TFormatKind::outlines3d, ".HLG").empty());
    EXPECT_FALSE(TFormatRegistry::instance().find("points", TFormatKind::heightPoints));
    // A part of an extension reaches the text rows first, as the point loader searches its
    // lists as text, and ground models before drawings.
    EXPECT_EQ(TFormatRegistry::instance().find("a.x", TFormatKind::heightPoints)->format, "text rows");
    EXPECT_EQ(TFormatRegistry::instance().find("a.d", TFormatKind::heightPoints)->format, "DRE");
    EXPECT_FALSE(TFormatRegistry::instance().find("a.a", TFormatKind::heightPoints));
    EXPECT_FALSE(TFormatRegistry::instance().find("a.dx", TFormatKind::outline2d));
}

TEST(FormatRegistry, ASecondFormatForATakenExtensionIsRefused) {
    TFormatRegistry& formats = TFormatRegistry::instance();
    const auto fake = [](const std::string&, bool, TDBFloat3d&) { return 0; };
    EXPECT_FALSE(formats.add({"other drawing", "*.bmp;*.DXF", TFormatKind::heightPoints, nullptr, fake}));
    EXPECT_FALSE(formats.find("a.bmp", TFormatKind::heightPoints));
    EXPECT_EQ(formats.find("a.dxf", TFormatKind::heightPoints)->format, "DXF");
    // Without the taken extension it is added, and removed again.
    EXPECT_TRUE(formats.add({"other drawing", "*.bmp", TFormatKind::heightPoints, nullptr, fake}));
    EXPECT_EQ(formats.find("a.BMP", TFormatKind::heightPoints)->format, "other drawing");
    formats.remove("other drawing", TFormatKind::heightPoints);
    EXPECT_FALSE(formats.find("a.bmp", TFormatKind::heightPoints));
}

TEST(FormatRegistry, ContentOfAnotherFormIsRefusedWithTheFormatNamed) {
    test::TTempDir dir;
    const std::string shapeHead("\0\0\x27\x0a", 4);
    struct TCase {
        std::string name, content;
        TFormatKind kind;
        const char* format; // null: the content fits
    };
    const std::vector<TCase> cases = {
        {"plan.dxf", "SECTION\nENTITIES\n", TFormatKind::heightPoints, "DXF"},
        {"plan.dxf", "PK\x03\x04 zipped", TFormatKind::outline2d, "DXF"},
        {"plan.DXF", "", TFormatKind::outlines3d, "DXF"},
        {"site.landxml", "10 20 30\n", TFormatKind::heightPoints, "LandXML"},
        {"site.xml", "{\"json\": 1}", TFormatKind::heightPoints, "LandXML"},
        {"site.LandXML", "Surfaces", TFormatKind::outline3d, "LandXML"},
        {"site.landxml", "x", TFormatKind::outlines2d, "LandXML"},
        {"model.cpixml", "solid\n", TFormatKind::heightPoints, "CPIXML"},
        {"area.noi", "1 2\n3 4\n", TFormatKind::outline2d, "NOI"},
        {"area.noi", "noi", TFormatKind::outlines3d, "NOI"},
        {"roads.shp", "1 2\n", TFormatKind::outline2d, "shape"},
        {"roads.shp", std::string("\0\0\x27\x0b", 4), TFormatKind::outlines2d, "shape"},
        // Heads of the formats pass: group codes with blanks, a comment, the binary sentinel,
        // XML after a byte-order mark, the shape file code.
        {"plan.dxf", "  0\r\nSECTION\r\n", TFormatKind::heightPoints, nullptr},
        {"plan.dxf", "999\ncomment\n0\nEOF\n", TFormatKind::outline2d, nullptr},
        {"plan.dxf", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22), TFormatKind::outlines2d, nullptr},
        {"site.xml", "\xEF\xBB\xBF\n  <LandXML/>", TFormatKind::heightPoints, nullptr},
        {"roads.shp", shapeHead + std::string(96, '\0'), TFormatKind::outlines3d, nullptr},
        // Formats without a signature read whatever they get.
        {"rows.txt", "<html>", TFormatKind::heightPoints, nullptr},
    };
    for (const TCase& c : cases) {
        const std::string file = dir.write(c.name, c.content);
        test::TApplicationLogScope logged;
        const std::optional<TFormatReader> reader = TFormatRegistry::instance().find(file, c.kind);
        ASSERT_TRUE(reader) << c.name;
        EXPECT_EQ(reader->acceptsContent(file), c.format == nullptr) << c.name;
        if (!c.format) {
            EXPECT_TRUE(logged.log.lines.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(reader->format, c.format) << c.name;
        ASSERT_EQ(logged.log.getCount(PROCESSLOG_ERROR), 1) << c.name;
        const std::string& line = logged.log.lines[0].second;
        EXPECT_NE(line.find(file), std::string::npos) << line;
        EXPECT_NE(line.find(c.format), std::string::npos) << line;
    }
}

TEST(FormatRegistry, LoadersRefuseContentOfAnotherForm) {
    test::TTempDir dir;
    const std::string notDXF = dir.write("plan.dxf", "hello\n");
    test::TApplicationLogScope logged;

    TDBFloat3d points;
    EXPECT_EQ(points.load(notDXF, true), RESULT_BAD_FORM);
    EXPECT_EQ(points.maxind(), 0);

    std::unique_ptr<TDBOutlineAbstract> outline = std::make_unique<TDBOutline2d>();
    EXPECT_EQ(TDBOutline2d::load(notDXF, true, TDBOutline2d::classInfo(), outline, false), RESULT_BAD_FORM);
    EXPECT_EQ(outline, nullptr);
    EXPECT_EQ(TDBOutline3d::load(dir.write("a.shp", "abcd"), true, TDBOutline3d::classInfo(), outline, false),
              RESULT_BAD_FORM);
    EXPECT_EQ(outline, nullptr);

    TDBOutlines outlines;
    EXPECT_FALSE(
        outlines.load2d(dir.write("a.noi", "1 2\n"), true, false, false, TDBOutline2d::classInfo(), false));
    EXPECT_EQ(outlines.maxind(), 0);
    // One error per refused file, naming it; nothing else is logged.
    EXPECT_EQ(logged.log.getCount(PROCESSLOG_ERROR), 4);
    EXPECT_EQ(static_cast<int>(logged.log.lines.size()), 4);
    EXPECT_NE(logged.log.lines[3].second.find("a.noi"), std::string::npos);
}

// The ground-model and survey-data loaders take their reader of the whole extension from the
// registry: each extension has one, a format registered there is reached, and a part of an
// extension, which the height-point loader lets through, reaches none.
TEST(FormatRegistry, GroundModelsAndSurveyDataAreReadThroughTheRegistry) {
    for (const char* ext : {".LANDXML", ".XML", ".DRE", ".STL", ".DGM", ".CPIXML"})
        EXPECT_EQ(formatsOf(TFormatKind::groundModel, ext).size(), 1u) << ext;
    for (const char* ext : {".REB", ".GEL"})
        EXPECT_EQ(formatsOf(TFormatKind::surveyData, ext).size(), 1u) << ext;
    EXPECT_TRUE(formatsOf(TFormatKind::surveyData, ".D45").empty());

    TFormatRegistry& formats = TFormatRegistry::instance();
    std::string seen;
    ASSERT_TRUE(formats.add(
        {"test model", "*.tst", TFormatKind::groundModel, nullptr,
         TGroundModelReader([&](TDBDGM& Adgm, const std::string& Afilename, bool Abounds, bool Axy) {
             seen = Afilename + (Abounds ? " bounds" : "") + (Axy ? " xy" : "");
             Adgm.vertices().add(1, makeFloat3d(1, 2, 3));
             return 77;
         })}));
    ASSERT_TRUE(formats.add({"test survey", "*.tst", TFormatKind::surveyData, nullptr,
                             TSurveyDataReader([&](TDBREB& Areb, const std::string& Afilename, bool Axy) {
                                 seen = Afilename + (Axy ? " xy" : "");
                                 Areb.getPoints().add(makeFloat3d(1, 2, 3));
                                 return 78;
                             })}));
    std::unique_ptr<TDBDGM> dgm;
    EXPECT_EQ(TDBDGM::load("a.TST", true, dgm, false), 77);
    ASSERT_NE(dgm, nullptr);
    EXPECT_EQ(dgm->vertices().maxind(), 1);
    EXPECT_EQ(seen, "a.TST bounds");
    std::unique_ptr<TDBREB> reb;
    EXPECT_EQ(TDBREB::load("b.tst", reb, true), 78);
    ASSERT_NE(reb, nullptr);
    EXPECT_EQ(reb->getPoints().maxind(), 1);
    EXPECT_EQ(seen, "b.tst xy");
    formats.remove("test model", TFormatKind::groundModel);
    formats.remove("test survey", TFormatKind::surveyData);
    EXPECT_EQ(TDBDGM::load("a.tst", false, dgm, false), RESULT_BAD_FORM);
    EXPECT_EQ(dgm, nullptr);
    EXPECT_EQ(TDBREB::load("b.tst", reb, false), RESULT_BAD_FORM);
    EXPECT_EQ(reb, nullptr);

    // A survey card of one point, read under its own extension; named by a part of an
    // extension, or as a bare point list, it gives none.
    test::TTempDir dir;
    std::string card(80, ' ');
    card.replace(0, 2, "30");
    for (const size_t column : {20, 60, 70, 80})
        card[column - 1] = '1';
    struct TCase {
        const char* name;
        int32_t result;
        int32_t points;
    };
    for (const TCase& c : {TCase{"cards.reb", RESULT_OK, 1}, TCase{"cards.re", RESULT_BAD_FORM, 0},
                           TCase{"cards.d45", RESULT_BAD_FORM, 0}, TCase{"cards.d", RESULT_BAD_FORM, 0}}) {
        TDBFloat3d points;
        EXPECT_EQ(points.load(dir.write(c.name, card + "\n"), true), c.result) << c.name;
        EXPECT_EQ(points.maxind(), c.points) << c.name;
    }
}

// The list readers of the formats whose files hold one outline (NOI, HLG) hand it to the list
// with the closed check; the LandXML list reader takes every boundary.
TEST(FormatRegistry, SingleOutlineFormatsAndLandXMLFillLists) {
    test::TTempDir dir;
    const std::string triangle = "PointLat=0\nPointLon=0\nPointLat=0\nPointLon=5\nPointLat=5\nPointLon=5\n";
    const std::string closedHLG = dir.write("closed.hlg", triangle + "PointLat=0\nPointLon=0\n");
    const std::string openHLG = dir.write("open.hlg", triangle);
    const std::string noi =
        dir.write("ring.noi",
                  "<noi:NOI xmlns:noi=\"urn:noi\"><noi:MODEL_SECTION><noi:BASIS_LINE3D><noi:GEOMETRY>"
                  "<noi:GEO_POLYHEDRON3D><noi:GEO_POINT_LIST_3D><noi:GEO_POINT x=\"1\" y=\"2\" z=\"3\"/>"
                  "<noi:GEO_POINT x=\"4\" y=\"5\" z=\"6\"/><noi:GEO_POINT x=\"9\" y=\"10\" z=\"11\"/>"
                  "</noi:GEO_POINT_LIST_3D><noi:GEO_EDGE_LIST><noi:GEO_EDGE e1=\"1\" e2=\"2\"/>"
                  "<noi:GEO_EDGE e1=\"2\" e2=\"3\"/><noi:GEO_EDGE e1=\"3\" e2=\"1\"/></noi:GEO_EDGE_LIST>"
                  "</noi:GEO_POLYHEDRON3D></noi:GEOMETRY></noi:BASIS_LINE3D></noi:MODEL_SECTION></noi:NOI>");
    const std::string landxml = dir.write(
        "site.landxml",
        "<LandXML><Surfaces><Surface><SourceData><Boundaries>"
        "<Boundary><PntList3D>100 200 1 101 201 2 100 202 3 100 200 1</PntList3D></Boundary>"
        "<Boundary><PntList3D>0 0 0 0 5 0 5 5 0 0 0 0</PntList3D></Boundary>"
        "</Boundaries></SourceData><Definition><Pnts><P id='1'>10 20 30</P></Pnts></Definition></Surface>"
        "</Surfaces></LandXML>");
    struct TCase {
        std::string file;
        int dims;
        int32_t outlines;
        int warnings;
    };
    const std::vector<TCase> cases = {
        {closedHLG, 2, 1, 0},
        {openHLG, 2, 0, 2}, // open although closed is asked for: warned, then left out
                            // by the list
        {noi, 2, 1, 0},
        {noi, 3, 1, 0},
        {landxml, 2, 2, 0},
        {landxml, 3, 2, 0},
    };
    for (const TCase& c : cases) {
        test::TApplicationLogScope logged;
        TDBOutlines list;
        const bool loaded = c.dims == 2
                                ? list.load2d(c.file, true, false, false, TDBOutline2d::classInfo(), true)
                                : list.load3d(c.file, false, false, TDBOutline3d::classInfo(), true);
        EXPECT_TRUE(loaded) << c.file;
        EXPECT_EQ(list.maxind(), c.outlines) << c.file << " " << c.dims;
        EXPECT_EQ(logged.log.getCount(PROCESSLOG_WARNING), c.warnings) << c.file;
        EXPECT_EQ(logged.log.getCount(PROCESSLOG_ERROR), 0) << c.file;
    }
    // The 3-D boundaries keep their heights; LandXML gives northing first.
    TDBOutlines list;
    ASSERT_TRUE(list.load3d(landxml, false, false, TDBOutline3d::classInfo(), true));
    auto* first = static_cast<TDBOutline3d*>(list.getOutline(1));
    bool found = false;
    for (int32_t i = 1; i <= first->maxind(); ++i)
        found = found || first->getItemFloat3dData(i)->isEqual(makeFloat3d(201, 101, 2), 1e-12);
    EXPECT_TRUE(found);
}

} // namespace
} // namespace vx
