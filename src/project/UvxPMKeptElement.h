#pragma once

// An XML element kept exactly as it was read, for data this build cannot interpret: it is
// written back unchanged, so a save never loses what a later build (or another program)
// put into the file.

#include <memory>

#include "core/UXMLTag.h"

namespace vx {

class TvxPMKeptElement {
public:
    bool hasElement() const { return m_holder.getChildCount() > 0; }
    const TXMLTag* getElement() const { return hasElement() ? m_holder.getChildAt(0) : nullptr; }
    // Keeps a copy of Aelement (attributes, text and children), replacing any earlier one.
    void keep(const TXMLTag& Aelement);
    // Gives Atarget the kept attributes, text and children.
    void writeBack(TXMLTag& Atarget) const;
    void clear() { m_holder.deleteChilds(); }

private:
    TXMLTag m_holder;
};

} // namespace vx
