/*
 * Builds TModeller's meshes and profiles from small inputs with hand-computed results and reads
 * back their items, index entries and vertices. The helpers at the top bridge the 1-based item and
 * vertex numbers and the 0-based stored indices, so a test can ask for the k-th entry of an item.
 * Solids that must be closed go through the admesh helper for connectivity, volume and
 * orientation, while the normal display is compared with a numpy script fed the same stored
 * floats. Two stub classes, a terrain grid and an axis, answer with simple formulas so that a
 * resulting coordinate reveals the point or station asked for. The tests rely on their fixtures
 * for the registries and the captured log.
 */
#include "scene/graph/UModeller.h"

#include "core/UDBSortFloat.h"
#include "core/UKMInterface.h"
#include "core/UUtils3d.h"
#include "core/UXMLTag.h"
#include "geodesy/stationing/UDBSortFloat2d.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutline3d.h"
#include "geometry/UDBOutlines.h"
#include "resources/UResourceManager.h"
#include "scene/graph/UGridInterface.h"
#include "scene/graph/UoglContentMulti.h"
#include "scene/graph/UoglNode.h"
#include "scene/objects/UoglInstanzStatic.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/textures/UoglTexture.h"

#include "AdmeshJudge.h"
#include "OglRegistriesTest.h"
#include "SceneRegistryTest.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace vx {
namespace {

// The material comes from the global registry and the tests pass the pointer on without freeing
// it.
ToglMaterial* red() {
    return oglMaterials->addC(0xFFFF0000u, 0, 1, 1.0f);
}

// Aind is 1-based and must not exceed maxind(); the cast is unchecked, so the tests assert the
// item count before relying on later items.
const ToglObjectData& item(const ToglObject& Aobject, int32_t Aind) {
    return *static_cast<const ToglObjectData*>(Aobject.getItem(Aind));
}

// Counts index entries, not primitives: a line takes two of them and a triangle three, so the two
// triangles of a quad count as 6.
int32_t entries(const ToglObject& Aobject, int32_t Aind) {
    return item(Aobject, Aind).indices->maxind();
}

// Avertex numbers the object's shared vertex array from 1, independent of which item uses the
// vertex; vertexOf goes through an item's index list instead.
TFloat3d position(const ToglObject& Aobject, int32_t Avertex) {
    const ToglVertexData& v = *Aobject.vertices().getItemData(Avertex);
    return makeFloat3d(v.x, v.y, v.z);
}

// The vertex of entry Aentry (1-based) of item Aitem.
const ToglVertexData& vertexOf(const ToglObject& Aobject, int32_t Aitem, int32_t Aentry) {
    // Two shifts meet here: the raw index array starts at 0, hence Aentry - 1, and its values are
    // 0-based while getItemData counts from 1, hence the + 1. Entry 1 holding index 0 thus yields
    // vertex 1.
    return *Aobject.vertices().getItemData(item(Aobject, Aitem).indices->getItems()[Aentry - 1] + 1);
}

// The dash stands for an object without metadata, so one string comparison covers both the
// recorded and the unrecorded meshes.
std::string metadataOf(const ToglObject& Aobject) {
    return Aobject.hasMetadata() ? Aobject.metadata()->getString() : "-";
}

using test::admesh;

using Modeller = test::OglRegistriesTest;

TEST_F(Modeller, CoordinateCrossItemsAndGrid) {
    for (bool plane : {false, true}) {
        SCOPED_TRACE(plane);
        std::unique_ptr<ToglObject> ks;
        TModeller::ks(ks, plane);
        ASSERT_EQ(ks->maxind(), plane ? 9 : 8);
        EXPECT_EQ(metadataOf(*ks), "modeller.ks");
        for (int32_t axis = 0; axis < 3; ++axis) {
            // Lines and cone alternate per axis: axis 0 has items 1 and 2, axis 1 has 3 and 4,
            // axis 2 has 5 and 6.
            const int32_t lines = 2 * axis + 1;
            EXPECT_EQ(item(*ks, lines).typ, OGL_FACE_LINES);
            EXPECT_EQ(entries(*ks, lines), 2);
            EXPECT_EQ(item(*ks, lines + 1).typ, OGL_FACE_TRIANGLES);
            EXPECT_EQ(item(*ks, lines + 1).material, item(*ks, lines).material);
            // Sixteen triangles for a cone of 8 sides: 8 for the mantle and 8 for the base.
            EXPECT_EQ(entries(*ks, lines + 1), 16 * 3) << "the cone";
            // The tip stands at 3 m on the axis, the base ring at 2.5 m with radius 1/6.
            double tip = 0;
            double radius = 0;
            // Walks the cone's index entries rather than the vertex array, because the object's
            // items share that array and vertices of the grid or of another axis would spoil the
            // two maxima.
            for (int32_t k = 1; k <= entries(*ks, lines + 1); ++k) {
                const ToglVertexData& v = vertexOf(*ks, lines + 1, k);
                const double along[3] = {v.x, v.y, v.z};
                tip = std::max(tip, along[axis]);
                // The remainder picks the two other coordinates: for axis 2 they are 3 % 3 = 0 and
                // 4 % 3 = 1, that is x and y.
                const double across = std::hypot(along[(axis + 1) % 3], along[(axis + 2) % 3]);
                radius = std::max(radius, across);
            }
            EXPECT_NEAR(tip, 3.0, 1e-6);
            EXPECT_NEAR(radius, 1.0 / 6, 1e-6);
        }
        if (plane) {
            EXPECT_EQ(item(*ks, 7).typ, OGL_FACE_TRIANGLES);
            EXPECT_EQ(entries(*ks, 7), 6) << "two triangles";
            // The plane lies 0.01 below the coarse grid lines checked further down, so the two do
            // not coincide in depth.
            EXPECT_FLOAT_EQ(vertexOf(*ks, 7, 1).z, -0.02f);
        }
        // The optional plane is inserted as item 7 and pushes the two grid items back by one, to 8
        // and 9.
        const int32_t fine = plane ? 8 : 7;
        const int32_t fineLines = entries(*ks, fine) / 2;
        const int32_t coarseLines = entries(*ks, fine + 1) / 2;
        // With the 38 coarse lines counted below, 56 remain for the fine item.
        EXPECT_EQ(fineLines + coarseLines, 94);
        // Coarse: inner lines at multiples of 5 (10), outer at multiples of 10 (16 whole
        // lines and 12 pieces around the inner square).
        EXPECT_EQ(coarseLines, 38);
        for (int32_t k = 1; k <= entries(*ks, fine + 1); k += 2) {
            const ToglVertexData& a = vertexOf(*ks, fine + 1, k);
            const ToglVertexData& b = vertexOf(*ks, fine + 1, k + 1);
            // Grid lines run parallel to x or y, so equal x at both ends means the line's fixed
            // coordinate is x. Exact comparison works since both ends carry the same stored float.
            const double fixed = a.x == b.x ? a.x : a.y;
            // Both ends must lie in the ±10 square. A piece running from 10 to 50 touches that
            // square but counts as outer, and so has to sit on a multiple of 10.
            const bool inner =
                std::fabs(a.x) <= 10 && std::fabs(a.y) <= 10 && std::fabs(b.x) <= 10 && std::fabs(b.y) <= 10;
            EXPECT_EQ(std::fmod(fixed, inner ? 5.0 : 10.0), 0.0) << fixed;
            EXPECT_FLOAT_EQ(a.z, -0.01f);
        }
    }
}

TEST_F(Modeller, ArrowHeadsAndTheirRings) {
    // The factor is the length of the cross product of the unit direction with an upright axis: 1
    // for a level direction and sqrt(0.5) at 45 degrees. Straight down that product would be zero,
    // so another axis has to serve there, and the full width is expected again.
    const struct {
        TFloat3d direction;
        double factor;
    } cases[] = {{makeFloat3d(1, 0, 0), 1.0},
                 {makeFloat3d(0, 3, 0), 1.0},
                 {makeFloat3d(1, 0, 1), std::sqrt(0.5)},
                 {makeFloat3d(0, 0, -1), 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction.getText(2));
        ToglObject head(8);
        TModeller::arrow(makeFloat3d(0, 0, 0), c.direction, red(), head, 1, 0.5, 0.2, 0.2);
        ASSERT_EQ(head.maxind(), 1);
        EXPECT_EQ(head.vertices().maxind(), 20);
        EXPECT_EQ(entries(head, 1), 16 * 3);
        // The tip at Ab, the ring 0.5 before it with half axes of the widths times |u|.
        EXPECT_NEAR(getDistance3d(position(head, 1), c.direction), 0, 1e-9);
        TFloat3d e = c.direction;
        normalize3d(e);
        TFloat3d base;
        // The base centre is the tip minus half a unit along the direction: for (0, 3, 0) it is
        // (0, 3, 0) - 0.5 · (0, 1, 0) = (0, 2.5, 0).
        combine3d(c.direction, e, 1, -0.5, base);
        // The ring is an 8-sided polygon, and the largest distance of its vertices from the base
        // centre gives the half axis. The vertices from 3 on are measured; vertex 1 is the tip.
        double widest = 0;
        for (int32_t v = 3; v <= 20; ++v)
            widest = std::max(widest, getDistance3d(position(head, v), base));
        EXPECT_NEAR(widest, 0.2 * c.factor, 1e-6);
    }

    ToglObject flat(8);
    TModeller::arrow2d(makeFloat3d(0, 0, 0), makeFloat3d(4, 0, 0), red(), flat, 1, 1, 0.5, 0.5, false);
    EXPECT_EQ(flat.maxind(), 1);
    EXPECT_EQ(flat.vertices().maxind(), 3);
    EXPECT_NEAR(std::fabs(position(flat, 1).y), 0.5, 1e-9);
    EXPECT_NEAR(position(flat, 1).x, 3, 1e-9);
    // Adds to the object that already holds a head. The new head takes vertices 4 to 6 and the
    // shaft 7 and 8; the item count grows by just the lines item because both heads share the
    // triangles item of their common material.
    TModeller::arrow2d(makeFloat3d(0, 0, 0), makeFloat3d(4, 0, 0), red(), flat, 1, 1, 0.5, 0.5, true);
    ASSERT_EQ(flat.maxind(), 2) << "the shaft's lines item";
    EXPECT_EQ(item(flat, 2).typ, OGL_FACE_LINES);
    EXPECT_NEAR(getDistance3d(position(flat, 8), makeFloat3d(3, 0, 0)), 0, 1e-9) << "shaft ends at the base";

    ToglObject unit(8);
    // Length 1 and half width 0.3 are what the placing matrices of normals() scale, so a change
    // here alters the size of displayed arrows.
    TModeller::normalsArrow(unit);
    EXPECT_EQ(unit.vertices().maxind(), 20);
    EXPECT_NEAR(unit.getBoundBox().max.x, 1.0, 1e-6);
    EXPECT_NEAR(unit.getBoundBox().max.y, 0.3, 1e-6);
}

TEST_F(Modeller, BoxesAndTheSphereAreClosed) {
    TMatrix moved;
    TMatrixHelper::ident(moved);
    // Far from the origin, so a box that ignored the matrix would fail the bound checks; the edges
    // 2, 3 and 4 give the volume 24 expected below.
    TMatrixHelper::translate(100, 200, 300, moved);
    TBBox3d box;
    box.min = makeFloat3d(0, 0, 0);
    box.max = makeFloat3d(2, 3, 4);

    std::unique_ptr<ToglObject> placed;
    TModeller::box(box, moved, red(), placed);
    EXPECT_EQ(metadataOf(*placed), "modeller.box");
    EXPECT_EQ(placed->vertices().maxind(), 24) << "every face its own vertices";
    EXPECT_NEAR(placed->getBoundBox().min.x, 100, 1e-6);
    EXPECT_NEAR(placed->getBoundBox().max.z, 304, 1e-6);

    ToglInstanzStatic instances;
    // The second argument is the visibility: this instance is hidden and the next one shown, and
    // both must yield a box of 24 vertices.
    instances.add(moved, 0);
    instances.add(moved, 1);
    std::unique_ptr<ToglObject> many;
    TModeller::box(box, instances, red(), many);
    EXPECT_EQ(many->vertices().maxind(), 48) << "invisible instances too";

    std::unique_ptr<ToglObject> cube;
    // Asize is half the edge: 1.5 makes a cube of edge 3 and volume 27, with 12 triangles and so
    // 36 entries over its 8 corners.
    TModeller::box(1.5, red(), cube);
    EXPECT_EQ(metadataOf(*cube), "-");
    EXPECT_EQ(cube->vertices().maxind(), 8) << "shared corners";
    EXPECT_EQ(entries(*cube, 1), 36);

    std::unique_ptr<ToglObject> sphere;
    const int segments = 24;
    const double radius = 2;
    TModeller::shpere(radius, segments, red(), sphere);

    const double ball = 4.0 / 3.0 * std::numbers::pi * radius * radius * radius;
    // A polyhedron inscribed in the sphere, whose faces keep within the cosine of the
    // widest cell diagonal's half angle of the sphere's surface.
    const double halfDiagonal = std::hypot(2 * std::numbers::pi / segments, std::numbers::pi / segments) / 2;
    // The bounds for the boxes allow 1e-3 because their corners are stored as floats; the sphere
    // needs a range since its flat faces cut off part of the ball.
    const struct {
        const char* name;
        const ToglObject* object;
        double low, high;
        bool inward;
    } solids[] = {
        {"placed", placed.get(), 24 - 1e-3, 24 + 1e-3, true},
        {"cube", cube.get(), 27 - 1e-3, 27 + 1e-3, true},
        {"sphere", sphere.get(), ball * std::pow(std::cos(halfDiagonal), 3), ball, false},
    };
    for (const auto& s : solids) {
        SCOPED_TRACE(s.name);
        const test::TAdmeshReport report = admesh(*s.object, dir, s.name);
        EXPECT_EQ(report.parts, 1);
        EXPECT_EQ(report.disconnected, 0) << "closed";
        EXPECT_EQ(report.facetsAdded, 0) << "no hole filled";
        // The volume is expected to be positive for inward-facing meshes too; the orientation is
        // reported separately in negative.
        EXPECT_GE(report.volume, s.low);
        EXPECT_LE(report.volume, s.high);
        // Boxes turn their faces clockwise seen from outside; the sphere counter-clockwise.
        EXPECT_EQ(report.negative, s.inward);
    }

    std::unique_ptr<ToglObject> none;
    // No segments is accepted input: the object still gets its one item, but with an empty index
    // list, so callers may read item 1 without a special case.
    TModeller::shpere(1, 0, red(), none);
    ASSERT_EQ(none->maxind(), 1);
    EXPECT_EQ(entries(*none, 1), 0);
}

TEST_F(Modeller, FrustumLookingStraightDownKeepsItsAxes) {
    const double s = 10;
    // With half an opening of 45 degrees, the base reaches tan(45°) · 10 = 10 to each side, equal
    // to the depth, so one number s serves both checks.
    const double half = std::numbers::pi / 4; // a 90 degree opening: half sizes equal s
    // A vertical angle of 0 looks along +x, and π/2 looks along -z. The second is the critical
    // one: a direction parallel to the upright axis has a zero cross product with it, and
    // normalising that would give NaN corners.
    for (double v : {0.0, std::numbers::pi / 2}) {
        SCOPED_TRACE(v);
        std::unique_ptr<ToglObject> pyramid;
        TModeller::frustum(5, 6, 0, 2 * half, v, 2 * half, s, red(), pyramid);
        // Four side triangles with their own 3 vertices make 12, and the base adds 4, so the base
        // corners are vertices 13 to 16. The six triangles are the four sides and two for the
        // base.
        ASSERT_EQ(pyramid->vertices().maxind(), 16);
        EXPECT_EQ(entries(*pyramid, 1), 6 * 3);
        EXPECT_NEAR(getDistance3d(position(*pyramid, 1), makeFloat3d(5, 6, 0)), 0, 1e-9) << "the apex";
        // The base corners (the last four vertices) lie s ahead, s to both sides.
        for (int32_t k = 13; k <= 16; ++k) {
            const TFloat3d p = position(*pyramid, k);
            ASSERT_FALSE(std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z));
            if (v > 0) {
                EXPECT_NEAR(p.z, -s, 1e-4);
                EXPECT_NEAR(std::fabs(p.x - 5), s, 1e-4);
                EXPECT_NEAR(std::fabs(p.y - 6), s, 1e-4);
            } else {
                EXPECT_NEAR(p.x, 5 + s, 1e-4);
                EXPECT_NEAR(std::fabs(p.y - 6), s, 1e-4);
                EXPECT_NEAR(std::fabs(p.z), s, 1e-4);
            }
        }
    }
}

