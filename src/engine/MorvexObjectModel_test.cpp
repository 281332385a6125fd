// The engine object model through the generated binding: object ids, facets, object trees
// with their change events, folders and property changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "TestSupport.h"
#include "engine/binding/domain_objects.h"
#include "engine/binding/meshes.h"
#include "engine/binding/object_library.h"
#include "engine/binding/object_model.h"
#include "engine/binding/point_clouds.h"
#include "engine/binding/point_sets_surfaces.h"
#include "engine/binding/polygons.h"
#include "engine/binding/projects.h"
#include "engine/binding/referenced.h"
#include "engine/binding/shapes.h"
#include "engine/binding/values.h"

namespace vx {
namespace {

// Creates an engine object of the given class and wraps its reference in the binding class T. The
// wrapper type and the class tag are passed separately and nothing ties them together at compile
// time, so each caller has to name the matching pair, such as TFolderObject with
// MVX_CLASS_TFolderObject.
template <class T>
std::unique_ptr<T> newEngineObject(int32_t AclassTag) {
    auto object = adoptRef<T>(mvx_Object_Create(AclassTag));
    // EXPECT and not ASSERT: the fatal gtest macros return without a value and do not compile in a
    // function that returns one. A null object is therefore recorded as a failure and still handed
    // to the caller.
    EXPECT_NE(object, nullptr);
    return object;
}

TEST(ObjectID, IsEqualComparesIdsNotWrappers) {
    auto a = newEngineObject<TDomainObject>(MVX_CLASS_TDomainObject);
    auto b = newEngineObject<TDomainObject>(MVX_CLASS_TDomainObject);
    auto a1 = a->GetObjectID();
    // Asked through a copied wrapper, so that a2 names the same object as a1 while being a wrapper
    // of its own. The checks below need that pair to tell identity of ids from identity of
    // wrappers.
    auto a2 = a->ShallowCopy()->GetObjectID();
    auto b1 = b->GetObjectID();
    ASSERT_NE(a1, nullptr);
    ASSERT_NE(a2, nullptr);
    // Despite its name, m_classID holds the reference to the engine object and not a class tag: a
    // later test passes it to mvx_ClassOf to learn the class. Different values here mean two
    // separate references, and IsEqual still has to find the ids equal.
    EXPECT_NE(a1->m_classID, a2->m_classID);
    EXPECT_TRUE(TObjectID::IsEqual(a1.get(), a2.get()));
    EXPECT_EQ(TObjectID::Compare(a1.get(), a2.get()), 0);
    EXPECT_FALSE(TObjectID::IsEqual(a1.get(), b1.get()));
    // Which of the two ids sorts first is left open. The test asks only that they differ and that
    // swapping the arguments gives the exact negative, so the magnitude must match as well as the
    // sign.
    const int32_t order = TObjectID::Compare(a1.get(), b1.get());
    EXPECT_NE(order, 0);
    EXPECT_EQ(TObjectID::Compare(b1.get(), a1.get()), -order);
    EXPECT_FALSE(a1->IsEmpty());
    // The id names the object: its instance is the object's GUID, its type the object's class.
    EXPECT_EQ(a1->GetInstanceID(), a->GetGuid());
    auto type = a1->GetObjectType();
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->GetTypeIdentifier(), "DomainObject");
    EXPECT_EQ(type->GetPredefinedType(), static_cast<uint32_t>(MVX_CLASS_TDomainObject));
    EXPECT_NE(type->GetID(), GUID_NULL);
    // The type id is shared by both objects because they are of one class, whereas their instance
    // ids differ.
    EXPECT_EQ(type->GetID(), b1->GetObjectType()->GetID());
}

TEST(ObjectID, EmptyIdsAndNil) {
    auto e1 = TObjectID::GetEmpty();
    auto e2 = TObjectID::GetEmpty();
    ASSERT_NE(e1, nullptr);
    ASSERT_NE(e2, nullptr);
    EXPECT_NE(e1->m_classID, e2->m_classID); // a new wrapper on each call
    EXPECT_TRUE(e1->IsEmpty());
    EXPECT_TRUE(TObjectID::IsEqual(e1.get(), e2.get()));
    // An id constructed directly by the program, without asking the engine for the empty one, has
    // to count as the same empty id.
    TObjectID made;
    EXPECT_TRUE(made.IsEmpty());
    EXPECT_TRUE(TObjectID::IsEqual(&made, e1.get()));
    EXPECT_EQ(made.GetInstanceID(), GUID_NULL);
    // An empty id still returns a type object, which is used here without a null check; only its
    // identifier is empty.
    EXPECT_EQ(made.GetObjectType()->GetTypeIdentifier(), "");

    // Nil is no id: it equals only nil and sorts first.
    EXPECT_FALSE(TObjectID::IsEqual(nullptr, e1.get()));
    EXPECT_TRUE(TObjectID::IsEqual(nullptr, nullptr));
    EXPECT_EQ(TObjectID::Compare(nullptr, e1.get()), -1);
}

TEST(Facets, AnObjectActsAsTheClassesTheCatalogueGivesIt) {
    auto test = newEngineObject<TMORVEX_TEST_Object>(MVX_CLASS_TMORVEX_TEST_Object);
    EXPECT_TRUE(test->IsType_DomainObject());
    auto domain = test->AsType_DomainObject();
    ASSERT_NE(domain, nullptr);
    // The comparison takes the raw reference here, while other tests pass a wrapper. It holds
    // although domain and test are wrappers of different C++ types.
    EXPECT_TRUE(domain->IsEqualTo(test->m_classID));
    // The same object through the domain facet: its own kind yes, a cloud no.
    EXPECT_TRUE(domain->IsType_MORVEX_TEST_Object());
    EXPECT_FALSE(domain->IsType_Cloud());
    // A cast to a facet the object lacks gives null, in step with the false answer of the matching
    // IsType_ call, so callers can test the pointer instead of asking first.
    EXPECT_EQ(domain->AsType_Cloud(), nullptr);
    // Attributes belong to the object, whichever wrapper sets them.
    domain->SetName("Probe");
    EXPECT_EQ(test->GetName(), "Probe");
    EXPECT_EQ(domain->GetGuid(), test->GetGuid());

    // A design project is a tree project but reaches its energy definition project only
    // through GetEnergyDefinitionProject.
    auto design = newEngineObject<TDesignProject>(MVX_CLASS_TDesignProject);
    auto base = design->AsType_BaseProject();
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(base->IsType_BaseTreeProject());
    EXPECT_TRUE(base->IsType_DesignProject());
    EXPECT_FALSE(base->IsType_EnergyDefinitionProject());
    EXPECT_EQ(base->AsType_EnergyDefinitionProject(), nullptr);
    // A design project that has just been created has no energy definition project, so the getter
    // returns null.
    EXPECT_EQ(design->GetEnergyDefinitionProject(), nullptr);
}

// Records what each tree change reports.
struct TTreeRecorder {
    // Gets one entry per event, so its size is also the number of events seen. The tests use that
    // to prove that a refused or unobserved change reported nothing.
    std::vector<TTreeChangedOperation> operations;
    std::vector<int32_t> children; // number of children concerned
    // Overwritten by each event, so these describe the latest one only. They are owned here and
    // remain usable after the event arguments are gone.
    std::unique_ptr<TObjectID> lastParent, lastOldParent, lastChild;

