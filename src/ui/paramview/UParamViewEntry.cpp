/*
 * Keeps one row of a parameter tree: its typed value, the text forms of that value, its child
 * rows, searching and drawing. The type code decides which fields of the value record count, and
 * types share fields: integers, colours and choices use m_int, while floats, stations, funds and
 * dates use m_float. Texts come in through setAsText, which parses by type and ends in the typed
 * setters; these compare with the stored value and report a change. Rows own their children and
 * reach their parent through m_owner, and searches, iterators and selection walk along both links.
 */
#include "ui/paramview/UParamViewEntry.h"

#include "core/UDBArrays.h"
#include "core/UDBObject.h"
#include "core/UDBSort.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "engine/MorvexBinding.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UCanvasHelper.h"
#include "ui/UPalette.h"
#include "ui/paramview/UParamViewEntryCommand.h"
#include "ui/paramview/UParamViewOwn.h"
#include "ui/paramview/UParamViewTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vx {

namespace {

// Two floating values closer than this count as the same, so the setters report no change for
// rounding noise.
constexpr double valueEps = 1e-8;

// A trimmed decimal integer; the empty text reads as 0.
bool tryDecimalInt(std::string_view Atext, int32_t& Avalue) {
    const std::string_view t = trimView(Atext);
    if (t.empty()) {
        Avalue = 0;
        return true;
    }
    // from_chars accepts a leading minus but no plus, so a plus is stepped over first. A lone "+"
    // then leaves an empty range, which from_chars rejects.
    const char* first = t.data() + (t.front() == '+' ? 1 : 0);
    int32_t value = 0;
    auto [end, error] = std::from_chars(first, t.data() + t.size(), value);
    // The end check rejects trailing characters such as "12a", and the error check also catches
    // numbers beyond 32 bits. Avalue is written only after both, so a failed read leaves the
    // caller's value alone.
    if (error != std::errc() || end != t.data() + t.size())
        return false;
    Avalue = value;
    return true;
}

// The station form the grid writes: optional sign, kilometres, "+", three digits of
// metres and optional decimals.
bool isStationText(std::string_view Atext) {
    const std::string_view t = trimView(Atext);
    size_t i = !t.empty() && t.front() == '-' ? 1 : 0;
    const size_t kmStart = i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
        ++i;
    // At least one kilometre digit is required, so "+234" is no station text and is left to the
    // expression reader in setAsText.
    if (i == kmStart || i >= t.size() || t[i] != '+')
        return false;
    // Exactly three metre digits tell a station from a sum: "1+234" and "1+234.5" are stations,
    // while "1+23" fails here and "1+2345" fails at the separator check below, because its fourth
    // digit is no decimal separator.
    ++i;
    for (int n = 0; n < 3; ++n, ++i)
        if (i >= t.size() || !std::isdigit(static_cast<unsigned char>(t[i])))
            return false;
    if (i == t.size())
        return true;
    if (ACCEPTED_DECIMAL_SEPARATORS.find(t[i]) == std::string_view::npos)
        return false;
    // Decimals may be missing after the separator, so "1+234." still passes.
    for (++i; i < t.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(t[i])))
            return false;
    return true;
}

// The coordinates of a point text: split at the ", " written between them (so that a
// decimal comma stays inside its number), else at ",".
bool tryReadCoordinates(const std::string& Atext, double* Avalues, size_t Acount) {
    std::vector<std::string> parts;
    // With the blank present, "1,5, 2,5" gives "1,5" and "2,5". Without it "1.5,2.5" is split at
    // the comma, while "1,5,2,5" falls into four parts and fails the count below for a point of
    // two coordinates.
    const std::string_view separator = Atext.find(", ") != std::string::npos ? ", " : ",";
    size_t start = 0;
    while (true) {
        const size_t at = Atext.find(separator, start);
        parts.push_back(Atext.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            break;
        start = at + separator.size();
    }
    if (parts.size() != Acount)
        return false;
    // The values are written one by one, so after a failure the leading ones may already be
    // overwritten. Callers may use Avalues only when the result is true.
    for (size_t i = 0; i < Acount; ++i)
        if (trimView(parts[i]).empty() || !tryStrToFloat(parts[i], Avalues[i]))
            return false;
    return true;
}

// GUID text of 32 hexadecimal digits, with or without braces and hyphens.
bool tryReadGuid(const std::string& Atext, TGUID& Aguid) {
    std::string digits(trimView(Atext));
    if (digits.size() >= 2 && digits.front() == '{' && digits.back() == '}')
        digits = digits.substr(1, digits.size() - 2);
    // Hyphens are dropped wherever they stand, so only the 32 digits that remain decide. The check
    // comes before strToGuid, which therefore receives nothing but hexadecimal digits.
    std::erase(digits, '-');
    if (digits.size() != 32 || !std::all_of(digits.begin(), digits.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c));
        }))
        return false;
    Aguid = strToGuid(digits);
    return true;
}

// Formats an amount with two decimals, blanks between the digit groups and the currency behind it.
// A number written with an exponent is left ungrouped, since its digits are not a plain row of
// thousands. setAsText removes the currency and the blanks again before it evaluates the amount.
std::string fundsText(double Avalue, const std::string& Acurrency) {
    std::string s = floatToStr(Avalue, 2);
    if (s.find('E') == std::string::npos)
        insertThousandsBlanks(s);
    return s + " " + Acurrency;
}

