/*
 * Collects outlines for cutting and puts closed copies in place of open ones with two or more
 * points, leaving the source untouched.
 */
#include "exchange/cut/UClosedOutlines.h"

#include "geometry/UDBOutlineAbstract.h"

namespace vx {

TClosedOutlines::TClosedOutlines(const TDBOutlines& Aoutlines) {
    // The originals belong elsewhere and the copies to m_copies, so a list that freed its items
    // would delete them twice.
    m_list.setFree(false);
    for (int32_t i = 1; i <= Aoutlines.maxind(); ++i) {
        TDBOutlineAbstract* outline = Aoutlines.getOutline(i);
        if (!outline)
            continue;
        if (outline->count() >= 2 && !outline->isClosed(OUTLINE_EPS)) {
            if (std::unique_ptr<TDBOutlineAbstract> copy =
                    TDBOutlines::createOutlineFromType(outline->className())) {
                copy->assign(*outline);
                copy->setId(outline->id());
                copy->close();
                outline = copy.get();
                m_copies.push_back(std::move(copy));
            }
        }
        m_list.add(outline);
    }
}

TClosedOutlines::~TClosedOutlines() {
    m_list.clear();
}

} // namespace vx
