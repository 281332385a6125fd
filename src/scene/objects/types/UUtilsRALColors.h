#pragma once

#include <cstdint>
#include <string_view>

#include "core/UDBSort.h"

namespace vx {

// One colour of the RAL standard. The record owns its name (UTF-8, zero-terminated).
struct TUtilsRALColorsData {
    int32_t code;  // the RAL number, such as 1000
    int32_t color; // integer colour, read by callers with their own byte-order flag
    char* name;
};
using PUtilsRALColorsData = TUtilsRALColorsData*;

// The RAL colours of the program's resource "RALCOLORS", sorted by number. One table exists
// per process, loaded on first use and never reloaded.
class TUtilsRALColors : public TDBAbstractSortInt {
    VX_CLASS(TUtilsRALColors)
public:
    TUtilsRALColors();
    ~TUtilsRALColors() override;

    // The process-wide table, loaded from the resources on the first call.
    static TUtilsRALColors& getRALColors();

    // The colour of a RAL number; false (Acolor untouched) when the table lacks it.
    bool getColor(int32_t Acode, int32_t& Acolor) const;
    PUtilsRALColorsData getItemData(int32_t Aind) { return static_cast<PUtilsRALColorsData>(getItem(Aind)); }
    // Fills the table from "RALCOLORS"; a missing resource leaves it empty.
    void loadFromResource();
    // Fills the table from the text of such a resource: one colour a line, number, one
    // separator, colour ("$" hexadecimal or decimal), one separator, name.
    void loadFromStream(TDataStreamInterface& Astream) override;
    // Adds one colour in number order; a number already present keeps its first colour.
    void addColor(int32_t Acode, int32_t Acolor, std::string_view Aname);

    void resetItem(void* Aitem) override;
};

} // namespace vx