// A plan outline from points.
std::unique_ptr<TDBOutline2d> line2d(std::initializer_list<std::pair<double, double>> Apoints,
                                     std::initializer_list<int32_t> Aflags = {}) {
    auto line = std::make_unique<TDBOutline2d>(64);
    // Flags are handed out in order until the list runs out, and the remaining points get 0;
    // leaving the list out therefore gives a line without breaks.
    auto flag = Aflags.begin();
    for (auto [x, y] : Apoints)
        line->add(x, y, flag != Aflags.end() ? *flag++ : 0);
    return line;
}

// Unlike line2d it takes no flags: the points are added with flag 0, so the outline has no breaks.
std::unique_ptr<TDBOutline3d> line3d(std::initializer_list<TFloat3d> Apoints) {
    auto line = std::make_unique<TDBOutline3d>(64);
    for (const TFloat3d& p : Apoints)
        line->add(p, 0);
    return line;
}

TEST_F(Modeller, StripStationsFollowTheCentreLine) {
    // An L-shaped centre line of plan length 20 with side points 1 m off. A middle point is
    // measured along the segment that starts there, the last one along the last segment.
    const auto centre = line2d({{0, 0}, {10, 0}, {10, 10}});
    const auto left = line2d({{0, 1}, {9, 1}, {9, 10}});
    const auto right = line2d({{0, -1}, {11, -1}, {11, 10}});
    ToglObject strip(8);
    // The height depends on x alone, so a vertex's z shows at which side point it was evaluated:
    // left x = 9 gives 109 and right x = 11 gives 111.
    const TGetZProc height = [](const TFloat2d& Ap, double& z) { z = Ap.x + 100; };
    TModeller::prepareLine(strip, red(), 0.5, *centre, *left, *right, height);
    ASSERT_EQ(strip.vertices().maxind(), 6);
    EXPECT_EQ(entries(strip, 1), 2 * 2 * 3) << "two quads";
    // Vertices alternate left and right. At the bend (10, 0) the segment starting there runs along
    // +y, so the left point (9, 1) lies 1 ahead, at 10 + 1 = 11, and the right point (11, -1) lies
    // 1 behind, at 9. Both last points have no offset along y from (10, 10) and stay at 20.
    // Texture u is half the station: 5.5 and 4.5 at the bend.
    const struct {
        int32_t vertex;
        double station, v, z;
    } expected[] = {{1, 0, 0, 100}, {2, 0, 1, 100},  {3, 11, 0, 109},
                    {4, 9, 1, 111}, {5, 20, 0, 109}, {6, 20, 1, 111}};
    for (const auto& e : expected) {
        const ToglVertexData& v = *strip.vertices().getItemData(e.vertex);
        EXPECT_NEAR(v.tx, e.station * 0.5, 1e-5) << e.vertex;
        EXPECT_FLOAT_EQ(v.ty, static_cast<float>(e.v)) << e.vertex;
        EXPECT_FLOAT_EQ(v.z, static_cast<float>(e.z)) << e.vertex;
    }

    // 3-D side lines bring their own heights.
    const auto left3 = line3d({makeFloat3d(0, 1, 7), makeFloat3d(9, 1, 7), makeFloat3d(9, 10, 7)});
    const auto right3 = line3d({makeFloat3d(0, -1, 8), makeFloat3d(11, -1, 8), makeFloat3d(11, 10, 8)});
    ToglObject raised(8);
    // This overload takes no height callback, so the expected z of 8 at vertex 6 can come from the
    // right line alone. With Amul = 1 the texture u equals the station.
    TModeller::prepareLine(raised, red(), 1, *centre, *left3, *right3);
    EXPECT_FLOAT_EQ(raised.vertices().getItemData(6)->z, 8);
    EXPECT_NEAR(raised.vertices().getItemData(5)->tx, 20, 1e-5);
    EXPECT_EQ(entries(raised, 1), 12);

    // A quads value of -1 means the object must stay untouched, without items or vertices, whereas
    // 0 means an item was made that holds no triangles.
    struct TCase {
        const char* name;
        std::unique_ptr<TDBOutline2d> centre, left, right;
        int32_t quads;
    };
    // A flag on a left point keeps the quad leading up to it and drops the one starting there:
    // with flags 0, 1, 0 the piece from 5 to 10 is missing and one quad is left.
    const TCase cases[] = {
        {"every left point ends a strip", line2d({{0, 0}, {10, 0}}), line2d({{0, 1}, {10, 1}}, {1, 1}),
         line2d({{0, -1}, {10, -1}}), 0},
        {"a break in the middle", line2d({{0, 0}, {5, 0}, {10, 0}}),
         line2d({{0, 1}, {5, 1}, {10, 1}}, {0, 1, 0}), line2d({{0, -1}, {5, -1}, {10, -1}}), 1},
        {"one pair", line2d({{0, 0}}), line2d({{0, 1}}), line2d({{0, -1}}), 0},
        {"unequal counts", line2d({{0, 0}, {10, 0}}), line2d({{0, 1}}), line2d({{0, -1}, {10, -1}}), -1},
    };
    for (const auto& c : cases) {
        ToglObject o(8);
        TModeller::prepareLine(o, red(), 1, *c.centre, *c.left, *c.right, height);
        if (c.quads < 0) {
            EXPECT_EQ(o.maxind(), 0) << c.name;
            EXPECT_EQ(o.vertices().maxind(), 0) << c.name;
        } else {
            EXPECT_EQ(entries(o, 1), c.quads * 6) << c.name;
        }
    }
}

