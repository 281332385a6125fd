// Environment objects: which shapes make which meshes, band widths and shrunk fills judged by
// shapely, meshes draped on a tilted terrain grid of the project, shared data sources, and
// metadata that lead back to the shape.

#include "environments/objects/UvxPMEnvironmentObjectGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "EnvironmentTestSupport.h"
#include "StartedProgram.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "geometry/UDBPolygon.h"
#include "geometry/UDBShapeFields.h"
#include "project/UGridBase.h"
#include "project/UvxPMSectors.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"
#include "scene/graph/UGridInterface.h"
#include "scene/graph/UoglMetadataKinds.h"
#include "scene/graph/UoglMetadataSource.h"
#include "scene/graph/UoglMetadataSourceManager.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/textures/UoglImportTextureGenerator.h"

namespace vx {
namespace {

using TPoints = std::vector<std::pair<double, double>>;
using TValues = std::vector<std::pair<int32_t, int32_t>>;

// A leaf whose shapes are given point by point, with style values of its own.
class TShapeLeaf : public test::TTestLeaf {
public:
    // Values not listed keep what a new TvxPMEnvironmentProperty starts with. The tests lean on
    // that: a leaf given no values still draws a band for a polyline, and one given just border
    // style 0 shows nothing.
    explicit TShapeLeaf(const std::string& Aname, const TValues& Avalues = {}) : TTestLeaf(Aname) {
        auto own = std::make_unique<TvxPMEnvironmentProperty>();
        for (const auto& [definition, value] : Avalues)
            own->setValue(definition, value);
        setProperties(std::move(own));
    }
    // Adds one outline to shape AshapeId. Calling it again with the same id gives that shape a
    // further part or a hole. The polygon has to come from this leaf's own source, because the
    // index entry made at the end refers to it by its id there.
    void addOutline(int32_t AshapeId, const TPoints& Apoints, bool Aarea, bool Ahole = false) {
        std::unique_ptr<TDBPolygonAbstract> polygon = getSource().polygons().createPolygon2d(Aarea);
        for (const auto& [x, y] : Apoints)
            polygon->add(makeFloat2d(x, y), 0);
        // The flag is toggled, not set, and just when the polygon does not yet report the wanted
        // role. Callers can therefore give holes in the same point order as outer rings.
        if (polygon->isHole() != Ahole)
            polygon->setSwaped(!polygon->swaped());
        // The polygon pointer is empty after the move, so the id is read back through the position
        // that addPolygon returned.
        const int32_t ind = addPolygon(std::move(polygon));
        getShapes().add(AshapeId, getPolygon(ind)->id());
    }
};

// A leaf showing shapes of a shape source that another leaf shows too.
class TSharedSourceLeaf : public TvxPMEnvironmentShapesIdAbstract {
public:
    // Keeps a reference to the source and does not own it, so the source must be declared before
    // whatever owns this leaf. The index of shapes is the leaf's own, which lets two leaves show
    // different shapes of one source.
    TSharedSourceLeaf(const std::string& Aname, TDBShapeSource& Asource)
        : TvxPMEnvironmentShapesIdAbstract(nullptr), m_name(Aname), m_source(Asource) {
        auto own = std::make_unique<TvxPMEnvironmentProperty>();
        // Only the fill style is set; the border keeps its default.
        own->setValue(ENVPROP_FILLSTYLE, 1);
        setProperties(std::move(own));
    }
    TDBShapeSource& getSource() const override { return m_source; }
    // Hands out a changeable reference from a const method, which is why m_shapes is mutable.
    TDBShapes& getShapes() const override { return m_shapes; }
    std::string getName() const override { return m_name; }
    void setName(const std::string& Aname) override { m_name = Aname; }
    // A square of the shared source, indexed here as shape AshapeId.
    void addSquare(int32_t AshapeId, double Ax, double Ay) {
        // The ring is made by the shared source, so its id is valid for each leaf over that
        // source, while the entry in m_shapes below is seen by this leaf alone.
        std::unique_ptr<TDBPolygonAbstract> ring = m_source.polygons().createPolygon2d(true);
        for (const auto& [x, y] :
             TPoints{{Ax, Ay}, {Ax + 10, Ay}, {Ax + 10, Ay + 10}, {Ax, Ay + 10}, {Ax, Ay}})
            ring->add(makeFloat2d(x, y), 0);
        const int32_t ind = addPolygon(std::move(ring));
        m_shapes.add(AshapeId, getPolygon(ind)->id());
    }

private:
    std::string m_name;
    TDBShapeSource& m_source;
    mutable TDBShapes m_shapes{64};
};

// A closed ring of five points, the first repeated at the end. It runs counterclockwise as long as
// Ax0 < Ax1 and Ay0 < Ay1, and serves both as an outline and as the WKT reference.
TPoints rectangle(double Ax0, double Ay0, double Ax1, double Ay1) {
    return {{Ax0, Ay0}, {Ax1, Ay0}, {Ax1, Ay1}, {Ax0, Ay1}, {Ax0, Ay0}};
}

// The terrain of the tests: a tilted plane over 0..200 in both directions, in project
// coordinates.
double plane(double Ax, double Ay) {
    // Linear in both directions, so interpolating between grid nodes gives the plane's own height
    // up to rounding, wherever a vertex falls. At (100, 50) it is 100 + 5 + 1 = 106.
    return 100.0 + 0.05 * Ax + 0.02 * Ay;
}

// The three plan corners of each triangle of the items with material Amaterial (all
// triangle items when null), one triangle per line as "x y;x y;x y".
std::string planTriangles(const ToglObject& Aobject, const ToglMaterial* Amaterial = nullptr) {
    std::ostringstream text;
    // Nine significant digits are enough to carry a single-precision value through text unchanged.
    text.precision(9);
    for (int32_t item = 1; item <= Aobject.maxind(); ++item) {
        const ToglObjectData& data = *Aobject.getItemData(item);
        // Materials are compared by address. A caller that wants one material has to pass the very
        // pointer the generator gave to the item, not an equal material.
        if (data.typ != OGL_FACE_TRIANGLES || (Amaterial && data.material != Amaterial))
            continue;
        // Indices count from 1 and three in a row form a triangle; the bound i + 2 leaves out an
        // incomplete last group. Height is not written, so a draped mesh compares by its plan
        // alone.
        for (int32_t i = 1; i + 2 <= data.indices->maxind(); i += 3) {
            for (int32_t k = 0; k < 3; ++k) {
                const ToglVertexData& v = *Aobject.vertices().getItemData(data.indices->getIndex(i + k));
                text << (k ? ";" : "") << v.x << ' ' << v.y;
            }
            text << '\n';
        }
    }
    return text.str();
}

// Builds the reference text for shapely. A polygon wraps its rings in a second pair of brackets,
// as in "POLYGON ((0 0, 40 0, ...), (hole))", while any other kind gets a single ring. An empty
// Akind leaves a leading space before the bracket, which the caller has to cut off.
std::string wkt(const char* Akind, const TPoints& Apoints, const std::vector<TPoints>& Aholes = {}) {
    std::ostringstream text;
    // Seventeen digits bring a double back exactly, so the reference adds no rounding of its own
    // to the tight tolerances.
    text.precision(17);
    auto ring = [&](const TPoints& Aring) {
        text << '(';
        for (size_t i = 0; i < Aring.size(); ++i)
            text << (i ? ", " : "") << Aring[i].first << ' ' << Aring[i].second;
        text << ')';
    };
    text << Akind << ' ';
    // Converted to std::string so that the text is compared and not the pointer.
    if (std::string(Akind) == "POLYGON") {
        text << '(';
        ring(Apoints);
        for (const TPoints& hole : Aholes) {
            text << ", ";
            ring(hole);
        }
        text << ')';
    } else {
        ring(Apoints);
    }
    return text.str();
}

// For each case (triangles, reference WKT, distance): the area of the symmetric difference
// between the union of the triangles and shapely's flat-capped, mitred buffer of the
// reference, relative to the buffer's area, stays below Atolerance.
void expectBuffersMatch(const std::vector<std::tuple<std::string, std::string, double>>& Acases,
                        double Atolerance) {
    // The cases are laid out flat, three arguments each, and the script walks them in steps of
    // three. A field added to a case must be added in both places.
    std::vector<std::string> arguments;
    for (const auto& [triangles, reference, distance] : Acases) {
        arguments.push_back(triangles);
        arguments.push_back(reference);
        std::ostringstream d;
        d.precision(17);
        d << distance;
        arguments.push_back(d.str());
    }
    // Triangles without area are dropped before the union, since they cover nothing. Cap style 2
    // is flat and join style 2 is mitred. A negative distance shrinks a polygon and 0 leaves it as
    // it is. The script prints one ratio per case and divides by the buffer's area, so a reference
    // must not shrink to nothing.
    const std::string out = test::runPython(R"(
import sys
from shapely import wkt
from shapely.geometry import Polygon
from shapely.ops import unary_union
args = sys.argv[1:]
for i in range(0, len(args), 3):
    tris = [Polygon([tuple(map(float, p.split())) for p in t.split(';')])
            for t in args[i].strip().split('\n') if t]
    mesh = unary_union([t for t in tris if t.area > 0])
    ref = wkt.loads(args[i + 1]).buffer(float(args[i + 2]), cap_style=2, join_style=2,
                                        mitre_limit=10.0)
    print(mesh.symmetric_difference(ref).area / ref.area)
)",
                                            arguments);
    std::vector<double> mismatches;
    // Reading stops at the first text that is not a number, so a script that ended early shows up
    // as a wrong count below.
    std::istringstream in(out);
    for (double value; in >> value;)
        mismatches.push_back(value);
    // Must be fatal, because the loop pairs each value with its case by position. It leaves this
    // helper, not the test that called it.
    ASSERT_EQ(mismatches.size(), Acases.size());
    for (size_t i = 0; i < mismatches.size(); ++i)
        EXPECT_LT(mismatches[i], Atolerance) << "case " << i;
}

// Holds what each test shares: a running program, a project scope, the object registry and a
// texture generator. The global registries and the metadata source manager live exactly as long as
// one test, so nothing registered in one test is seen by the next.
class EnvironmentObjects : public ::testing::Test {
protected:
    // Members are constructed before this body runs, so none of them may need the registries or
    // the metadata source manager in its own constructor.
    EnvironmentObjects() : m_program(m_dir) {
        createOglRegistries();
        createMetadataSourceManager();
    }
    ~EnvironmentObjects() override {
        // Objects hold uses of data sources in the metadata source manager and give them back when
        // reset, so they must go while the manager still exists. The member's own destructor would
        // run too late, after this body.
        objects.reset();
        freeMetadataSourceManager();
        freeOglRegistries();
    }

