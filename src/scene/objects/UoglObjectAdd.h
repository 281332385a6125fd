#pragma once

#include <cstdint>

#include "core/UBBox.h"
#include "core/UDBSort.h"
#include "core/UUtilsMatrix.h"

namespace vx {

class ToglObject;
class ToglVerticesMap;

// Appends to a destination mesh the primitives of a source mesh that reach into a plan
// box (the box's heights play no part). Primitives are copied whole, never clipped. The
// destination items made for the source's items are kept across calls, so that repeated
// adds (one per instance, say) fill the same items.
class ToglObjectAdd : public TObject {
    VX_CLASS(ToglObjectAdd)
public:
    ToglObjectAdd(const ToglObject* Asource = nullptr, ToglObject* Adestination = nullptr,
                  const TBBox3d& Abound = TBBox3d{});

    // With AallowCompleteAdd, a source lying wholly inside the box in plan is appended
    // as it is, unused vertices included.
    void add(bool AallowCompleteAdd);
    // The same for the source moved by Amatrix.
    void add(const TMatrix& Amatrix, bool AallowCompleteAdd);

private:
    // Which of the box tests the source's plan box passes: none, partly, wholly inside.
    enum class TOverlap { None, Partly, Inside };
    TOverlap overlap(const TBBox3d& Asource) const;
    // Copies the primitives that reach into the box; Amatrix may be null.
    void addPrimitives(const TMatrix* Amatrix);
    // The destination item for source item Aitem, made on first need.
    int32_t destinationItem(int32_t Aitem);

    const ToglObject* m_source;
    ToglObject* m_destination;
    TDBSortIntIntMap m_finds;
    TBBox3d m_bound;
};

} // namespace vx