// A terrain grid whose heights form a tilted plane over the square 0..10.
class TPlaneGrid : public TGridInterface {
public:
    bool isDefined(double Ax, double Ay) const override { return Ax >= 0 && Ax <= 10 && Ay >= 0 && Ay <= 10; }
    bool isDefined(const TFloat2d& Ap) const override { return isDefined(Ap.x, Ap.y); }
    // A plane makes the foot of the curtain easy to work out: at (3, 4) it is 1.5 - 1 + 3 = 3.5.
    double getHeight(double Ax, double Ay) const override { return 0.5 * Ax - 0.25 * Ay + 3; }
    double getHeight(const TFloat2d& Ap) const override { return getHeight(Ap.x, Ap.y); }
    bool getMinMax(TBBox2d& bounding) const override {
        bounding.init(makeFloat2d(0, 0), makeFloat2d(10, 10));
        return true;
    }
    // The result carries the lowest height in x and the highest in y: 0.5 at (0, 10) and 8 at (10,
    // 0) for this plane.
    bool getMinMaxZ(TFloat2d& p) const override {
        p = makeFloat2d(0.5, 8);
        return true;
    }
    bool getRegionId(TResourceId&, const TFloat2d&, int32_t) const override { return false; }
};

TEST_F(Modeller, CurtainsReachDownToTheGrid) {
    TPlaneGrid grid;
    TDBOutlines outlines(64);
    // The second and third points share their plan position, so their segment is vertical and has
    // length only in 3-D. release() gives up ownership here and leaves the outline to the list.
    outlines.add(line3d({makeFloat3d(0, 0, 20), makeFloat3d(3, 4, 20), makeFloat3d(3, 4, 30)}).release());
    // An empty outline between two filled ones must add no vertices and must not join its
    // neighbours.
    outlines.add(line3d({}).release());
    outlines.add(line3d({makeFloat3d(8, 8, 15), makeFloat3d(8, 0, 15)}).release());
    std::unique_ptr<ToglObject> curtain;
    TModeller::prepareProjections(outlines, grid, red(), curtain);
    ASSERT_NE(curtain, nullptr);
    // The five points of the filled outlines give two vertices apiece, the outline point first and
    // its foot on the grid second.
    ASSERT_EQ(curtain->vertices().maxind(), 10);
    EXPECT_EQ(entries(*curtain, 1), (2 + 1) * 6);
    // Texture u is the 3-D length along the outline divided by 100: the first segment measures 5
    // and gives 0.05, the vertical one adds 10 and gives 0.15. It starts again at 0 for the next
    // outline, whose single segment of 8 ends at 0.08.
    const struct {
        int32_t vertex;
        double z, u, v;
    } expected[] = {{1, 20, 0, 0},     {2, 3, 0, 1},  {3, 20, 0.05, 0}, {4, 3.5, 0.05, 1}, {5, 30, 0.15, 0},
                    {6, 3.5, 0.15, 1}, {7, 15, 0, 0}, {8, 5, 0, 1},     {9, 15, 0.08, 0},  {10, 7, 0.08, 1}};
    for (const auto& e : expected) {
        const ToglVertexData& v = *curtain->vertices().getItemData(e.vertex);
        EXPECT_NEAR(v.z, e.z, 1e-5) << e.vertex;
        EXPECT_NEAR(v.tx, e.u, 1e-6) << e.vertex;
        EXPECT_FLOAT_EQ(v.ty, static_cast<float>(e.v)) << e.vertex;
    }
    // Without points no object is made and the reference stays null, so callers have to test it
    // before use.
    std::unique_ptr<ToglObject> empty;
    TModeller::prepareProjection(*line3d({}), grid, red(), empty);
    EXPECT_EQ(empty, nullptr);

    std::unique_ptr<ToglObject> lines;
    TModeller::prepareLines(outlines, red(), lines);
    ASSERT_NE(lines, nullptr);
    // Three segments of two entries, so the end of one outline is not connected to the start of
    // the next.
    EXPECT_EQ(entries(*lines, 1), (2 + 1) * 2);
}

