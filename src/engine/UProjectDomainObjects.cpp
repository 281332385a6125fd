/*
 * Finds domain objects by GUID, first in its own list and then in a container, and keeps what it
 * finds. g_instanceLock guards the making and freeing of the instance, m_lock the list inside it.
 */
#include "engine/UProjectDomainObjects.h"

#include <mutex>

#include "engine/binding/domain_objects.h"
#include "engine/binding/object_library.h"
#include "engine/binding/point_clouds.h"
#include "engine/binding/referenced.h"

namespace vx {

namespace {

std::mutex g_instanceLock;
std::unique_ptr<TProjectDomainObjects> g_instance;

} // namespace

TProjectDomainObjects::TProjectDomainObjects() {
    m_objects.reserve(64);
}

// Defined here because destroying the list needs the full TDomainObject type, which the header
// merely declares.
TProjectDomainObjects::~TProjectDomainObjects() = default;

TProjectDomainObjects* TProjectDomainObjects::getProjectDomainObjects(bool AcanCreate) {
    std::lock_guard guard(g_instanceLock);
    if (!g_instance && AcanCreate)
        g_instance = std::make_unique<TProjectDomainObjects>();
    // The lock ends with this return, so finalize must not run while a caller still uses the
    // pointer.
    return g_instance.get();
}

void TProjectDomainObjects::finalize() {
    std::lock_guard guard(g_instanceLock);
    g_instance.reset();
}

void TProjectDomainObjects::reset() {
    std::lock_guard guard(m_lock);
    m_objects.clear();
}

std::unique_ptr<TCloud> TProjectDomainObjects::getCloudOwn(const TGUID& Aid, TVireoContainer* Acontainer) {
    // Scenes are read on worker threads too.
    std::lock_guard guard(m_lock);
    TDomainObject* object = nullptr;
    for (const auto& kept : m_objects)
        if (kept->GetGuid() == Aid) {
            object = kept.get();
            break;
        }
    if (!object && Acontainer)
        if (std::unique_ptr<TDomainObject> found = Acontainer->TryGetObject(Aid)) {
            object = found.get();
            // Moving the unique_ptr leaves the object where it is, so the raw pointer stays valid.
            m_objects.push_back(std::move(found));
        }
    return object ? object->AsType_Cloud() : nullptr;
}

} // namespace vx
