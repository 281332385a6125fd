#pragma once

// The noise constants: our own XML document (docs/sonic-constants.md) kept as its element
// tree, and the look-ups every query of the binding makes into it. A missing table, row or
// attribute answers 0, an empty text or nil.

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/UXMLTag.h"
#include "morvex/generic/GenericObject.h"
#include "morvex/morvex.h"

namespace vx::morvex {

class TMvxSonicConstants : public TMvxGenericObject {
public:
    explicit TMvxSonicConstants(std::unique_ptr<TXMLTag> Aroot);
    // The table element of that name, null when the document has none.
    const TXMLTag* table(std::string_view Aname) const;

private:
    std::unique_ptr<TXMLTag> m_root;
};

// The parsed document, or nil when the bytes are no valid constants document.
std::shared_ptr<TMvxSonicConstants> parseSonicConstants(std::string_view Abytes);

namespace sonic {

const TXMLTag* table(MvxRef Aself, std::string_view Atable);
// Row Aindex (from 0) of a table.
const TXMLTag* row(MvxRef Aself, std::string_view Atable, int32_t Aindex);
// The row whose integer "name" is Aname, and its index (-1 when none).
const TXMLTag* rowNamed(MvxRef Aself, std::string_view Atable, int32_t Aname);
int32_t indexNamed(MvxRef Aself, std::string_view Atable, int32_t Aname);
// The Aindex-th child element called Atag.
const TXMLTag* childAt(const TXMLTag* Aparent, std::string_view Atag, int32_t Aindex);
int32_t count(const TXMLTag* Aparent);
int32_t count(const TXMLTag* Aparent, std::string_view Atag);

int32_t asInt(const TXMLTag* Atag, std::string_view Aattr);
double asFloat(const TXMLTag* Atag, std::string_view Aattr);
MvxRef asText(const TXMLTag* Atag, std::string_view Aattr);
// A colour written "#RRGGBB", as an opaque engine colour.
MvxRef asColor(const TXMLTag* Atag, std::string_view Aattr);
// Lists of numbers written with blanks between them.
MvxRef asIntArray(const TXMLTag* Atag, std::string_view Aattr);
MvxRef asFloatArray(const TXMLTag* Atag, std::string_view Aattr);
double listAt(const TXMLTag* Atag, std::string_view Aattr, int32_t Aindex);
int32_t listHas(const TXMLTag* Atag, std::string_view Aattr, int32_t Avalue);

// Look-ups across tables.
MvxRef limitGuideLabel(MvxRef Aself, int32_t AimmissionLimitIndex);
MvxRef limitCategoryLabel(MvxRef Aself, int32_t AimmissionLimitIndex, int32_t AcategoryIndex);
int32_t limitFor(MvxRef Aself, int32_t AbuildingCategoryName, int32_t AguideName);

} // namespace sonic

} // namespace vx::morvex