    // The project's terrain grid: the tilted plane as one tile of 21 x 21 nodes, in a
    // resource entry where the project looks for it.
    void installTiltedGrid() {
        // The order and types of these writes are the format the project reads back: two integers,
        // the definition, the two spacings, the two node counts, then the heights. Nothing in the
        // stream names a field, so a changed order would shift everything after it.
        TDataStreamHeap out(STREAM_FLAG_HEADER);
        out.writeInt(0);
        out.writeInt(1);
        TGridDefinition d;
        // The extent has to agree with the spacing and node counts below: 21 nodes 10 apart span
        // 20 * 10 = 200.
        d.init({0.0, 0.0}, {200.0, 200.0});
        d.writeToStream(out);
        out.writeFloat(10.0);
        out.writeFloat(10.0);
        out.writeInt(21);
        out.writeInt(21);
        // Heights go row by row, with y growing by row and x by column. The node r = 2, c = 3 lies
        // at (30, 20) and gets 100 + 1.5 + 0.4 = 101.9. The slopes differ in x and y, so swapped
        // axes would show in the heights.
        for (int32_t r = 0; r < 21; ++r)
            for (int32_t c = 0; c < 21; ++c)
                out.writeFloat(plane(c * 10.0, r * 10.0));
        const std::string file = m_dir.file("grid.res");
        TResourceWrite writer;
        writer.newFile(file, 0, 0);
        // The end of the entry name matches the id given to setRid below; changing one without the
        // other leaves getGrid with nothing to find.
        ASSERT_EQ(writer.write("SNDGMGRID_ENVTEST", out, RES_TYPE_STREAM, 0, false), 0);
        // The writer is closed before the resource manager is given the file, so that the manager
        // reads a finished one.
        ASSERT_EQ(writer.close(), 0);
        int32_t error = 0;
        ASSERT_GT(getResourceManager()->addWithError(file, 0, error, true, true, 0, -1), 0) << error;
        m_scope.project().getResman().setRid("ENVTEST");
        ASSERT_NE(m_scope.project().getResman().getGrid(), nullptr);
    }

    // Every object of the registry.
    std::vector<ToglObject*> allObjects() const {
        // The pointers belong to the registry and must not be used after objects.reset().
        std::vector<ToglObject*> result;
        for (int32_t i = 1; i <= objects.maxind(); ++i)
            result.push_back(objects.getObject(i));
        return result;
    }