    void onTree(const TTreeChangedArgs& Aargs) {
        operations.push_back(Aargs.GetOperation());
        children.push_back(Aargs.GetNumChilds());
        lastParent = Aargs.GetParent();
        lastOldParent = Aargs.GetOldParent();
        // Keeps the first child only. When a whole subtree leaves in one event, the others show up
        // just in the count.
        lastChild = Aargs.GetChildAt(0);
    }
};

// Walks one tree through its states: A at the top, B under A, B moved to the top beside A, the two
// reordered, and A taken out. Each step relies on the tree the previous one left, so the steps
// cannot be reordered or dropped singly.
TEST(ObjectTree, ReportsAddMoveReorderAndRemove) {
    auto project = newEngineObject<TDesignProject>(MVX_CLASS_TDesignProject);
    auto a = newEngineObject<TDomainObject>(MVX_CLASS_TDomainObject);
    auto b = newEngineObject<TDomainObject>(MVX_CLASS_TDomainObject);
    auto idA = a->GetObjectID();
    auto idB = b->GetObjectID();
    // As a parent, the empty id means the top level of the tree. That differs from a nil parent,
    // which takes the child out of the tree.
    auto top = TObjectID::GetEmpty();

    auto tree = project->GetObjectTree();
    ASSERT_NE(tree, nullptr);
    // The tree facet reaches the same tree.
    auto viaFacet = project->AsType_CompObjectTree()->GetObjectTree();
    EXPECT_TRUE(viaFacet->IsEqualTo(*tree));

    TTreeRecorder recorder;
    // The handler refers to the recorder by address, so the recorder has to stay alive for as long
    // as events can reach it.
    tree->OnTreeChanged_AddHandler(methodOf<&TTreeRecorder::onTree>(&recorder));

    project->ObjectTree_Drop(top.get(), idA.get());
    // ASSERT, because the next checks index the list and dereference the ids that only an event
    // fills in.
    ASSERT_EQ(recorder.operations.size(), 1u);
    EXPECT_EQ(recorder.operations[0], TTreeChangedOperation_ChildsAdded);
    EXPECT_TRUE(recorder.lastParent->IsEmpty());
    EXPECT_TRUE(TObjectID::IsEqual(recorder.lastChild.get(), idA.get()));

    project->ObjectTree_Drop(idA.get(), idB.get());
    EXPECT_EQ(recorder.operations.back(), TTreeChangedOperation_ChildsAdded);
    EXPECT_TRUE(TObjectID::IsEqual(recorder.lastParent.get(), idA.get()));

    // A may not go under its own child, nor under itself; B may go to the top.
    EXPECT_FALSE(project->ObjectTree_CanDrop(idB.get(), idA.get()));
    EXPECT_FALSE(project->ObjectTree_CanDrop(idA.get(), idA.get()));
    // Asking is free of side effects: the event count checked after the refused drop is still 2,
    // the two additions.
    EXPECT_TRUE(project->ObjectTree_CanDrop(top.get(), idB.get()));
    project->ObjectTree_Drop(idB.get(), idA.get()); // refused: no event
    EXPECT_EQ(recorder.operations.size(), 2u);

    project->ObjectTree_Drop(top.get(), idB.get());
    // B was already in the tree under A, so this is a move and not an addition. The old parent is
    // A, and the new one is reported as an empty id, not as null.
    EXPECT_EQ(recorder.operations.back(), TTreeChangedOperation_ChildsMoved);
    EXPECT_TRUE(TObjectID::IsEqual(recorder.lastOldParent.get(), idA.get()));
    EXPECT_TRUE(recorder.lastParent->IsEmpty());

    // A and B are both at the top level by now. The parent stays the same and only the order
    // changes, hence a reorder and not a move.
    project->ObjectTree_DropBefore(idB.get(), idA.get());
    EXPECT_EQ(recorder.operations.back(), TTreeChangedOperation_ChildsReordered);

    // A nil parent takes the child out of the tree; then it can no longer be removed.
    EXPECT_TRUE(project->ObjectTree_CanDrop(nullptr, idA.get()));
    project->ObjectTree_Drop(nullptr, idA.get());
    EXPECT_EQ(recorder.operations.back(), TTreeChangedOperation_ChildsRemoved);
    EXPECT_TRUE(TObjectID::IsEqual(recorder.lastChild.get(), idA.get()));
    EXPECT_FALSE(project->ObjectTree_CanDrop(nullptr, idA.get()));

    // Removing the handler ends the reports; removing it twice does nothing.
    tree->OnTreeChanged_RemHandler(methodOf<&TTreeRecorder::onTree>(&recorder));
    tree->OnTreeChanged_RemHandler(methodOf<&TTreeRecorder::onTree>(&recorder));
    const size_t seen = recorder.operations.size();
    // A had left the tree, so putting it back is a real change that an attached handler would have
    // recorded.
    project->ObjectTree_Drop(top.get(), idA.get());
    EXPECT_EQ(recorder.operations.size(), seen);
}

TEST(ObjectTree, RemovingAParentRemovesItsSubtree) {
    auto project = newEngineObject<TInventoryProject>(MVX_CLASS_TInventoryProject);
    auto top = TObjectID::GetEmpty();
    std::vector<std::unique_ptr<TDomainObject>> objects;
    std::vector<std::unique_ptr<TObjectID>> ids;
    for (int i = 0; i < 3; ++i) {
        objects.push_back(newEngineObject<TDomainObject>(MVX_CLASS_TDomainObject));
        ids.push_back(objects.back()->GetObjectID());
    }
    // Builds the chain 0 > 1 > 2 from the top down. The order matters, because a parent that is
    // not in the tree accepts no child, as the last CanDrop of this test shows.
    project->ObjectTree_Drop(top.get(), ids[0].get());
    project->ObjectTree_Drop(ids[0].get(), ids[1].get());
    project->ObjectTree_Drop(ids[1].get(), ids[2].get());

    auto tree = project->GetObjectTree();
    TTreeRecorder recorder;
    // Attached after the chain is built, so the only event recorded is the removal.
    tree->OnTreeChanged_AddHandler(methodOf<&TTreeRecorder::onTree>(&recorder));
    project->ObjectTree_Drop(nullptr, ids[0].get());
    ASSERT_EQ(recorder.children.size(), 1u);
    // One event covers the dropped object and its two descendants, 1 + 2 = 3, instead of one event
    // for each.
    EXPECT_EQ(recorder.children[0], 3);
    // The grandchild left with its parents: nothing to remove any more.
    EXPECT_FALSE(project->ObjectTree_CanDrop(nullptr, ids[2].get()));
    // The intended parent left with the subtree as well, so it can take no child although both
    // objects still exist in the program.
    EXPECT_FALSE(project->ObjectTree_CanDrop(ids[1].get(), ids[2].get()));
    tree->OnTreeChanged_RemHandler(methodOf<&TTreeRecorder::onTree>(&recorder));
}

struct TPropertyRecorder {
    std::vector<std::string> names;
    // Receives the name of the property that changed, not its new value; a reader has to ask the
    // object for that.
    void onProperty(const std::string& Aname) { names.push_back(Aname); }
};

TEST(FolderObject, HoldsChildrenAndReportsPropertyChanges) {
    auto folder = newEngineObject<TFolderObject>(MVX_CLASS_TFolderObject);
    TPropertyRecorder recorder;
    folder->OnPropertyChanged_AddHandler(methodOf<&TPropertyRecorder::onProperty>(&recorder));
    folder->SetName("Bestand");
    // Clearing the name counts as a change like any other: it is reported, and the empty text is
    // stored.
    folder->SetName("");
    EXPECT_EQ(recorder.names, (std::vector<std::string>{"Name", "Name"}));
    EXPECT_EQ(folder->GetName(), "");

    auto child = newEngineObject<TDomainObject>(MVX_CLASS_TDomainObject);
    folder->AddChild(child.get());
    ASSERT_EQ(folder->GetNumChilds(), 1);
    // Compared by GUID, since what counts is that the folder returns the same object, not the same
    // wrapper.
    EXPECT_EQ(folder->GetChildAt(0)->GetGuid(), child->GetGuid());
    EXPECT_TRUE(TObjectID::IsEqual(folder->GetObjectID().get(), folder->GetObjectID().get()));
    folder->OnPropertyChanged_RemHandler(methodOf<&TPropertyRecorder::onProperty>(&recorder));
    folder->SetName("after");
    EXPECT_EQ(recorder.names.size(), 2u);
}

// Writes a double with 17 significant digits, enough to read back exactly the same value, so that
// comparing texts compares numbers and Python works on the engine's own coordinates. 0.125 stays
// "0.125", while 0.1 becomes "0.10000000000000001". The longest result has 24 characters and fits
// the buffer.
std::string num(double Avalue) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", Avalue);
    return text;
}

