// Point clouds, their access objects, the container of domain objects and the process's
// list of domain objects taken from it.

#include <gtest/gtest.h>

#include "CloudTestObjects.h"
#include "core/UUtils.h"
#include "engine/UProjectDomainObjects.h"
#include "engine/binding/domain_objects.h"
#include "engine/binding/object_library.h"
#include "engine/binding/object_model.h"
#include "engine/binding/point_clouds.h"

namespace vx {
namespace {

const std::vector<TFloat3d> POINTS = {{3, -1, 10}, {-2, 4, 12.5}, {0.5, 0.5, 9}};

TEST(PointClouds, BoxesSpanTheViewedCloudsPoints) {
    auto cloud = makeTestCloud(POINTS);
    auto access = makeTestCloudAccess(cloud.get(), "Scan 7");
    auto blind = makeTestCloudAccess(nullptr, "blind");
    auto empty = makeTestCloud({});

    for (const TBBox3d& box : {cloud->CreateBBox3D(), access->CreateBBox3D()}) {
        EXPECT_FALSE(box.IsEmpty());
        EXPECT_TRUE(box.min.isEqual({-2, -1, 9}, 1e-12));
        EXPECT_TRUE(box.max.isEqual({3, 4, 12.5}, 1e-12));
    }
    EXPECT_TRUE(empty->CreateBBox3D().IsEmpty());
    EXPECT_TRUE(blind->CreateBBox3D().IsEmpty());
    EXPECT_EQ(access->GetName(), "Scan 7");
}

TEST(PointClouds, AnAccessIsCurrentOnlyWhileItViewsACloud) {
    auto cloud = makeTestCloud(POINTS);
    auto blind = makeTestCloudAccess(nullptr, "blind");
    EXPECT_FALSE(blind->CanImport());
    EXPECT_FALSE(blind->TryUpdate());
    EXPECT_FALSE(blind->IsUpToDate());

    auto access = makeTestCloudAccess(cloud.get(), "seen");
    EXPECT_TRUE(access->CanImport());
    EXPECT_TRUE(access->IsUpToDate());
    access->Invalidate();
    EXPECT_FALSE(access->IsUpToDate());
    EXPECT_TRUE(access->TryUpdate());
    EXPECT_TRUE(access->IsUpToDate());
}

TEST(PointClouds, CloudPropertiesKeepOnlyClouds) {
    auto cloud = makeTestCloud(POINTS);
    auto access = makeTestCloudAccess(cloud.get(), "a");
    auto properties = access->AsType_CompProperties();
    ASSERT_NE(properties, nullptr);

    auto viewed = properties->GetValue_Cloud(24);
    ASSERT_NE(viewed, nullptr);
    EXPECT_EQ(viewed->GetGuid(), cloud->GetGuid());
    EXPECT_EQ(properties->GetValue_Cloud(23), nullptr);

    // An object that is no cloud clears the value instead of standing in for one.
    auto other = makeTestCloudAccess(nullptr, "b");
    properties->SetValue_Cloud(24, reinterpret_cast<const TCloud*>(other.get()));
    EXPECT_EQ(properties->GetValue_Cloud(24), nullptr);
    EXPECT_TRUE(access->CreateBBox3D().IsEmpty());
}

TEST(VireoContainer, FindsRegisteredObjectsByTheirGuid) {
    auto container = makeTestContainer();
    auto cloud = makeTestCloud(POINTS);
    auto access = makeTestCloudAccess(cloud.get(), "registered");
    EXPECT_EQ(container->TryGetObject(access->GetGuid()), nullptr);

    // Registered twice through different wrappers: kept once.
    container->RegisterObject(access->AsType_DomainObject().get());
    container->RegisterObject(access->ShallowCopy()->AsType_DomainObject().get());
    container->RegisterObject(nullptr);
    std::unique_ptr<TArray_DomainObject> listed;
    container->AsType_CompObjects()->GetAll_DomainObject(listed);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->Size(), 1);

    auto found = container->TryGetObject(access->GetGuid());
    ASSERT_NE(found, nullptr);
    auto view = found->AsType_CloudAccess();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsEqualTo(access->m_classID));
    EXPECT_EQ(view->GetName(), "registered");
    EXPECT_EQ(found->AsType_Cloud(), nullptr);
    EXPECT_EQ(container->TryGetObject(cloud->GetGuid()), nullptr);

    // The container holds the object after every wrapper of it is gone.
    const TGUID id = access->GetGuid();
    access.reset();
    view.reset();
    found.reset();
    auto again = container->TryGetObject(id);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->AsType_CloudAccess()->GetName(), "registered");
}

TEST(ProjectDomainObjects, KeepsWhatTheContainerGaveOnce) {
    TProjectDomainObjects::finalize();
    EXPECT_EQ(TProjectDomainObjects::getProjectDomainObjects(false), nullptr);
    TProjectDomainObjects* list = TProjectDomainObjects::getProjectDomainObjects(true);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(TProjectDomainObjects::getProjectDomainObjects(false), list);

    auto container = makeTestContainer();
    auto cloud = makeTestCloud(POINTS);
    auto access = makeTestCloudAccess(cloud.get(), "no cloud itself");
    container->RegisterObject(cloud->AsType_DomainObject().get());
    container->RegisterObject(access->AsType_DomainObject().get());
    const TGUID id = cloud->GetGuid();

    EXPECT_EQ(list->getCloudOwn(id, nullptr), nullptr); // not kept, nobody to ask
    EXPECT_EQ(list->count(), 0);
    auto first = list->getCloudOwn(id, container.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetGuid(), id);
    // Answered from the list without the container, and kept once.
    auto second = list->getCloudOwn(id, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->IsEqualTo(*first));
    list->getCloudOwn(id, container.get());
    EXPECT_EQ(list->count(), 1);

    // A known object that is no cloud is kept but gives no cloud; unknown ids give nothing.
    EXPECT_EQ(list->getCloudOwn(access->GetGuid(), container.get()), nullptr);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->getCloudOwn(newGuid(), container.get()), nullptr);
    EXPECT_EQ(list->count(), 2);

    list->reset();
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(list->getCloudOwn(id, nullptr), nullptr);
    EXPECT_NE(list->getCloudOwn(id, container.get()), nullptr);
    TProjectDomainObjects::finalize();
    EXPECT_EQ(TProjectDomainObjects::getProjectDomainObjects(false), nullptr);
}

} // namespace
} // namespace vx
