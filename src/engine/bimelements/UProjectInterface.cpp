#include "engine/bimelements/UProjectInterface.h"

#include "core/UUtils.h"
#include "core/UXMLTag.h"
#include "engine/bimelements/UBIMDatabaseManager.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

namespace {

struct TProjectState {
    TGUID projectId = GUID_NULL;
    TGUID defaultGroupId = GUID_NULL;
    TFloat3d modelVector{};
    TProjectInterface::TObjectPathHook objectPath;
    TProjectInterface::TObjectInfoHook objectInfo;
    TProjectInterface::TCopyNameHook copyName;
    TProjectInterface::TDefaultStorageHook defaultStorage;
    std::unique_ptr<TPositionSystemInterface> positionSystem;
};

TProjectState& state() {
    static TProjectState s_state;
    return s_state;
}

} // namespace

void TProjectInterface::reset() {
    state().projectId = newGuid();
    state().defaultGroupId = newGuid();
}

const TGUID& TProjectInterface::getProjectId() {
    return state().projectId;
}

void TProjectInterface::setProjectId(const TGUID& Aid) {
    state().projectId = Aid;
}

const TGUID& TProjectInterface::getDefaultGroupId() {
    return state().defaultGroupId;
}

void TProjectInterface::setDefaultGroupId(const TGUID& AdefaultGroupId) {
    state().defaultGroupId = AdefaultGroupId;
}

const TFloat3d& TProjectInterface::getModelVector() {
    return state().modelVector;
}

void TProjectInterface::setModelVector(const TFloat3d& Avector) {
    state().modelVector = Avector;
}

void TProjectInterface::setObjectPathHook(TObjectPathHook Ahook) {
    state().objectPath = std::move(Ahook);
}

void TProjectInterface::setObjectInfoHook(TObjectInfoHook Ahook) {
    state().objectInfo = std::move(Ahook);
}

void TProjectInterface::setCopyNameHook(TCopyNameHook Ahook) {
    state().copyName = std::move(Ahook);
}

void TProjectInterface::setDefaultStorageHook(TDefaultStorageHook Ahook) {
    state().defaultStorage = std::move(Ahook);
}

void TProjectInterface::setPositionSystem(std::unique_ptr<TPositionSystemInterface> Asystem) {
    state().positionSystem = std::move(Asystem);
}

TPositionSystemInterface* TProjectInterface::getPositionSystem() {
    return state().positionSystem.get();
}

std::string TProjectInterface::getObjectPath(const TObject* Aobject) {
    return state().objectPath ? state().objectPath(Aobject) : std::string();
}

std::string TProjectInterface::getObjectInfo(const TObject* Aobject, bool AinternalSigFin) {
    return state().objectInfo ? state().objectInfo(Aobject, AinternalSigFin) : std::string();
}

std::string TProjectInterface::makeNameCopyFrom(const std::string& Aname) {
    return state().copyName ? state().copyName(Aname) : resourceText(TEXT_COPY_OF, {Aname});
}

void TProjectInterface::setDefaultBIMStorage(TBIMStorageManager* Astorage) {
    if (TBIMDatabaseManager* manager = TBIMDatabaseManager::get())
        manager->setDefaultStorage(Astorage);
    if (state().defaultStorage)
        state().defaultStorage(Astorage);
}

bool TProjectInterface::load(const TXMLTag& Axmltag) {
    TProjectState& s = state();
    if (Axmltag.hasParam("id"))
        s.projectId = Axmltag.getParamGuid("id");
    if (Axmltag.hasParam("defaultgroupid"))
        s.defaultGroupId = Axmltag.getParamGuid("defaultgroupid");
    const TXMLTag* model = Axmltag.findChild("model");
    if (!model)
        return true;
    s.modelVector = makeFloat3d(model->getParamFloat("nx", 0), model->getParamFloat("ny", 0),
                                model->getParamFloat("nz", 0));
    const TXMLTag* transform = model->findChild("transform");
    if (transform && s.positionSystem)
        s.positionSystem->load(*transform);
    return true;
}

void TProjectInterface::save(TXMLTag& Axmltag) {
    Axmltag.setParamGuid("id", state().projectId);
    Axmltag.setParamGuid("defaultgroupid", state().defaultGroupId);
    Axmltag.setParam("type", "TProjectInterface");
    TXMLTag* model = Axmltag.getChild("model", true);
    model->setParamFloat("nx", state().modelVector.x);
    model->setParamFloat("ny", state().modelVector.y);
    model->setParamFloat("nz", state().modelVector.z);
    if (state().positionSystem)
        state().positionSystem->save(*model->getChild("transform", true));
}

} // namespace vx
