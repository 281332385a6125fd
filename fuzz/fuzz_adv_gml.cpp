// Reads arbitrary bytes as ADV GML. A refused input says why; every feature delivered holds
// finite coordinates, rings of at least three corners without a repeated closing corner,
// lines of at least two points, and trimmed, non-empty attribute values.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "morvex/adv/ADVReader.h"

namespace {

// Aborts rather than using assert, so a broken rule still stops the run when NDEBUG is defined,
// and libFuzzer records the input as a crash.
void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

bool finite(const MvxPoint2& Ap) {
    return std::isfinite(Ap.x) && std::isfinite(Ap.y);
}
bool finite(const MvxPoint3& Ap) {
    return std::isfinite(Ap.x) && std::isfinite(Ap.y) && std::isfinite(Ap.z);
}
// Compares exactly, without a tolerance: corners that differ in the last bit count as different.
// NaN never equals itself, so a NaN corner gets past this test and is left to finite().
bool same(const MvxPoint2& Aa, const MvxPoint2& Ab) {
    return Aa.x == Ab.x && Aa.y == Ab.y;
}
bool same(const MvxPoint3& Aa, const MvxPoint3& Ab) {
    return Aa.x == Ab.x && Aa.y == Ab.y && Aa.z == Ab.z;
}

// P selects the 2D or 3D overloads of same() and finite(). The size is checked first because
// front() and back() are undefined on an empty chain.
template <class P>
void checkChains(const std::vector<std::vector<P>>& Achains, bool Arings) {
    for (const auto& chain : Achains) {
        check(chain.size() >= (Arings ? 3u : 2u));
        if (Arings)
            check(!same(chain.front(), chain.back()));
        for (const P& p : chain)
            check(finite(p));
    }
}

// Emptiness comes first, since front() and back() need a character. Just spaces and newlines count
// as untrimmed; a tab at either end passes.
void checkValue(const std::string& Avalue) {
    check(!Avalue.empty());
    check(Avalue.front() != ' ' && Avalue.back() != ' ' && Avalue.front() != '\n' && Avalue.back() != '\n');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    for (const bool all : {false, true}) {
        size_t delivered = 0;
        vx::morvex::TAdvFault fault;
        // The checks sit in the callback, so features delivered before a later refusal are checked
        // too.
        const bool read = vx::morvex::readAdvMemory(
            reinterpret_cast<const char*>(Adata), Asize, all,
            [&](vx::morvex::TAdvFeature& Afeature) {
                ++delivered;
                check(!Afeature.type.empty());
                const vx::morvex::TAdvGeometry& g = Afeature.geometry;
                checkChains(g.polygons2D, true);
                checkChains(g.polygons3D, true);
                checkChains(g.polylines2D, false);
                checkChains(g.polylines3D, false);
                for (const MvxPoint2& p : g.points2D)
                    check(finite(p));
                for (const MvxPoint3& p : g.points3D)
                    check(finite(p));
                for (const auto& [name, value] : Afeature.texts) {
                    check(!name.empty());
                    checkValue(value);
                }
                for (const auto& [name, value] : Afeature.ints)
                    check(!name.empty() && std::to_string(value).size() > 0);
            },
            fault);
        // Zero is accepted for line and column; the reason must have text.
        if (!read)
            check(!fault.why.empty() && fault.line >= 0 && fault.column >= 0);
        // The check pass reads the same input to the same end.
        vx::morvex::TAdvFault again;
        // With {} in place of the callback, just the result is compared, not the two faults.
        check(vx::morvex::readAdvMemory(reinterpret_cast<const char*>(Adata), Asize, all, {}, again) == read);
        (void)delivered;
    }
    return 0;
}
