// The product's container of domain objects (registrations, typed stores, the IFC protocol
// slot) and the object library's project and domain objects.

#include <gtest/gtest.h>

#include "CloudTestObjects.h"
#include "core/UUtils.h"
#include "engine/binding/domain_objects.h"
#include "engine/binding/object_library.h"
#include "engine/binding/object_model.h"
#include "engine/binding/referenced.h"
#include "engine/binding/values.h"

namespace vx {
namespace {

template <class T>
std::unique_ptr<T> make(int32_t Atag) {
    return adoptRef<T>(mvx_Object_Create(Atag));
}

TEST(VireoContainer, UnregisterClearAndRegisterAgain) {
    auto container = makeTestContainer();
    auto first = makeTestCloudAccess(nullptr, "first");
    auto second = makeTestCloudAccess(nullptr, "second");
    const TGUID firstId = first->GetGuid();
    const TGUID secondId = second->GetGuid();
    container->RegisterObject(first->AsType_DomainObject().get());
    container->RegisterObject(second->AsType_DomainObject().get());
    EXPECT_TRUE(container->IsRegistered(first->AsType_DomainObject().get()));
    EXPECT_FALSE(container->IsRegistered(nullptr));

    // Found after every wrapper that registered it is gone.
    first.reset();
    auto found = container->TryGetObject(firstId);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->AsType_CloudAccess()->GetName(), "first");

    // Unregistered through another wrapper of the same object.
    container->UnregisterObject(found->ShallowCopy().get());
    EXPECT_FALSE(container->IsRegistered(found.get()));
    EXPECT_EQ(container->TryGetObject(firstId), nullptr);
    EXPECT_NE(container->TryGetObject(secondId), nullptr) << "the other stays";
    container->UnregisterObject(found.get()); // twice: nothing to do
    container->UnregisterObject(nullptr);

    const TGUID stored = newGuid();
    auto pit = make<TPitSetting>(MVX_CLASS_TPitSetting);
    container->Add_PitSetting(stored, pit.get());
    container->Clear();
    EXPECT_EQ(container->TryGetObject(secondId), nullptr);
    EXPECT_FALSE(container->IsRegistered(second->AsType_DomainObject().get()));
    EXPECT_EQ(container->TryGet_PitSetting(stored), nullptr) << "the stores are cleared too";

    container->RegisterObject(found.get());
    EXPECT_TRUE(container->IsRegistered(found.get()));
    auto again = container->TryGetObject(firstId);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->IsEqualTo(*found));
}

// One typed store: an object is found under its GUID and no other, in its own store only;
// a second object under the same GUID replaces (and releases) the first; nil empties it.
template <class T>
void expectStore(int32_t Atag, void (TVireoContainer::*Aadd)(const TGUID&, const T*),
                 std::unique_ptr<T> (TVireoContainer::*AtryGet)(const TGUID&)) {
    auto container = makeTestContainer();
    const TGUID id = newGuid();
    EXPECT_EQ((container.get()->*AtryGet)(id), nullptr);
    auto first = make<T>(Atag);
    (container.get()->*Aadd)(id, first.get());
    auto found = (container.get()->*AtryGet)(id);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->IsEqualTo(*first));
    EXPECT_EQ((container.get()->*AtryGet)(newGuid()), nullptr);
    EXPECT_EQ(container->TryGetObject(id), nullptr) << "stored is not registered";
    if (Atag != MVX_CLASS_TPitSetting) {
        EXPECT_EQ(container->TryGet_PitSetting(id), nullptr) << "each kind has its own store";
    } else {
        EXPECT_EQ(container->TryGet_RoutePas(id), nullptr) << "each kind has its own store";
    }

    // The container alone holds the first object; replacing it lets it go.
    found.reset();
    first.reset();
    auto second = make<T>(Atag);
    const int64_t live = mvx_LiveReferences();
    (container.get()->*Aadd)(id, second.get());
    EXPECT_EQ(mvx_LiveReferences(), live) << "one reference more for the second, one less for the first";
    EXPECT_TRUE((container.get()->*AtryGet)(id)->IsEqualTo(*second));

    (container.get()->*Aadd)(id, nullptr);
    EXPECT_EQ((container.get()->*AtryGet)(id), nullptr);
}

