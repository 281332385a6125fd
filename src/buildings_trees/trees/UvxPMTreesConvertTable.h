#pragma once

// The translation of the tree types named by the data (species) into tree models of the
// resources, with a default height per type. Every tree source and every tree group has one.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "core/UDBSort.h"
#include "core/UStrUtils.h"
#include "project/UvxPMObject.h"

namespace vx {

class TXMLTag;

// Tree type names are kept in 8-bit text of at most this many characters.
inline constexpr size_t TREE_TYPE_MAX = 40;

// An 8-bit text with its length byte in front, as the entries store their type and model.
template <size_t N>
struct TShortText {
    uint8_t length;
    char text[N];

    std::string_view view() const { return {text, length}; }
    // The text in the program's 8-bit code page, cut to N characters.
    void set(std::string_view Autf8) {
        const std::string ansi = stringToAnsi(Autf8);
        length = static_cast<uint8_t>(std::min(ansi.size(), N));
        std::memcpy(text, ansi.data(), length);
    }
    std::string get() const { return ansiToString(view()); }
};

using TvxPMTreeType = TShortText<TREE_TYPE_MAX>;

struct TvxPMTreesConvertTableData {
    TvxPMTreeType typ;
    TShortText<RESOURCE_ID_MAX> rid;
    bool heightDefined;
    double height;
};
using PvxPMTreesConvertTableData = TvxPMTreesConvertTableData*;

// Accepts or refuses an entry found by a lookup.
using TvxPMTreesConvertTableEntryCheckFunction =
    std::function<bool(const TvxPMTreesConvertTableData& Aentry)>;

// The entries sorted byte by byte on their type, each type once.
class TvxPMTreesConvertTableDB : public TDBAbstractSortShortString {
    VX_CLASS(TvxPMTreesConvertTableDB)
public:
    TvxPMTreesConvertTableDB();

    const void* getItemKey(const void* Aitem) const override { return Aitem; }
    PvxPMTreesConvertTableData getEntry(int32_t Aind) {
        return static_cast<PvxPMTreesConvertTableData>(getItem(Aind));
    }
    const TvxPMTreesConvertTableData* getEntry(int32_t Aind) const {
        return static_cast<const TvxPMTreesConvertTableData*>(getItem(Aind));
    }

    // The index of the type's entry, made with every other field zero when it is new.
    int32_t addEntry(std::string_view Atype);
    void setHeight(int32_t Aind, double Aheight);
    // A new model drops the height; update takes it from the model.
    void setRid(int32_t Aind, std::string_view Arid);
    int32_t searchIndex(std::string_view Atype) const override;
};

class TvxPMTreesConvertTable : public TvxPMObject {
    VX_CLASS(TvxPMTreesConvertTable)
public:
    // Heights closer than this are the same height.
    static constexpr double HEIGHT_EPS = 1e-8;

    void reset() override;

    int32_t getEntryCount() const { return m_entries.maxind(); }
    // Some entry names a resource: only those are written, so a table without one writes nothing.
    bool hasSavedEntries() const;
    PvxPMTreesConvertTableData getEntry(int32_t Aind) { return m_entries.getEntry(Aind); }
    const TvxPMTreesConvertTableData* getEntry(int32_t Aind) const { return m_entries.getEntry(Aind); }
    int32_t searchIndex(std::string_view Atype) const { return m_entries.searchIndex(Atype); }

    int32_t addEntry(std::string_view Atype);
    void deleteEntry(int32_t Aind);
    void setHeight(int32_t Aind, double Aheight);
    void setRid(int32_t Aind, std::string_view Arid);
    // The entry of Atype; null when there is none or Acheck refuses it.
    const TvxPMTreesConvertTableData*
    get(std::string_view Atype, const TvxPMTreesConvertTableEntryCheckFunction& Acheck = nullptr) const;
    // The types in table order joined by Aseparator, without those Aexcept holds.
    std::string getTypes(char Aseparator, const TvxPMTreesConvertTable* Aexcept) const;
    // Becomes equal to Atable, marking changed only where something changes.
    void assign(const TvxPMTreesConvertTable& Atable);
    // Copies the entries of types this table lacks, then update.
    void add(const TvxPMTreesConvertTable& Atable);
    // Entries without a height take the height of their model, 0 where it has none.
    void update();

    // One "d" per entry with a model: "name", "rid" and "height" when defined.
    void save(TXMLTag& Axmltag);
    void load(const TXMLTag& Axmltag);

private:
    // Inserts a copy of Aentry at its place.
    void insertCopy(const TvxPMTreesConvertTableData& Aentry);

    TvxPMTreesConvertTableDB m_entries;
};

} // namespace vx