// The triangles of a mesh, one a line: each corner "x y z", the corners counter-clockwise in
// plan starting from the smallest.
std::string trianglesOf(TMesh& Amesh) {
    std::vector<std::string> lines;
    for (int32_t t = 0; t < Amesh.GetNumOfTriangles(); ++t) {
        int32_t a = 0, b = 0, c = 0;
        // The three corner indices come back through the leading arguments; the triangle's own
        // index goes last.
        Amesh.GetTriangleIndicesAt(a, b, c, t);
        std::vector<TFloat3d> corners = {Amesh.GetPointAt(a), Amesh.GetPointAt(b), Amesh.GetPointAt(c)};
        // Picks the starting corner by x and then y, leaving height out, since the corners of a
        // triangle that spans an area differ in plan.
        const auto first =
            std::min_element(corners.begin(), corners.end(), [](const TFloat3d& Ap, const TFloat3d& Aq) {
                return std::tie(Ap.x, Ap.y) < std::tie(Aq.x, Aq.y);
            });
        // Rotating keeps the cyclic order and so the turning sense the mesh gave; sorting would
        // lose it, and the Python check could no longer see a clockwise triangle. For example
        // (4,0), (0,3), (0,0) becomes (0,0), (4,0), (0,3), still counter-clockwise.
        std::rotate(corners.begin(), first, corners.end());
        std::string line;
        for (const TFloat3d& p : corners)
            line += num(p.x) + " " + num(p.y) + " " + num(p.z) + ";";
        lines.push_back(line);
    }
    // Makes the text independent of the order in which a mesh stores its triangles, so two meshes
    // with the same triangles compare equal.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

// A Delaunay surface is its source points' Delaunay triangulation, as GEOS makes it; a plan
// position given twice keeps its first height; an interpolated surface takes those triangles.
// Points that span no area compute nothing, and the surface stays as it was.
TEST(DerivedSurfaces, DelaunayAndInterpolatedSurfacesAreComputedFromTheirSources) {
    // A fixed seed keeps the points the same from run to run. Take care when changing it or the
    // grid: if four neighbouring points lie on one circle, both diagonals are valid Delaunay
    // results, and two correct triangulations may differ.
    std::mt19937 random(97);
    std::uniform_real_distribution<double> coordinate(0, 100);
    TPointD3Array points;
    std::string plan;
    for (int32_t i = 0; i < 40; ++i) {
        // Rounds to eighths, which a double holds exactly, so plan positions can be compared for
        // equality later. For example 12.3456 * 8 = 98.7648, rounded to 99, gives 12.375.
        const double x = std::round(coordinate(random) * 8) / 8, y = std::round(coordinate(random) * 8) / 8;
        // The heights lie on one plane, so the script can recompute the height at any corner from
        // x and y alone: x = 10, y = 4 gives 5 - 1 = 4.
        points.Add(TFloat3d{x, y, 0.5 * x - 0.25 * y});
        plan += num(x) + " " + num(y) + ";";
    }
    const TFloat3d repeated = points.GetAt(7);
    // Repeats a plan position 50 higher, and is left out of the plan text on purpose. If the later
    // height won, a corner would leave the plane and the script's height check would report it.
    points.Add(TFloat3d{repeated.x, repeated.y, repeated.z + 50});
    auto source = newEngineObject<TPointsWrapperObject>(MVX_CLASS_TPointsWrapperObject);
    source->SetPoints(&points);
    auto surface = newEngineObject<TDelaunaySurfaceObject>(MVX_CLASS_TDelaunaySurfaceObject);
    // The facet wrapper is a temporary that is gone after this statement, so the surface has to
    // remember the object behind it and not the wrapper.
    surface->SetSourcePoints(source->AsType_CompPointsObject().get());
    ASSERT_TRUE(surface->TryUpdate());
    ASSERT_EQ(surface->GetNumMeshes(), 1);
    const std::string ours = trianglesOf(*surface->GetMeshAt(0));
    // Runs shapely's triangulation on the same plan points and compares the two as sets of corner
    // sets, so neither triangle order nor starting corner matters. Turning sense and heights are
    // checked separately for each of our triangles. The script prints the problems it finds, or
    // "ok", so a failed comparison shows what differs.
    EXPECT_EQ(test::runPython(R"(
import sys
from shapely.geometry import MultiPoint, Polygon
from shapely.ops import triangulate
plan = [tuple(float(v) for v in p.split()) for p in sys.argv[1].split(';') if p]
theirs = {frozenset(t.exterior.coords[:3]) for t in triangulate(MultiPoint(plan))}
ours, problems = set(), []
for line in sys.argv[2].splitlines():
    corners = [tuple(float(v) for v in c.split()) for c in line.split(';') if c]
    if not Polygon([c[:2] for c in corners]).exterior.is_ccw:
        problems.append('clockwise %r' % corners)
    if any(abs(z - (0.5 * x - 0.25 * y)) > 1e-9 for x, y, z in corners):
        problems.append('height %r' % corners)
    ours.add(frozenset(c[:2] for c in corners))
if ours != theirs:
    problems.append('%d triangles against %d, %d differ' % (len(ours), len(theirs), len(ours ^ theirs)))
print('\n'.join(problems) or 'ok', end='')
)",
                              {plan, ours}),
              "ok");

    auto interpolated = newEngineObject<TInterpolatedSurfaceObject>(MVX_CLASS_TInterpolatedSurfaceObject);
    EXPECT_FALSE(interpolated->TryUpdate()) << "no source surface";
    interpolated->SetSourceSurface(surface->AsType_CompSurfaceObject().get());
    ASSERT_TRUE(interpolated->TryUpdate());
    ASSERT_EQ(interpolated->GetNumMeshes(), 1);
    // Exact text equality: the interpolated mesh must repeat the source's corners and heights to
    // the last digit, not merely approximately.
    EXPECT_EQ(trianglesOf(*interpolated->GetMeshAt(0)), ours);

    // Five points on the straight line y = 2x. They are distinct but span no area, so no triangle
    // can be formed.
    TPointD3Array line;
    for (int32_t i = 0; i < 5; ++i)
        line.Add(TFloat3d{double(i), 2.0 * i, 1});
    source->SetPoints(&line);
    // The surface was up to date from the first update, so it is marked stale before being asked
    // to compute from the new points.
    surface->Invalidate();
    EXPECT_FALSE(surface->TryUpdate());
    EXPECT_FALSE(surface->IsUpToDate());
    ASSERT_EQ(surface->GetNumMeshes(), 1);
    EXPECT_EQ(trianglesOf(*surface->GetMeshAt(0)), ours) << "a failed update keeps what was computed";
}

