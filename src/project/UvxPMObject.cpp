/*
 * Polls background workers for project objects and finds or makes their BIM objects. An idle poll
 * asks the worker for its state, frees one that has ended and then calls a single process-wide
 * hook. A BIM request looks in the default storage by GUID first, and only a miss runs a
 * constructor and then a writer on the new object.
 */
#include "project/UvxPMObject.h"

#include "core/UProcessLogInterface.h"
#include "core/UUtils.h"
#include "engine/bimelements/UBIMDatabaseManager.h"
#include "resources/UApplication.h"

namespace vx {

namespace {

// The static inside the function is built on first use, so the hook can be set even while other
// files' statics are still being initialized.
std::function<void()>& projectUpdateHook() {
    static std::function<void()> hook;
    return hook;
}

// The record the shared transformation entries reach their BIM objects through. It has no
// state and is never freed, so the pointer geodesy keeps stays valid until the process ends.
[[maybe_unused]] const bool g_recordInstalled = [] {
    TvxPMBIMObject::setInstance(new TvxPMBIMObjectRecord);
    return true;
}();

} // namespace

void logProjectLine(int32_t Aflag, const std::string& Aline) {
    if (TProcessLogInterface* log = application().processLog)
        log->addLine(Aflag, Aline);
}

void setProjectUpdateHook(std::function<void()> Ahook) {
    projectUpdateHook() = std::move(Ahook);
}

VX_REGISTER_CLASS(TvxPMLazyWorkerInterface, TObject)

TvxPMLazyWorkerInterface::TvxPMLazyWorkerInterface() : m_createStamp(getTickCount()) {}

TvxPMLazyWorkerEventResult TvxPMLazyWorkerInterface::event() {
    // Unsigned subtraction keeps the age right across the counter's wrap-around.
    const uint32_t age = getTickCount() - m_createStamp;
    // An age of exactly 10000 ms still counts as working. A worker made at tick 4294967040 and
    // polled at tick 256 has age 512, not a huge value.
    return age > LAZY_TIMEOUT_MS ? lazyWorkerEventResultTimeout : lazyWorkerEventResultNone;
}

VX_REGISTER_CLASS(TvxPMObject, TTrustee)

void TvxPMObject::lazy() {
    if (!m_lazyWorker)
        return;
    switch (m_lazyWorker->event()) {
    case lazyWorkerEventResultSuccseed:
        break;
    case lazyWorkerEventResultTimeout:
        m_lazyWorker->cancel();
        break;
    default:
        return;
    }
    // The worker goes before the hook runs, so the hook sees isLazy() as false, and a new worker
    // it installs is not dropped here.
    setLazyWorker(nullptr);
    if (projectUpdateHook())
        projectUpdateHook()();
}

std::unique_ptr<TBIMObject> TvxPMBIMObjectRecord::getBIMObject(const TGUID& AobjectId) const {
    TBIMDatabaseManager* manager = TBIMDatabaseManager::get();
    if (!manager || !manager->hasDefaultStorage())
        return nullptr;
    return manager->getDefaultStorage()->TryGetBIMObject(AobjectId);
}

std::unique_ptr<TBIMObject> TvxPMBIMObjectRecord::createInDefaultStorage(const TGUID& AobjectId) {
    TBIMDatabaseManager* manager = TBIMDatabaseManager::get();
    if (!manager || !manager->hasDefaultStorage())
        return nullptr;
    return manager->getDefaultStorage()->CreateBIMObject(AobjectId);
}

std::unique_ptr<TBIMObject>
TvxPMBIMObjectRecord::getOrWriteBIMObject(const TGUID& AobjectId,
                                          const TvxPMBIMCreateObjectFunc& Aconstructor,
                                          const TvxPMBIMWriteObjectFunc& Awriter) const {
    // A found object skips the writer, so later changes to the project object do not reach it in
    // the same storage.
    if (auto found = getBIMObject(AobjectId))
        return found;
    auto made = Aconstructor();
    if (made)
        Awriter(*made);
    return made;
}

std::unique_ptr<TBIMObject> TvxPMBIMObjectRecord::getOrWriteBIMObject(const TGUID& AobjectId,
                                                                      const TWriter& Awriter) {
    // Capturing by reference is enough because the constructor runs before this call returns.
    return getOrWriteBIMObject(
        AobjectId, [&] { return createInDefaultStorage(AobjectId); }, Awriter);
}

VX_REGISTER_CLASS(TvxPMObjectBIM, TvxPMObject)

TvxPMObjectBIM::TvxPMObjectBIM() : m_id(newGuid()) {
    m_bimObject.init();
}

void TvxPMObjectBIM::setId(const TGUID& AId) {
    if (!(AId == GUID_NULL))
        m_id = AId;
}

// Both steps go through virtual methods, so subclasses change them without touching the lookup. An
// override of createBIMObject must still store under m_id, or the next call misses the object and
// makes another.
std::unique_ptr<TBIMObject> TvxPMObjectBIM::getBIMObject() {
    return m_bimObject.getOrWriteBIMObject(
        m_id, [this] { return createBIMObject(); },
        [this](TBIMObject& AbimObject) { writeBIMObject(AbimObject); });
}

std::unique_ptr<TBIMObject> TvxPMObjectBIM::createBIMObject() {
    return TvxPMBIMObjectRecord::createInDefaultStorage(m_id);
}

void TvxPMObjectBIM::writeBIMObject(TBIMObject&) {}

} // namespace vx
