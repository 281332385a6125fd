/*
 * Passes each change of the records on to the base class and then sets the changed mark without
 * checking whether any record differs, so even a call that alters nothing asks for a new upload.
 */
#include "scene/objects/UoglBufferItems.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglBufferItems, TDBAbstract)

void ToglBufferItems::reset() {
    TDBAbstract::reset();
    m_changed = true;
}

void ToglBufferItems::assign(const TDBAbstract& Asource) {
    TDBAbstract::assign(Asource);
    m_changed = true;
}

void ToglBufferItems::addItems(const void* Aitems, int32_t Amaxind) {
    TDBAbstract::addItems(Aitems, Amaxind);
    m_changed = true;
}

void ToglBufferItems::deleteItem(int32_t Aind) {
    TDBAbstract::deleteItem(Aind);
    m_changed = true;
}

void ToglBufferItems::deleteItems(int32_t AindA, int32_t AindB) {
    TDBAbstract::deleteItems(AindA, AindB);
    m_changed = true;
}

} // namespace vx
