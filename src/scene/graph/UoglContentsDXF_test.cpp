#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "SceneRegistryTest.h"
#include "SceneTestAnimatedInstances.h"
#include "SceneTestObjects.h"
#include "SceneTestPlacements.h"
#include "TestSupport.h"
#include "formats/dxf/UDXFFile.h"
#include "geometry/UDBOutlines.h"
#include "geometry/UStyleParams.h"
#include "resources/UResourceManager.h"
#include "scene/graph/UoglAnimator.h"
#include "scene/graph/UoglContentAnimated.h"
#include "scene/graph/UoglContentGroup.h"
#include "scene/graph/UoglContentMulti.h"
#include "scene/graph/UoglContentText.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglPlacedContents.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglInstanzStatic.h"

namespace vx {
namespace {

using test::translation;

// What ezdxf finds in drawings (one after the other, apart by a line "====="), one sorted
// line per entity: "mesh" with the box of its vertices, "outline" with the plan area and
// extent of a closed polyline, "hatch" with its pattern and colour, "text" with its
// string, horizontal alignment (0 left, 1 centre, 2 right) and alignment point. The audit of each
// drawing must find nothing to fix.
constexpr const char* DESCRIBE_DXF = R"(import sys, ezdxf
from shapely.geometry import Polygon
def box(points, dims=3):
    lo = [min(p[k] for p in points) for k in range(dims)]
    hi = [max(p[k] for p in points) for k in range(dims)]
    return ' '.join('%.3f' % (v + 0.0) for v in lo + hi)
def outline(points):
    return 'outline %.3f %s' % (Polygon(points).area, box(points, 2))
def describe(path):
    doc = ezdxf.readfile(path)
    aud = doc.audit()
    assert not aud.errors and not aud.fixes, [e.message for e in aud.errors + aud.fixes]
    lines = []
    for e in doc.modelspace():
        t = e.dxftype()
        if t == 'POLYLINE' and e.get_mode() == 'AcDbPolyFaceMesh':
            lines.append('mesh ' + box([v.dxf.location for v in e.vertices if v.is_poly_face_mesh_vertex]))
        elif t == 'POLYLINE':
            assert e.is_closed
            lines.append(outline([(v.dxf.location[0], v.dxf.location[1]) for v in e.vertices]))
        elif t == 'LWPOLYLINE':
            assert e.closed
            lines.append(outline(list(e.get_points('xy'))))
        elif t == 'HATCH':
            lines.append('hatch %s %d' % (e.dxf.pattern_name, e.dxf.color))
        elif t == 'TEXT':
            at = e.dxf.align_point if e.dxf.hasattr('align_point') else e.dxf.insert
            lines.append('text %s %d %.3f %.3f' % (e.dxf.text, e.dxf.halign, at[0], at[1]))
        else:
            lines.append(t)
    return ''.join(line + '\n' for line in sorted(lines))
sys.stdout.write('=====\n'.join(describe(path) for path in sys.argv[1:]))
)";

std::string meshLine(const TBBox3d& Abox) {
    char text[160];
    std::snprintf(text, sizeof text, "mesh %.3f %.3f %.3f %.3f %.3f %.3f", Abox.min.x + 0.0, Abox.min.y + 0.0,
                  Abox.min.z + 0.0, Abox.max.x + 0.0, Abox.max.y + 0.0, Abox.max.z + 0.0);
    return text;
}

// An outline of area Aarea over the plan extent of a box.
std::string outlineLine(double Aarea, const TBBox3d& Abox) {
    char text[160];
    std::snprintf(text, sizeof text, "outline %.3f %.3f %.3f %.3f %.3f", Aarea, Abox.min.x + 0.0,
                  Abox.min.y + 0.0, Abox.max.x + 0.0, Abox.max.y + 0.0);
    return text;
}

// The plan rectangle of a box.
std::string outlineLine(const TBBox3d& Abox) {
    return outlineLine((Abox.max.x - Abox.min.x) * (Abox.max.y - Abox.min.y), Abox);
}

std::string textLine(const std::string& Atext, int32_t Ahalign, double Ax, double Ay) {
    char text[160];
    std::snprintf(text, sizeof text, "text %s %d %.3f %.3f", Atext.c_str(), Ahalign, Ax + 0.0, Ay + 0.0);
    return text;
}

std::string sortedLines(std::vector<std::string> Alines) {
    std::sort(Alines.begin(), Alines.end());
    std::string text;
    for (const std::string& line : Alines)
        text += line + "\n";
    return text;
}

TBBox3d placedBox(const ToglObject& Aobject, const TMatrix& Amatrix) {
    ToglPlacement placement(Amatrix);
    placement.calcBound(Aobject.getBoundBox());
    return placement.m_boundbox;
}

class SceneDXF : public test::SceneRegistryTest {
protected:
    void SetUp() override {
        SceneRegistryTest::SetUp();
        int32_t error = 0;
        ASSERT_GT(getResourceManager()->addWithError(VX_VIREO_RES, 0, error, true, true, 0, -1), 0) << error;
    }
    // Runs Awrite on a fresh drawing and answers the file's path.
    template <class F>
    std::string draw(bool Amode3d, F Awrite, const std::string& Aname = "scene.dxf") {
        const std::string path = dir.file(Aname);
        TDXFFile dxf(path, Amode3d, *getResourceManager());
        dxf.makeDefault();
        dxf.setDXF(TFloat3d{}, makeFloat3d(1, 1, 1));
        dxf.setLayer("scene");
        Awrite(dxf);
        EXPECT_EQ(dxf.close(), 0);
        return path;
    }
    static std::string describe(const std::string& Apath) { return test::runPython(DESCRIBE_DXF, {Apath}); }
    // One description per drawing, read in one run.
    static std::vector<std::string> describe(const std::vector<std::string>& Apaths) {
        const std::string text = test::runPython(DESCRIBE_DXF, Apaths);
        std::vector<std::string> parts;
        size_t start = 0;
        for (size_t end; (end = text.find("=====\n", start)) != std::string::npos; start = end + 6)
            parts.push_back(text.substr(start, end - start));
        parts.push_back(text.substr(start));
        return parts;
    }
};

// A scene of every object kind over a tree whose nodes are partly hidden: the 3-D file has
// one mesh per visible placement, the 2-D file the plan outlines of every placement.
TEST_F(SceneDXF, SceneAsMeshesAndAsPlanOutlines) {
    ToglObject* cube = test::addSharedCube(objects, "cube");
    ToglSceneNode root(&objects, "scene");
    ASSERT_NE(root.getNode()->addStaticIdent(cube), nullptr);

    auto* single = new ToglSceneNode(&objects, "single");
    root.addChild(std::unique_ptr<ToglSceneNodeInterface>(single));
    ASSERT_NE(single->getNode()->addStaticSingle(cube, translation(10, 0, 0)), nullptr);
    ASSERT_NE(single->getNode()->contents()->addText(TFloat3d{50, 2, 0}, "label"), nullptr);

    auto* multiNode = new ToglSceneNode(&objects, "multi");
    single->addChild(std::unique_ptr<ToglSceneNodeInterface>(multiNode));
    ToglContentMulti* multi = multiNode->getNode()->addSearchStaticMulti(cube, translation(20, 0, 0));
    multi->addInstance(translation(22, 0, 0));
    multi->addInstance(translation(24, 0, 0));
    multi->data()->m_instances->setVisibleInd(2, false);

    // A hidden node is written all the same, with the pose its animator has at the moment.
    auto* animatedNode = new ToglSceneNode(&objects, "animated");
    root.addChild(std::unique_ptr<ToglSceneNodeInterface>(animatedNode));
    auto animator = std::make_unique<ToglAnimatorRotateYZ>();
    animator->setAngle(0);
    animator->setMatrix(translation(30, 0, 0));
    ToglContentInterface* animated = animatedNode->getNode()->addAnimated(cube, std::move(animator));
    ASSERT_NE(animated, nullptr);
    animated->updateAnimation(ToglAnimatorRotateYZ::ROTATION_PERIOD / 8);
    animatedNode->setVisible(false, false);
    const TBBox3d pose = *animated->getBoundBox();
    ASSERT_GT(pose.max.x - pose.min.x, 1.4) << "turned by an eighth";

    // A mesh its maker keeps back shows as its plan outline even in a 3-D file.
    auto kept = test::makeCube(40);
    kept->setExportAllowed(false);
    const TBBox3d keptBox = placedBox(*kept, translation(0, 5, 0));
    ASSERT_NE(root.getNode()->addObjectStaticSingle(std::move(kept), translation(0, 5, 0)), nullptr);

    // A combining group is one fused plan, but each of its contents a mesh of its own; a
    // plain group is just its contents.
    auto* groups = new ToglSceneNode(&objects, "groups");
    multiNode->addChild(std::unique_ptr<ToglSceneNodeInterface>(groups));
    auto combining = std::make_unique<ToglContentGroup>();
    combining->setCombine(true);
    combining->group()->addStaticSingle(cube, translation(60, 0, 0));
    combining->group()->addStaticSingle(cube, translation(60.5, 0.5, 0));
    combining->calcBound();
    groups->getNode()->contents()->addContent(std::move(combining));
    auto plain = std::make_unique<ToglContentGroup>();
    plain->group()->addStaticSingle(cube, translation(70, 0, 0));
    plain->group()->addStaticSingle(cube, translation(70.5, 0.5, 0));
    plain->calcBound();
    groups->getNode()->contents()->addContent(std::move(plain));

    const std::vector<TBBox3d> visible = {cube->getBoundBox(),
                                          placedBox(*cube, translation(10, 0, 0)),
                                          placedBox(*cube, translation(20, 0, 0)),
                                          placedBox(*cube, translation(24, 0, 0)),
                                          pose,
                                          placedBox(*cube, translation(60, 0, 0)),
                                          placedBox(*cube, translation(60.5, 0.5, 0)),
                                          placedBox(*cube, translation(70, 0, 0)),
                                          placedBox(*cube, translation(70.5, 0.5, 0))};
    const std::string label = textLine("label", 1, 50, 2);
    std::vector<std::string> lines3d = {outlineLine(keptBox), "hatch SOLID 256", label};
    for (const TBBox3d& box : visible)
        lines3d.push_back(meshLine(box));
    const std::string path3d = draw(true, [&](TDXFFile& Adxf) { root.writeToDXF(Adxf, true); });
    EXPECT_EQ(describe(path3d), sortedLines(lines3d));
    // GDAL reads each mesh as one polyhedral surface.
    EXPECT_EQ(test::runCommand("ogrinfo -ro -q -al '" + path3d + "' | grep -c '^  POLYHEDRALSURFACE Z'"),
              std::to_string(visible.size()) + "\n");

    // In plan every placement of the multi counts, the hidden one too, and the combining
    // group's two overlapping boxes are one outline.
    std::vector<TBBox3d> placed(visible.begin(), visible.begin() + 5);
    placed.insert(placed.end(), visible.begin() + 7, visible.end());
    placed.push_back(placedBox(*cube, translation(22, 0, 0)));
    placed.push_back(keptBox);
    TBBox3d fused;
    fused.init(60, 0, 0, 61.5, 1.5, 1);
    std::vector<std::string> lines2d = {label, outlineLine(2 - 0.25, fused), "hatch SOLID 256"};
    for (const TBBox3d& box : placed) {
        lines2d.push_back(outlineLine(box));
        lines2d.push_back("hatch SOLID 256");
    }
    EXPECT_EQ(describe(draw(false, [&](TDXFFile& Adxf) { root.writeToDXF(Adxf, true); })),
              sortedLines(lines2d));

    // Without recursion only the root's own contents.
    EXPECT_EQ(describe(draw(true, [&](TDXFFile& Adxf) { root.writeToDXF(Adxf, false); })),
              sortedLines({meshLine(visible[0]), outlineLine(keptBox), "hatch SOLID 256"}));
}

// Each kind alone, by the kind of drawing and whether its object may leave the program.
TEST_F(SceneDXF, KindsByDrawingAndExportPermission) {
    ToglObject* cube = test::addSharedCube(objects, "cube");
    auto keptCube = test::makeCube(5);
    keptCube->setExportAllowed(false);
    ToglObject* kept = objects.add(std::move(keptCube));
    ASSERT_FALSE(kept->isExportAllowed());

    const auto multi = [](ToglObject* Aobject) {
        auto content = std::make_unique<ToglContentMulti>(Aobject);
        content->addInstance(translation(0, 0, 0));
        content->addInstance(translation(0, 10, 0));
        content->addInstance(translation(0, 20, 0));
        content->data()->m_instances->setVisibleInd(3, false);
        return content;
    };
    const auto multiAnimated = [](ToglObject* Aobject) {
        auto set = std::make_unique<test::TRisingInstances>();
        for (const double y : {0.0, 10.0, 20.0})
            set->items.push_back({y < 20, translation(0, y, 0)});
        return std::make_unique<ToglContentMultiAnimated>(Aobject, std::move(set));
    };
    const auto at = [](ToglObject* Aobject, double Ay) { return placedBox(*Aobject, translation(0, Ay, 0)); };
    const auto outlines = [](std::vector<TBBox3d> Aboxes) {
        std::vector<std::string> lines;
        for (const TBBox3d& box : Aboxes) {
            lines.push_back(outlineLine(box));
            lines.push_back("hatch SOLID 256");
        }
        return lines;
    };

    struct Case {
        const char* name;
        std::function<std::unique_ptr<ToglContentInterface>()> make;
        bool mode3d;
        bool viaList;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // No outline stands in for instances whose object stays in the program.
        {"multi kept 3-D", [&] { return multi(kept); }, true, false, {}},
        {"multi kept 2-D", [&] { return multi(kept); }, false, false,
         outlines({at(kept, 0), at(kept, 10), at(kept, 20)})},
        // Animated instances have no plan form: meshes in either drawing.
        {"multi animated 2-D",
         [&] { return multiAnimated(cube); },
         false,
         false,
         {meshLine(at(cube, 0)), meshLine(at(cube, 10))}},
        {"multi animated 3-D",
         [&] { return multiAnimated(cube); },
         true,
         false,
         {meshLine(at(cube, 0)), meshLine(at(cube, 10))}},
        {"multi animated kept", [&] { return multiAnimated(kept); }, true, false, {}},
        // Lists leave out what their stream leaves out.
        {"multi animated in a list", [&] { return multiAnimated(cube); }, true, true, {}},
        {"own object missing 2-D", [] { return std::make_unique<ToglContentObject>(); }, false, true, {}},
        {"own object missing 3-D",
         [] { return std::make_unique<ToglContentObjectSingle>(); },
         true,
         false,
         {}},
        {"own object 3-D",
         [] { return std::make_unique<ToglContentObject>(test::makeCube(3)); },
         true,
         true,
         {meshLine(placedBox(*test::makeCube(3), translation(0, 0, 0)))}},
        {"ident kept 3-D", [&] { return std::make_unique<ToglContentIdent>(kept); }, true, true,
         outlines({at(kept, 0)})},
        {"segment ident 3-D",
         [&] { return std::make_unique<ToglContentSegmentIdent>(cube); },
         true,
         true,
         {meshLine(at(cube, 0))}},
        {"segment ident 2-D", [&] { return std::make_unique<ToglContentSegmentIdent>(cube); }, false, true,
         outlines({at(cube, 0)})},
    };
    TStyleBorderParams border;
    TStyleFillParams fill;
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        auto content = c.make();
        content->calcBound();
        ToglContents list(8);
        ToglContentInterface* raw = content.get();
        list.addContent(std::move(content));
        paths.push_back(draw(
            c.mode3d,
            [&](TDXFFile& Adxf) {
                if (c.viaList)
                    list.writeToDXF(Adxf, border, fill);
                else
                    raw->writeToDXF(Adxf, border, fill);
            },
            std::to_string(paths.size()) + ".dxf"));
    }
    const std::vector<std::string> found = describe(paths);
    ASSERT_EQ(found.size(), std::size(cases));
    for (size_t i = 0; i < found.size(); ++i)
        EXPECT_EQ(found[i], sortedLines(cases[i].expected)) << cases[i].name;
}