// The iso generator's lines of a pyramid, a hollow and a slope, at every whole metre: rings
// round a summit counter-clockwise, round a hollow clockwise, lines ending at the border with
// the higher side on their left; shapely judges their places.
TEST(DerivedSurfaces, IsoGeneratorDrawsTheContoursOfItsSourceSurface) {
    // The last two fields are Python source that the script evaluates, so they may use its names
    // square, LineString and L. For the summit at level 3 the half side is 5 * (4.5 - 3) / 4.5 =
    // 1.667, a square from 3.333 to 6.667. The slope has height 0.95 * x, which puts level 9 at x
    // = 9.474. A border at level 0 is expected as a line where the surface falls away from it, as
    // in the hollow, and not where it rises from it.
    struct TCase {
        const char* name;
        std::vector<TFloat3d> points;
        // Indices into points. The hollow's triangles are listed clockwise in plan and the other
        // two cases counter-clockwise, so the expected lines must not depend on the winding of the
        // source mesh.
        std::vector<std::array<int32_t, 3>> triangles;
        const char* levels; // Python: the levels with a line
        const char* line;   // Python: the line of level L, its kind and how it turns
    } cases[] = {
        {"summit",
         {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {5, 5, 4.5}},
         {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}},
         "[1, 2, 3, 4]",
         "square(5 * (4.5 - L) / 4.5, True)"},
        {"hollow",
         {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {5, 5, -4.5}},
         {{0, 4, 1}, {1, 4, 2}, {2, 4, 3}, {3, 4, 0}},
         "[-4, -3, -2, -1, 0]", // level 0 is the border, where the hollow's rim lies
         "square(5 * (4.5 + L) / 4.5, False)"},
        {"slope",
         {{0, 0, 0}, {10, 0, 9.5}, {10, 10, 9.5}, {0, 10, 0}},
         {{0, 1, 2}, {0, 2, 3}},
         "list(range(1, 10))",
         "('line', LineString([(L / 0.95, 10), (L / 0.95, 0)]), None)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = TMesh::Factory::Get();
        // Points go in first and in order, because the triangles refer to them by position.
        for (const TFloat3d& p : c.points)
            mesh->AddPoint(p);
        for (const auto& t : c.triangles)
            mesh->AddTriangle(t[0], t[1], t[2]);
        auto surface = newEngineObject<TSurfaceWrapperObject>(MVX_CLASS_TSurfaceWrapperObject);
        surface->AddMesh(mesh.get());
        auto iso = newEngineObject<TIsoGeneratorObject>(MVX_CLASS_TIsoGeneratorObject);
        // Without a source surface there is nothing to draw, so the update has to fail before one
        // is set.
        EXPECT_FALSE(iso->TryUpdate());
        iso->SetSourceSurface(surface->AsType_CompSurfaceObject().get());
        ASSERT_TRUE(iso->TryUpdate());
        EXPECT_TRUE(iso->IsUpToDate());
        std::unique_ptr<TArray_ShapeGeometry> shapes;
        ASSERT_TRUE(iso->TryGetShapes(shapes));
        ASSERT_NE(shapes, nullptr);
        // Per level: "z|kind|x y;x y;..." for every line, kind "ring" or "line".
        std::string lines;
        for (int32_t i = 0; i < shapes->Size(); ++i) {
            auto geometry = shapes->GetAt(i);
            // Generic, because rings come as polygons and open lines as polylines, both offering
            // the same point access. The height of the first point stands for the whole line, so a
            // chain needs at least one point.
            const auto write = [&](const auto& Achain, const char* Akind) {
                lines += num(Achain.GetPointAt(0).z) + "|" + Akind + "|";
                for (int32_t k = 0; k < Achain.GetNumPoints(); ++k)
                    lines += num(Achain.GetPointAt(k).x) + " " + num(Achain.GetPointAt(k).y) + ";";
                lines += "\n";
            };
            for (int32_t k = 0; k < geometry->GetNumPolygons3D(); ++k)
                write(*geometry->GetPolygon3DAt(k), "ring");
            for (int32_t k = 0; k < geometry->GetNumPolylines3D(); ++k)
                write(*geometry->GetPolyline3DAt(k), "line");
        }
        // The level is read from the row before the expected shape is evaluated, since that
        // expression uses L. Rings are compared by area and turning sense. The slope's line must
        // run from y = 10 down to y = 0, which puts the higher side, towards larger x, on its
        // left. The levels seen are compared as a list with exact values, so each must appear
        // once, in rising order and at a whole height.
        EXPECT_EQ(test::runPython(R"(
import sys
from shapely.geometry import LineString, LinearRing, Polygon, box
def square(h, ccw):
    return ('ring', box(5 - h, 5 - h, 5 + h, 5 + h), ccw)
levels, problems, seen = eval(sys.argv[1]), [], []
for row in sys.argv[3].splitlines():
    z, kind, points = row.split('|')
    L = float(z)
    seen.append(L)
    wanted, shape, ccw = eval(sys.argv[2])
    coords = [tuple(float(v) for v in p.split()) for p in points.split(';') if p]
    if kind != wanted:
        problems.append('%s at %g' % (kind, L))
    elif kind == 'ring':
        if Polygon(coords).symmetric_difference(shape).area > 1e-9 or LinearRing(coords).is_ccw != ccw:
            problems.append('ring at %g: %r' % (L, coords))
    elif LineString(coords).hausdorff_distance(shape) > 1e-9 or coords[0][1] < coords[-1][1]:
        problems.append('line at %g: %r' % (L, coords))
if seen != levels:
    problems.append('levels %r, not %r' % (seen, levels))
print('\n'.join(problems) or 'ok', end='')
)",
                                  {c.levels, c.line, lines}),
                  "ok");
    }

    // A surface without triangles computes nothing.
    auto empty = newEngineObject<TSurfaceWrapperObject>(MVX_CLASS_TSurfaceWrapperObject);
    auto iso = newEngineObject<TIsoGeneratorObject>(MVX_CLASS_TIsoGeneratorObject);
    iso->SetSourceSurface(empty->AsType_CompSurfaceObject().get());
    EXPECT_FALSE(iso->TryUpdate());
}

