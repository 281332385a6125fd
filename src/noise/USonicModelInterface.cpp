/*
 * Keeps the virtual models of a world model and finds them again by their track.
 * getOrCreateVirtualModel asks the map first, then has the derived class create a model, which the
 * list owns and the map merely points to.
 */
#include "noise/USonicModelInterface.h"

#include <utility>

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TSonicVirtualModelInterface, TObject)
VX_REGISTER_ABSTRACT_CLASS(TSonicModelInterface, TObject)

TSonicModelInterface::TSonicModelInterface() = default;

TSonicModelInterface::~TSonicModelInterface() {
    // The map refers to the virtual models, so it goes first.
    m_trackVirtualModelMap.reset();
    m_virtualModels.reset();
    m_junctionPoints.reset();
}

void TSonicModelInterface::addVirtualModel(std::unique_ptr<TSonicVirtualModelInterface> AvirtualModel) {
    if (AvirtualModel)
        m_virtualModels.add(AvirtualModel.release());
}

TSonicVirtualModelInterface* TSonicModelInterface::getVirtualModel(int32_t Aind) const {
    if (!m_virtualModels.checkIndex(Aind))
        return nullptr;
    return static_cast<TSonicVirtualModelInterface*>(m_virtualModels.getObject(Aind));
}

TSonicVirtualModelInterface* TSonicModelInterface::getOrCreateVirtualModel(TObject* Atrack) {
    if (TObject* known = m_trackVirtualModelMap.get(Atrack))
        return static_cast<TSonicVirtualModelInterface*>(known);
    std::unique_ptr<TSonicVirtualModelInterface> created = createVirtualModel(Atrack);
    // A refusal is not remembered, so the next call for this track asks createVirtualModel again.
    if (!created)
        return nullptr;
    // Taken before the move, which leaves created empty.
    TSonicVirtualModelInterface* model = created.get();
    addVirtualModel(std::move(created));
    m_trackVirtualModelMap.add(Atrack, model);
    return model;
}

} // namespace vx
