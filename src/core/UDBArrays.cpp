/*
 * Implements arrays of integers, doubles, GUIDs and texts on top of TDBAbstract, which keeps the
 * items as entries of one fixed size. Numbers and GUIDs are stored in the entries themselves,
 * while a text entry is only a pointer to a copy that the array owns and has to free. Indices run
 * from 1 to maxind(), which leaves 0 free to mean "not found" in the searches. The XML loaders
 * feed what they read through add, so they append to the present items. Where items are streamed
 * one by one, the base class handles the leading fields first, and the loader takes its count from
 * there.
 */
#include "core/UDBArrays.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/UDBSort.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UTextOutput.h"
#include "core/UXMLTag.h"
#include "platform/CodePage.h"

namespace vx {

VX_REGISTER_CLASS(TDBInt, TDBAbstract)
VX_REGISTER_CLASS(TDBFloat, TDBAbstract)
VX_REGISTER_CLASS(TDBGuid, TDBAbstract)
VX_REGISTER_CLASS(TDBStrings, TDBAbstract)

// --- TDBInt --------------------------------------------------------------------------------

TDBInt::TDBInt(int32_t Aautoinc) : TDBAbstract(sizeof(int32_t), Aautoinc) {}

// The count is read once before anything is appended, so an array added to itself doubles: three
// items become six.
void TDBInt::add(const TDBInt& Avalues) {
    // Grown first, so that the source block is still valid when it is this array itself.
    const int32_t count = Avalues.maxind();
    checkIncDimension(count);
    addItems(Avalues.getDataPtr(), count);
}

// Linear scan from the front, so with duplicates the lowest index wins. contains relies on 0 never
// being a real index.
int32_t TDBInt::search(int32_t Aint) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getItemData(i) == Aint)
            return i;
    return 0;
}

// Only the first occurrence of each value counts. With items 3, 8, 3 and the values 8 and 3, the
// candidates are 2 and 1, so the result is 1.
int32_t TDBInt::searchMin(std::span<const int32_t> Aints) const {
    int32_t result = 0;
    for (int32_t value : Aints) {
        const int32_t ind = search(value);
        // 0 stands for "nothing yet" in result and for "not found" in ind, so both need a test
        // here; otherwise 0 would win every comparison.
        if (ind > 0 && (result == 0 || ind < result))
            result = ind;
    }
    return result;
}

// Compares first occurrences as well: for items 3, 8, 3 and the values 8 and 3 the result is 2,
// although another 3 stands at index 3. A missing value gives 0 and loses in std::max without a
// special test.
int32_t TDBInt::searchMax(std::span<const int32_t> Aints) const {
    int32_t result = 0;
    for (int32_t value : Aints)
        result = std::max(result, search(value));
    return result;
}

// Each item is renumbered from its own old value, so the order of the items plays no part. With 2
// and 5 deleted, 1 stays, 3 becomes 2 and 6 becomes 4. The replacement for a deleted index is
// stored as it stands in the map, without a shift, so it must already use the numbering after the
// deletion.
void TDBInt::updateDeletedIndices(const TDBSortIntIntMap& Amap) {
    for (int32_t i = 1; i <= maxind(); ++i) {
        const int32_t value = getItemData(i);
        const int32_t m = Amap.searchIndexMode(value, SEARCH_MODE_FIRST_EQUAL);
        if (m == 0)
            continue; // below every deleted index
        // The value lies above the last deleted index, so all entries of the map count. This test
        // must precede the next one, which reads entry m.
        if (m > Amap.maxind())
            setItemData(i, value - Amap.maxind());
        else if (Amap.getItemData(m)->id == value)
            setItemData(i, Amap.getItemData(m)->data);
        else
            setItemData(i, value - m); // m deleted indices lie below it
    }
}

void TDBInt::save(TXMLTag& Axmltag) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        Axmltag.newChild("d")->setParamInt("id", getItemData(i));
}

void TDBInt::load(const TXMLTag& Axmltag) {
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag* child = Axmltag.getChildAt(i);
        if (child->m_tagid == "d")
            add(child->getParamInt("id", 0));
    }
}

std::string TDBInt::getAsLine(char Aseparator) const {
    std::string line;
    for (int32_t i = 1; i <= maxind(); ++i) {
        if (i > 1)
            line += Aseparator;
        line += int32ToStr(getItemData(i));
    }
    return line;
}

// --- TDBFloat ------------------------------------------------------------------------------