TEST(PointSets, SourcesAndPointsRoundTrip) {
    auto surface = newEngineObject<TDelaunaySurfaceObject>(MVX_CLASS_TDelaunaySurfaceObject);
    EXPECT_EQ(surface->TryGetSourcePoints(), nullptr);
    auto points = newEngineObject<TPointsWrapperObject>(MVX_CLASS_TPointsWrapperObject);
    auto source = points->AsType_CompPointsObject();
    ASSERT_NE(source, nullptr);
    surface->SetSourcePoints(source.get());
    auto back = surface->TryGetSourcePoints();
    ASSERT_NE(back, nullptr);
    // Compares the objects behind the wrappers; back and source are separate wrappers, so their
    // addresses would say nothing.
    EXPECT_TRUE(back->IsEqualTo(*source));
    // Setting nil detaches the source again, and the getter returns to null as it was before.
    surface->SetSourcePoints(nullptr);
    EXPECT_EQ(surface->TryGetSourcePoints(), nullptr);

    TPointD3Array list;
    // Two identical points on purpose: the wrapper stores the list as given and does not merge
    // repeats, so the size read back is 2.
    list.Add(TFloat3d{});
    list.Add(TFloat3d{});
    points->SetPoints(&list);
    std::unique_ptr<TPointD3Array> got;
    EXPECT_TRUE(points->TryGetPoints(got));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->Size(), 2);
}

} // namespace
} // namespace vx