// Cuts the joined choices into a list and keeps empty parts, because the position of a part is its
// choice index: "a;;b" gives three parts and "b" stays at index 2. An entirely empty text means no
// choices, not one empty choice.
std::vector<std::string> splitChoices(const std::string& Atexts, char Aseparator) {
    std::vector<std::string> parts;
    if (Atexts.empty())
        return parts;
    size_t start = 0;
    while (true) {
        const size_t at = Atexts.find(Aseparator, start);
        parts.push_back(Atexts.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

} // namespace

// --- object ids ---------------------------------------------------------------------------

TDBObjectIDs::TDBObjectIDs(int32_t Aautoinc) : TDBAbstract(sizeof(TObjectID*), Aautoinc) {}

// The items are freed here and not left to the base class, because a virtual call made from the
// base destructor would no longer reach the resetItem of this class.
TDBObjectIDs::~TDBObjectIDs() {
    reset();
}

// The list stores the pointer itself as its item, which is why the address of the local pointer is
// passed. Ownership moves from the unique_ptr to the list, and resetItem later deletes the id.
int32_t TDBObjectIDs::add(std::unique_ptr<TObjectID> Aid) {
    TObjectID* id = Aid.release();
    return addItem(&id);
}

// Aitem is the address of the slot and not the id, so it is dereferenced once to get at the
// pointer that add stored. An empty slot is harmless, since deleting null does nothing.
void TDBObjectIDs::resetItem(void* Aitem) {
    delete *static_cast<TObjectID**>(Aitem);
}

// --- value record -------------------------------------------------------------------------

TParamViewEntryData::~TParamViewEntryData() {
    done();
}

// Replaces the attached object and deletes the former one if it was owned. Passing the same
// pointer again keeps the object alive and only changes who owns it, so ownership can be handed
// over or given up this way.
void TParamViewEntryData::setData(TObject* Adata, bool AownData) {
    if (m_owndata && m_data != Adata)
        delete m_data;
    m_data = Adata;
    m_owndata = AownData;
}

// Brings the record back to the defaults of the given type. Everything held from outside is let go
// first: choice objects are deleted only if owned, the table gives back its one use, and setData
// drops the attached object. The pointers are cleared right after, so a second reset releases
// nothing twice.
void TParamViewEntryData::reset(int32_t Atype) {
    if (m_choiceOwnObjects)
        delete m_choiceObjects;
    m_choiceObjects = nullptr;
    m_choiceOwnObjects = false;
    m_choiceSort.reset();
    if (m_table)
        m_table->unuse();
    m_table = nullptr;
    setData(nullptr, false);
    m_type = Atype;
    m_text.clear();
    m_text2.clear();
    m_float = 0.0;
    m_digits = 5;
    m_station = TStation();
    m_stationRange = TStationRange();
    // Only funds start with a currency; the other types keep it empty.
    m_currency = Atype == pveFunds ? euroSign : "";
    m_float2d = TFloat2d{};
    m_float3d = TFloat3d{};
    // Dates start in day-month-year order, since the date readers and writers choose their DMY
    // form while this flag is set.
    m_reverse = true;
    m_int = 0;
    m_bool = false;
    m_choiceTexts.clear();
    m_choiceSeparator = ';';
    m_choiceType = 0;
    m_choiceExtend = false;
    m_guid = TGUID{};
}

// --- construction -------------------------------------------------------------------------

TParamViewEntry::TParamViewEntry(int32_t Aid, int32_t Atyp, const std::string& Atext, int32_t Atag,
                                 TObject* Atagdata)
    : text(Atext), tag(Atag) {
    // The id and the tag data are set apart from the value record, so both constructors share the
    // same two steps. The tag data is kept as a plain pointer, and reset does not delete it.
    define(Aid, Atagdata);
    defineData(Atyp);
}

TParamViewEntry::TParamViewEntry(int32_t Aid, int32_t Atyp, const std::string& Atext, const TGUID& Atagid,
                                 int32_t Atag, TObject* Atagdata)
    : text(Atext), tag(Atag), tagid(Atagid) {
    define(Aid, Atagdata);
    defineData(Atyp);
}

TParamViewEntry::~TParamViewEntry() {
    reset();
}

// Builds a choice row without linked objects, so its selection is read by index or by text. With
// Asorted the shown order can differ from that of Atextchoice, and getDataChoice(true) gives the
// index in the original order.
std::unique_ptr<TParamViewEntry> TParamViewEntry::createchoice(int32_t Aid, const std::string& Atext,
                                                               const std::string& Atextchoice, int32_t Atag,
                                                               TObject* Atagdata, bool Asorted,
                                                               char Aseparator) {
    auto entry = std::make_unique<TParamViewEntry>(Aid, pveChoice, Atext, Atag, Atagdata);
    entry->setChoices(Atextchoice, nullptr, false, false, Asorted, 0, Aseparator);
    return entry;
}

// Builds a choice row whose list Aobjects runs parallel to the original order of the texts: text 0
// belongs to list item 1. With AownObjects the row deletes the list on reset or when another one
// replaces it. The tag of such a row is 0.
std::unique_ptr<TParamViewEntry> TParamViewEntry::createchoice(int32_t Aid, const std::string& Atext,
                                                               const std::string& Atextchoice,
                                                               TDBAbstract* Aobjects, bool AownObjects,
                                                               TObject* Atagdata, bool Asorted,
                                                               int32_t AchoiceType, char Aseparator) {
    auto entry = std::make_unique<TParamViewEntry>(Aid, pveChoice, Atext, 0, Atagdata);
    entry->setChoices(Atextchoice, Aobjects, AownObjects, false, Asorted, AchoiceType, Aseparator);
    return entry;
}

void TParamViewEntry::define(int32_t Aid, TObject* Atagdata) {
    id = Aid;
    tagdata = Atagdata;
}

// Releases the value, the whole subtree and the commands; the destructor relies on it. The type
// becomes -1, while the caption, id and tags stay as they are.
void TParamViewEntry::reset() {
    m_data.reset(-1);
    deleteChilds();
    setCommands(nullptr);
}

// --- choices ------------------------------------------------------------------------------

bool TParamViewEntry::setChoices(const std::string& Atexts, TDBAbstract* Aobjects, bool AownObjects,
                                 bool Aextend, bool Asorted, int32_t AchoiceType, char Aseparator) {
    bool changed = false;
    m_data.m_choiceSeparator = Aseparator;
    if (m_data.m_choiceTexts != Atexts) {
        m_data.m_choiceTexts = Atexts;
        changed = true;
    }
    // Ownership is taken over only together with a new pointer. Passing the list that is already
    // set leaves both it and its ownership flag untouched, so it is not deleted while still in
    // use.
    if (Aobjects != m_data.m_choiceObjects) {
        if (m_data.m_choiceOwnObjects)
            delete m_data.m_choiceObjects;
        m_data.m_choiceObjects = Aobjects;
        m_data.m_choiceOwnObjects = AownObjects;
        changed = true;
    }
    m_data.m_choiceExtend = Aextend;
    m_data.m_choiceType = AchoiceType;
    if (Asorted) {
        m_data.m_choiceSort.reset();
        auto sort = std::make_unique<TDBSortUpperStringObjectMap>(false, 64);
        // Equal texts must each keep an entry, because every original index has to be found again
        // through its tag.
        sort->setAllowdouble(true);
        const std::vector<std::string> parts = splitChoices(Atexts, Aseparator);
        // The tag remembers the zero-based place in the original text. If "b;a" is sorted to
        // "a;b", sorted item 1 is "a" with tag 1 and item 2 is "b" with tag 0.
        for (size_t i = 0; i < parts.size(); ++i)
            sort->add(parts[i], static_cast<int32_t>(i));
        if (sort->maxind() > 0) {
            std::string sorted;
            for (int32_t i = 1; i <= sort->maxind(); ++i) {
                if (i > 1)
                    sorted += Aseparator;
                sorted += sort->getItemData(i)->original;
            }
            // The map is kept beside the sorted text, because m_int counts in the sorted order and
            // the linked objects in the original one. From here on the joined text holds the
            // sorted order, so getChoiceList and the stored index agree.
            m_data.m_choiceSort = std::move(sort);
            if (sorted != m_data.m_choiceTexts) {
                m_data.m_choiceTexts = sorted;
                changed = true;
            }
        }
    }
    return changed;
}

// The list is cut anew from the joined text on each call, in the shown order. Code that needs
// several entries should fetch it once, as the methods below do.
std::vector<std::string> TParamViewEntry::getChoiceList() const {
    return splitChoices(m_data.m_choiceTexts, m_data.m_choiceSeparator);
}

int32_t TParamViewEntry::choiceCount() const {
    return static_cast<int32_t>(getChoiceList().size());
}

// Returns the stored index, or its place in the original order if asked for. The map counts from
// 1, hence the + 1. With "b;a" shown as "a;b" and index 0 stored, the item is "a" and its tag 1 is
// the result. A stored index outside the map gives -1.
int32_t TParamViewEntry::getDataChoice(bool AoriginalOrder) const {
    const int32_t choice = m_data.m_int;
    if (AoriginalOrder && m_data.m_choiceSort) {
        if (!m_data.m_choiceSort->checkIndex(choice + 1))
            return -1;
        return m_data.m_choiceSort->getItemData(choice + 1)->tag;
    }
    return choice;
}

bool TParamViewEntry::setDataChoice(int32_t Achoice, bool AoriginalOrder) {
    int32_t choice = Achoice;
    // The reverse way of getDataChoice: with "b;a" shown as "a;b", original index 0 is found at
    // sorted item 2 and stored as 1.
    if (AoriginalOrder && m_data.m_choiceSort)
        choice = m_data.m_choiceSort->getIndexByTag(Achoice) - 1;
    // The index is not checked against the list. A value such as -1 is stored as it is and stands
    // for no choice, which getDataChoiceText then shows as empty text.
    if (choice == m_data.m_int)
        return false;
    m_data.m_int = choice;
    return true;
}

std::string TParamViewEntry::getDataChoiceText() const {
    const std::vector<std::string> parts = getChoiceList();
    const int32_t choice = m_data.m_int;
    return choice >= 0 && choice < static_cast<int32_t>(parts.size()) ? parts[static_cast<size_t>(choice)]
                                                                      : "";
}

// Selects by the exact text, upper and lower case included. An unknown text clears the selection
// to -1, and of equal texts the first one is taken. The position comes from the shown order, so it
// must not pass through the sort map.
bool TParamViewEntry::setDataChoiceText(const std::string& AchoiceText) {
    const std::vector<std::string> parts = getChoiceList();
    const auto it = std::find(parts.begin(), parts.end(), AchoiceText);
    return setDataChoice(it == parts.end() ? -1 : static_cast<int32_t>(it - parts.begin()), false);
}

bool TParamViewEntry::setDataChoiceText(double Avalue, bool Aascending) {
    const std::vector<std::string> parts = getChoiceList();
    const int32_t n = static_cast<int32_t>(parts.size()) - 1;
    // With at most one entry there is nothing to compare, so index 0 is set.
    if (n <= 0)
        return setDataChoice(0, false);
    for (int32_t i = 1; i <= n; ++i) {
        const double value = strToFloat(parts[static_cast<size_t>(i)]);
        if (std::fabs(value - Avalue) < valueEps)
            return setDataChoice(i, false);
        // The list is passed in rising order, so the first larger value ends the search and the
        // entry before it is taken. For "10;20;50" and 30, index 2 holds 50 and index 1 with 20 is
        // selected.
        if (Aascending && value > Avalue)
            return setDataChoice(i - 1, false);
        if (!Aascending && value < Avalue)
            return setDataChoice(i, false);
    }
    // No entry ended the search, so the last one is selected: in "10;20;50" a value of 80 selects
    // 50.
    return setDataChoice(n, false);
}

// Selects the text that belongs to a linked object. The list index counts from 1 in the original
// order, so k - 1 goes through the sort map. False means either that the object is not in the
// list, in which case the selection stays, or that it was selected already.
bool TParamViewEntry::setDataChoiceObject(const TObject* AchoiceObject) {
    auto* list = getDataChoiceObjectsAsObjects();
    if (!list)
        return false;
    const int32_t k = list->getIndex(AchoiceObject);
    return k > 0 && setDataChoice(k - 1, true);
}

// Works like setDataChoiceObject, but for a list of integers; with a list of another kind the cast
// gives null and nothing is selected.
bool TParamViewEntry::setDataChoiceToken(int32_t Atoken) {
    auto* list = getDataChoiceObjectsAsInt();
    if (!list)
        return false;
    const int32_t k = list->search(Atoken);
    return k > 0 && setDataChoice(k - 1, true);
}

bool TParamViewEntry::setDataChoiceGuid(const TGUID& Aguid) {
    auto* list = getDataChoiceObjectsAsGuid();
    if (!list)
        return false;
    const int32_t k = list->search(Aguid);
    return k > 0 && setDataChoice(k - 1, true);
}

bool TParamViewEntry::setDataChoiceObjectId(const TObjectID* AobjectId) {
    auto* list = getDataChoiceObjectsAsIds();
    if (!list)
        return false;
    // Ids are compared by content through IsEqual and not by address, so the caller may pass its
    // own id object. The first match wins.
    for (int32_t k = 1; k <= list->maxind(); ++k)
        if (TObjectID::IsEqual(list->getId(k), AobjectId))
            return setDataChoice(k - 1, true);
    return false;
}

// This cast and the three below tell the kinds of choice list apart at run time. Each gives null
// both for a missing list and for one of another kind, and the callers check for that.
TDBObjectIDs* TParamViewEntry::getDataChoiceObjectsAsIds() const {
    return dynamic_cast<TDBObjectIDs*>(m_data.m_choiceObjects);
}

TDBObjectBase* TParamViewEntry::getDataChoiceObjectsAsObjects() const {
    return dynamic_cast<TDBObjectBase*>(m_data.m_choiceObjects);
}

TDBInt* TParamViewEntry::getDataChoiceObjectsAsInt() const {
    return dynamic_cast<TDBInt*>(m_data.m_choiceObjects);
}

TDBGuid* TParamViewEntry::getDataChoiceObjectsAsGuid() const {
    return dynamic_cast<TDBGuid*>(m_data.m_choiceObjects);
}

// Reads the linked object of the selection. The index is asked for in the original order, in which
// the list was passed, and raised by 1 for the list's own counting. Without a choice, -1 becomes
// 0, which lies before the first item, and the result is null.
TObject* TParamViewEntry::getDataChoiceObject() const {
    auto* list = getDataChoiceObjectsAsObjects();
    const int32_t k = getDataChoice(true) + 1;
    return list && list->checkIndex(k) ? list->getObject(k) : nullptr;
}

// Gives 0 when nothing fits, so a caller cannot tell a missing choice from a stored token of 0.
int32_t TParamViewEntry::getDataChoiceToken() const {
    auto* list = getDataChoiceObjectsAsInt();
    const int32_t k = getDataChoice(true) + 1;
    return list && list->checkIndex(k) ? list->getItemData(k) : 0;
}

TGUID TParamViewEntry::getDataChoiceGuid() const {
    auto* list = getDataChoiceObjectsAsGuid();
    const int32_t k = getDataChoice(true) + 1;
    return list && list->checkIndex(k) ? *list->getItemData(k) : TGUID{};
}

// The id still belongs to the list, so the pointer must not be deleted or kept beyond the life of
// the choice objects.
const TObjectID* TParamViewEntry::getDataChoiceObjectId() const {
    auto* list = getDataChoiceObjectsAsIds();
    const int32_t k = getDataChoice(true) + 1;
    return list && list->checkIndex(k) ? list->getId(k) : nullptr;
}

// --- setters ------------------------------------------------------------------------------

namespace {

// Shared by the text setters, so that they all report a change in the same way: true only if the
// stored text really differs.
bool storeText(std::string& Atarget, const std::string& Avalue) {
    if (Atarget == Avalue)
        return false;
    Atarget = Avalue;
    return true;
}

} // namespace

bool TParamViewEntry::setDataText(const std::string& Atext) {
    return storeText(m_data.m_text, Atext);
}

bool TParamViewEntry::setDataFilefolder(const std::string& Afolder) {
    return storeText(m_data.m_text, Afolder);
}

bool TParamViewEntry::setDataFilename(const std::string& Afilename) {
    return storeText(m_data.m_text, Afilename);
}

bool TParamViewEntry::setDataFileExtander(const std::string& Aextander) {
    // The extension has its own field m_text2, which setDataExtendData also uses for its data.
    return storeText(m_data.m_text2, Aextander);
}

bool TParamViewEntry::setDataFilename(const std::string& Afilename, const std::string& Aextander) {
    const bool name = setDataFilename(Afilename);
    // The extension is set first in this expression and the result of the name comes last; the
    // other way round, a changed name would short-circuit the || and the extension would never be
    // stored.
    return setDataFileExtander(Aextander) || name;
}

bool TParamViewEntry::setDataFloat(double Afloat, int32_t Adigits) {
    // A change of the digits alone counts as a change too, because it alters the shown text. A
    // value that differs by no more than valueEps at equal digits keeps the stored one.
    if (std::fabs(m_data.m_float - Afloat) <= valueEps && m_data.m_digits == Adigits)
        return false;
    m_data.m_float = Afloat;
    m_data.m_digits = Adigits;
    return true;
}

bool TParamViewEntry::setDataStation(double Astation, int32_t Adigits) {
    // A station is a plain float in m_float; only its text form differs.
    return setDataFloat(Astation, Adigits);
}

bool TParamViewEntry::setDataComplexStation(const TStation& Astation) {
    // Compares the definitions of the stations and not their texts, within the same tolerance as
    // plain numbers.
    if (m_data.m_station.isEqualDefinition(Astation, valueEps))
        return false;
    m_data.m_station.assign(Astation);
    return true;
}

bool TParamViewEntry::setDataComplexStationRange(const TStationRange& AstationRange) {
    if (m_data.m_stationRange.isEqualDefinition(AstationRange, valueEps))
        return false;
    m_data.m_stationRange.assign(AstationRange);
    return true;
}

bool TParamViewEntry::setDataFunds(double Afunds, const std::string& Acurrency) {
    // The same amount in another currency is a change, so both parts are compared and stored
    // together.
    if (std::fabs(m_data.m_float - Afunds) <= valueEps && m_data.m_currency == Acurrency)
        return false;
    m_data.m_float = Afunds;
    m_data.m_currency = Acurrency;
    return true;
}

bool TParamViewEntry::setDataDateTime(double Atime, bool Areverse) {
    if (std::fabs(m_data.m_float - Atime) <= valueEps && m_data.m_reverse == Areverse)
        return false;
    m_data.m_float = Atime;
    m_data.m_reverse = Areverse;
    return true;
}

bool TParamViewEntry::setDataDateTime(const std::string& Atime) {
    // The row's current day order decides how the text is read, so a text written by ValueAsText
    // is read back in the same order. The order itself stays unchanged.
    const double value = m_data.m_reverse ? strToDateTimeDMY(Atime, 1) : strToDateTime(Atime, 1);
    return setDataDateTime(value, m_data.m_reverse);
}

bool TParamViewEntry::setDataDateTimeRange(const TFloat2d& Atime, bool Areverse) {
    if (m_data.m_float2d.isEqual(Atime, valueEps) && m_data.m_reverse == Areverse)
        return false;
    m_data.m_float2d = Atime;
    m_data.m_reverse = Areverse;
    return true;
}

bool TParamViewEntry::setDataDateTimeRange(const std::string& Atime) {
    // Follows the same day order rule as the single date above, with both ends held in m_float2d.
    const TFloat2d value = m_data.m_reverse ? strToDateTimeRangeDMY(Atime) : strToDateTimeRange(Atime);
    return setDataDateTimeRange(value, m_data.m_reverse);
}

bool TParamViewEntry::setDataInt(int32_t Aint) {
    if (m_data.m_int == Aint)
        return false;
    m_data.m_int = Aint;
    return true;
}

bool TParamViewEntry::setDataBool(bool Abool) {
    if (m_data.m_bool == Abool)
        return false;
    m_data.m_bool = Abool;
    return true;
}

bool TParamViewEntry::setDataColor(TColor Acolor) {
    // A colour shares m_int with the integers, which is why it is read and written as a decimal
    // number in the text form.
    return setDataInt(Acolor);
}

bool TParamViewEntry::setDataFloat2d(const TFloat2d& Afloat2d, int32_t Adigits) {
    // Measures the distance between old and new point, so a small shift on both axes is judged as
    // one movement and not axis by axis.
    if (getLength2dXY(Afloat2d.x - m_data.m_float2d.x, Afloat2d.y - m_data.m_float2d.y) <= valueEps)
        return false;
    m_data.m_float2d = Afloat2d;
    m_data.m_digits = Adigits;
    return true;
}

bool TParamViewEntry::setDataFloat3d(const TFloat3d& Afloat3d, int32_t Adigits) {
    const double dx = Afloat3d.x - m_data.m_float3d.x, dy = Afloat3d.y - m_data.m_float3d.y,
                 dz = Afloat3d.z - m_data.m_float3d.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) <= valueEps)
        return false;
    m_data.m_float3d = Afloat3d;
    m_data.m_digits = Adigits;
    return true;
}

