/*
 * Manages the two parameter slots, which may own their objects, and finds the grid's root entry
 * through an installed function.
 */
#include "engine/bimelements/UParameters.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TParameters, TObject)

TParameters::~TParameters() {
    setParameter1(nullptr, false);
    setParameter2(nullptr, false);
}

namespace {
TParamViewRootLookup g_rootLookup = nullptr;

// Passing the object already held deletes nothing and only changes who owns it, so ownership can
// be given up that way. The destructor passes null to free whatever is still owned.
void replaceParameter(TObject*& Aslot, bool& Aown, TObject* Aparameter, bool AnewOwn) {
    if (Aown && Aslot != Aparameter)
        delete Aslot;
    Aslot = Aparameter;
    Aown = AnewOwn;
}
} // namespace

void setParamViewRootLookup(TParamViewRootLookup Alookup) {
    g_rootLookup = Alookup;
}

TParamViewEntry* TParameters::getRoot() const {
    return m_control && g_rootLookup ? g_rootLookup(*m_control) : nullptr;
}

void TParameters::setParameter1(TObject* Aparameter, bool Aown) {
    replaceParameter(m_parameter1, m_ownParameter1, Aparameter, Aown);
}

void TParameters::setParameter2(TObject* Aparameter, bool Aown) {
    replaceParameter(m_parameter2, m_ownParameter2, Aparameter, Aown);
}

} // namespace vx
