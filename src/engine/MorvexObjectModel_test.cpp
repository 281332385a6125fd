// The engine object model through the generated binding: object ids, facets, object trees
// with their change events, folders and property changes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/binding/domain_objects.h"
#include "engine/binding/object_library.h"
#include "engine/binding/object_model.h"
#include "engine/binding/point_clouds.h"
#include "engine/binding/point_sets_surfaces.h"
#include "engine/binding/projects.h"
#include "engine/binding/referenced.h"
#include "engine/binding/values.h"

namespace vx {
namespace {

template <class T>
std::unique_ptr<T> newEngineObject(int32_t AclassTag) {
    auto object = adoptRef<T>(mvx_Object_Create(AclassTag));
    EXPECT_NE(object, nullptr);
    return object;
}

TEST(ObjectID, IsEqualComparesIdsNotWrappers) {
    auto a = newEngineObject<TDomainObject>(MVX_CLASS_TDomainObject);
    auto b = newEngineObject<TDomainObject>(MVX_CLASS_TDomainObject);
    auto a1 = a->GetObjectID();
    auto a2 = a->ShallowCopy()->GetObjectID();
    auto b1 = b->GetObjectID();
    ASSERT_NE(a1, nullptr);
    ASSERT_NE(a2, nullptr);
    EXPECT_NE(a1->m_classID, a2->m_classID);
    EXPECT_TRUE(TObjectID::IsEqual(a1.get(), a2.get()));
    EXPECT_EQ(TObjectID::Compare(a1.get(), a2.get()), 0);
    EXPECT_FALSE(TObjectID::IsEqual(a1.get(), b1.get()));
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
    TObjectID made;
    EXPECT_TRUE(made.IsEmpty());
    EXPECT_TRUE(TObjectID::IsEqual(&made, e1.get()));
    EXPECT_EQ(made.GetInstanceID(), GUID_NULL);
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
    EXPECT_TRUE(domain->IsEqualTo(test->m_classID));
    // The same object through the domain facet: its own kind yes, a cloud no.
    EXPECT_TRUE(domain->IsType_MORVEX_TEST_Object());
    EXPECT_FALSE(domain->IsType_Cloud());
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
    EXPECT_EQ(design->GetEnergyDefinitionProject(), nullptr);
}

// Records what each tree change reports.
struct TTreeRecorder {
    std::vector<TTreeChangedOperation> operations;
    std::vector<int32_t> children; // number of children concerned
    std::unique_ptr<TObjectID> lastParent, lastOldParent, lastChild;

    void onTree(const TTreeChangedArgs& Aargs) {
        operations.push_back(Aargs.GetOperation());
        children.push_back(Aargs.GetNumChilds());
        lastParent = Aargs.GetParent();
        lastOldParent = Aargs.GetOldParent();
        lastChild = Aargs.GetChildAt(0);
    }
};

TEST(ObjectTree, ReportsAddMoveReorderAndRemove) {
    auto project = newEngineObject<TDesignProject>(MVX_CLASS_TDesignProject);
    auto a = newEngineObject<TDomainObject>(MVX_CLASS_TDomainObject);
    auto b = newEngineObject<TDomainObject>(MVX_CLASS_TDomainObject);
    auto idA = a->GetObjectID();
    auto idB = b->GetObjectID();
    auto top = TObjectID::GetEmpty();

    auto tree = project->GetObjectTree();
    ASSERT_NE(tree, nullptr);
    // The tree facet reaches the same tree.
    auto viaFacet = project->AsType_CompObjectTree()->GetObjectTree();
    EXPECT_TRUE(viaFacet->IsEqualTo(*tree));

    TTreeRecorder recorder;
    tree->OnTreeChanged_AddHandler(methodOf<&TTreeRecorder::onTree>(&recorder));

    project->ObjectTree_Drop(top.get(), idA.get());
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
    EXPECT_TRUE(project->ObjectTree_CanDrop(top.get(), idB.get()));
    project->ObjectTree_Drop(idB.get(), idA.get()); // refused: no event
    EXPECT_EQ(recorder.operations.size(), 2u);

    project->ObjectTree_Drop(top.get(), idB.get());
    EXPECT_EQ(recorder.operations.back(), TTreeChangedOperation_ChildsMoved);
    EXPECT_TRUE(TObjectID::IsEqual(recorder.lastOldParent.get(), idA.get()));
    EXPECT_TRUE(recorder.lastParent->IsEmpty());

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
    project->ObjectTree_Drop(top.get(), ids[0].get());
    project->ObjectTree_Drop(ids[0].get(), ids[1].get());
    project->ObjectTree_Drop(ids[1].get(), ids[2].get());

    auto tree = project->GetObjectTree();
    TTreeRecorder recorder;
    tree->OnTreeChanged_AddHandler(methodOf<&TTreeRecorder::onTree>(&recorder));
    project->ObjectTree_Drop(nullptr, ids[0].get());
    ASSERT_EQ(recorder.children.size(), 1u);
    EXPECT_EQ(recorder.children[0], 3);
    // The grandchild left with its parents: nothing to remove any more.
    EXPECT_FALSE(project->ObjectTree_CanDrop(nullptr, ids[2].get()));
    EXPECT_FALSE(project->ObjectTree_CanDrop(ids[1].get(), ids[2].get()));
    tree->OnTreeChanged_RemHandler(methodOf<&TTreeRecorder::onTree>(&recorder));
}

struct TPropertyRecorder {
    std::vector<std::string> names;
    void onProperty(const std::string& Aname) { names.push_back(Aname); }
};

TEST(FolderObject, HoldsChildrenAndReportsPropertyChanges) {
    auto folder = newEngineObject<TFolderObject>(MVX_CLASS_TFolderObject);
    TPropertyRecorder recorder;
    folder->OnPropertyChanged_AddHandler(methodOf<&TPropertyRecorder::onProperty>(&recorder));
    folder->SetName("Bestand");
    folder->SetName("");
    EXPECT_EQ(recorder.names, (std::vector<std::string>{"Name", "Name"}));
    EXPECT_EQ(folder->GetName(), "");

    auto child = newEngineObject<TDomainObject>(MVX_CLASS_TDomainObject);
    folder->AddChild(child.get());
    ASSERT_EQ(folder->GetNumChilds(), 1);
    EXPECT_EQ(folder->GetChildAt(0)->GetGuid(), child->GetGuid());
    EXPECT_TRUE(TObjectID::IsEqual(folder->GetObjectID().get(), folder->GetObjectID().get()));
    folder->OnPropertyChanged_RemHandler(methodOf<&TPropertyRecorder::onProperty>(&recorder));
    folder->SetName("after");
    EXPECT_EQ(recorder.names.size(), 2u);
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
    EXPECT_TRUE(back->IsEqualTo(*source));
    surface->SetSourcePoints(nullptr);
    EXPECT_EQ(surface->TryGetSourcePoints(), nullptr);

    TPointD3Array list;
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
    const TGUID pointsGuid = points->GetGuid();
    project->ObjectTree_Drop(top.get(), pointsId.get());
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
        EXPECT_EQ(ids->Size(), c.count) << c.type;
    }
    std::unique_ptr<TArray_ObjectID> surfaces;
    objects->GetAll(surfaces, TPredefinedComponentType_CompSurfaceObject);
    EXPECT_TRUE(TObjectID::IsEqual(surfaces->GetAt(0).get(), surfaceId.get()));