bool TParamViewEntry::setDataExtendText(const std::string& Atext) {
    return storeText(m_data.m_text, Atext);
}

bool TParamViewEntry::setDataExtendData(const std::string& Adata) {
    return storeText(m_data.m_text2, Adata);
}

bool TParamViewEntry::setDataTable(TParamViewTable* Atable) {
    if (Atable == m_data.m_table)
        return false;
    // The new table is taken into use before the old one is released, so nothing that the release
    // sets off can drop the new one. The row holds one use for as long as it refers to the table,
    // and resetting the record gives it back. Null detaches the table.
    if (Atable)
        Atable->use();
    if (m_data.m_table)
        m_data.m_table->unuse();
    m_data.m_table = Atable;
    return true;
}

bool TParamViewEntry::setDataScript(const std::string& Ascript, int32_t AscriptEditor) {
    // A negative editor number keeps the stored one. The result speaks only of the script text, so
    // a change of the editor alone is not reported.
    if (AscriptEditor >= 0)
        m_data.m_int = AscriptEditor;
    return storeText(m_data.m_text, Ascript);
}

bool TParamViewEntry::setDataGuid(const TGUID& Aguid) {
    if (m_data.m_guid == Aguid)
        return false;
    m_data.m_guid = Aguid;
    return true;
}

