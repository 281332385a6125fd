#include "core/UUtils.h"

#include <sys/mman.h>

namespace vx {

double power(double Ax, int32_t An) {
    if (An < 0)
        // Negate in 64 bits: -INT32_MIN does not fit an int32_t.
        return 1.0 / power(Ax, static_cast<int32_t>(-(static_cast<int64_t>(An) + 1))) / Ax;
    if (An == 0)
        return 1.0;
    if (An == 1)
        return Ax;
    if (An % 2 != 0)
        return Ax * power(Ax, An - 1);
    const double half = power(Ax, An / 2);
    return half * half;
}

void adviseHugePages(void* Ablock, size_t Asize) {
    constexpr uintptr_t hugePage = uintptr_t{2} << 20;
    if (Asize < 4 * hugePage)
        return;
    // Only whole huge pages inside the block: the advice must not reach a neighbour.
    const auto start = reinterpret_cast<uintptr_t>(Ablock);
    const uintptr_t first = (start + hugePage - 1) & ~(hugePage - 1);
    const uintptr_t last = (start + Asize) & ~(hugePage - 1);
    if (last > first)
        (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

int32_t getBitMask(std::span<const bool> Abools) {
    uint32_t mask = 0;
    for (size_t i = 0; i < Abools.size(); ++i)
        if (Abools[i])
            mask += 1u << (i % 32);
    return static_cast<int32_t>(mask);
}

TGUID newGuid() {
    TGUID guid;
    if (!createGuid(guid))
        return GUID_NULL;
    return guid;
}

} // namespace vx
