#pragma once

#include <memory>

#include "geometry/UDBOutlineAbstract.h"

namespace vx {

class TClipperPolygon;
class TDBOutlines;

// Exact intersection of closed outlines through the engine's polygon sets. The results
// carry no point flags; pieces and holes come as the engine gives them (holes reversed
// and marked). Every engine object made here is freed before returning.
class TDBOutlineClipperCutter {
public:
    TDBOutlineClipperCutter() = delete;

    // The single result outline; null for none or several.
    static std::unique_ptr<TDBOutlineAbstract> clip(const TClipperPolygon& Aa, const TClipperPolygon& Ab,
                                                    TDBOutlineClass AoutlineClass);
    static std::unique_ptr<TDBOutlineAbstract>
    clip(const TDBOutlineAbstract& Aa, const TDBOutlineAbstract& Ab, TDBOutlineClass AoutlineClass);
    static std::unique_ptr<TDBOutlineAbstract> clip(const TDBOutlineAbstract& Aa, const TFloat2d& Amin,
                                                    const TFloat2d& Amax, TDBOutlineClass AoutlineClass);
    // Every result outline appended to outlines.
    static void clip(const TClipperPolygon& Aa, const TClipperPolygon& Ab, TDBOutlineClass AoutlineClass,
                     TDBOutlines& outlines);
    static void clip(const TDBOutlineAbstract& Aa, const TDBOutlineAbstract& Ab,
                     TDBOutlineClass AoutlineClass, TDBOutlines& outlines);
    static void clip(const TDBOutlineAbstract& Aa, const TFloat2d& Amin, const TFloat2d& Amax,
                     TDBOutlineClass AoutlineClass, TDBOutlines& outlines);
};

} // namespace vx