// Types without decimals give 0, even though the record holds a digit count for every type.
int32_t TParamViewEntry::getDataDigits() const {
    switch (typ()) {
    case pveFloat:
    case pveStation:
    case pveFloat2d:
    case pveFloat3d:
        return m_data.m_digits;
    default:
        return 0;
    }
}

// --- text forms ---------------------------------------------------------------------------

std::string TParamViewEntry::ValueAsText() const {
    // Types that have no text form, such as groups and tables, end in the default and give an
    // empty text.
    switch (typ()) {
    case pveText:
    case pveFileFolder:
    case pveFileName:
    case pveExtend:
    case pveScript:
        return m_data.m_text;
    case pveFloat:
        return floatToStr(m_data.m_float, m_data.m_digits);
    case pveStation:
        return stationToStr(m_data.m_float, false, m_data.m_digits);
    case pveComplexStation:
        return m_data.m_station.getText();
    case pveComplexStationRange:
        return m_data.m_stationRange.getText();
    case pveFunds:
        return fundsText(m_data.m_float, m_data.m_currency);
    case pveDateTime:
        return m_data.m_reverse ? dateTimeToStrDMY(m_data.m_float, 1) : dateTimeToStr(m_data.m_float, 1);
    case pveDateTimeRange:
        return m_data.m_reverse ? dateTimeRangeToStrDMY(m_data.m_float2d, 1)
                                : dateTimeRangeToStr(m_data.m_float2d, 1);
    case pveInt:
    case pveColor:
        return int32ToStr(m_data.m_int);
    case pveChoice:
        return getDataChoiceText();
    case pveBool:
        return boolToStr(m_data.m_bool);
    case pveFloat2d:
        // The blank after the comma matters: tryReadCoordinates splits there, so a decimal comma
        // inside a number survives the way back.
        return floatToStr(m_data.m_float2d.x, m_data.m_digits) + ", " +
               floatToStr(m_data.m_float2d.y, m_data.m_digits);
    case pveFloat3d:
        return floatToStr(m_data.m_float3d.x, m_data.m_digits) + ", " +
               floatToStr(m_data.m_float3d.y, m_data.m_digits) + ", " +
               floatToStr(m_data.m_float3d.z, m_data.m_digits);
    case pveGuid:
        return guidToStr(m_data.m_guid, true);
    default:
        return {};
    }
}

std::string TParamViewEntry::shownValue() const {
    // A fixed mask, so that not even the length of a password shows.
    if (secret && !m_data.m_text.empty())
        return "********";
    return ValueAsText();
}

std::string TParamViewEntry::AsText(bool AparamText) const {
    // A group has no value, so it gets no "caption=" part and gives empty text. The value comes
    // from shownValue, which keeps a masked text masked here too.
    if (AparamText && typ() != pveGroup)
        return text + "=" + shownValue();
    return shownValue();
}