namespace vx {
namespace {

TEST(Projects, HoldTheObjectsOfTheirTree) {
    auto project = newEngineObject<TSpotlightAlgorithmProject>(MVX_CLASS_TSpotlightAlgorithmProject);
    auto top = TObjectID::GetEmpty();
    auto points = newEngineObject<TImportPointsObject>(MVX_CLASS_TImportPointsObject);
    auto surface = newEngineObject<TImportSurfaceObject>(MVX_CLASS_TImportSurfaceObject);
    auto pointsId = points->GetObjectID();
    auto surfaceId = surface->GetObjectID();
    // Read now because the wrapper is released below, while the GUID is still needed to look the
    // object up.
    const TGUID pointsGuid = points->GetGuid();
    project->ObjectTree_Drop(top.get(), pointsId.get());
    // The surface goes under the points object, so that taking out the points at the end has to
    // take the surface along.
    project->ObjectTree_Drop(pointsId.get(), surfaceId.get());
    // The project keeps its objects after the program has let go of them.
    points.reset();

    auto found = project->TryGetObject(pointsGuid);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->IsType_ImportPointsObject());
    // A GUID no object has: nil.
    EXPECT_EQ(project->TryGetObject(TGUID{1, 2, 3, {4}}), nullptr);

    auto objects = project->AsType_CompObjects();
    ASSERT_NE(objects, nullptr);
    auto byId = objects->TryGet_DomainObject(surfaceId.get());
    ASSERT_NE(byId, nullptr);
    EXPECT_EQ(byId->GetGuid(), surface->GetGuid());
    // A nil id is a valid question with the answer null, just like an id the project does not
    // hold.
    EXPECT_EQ(objects->TryGet_DomainObject(nullptr), nullptr);

