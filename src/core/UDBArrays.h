#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/UDBAbstract.h"
#include "platform/Guid.h"

namespace vx {

class TDBSortIntIntMap;
class TXMLTag;

// Unsorted 32-bit integers in insertion order, often indices into other lists.
class TDBInt : public TDBAbstract {
    VX_CLASS(TDBInt)
public:
    explicit TDBInt(int32_t Aautoinc = 64);

    int32_t add(int32_t Aint) { return addItem(&Aint); }
    void add(const TDBInt& Avalues);
    int32_t getItemData(int32_t Aind) const { return *static_cast<const int32_t*>(getItem(Aind)); }
    void setItemData(int32_t Aind, int32_t Adata) { *static_cast<int32_t*>(getItem(Aind)) = Adata; }

    // First index holding the value, 0 when none.
    int32_t search(int32_t Aint) const;
    bool contains(int32_t Aint) const { return search(Aint) > 0; }
    // The smallest / largest index at which one of the values stands first; 0 when none does.
    int32_t searchMin(std::span<const int32_t> Aints) const;
    int32_t searchMax(std::span<const int32_t> Aints) const;
    // Keeps the stored indices valid once their target list lost items: Amap pairs every
    // removed index with the one to use instead.
    void updateDeletedIndices(const TDBSortIntIntMap& Amap);

    // One child "d" per value with the attribute "id".
    void save(TXMLTag& Axmltag) const;
    // Appends the "id" of every child "d" (0 when absent); other children are ignored.
    void load(const TXMLTag& Axmltag);
    // The values in decimal joined by Aseparator.
    std::string getAsLine(char Aseparator) const;
};

// Unsorted doubles in insertion order.
class TDBFloat : public TDBAbstract {
    VX_CLASS(TDBFloat)
public:
    explicit TDBFloat(int32_t Aautoinc = 64);

    int32_t add(double Avalue) { return addItem(&Avalue); }
    void add(const TDBFloat& Avalues);
    double* getItemData(int32_t Aind) { return static_cast<double*>(getItem(Aind)); }
    const double* getItemData(int32_t Aind) const { return static_cast<const double*>(getItem(Aind)); }
    // Some value lies closer than Aeps to Avalue.
    bool contains(double Avalue, double Aeps) const;

    // Appends the numbers of the attribute "values" ("1.5; 2; 3"); the array is not cleared.
    virtual void load(const TXMLTag& Axmltag);
    // Sets "values" to all values (8 decimals) joined by "; "; an empty array writes nothing.
    virtual void save(TXMLTag& Axmltag) const;

    // Growth step, count, then each value as the stream's float (double, or extended on
    // "STRM" streams).
    void writeToStream(TDataStreamInterface& Astream) const override;
    // Appends the stored values.
    void loadFromStream(TDataStreamInterface& Astream) override;
    // Writes the values as pairs into a new text file in the default code page: two lines
    // and an empty line per pair; a last unpaired value is left out. True when written.
    bool writeAsIntervals(const std::string& Afilename) const;
};

// Unsorted GUIDs in insertion order.
class TDBGuid : public TDBAbstract {
    VX_CLASS(TDBGuid)
public:
    explicit TDBGuid(int32_t Aautoinc = 64);

    int32_t add(const TGUID& Aguid) { return addItem(&Aguid); }
    // 0 when the GUID is present already, else add.
    int32_t addUnique(const TGUID& Aguid);
    const TGUID* getItemData(int32_t Aind) const { return static_cast<const TGUID*>(getItem(Aind)); }
    int32_t search(const TGUID& Aguid) const;
    bool contains(const TGUID& Aguid) const { return search(Aguid) > 0; }
    // Deletes every occurrence.
    void deleteGuid(const TGUID& Aguid);
    // All GUIDs in the registry form with braces, joined by ", ".
    std::string getInfo() const;

    // One child "d" per GUID with the attribute "id".
    void save(TXMLTag& Axmltag) const;
    // Appends the "id" of every child "d"; other children are ignored.
    void load(const TXMLTag& Axmltag);
};

// Texts in insertion order; every item owns its copy.
class TDBStrings : public TDBAbstract {
    VX_CLASS(TDBStrings)
public:
    explicit TDBStrings(int32_t Aautoinc = 64);
    ~TDBStrings() override;

    void resetItem(void* Aitem) override;
    // Appends copies of the texts of Asource (a TDBStrings; other arrays add nothing); the
    // array is not cleared first.
    void assign(const TDBAbstract& Asource) override;

    int32_t add(std::string_view Astring);
    std::string_view getString(int32_t Aind) const { return *static_cast<const char* const*>(getItem(Aind)); }
    void setString(int32_t Aind, std::string_view Astring);

    // First index whose text equals Astring exactly, 0 when none.
    int32_t getIndex(std::string_view Astring) const;
    bool hasString(std::string_view Astring) const { return getIndex(Astring) > 0; }
    // The same with both texts upper-cased (ASCII letters).
    int32_t getIndexUpper(std::string_view Astring) const;
    // Deletes every text equal to Astring.
    void deleteString(std::string_view Astring);
    // Astring is not empty and occurs inside a stored text.
    bool stringHasPartial(std::string_view Astring) const;
    // Length of the longest text in UTF-16 code units.
    int32_t getMaxLength() const;
    // The texts joined by ", ".
    std::string apStrings() const;
    std::string getAsLine(char Aseparator) const;
    // Appends the pieces of Astring between "," (each trimmed of blanks and control
    // characters), after reset when Areset; an empty Astring appends one empty text.
    void setStrings(std::string_view Astring, bool Areset);

    // One child "text" per text, holding it as its content.
    void save(TXMLTag& Axmltag) const;
    // Appends the content of every child "text"; other children are ignored.
    void load(const TXMLTag& Axmltag);

    // Growth step, count, then each text as the stream's string (UTF-16, or 8-bit on "STRM"
    // streams).
    void writeToStream(TDataStreamInterface& Astream) const override;
    // Appends the stored texts.
    void loadFromStream(TDataStreamInterface& Astream) override;

private:
    std::string joined(std::string_view Aseparator) const;
};

} // namespace vx