// Joins the texts of all rows below a group, one per line. Only groups are descended into, so
// children of other rows do not appear. Hidden and secret rows are left out, and a hidden group
// still passes on its visible rows.
std::string TParamViewEntry::AsTextGroup(bool AparamText) const {
    if (typ() != pveGroup)
        return hide || secret ? std::string() : AsText(AparamText);
    std::string result;
    for (const auto& child : m_childs) {
        const std::string part = child->AsTextGroup(AparamText);
        // Empty parts are skipped before the line break is added, so hidden rows and empty groups
        // leave no blank lines behind.
        if (part.empty())
            continue;
        if (!result.empty())
            result += "\r\n";
        result += part;
    }
    return result;
}

bool TParamViewEntry::takes(double Avalue) const {
    // Not a number fails both comparisons.
    return Avalue >= minimum && Avalue <= maximum;
}

bool TParamViewEntry::setAsText(const std::string& Atext) {
    // False covers two cases in this method: the text could not be read or lies outside the
    // limits, or it gives the value already stored. In both the old value stays. The numeric types
    // follow the pattern read, check the range, store, and && stops at the first step that fails.
    double value = 0;
    switch (typ()) {
    case pveText:
        return setDataText(Atext);
    case pveFileFolder:
        return setDataFilefolder(Atext);
    case pveFileName:
        return setDataFilename(Atext);
    case pveFloat:
        // The text may be an expression and not only a number. The digits go back to 5, whatever
        // they were before.
        return tryEvaluate(Atext, value) && takes(value) && setDataFloat(value, 5);
    case pveStation: {
        // Its own station text first: read as a sum, "1+234.560" would be 235.56.
        const bool read =
            isStationText(Atext) ? tryStrToFloatNoPlus(trimView(Atext), value) : tryEvaluate(Atext, value);
        return read && takes(value) && setDataStation(value, 2);
    }
    case pveComplexStation: {
        // The text is applied to a copy, so the setter can still compare the result with the
        // stored station and report whether it changed.
        TStation station(m_data.m_station);
        station.setEditText(Atext);
        return setDataComplexStation(station);
    }
    case pveComplexStationRange: {
        // Split at the ", " written between the ends, so that a decimal comma stays in its end.
        TStationRange range(m_data.m_stationRange);
        const size_t between = Atext.find(", ");
        if (between == std::string::npos)
            range.setEditText(Atext);
        else
            range.setEditText(Atext.substr(0, between), Atext.substr(between + 2));
        return setDataComplexStationRange(range);
    }
    case pveFunds: {
        // The currency signs must go before the evaluation, as they are no part of an expression:
        // "1 234.50 €" becomes "1234.50" after the blanks are removed too. An empty currency is
        // skipped, so replaceText is not asked to look for an empty text.
        std::string amount = Atext;
        replaceText(amount, euroSign, "");
        if (!m_data.m_currency.empty())
            replaceText(amount, m_data.m_currency, "");
        // The blanks that group the digits are the writer's own; they are no separators.
        std::erase(amount, ' ');
        return tryEvaluate(amount, value) && takes(value) && setDataFunds(value, euroSign);
    }
    case pveDateTime:
        return setDataDateTime(Atext);
    case pveDateTimeRange:
        return setDataDateTimeRange(Atext);
    case pveInt:
    case pveColor: {
        int32_t number = 0;
        // takes compares as double, which holds every 32-bit integer exactly, so the limits are
        // sharp for integers too.
        return tryDecimalInt(Atext, number) && takes(number) && setDataInt(number);
    }
    case pveChoice: {
        // A choice's own text first, so that choices that look like numbers select
        // themselves; then an index of the list; anything else selects nothing. The empty
        // text is what a row without a choice shows, so it reads back as no choice.
        const std::vector<std::string> parts = getChoiceList();
        // With the choices "10;20;1", the text "1" selects index 2 by its text, while "0" matches
        // no text and selects index 0 by number.
        const auto it = std::find(parts.begin(), parts.end(), Atext);
        if (it != parts.end())
            return setDataChoice(static_cast<int32_t>(it - parts.begin()), false);
        int32_t index = 0;
        // tryDecimalInt reads an empty text as 0, so without the check for empty text a cleared
        // field would select the first choice.
        if (!trimView(Atext).empty() && tryDecimalInt(Atext, index) && index >= 0 &&
            index < static_cast<int32_t>(parts.size()))
            return setDataChoice(index, false);
        return setDataChoice(-1, false);
    }
    case pveBool:
        return setDataBool(strToBool(Atext));
    case pveFloat2d: {
        double xy[2];
        // Each coordinate has to lie within the same limits. One outside rejects the whole point,
        // so no half-read point is stored.
        if (!tryReadCoordinates(Atext, xy, 2) || !takes(xy[0]) || !takes(xy[1]))
            return false;
        TFloat2d point{};
        point.x = xy[0];
        point.y = xy[1];
        return setDataFloat2d(point, 5);
    }
    case pveFloat3d: {
        double xyz[3];
        if (!tryReadCoordinates(Atext, xyz, 3) || !takes(xyz[0]) || !takes(xyz[1]) || !takes(xyz[2]))
            return false;
        TFloat3d point{};
        point.x = xyz[0];
        point.y = xyz[1];
        point.z = xyz[2];
        return setDataFloat3d(point, 5);
    }
    case pveExtend:
        return setDataExtendText(Atext);
    case pveScript:
        // Text input also sets the script editor back to 0, as any number from 0 upwards is
        // stored.
        return setDataScript(Atext, 0);
    case pveGuid: {
        TGUID guid{};
        return tryReadGuid(Atext, guid) && setDataGuid(guid);
    }
    default:
        return false;
    }
}

// Chooses the kind of editor and, for line editors, fills in the text to start with. For the other
// kinds AeditText is left as the caller passed it, so it may be used only with a line editor.
TParamViewEditor TParamViewEntry::getEditor(std::string& AeditText) const {
    // Numbers are edited with more decimals than they show, so that a value kept unchanged
    // reads back as itself.
    switch (typ()) {
    case pveText:
        AeditText = m_data.m_text;
        return TParamViewEditor::line;
    case pveFileFolder:
    case pveFileName:
    case pveExtend:
    case pveScript:
        return TParamViewEditor::button;
    case pveFloat:
    case pveStation:
    case pveFunds:
        // Eight decimals round by at most 0.000000005, which is below valueEps, so the setters see
        // the value as unchanged.
        AeditText = floatToStr(m_data.m_float, 8);
        return TParamViewEditor::line;
    case pveComplexStation:
        AeditText = m_data.m_station.getEditText();
        return TParamViewEditor::line;
    case pveComplexStationRange:
        AeditText = m_data.m_stationRange.getEditText();
        return TParamViewEditor::line;
    case pveDateTime:
    case pveDateTimeRange:
        // Dates are edited in their shown form, because setAsText reads that form with the row's
        // own day order.
        AeditText = ValueAsText();
        return TParamViewEditor::line;
    case pveInt:
        AeditText = int32ToStr(m_data.m_int);
        return TParamViewEditor::line;
    case pveFloat2d:
        AeditText = float2dToStr(m_data.m_float2d, 8);
        return TParamViewEditor::line;
    case pveFloat3d:
        AeditText = float3dToStr(m_data.m_float3d, 8);
        return TParamViewEditor::line;
    case pveChoice:
        return TParamViewEditor::choice;
    default:
        return TParamViewEditor::none;
    }
}

// --- tree ---------------------------------------------------------------------------------

bool TParamViewEntry::hasVisibleChildren() const {
    // A hidden child still counts if something visible lies below it, so the test goes down the
    // tree until the first visible row.
    return std::any_of(m_childs.begin(), m_childs.end(),
                       [](const auto& Achild) { return !Achild->hide || Achild->hasVisibleChildren(); });
}

