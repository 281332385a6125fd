#pragma once

// The base of every object of the project model: its reader/writer lock, a changed flag
// against the last load or save, and an optional background worker that the project's idle
// loop polls. Objects written into the BIM storage of a generation run add a GUID identity
// and make their BIM object once per storage.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/ClassRegistry.h"
#include "core/UTrustee.h"
#include "geodesy/transform/UvxPMTransformDataServer.h"
#include "platform/Guid.h"
#include "platform/UTickClock.h"

namespace vx {

class TBIMObject;

// What a project object's idle poll tells the project when a worker finished or gave up
// (the project refreshes its views); the project installs it, none by default.
void setProjectUpdateHook(std::function<void()> Ahook);

// A line of the process log (one of the PROCESSLOG_ classes); dropped while none is installed.
void logProjectLine(int32_t Aflag, const std::string& Aline);

// Progress of a long run: a stage and its percentage.
using TvxPMStatusCallBack = std::function<void(int32_t Astage, int32_t Apercent)>;

enum TvxPMLazyWorkerEventResult : int32_t {
    lazyWorkerEventResultNone = 0,     // still working
    lazyWorkerEventResultSuccseed = 1, // finished
    lazyWorkerEventResultTimeout = 2,  // gave up
};

// Work an object has running elsewhere (a thread, an engine job). The base one only waits:
// it gives up 10 s after it was made.
class TvxPMLazyWorkerInterface : public TObject {
    VX_CLASS(TvxPMLazyWorkerInterface)
public:
    static constexpr uint32_t LAZY_TIMEOUT_MS = 10000;

    TvxPMLazyWorkerInterface();

    // Polled on the main thread; must not block.
    virtual TvxPMLazyWorkerEventResult event();
    // Stops the work; called only when the worker gave up. A worker may still be freed while
    // running, without a cancel.
    virtual void cancel() {}

    uint32_t m_createStamp;
};

// Makes a BIM object, or null.
using TvxPMBIMCreateObjectFunc = std::function<std::unique_ptr<TBIMObject>()>;
// Fills a freshly made BIM object.
using TvxPMBIMWriteObjectFunc = std::function<void(TBIMObject& AbimObject)>;

class TvxPMObject : public TTrustee {
    VX_CLASS(TvxPMObject)
public:
    TvxPMObject() = default;
    ~TvxPMObject() override = default;
    TvxPMObject(const TvxPMObject&) = delete;
    TvxPMObject& operator=(const TvxPMObject&) = delete;

    // True when the object differs from what was last loaded or saved; containers also ask
    // their members.
    virtual bool getChanged() const { return m_changed; }
    // Clears the changed flag; subclasses then restore their defaults. The worker stays.
    virtual void reset() { m_changed = false; }
    // Polls the worker: a finished one is freed, one that gave up is cancelled and freed,
    // and either way the project hears of it.
    virtual void lazy();
    // Frees the worker without cancelling it and without telling the project.
    virtual void lazycancel() { m_lazyWorker.reset(); }
    virtual bool isLazy() const { return m_lazyWorker != nullptr; }

    void setChanged() { m_changed = true; }
    void setUnChanged() { m_changed = false; }

    TvxPMLazyWorkerInterface* getLazyWorker() const { return m_lazyWorker.get(); }
    // Frees the worker held so far (without cancelling it) and takes Avalue (null allowed).
    void setLazyWorker(std::unique_ptr<TvxPMLazyWorkerInterface> Avalue) { m_lazyWorker = std::move(Avalue); }

protected:
    // Stores Avalue and marks the object changed when it differs from the field; a NaN never
    // equals anything, so it always counts as a change.
    template <class T, class U>
    bool changeValue(T& Afield, const U& Avalue) {
        if (Afield == Avalue)
            return false;
        Afield = Avalue;
        m_changed = true;
        return true;
    }

    bool m_changed = false;
    std::unique_ptr<TvxPMLazyWorkerInterface> m_lazyWorker;
};

// Finds and makes BIM objects in the default storage of the process's BIM database manager.
// It holds no state; the process's one is installed for the shared transformation entries.
class TvxPMBIMObjectRecord final : public TvxPMBIMObject {
public:
    void init() { reset(); }
    void reset() override {}

    // The object of AobjectId in the default storage; null when absent or no storage is open.
    std::unique_ptr<TBIMObject> getBIMObject(const TGUID& AobjectId) const;
    // The object of AobjectId as it is; a missing one is made by Aconstructor and filled by
    // Awriter. Null when neither exists.
    std::unique_ptr<TBIMObject> getOrWriteBIMObject(const TGUID& AobjectId,
                                                    const TvxPMBIMCreateObjectFunc& Aconstructor,
                                                    const TvxPMBIMWriteObjectFunc& Awriter) const;
    // As above, a missing object made in the default storage under AobjectId.
    std::unique_ptr<TBIMObject> getOrWriteBIMObject(const TGUID& AobjectId, const TWriter& Awriter) override;

    // The object of AobjectId made in the default storage; null without one.
    static std::unique_ptr<TBIMObject> createInDefaultStorage(const TGUID& AobjectId);
};

class TvxPMObjectBIM : public TvxPMObject {
    VX_CLASS(TvxPMObjectBIM)
public:
    // A new identity.
    TvxPMObjectBIM();

    const TGUID& getId() const { return m_id; }
    // Replaces the identity unless AId is the null GUID (a file without an id keeps the one
    // made at construction).
    void setId(const TGUID& AId);
    const TvxPMBIMObjectRecord& getBimObjectRecord() const { return m_bimObject; }

    // The object's BIM object in the default storage, made and written on the first call
    // per storage and returned unchanged afterwards; null while no storage is open.
    std::unique_ptr<TBIMObject> getBIMObject();

    // Makes the object under m_id in the default storage.
    virtual std::unique_ptr<TBIMObject> createBIMObject();
    // Fills the families and attributes; subclasses call the inherited one first.
    virtual void writeBIMObject(TBIMObject& AbimObject);
    // Containers pass it on to their items, so that the next run makes fresh objects.
    virtual void resetBIMObject() {}

protected:
    TGUID m_id;
    TvxPMBIMObjectRecord m_bimObject;
};

} // namespace vx
