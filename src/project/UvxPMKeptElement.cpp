#include "project/UvxPMKeptElement.h"

namespace vx {

void TvxPMKeptElement::keep(const TXMLTag& Aelement) {
    m_holder.deleteChilds();
    m_holder.copyChild(Aelement);
}

void TvxPMKeptElement::writeBack(TXMLTag& Atarget) const {
    const TXMLTag* kept = getElement();
    if (!kept)
        return;
    // Attributes the writer has already set (a container's name) are replaced, not doubled.
    for (int32_t i = 0; i < kept->getParamCount(); ++i)
        Atarget.setParam(kept->getParamIdAt(i), kept->getParamValueAt(i));
    Atarget.m_plaintext = kept->m_plaintext;
    for (int32_t i = 0; i < kept->getChildCount(); ++i)
        Atarget.copyChild(*kept->getChildAt(i));
}

} // namespace vx