// Takes over the row and returns a plain pointer to it, which stays good while the row is in the
// tree, even when the list of children grows, because the row itself does not move. Achild must
// not be null.
TParamViewEntry* TParamViewEntry::addChild(std::unique_ptr<TParamViewEntry> Achild) {
    Achild->m_owner = this;
    m_childs.push_back(std::move(Achild));
    return m_childs.back().get();
}

TParamViewEntry* TParamViewEntry::insertChild(int32_t Aind, std::unique_ptr<TParamViewEntry> Achild) {
    Achild->m_owner = this;
    // An index out of range is moved to the nearest end: with three children, -1 inserts at the
    // front and 9 at the back.
    auto it =
        m_childs.insert(m_childs.begin() + std::clamp<int32_t>(Aind, 0, childcount()), std::move(Achild));
    return it->get();
}

void TParamViewEntry::setChild(int32_t Aind, std::unique_ptr<TParamViewEntry> Achild) {
    Achild->m_owner = this;
    // The row that stood at this place is destroyed together with its subtree. An index outside
    // the list throws through at, unlike insertChild, which clamps.
    m_childs.at(static_cast<size_t>(Aind)) = std::move(Achild);
}

void TParamViewEntry::deleteChilds() {
    m_childs.clear();
}

std::unique_ptr<TParamViewEntry> TParamViewEntry::deleteChild(int32_t Aind, bool Afree) {
    // The checked access comes first, so a wrong index throws before anything is changed. The row
    // is moved out before the erase, which then removes only an empty slot and does not destroy
    // the row.
    std::unique_ptr<TParamViewEntry> child = std::move(m_childs.at(static_cast<size_t>(Aind)));
    m_childs.erase(m_childs.begin() + Aind);
    // A detached row must not point to its former parent, as getOwnerIndex, getFolder and the
    // searches follow that pointer.
    child->m_owner = nullptr;
    // With Afree the row dies here and null is returned; otherwise the caller becomes its owner.
    if (Afree)
        child.reset();
    return child;
}

std::unique_ptr<TParamViewEntry> TParamViewEntry::deleteChild(TParamViewEntry* Aentry, bool Afree) {
    const int32_t ind = getChildIndex(Aentry);
    // Null means that the row is no direct child or, with Afree, that it was found and freed.
    return ind < 0 ? nullptr : deleteChild(ind, Afree);
}

int32_t TParamViewEntry::getChildIndex(const TParamViewEntry* Aentry) const {
    for (int32_t i = 0; i < childcount(); ++i)
        if (m_childs[static_cast<size_t>(i)].get() == Aentry)
            return i;
    return -1;
}

int32_t TParamViewEntry::getOwnerIndex() const {
    // The index is not stored but looked up among the siblings on each call, so it stays right
    // after inserting, deleting and swapping. A row without a parent gives -1.
    return m_owner ? m_owner->getChildIndex(this) : -1;
}

void TParamViewEntry::swap(int32_t Ainda, int32_t Aindb) {
    // Only the places change; both rows keep the same parent, so m_owner needs no update.
    std::swap(m_childs.at(static_cast<size_t>(Ainda)), m_childs.at(static_cast<size_t>(Aindb)));
}

// Finds the nearest group, starting with the row itself, so a group returns itself. If no group
// lies above, the topmost row is returned, and the result is never null.
TParamViewEntry* TParamViewEntry::getFolder() {
    TParamViewEntry* entry = this;
    while (true) {
        if (entry->typ() == pveGroup || !entry->m_owner)
            return entry;
        entry = entry->m_owner;
    }
}

// Sets the whole subtree to the same state; what the single rows had before is lost. setEnable and
// setHide below work in the same way.
void TParamViewEntry::setExpand(bool Aexpanded) {
    expanded = Aexpanded;
    for (auto& child : m_childs)
        child->setExpand(Aexpanded);
}

void TParamViewEntry::setEnable(bool Aenable) {
    enable = Aenable;
    for (auto& child : m_childs)
        child->setEnable(Aenable);
}

void TParamViewEntry::setHide(bool Ahide) {
    hide = Ahide;
    for (auto& child : m_childs)
        child->setHide(Ahide);
}

// Walks up from Aentry, which costs only the depth of the tree. A null entry gives false, and a
// row counts as part of itself, which matters when a row is to be moved below another.
bool TParamViewEntry::isSelfOrAncestorOf(const TParamViewEntry* Aentry) const {
    for (const TParamViewEntry* e = Aentry; e; e = e->m_owner)
        if (e == this)
            return true;
    return false;
}

// --- colours ------------------------------------------------------------------------------

void TParamViewEntry::setNotAssigned() {
    textstyle = fsItalic;
    m_textcolor = schemeTextDisabled;
}

void TParamViewEntry::setAssigned() {
    textstyle = 0;
    // -1 stands for no colour of its own; getBackColor tests its own field for the same mark.
    m_textcolor = -1;
}

TColor TParamViewEntry::getTextColor(bool Adark, TColor Adefault) const {
    return getSchemeTextColor(m_textcolor, Adark, Adefault);
}

TColor TParamViewEntry::getTextColor(bool Adark) const {
    return getTextColor(Adark, schemeText);
}

TColor TParamViewEntry::getBackColor(bool Adark) const {
    // A colour set on the row wins over both schemes. Without one, the choice depends on dark mode
    // and on whether the row is a group.
    if (m_backcolor != -1)
        return m_backcolor;
    if (Adark)
        return typ() == pveGroup ? schemeBackAlt : schemeWindow;
    return typ() == pveGroup ? schemeFaceShade : schemeFace;
}

// Walks down a path such as "roads\main" and creates each missing step as an expanded group. A
// child fits only if both id and text match exactly, so equal names under another id stay
// separate. Areference becomes the tag data of newly created groups only, and an empty path
// returns this row.
TParamViewEntry* TParamViewEntry::makePathEntry(int32_t Aid, const std::string& Apath, TObject* Areference) {
    TParamViewEntry* entry = this;
    std::string rest = Apath;
    while (!rest.empty()) {
        const std::string part = cutTokenTrim(rest, '\\');
        TParamViewEntry* next = nullptr;
        for (auto& child : entry->m_childs)
            if (child->id == Aid && child->text == part) {
                next = child.get();
                break;
            }
        if (!next) {
            next = entry->addChild(std::make_unique<TParamViewEntry>(Aid, pveGroup, part, Areference));
            next->expanded = true;
        }
        entry = next;
    }
    return entry;
}

// Splits a full name at its last backslash: "roads\main\axis" returns the entry for "roads\main"
// and leaves "axis" in Aname. A name without a backslash belongs directly to this row and stays
// unchanged.
TParamViewEntry* TParamViewEntry::makePathNameEntry(int32_t Aid, std::string& Aname, TObject* Areference) {
    const size_t cut = Aname.rfind('\\');
    if (cut == std::string::npos)
        return this;
    TParamViewEntry* folder = makePathEntry(Aid, Aname.substr(0, cut), Areference);
    Aname = Aname.substr(cut + 1);
    return folder;
}

// --- search -------------------------------------------------------------------------------

bool TParamViewEntry::matches(const TParamViewSearchData& Adata, int32_t Amode) const {
    switch (Amode) {
    case pveSearchEntry:
        return Adata.entry == this;
    case pveSearchId:
        return id == Adata.number;
    case pveSearchTag:
        return tag == Adata.number;
    case pveSearchTagId:
        return tagid == Adata.id;
    case pveSearchTagData:
        return Adata.entry == tagdata;
    case pveSearchText:
        return text == Adata.text;
    case pveSearchContains:
        // Searches in "caption=value" without regard to case, so both parts can match. The value
        // is the shown one, so a masked text cannot be found by its real content. An empty search
        // text is found in every row.
        return upperCaseText(AsText(true)).find(upperCaseText(Adata.text)) != std::string::npos;
    default:
        return false;
    }
}

