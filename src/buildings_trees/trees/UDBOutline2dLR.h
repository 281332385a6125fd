#pragma once

// Axis lines of forest bands: every vertex carries the offsets of the band's two edges,
// both measured along the axis's left normal (positive to the left, negative to the right).

#include <cstdint>
#include <string>

#include "geometry/UDBOutline2dAbstract.h"

namespace vx {

class TDBOutlines;

struct TDBOutline2dLRData {
    TFloat2d vertex;
    int32_t flag;
    int32_t reserved;
    double left;
    double right;
};

class TDBOutline2dLR : public TDBOutline2dAbstract {
    VX_CLASS(TDBOutline2dLR)
public:
    explicit TDBOutline2dLR(int32_t Aautoinc = OUTLINE_AUTOINC);

    TDBOutline2dLRData* getItemData(int32_t Aind) { return static_cast<TDBOutline2dLRData*>(getItem(Aind)); }
    const TDBOutline2dLRData* getItemData(int32_t Aind) const {
        return static_cast<const TDBOutline2dLRData*>(getItem(Aind));
    }
    TFloat2d* getItemFloat2dData(int32_t Aind) override { return &getItemData(Aind)->vertex; }
    int32_t getItemFlagData(int32_t Aind) const override { return getItemData(Aind)->flag; }
    void setItemFlagData(int32_t Aind, int32_t Aflag) override { getItemData(Aind)->flag = Aflag; }

    using TDBOutlineAbstract::add;
    void add(const TFloat2d& Avertex, double Aleft, double Aright, int32_t Aflag);
    // A vertex of a band without width.
    void add(const TFloat2d& Avertex, int32_t Aflag) override { add(Avertex, 0.0, 0.0, Aflag); }
    // A vertex without its offsets would break the band: nothing is inserted.
    void insert(int32_t, const TFloat2d&, int32_t) override {}

    // Reads the axis lines of a TXT-LR file into outlines: one vertex per line as x, y, left
    // and right (y before x without Axy); an empty line ends an axis line. Lines whose x or
    // y holds no number are left out and counted in one warning. The file's error code, or
    // 13 when its text cannot be parsed.
    static int32_t loadOutlinesTXTLR(const std::string& Afilename, bool Axy, TDBOutlines& outlines);
};

} // namespace vx
