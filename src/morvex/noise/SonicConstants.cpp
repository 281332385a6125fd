/*
 * Loads an XML document of noise constants from an engine stream and answers look-ups into its
 * element tree. sonicConstantsTryLoad reads the rest of the stream, parseSonicConstants checks the
 * document and hands its tree to a TMvxSonicConstants, and the handle table gives out the
 * reference. The sonic functions turn that reference back into the tree and go from table to row
 * to child, ending in a converter such as asInt or asText. Null passes along that chain, so
 * callers need no tests in between. Comments must be dropped before rows are counted or indexed.
 */
#include "morvex/noise/SonicConstants.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrNumbers.h"
#include "core/UXMLFile.h"
#include "morvex/Arrays.h"
#include "morvex/HandleTable.h"
#include "morvex/Values.h"
#include "morvex/catalogue/noise_services.h"
#include "morvex/catalogue/noise_tags.h"
#include "morvex/catalogue/values_services.h"

namespace vx::morvex {

namespace {

// Both are compared as text, so a version written "1.0" is refused.
constexpr std::string_view kRoot = "sonic";
constexpr std::string_view kVersion = "1";

// Attributes that hold words rather than numbers.
bool isTextAttribute(std::string_view Atable, std::string_view Aattr) {
    // An attribute not named here must read as numbers, so a new text attribute has to be added or
    // validElement refuses the document. The comparison minds case, which is why "label" is listed
    // beside the ending "Label".
    if (Aattr == "label" || Aattr == "pin" || Aattr == "id" || Aattr.ends_with("Label"))
        return true;
    // Rail and tram categories are named by their codes.
    return (Atable == "railCategories" || Atable == "tramCategories") &&
           (Aattr == "name" || Aattr == "alias");
}

// Splits at blanks alone, so "1 2.5" gives 1 and 2.5. An empty text gives an empty list and counts
// as valid.
std::vector<double> numbers(std::string_view Atext, bool& valid) {
    std::vector<double> values;
    valid = true;
    for (size_t at = Atext.find_first_not_of(' '); at != std::string_view::npos;
         at = Atext.find_first_not_of(' ', at)) {
        // The last number has no blank after it, and find then gives npos, cut here to the text's
        // size. In "63 125" the tokens end at 2 and 6.
        const size_t end = std::min(Atext.find(' ', at), Atext.size());
        const std::string_view token = Atext.substr(at, end - at);
        at = end;
        double value = 0.0;
        if (!tryStrToFloat(token, value))
            valid = false;
        // An unreadable token still takes a place, so the numbers after it keep their index.
        values.push_back(value);
    }
    return values;
}

// Six digits are required: "#1A2B3C" passes, "#FFF" does not.
bool isColor(std::string_view Atext) {
    return Atext.size() == 7 && Atext[0] == '#' &&
           Atext.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string_view::npos;
}

// Every number, list and colour of the element and its children reads as one.
bool validElement(std::string_view Atable, const TXMLTag& Atag) {
    // Atable goes down the recursion unchanged, so the exception for category names also holds for
    // the children of a category.
    for (int32_t i = 0; i < Atag.getParamCount(); ++i) {
        const std::string& attr = Atag.getParamIdAt(i);
        const std::string& value = Atag.getParamValueAt(i);
        bool valid = true;
        if (attr == "rgb")
            valid = isColor(value);
        else if (!isTextAttribute(Atable, attr))
            numbers(value, valid);
        if (!valid)
            return false;
    }
    for (int32_t i = 0; i < Atag.getChildCount(); ++i)
        if (!validElement(Atable, *Atag.getChildAt(i)))
            return false;
    return true;
}

// Comments are kept by the XML reader as elements named "!--": they are no rows.
void dropComments(TXMLTag& Atag) {
    // Runs backwards because a deletion moves the later children down. With a, !--, b, deleting
    // index 1 leaves a at 0, still to be visited.
    for (int32_t i = Atag.getChildCount() - 1; i >= 0; --i)
        if (Atag.getChildAt(i)->m_tagid.starts_with('!'))
            Atag.deleteChild(i);
        else
            dropComments(*Atag.getChildAt(i));
}

// A list attribute as a new engine array of Array's items; nil without a row.
template <class Array>
MvxRef asArray(const TXMLTag* Atag, std::string_view Aattr) {
    // Nil stands for a missing element; an element whose list is empty gives an empty array
    // instead.
    if (!Atag)
        return 0;
    auto array = std::make_shared<Array>();
    bool valid = true;
    // The valid flag is not looked at, as the load has already refused unreadable lists.
    for (const double value : numbers(Atag->getParam(Aattr), valid))
        array->add(static_cast<typename decltype(array->items())::value_type>(value));
    return THandleTable::instance().add(array);
}

std::shared_ptr<TMvxSonicConstants> constantsOf(MvxRef Aself) {
    return THandleTable::instance().get<TMvxSonicConstants>(Aself, MVX_CLASS_TSonicConstants);
}

} // namespace

// Aroot must not be null, since table() uses it untested.
TMvxSonicConstants::TMvxSonicConstants(std::unique_ptr<TXMLTag> Aroot)
    : TMvxGenericObject(MVX_CLASS_TSonicConstants), m_root(std::move(Aroot)) {}

// Of two tables with the same name the first one answers.
const TXMLTag* TMvxSonicConstants::table(std::string_view Aname) const {
    for (int32_t i = 0; i < m_root->getChildCount(); ++i)
        if (m_root->getChildAt(i)->m_tagid == Aname)
            return m_root->getChildAt(i);
    return nullptr;
}

std::shared_ptr<TMvxSonicConstants> parseSonicConstants(std::string_view Abytes) {
    TDataStreamHeap stream(Abytes.data(), static_cast<int64_t>(Abytes.size()), 0);
    TXMLFile document;
    if (!document.load(stream, DECODING_UTF8, 65001) || document.getError() != 0 || document.getUnclosed())
        return nullptr;
    TXMLTag* root = document.getRoot();
    if (!root || root->m_tagid != kRoot || root->getParam("version") != kVersion)
        return nullptr;
    // A comment left in the tree would count as a row and shift the index of those after it.
    dropComments(*root);
    // Starts at the table element itself, so attributes kept on the table are checked too.
    for (int32_t i = 0; i < root->getChildCount(); ++i)
        if (!validElement(root->getChildAt(i)->m_tagid, *root->getChildAt(i)))
            return nullptr;
    // The tree changes owner only after the last check; on a refusal it stays with the document.
    return std::make_shared<TMvxSonicConstants>(document.ownRoot());
}

// Reads from the stream's present position, not its start: size 1000 at position 200 leaves 800
// bytes to parse. The stream is left open.
MvxRef sonicConstantsTryLoad(MvxRef AsonicXmlStream) {
    if (mvx_Stream_IsOpen(AsonicXmlStream) == 0 && mvx_Stream_Open(AsonicXmlStream) == 0)
        return 0;
    const int64_t left = mvx_Stream_GetSize(AsonicXmlStream) - mvx_Stream_GetPosition(AsonicXmlStream);
    // The upper bound is there because the count is passed to mvx_Stream_Read as an int32_t.
    if (left <= 0 || left > INT32_MAX)
        return 0;
    std::string bytes(static_cast<size_t>(left), '\0');
    const int32_t got =
        mvx_Stream_Read(AsonicXmlStream, reinterpret_cast<int64_t>(bytes.data()), static_cast<int32_t>(left));
    if (got != left)
        return 0;
    std::shared_ptr<TMvxSonicConstants> constants = parseSonicConstants(bytes);
    return constants ? THandleTable::instance().add(constants) : 0;
}

namespace sonic {

const TXMLTag* table(MvxRef Aself, std::string_view Atable) {
    const std::shared_ptr<TMvxSonicConstants> constants = constantsOf(Aself);
    // The tree belongs to the constants object, which the caller's reference keeps alive.
    return constants ? constants->table(Atable) : nullptr;
}

const TXMLTag* row(MvxRef Aself, std::string_view Atable, int32_t Aindex) {
    const TXMLTag* t = table(Aself, Atable);
    return t ? t->getChildAt(Aindex) : nullptr;
}

// The first match wins. A row without "name" reads as 0 and so answers to Aname 0.
int32_t indexNamed(MvxRef Aself, std::string_view Atable, int32_t Aname) {
    const TXMLTag* t = table(Aself, Atable);
    for (int32_t i = 0; t && i < t->getChildCount(); ++i)
        if (t->getChildAt(i)->getParamInt("name", 0) == Aname)
            return i;
    return -1;
}

const TXMLTag* rowNamed(MvxRef Aself, std::string_view Atable, int32_t Aname) {
    return row(Aself, Atable, indexNamed(Aself, Atable, Aname));
}

// n moves on for matching tags alone. Among color, note, color, index 1 skips the note and gives
// the third child.
const TXMLTag* childAt(const TXMLTag* Aparent, std::string_view Atag, int32_t Aindex) {
    for (int32_t i = 0, n = 0; Aparent && Aindex >= 0 && i < Aparent->getChildCount(); ++i)
        if (Aparent->getChildAt(i)->m_tagid == Atag && n++ == Aindex)
            return Aparent->getChildAt(i);
    return nullptr;
}

int32_t count(const TXMLTag* Aparent) {
    return Aparent ? Aparent->getChildCount() : 0;
}

// Needed where a row mixes kinds of children, as a rail category does with "alias", "variant" and
// "source".
int32_t count(const TXMLTag* Aparent, std::string_view Atag) {
    int32_t n = 0;
    for (int32_t i = 0; Aparent && i < Aparent->getChildCount(); ++i)
        if (Aparent->getChildAt(i)->m_tagid == Atag)
            ++n;
    return n;
}

int32_t asInt(const TXMLTag* Atag, std::string_view Aattr) {
    return Atag ? Atag->getParamInt(Aattr, 0) : 0;
}

double asFloat(const TXMLTag* Atag, std::string_view Aattr) {
    return Atag ? Atag->getParamFloat(Aattr, 0.0) : 0.0;
}

// A missing element gives a new empty text, not nil as asColor does.
MvxRef asText(const TXMLTag* Atag, std::string_view Aattr) {
    return newText16(Atag ? Atag->getParam(Aattr) : std::string());
}

MvxRef asColor(const TXMLTag* Atag, std::string_view Aattr) {
    if (!Atag || !isColor(Atag->getParam(Aattr)))
        return 0;
    // The shifts need the '#' text read as hexadecimal: "#FF8000" gives red 1.0, green 128/255 and
    // blue 0.
    const uint32_t rgb = static_cast<uint32_t>(Atag->getParamInt(Aattr, 0));
    return color4CreateRGBA(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0,
                            1.0);
}

MvxRef asIntArray(const TXMLTag* Atag, std::string_view Aattr) {
    return asArray<TMvxArrayInt32>(Atag, Aattr);
}

MvxRef asFloatArray(const TXMLTag* Atag, std::string_view Aattr) {
    return asArray<TMvxArrayFloat64>(Atag, Aattr);
}

// Parses the whole list on each call. An index outside it answers 0.0.
double listAt(const TXMLTag* Atag, std::string_view Aattr, int32_t Aindex) {
    if (!Atag)
        return 0.0;
    bool valid = true;
    const std::vector<double> values = numbers(Atag->getParam(Aattr), valid);
    return Aindex >= 0 && Aindex < static_cast<int32_t>(values.size()) ? values[Aindex] : 0.0;
}

int32_t listHas(const TXMLTag* Atag, std::string_view Aattr, int32_t Avalue) {
    if (!Atag)
        return 0;
    bool valid = true;
    for (const double value : numbers(Atag->getParam(Aattr), valid))
        if (value == Avalue)
            return 1;
    return 0;
}

MvxRef limitGuideLabel(MvxRef Aself, int32_t AimmissionLimitIndex) {
    return asText(rowNamed(Aself, "limitGuides", asInt(row(Aself, "limits", AimmissionLimitIndex), "guide")),
                  "label");
}

MvxRef limitCategoryLabel(MvxRef Aself, int32_t AimmissionLimitIndex, int32_t AcategoryIndex) {
    const TXMLTag* category = childAt(row(Aself, "limits", AimmissionLimitIndex), "category", AcategoryIndex);
    return asText(rowNamed(Aself, "buildingCategories", asInt(category, "name")), "label");
}

// Answers the first limit in document order that has both the guide and the category. The result
// is an index into "limits", not a "name".
int32_t limitFor(MvxRef Aself, int32_t AbuildingCategoryName, int32_t AguideName) {
    const TXMLTag* limits = table(Aself, "limits");
    for (int32_t i = 0; i < count(limits); ++i) {
        const TXMLTag* limit = limits->getChildAt(i);
        if (asInt(limit, "guide") != AguideName)
            continue;
        for (int32_t k = 0; k < count(limit, "category"); ++k)
            if (asInt(childAt(limit, "category", k), "name") == AbuildingCategoryName)
                return i;
    }
    return -1;
}

} // namespace sonic

} // namespace vx::morvex