    // Declared first because the program takes it in its constructor. Members are destroyed in
    // reverse order, so the directory also outlives the program and the project scope.
    test::TTempDir m_dir;
    test::TStartedProgram m_program;
    test::TProjectEnvironmentsScope m_scope;
    ToglObjects objects;
    ToglImportTextureGenerator m_texturegen{false};
};

// --- which shapes make which meshes -----------------------------------------------------------

TEST_F(EnvironmentObjects, StylesDecideWhatAShapeBecomes) {
    struct Case {
        const char* name;
        TValues values;
        bool area;         // the shape is a square ring, else a polyline
        bool object;       // an object is made
        int32_t lineItems; // items of line segments
        int32_t triangleItems;
    };
    const TPoints polyline = {{0, 0}, {40, 0}, {40, 30}};
    // A polyline turns into one triangle item when either style is on, and the two do not add up
    // to more. An area counts border and fill apart: band styles 1 and 3 add a triangle item,
    // style 8 adds an item of line segments instead, and a fill adds a triangle item.
    const Case cases[] = {
        {"polyline, fill only", {{ENVPROP_BORDERSTYLE, 0}, {ENVPROP_FILLSTYLE, 1}}, false, true, 0, 1},
        {"polyline, nothing", {{ENVPROP_BORDERSTYLE, 0}, {ENVPROP_FILLSTYLE, 0}}, false, false, 0, 0},
        {"polyline, border only", {{ENVPROP_BORDERSTYLE, 1}, {ENVPROP_FILLSTYLE, 0}}, false, true, 0, 1},
        {"area, nothing", {{ENVPROP_BORDERSTYLE, 0}, {ENVPROP_FILLSTYLE, 0}}, true, false, 0, 0},
        {"area, band border", {{ENVPROP_BORDERSTYLE, 3}, {ENVPROP_FILLSTYLE, 0}}, true, true, 0, 1},
        {"area, band and fill", {{ENVPROP_BORDERSTYLE, 1}, {ENVPROP_FILLSTYLE, 1}}, true, true, 0, 2},
        {"area, fill only", {{ENVPROP_BORDERSTYLE, 0}, {ENVPROP_FILLSTYLE, 4}}, true, true, 0, 1},
        {"area, hairline and fill", {{ENVPROP_BORDERSTYLE, 8}, {ENVPROP_FILLSTYLE, 1}}, true, true, 1, 1},
        {"area, hairline only", {{ENVPROP_BORDERSTYLE, 8}, {ENVPROP_FILLSTYLE, 0}}, true, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TShapeLeaf leaf("leaf", c.values);
        if (c.area)
            leaf.addOutline(0, rectangle(0, 0, 40, 30), true);
        else
            leaf.addOutline(0, polyline, false);
        {
            // The inner block ends the node and the generator before the registry is emptied, so
            // neither outlives the objects it refers to. The leaf stays outside, because this
            // generator's data sources work on the leaf's own shapes.
            TvxPMEnvironmentObjectGeneratorSource generator(&m_scope.project(), &objects, &m_texturegen,
                                                            false, false);
            std::unique_ptr<ToglSceneNodeInterface> node = leaf.generate(generator);
            // A leaf with nothing to show gives a null node, not an empty one.
            ASSERT_EQ(node != nullptr, c.object);
            if (c.object) {
                ASSERT_EQ(objects.maxind(), 1);
                const ToglObject& object = *objects.getObject(1);
                int32_t lineItems = 0, triangleItems = 0;
                // The conditional picks one of the two counters as a variable, and += raises that
                // one. Whatever is not an item of lines counts as triangles.
                for (int32_t i = 1; i <= object.maxind(); ++i)
                    (object.getItemData(i)->typ == OGL_FACE_LINES ? lineItems : triangleItems) += 1;
                EXPECT_EQ(lineItems, c.lineItems);
                EXPECT_EQ(triangleItems, c.triangleItems);
                // Masked before comparing: the material must carry at least these flags and may
                // carry others.
                for (int32_t i = 1; i <= object.maxind(); ++i)
                    EXPECT_EQ(object.getItemData(i)->material->flags() & ENVIRONMENT_MESH_FLAGS,
                              ENVIRONMENT_MESH_FLAGS);
            }
        }
        // The next case expects its object at position 1 again.
        objects.reset();
    }
}

// Band widths across a straight line: lines (w² + 1) / 2 to each side, borders (w² + 1) / 4.
TEST_F(EnvironmentObjects, BandWidthsFollowTheStyleWidth) {
    struct Case {
        int32_t definition;
        int32_t width;
        bool area;
        double halfWidth;
    };
    // Worked out: line width 2 gives (4 + 1) / 2 = 2.5 and border width 2 gives (4 + 1) / 4 =
    // 1.25. Width 0 still gives 0.5 and 0.25, so a band does not vanish at width 0.
    const Case cases[] = {{ENVPROP_LINEWIDTH, 0, false, 0.5},   {ENVPROP_LINEWIDTH, 2, false, 2.5},
                          {ENVPROP_LINEWIDTH, 3, false, 5.0},   {ENVPROP_BORDERWIDTH, 2, true, 1.25},
                          {ENVPROP_BORDERWIDTH, 0, true, 0.25}, {ENVPROP_BORDERWIDTH, 5, true, 6.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // The border style turns the band on for both kinds of shape, but the width comes from a
        // different value: ENVPROP_LINEWIDTH for polylines, ENVPROP_BORDERWIDTH for areas.
        TShapeLeaf leaf("leaf", {{ENVPROP_BORDERSTYLE, 1}, {ENVPROP_FILLSTYLE, 0}, {c.definition, c.width}});
        if (c.area)
            leaf.addOutline(0, rectangle(0, 0, 100, 60), true);
        else
            leaf.addOutline(0, {{0, 20}, {100, 20}}, false);
        {
            TvxPMEnvironmentObjectGeneratorSource generator(&m_scope.project(), &objects, &m_texturegen,
                                                            false, false);
            std::unique_ptr<ToglSceneNodeInterface> node = leaf.generate(generator);
            ASSERT_NE(node, nullptr);
            ToglObject& object = *objects.getObject(1);
            // The box is worked out on request, so this has to come before getBoundBox.
            object.calcBounding();
            const TBBox3d& box = object.getBoundBox();
            if (c.area) {
                // The band lies on both sides of the ring, so the box grows by the half width
                // alone: with border width 2, min.x is -1.25 and max.y is 61.25.
                EXPECT_NEAR(box.min.x, -c.halfWidth, 1e-5);
                EXPECT_NEAR(box.max.y, 60 + c.halfWidth, 1e-5);
            } else {
                // The line runs along y = 20, so y shows the width and x shows whether the ends
                // are extended.
                EXPECT_NEAR(box.min.y, 20 - c.halfWidth, 1e-5);
                EXPECT_NEAR(box.max.y, 20 + c.halfWidth, 1e-5);
                EXPECT_NEAR(box.min.x, 0, 1e-5); // flat ends
                EXPECT_NEAR(box.max.x, 100, 1e-5);
            }
            EXPECT_EQ(box.min.z, 0.0); // no terrain grid: flat
            EXPECT_EQ(box.max.z, 0.0);
        }
        objects.reset();
    }
}

// An outline of one point makes no band; an area of one point still goes into the fill,
// where it adds nothing.
TEST_F(EnvironmentObjects, SinglePointOutlines) {
    // Shapes 0 and 1 consist of one point each and make no object. Shape 2 has a real ring plus a
    // stray point, which must not disturb its fill.
    TShapeLeaf leaf("leaf", {{ENVPROP_BORDERSTYLE, 1}, {ENVPROP_FILLSTYLE, 1}});
    leaf.addOutline(0, {{5, 5}}, false);
    leaf.addOutline(1, {{5, 5}}, true);
    leaf.addOutline(2, rectangle(0, 0, 40, 30), true);
    leaf.addOutline(2, {{70, 70}}, true);
    TvxPMEnvironmentObjectGeneratorSource generator(&m_scope.project(), &objects, &m_texturegen, false,
                                                    false);
    std::unique_ptr<ToglSceneNodeInterface> node = leaf.generate(generator);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(objects.maxind(), 1);
    const ToglObject& object = *objects.getObject(1);
    // The class name is checked fatally first, which is what makes the static_cast on the next
    // line valid.
    ASSERT_EQ(object.metadata()->className(), std::string("ToglMetadataGenerateShape"));
    EXPECT_EQ(static_cast<const ToglMetadataGenerateShape*>(object.metadata())->shapeId(), 2);
    // Asking again for the same leaf and flags has to return the pointer already used in the mesh;
    // the filter in planTriangles depends on it.
    const ToglMaterial* fill = generator.materials().generateMaterialFill(leaf, ENVIRONMENT_MESH_FLAGS);
    // The border width is left at its default, which acts as 0 here, so the band's half width is
    // (0 + 1) / 4 = 0.25. The 40 x 30 fill shrinks to 39.5 x 29.5, and the stray point at (70, 70)
    // adds nothing.
    expectBuffersMatch({{planTriangles(object, fill), wkt("POLYGON", rectangle(0, 0, 40, 30)), -0.25}}, 1e-6);
}

// --- bands and fills against shapely -----------------------------------------------------------

// Seeded polylines of gentle turns: the line band is shapely's flat-capped buffer.
TEST_F(EnvironmentObjects, LineBandsAreFlatCappedBuffers) {
    // A fixed seed repeats the same lines on each run with the same standard library; the
    // distributions may give other numbers with another one.
    std::mt19937 random(5843);
    // A turn is at most 1 radian. At the widest half width, 5, the inner side of such a bend takes
    // up 5 * tan(0.5), about 2.7, of each neighbouring segment, well within the shortest length of
    // 15. Longer bands or sharper turns would need longer segments.
    std::uniform_real_distribution<double> length(15, 40), turn(-1.0, 1.0);
    std::vector<std::tuple<std::string, std::string, double>> cases;
    for (int32_t width : {0, 1, 2, 3}) {
        TPoints line = {{20, 20}};
        double heading = 0.3 * width;
        // The heading adds up from segment to segment, so the limit on a turn holds between
        // neighbours, not against the starting direction.
        for (int32_t k = 0; k < 6; ++k) {
            heading += turn(random);
            const double step = length(random);
            line.emplace_back(line.back().first + step * std::cos(heading),
                              line.back().second + step * std::sin(heading));
        }
        TShapeLeaf leaf("leaf", {{ENVPROP_BORDERSTYLE, 1}, {ENVPROP_LINEWIDTH, width}});
        leaf.addOutline(0, line, false);
        {
            TvxPMEnvironmentObjectGeneratorSource generator(&m_scope.project(), &objects, &m_texturegen,
                                                            false, false);
            std::unique_ptr<ToglSceneNodeInterface> node = leaf.generate(generator);
            ASSERT_NE(node, nullptr);
            // No material is named, because a polyline's object has no fill beside the band. The
            // reference is buffered by the half width: 0.5, 1, 2.5 and 5 for the four widths.
            cases.emplace_back(planTriangles(*objects.getObject(1)), wkt("LINESTRING", line),
                               (width * width + 1) * 0.5);
        }
        objects.reset();
    }
    // The cases hold text, not pointers into the meshes, so they outlive the registry resets and
    // can go to Python in a single run.
    expectBuffersMatch(cases, 1e-5);
}

// Seeded holed stars: the border band is the buffer of each ring, and with a band the fill
// is the area shrunk by the band's half width, holes grown by it.
TEST_F(EnvironmentObjects, BorderBandsAndShrunkFillsAgainstShapely) {
    std::mt19937 random(7119);
    std::uniform_real_distribution<double> radius(0.85, 1.0);
    // Corners sit at even angles with a radius of 0.85 to 1.0 times Ar, so the ring does not cross
    // itself. The outer corners lie 51 to 60 from the centre and the hole's 17 to 20, which leaves
    // plenty of room between the rings for the widest half width of 2.5.
    auto star = [&](double Acx, double Acy, double Ar, int Acorners) {
        TPoints ring;
        for (int i = 0; i < Acorners; ++i) {
            const double angle = 2 * M_PI * i / Acorners;
            const double r = Ar * radius(random);
            ring.emplace_back(Acx + r * std::cos(angle), Acy + r * std::sin(angle));
        }
        ring.push_back(ring.front());
        return ring;
    };
    std::vector<std::tuple<std::string, std::string, double>> cases;
    for (int32_t width : {0, 2, 3}) {
        // Half width of a border band: 0.25, 1.25 and 2.5 for the widths 0, 2 and 3.
        const double s = (width * width + 1) * 0.25;
        const TPoints outer = star(100, 100, 60, 14);
        const TPoints hole = star(100, 100, 20, 9);
        TShapeLeaf leaf("leaf",
                        {{ENVPROP_BORDERSTYLE, 2}, {ENVPROP_BORDERWIDTH, width}, {ENVPROP_FILLSTYLE, 1}});
        leaf.addOutline(0, outer, true);
        // The hole is generated in the same direction as the outer ring; the last argument makes
        // addOutline turn it into a hole.
        leaf.addOutline(0, hole, true, true);
        {
            TvxPMEnvironmentObjectGeneratorSource generator(&m_scope.project(), &objects, &m_texturegen,
                                                            false, false);
            std::unique_ptr<ToglSceneNodeInterface> node = leaf.generate(generator);
            ASSERT_NE(node, nullptr);
            const ToglObject& object = *objects.getObject(1);
            const ToglMaterial* fill =
                generator.materials().generateMaterialFill(leaf, ENVIRONMENT_MESH_FLAGS);
            const ToglMaterial* border =
                generator.materials().generateMaterialBorder(leaf, ENVIRONMENT_MESH_FLAGS);
            // Were both the same material, the filter in planTriangles would mix fill and band,
            // and both comparisons below would be meaningless.
            ASSERT_NE(fill, border);
            // With a negative distance shapely moves the outer ring inwards and widens the hole,
            // which is what the fill has to do to end where the band begins.
            cases.emplace_back(planTriangles(object, fill), wkt("POLYGON", outer, {hole}), -s);
            // Both rings' bands together: the union of the buffers of both rings.
            std::ostringstream rings;
            // An empty kind makes wkt return " (...)", and substr(1) drops that space, so the text
            // reads "MULTILINESTRING ((...), (...))". Lines are used instead of a polygon because
            // the band covers both sides of each ring.
            rings << "MULTILINESTRING (" << wkt("", outer).substr(1) << ", " << wkt("", hole).substr(1)
                  << ")";
            cases.emplace_back(planTriangles(object, border), rings.str(), s);
        }
        objects.reset();
    }
    expectBuffersMatch(cases, 1e-5);
}

// A hairline border leaves the fill whole: the fill is the area itself.
TEST_F(EnvironmentObjects, HairlineBordersDoNotShrinkTheFill) {
    // Border width 4 would make a half width of (16 + 1) / 4 = 4.25 if this were a band, so a fill
    // shrunk by mistake would miss the tolerance by far.
    TShapeLeaf leaf("leaf", {{ENVPROP_BORDERSTYLE, 8}, {ENVPROP_BORDERWIDTH, 4}, {ENVPROP_FILLSTYLE, 1}});
    leaf.addOutline(0, rectangle(10, 10, 90, 50), true);
    leaf.addOutline(0, rectangle(30, 20, 40, 30), true, true);
    TvxPMEnvironmentObjectGeneratorSource generator(&m_scope.project(), &objects, &m_texturegen, false,
                                                    false);
    std::unique_ptr<ToglSceneNodeInterface> node = leaf.generate(generator);
    ASSERT_NE(node, nullptr);
    const ToglObject& object = *objects.getObject(1);
    // The line item runs along both rings: 8 segments.
    int32_t segments = 0;
    // Two indices make one segment, and two rings of four sides each make the 8.
    for (int32_t i = 1; i <= object.maxind(); ++i)
        if (object.getItemData(i)->typ == OGL_FACE_LINES)
            segments += object.getItemData(i)->indices->maxind() / 2;
    EXPECT_EQ(segments, 8);
    // Finished: the fill's corners welded to one vertex each, with normals facing up.
    for (int32_t i = 1; i <= object.maxind(); ++i) {
        const ToglObjectData& item = *object.getItemData(i);
        if (item.typ != OGL_FACE_TRIANGLES)
            continue;
        // A corner shared by several triangles appears several times among the indices but once in
        // the set, so unwelded corners would push the count above 8.
        std::set<int32_t> used;
        for (int32_t k = 1; k <= item.indices->maxind(); ++k)
            used.insert(item.indices->getIndex(k));
        EXPECT_EQ(used.size(), 8u);
        for (int32_t v : used) {
            const ToglVertexData& p = *object.vertices().getItemData(v);
            EXPECT_NEAR(p.nz, 1.0, 1e-6);
            // The fill texture repeats every 200 units.
            EXPECT_NEAR(p.tx, p.x / 200.0, 1e-6);
            // The coordinate comes from the position itself and not from the shape's own corner: y
            // = 50 gives 0.25. Neighbouring shapes therefore continue the same pattern.
            EXPECT_NEAR(p.ty, p.y / 200.0, 1e-6);
        }
    }
    // The distance 0 leaves the reference as the plain area, 80 * 40 - 10 * 10 = 3100. The
    // hairline does not get in the way, since planTriangles passes over items of lines.
    expectBuffersMatch({{planTriangles(object),
                         wkt("POLYGON", rectangle(10, 10, 90, 50), {rectangle(30, 20, 40, 30)}), 0.0}},
                       1e-9);
}

// --- on the terrain -----------------------------------------------------------------------------

// Bands, hairlines and fills lie on a tilted grid: every vertex has the grid's height.
TEST_F(EnvironmentObjects, DrapedHeightsAreTheGridsHeights) {
    // The grid has to be in place before a generator is made, or the meshes would lie flat at
    // height 0. It stays installed for both rounds of the loop.
    installTiltedGrid();
    for (bool envgrid : {false, true}) {
        SCOPED_TRACE(envgrid);
        m_scope.project().setEnvgrid(envgrid);
        TShapeLeaf bands("bands", {{ENVPROP_BORDERSTYLE, 1},
                                   {ENVPROP_BORDERWIDTH, 2},
                                   {ENVPROP_FILLSTYLE, 1},
                                   {ENVPROP_LINEWIDTH, 1}});
        // The outlines stay far enough inside 0..200 that their widened bands do not leave the
        // grid.
        bands.addOutline(0, {{12, 17}, {95, 41}, {150, 130}}, false);
        bands.addOutline(1, rectangle(33, 57, 121, 163), true);
        TShapeLeaf hairline("hairline", {{ENVPROP_BORDERSTYLE, 8}, {ENVPROP_FILLSTYLE, 1}});
        hairline.addOutline(0, rectangle(45, 15, 85, 55), true);
        // Filled inside the block, where the fill material can be compared, and checked after it.
        std::vector<int32_t> fillVertices;
        {
            TvxPMEnvironmentObjectGeneratorSource generator(&m_scope.project(), &objects, &m_texturegen,
                                                            false, false);
            // One generator serves both leaves, and objects are added in order: 1 is the polyline,
            // 2 the area with band and fill, 3 the hairline area. The lookups by number below
            // depend on this order.
            for (TShapeLeaf* leaf : {&bands, &hairline}) {
                std::unique_ptr<ToglSceneNodeInterface> node = leaf->generate(generator);
                ASSERT_NE(node, nullptr);
            }
            const TGridInterface& grid = *m_scope.project().getResman().getGrid();
            ASSERT_EQ(objects.maxind(), 3);
            const ToglObject& area = *objects.getObject(2);
            const ToglMaterial* fill =
                generator.materials().generateMaterialFill(bands, ENVIRONMENT_MESH_FLAGS);
            for (int32_t i = 1; i <= area.maxind(); ++i) {
                const ToglObjectData& item = *area.getItemData(i);
                if (item.material == fill) {
                    std::set<int32_t> used;
                    for (int32_t k = 1; k <= item.indices->maxind(); ++k)
                        used.insert(item.indices->getIndex(k));
                    // One entry per fill item, so the later check for a size of 1 also says that
                    // the fill is a single item.
                    fillVertices.push_back(static_cast<int32_t>(used.size()));
                }
            }
            for (ToglObject* object : allObjects()) {
                for (int32_t v = 1; v <= object->vertices().maxind(); ++v) {
                    const ToglVertexData& p = *object->vertices().getItemData(v);
                    // Two comparisons with different meanings: this one fails when draping is
                    // wrong, the next one also fails when the installed grid is not the plane it
                    // should be.
                    EXPECT_NEAR(p.z, grid.getHeight(p.x, p.y), 1e-3) << p.x << ' ' << p.y;
                    EXPECT_NEAR(p.z, plane(p.x, p.y), 1e-3);
                }
            }
            // The draped line band keeps points within 10 units along the line.
            const ToglObject& line = *objects.getObject(1);
            const ToglObjectData& band = *line.getItemData(1);
            for (int32_t k = 1; k + 2 <= band.indices->maxind(); k += 3)
                for (int32_t e = 0; e < 3; ++e) {
                    const ToglVertexData& a = *line.vertices().getItemData(band.indices->getIndex(k + e));
                    const ToglVertexData& b =
                        *line.vertices().getItemData(band.indices->getIndex(k + (e + 1) % 3));
                    // Checks each side of each triangle. Line width 1 gives a band 1 to either
                    // side, so 2 across; a diagonal over a 10 unit piece is about 10.2 long. The
                    // limit of about 11.18 leaves room for the mitred bend.
                    EXPECT_LE(std::hypot(a.x - b.x, a.y - b.y), std::hypot(10.0, 5.0) + 1e-3);
                }
        }
        // The shrunk fill: its four corners when triangulated flat, the grid's nodes inside
        // as well when cut out of the grid.
        ASSERT_EQ(fillVertices.size(), 1u);
        // The border's half width of 1.25 leaves a fill of 34.25..119.75 by 58.25..161.75. Inside
        // it lie the nodes x = 40..110 and y = 60..160, 8 * 11 = 88 of them, which with the
        // corners is above the limit of 84.
        if (envgrid)
            EXPECT_GT(fillVertices[0], 4 + 8 * 10);
        else
            EXPECT_EQ(fillVertices[0], 4);
        objects.reset();
    }
}

// --- groups, data sources and metadata ---------------------------------------------------------

TEST_F(EnvironmentObjects, GroupsMakeANodePerActiveChildThatShowsSomething) {
    // Five children go in and two nodes come out. Water is inactive, Empty has no shapes and
    // Invisible has a shape but no visible style, so each tests a different reason for being left
    // out.
    TvxPMEnvironmentGroup root(nullptr, "Flächen");
    auto forest = std::make_unique<TShapeLeaf>("Forest", TValues{{ENVPROP_FILLSTYLE, 1}});
    forest->addOutline(0, rectangle(0, 0, 10, 10), true);
    auto water = std::make_unique<TShapeLeaf>("Water", TValues{{ENVPROP_FILLSTYLE, 1}});
    water->addOutline(0, rectangle(20, 0, 30, 10), true);
    water->setActive(false);
    auto empty = std::make_unique<TShapeLeaf>("Empty");
    auto invisible = std::make_unique<TShapeLeaf>("Invisible", TValues{{ENVPROP_BORDERSTYLE, 0}});
    invisible->addOutline(0, rectangle(40, 0, 50, 10), true);
    auto sub = std::make_unique<TvxPMEnvironmentGroup>(nullptr, "Roads");
    // Has no values of its own, so the default styles have to draw the band. Its shape ids 0 and 3
    // leave a gap, which must not count as shapes.
    auto road = std::make_unique<TShapeLeaf>("Road");
    road->addOutline(0, {{0, 50}, {100, 50}}, false);
    road->addOutline(3, {{0, 60}, {100, 60}}, false);
    // Read now because the pointers are empty once the environments have been moved into their
    // groups.
    const TGUID forestId = forest->getId(), roadId = road->getId(), subId = sub->getId();
    sub->addEnvironment(std::move(road));
    root.addEnvironment(std::move(forest));
    root.addEnvironment(std::move(water));
    root.addEnvironment(std::move(empty));
    root.addEnvironment(std::move(invisible));
    root.addEnvironment(std::move(sub));

    TvxPMEnvironmentObjectGeneratorSource generator(&m_scope.project(), &objects, &m_texturegen, false,
                                                    false);
    std::unique_ptr<ToglSceneNodeInterface> node = root.generate(generator);
    ASSERT_NE(node, nullptr);
    // Still the root, although the generator has been through the children and the subgroup in
    // between.
    EXPECT_EQ(generator.environment(), &root);
    auto& scene = dynamic_cast<ToglSceneNode&>(*node);
    EXPECT_EQ(scene.name(), "Flächen");
    EXPECT_EQ(scene.id(), root.getId());
    // Skipped children leave no gap: Roads went in fifth and is scene child 2.
    ASSERT_EQ(scene.getChildCount(), 2);
    EXPECT_EQ(scene.getSceneChild(1)->name(), "Forest");
    EXPECT_EQ(scene.getSceneChild(1)->id(), forestId);
    EXPECT_EQ(scene.getSceneChild(1)->getNode()->contents()->maxind(), 1);
    ToglSceneNode& roads = *scene.getSceneChild(2);
    EXPECT_EQ(roads.name(), "Roads");
    EXPECT_EQ(roads.id(), subId);
    ASSERT_EQ(roads.getChildCount(), 1);
    EXPECT_EQ(roads.getSceneChild(1)->id(), roadId);
    EXPECT_EQ(roads.getSceneChild(1)->getNode()->contents()->maxind(), 2); // one object per shape
    EXPECT_FALSE(scene.invalidBound());
    // One from Forest and two from Road; the skipped environments left nothing behind in the
    // registry either.
    EXPECT_EQ(objects.maxind(), 3);

    // Nothing active that shows something: no node.
    TvxPMEnvironmentGroup quiet(nullptr, "quiet");
    // The same generator is used again, so a group that shows nothing must give null whatever was
    // generated before.
    quiet.addEnvironment(std::make_unique<TShapeLeaf>("Empty"));
    EXPECT_EQ(quiet.generate(generator), nullptr);
}

// Two environments over one shape source share one data source, in the manager with one
// use of the generator; another source gets its own.
TEST_F(EnvironmentObjects, EnvironmentsOfOneShapeSourceShareOneDataSource) {
    for (bool preview : {false, true}) {
        SCOPED_TRACE(preview);
        // Declared before root, so it is destroyed after the leaves that refer to it.
        TDBShapeSource shared;
        TvxPMEnvironmentGroup root(nullptr, "root");
        auto a = std::make_unique<TSharedSourceLeaf>("A", shared);
        // A and B use different shape ids in one source, and the children are generated in the
        // order A, B, C. The sources collected below therefore belong to A, B and C in turn.
        a->addSquare(0, 0, 0);
        auto b = std::make_unique<TSharedSourceLeaf>("B", shared);
        b->addSquare(1, 50, 0);
        auto c = std::make_unique<TShapeLeaf>("C", TValues{{ENVPROP_FILLSTYLE, 1}});
        c->addOutline(0, rectangle(100, 0, 110, 10), true);
        root.addEnvironment(std::move(a));
        root.addEnvironment(std::move(b));
        root.addEnvironment(std::move(c));
        {
            // Held through the base class so that both kinds of generator go through the same
            // checks; the preview one is built from the project and the registry alone.
            std::unique_ptr<TvxPMEnvironmentObjectGeneratorSource> generator;
            if (preview)
                generator = std::make_unique<TvxPMEnvironmentObjectGenerator>(&m_scope.project(), &objects);
            else
                generator = std::make_unique<TvxPMEnvironmentObjectGeneratorSource>(
                    &m_scope.project(), &objects, &m_texturegen, false, false);
            std::unique_ptr<ToglSceneNodeInterface> node = root.generate(*generator);
            ASSERT_NE(node, nullptr);
            // Three leaves but two shape sources. The count must hold for the preview as well,
            // where A and B share one copy instead of getting one each.
            EXPECT_EQ(generator->getDataSourceCount(), 2);
            ASSERT_EQ(metadataSourceManager()->maxind(), 2);
            ASSERT_EQ(objects.maxind(), 3);
            std::vector<ToglMetadataSourceShapes*> sources;
            for (ToglObject* object : allObjects())
                sources.push_back(
                    dynamic_cast<ToglMetadataGenerateShape&>(*object->metadata()).getShapeSource());
            EXPECT_EQ(sources[0], sources[1]);
            EXPECT_NE(sources[0], sources[2]);
            EXPECT_EQ(metadataSourceManager()->getDataSource(1), sources[0]);
            // Without preview the data source points at the environment's own shapes and must not
            // own them. With preview it holds a copy at another address and owns it.
            EXPECT_EQ(&sources[0]->source() == &shared, !preview);
            EXPECT_EQ(sources[0]->ownsSource(), preview);
            // The generator's use and one per object.
            EXPECT_EQ(sources[0]->useCount(), 3);
            // C is alone on its source: one use by the generator and one by its object.
            EXPECT_EQ(sources[2]->useCount(), 2);
        }
        // The generator gave its uses back; the objects keep theirs.
        ASSERT_EQ(metadataSourceManager()->maxind(), 2);
        // Down from 3 to the two objects A and B. Data sources therefore stay valid for the scene
        // after the generator is gone.
        EXPECT_EQ(metadataSourceManager()->getDataSource(1)->useCount(), 2);
        // With the last uses gone the data sources leave the manager by themselves, which also
        // lets the second round start from an empty one.
        objects.reset();
        EXPECT_EQ(metadataSourceManager()->maxind(), 0);
    }
}

// Each object's metadata names its shape in a data source over the environment's own
// shapes: the shape id, its polygons and its area.
TEST_F(EnvironmentObjects, MetadataLeadsBackToTheShape) {
    // The shape ids 0, 4 and 7 have gaps, so a position mistaken for an id would be noticed. Shape
    // 4 consists of two outlines, hence three objects from four outlines.
    TShapeLeaf leaf("Meadow", {{ENVPROP_FILLSTYLE, 1}});
    leaf.addOutline(0, rectangle(0, 0, 10, 10), true);
    leaf.addOutline(4, rectangle(20, 0, 40, 10), true);
    leaf.addOutline(4, rectangle(25, 2, 30, 8), true, true);
    leaf.addOutline(7, rectangle(60, 0, 70, 10), true);
    TvxPMEnvironmentObjectGeneratorSource generator(&m_scope.project(), &objects, &m_texturegen, false,
                                                    false);
    std::unique_ptr<ToglSceneNodeInterface> node = leaf.generate(generator);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(objects.maxind(), 3);
    const int32_t shapeIds[] = {0, 4, 7};
    // One point inside each shape. The second lies at x = 35 to stay clear of the hole, which runs
    // from 25 to 30.
    const TFloat2d inside[] = {{5, 5}, {35, 5}, {65, 5}};
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& metadata =
            dynamic_cast<const ToglMetadataGenerateShape&>(*objects.getObject(i + 1)->metadata());
        EXPECT_EQ(metadata.shapeId(), shapeIds[i]);
        EXPECT_EQ(metadata.source(), "TvxPMEnvironmentObjectGeneratorSource");
        ASSERT_NE(metadata.getShapeSource(), nullptr);
        // Compares addresses: the data source must use the leaf's source itself, not an equal
        // copy.
        EXPECT_EQ(&metadata.getShapeSource()->source(), &leaf.getSource());
        EXPECT_TRUE(metadata.isPointIn(inside[i]));
        for (int32_t j = 0; j < 3; ++j) {
            if (j != i) {
                // The shapes share one data source, so this shows that the metadata looks at the
                // polygons of its own shape id alone.
                EXPECT_FALSE(metadata.isPointIn(inside[j]));
            }
        }
    }
    // The hole of shape 4 is not part of it.
    const auto& holed = dynamic_cast<const ToglMetadataGenerateShape&>(*objects.getObject(2)->metadata());
    EXPECT_FALSE(holed.isPointIn(makeFloat2d(27, 5)));
    // The data source's index holds the shapes' polygons, under their shape ids.
    const TDBShapes& index = holed.getShapeSource()->shapes();
    // The index has an entry per polygon, not per shape: the ids run 0, 4, 4, 7, in the order the
    // outlines were added.
    ASSERT_EQ(index.maxind(), 4);
    for (int32_t e = 1; e <= 4; ++e) {
        EXPECT_EQ(index.getShapeId(e), leaf.getShapes().getShapeId(e));
        EXPECT_EQ(index.getPolyId(e), leaf.getShapes().getPolyId(e));
    }
}

// The preview keeps copies: the shape's record, style, layer, GUID and polygons moved to the
// project's zero point, under shape ids of its own.
TEST_F(EnvironmentObjects, PreviewDataSourcesHoldCopiesOfTheShapes) {
    TvxPMSectors& sectors = m_scope.project().getSectors();
    // Automatic zero is switched off first so that the point set next is the one that applies. The
    // assertion after createSectors confirms it before any mesh is made relative to it.
    sectors.setAutozero(false);
    sectors.setZero(makeFloat3d(1000, 2000, 50));
    sectors.createSectors(nullptr, nullptr);
    ASSERT_EQ(m_scope.project().getZero()->x, 1000);
    // Without a border the fill is not shrunk, so the box and the copied coordinates below can be
    // checked against the plain outline.
    TShapeLeaf leaf("Fields",
                    {{ENVPROP_BORDERSTYLE, 0}, {ENVPROP_FILLSTYLE, 2}, {ENVPROP_FILLCOLOR, 0x00FF00}});
    leaf.addOutline(3, rectangle(1010, 2010, 1020, 2020), true);
    leaf.addOutline(5, rectangle(1030, 2010, 1040, 2020), true);
    // Shape 5 mixes an area and a polyline. The two belong to one shape and one object, but give
    // two entries in the copy's index.
    leaf.addOutline(5, {{1030, 2070}, {1040, 2080}}, false);
    TDBShapeFields& fields = leaf.getSource().fields();
    TGUID fieldId{};
    createGuid(fieldId);
    auto name = std::make_unique<TDBShapeFieldString>(fieldId, "NAME");
    // Six records, so that the record at position n counted from 0 belongs to shape id n. The text
    // of a copied record then tells which shape it came from.
    for (int32_t i = 0; i <= 5; ++i)
        name->addData("record " + std::to_string(i));
    fields.addField(std::move(name));
    TGUID guid3{}, guid5{};
    createGuid(guid3);
    createGuid(guid5);
    // The GUIDs are stored under the original shape ids 3 and 5; the copy has to find them there
    // and keep them under its new ids.
    leaf.getShapesId().add(3, guid3);
    leaf.getShapesId().add(5, guid5);

    TvxPMEnvironmentObjectGenerator generator(&m_scope.project(), &objects);
    std::unique_ptr<ToglSceneNodeInterface> node = leaf.generate(generator);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(objects.maxind(), 2);
    // The meshes are relative to the project's zero point.
    ToglObject& first = *objects.getObject(1);
    first.calcBounding();
    // 1010 - 1000 = 10 in x, and 2020 - 2000 = 20 in y for the next line.
    EXPECT_NEAR(first.getBoundBox().min.x, 10, 1e-4);
    EXPECT_NEAR(first.getBoundBox().max.y, 20, 1e-4);

    const auto& metadata = dynamic_cast<const ToglMetadataGenerateShape&>(*objects.getObject(2)->metadata());
    ToglMetadataSourceShapes& data = *metadata.getShapeSource();
    ASSERT_TRUE(data.ownsSource());
    // The copy numbers shapes from 0 in the order they are copied, so 3 becomes 0 and 5 becomes 1.
    EXPECT_EQ(metadata.shapeId(), 1); // the second shape copied
    TDBShapeSource& copy = data.source();
    ASSERT_EQ(copy.fields().getRecordsCount(), 2);
    std::string value;
    // Records are counted from 1 here, while the fieldId checked below counts from 0. Record 2 and
    // fieldId 1 are the same record. Just the two shown shapes bring theirs along, out of six.
    ASSERT_TRUE(copy.fields().tryGetValue(2, "NAME", value));
    EXPECT_EQ(value, "record 5");
    const PDBShapeMapData entry = copy.map().getItemDataId(1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->globalId, guid5);
    EXPECT_EQ(entry->fieldId, 1);
    // The map entry refers to its layer and style by id, so both are followed through their own
    // tables. The layer carries the environment's name.
    const PDBShapeLayerData layer = copy.layers().getItemDataId(entry->layerId);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(std::string(layer->layer), "Fields");
    const PDBShapePropertyData style = copy.properties().getItemDataId(entry->propertyId);
    ASSERT_NE(style, nullptr);
    // The style record has to repeat the values given to the leaf, so that the copy can be drawn
    // without the environment.
    EXPECT_EQ(style->fill.m_style, 2);
    EXPECT_EQ(style->fill.m_color, 0x00FF00);
    EXPECT_EQ(style->border.m_style, 0);
    // Both polygons of the shape, moved, under the copy's own polygon ids.
    ASSERT_EQ(data.shapes().maxind(), 3);
    EXPECT_EQ(data.shapes().getShapeId(3), 1);
    const TDBPolygonAbstract* line = copy.polygons().getPolygonId(data.shapes().getPolyId(3));
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isArea());
    // The second point (1040, 2080) less the zero point (1000, 2000). Exact comparison holds
    // because these whole numbers have no rounding.
    EXPECT_EQ(line->item2d(2).x, 40);
    EXPECT_EQ(line->item2d(2).y, 80);
    // Shape 5's square now covers 30..40 by 10..20. The point (15, 15) lies in the other shape's
    // square, which is in the same copy but under another id.
    EXPECT_TRUE(metadata.isPointIn(makeFloat2d(35, 15)));
    EXPECT_FALSE(metadata.isPointIn(makeFloat2d(15, 15)));
}

// Shapes the environment has no attribute record for still get shape ids of their own.
TEST_F(EnvironmentObjects, PreviewShapesWithoutRecordsKeepDistinctIds) {
    // The leaf's source gets no attribute fields at all, so the ids of the copy cannot be taken
    // from record numbers.
    TShapeLeaf leaf("Plain", {{ENVPROP_FILLSTYLE, 1}});
    for (int32_t shape = 0; shape < 3; ++shape)
        leaf.addOutline(shape, rectangle(shape * 20, 0, shape * 20 + 10, 10), true);
    TvxPMEnvironmentObjectGenerator generator(&m_scope.project(), &objects);
    std::unique_ptr<ToglSceneNodeInterface> node = leaf.generate(generator);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(objects.maxind(), 3);
    for (int32_t i = 1; i <= 3; ++i) {
        const auto& metadata =
            dynamic_cast<const ToglMetadataGenerateShape&>(*objects.getObject(i)->metadata());
        EXPECT_EQ(metadata.shapeId(), i - 1);
        // Looked up by the new shape id, which must lead to a map entry even without a record
        // behind it.
        const PDBShapeMapData entry = metadata.getShapeSource()->source().map().getItemDataId(i - 1);
        ASSERT_NE(entry, nullptr);
        // -1 stands for no record, since 0 is already a valid record position.
        EXPECT_EQ(entry->fieldId, -1);
        // The squares start at x = 0, 20 and 40, so object 2 is asked about (25, 5). This shows
        // that each id still leads to its own polygon.
        EXPECT_TRUE(metadata.isPointIn(makeFloat2d((i - 1) * 20 + 5, 5)));
    }
}

} // namespace
} // namespace vx