// Reads the first outline of the list and no other; expectPoints checks separately that there is
// exactly one.
std::vector<std::pair<double, double>> pointsOf(const TDBOutlines& Alist) {
    std::vector<std::pair<double, double>> out;
    const auto& outline = *static_cast<const TDBOutlineAbstract*>(Alist.getObject(1));
    for (int32_t i = 1; i <= outline.count(); ++i)
        out.emplace_back(outline.item2d(i).x, outline.item2d(i).y);
    return out;
}

// The ASSERT on the sizes must come before the loop, which indexes both vectors with one counter.
// A failed ASSERT leaves this helper alone; the calling test carries on.
void expectPoints(const TDBOutlines& Alist, const std::vector<std::pair<double, double>>& Aexpected) {
    const auto points = pointsOf(Alist);
    ASSERT_EQ(Alist.maxind(), 1);
    ASSERT_EQ(points.size(), Aexpected.size());
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].first, Aexpected[i].first, 1e-9) << i;
        EXPECT_NEAR(points[i].second, Aexpected[i].second, 1e-9) << i;
    }
}

TEST_F(Modeller, Profiles) {
    // Point k of n lies at (r · sin(2πk/n), -r · cos(2πk/n)), so with four segments point 1 is (1,
    // 0). The closing point repeats the first.
    expectPoints(*TModeller::getProfilsArc(1, 0, 0, 4), {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}});
    // ApanY is the middle of the height: 10 with height 2 gives 9 and 11. The width is centred on
    // x = 0.
    expectPoints(*TModeller::getProfilsRect(4, 2, 10), {{-2, 9}, {2, 9}, {2, 11}, {-2, 11}, {-2, 9}});
    // A ring: outer circle forwards, inner one backwards, closed at the bottom.
    expectPoints(*TModeller::getProfilsArcWithThickness(2, 0.5, 1, 1, 2),
                 {{1, -1}, {1, 3}, {1, -1}, {1, -0.5}, {1, 2.5}, {1, -0.5}, {1, -1}});

    // Attributes missing from the list are left to the defaults of getProfilsArc, which the ring
    // case below relies on for its segment count.
    auto fromXml = [](std::initializer_list<std::pair<const char*, const char*>> Aattributes) {
        TXMLTag tag("profile");
        for (auto [name, value] : Aattributes)
            tag.setParam(name, value);
        return TModeller::getProfilsArc(tag);
    };
    // Below 3 segments become 3; a thin wall is no wall.
    expectPoints(*fromXml({{"diam", "2"}, {"n", "2"}, {"thickness", "0.0005"}}),
                 {{0, -1},
                  {std::sin(2 * std::numbers::pi / 3), -std::cos(2 * std::numbers::pi / 3)},
                  {std::sin(4 * std::numbers::pi / 3), -std::cos(4 * std::numbers::pi / 3)},
                  {0, -1}});
    // "diam" is the inner diameter: the wall grows outwards.
    const auto ring = pointsOf(*fromXml({{"diam", "2"}, {"thickness", "0.5"}, {"deltax", "3"}}));
    // No "n" is given, and the size shows a default of 12 segments: 13 points for either circle
    // and one more to close the ring.
    ASSERT_EQ(ring.size(), 2u * 13 + 1);
    // An inner diameter of 2 is a radius of 1, and the wall of 0.5 makes the outer radius 1.5. The
    // outer circle comes first, starting at its lowest point, so the inner one begins at index 13
    // with y = -1.
    EXPECT_NEAR(ring[0].second, -1.5, 1e-9);
    EXPECT_NEAR(ring[0].first, 3, 1e-9);
    EXPECT_NEAR(ring[13].second, -1.0, 1e-9);

    // Drops whatever the earlier calls logged, so the checks below see the messages of the next
    // two calls alone.
    log.lines.clear();
    EXPECT_EQ(pointsOf(*fromXml({{"diam", "2"}, {"n", "5"}})).size(), 6u);
    EXPECT_TRUE(log.lines.empty());
    // The number still fits into 32 bits, so it reaches the limit as a valid count and is cut to
    // 3600 segments, giving 3601 points.
    EXPECT_EQ(pointsOf(*fromXml({{"diam", "2"}, {"n", "2000000000"}})).size(),
              static_cast<size_t>(TModeller::MAX_PROFILE_SEGMENTS) + 1);
    ASSERT_EQ(warnings(), 1) << "the cut is reported";
    EXPECT_NE(log.lines[0].second.find("2000000000"), std::string::npos);
}

