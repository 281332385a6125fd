// Reads arbitrary bytes as XML and makes a circle or ring profile of every element, as the
// object libraries' profile elements are read. Whatever the attributes say, a profile is
// one outline of a bounded number of points: a circle of n + 1 points or a ring of
// 2 (n + 1) + 1 (one fewer when its ends meet), with n between 3 and the builder's bound.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "geometry/UDBOutlineAbstract.h"
#include "geometry/UDBOutlines.h"
#include "scene/graph/UModeller.h"

namespace {

using namespace vx;

void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

void checkProfile(const TXMLTag& Atag) {
    const std::unique_ptr<TDBOutlines> profile = TModeller::getProfilsArc(Atag);
    check(profile && profile->maxind() == 1);
    const int32_t points = static_cast<const TDBOutlineAbstract*>(profile->getObject(1))->count();
    const bool circle = points <= TModeller::MAX_PROFILE_SEGMENTS + 1;
    // A ring whose inner end already meets the outer start (a wall lost in the rounding of
    // a huge radius) is closed without a repeated point.
    const int32_t n = circle ? points - 1 : points / 2 - 1;
    check(n >= 3 && n <= TModeller::MAX_PROFILE_SEGMENTS);
    check(circle ? points == n + 1 : points == 2 * (n + 1) || points == 2 * (n + 1) + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    TDataStreamHeap stream(Adata, static_cast<int64_t>(Asize), 0);
    TXMLFile doc;
    if (!doc.load(stream, DECODING_UTF8, ENCODING_WESTERN) || !doc.hasRoot())
        return 0;
    const std::function<void(const TXMLTag&, int)> walk = [&](const TXMLTag& Atag, int Adepth) {
        checkProfile(Atag);
        if (Adepth < 64)
            for (int32_t i = 0; i < Atag.getChildCount(); ++i)
                walk(*Atag.getChildAt(i), Adepth + 1);
    };
    walk(*doc.getRoot(), 0);
    return 0;
}