    // Taking an object out of the tree takes it out of the project, with its subtree.
    project->ObjectTree_Drop(nullptr, pointsId.get());
    EXPECT_EQ(project->TryGetObject(pointsGuid), nullptr);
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
    EXPECT_TRUE(updatable->CanImport());
    EXPECT_FALSE(surface->IsUpToDate()) << "asking does not update";
    EXPECT_TRUE(updatable->TryUpdate());
    EXPECT_TRUE(surface->IsUpToDate());

    surface->Invalidate();
    EXPECT_FALSE(updatable->IsUpToDate());
    EXPECT_EQ(counter.count, 1);
    updatable->OnInvalidate_RemHandler(methodOf<&TChangeCounter::onChanged>(&counter));
    updatable->Invalidate();
    EXPECT_EQ(counter.count, 1);

    // An object computed from nothing updates at once.
    EXPECT_TRUE(points->CanImport());
    EXPECT_TRUE(points->TryUpdate());
}

// Records each request: whether the requester was the expected object, and its key.
struct TRequestRecorder {
    explicit TRequestRecorder(const TRequestObject* Aexpected) : expected(Aexpected) {}

    const TRequestObject* expected;
    std::vector<std::string> keys;
    int32_t fromOthers = 0;
    int64_t argumentRef = 0;

    void onRequest(const TRequestObject& Arequester, const std::string& Akey) {
        keys.push_back(Akey);
        if (!Arequester.IsEqualTo(*expected))
            ++fromOthers;
        argumentRef = Arequester.m_classID;
        // The argument is a wrapper of the call's own, not the caller's.
        EXPECT_NE(&Arequester, expected);
    }
};

void raiseRequest(const TRequestObject& Arequest, const std::string& Akey) {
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
    other->OnRequest_RemHandler(handler);

    const int64_t live = mvx_LiveReferences();
    raiseRequest(*request, "Baufeld Nord");
    raiseRequest(*request, "");
    raiseRequest(*other, "not for us");
    EXPECT_EQ(recorder.keys, (std::vector<std::string>{"Baufeld Nord", ""}));
    EXPECT_EQ(second.keys, recorder.keys);
    EXPECT_EQ(recorder.fromOthers, 0);
    EXPECT_EQ(recorder.argumentRef, request->m_classID);
    // Each call's requester and key were given back once: no more and no fewer references.
    EXPECT_EQ(mvx_LiveReferences(), live);
    EXPECT_EQ(mvx_ClassOf(request->m_classID), MVX_CLASS_TRequestObject);

    // Removal gives the engine's callback back; removing again finds nothing to give back.
    request->OnRequest_RemHandler(handler);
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
    mvx_RequestObject_Raise(folder->m_classID, args.text16("x"));
    mvx_RequestObject_Raise(0, args.text16("x"));
    mvx_RequestObject_Raise(request->m_classID, 0); // no key handle: the empty key
    EXPECT_EQ(recorder.keys, std::vector<std::string>{""});
}

TEST(RequestObject, CallbacksOfOtherEventKindsDoNotAttach) {
    auto request = newEngineObject<TRequestObject>(MVX_CLASS_TRequestObject);
    static int calls = 0;
    const int64_t live = mvx_LiveReferences();
    // A callback for one argument would be called with the wrong arguments: it is refused.
    const int64_t plain = mvx_Event_RegisterCallback(
        MVX_EVENT_CHANGED,
        [](MvxRef, MvxRef Aargument) -> int32_t {
            ++calls;
            mvx_Release(Aargument);
            return 1;
        },
        nullptr);
    mvxg_TRequestObject_OnRequest_AddHandler(request->m_classID, plain);
    raiseRequest(*request, "k");
    EXPECT_EQ(calls, 0);
    mvx_Release(plain);
    EXPECT_EQ(mvx_LiveReferences(), live);
}

} // namespace
} // namespace vx