TDBFloat::TDBFloat(int32_t Aautoinc) : TDBAbstract(sizeof(double), Aautoinc) {}

// Works like the integer version: count first, then room, then the source pointer, which keeps
// appending an array to itself valid.
void TDBFloat::add(const TDBFloat& Avalues) {
    const int32_t count = Avalues.maxind();
    checkIncDimension(count);
    addItems(Avalues.getDataPtr(), count);
}

// The comparison is strict, so an Aeps of 0 matches nothing, not even an equal value. NaN never
// matches either.
bool TDBFloat::contains(double Avalue, double Aeps) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (std::abs(*getItemData(i) - Avalue) < Aeps)
            return true;
    return false;
}

void TDBFloat::load(const TXMLTag& Axmltag) {
    std::string values = Axmltag.getParam("values");
    // Each pass cuts the first number off the text, so the loop ends once the text is used up.
    while (!values.empty())
        add(strToFloat(cutTokenTrim(values, ';')));
}

// Rounds to 8 decimals, so a third comes back from XML as 0.33333333; use the stream methods where
// the full double matters.
void TDBFloat::save(TXMLTag& Axmltag) const {
    if (!hasData())
        return;
    std::string values;
    for (int32_t i = 1; i <= maxind(); ++i) {
        if (i > 1)
            values += "; ";
        values += floatToStr(*getItemData(i), 8);
    }
    Axmltag.setParam("values", values);
}

void TDBFloat::writeToStream(TDataStreamInterface& Astream) const {
    writeToStreamBase(Astream);
    for (int32_t i = 1; i <= maxind(); ++i)
        Astream.writeFloat(*getItemData(i));
}

// Values read before an error stay in the array, so a caller has to check the stream's error to
// learn whether the load was complete.
void TDBFloat::loadFromStream(TDataStreamInterface& Astream) {
    const int32_t count = loadFromStreamBase(Astream);
    for (int32_t i = 0; i < count; ++i) {
        double value = 0.0;
        Astream.readFloat(value);
        // A damaged stream ends the load rather than adding made-up values.
        if (Astream.error() != 0)
            break;
        add(value);
    }
}

bool TDBFloat::writeAsIntervals(const std::string& Afilename) const {
    TTextOutputFile output(Afilename, DECODING_CODEPAGE, false, false);
    // The bound is i < maxind() because each pass also reads i + 1. With three values only the
    // pass for 1 and 2 runs.
    for (int32_t i = 1; i < maxind(); i += 2) {
        output.writeln(floatToStr(*getItemData(i), 8));
        output.writeln(floatToStr(*getItemData(i + 1), 8));
        output.writeln();
    }
    return output.close();
}

// --- TDBGuid -------------------------------------------------------------------------------

TDBGuid::TDBGuid(int32_t Aautoinc) : TDBAbstract(sizeof(TGUID), Aautoinc) {}

// Returns the index of the new item, so 0 tells the caller that nothing was added.
int32_t TDBGuid::addUnique(const TGUID& Aguid) {
    return contains(Aguid) ? 0 : add(Aguid);
}

int32_t TDBGuid::search(const TGUID& Aguid) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (*getItemData(i) == Aguid)
            return i;
    return 0;
}

void TDBGuid::deleteGuid(const TGUID& Aguid) {
    // Runs backwards because a deletion moves the later items down by one; the indices still to be
    // visited stay unchanged.
    for (int32_t i = maxind(); i >= 1; --i)
        if (*getItemData(i) == Aguid)
            deleteItem(i);
}

std::string TDBGuid::getInfo() const {
    std::string info;
    for (int32_t i = 1; i <= maxind(); ++i) {
        if (i > 1)
            info += ", ";
        info += guidToStr(*getItemData(i));
    }
    return info;
}

void TDBGuid::save(TXMLTag& Axmltag) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        Axmltag.newChild("d")->setParamGuid("id", *getItemData(i));
}

void TDBGuid::load(const TXMLTag& Axmltag) {
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag* child = Axmltag.getChildAt(i);
        if (child->m_tagid == "d")
            add(child->getParamGuid("id"));
    }
}

// --- TDBStrings ----------------------------------------------------------------------------

TDBStrings::TDBStrings(int32_t Aautoinc) : TDBAbstract(sizeof(char*), Aautoinc) {}

