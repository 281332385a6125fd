#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/UDBAbstract.h"
#include "core/UDBArrays.h"
#include "core/UDBSort.h"

namespace vx {

class TResourceManager;

// One line family of a hatch pattern, in pattern units.
struct TDXFPatLineData {
    double anglet;  // degrees
    double originx; // a point the lines pass through
    double originy;
    double deltax; // offset to the next line, along and across the line's direction
    double deltay;
    TDBFloat* strich; // dash lengths: positive drawn, negative gap, 0 a dot

    void init(double Aanglet, double Aoriginx, double Aoriginy, double Adeltax, double Adeltay);
    void done();
};
using PDXFPatLineData = TDXFPatLineData*;

class TDXFPatLine : public TDBAbstract {
    VX_CLASS(TDXFPatLine)
public:
    explicit TDXFPatLine(int32_t Aautoinc = 64);
    ~TDXFPatLine() override;
    void resetItem(void* Aitem) override { static_cast<PDXFPatLineData>(Aitem)->done(); }

    int32_t add(double Aanglet, double Aoriginx, double Aoriginy, double Adeltax, double Adeltay);
    PDXFPatLineData getItemData(int32_t Aind) { return static_cast<PDXFPatLineData>(getItem(Aind)); }
};

// A hatch pattern of one fill style (1 to 8), read from the program's pattern texts.
struct TDXFPatData {
    int32_t fillstyle;
    char* name;
    TDXFPatLine* lines;

    // False when the fill style has no pattern text in Aresources or the text cannot be read.
    bool init(int32_t Afillstyle, TResourceManager& Aresources);
    void done();
};
using PDXFPatData = TDXFPatData*;

// The patterns a writer used so far, by fill style; each is read once from the pattern
// texts of Aresources.
class TDXFPat : public TDBAbstractSortInt {
    VX_CLASS(TDXFPat)
public:
    explicit TDXFPat(TResourceManager& Aresources, int32_t Aautoinc = 64);
    ~TDXFPat() override;
    void resetItem(void* Aitem) override { static_cast<PDXFPatData>(Aitem)->done(); }

    // The pattern of a fill style, read on first use; false (and null) when there is none.
    // A failure is not remembered.
    bool getPAT(int32_t Afillstyle, PDXFPatData& pat);
    // The resource id of a fill style's pattern text; empty for any other number.
    static std::string_view resourceId(int32_t Afillstyle);
    // Reads the pattern notation (a "*name, description" line, then one line per line
    // family: angle, origin x, y, offset x, y, dashes...) into Apat.
    static void parse(std::string_view Atext, TDXFPatData& Apat);

private:
    TResourceManager& m_resources;
};

} // namespace vx