// A straight axis along x that cannot place stations between 4 and 6.
class TGapAxis : public TKMInterface {
public:
    TFloat3d getZero() const override { return {}; }
    void setZero(const TFloat3d&) override {}
    TFloat2d getDefb() const override { return makeFloat2d(0, 10); }
    std::unique_ptr<TKMInterface> clone() const override { return std::make_unique<TGapAxis>(); }
    using TKMInterface::get3dK;
    // Returns the arguments as coordinates, so a vertex shows the station, offset and height it
    // was made from. Strictly between 4 and 6 it returns -1 and leaves Aposition untouched, so a
    // caller must check the result before using the position.
    int32_t get3dK(double Astation, double Att, double Azz, TFloat3d& Aposition) override {
        if (Astation > 4 && Astation < 6)
            return -1;
        Aposition = makeFloat3d(Astation, Att, Azz);
        return 1;
    }
};

TEST_F(Modeller, AxisLinesBridgeStationsTheAxisCannotPlace) {
    TGapAxis axis;
    TDBSortFloat2d offsets;
    // A single entry at station 0 is enough: the vertex at station 8 is expected with the same
    // offset of 2.
    offsets.add(0, 2);
    TDBSortFloat stations;
    for (double s : {0.0, 3.0, 5.0, 8.0})
        stations.add(s);
    std::unique_ptr<ToglObject> line;
    TModeller::spline(axis, stations, offsets, 1.5, red(), line);
    EXPECT_EQ(metadataOf(*line), "modeller.ln");
    // Station 5 falls into the gap and gets no vertex; the line runs on from 3 straight to 8.
    ASSERT_EQ(line->vertices().maxind(), 3);
    EXPECT_EQ(entries(*line, 1), 4) << "0-3 and 3-8";
    EXPECT_NEAR(getDistance3d(position(*line, 3), makeFloat3d(8, 2, 1.5)), 0, 1e-9);

    // When the first station fails, 8 is the sole point left and no segment is possible. The
    // result must then hold no stray vertex, though it still has its one item with an empty index
    // list.
    TDBSortFloat failingFirst;
    failingFirst.add(5);
    failingFirst.add(8);
    TModeller::spline(axis, failingFirst, offsets, 0, red(), line);
    EXPECT_EQ(line->vertices().maxind(), 0);
    ASSERT_EQ(line->maxind(), 1);
    EXPECT_EQ(entries(*line, 1), 0);
}