// The styles apply only as a pair; one of them alone leaves the plain form.
TEST_F(SceneDXF, StylesApplyOnlyWhenBothAreDefined) {
    ToglObject* cube = test::addSharedCube(objects, "cube");
    ToglContentSingle single(cube, translation(3, 4, 0));
    single.calcBound();
    const TBBox3d box = *single.getBoundBox();
    struct Case {
        bool border;
        bool fill;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {false, false, {outlineLine(box), "hatch SOLID 256"}},
        {true, false, {outlineLine(box), "hatch SOLID 256"}},
        {false, true, {outlineLine(box), "hatch SOLID 256"}},
        // A defined fill without a style draws no hatch at all.
        {true, true, {outlineLine(box)}},
    };
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        TStyleBorderParams border;
        border.m_defined = c.border;
        border.m_style = 1;
        TStyleFillParams fill;
        fill.m_defined = c.fill;
        paths.push_back(draw(
            false, [&](TDXFFile& Adxf) { single.writeToDXF(Adxf, border, fill); },
            std::to_string(paths.size()) + ".dxf"));
    }
    const std::vector<std::string> found = describe(paths);
    ASSERT_EQ(found.size(), std::size(cases));
    for (size_t i = 0; i < found.size(); ++i)
        EXPECT_EQ(found[i], sortedLines(cases[i].expected)) << cases[i].border << cases[i].fill;
}