TDBStrings::~TDBStrings() {
    // Must happen here: once the base destructor runs, virtual calls no longer reach this class's
    // resetItem, and the texts would not be freed.
    reset();
}

// Aitem is the address of the entry, not of the text, hence the extra level of pointer.
void TDBStrings::resetItem(void* Aitem) {
    freeTextCopy(*static_cast<char**>(Aitem));
}

void TDBStrings::assign(const TDBAbstract& Asource) {
    // Byte copies would share the texts, so every text is copied.
    const auto* source = dynamic_cast<const TDBStrings*>(&Asource);
    if (!source)
        return;
    // Fixed before the loop, since maxind() grows with every add when the source is this array
    // itself.
    const int32_t count = source->maxind();
    checkIncDimension(count);
    for (int32_t i = 1; i <= count; ++i)
        add(source->getString(i));
}

// The entry is the pointer, so its address is passed on. From then on the array owns the copy.
int32_t TDBStrings::add(std::string_view Astring) {
    char* copy = newTextCopy(Astring);
    return addItem(&copy);
}

void TDBStrings::setString(int32_t Aind, std::string_view Astring) {
    // Copied before the old text is freed, so Astring may be a view of the very text being
    // replaced.
    char* copy = newTextCopy(Astring);
    auto* slot = static_cast<char**>(getItem(Aind));
    freeTextCopy(*slot);
    *slot = copy;
}

int32_t TDBStrings::getIndex(std::string_view Astring) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getString(i) == Astring)
            return i;
    return 0;
}

int32_t TDBStrings::getIndexUpper(std::string_view Astring) const {
    const std::string upper = upperCaseText(Astring);
    for (int32_t i = 1; i <= maxind(); ++i)
        if (upperCaseText(getString(i)) == upper)
            return i;
    return 0;
}

// Goes from the end to the start for the same reason as deleteGuid.
void TDBStrings::deleteString(std::string_view Astring) {
    for (int32_t i = maxind(); i >= 1; --i)
        if (getString(i) == Astring)
            deleteItem(i);
}

bool TDBStrings::stringHasPartial(std::string_view Astring) const {
    // find reports an empty text as present in every string, so it is ruled out first.
    if (Astring.empty())
        return false;
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getString(i).find(Astring) != std::string_view::npos)
            return true;
    return false;
}

int32_t TDBStrings::getMaxLength() const {
    size_t longest = 0;
    for (int32_t i = 1; i <= maxind(); ++i)
        longest = std::max(longest, utf8ToUtf16(getString(i)).size());
    return static_cast<int32_t>(longest);
}

std::string TDBStrings::joined(std::string_view Aseparator) const {
    std::string text;
    for (int32_t i = 1; i <= maxind(); ++i) {
        if (i > 1)
            text += Aseparator;
        text += getString(i);
    }
    return text;
}

std::string TDBStrings::apStrings() const {
    return joined(", ");
}

std::string TDBStrings::getAsLine(char Aseparator) const {
    return joined(std::string_view(&Aseparator, 1));
}

void TDBStrings::setStrings(std::string_view Astring, bool Areset) {
    if (Areset)
        reset();
    // Adds the piece before testing for the end, so the text after the last comma counts too: "d,"
    // gives "d" and an empty text. Without a comma, substr takes the whole rest.
    while (true) {
        const size_t comma = Astring.find(',');
        add(trimView(Astring.substr(0, comma)));
        if (comma == std::string_view::npos)
            break;
        Astring.remove_prefix(comma + 1);
    }
}

void TDBStrings::save(TXMLTag& Axmltag) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        Axmltag.newChild("text")->m_plaintext = getString(i);
}

void TDBStrings::load(const TXMLTag& Axmltag) {
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag* child = Axmltag.getChildAt(i);
        if (child->m_tagid == "text")
            add(child->m_plaintext);
    }
}

void TDBStrings::writeToStream(TDataStreamInterface& Astream) const {
    writeToStreamBase(Astream);
    for (int32_t i = 1; i <= maxind(); ++i)
        Astream.writeWideStr(std::string(getString(i)));
}

// A text whose reading failed is dropped, while the texts before it are kept.
void TDBStrings::loadFromStream(TDataStreamInterface& Astream) {
    const int32_t count = loadFromStreamBase(Astream);
    std::string text;
    for (int32_t i = 0; i < count; ++i) {
        Astream.readWideStr(text);
        if (Astream.error() != 0)
            break;
        add(text);
    }
}

} // namespace vx