TEST_F(Modeller, SkyBoxRectangleAndTheirRecords) {
    std::unique_ptr<ToglObject> sky;
    TModeller::skybox(100, sky);
    EXPECT_EQ(metadataOf(*sky), "modeller.cl");
    EXPECT_EQ(sky->vertices().maxind(), 24);
    // Alen is the whole edge, so the faces lie at half of it, ±50; compare the cube of box(),
    // which takes half the edge.
    EXPECT_NEAR(sky->getBoundBox().max.z, 50, 1e-6);
    EXPECT_NEAR(sky->getBoundBox().min.x, -50, 1e-6);

    std::unique_ptr<ToglObject> rect;
    TModeller::rectangexz(2, 4, red(), rect);
    EXPECT_EQ(metadataOf(*rect), "modeller.rect");
    ASSERT_EQ(rect->vertices().maxind(), 4);
    // Vertex 3 is the corner at half the width and minus half the height. Its texture coordinates
    // of (1, 1) show that v grows downwards.
    const ToglVertexData& corner = *rect->vertices().getItemData(3);
    EXPECT_FLOAT_EQ(corner.x, 2);
    EXPECT_FLOAT_EQ(corner.z, -1);
    EXPECT_FLOAT_EQ(corner.tx, 1);
    EXPECT_FLOAT_EQ(corner.ty, 1);
    EXPECT_EQ(rect->getBoundBox().max.y, 0);
}