    std::unique_ptr<TArray_DomainObject> all;
    objects->GetAll_DomainObject(all);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->Size(), 2);

    // Surfaces also offer points; only the surface offers a surface.
    struct TCase {
        TPredefinedComponentType type;
        int32_t count;
    };
    for (const TCase& c : {TCase{TPredefinedComponentType_CompPointsObject, 2},
                           TCase{TPredefinedComponentType_CompSurfaceObject, 1}}) {
        std::unique_ptr<TArray_ObjectID> ids;
        objects->GetAll(ids, c.type);
        ASSERT_NE(ids, nullptr);
        // The streamed type tells which of the two cases failed, since both run through the same
        // check.
        EXPECT_EQ(ids->Size(), c.count) << c.type;
    }
    std::unique_ptr<TArray_ObjectID> surfaces;
    objects->GetAll(surfaces, TPredefinedComponentType_CompSurfaceObject);
    EXPECT_TRUE(TObjectID::IsEqual(surfaces->GetAt(0).get(), surfaceId.get()));

    // Taking an object out of the tree takes it out of the project, with its subtree.
    project->ObjectTree_Drop(nullptr, pointsId.get());
    EXPECT_EQ(project->TryGetObject(pointsGuid), nullptr);
    // The facet was obtained before the removal and still answers for the current tree, so it is a
    // live view of the project and not a snapshot.
    EXPECT_EQ(objects->TryGet_DomainObject(surfaceId.get()), nullptr);
}

} // namespace
} // namespace vx

namespace vx {
namespace {

struct TChangeCounter {
    int count = 0;
    void onChanged() { ++count; }
};

TEST(Updatable, CurrentAfterUpdateUntilInvalidated) {
    auto surface = newEngineObject<TDelaunaySurfaceObject>(MVX_CLASS_TDelaunaySurfaceObject);
    // The facet and the surface share one state: below, an update or invalidation made through
    // either of them is seen through the other.
    auto updatable = surface->AsType_CompUpdatable();
    ASSERT_NE(updatable, nullptr);
    TChangeCounter counter;
    updatable->OnInvalidate_AddHandler(methodOf<&TChangeCounter::onChanged>(&counter));

    EXPECT_FALSE(surface->IsUpToDate());
    // No source points yet: the surface cannot be computed, and says so beforehand.
    EXPECT_FALSE(surface->CanImport());
    EXPECT_FALSE(surface->TryUpdate());
    auto points = newEngineObject<TImportPointsObject>(MVX_CLASS_TImportPointsObject);
    surface->SetSourcePoints(points->AsType_CompPointsObject().get());
    // A source being set is enough for this answer, even though that source is empty. A true
    // result therefore does not promise that the update that follows will succeed.
    EXPECT_TRUE(updatable->CanImport());
    EXPECT_FALSE(updatable->TryUpdate()) << "the source holds no points to triangulate";
    EXPECT_FALSE(surface->IsUpToDate());
    auto wrapper = newEngineObject<TPointsWrapperObject>(MVX_CLASS_TPointsWrapperObject);
    TPointD3Array corners;
    // Three corners not on one line, the smallest input that yields a triangle.
    for (const TFloat3d& p : {TFloat3d{0, 0, 1}, TFloat3d{4, 0, 2}, TFloat3d{0, 3, 3}})
        corners.Add(p);
    wrapper->SetPoints(&corners);
    surface->SetSourcePoints(wrapper->AsType_CompPointsObject().get());
    EXPECT_FALSE(surface->IsUpToDate()) << "asking does not update";
    EXPECT_TRUE(updatable->TryUpdate());
    EXPECT_TRUE(surface->IsUpToDate());
    EXPECT_EQ(surface->GetNumMeshes(), 1);

    surface->Invalidate();
    EXPECT_FALSE(updatable->IsUpToDate());
    // Exactly one: the handler has been attached since the start, yet neither the failed updates,
    // nor the changes of source, nor the successful update counted as an invalidation.
    EXPECT_EQ(counter.count, 1);
    updatable->OnInvalidate_RemHandler(methodOf<&TChangeCounter::onChanged>(&counter));
    updatable->Invalidate();
    EXPECT_EQ(counter.count, 1);

    // An object with nothing to compute from cannot be computed: its update fails.
    EXPECT_TRUE(points->CanImport());
    EXPECT_FALSE(points->TryUpdate());
    EXPECT_FALSE(points->IsUpToDate());
}

// Records each request: whether the requester was the expected object, and its key.
struct TRequestRecorder {
    explicit TRequestRecorder(const TRequestObject* Aexpected) : expected(Aexpected) {}

    // Borrowed, not owned: the expected object has to outlive the recorder's last call.
    const TRequestObject* expected;
    std::vector<std::string> keys;
    int32_t fromOthers = 0;
    // The reference value of the latest requester, kept only as a number for comparison; it does
    // not hold the object.
    int64_t argumentRef = 0;