TParamViewEntry* TParamViewEntry::search(const TParamViewSearchData& Adata, int32_t Amode,
                                         bool Arecursive) const {
    // Goes depth first in the shown order: a child, then everything below it, then the next child.
    // The row on which the search is started is not tested itself.
    for (const auto& child : m_childs) {
        if (child->matches(Adata, Amode))
            return child.get();
        if (Arecursive)
            if (TParamViewEntry* found = child->search(Adata, Amode, true))
                return found;
    }
    return nullptr;
}

TParamViewEntry* TParamViewEntry::search(const TParamViewSearchData& Adata1,
                                         const TParamViewSearchData& Adata2, int32_t Amode1, int32_t Amode2,
                                         bool Arecursive) const {
    for (const auto& child : m_childs) {
        // Both conditions must hold for the same row; a match of one in the parent and the other
        // in a child does not count.
        if (child->matches(Adata1, Amode1) && child->matches(Adata2, Amode2))
            return child.get();
        if (Arecursive)
            if (TParamViewEntry* found = child->search(Adata1, Adata2, Amode1, Amode2, true))
                return found;
    }
    return nullptr;
}

TParamViewEntry* TParamViewEntry::search(int32_t Aid, bool Arecursive) const {
    // Only the field that the chosen mode compares needs to be filled in.
    TParamViewSearchData data;
    data.number = Aid;
    return search(data, pveSearchId, Arecursive);
}

TParamViewEntry* TParamViewEntry::search(const TGUID& Atagid, bool Arecursive) const {
    TParamViewSearchData data;
    data.id = Atagid;
    return search(data, pveSearchTagId, Arecursive);
}

TParamViewEntry* TParamViewEntry::searchIdTag(int32_t Aid, int32_t Atag, bool Arecursive) const {
    TParamViewSearchData idData, tagData;
    idData.number = Aid;
    tagData.number = Atag;
    return search(idData, tagData, pveSearchId, pveSearchTag, Arecursive);
}

TParamViewEntry* TParamViewEntry::search(const std::string& Atext, TParamViewEntry* Aselected) {
    TParamViewSearchData data;
    data.text = Atext;
    // With a selected row the search goes on from there and wraps around, so repeated calls move
    // from hit to hit. It looks below the selected row first, then at the rows after it, and at
    // last from the top.
    if (Aselected) {
        if (TParamViewEntry* found = Aselected->search(data, pveSearchContains, true))
            return found;
        // The rows after the start: following siblings of it and of its ancestors up to
        // this row.
        for (TParamViewEntry* e = Aselected; e && e != this && e->m_owner; e = e->m_owner) {
            // For a tree A(A1, A2), B and the start A1, the rows are tried in the order A2, then
            // B, each with its subtree. An ancestor itself is not tested here, as it stands before
            // the start.
            TParamViewEntry* owner = e->m_owner;
            for (int32_t i = e->getOwnerIndex() + 1; i < owner->childcount(); ++i) {
                TParamViewEntry* sibling = owner->child(i);
                if (sibling->matches(data, pveSearchContains))
                    return sibling;
                if (TParamViewEntry* found = sibling->search(data, pveSearchContains, true))
                    return found;
            }
            // The siblings of this row lie outside its subtree, so the climb ends here.
            if (owner == this)
                break;
        }
    }
    // Starts again from the top, which reaches the rows before the start and at last the selected
    // row itself. It is also the whole search when nothing is selected.
    return search(data, pveSearchContains, true);
}

// Looks for the command behind a control, in this row first and then in its subtree. Aentry
// receives the row that holds the command and is left untouched when null is returned.
TParamViewEntryCommand* TParamViewEntry::searchCommand(const QObject* Acontrol,
                                                       TParamViewEntry*& Aentry) const {
    if (m_commands)
        if (TParamViewEntryCommand* command = m_commands->searchByControl(Acontrol)) {
            Aentry = const_cast<TParamViewEntry*>(this);
            return command;
        }
    for (const auto& child : m_childs)
        if (TParamViewEntryCommand* command = child->searchCommand(Acontrol, Aentry))
            return command;
    return nullptr;
}

bool TParamViewEntry::hasCommands() const {
    return m_commands && m_commands->maxind() > 0;
}

void TParamViewEntry::setCommands(std::unique_ptr<TParamViewEntryCommands> Acommands) {
    // The former commands are destroyed by the assignment, so pointers from searchCommand are no
    // longer valid afterwards. Null removes them.
    m_commands = std::move(Acommands);
}

// --- selection ----------------------------------------------------------------------------

bool TParamViewEntry::hasMultiselect() const {
    // Counts this row as well and stops at the second selected one, so large trees are rarely
    // walked to the end.
    int32_t count = 0;
    TParamViewEntryIterator it(const_cast<TParamViewEntry*>(this));
    for (bool ok = it.setFirst(); ok; ok = it.getNext())
        if (it.current()->selected && ++count > 1)
            return true;
    return false;
}

void TParamViewEntry::setDeselect() {
    selected = false;
    for (auto& child : m_childs)
        child->setDeselect();
}

// Makes sure that no selected row lies below another selected one. With a group and two of its
// rows selected, only the group stays selected; rows selected in different branches all keep their
// state.
void TParamViewEntry::setCleanSelection() {
    for (auto& child : m_childs) {
        if (selected)
            child->setDeselect();
        else
            child->setCleanSelection();
    }
}

// Opens all ancestors of each selected row so that it can be seen, also those above this row up to
// the top of the tree. Only the flags change and not the tree, so the running iterator stays
// valid.
void TParamViewEntry::expandSelection() {
    TParamViewEntryIterator it(this);
    for (bool ok = it.setFirst(); ok; ok = it.getNext())
        if (it.current()->selected)
            for (TParamViewEntry* e = it.current()->m_owner; e; e = e->m_owner)
                e->expanded = true;
}

// --- layout -------------------------------------------------------------------------------

int32_t TParamViewEntry::getSplitRight(TCanvas& Acanvas, int32_t Aleft) const {
    // A group draws its caption over the full width and a hidden row takes no part, so neither
    // asks for room before the split.
    if (hide || typ() == pveGroup)
        return 0;
    return Aleft + Acanvas.textWidth(text);
}

int32_t TParamViewEntry::getHeight(TCanvas& Acanvas, int32_t Adefault) const {
    if (typ() != pveTable || !m_data.m_table)
        return Adefault;
    TReadGuard guard(*m_data.m_table);
    // The caption takes one line and the table starts below it, as draw lays it out: a line height
    // of 20 and a table of 100 give 120. The read guard covers the measuring, as the table can be
    // shared with others.
    return std::max(Adefault, m_data.m_table->getHeight(Acanvas) + Adefault);
}

void TParamViewEntry::applyTextRect(TCanvas& Acanvas, TRect& Arect) const {
    const int32_t height = Arect.height();
    // The left edge is kept before it is moved, because the square for switches and colours is
    // measured from the old edge. With Left 100 and height 18 the result runs from 104 to 118.
    const int32_t left = Arect.Left;
    Arect.Left += 4;
    if (typ() == pveBool || typ() == pveColor)
        Arect.Right = left + height;
    else
        Arect.Right = Arect.Left + Acanvas.textWidth(AsText(false)) + 4;
}

bool TParamViewEntry::setActiveRegion(int32_t Ax, int32_t Ay) {
    // Only tables with regions can have an active one; the cast gives null for other tables and
    // for a missing one. The write guard below is needed because the call changes the table,
    // whereas drawing takes only a read guard.
    auto* table = typ() == pveTable ? dynamic_cast<TParamViewTableRegions*>(m_data.m_table) : nullptr;
    if (!table)
        return false;
    TWriteGuard guard(*table);
    return table->setActiveRegion(Ax, Ay, false) != 0;
}