// A label keeps its end only when its flags name one placement and nothing else: at the
// first point for 8 and 64, at the second for 16 and 128, centred otherwise; an anchored
// label is centred on its anchor.
TEST_F(SceneDXF, TextsKeepTheirJustification) {
    const TFloat3d a{2, 3, 0};
    const TFloat3d b{12, 3, 0};
    enum { LEFT = 0, CENTRE = 1, RIGHT = 2 };
    struct Case {
        int32_t flags;
        int32_t halign;
    };
    const Case cases[] = {
        {TEXT_FLAG_DIR_END, LEFT},
        {TEXT_FLAG_LINE_START, LEFT},
        {TEXT_FLAG_DIR_START, RIGHT},
        {TEXT_FLAG_LINE_END, RIGHT},
        {TEXT_FLAG_LINE_CENTER, CENTRE},
        {TEXT_FLAG_DIR_END | TEXT_FLAG_LINE_START, CENTRE},
        {TEXT_FLAG_DIR_END | TEXT_FLAG_READABLE, CENTRE},
        {TEXT_FLAG_LINE_END | TEXT_FLAG_BELOW, CENTRE},
    };
    ToglSceneNode node(&objects, "labels");
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        const std::string name = "t" + std::to_string(c.flags);
        auto text = std::make_unique<ToglContentText>(name, a, b);
        text->setFlags(c.flags);
        node.getNode()->contents()->addContent(std::move(text));
        const double x = c.halign == LEFT ? a.x : c.halign == RIGHT ? b.x : (a.x + b.x) / 2;
        expected.push_back(textLine(name, c.halign, x, a.y));
    }
    auto anchored = std::make_unique<ToglContentText>("anchored", TFloat3d{5, 7, 1});
    anchored->setFlags(TEXT_FLAG_BILLBOARD);
    node.getNode()->contents()->addContent(std::move(anchored));
    expected.push_back(textLine("anchored", CENTRE, 5, 7));

    const std::vector<std::string> found =
        describe({draw(
                      true, [&](TDXFFile& Adxf) { node.writeToDXF(Adxf, false); }, "3d.dxf"),
                  draw(
                      false, [&](TDXFFile& Adxf) { node.writeToDXF(Adxf, false); }, "2d.dxf")});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], sortedLines(expected));
    EXPECT_EQ(found[1], sortedLines(expected));
}