    void onRequest(const TRequestObject& Arequester, const std::string& Akey) {
        keys.push_back(Akey);
        // Identity is judged by the engine object, because the wrapper passed in differs from the
        // expected one even when both stand for the same object.
        if (!Arequester.IsEqualTo(*expected))
            ++fromOthers;
        argumentRef = Arequester.m_classID;
        // The argument is a wrapper of the call's own, not the caller's.
        EXPECT_NE(&Arequester, expected);
    }
};

void raiseRequest(const TRequestObject& Arequest, const std::string& Akey) {
    // Owns the text handle made for the key and has to live until the raise has returned. The live
    // reference counts below depend on it giving that handle back when this function ends.
    TValueArgs args;
    mvx_RequestObject_Raise(Arequest.m_classID, args.text16(Akey));
}

TEST(RequestObject, HandlersGetTheRequesterAndKeyUntilRemoved) {
    auto request = newEngineObject<TRequestObject>(MVX_CLASS_TRequestObject);
    auto other = newEngineObject<TRequestObject>(MVX_CLASS_TRequestObject);
    TRequestRecorder recorder(request.get());
    TRequestRecorder second(request.get());
    const auto handler = methodOf<&TRequestRecorder::onRequest>(&recorder);

    // Removing a handler that was never added changes nothing.
    request->OnRequest_RemHandler(handler);
    request->OnRequest_AddHandler(handler);
    request->OnRequest_AddHandler(methodOf<&TRequestRecorder::onRequest>(&second));
    // Handlers belong to one object: removing this one from another request object leaves the
    // registration on request in place.
    other->OnRequest_RemHandler(handler);

    // Taken after both handlers were added, so the count includes a reference for each of their
    // callbacks. Taken earlier, the comparisons below would be off by two.
    const int64_t live = mvx_LiveReferences();
    raiseRequest(*request, "Baufeld Nord");
    raiseRequest(*request, "");
    // No handler was added to this object, so its key must not turn up in either recorder.
    raiseRequest(*other, "not for us");
    EXPECT_EQ(recorder.keys, (std::vector<std::string>{"Baufeld Nord", ""}));
    EXPECT_EQ(second.keys, recorder.keys);
    EXPECT_EQ(recorder.fromOthers, 0);
    // The wrapper in the call is a different one, but it carries the same reference value as the
    // caller's wrapper.
    EXPECT_EQ(recorder.argumentRef, request->m_classID);
    // Each call's requester and key were given back once: no more and no fewer references.
    EXPECT_EQ(mvx_LiveReferences(), live);
    EXPECT_EQ(mvx_ClassOf(request->m_classID), MVX_CLASS_TRequestObject);

    // Removal gives the engine's callback back; removing again finds nothing to give back.
    request->OnRequest_RemHandler(handler);
    // One less for the recorder's callback; the second recorder's is still attached and still
    // counted.
    EXPECT_EQ(mvx_LiveReferences(), live - 1);
    raiseRequest(*request, "after removal");
    EXPECT_EQ(recorder.keys.size(), 2u);
    EXPECT_EQ(second.keys.back(), "after removal");
    request->OnRequest_RemHandler(handler);
    EXPECT_EQ(mvx_LiveReferences(), live - 1);
}

TEST(RequestObject, OnlyRequestObjectsRaiseRequests) {
    auto folder = newEngineObject<TFolderObject>(MVX_CLASS_TFolderObject);
    auto request = newEngineObject<TRequestObject>(MVX_CLASS_TRequestObject);
    TRequestRecorder recorder(request.get());
    request->OnRequest_AddHandler(methodOf<&TRequestRecorder::onRequest>(&recorder));
    TValueArgs args;
    // Two raises that must be ignored: a live object of the wrong class, and no object at all.
    // Both use the key "x", so a wrong delivery would show up beside the single empty key expected
    // at the end.
    mvx_RequestObject_Raise(folder->m_classID, args.text16("x"));
    mvx_RequestObject_Raise(0, args.text16("x"));
    mvx_RequestObject_Raise(request->m_classID, 0); // no key handle: the empty key
    EXPECT_EQ(recorder.keys, std::vector<std::string>{""});
}

TEST(RequestObject, CallbacksOfOtherEventKindsDoNotAttach) {
    auto request = newEngineObject<TRequestObject>(MVX_CLASS_TRequestObject);
    // Static, so that the lambda can count without capturing anything; only a lambda without
    // captures converts to a plain function pointer.
    static int calls = 0;
    // Counted before the callback is registered, so the final comparison covers the callback's
    // whole life.
    const int64_t live = mvx_LiveReferences();
    // A callback for one argument would be called with the wrong arguments: it is refused.
    const int64_t plain = mvx_Event_RegisterCallback(
        MVX_EVENT_CHANGED,
        [](MvxRef, MvxRef Aargument) -> int32_t {
            ++calls;
            // The callback owns the argument reference it is given and has to release it, or the
            // live count would not return to its start.
            mvx_Release(Aargument);
            return 1;
        },
        nullptr);
    // Calls the generated function directly with the callback's reference, which lets the test
    // offer a callback of the wrong kind.
    mvxg_TRequestObject_OnRequest_AddHandler(request->m_classID, plain);
    raiseRequest(*request, "k");
    EXPECT_EQ(calls, 0);
    // The refused callback still belongs to the test, which gives it back here. The count then
    // matches the start, which shows that the refusal kept no reference of its own.
    mvx_Release(plain);
    EXPECT_EQ(mvx_LiveReferences(), live);
}

} // namespace
} // namespace vx