using ModellerScene = test::SceneRegistryTest;

// The normal display: lines from the vertices along their normals and arrow instances at
// their ends, compared with numpy's evaluation of the same construction.
TEST_F(ModellerScene, NormalsDrawLinesAndPlaceArrows) {
    ToglObject arrow(8);
    TModeller::normalsArrow(arrow);

    ToglVertices zeros;
    zeros.add(makeFloat3d(1, 2, 3), makeFloat3d(0, 0, 0), 0, 0);
    // Normals count as missing when their components are within 1e-8 of zero, not just when
    // exactly zero; this one must be skipped like the first.
    zeros.add(makeFloat3d(4, 5, 6), makeFloat3d(1e-9, -1e-9, 0), 0, 0);
    ToglObject none(8);
    ToglNode empty(&objects);
    TModeller::normals(zeros, &arrow, none, empty);
    EXPECT_EQ(none.vertices().maxind(), 0) << "no line";
    EXPECT_EQ(empty.contents()->getContentCount(), 0) << "the multi content is freed";
    // Dropping the unused multi content must also give up its hold on the arrow, or the count
    // would stay at 1.
    EXPECT_EQ(arrow.usecount(), 0);

    // Level, steep (the y axis turns it), sloped, downward, unnormalised, and two skipped.
    ToglVertices vertices;
    const double input[][6] = {{0, 0, 0, 1, 0, 0},    {1, 2, 3, 0, 0, 2},    {-1, 0.5, 2, 1, 2, 3},
                               {5, 5, 5, 0, 0, 0},    {3, 1, 0, 0.1, 0, -4}, {2, 2, 2, 1e-9, 0, 0},
                               {7, -3, 1, 0, -0.5, 0}};
    std::vector<std::string> arguments;
    for (const auto& v : input) {
        const int32_t k = vertices.add(makeFloat3d(v[0], v[1], v[2]), makeFloat3d(v[3], v[4], v[5]), 0, 0);
        // The values are read back from the vertex because it stores floats; giving Python the
        // original doubles would compare against slightly different input. Nine significant digits
        // reproduce a float exactly.
        const ToglVertexData& stored = *vertices.getItemData(k);
        for (float f : {stored.x, stored.y, stored.z, stored.nx, stored.ny, stored.nz}) {
            char number[32];
            std::snprintf(number, sizeof number, "%.9g", f);
            arguments.push_back(number);
        }
    }
    ToglObject lines(8);
    ToglNode arrows(&objects);
    TModeller::normals(vertices, &arrow, lines, arrows);

    // The script repeats the construction: a line of length 1/3 along the unit normal, then a
    // frame at its end. The y axis replaces z when |z| exceeds ten times the level part, as for
    // (0.1, 0, -4). For a level normal the three columns have length 1/9, so the unit arrow
    // shrinks to a ninth of a metre. Flattening in column order matches the layout of m_matrix,
    // with the position in elements 12 to 14.
    const std::string expected = test::runPython(R"(
import sys
import numpy as np
rows = np.array([float(a) for a in sys.argv[1:]]).reshape(-1, 6)
for row in rows:
    p, n = row[:3], row[3:]
    if np.all(np.abs(n) <= 1e-8):
        continue
    e = n / np.linalg.norm(n)
    h = np.array([0.0, 1.0, 0.0]) if abs(e[2]) > 10 * np.hypot(e[0], e[1]) else np.array([0.0, 0.0, 1.0])
    q = np.cross(e, h)
    e3, q3 = e / 3, q / 3
    m = np.identity(4)
    m[:3, 0] = e3 / 3
    m[:3, 1] = q3 / 3
    m[:3, 2] = np.cross(e3, q3)
    m[:3, 3] = p + e3
    print(' '.join(repr(v) for v in list(p) + list(p + e3) + list(m.flatten(order='F'))))
)",
                                                 arguments);
    std::istringstream rows(expected);
    std::string row;
    std::vector<std::vector<double>> wanted;
    while (std::getline(rows, row)) {
        std::istringstream numbers(row);
        std::vector<double> values;
        for (double v; numbers >> v;)
            values.push_back(v);
        // Three values for the start, three for the end and 16 for the matrix; the offsets 3 and 6
        // used below rest on this order.
        ASSERT_EQ(values.size(), 22u) << row;
        wanted.push_back(values);
    }
    // Seven vertices minus the two whose normals are too short.
    ASSERT_EQ(wanted.size(), 5u);

    ASSERT_EQ(lines.maxind(), 1);
    EXPECT_EQ(item(lines, 1).typ, OGL_FACE_LINES);
    ASSERT_EQ(entries(lines, 1), 2 * 5);
    ASSERT_EQ(arrows.contents()->getContentCount(), 1);
    auto* multi = dynamic_cast<ToglContentMulti*>(arrows.contents()->getContent(1));
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->refobj(), &arrow);
    const ToglInstanzStatic& instances = *multi->data()->m_instances;
    ASSERT_EQ(instances.maxind(), 5);
    // Skipped vertices leave no gap: the k-th remaining normal owns line entries 2k + 1 and 2k + 2
    // and instance k + 1.
    for (size_t k = 0; k < wanted.size(); ++k) {
        SCOPED_TRACE(k);
        const std::vector<double>& w = wanted[k];
        const int32_t entry = 2 * static_cast<int32_t>(k) + 1;
        for (int c = 0; c < 3; ++c) {
            const ToglVertexData& from = vertexOf(lines, 1, entry);
            const ToglVertexData& to = vertexOf(lines, 1, entry + 1);
            // Indexing from the address of x relies on x, y and z following one another in the
            // vertex record.
            EXPECT_NEAR((&from.x)[c], w[c], 1e-6);
            EXPECT_NEAR((&to.x)[c], w[3 + c], 1e-6);
        }
        const ToglInstanzStaticData& placed = *instances.getItemData(static_cast<int32_t>(k) + 1);
        EXPECT_TRUE(placed.isVisible());
        for (int e = 0; e < 16; ++e)
            EXPECT_NEAR(placed.m_matrix[e], w[6 + e], 1e-6) << "element " << e;
    }
    EXPECT_EQ(arrow.usecount(), 1) << "the multi content holds the arrow";

    // Over the object's own vertices: only those there before are visited.
    ToglObject own(8);
    own.vertices().add(makeFloat3d(0, 0, 0), makeFloat3d(0, 0, 1), 0, 0);
    ToglNode ownArrows(&objects);
    // The vertices read are the array the line is appended to, so the loop has to stop at the
    // count it began with. One original vertex plus the two of its line makes 3.
    TModeller::normals(own.vertices(), &arrow, own, ownArrows);
    EXPECT_EQ(own.vertices().maxind(), 3);
    // Clearing both nodes releases the holds their multi contents have on the arrow, and the count
    // must return to 0 while the arrow still exists.
    arrows.contents()->clear();
    ownArrows.contents()->clear();
    EXPECT_EQ(arrow.usecount(), 0);
}