TPanelRegion* TParamViewEntry::getActiveRegion() const {
    auto* table = typ() == pveTable ? dynamic_cast<TParamViewTableRegions*>(m_data.m_table) : nullptr;
    // The pointer leads into the table and is null for rows without regions, so it must not
    // outlive the table.
    return table ? &table->activeregion() : nullptr;
}

void TParamViewEntry::draw(TParamViewOwn* Aowner, TCanvas& Acanvas, const TRect& Arect, int32_t Aident,
                           int32_t Asplit, int32_t Alineheight, TColor Abrushcolor, TColor Alinecolor,
                           TColor Avaluecolor, TColor Avaluetextcolor) {
    // The caller passes the caption colour through the canvas font, so it is read before anything
    // is drawn.
    const TColor captionColor = Acanvas.m_fontColor;
    if (typ() == pveGroup) {
        TCanvasHelper::clear(Acanvas, Arect, Abrushcolor);
        TCanvasHelper::drawText(Acanvas, TRect{Arect.Left, Arect.Top + 1, Arect.Right, Arect.Bottom - 1},
                                Arect.Left + Aident + 4, Arect.Top + 1, text, captionColor);
        return;
    }
    if (typ() == pveTable) {
        TCanvasHelper::clear(Acanvas, TRect{Arect.Left, Arect.Top, Arect.Right, Arect.Top + Alineheight},
                             Abrushcolor);
        TCanvasHelper::drawText(Acanvas, TRect{Arect.Left, Arect.Top, Arect.Right, Arect.Top + Alineheight},
                                Arect.Left + Aident + 4, Arect.Top + 1, text, captionColor);
        // The table body begins one line below the caption and is indented. The strip to its left
        // is cleared separately in the row colour, so that nothing old stays beside the body.
        const TRect body{Arect.Left + Aident, Arect.Top + Alineheight, Arect.Right, Arect.Bottom};
        TCanvasHelper::clear(Acanvas, TRect{Arect.Left, body.Top, body.Left, Arect.Bottom}, Abrushcolor);
        TCanvasHelper::clear(Acanvas, body, Avaluecolor);
        if (m_data.m_table) {
            TReadGuard guard(*m_data.m_table);
            m_data.m_table->draw(Acanvas, body, Avaluecolor, -1, Avaluetextcolor);
        }
        return;
    }
    TCanvasHelper::clear(Acanvas, TRect{Arect.Left, Arect.Top, Asplit, Arect.Bottom}, Abrushcolor);
    // Only rows with children are indented here, so the captions of plain rows start at the left
    // edge.
    const int32_t captionX = Arect.Left + (hasChildren() ? Aident : 0) + 4;
    TCanvasHelper::drawText(Acanvas, TRect{Arect.Left, Arect.Top + 1, Asplit - 1, Arect.Bottom - 1}, captionX,
                            Arect.Top + 1, text, captionColor);
    // The value area is cleared before the lines are drawn, so the lines lie on top of it.
    TCanvasHelper::clear(Acanvas, TRect{Asplit, Arect.Top + 1, Arect.Right + 1, Arect.Bottom}, Avaluecolor);
    TCanvasHelper::drawLineY(Acanvas, Arect.Top, Asplit, Arect.Right + 1, Alinecolor);
    TCanvasHelper::drawLineY(Acanvas, Arect.Bottom, Asplit, Arect.Right + 1, Alinecolor);
    // The font style is saved and put back because drawValue may also switch to italic; otherwise
    // the style would carry over to the next row.
    const TFontStyles captionStyle = Acanvas.getFontStyle();
    Acanvas.setFontStyle(paramstyle);
    // A paramcolor of 0 counts as not set and falls back to the passed colour.
    drawValue(Acanvas, TRect{Asplit, Arect.Top + 2, Arect.Right, Arect.Bottom - 1},
              paramcolor != 0 ? paramcolor : Avaluetextcolor);
    Acanvas.setFontStyle(captionStyle);
    // The controls of the commands are moved along with the row on each drawing, which needs an
    // owner; without one the row is only painted.
    if (m_commands && Aowner)
        m_commands->updateControls(Aowner, Arect.Top);
}

void TParamViewEntry::drawValue(TCanvas& Acanvas, const TRect& Aarea, TColor Acolor) {
    if (typ() == pveBool || typ() == pveColor) {
        // The box gets an odd side, so that it has a middle pixel: a height of 15 gives 11, and a
        // height of 16 gives 12, which is even, and so 11 as well.
        int32_t side = Aarea.height() - 4;
        if (side % 2 == 0)
            side = Aarea.height() - 5;
        const TRect box{Aarea.Left + 4, Aarea.Top + 2, Aarea.Left + 4 + side, Aarea.Top + 2 + side};
        if (typ() == pveColor)
            TCanvasHelper::clear(Acanvas, box, m_data.m_int);
        // For a colour the state passed is always false, so its box carries no mark over the fill.
        TCanvasHelper::drawTextBool(Acanvas, box, typ() == pveBool && m_data.m_bool, Acolor);
        return;
    }
    std::string shown = shownValue();
    if (typ() == pveScript) {
        // A script is shown by its first line only, and the dots tell that more follows. Both line
        // break characters are searched, so either kind of line ending works.
        const size_t lineEnd = shown.find_first_of("\r\n");
        if (lineEnd != std::string::npos)
            shown = shown.substr(0, lineEnd) + "...";
    }
    // Extended values and scripts without visible content show a grey, italic note instead of an
    // empty cell. The caller restores the font style.
    if ((typ() == pveExtend || typ() == pveScript) && trimView(shown).empty()) {
        Acanvas.setFontStyle(fsItalic);
        TCanvasHelper::drawText(Acanvas, Aarea, Aarea.Left + 4, Aarea.Top, resourceText(TEXT_NO_EXTENSION),
                                schemeTextDisabled);
        return;
    }
    TCanvasHelper::drawText(Acanvas, Aarea, Aarea.Left + 4, Aarea.Top, shown, Acolor);
}

// --- iterators ----------------------------------------------------------------------------

bool TParamViewEntryIterator::setFirst() {
    m_current = m_root;
    m_ind = -1;
    return m_root != nullptr;
}

bool TParamViewEntryIterator::step() {
    if (!m_current)
        return false;
    // Children come before siblings, so a row is always reached before its subtree. For a root
    // with A(A1) and B the order is root, A, A1, B.
    if (m_current->hasChildren()) {
        m_current = m_current->child(0);
        m_ind = 0;
        return true;
    }
    // Climbs until some row has a next sibling and stops at m_root, so the walk never leaves the
    // subtree even if the root has siblings of its own.
    for (TParamViewEntry* e = m_current; e && e != m_root; e = e->owner()) {
        TParamViewEntry* owner = e->owner();
        // m_ind holds the place of the current row and saves looking it up; for the ancestors it
        // has to be searched. Children must not be inserted or removed during the walk, or this
        // index would no longer fit.
        const int32_t next = (e == m_current ? m_ind : e->getOwnerIndex()) + 1;
        if (owner && next < owner->childcount()) {
            m_current = owner->child(next);
            m_ind = next;
            return true;
        }
    }
    // An empty current row marks the end, so further calls return false and do not start again.
    m_current = nullptr;
    return false;
}

bool TParamViewEntryIterator::getNext() {
    return step();
}

bool TParamViewEntrySelectionIterator::setFirst() {
    if (!TParamViewEntryIterator::setFirst())
        return false;
    // The root may be selected itself, so it is tested before moving on; getNext alone would skip
    // it.
    return m_current->selected || getNext();
}

bool TParamViewEntrySelectionIterator::getNext() {
    // Moves with the plain step of the base class and passes over rows that are not selected, so
    // the loop form is the same as for the full iterator.
    while (step())
        if (m_current->selected)
            return true;
    return false;
}

} // namespace vx
