/*
 * Keeps the project's identity in one process-wide record and moves it to and from a project tag.
 * Getters and setters reach the record through state(), while load and save carry the ids and the
 * model vector and pass the "transform" child to the position system. That system has to be
 * installed before load, or its part of the tag is not read.
 */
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
    std::unique_ptr<TPositionSystemInterface> positionSystem;
};

// Built on the first call, so it is ready even for code that runs during static initialisation.
// Both ids are GUID_NULL until reset, a setter or load fills them.
TProjectState& state() {
    static TProjectState s_state;
    return s_state;
}

} // namespace

// Only the ids are renewed; the model vector and the position system stay.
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

// The former system is destroyed here, which ends the pointers getPositionSystem gave out for it.
// A null argument just removes it.
void TProjectInterface::setPositionSystem(std::unique_ptr<TPositionSystemInterface> Asystem) {
    state().positionSystem = std::move(Asystem);
}

TPositionSystemInterface* TProjectInterface::getPositionSystem() {
    return state().positionSystem.get();
}

std::string TProjectInterface::makeNameCopyFrom(const std::string& Aname) {
    return resourceText(TEXT_COPY_OF, {Aname});
}

void TProjectInterface::setDefaultBIMStorage(TBIMStorageManager* Astorage) {
    // Without an open manager the call has no effect.
    if (TBIMDatabaseManager* manager = TBIMDatabaseManager::get())
        manager->setDefaultStorage(Astorage);
}

// An id missing from the tag keeps its present value, and without a "model" child the vector stays
// too. Inside "model" a missing component becomes 0: only nx="5" gives (5, 0, 0).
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
