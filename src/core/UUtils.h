#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "core/ClassRegistry.h"
#include "platform/Guid.h"

namespace vx {

// The common absolute tolerance of geometric and numeric comparisons; a difference d
// counts as zero when |d| < EPS (strict).
inline constexpr double EPS = 1e-8;
// Bound of a valid value: v is valid when -MAX_VALID <= v <= MAX_VALID (never NaN).
inline constexpr double MAX_VALID = 1.7e308;

inline bool isValidValue(double Avalue) {
    return Avalue >= -MAX_VALID && Avalue <= MAX_VALID;
}

// The range [Alo, Ahi] grown to include [Amin, Amax] (a union), or cut to it (an
// intersection, which may leave Alo > Ahi). Shared by the integer and the double pairs.
template <class T>
constexpr void widenRange(T& Alo, T& Ahi, T Amin, T Amax) {
    if (Amin < Alo)
        Alo = Amin;
    if (Amax > Ahi)
        Ahi = Amax;
}
template <class T>
constexpr void narrowRange(T& Alo, T& Ahi, T Amin, T Amax) {
    if (Amin > Alo)
        Alo = Amin;
    if (Amax < Ahi)
        Ahi = Amax;
}

// A pair of 32-bit integers, mostly an index range [a, b]. Stored raw in record arrays
// and streams: the 8-byte layout is a file format.
struct TIndex2d {
    int32_t a;
    int32_t b;

    void init(int32_t Aind) { a = b = Aind; }
    void init(int32_t Aa, int32_t Ab) {
        a = Aa;
        b = Ab;
    }
    void zero() { a = b = 0; }
    bool isZero() const { return a == 0 && b == 0; }
    bool isEqual(const TIndex2d& Aind) const { return a == Aind.a && b == Aind.b; }
    friend bool operator==(const TIndex2d& Aa, const TIndex2d& Ab) { return Aa.isEqual(Ab); }
    // Number of steps from a to b, not the number of indices. Wraps like 32-bit
    // arithmetic instead of overflowing, e.g. for the empty range [INT32_MAX, INT32_MIN].
    int32_t diam() const { return static_cast<int32_t>(static_cast<uint32_t>(b) - static_cast<uint32_t>(a)); }

    // Grows the range to include Aindex (or the range Amin..Amax).
    void maximize(int32_t Aindex) { widenRange(a, b, Aindex, Aindex); }
    void maximize(int32_t Amin, int32_t Amax) { widenRange(a, b, Amin, Amax); }
    void maximize(const TIndex2d& Aind2d) { widenRange(a, b, Aind2d.a, Aind2d.b); }
    // Intersection with Aindex (or Amin..Amax); may leave a > b, an empty range.
    void minimize(int32_t Aindex) { narrowRange(a, b, Aindex, Aindex); }
    void minimize(int32_t Amin, int32_t Amax) { narrowRange(a, b, Amin, Amax); }
    void minimize(const TIndex2d& Aind2d) { narrowRange(a, b, Aind2d.a, Aind2d.b); }
    // Clamps each end into Amin..Amax (raised first, then lowered).
    void trim(int32_t Amin, int32_t Amax) {
        if (a < Amin)
            a = Amin;
        if (a > Amax)
            a = Amax;
        if (b < Amin)
            b = Amin;
        if (b > Amax)
            b = Amax;
    }
    // Widens the range by one step at each end that is not yet at its limit.
    void inflate(int32_t Amin, int32_t Amax) {
        if (a > Amin)
            --a;
        if (b < Amax)
            ++b;
    }
    // Extends the range by an index adjacent to one of its ends; false (and unchanged) otherwise.
    // Compared in 64 bits: a - 1 and b + 1 must not overflow at the ends of the type.
    bool tryAdd(int32_t Aind) {
        if (int64_t{Aind} == int64_t{a} - 1) {
            a = Aind;
            return true;
        }
        if (int64_t{Aind} == int64_t{b} + 1) {
            b = Aind;
            return true;
        }
        return false;
    }
};
static_assert(sizeof(TIndex2d) == 8 && std::is_trivially_copyable_v<TIndex2d>);

using TDouble2 = std::array<double, 2>;
using TDouble3 = std::array<double, 3>;
using TDouble8 = std::array<double, 8>;
using TDouble16 = std::array<double, 16>;
using TOpenFloatArray = std::vector<double>;
using TOpenIntegerArray = std::vector<int32_t>;
using PFloat = double*;
using PInt32 = int32_t*;
// An OpenGL viewport: x, y, width, height.
using TglArrayi4 = std::array<int32_t, 4>;
// A plane equation a·x + b·y + c·z + d = 0.
using TglClipPlane = std::array<double, 4>;
using PHashValue = uint32_t*;
// Unbounded views of raw memory, used only through the pointer.
using TByteArray = uint8_t[];
using PByteArray = uint8_t*;
using TIntegerArray = int32_t[];
using PIntegerArray = int32_t*;

// Reports a status text and a percentage.
using TProgressInfoProc = std::function<void(const std::string& Ainfo, int32_t Apercent)>;
using TObjectProc = std::function<void()>;

// Ax to the power An by repeated squaring; An = 0 gives 1 (also for Ax = 0). A negative
// An gives 1 / Ax^|An|, the usual extension.
double power(double Ax, int32_t An);

// Asks the system to back a large, freshly allocated block with huge pages, so that filling
// it takes a fault per 2 MB instead of per 4 KB; small blocks and refusals change nothing.
void adviseHugePages(void* Ablock, size_t Asize);

// Sum of 2^i over the true elements (i from 0); the shift count wraps at 32, so only the
// first 32 elements are meaningful.
int32_t getBitMask(std::span<const bool> Abools);
inline int32_t getBitMask(std::initializer_list<bool> Abools) {
    return getBitMask(std::span<const bool>(Abools.begin(), Abools.size()));
}

// A new GUID from the platform generator; the all-zero GUID when the generator fails.
TGUID newGuid();

// Bitwise equality of two 8-byte values, compared as two 32-bit halves (so 0.0 and -0.0
// differ and a NaN equals its own copy).
template <class T>
requires(sizeof(T) == 8 && std::is_trivially_copyable_v<T>) bool isEqualPair(const T& Aa, const T& Ab) {
    uint32_t ha[2];
    uint32_t hb[2];
    std::memcpy(ha, &Aa, 8);
    std::memcpy(hb, &Ab, 8);
    return ha[0] == hb[0] && ha[1] == hb[1];
}

} // namespace vx