// The sky box's six faces find their pictures in the program's own resource file.
TEST_F(Modeller, SkyBoxTexturesComeFromTheProgramsResources) {
    int32_t error = 0;
    // The resource file has to be registered before the sky box is made and its textures are asked
    // for, since the pictures are looked up there. A result above 0 is success; otherwise error is
    // printed.
    ASSERT_GT(getResourceManager()->addWithError(VX_VIREO_RES, 0, error, true, true, 0, -1), 0) << error;
    std::unique_ptr<ToglObject> sky;
    TModeller::skybox(10, sky);
    ASSERT_EQ(sky->maxind(), 6);
    for (int32_t i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(item(*sky, i).typ, OGL_FACE_TRIANGLES);
        EXPECT_EQ(entries(*sky, i), 6);
        ToglTexture* texture = item(*sky, i).material->texture();
        ASSERT_NE(texture, nullptr);
        bool loaded = false;
        EXPECT_NE(texture->get(loaded, 0), nullptr);
        EXPECT_TRUE(loaded);
        EXPECT_TRUE(texture->valid()) << "a DXT picture";
        EXPECT_EQ(texture->width(), 64);
    }
    // Compares material pointers: items 1 and 5 must not share a material, or both faces would
    // show the same picture.
    EXPECT_NE(item(*sky, 1).material, item(*sky, 5).material) << "the top face has its own picture";
    EXPECT_EQ(warnings(), 0);
}

} // namespace
} // namespace vx
