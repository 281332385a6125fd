#pragma once

#include <memory>
#include <vector>

#include "geometry/UDBOutlines.h"

namespace vx {

class TDBOutlineAbstract;

// The outlines as a cut or a test against areas uses them: an area outline that does not
// repeat its first point would otherwise be cut along n - 1 edges, and a point test would
// miss its last edge. Closed copies stand in for such outlines; the others are referred to
// as they are, so the list must not outlive them.
class TClosedOutlines {
public:
    explicit TClosedOutlines(const TDBOutlines& Aoutlines);
    ~TClosedOutlines();
    TClosedOutlines(const TClosedOutlines&) = delete;
    TClosedOutlines& operator=(const TClosedOutlines&) = delete;

    const TDBOutlines& list() const { return m_list; }
    TDBOutlines& list() { return m_list; }

private:
    std::vector<std::unique_ptr<TDBOutlineAbstract>> m_copies;
    TDBOutlines m_list;
};

} // namespace vx