// What a combining group leaves in a plan drawing is the union of its contents' plans:
// one outline whose shape shapely finds equal to the union of the outlines it was made of.
TEST_F(SceneDXF, CombiningGroupLeavesOneFusedOutline) {
    ToglObject* cube = test::addSharedCube(objects, "cube");
    TMatrix turned{};
    TMatrixHelper::rotate(std::numbers::pi / 4, 0, 0, 1, turned);
    turned[12] = 1.5f;
    ToglContentGroup group;
    group.setCombine(true);
    for (const TMatrix& matrix : {translation(0, 0, 0), translation(0.5, 0.5, 0), turned})
        group.group()->addStaticSingle(cube, matrix);
    group.calcBound();

    // The rings of the nested contents' own outlines, for shapely to unite.
    std::string rings;
    for (int32_t i = 1; i <= group.group()->getContentCount(); ++i) {
        std::unique_ptr<TDBOutlines> outlines = group.group()->getContent(i)->getOutlines();
        for (int32_t k = 1; k <= outlines->maxind(); ++k) {
            TDBOutlineAbstract* outline = outlines->getOutline(k);
            rings += rings.empty() ? "" : ";";
            for (int32_t p = 1; p <= outline->count(); ++p) {
                const TFloat2d* point = outline->getItemFloat2dData(p);
                rings += (p > 1 ? " " : "") + std::to_string(point->x) + "," + std::to_string(point->y);
            }
        }
    }
    ASSERT_EQ(std::count(rings.begin(), rings.end(), ';'), 2) << "one outline per box";

    const std::string path = draw(false, [&](TDXFFile& Adxf) {
        TStyleBorderParams border;
        TStyleFillParams fill;
        group.writeToDXF(Adxf, border, fill);
    });
    const std::string report = test::runPython(R"(import sys, ezdxf
from shapely.geometry import Polygon
from shapely.ops import unary_union
doc = ezdxf.readfile(sys.argv[1])
aud = doc.audit()
assert not aud.errors and not aud.fixes
drawn = [Polygon(list(e.get_points('xy'))) for e in doc.modelspace() if e.dxftype() == 'LWPOLYLINE']
drawn += [Polygon([(v.dxf.location[0], v.dxf.location[1]) for v in e.vertices])
          for e in doc.modelspace() if e.dxftype() == 'POLYLINE']
hatches = [e for e in doc.modelspace() if e.dxftype() == 'HATCH']
union = unary_union([Polygon([tuple(map(float, p.split(','))) for p in ring.split()])
                     for ring in sys.argv[2].split(';')])
print('outlines %d hatches %d' % (len(drawn), len(hatches)))
print('union area %.3f' % union.area)
print('difference %.4f' % drawn[0].symmetric_difference(union).area)
)",
                                               {path, rings});
    EXPECT_EQ(report.substr(0, report.find("union")), "outlines 1 hatches 1\n");
    // Three unit squares: the second overlaps the first by 1/4, the turned one overlaps
    // the second by 3/8 and takes nothing of the first that the second has not taken.
    double area = 0;
    ASSERT_EQ(std::sscanf(report.c_str() + report.find("union area"), "union area %lf", &area), 1) << report;
    EXPECT_NEAR(area, 3 - 0.25 - 0.375, 1e-3);
    EXPECT_NE(report.find("difference 0.0000"), std::string::npos) << report;
}

} // namespace
} // namespace vx
