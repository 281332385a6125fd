#pragma once

// Domain objects once found in an engine container stay with the process: a later look-up
// of the same GUID is answered here and hands out the very same engine object.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/Guid.h"

namespace vx {

class TCloud;
class TDomainObject;
class TVireoContainer;

class TProjectDomainObjects {
public:
    TProjectDomainObjects();
    ~TProjectDomainObjects();
    TProjectDomainObjects(const TProjectDomainObjects&) = delete;
    TProjectDomainObjects& operator=(const TProjectDomainObjects&) = delete;

    // The process's instance; made first when there is none and AcanCreate, else null.
    static TProjectDomainObjects* getProjectDomainObjects(bool AcanCreate);
    // Frees the instance and the engine references it keeps; the engine's shutdown calls it,
    // as no wrapper may outlive the engine.
    static void finalize();

    // Gives back every kept object.
    void reset();
    // The cloud of the domain object Aid: a kept one first, else the container's (which is
    // kept from then on); a new wrapper, null when there is no such object or it is no cloud.
    std::unique_ptr<TCloud> getCloudOwn(const TGUID& Aid, TVireoContainer* Acontainer);
    int32_t count() const {
        std::lock_guard guard(m_lock);
        return static_cast<int32_t>(m_objects.size());
    }

private:
    mutable std::mutex m_lock;
    // Unsorted, in the order the objects were first asked for.
    std::vector<std::unique_ptr<TDomainObject>> m_objects;
};

} // namespace vx