TEST(VireoContainer, EightTypedStoresByGuid) {
    {
        SCOPED_TRACE("CableSystemCrossingSetting");
        expectStore<TCableSystemCrossingSetting>(MVX_CLASS_TCableSystemCrossingSetting,
                                                 &TVireoContainer::Add_CableSystemCrossingSetting,
                                                 &TVireoContainer::TryGet_CableSystemCrossingSetting);
    }
    {
        SCOPED_TRACE("PitSetting");
        expectStore<TPitSetting>(MVX_CLASS_TPitSetting, &TVireoContainer::Add_PitSetting,
                                 &TVireoContainer::TryGet_PitSetting);
    }
    {
        SCOPED_TRACE("ICrossingResult");
        expectStore<TICrossingResult>(MVX_CLASS_TICrossingResult, &TVireoContainer::Add_ICrossingResult,
                                      &TVireoContainer::TryGet_ICrossingResult);
    }
    {
        SCOPED_TRACE("GradienteGeneratorSetting");
        expectStore<TGradienteGeneratorSetting>(MVX_CLASS_TGradienteGeneratorSetting,
                                                &TVireoContainer::Add_GradienteGeneratorSetting,
                                                &TVireoContainer::TryGet_GradienteGeneratorSetting);
    }
    {
        SCOPED_TRACE("GradientePolyline");
        expectStore<TGradientePolyline>(MVX_CLASS_TGradientePolyline, &TVireoContainer::Add_GradientePolyline,
                                        &TVireoContainer::TryGet_GradientePolyline);
    }
    {
        SCOPED_TRACE("RoutePas");
        expectStore<TRoutePas>(MVX_CLASS_TRoutePas, &TVireoContainer::Add_RoutePas,
                               &TVireoContainer::TryGet_RoutePas);
    }
    {
        SCOPED_TRACE("AlignmentApproximator");
        expectStore<TAlignmentApproximator>(MVX_CLASS_TAlignmentApproximator,
                                            &TVireoContainer::Add_AlignmentApproximator,
                                            &TVireoContainer::TryGet_AlignmentApproximator);
    }
    {
        SCOPED_TRACE("CombinedAlignment");
        expectStore<TCombinedAlignment>(MVX_CLASS_TCombinedAlignment, &TVireoContainer::Add_CombinedAlignment,
                                        &TVireoContainer::TryGet_CombinedAlignment);
    }
}

TEST(VireoContainer, IfcProtocolSlot) {
    auto container = makeTestContainer();
    EXPECT_EQ(container->GetIfcProtocoll(), nullptr);
    auto protocol = make<TIfcProtocoll>(MVX_CLASS_TIfcProtocoll);
    container->SetIfcProtocoll(protocol.get());
    protocol.reset();
    auto kept = container->GetIfcProtocoll();
    ASSERT_NE(kept, nullptr) << "the slot holds the protocol of its own";
    container->SetIfcProtocoll(nullptr);
    EXPECT_EQ(container->GetIfcProtocoll(), nullptr);
}

TEST(ObjectLibrary, ProjectAndDomainObjectsKeepNameAndIdentity) {
    auto project = make<TObjLibProject>(MVX_CLASS_TObjLibProject);
    project->SetName("Masts");
    EXPECT_EQ(project->GetName(), "Masts");
    EXPECT_EQ(project->TryGetObject(newGuid()), nullptr);
    EXPECT_TRUE(project->IsType_BaseProject());
    EXPECT_NE(project->AsType_CompObjects(), nullptr);

    auto node = make<TPetNodeMDL>(MVX_CLASS_TPetNodeMDL);
    auto library = make<TObjectLibrary>(MVX_CLASS_TObjectLibrary);
    node->SetName("Node");
    library->SetName("Library");
    EXPECT_EQ(node->GetName(), "Node");
    EXPECT_EQ(library->GetName(), "Library");
    EXPECT_NE(node->GetGuid(), library->GetGuid());
    EXPECT_EQ(node->GetObjectID()->GetInstanceID(), node->GetGuid());
    EXPECT_EQ(library->AsType_DomainObject()->GetGuid(), library->GetGuid());
    EXPECT_TRUE(node->AsType_DomainObject()->IsType_PetNodeMDL());
    EXPECT_NE(library->AsType_CompProperties(), nullptr);
    EXPECT_TRUE(library->AsType_DomainObject()->IsType_ObjectLibrary());
}

} // namespace
} // namespace vx
