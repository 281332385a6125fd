/*
 * Builds, searches, edits and merges XML element trees in memory. An element owns its children
 * through unique_ptr and each child points back with a plain m_owner, so both sides must change
 * together: addChild and insertChild set the back pointer, takeChild clears it. The typed setters
 * turn a value into text and hand it to setParam; the typed getters fetch the text with getParam
 * and parse it. Because setParam drops empty values and getParam reads an absent attribute as
 * empty, look-ups treat the two alike. The back pointers let getRoot climb to the header that
 * createRoot writes.
 */
#include "core/UXMLTag.h"

#include <algorithm>
#include <ctime>
#include <stdexcept>

#include "core/UCoreServices.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"

namespace vx {

namespace {

// The attribute getters return references, so a miss needs a string that outlives the call; a
// local or temporary one would dangle.
const std::string EMPTY;

// Works on a to z only and ignores the locale, so the bytes of non-ASCII characters pass through
// unchanged and compare exactly.
char upperAscii(char Ach) {
    return (Ach >= 'a' && Ach <= 'z') ? static_cast<char>(Ach - 'a' + 'A') : Ach;
}

bool sameTextAscii(std::string_view Aa, std::string_view Ab) {
    if (Aa.size() != Ab.size())
        return false;
    for (size_t i = 0; i < Aa.size(); ++i)
        if (upperAscii(Aa[i]) != upperAscii(Ab[i]))
            return false;
    return true;
}

// Splits the text of a point attribute: the part before the next ";" (all of it when
// there is none), the rest after that ";" left in Atext.
std::string_view cutPart(std::string_view& Atext) {
    // With no ";" left, find gives npos and substr(0, npos) takes the whole text. For "1; 2" the
    // first call returns "1" and leaves " 2", blank included; the second returns " 2" and leaves
    // an empty view.
    size_t p = Atext.find(';');
    std::string_view part = Atext.substr(0, p);
    Atext = p == std::string_view::npos ? std::string_view() : Atext.substr(p + 1);
    return part;
}

// The coordinates of a 2-D or 3-D point joined by "; ".
template <typename TPoint>
std::string pointText(const TPoint& Apoint) {
    std::string text;
    for (double c : Apoint.ind) {
        if (!text.empty())
            text += "; ";
        text += floatToStr(c);
    }
    return text;
}

// A point from its text, one coordinate per ";"-separated part (missing parts are 0);
// Adefault for an empty text.
template <typename TPoint>
TPoint readPoint(std::string_view Atext, const TPoint& Adefault) {
    if (Atext.empty())
        return Adefault;
    TPoint r{};
    // The loop runs over the coordinates, not the text: "5" fills the first and then cuts empty
    // parts for the others, while the third part of "1;2;3" is not read for a 2-D point.
    for (double& c : r.ind)
        c = strToFloat(cutPart(Atext));
    return r;
}

} // namespace

std::unique_ptr<TXMLTag> TXMLTag::createRoot(const std::string& Acreator, const std::string& Adate,
                                             const std::string& AappName, const std::string& AappVersion,
                                             const std::string& AappChangeSet, bool AwriteCreator,
                                             bool AwriteEditor) {
    auto root = std::make_unique<TXMLTag>("zvdatafile");
    // With nothing to put in it, the "description" element is left out altogether, and
    // headerContent then finds no header.
    if (!AwriteCreator && !AwriteEditor && AappName.empty())
        return root;
    TXMLTag* description = root->newChild("description");
    if (AwriteCreator) {
        TXMLTag* creator = description->newChild("creator");
        creator->setParam("name", Acreator);
        // setParam stores no empty values, so an empty Adate gives a "creator" without a "date"
        // attribute; the same holds for the version and change set below.
        creator->setParam("date", Adate);
    }
    if (AwriteEditor) {
        TXMLTag* editor = description->newChild("editor");
        editor->setParam("name", getCoreServices().getUserName());
        editor->setParam("date", todayText());
    }
    if (!AappName.empty()) {
        TXMLTag* content = description->newChild("content");
        content->setParam("type", "application");
        content->setParam("name", AappName);
        content->setParam("version", AappVersion);
        content->setParam("changeset", AappChangeSet);
    }
    return root;
}

std::string TXMLTag::todayText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    double date = 0;
    // The tm fields count years from 1900 and months from 0, so tm_year 124 with tm_mon 0 stands
    // for January 2024.
    tryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date);
    return dateToStr(date, '.');
}

// Clearing m_childs destroys the whole subtree, so pointers to elements below this one become
// invalid. The element keeps its place under its own owner.
void TXMLTag::reset() {
    m_params.clear();
    m_childs.clear();
    m_plaintext.clear();
}

// Since attributes are appended, a name already present here keeps its earlier value for getParam,
// which returns the first match. The stamp m_tag and the owner are not taken over.
void TXMLTag::assign(TXMLTag& Atag, bool Amovechild) {
    m_tagid = Atag.m_tagid;
    m_plaintext = Atag.m_plaintext;
    addParams(Atag);
    copyChilds(Atag, Amovechild);
}

// --- attributes ----------------------------------------------------------------------

const std::string& TXMLTag::getParamIdAt(int32_t Aind) const {
    return Aind >= 0 && Aind < getParamCount() ? m_params[Aind].id : EMPTY;
}

const std::string& TXMLTag::getParamValueAt(int32_t Aind) const {
    return Aind >= 0 && Aind < getParamCount() ? m_params[Aind].val : EMPTY;
}

// The pointer leads into m_params and holds only until that list is changed.
const TXMLTag::TParam* TXMLTag::findParamNoCase(std::string_view AparamId) const {
    for (const TParam& p : m_params)
        if (sameTextAscii(p.id, AparamId))
            return &p;
    return nullptr;
}

// Returns an index rather than a pointer so that setParam can overwrite the entry and deleteParam
// can erase it.
int32_t TXMLTag::findParamExact(std::string_view AparamId) const {
    for (size_t i = 0; i < m_params.size(); ++i)
        if (m_params[i].id == AparamId)
            return static_cast<int32_t>(i);
    return -1;
}

void TXMLTag::addParam(const std::string& AparamId, const std::string& AparamVal) {
    if (!AparamId.empty())
        m_params.push_back({AparamId, AparamVal});
}

void TXMLTag::addParams(const TXMLTag& Atag) {
    if (&Atag == this) {
        // Appending to the list being read would invalidate the walk.
        const auto copy = m_params;
        m_params.insert(m_params.end(), copy.begin(), copy.end());
        return;
    }
    m_params.insert(m_params.end(), Atag.m_params.begin(), Atag.m_params.end());
}

// The exact comparison matters when spellings differ: setting "Name" beside an existing "name"
// appends a second attribute, and getParam with either spelling still returns the first one.
void TXMLTag::setParam(const std::string& AparamId, const std::string& AparamVal) {
    if (AparamVal.empty()) {
        deleteParam(AparamId);
        return;
    }
    int32_t i = findParamExact(AparamId);
    if (i >= 0)
        m_params[i].val = AparamVal;
    else
        addParam(AparamId, AparamVal);
}

void TXMLTag::setParamStr(const std::string& AparamId, const std::string& AparamVal) {
    if (trimView(AparamVal).empty())
        deleteParam(AparamId);
    else
        setParam(AparamId, AparamVal);
}

void TXMLTag::setParamKeepEmpty(const std::string& AparamId, const std::string& AparamVal) {
    if (!AparamVal.empty()) {
        setParam(AparamId, AparamVal);
        return;
    }
    // setParam would treat the empty value as a removal, so the pair is removed and added anew.
    // This moves an existing attribute to the end of the list, whereas setParam overwrites it in
    // place.
    deleteParam(AparamId);
    addParam(AparamId, AparamVal);
}

// Removes only the first exact match. If addParam or addParams left duplicates, the next one then
// becomes the value that look-ups find.
void TXMLTag::deleteParam(const std::string& AparamId) {
    int32_t i = findParamExact(AparamId);
    if (i >= 0)
        m_params.erase(m_params.begin() + i);
}

void TXMLTag::deleteParams() {
    m_params.clear();
    // Asks for the storage to be released too; reset only empties the list and keeps its capacity
    // for refilling.
    m_params.shrink_to_fit();
}

bool TXMLTag::hasParam(const std::string& AparamId) const {
    return findParamExact(AparamId) >= 0;
}

// The reference points into the attribute list, so copy the value before adding or removing
// attributes.
const std::string& TXMLTag::getParam(std::string_view AparamId) const {
    const TParam* p = findParamNoCase(AparamId);
    return p ? p->val : EMPTY;
}

std::string TXMLTag::getParam(std::string_view AparamId, const std::string& Adefault) const {
    const std::string& v = getParam(AparamId);
    return v.empty() ? Adefault : v;
}

std::string TXMLTag::getParamKeepEmpty(std::string_view AparamId, const std::string& Adefault) const {
    const TParam* p = findParamNoCase(AparamId);
    return p ? p->val : Adefault;
}

std::string TXMLTag::getParamScript(std::string_view AparamId, bool AaddLimiter) const {
    // Works on a copy, so the quotes never get into the stored attribute.
    std::string v = getParam(AparamId);
    if (AaddLimiter)
        quoteFileName(v, '"');
    return v;
}

void TXMLTag::setParamDimension(int32_t Adimension) {
    // Only reserves room; the attribute count stays the same. The test also keeps a negative
    // number from turning into a huge size_t, for which reserve would throw.
    if (Adimension > 0)
        m_params.reserve(static_cast<size_t>(Adimension));
}

// --- typed attributes ----------------------------------------------------------------

void TXMLTag::setParamFloat(const std::string& AparamId, double AparamVal, int32_t Adigits) {
    setParam(AparamId, floatToStr(AparamVal, Adigits));
}

double TXMLTag::getParamFloat(std::string_view AparamId, double Adefault) const {
    const std::string& v = getParam(AparamId);
    return v.empty() ? Adefault : strToFloat(v);
}

void TXMLTag::setParamFloat2d(const std::string& AparamId, const TFloat2d& AparamVal) {
    setParam(AparamId, pointText(AparamVal));
}

TFloat2d TXMLTag::getParamFloat2d(std::string_view AparamId, const TFloat2d& Adefault) const {
    return readPoint(getParam(AparamId), Adefault);
}

TFloat2d TXMLTag::getParamFloat2d(std::string_view AparamId) const {
    return getParamFloat2d(AparamId, TFloat2d{});
}

void TXMLTag::setParamFloat3d(const std::string& AparamId, const TFloat3d& AparamVal) {
    setParam(AparamId, pointText(AparamVal));
}

TFloat3d TXMLTag::getParamFloat3d(std::string_view AparamId, const TFloat3d& Adefault) const {
    return readPoint(getParam(AparamId), Adefault);
}

TFloat3d TXMLTag::getParamFloat3d(std::string_view AparamId) const {
    return getParamFloat3d(AparamId, TFloat3d{});
}

void TXMLTag::setParamInt(const std::string& AparamId, int32_t AparamVal) {
    setParam(AparamId, int32ToStr(AparamVal));
}

int32_t TXMLTag::getParamInt(std::string_view AparamId, int32_t Adefault) const {
    const std::string& v = getParam(AparamId);
    if (v.empty())
        return Adefault;
    // Trimming comes first so that a "#" after leading blanks is still at position 0: " #1F "
    // becomes "#1F", then "$1F". A value of blanks only is not empty above, so it reaches the
    // parser as an empty text instead of giving Adefault.
    std::string t(trimView(v));
    // Colours and codes are often written "#1F", meaning hexadecimal.
    if (!t.empty() && t[0] == '#')
        t[0] = '$';
    return strToInt(t);
}

void TXMLTag::setParamHash(const std::string& AparamId, uint32_t AparamVal) {
    setParam(AparamId, intToStr(AparamVal));
}

uint32_t TXMLTag::getParamHash(std::string_view AparamId, uint32_t Adefault) const {
    const std::string& v = getParam(AparamId);
    if (v.empty())
        return Adefault;
    // Unlike the other getters, a damaged hash reaches the caller as an error.
    int64_t value = 0;
    // Parsed as 64 bits because the upper half of the uint32_t range, such as 4294967295, does not
    // fit an int32_t. The cast below keeps the low 32 bits, so a stored "-1" also reads as
    // 4294967295.
    if (!tryStrToInt64(v, value))
        throw std::invalid_argument("not an integer: " + v);
    return static_cast<uint32_t>(value);
}

void TXMLTag::setParamBool(const std::string& AparamId, bool AparamVal) {
    setParam(AparamId, boolToStr(AparamVal));
}

bool TXMLTag::getParamBool(std::string_view AparamId, bool Adefault) const {
    const std::string& v = getParam(AparamId);
    return v.empty() ? Adefault : strToBool(v);
}

void TXMLTag::setParamGuid(const std::string& AparamId, const TGUID& Aguid) {
    setParam(AparamId, guidToStr(Aguid, true));
}

TGUID TXMLTag::getParamGuid(std::string_view AparamId) const {
    return strToGuid(getParam(AparamId));
}

bool TXMLTag::setParamRid(const std::string& AparamId, const std::string& Arid) {
    // The limit applies to the 8-bit form, so it is tested before the conversion to text. An empty
    // id passes: setParam then removes the attribute and the answer is true.
    if (Arid.size() > RESOURCE_ID_MAX)
        return false;
    setParam(AparamId, ansiToString(Arid));
    return true;
}

std::string TXMLTag::getParamRid(std::string_view AparamId, const std::string& Adefault) const {
    const std::string& v = getParam(AparamId);
    if (v.empty())
        return Adefault;
    // Converted back before measuring, because the length of the stored text may differ from the
    // length in the code page.
    std::string rid = stringToAnsi(v);
    return rid.size() <= RESOURCE_ID_MAX ? rid : Adefault;
}

// --- children ------------------------------------------------------------------------

TXMLTag* TXMLTag::getChildAt(int32_t Aind) const {
    return Aind >= 0 && Aind < getChildCount() ? m_childs[Aind].get() : nullptr;
}

TXMLTag* TXMLTag::newChild(const std::string& Atagid) {
    return addChild(std::make_unique<TXMLTag>(Atagid));
}

// Atag must not be null, as it is dereferenced at once. The returned pointer stays valid while
// m_childs grows or is reordered, since only the unique_ptrs move and not the elements; it ends
// when the child is destroyed.
TXMLTag* TXMLTag::addChild(std::unique_ptr<TXMLTag> Atag) {
    Atag->m_owner = this;
    m_childs.push_back(std::move(Atag));
    return m_childs.back().get();
}

TXMLTag* TXMLTag::insertChild(int32_t Aind, std::unique_ptr<TXMLTag> Atag) {
    // With three children, -1 becomes 0 and inserts in front, while 10 becomes 3 and appends.
    Aind = std::clamp(Aind, 0, getChildCount());
    Atag->m_owner = this;
    return m_childs.insert(m_childs.begin() + Aind, std::move(Atag))->get();
}

// Recurses through the whole subtree. The result has no owner until addChild gives it one, and
// stamps are not copied: each copy starts with m_tag 0, so deleteChilds with another stamp does
// not find it.
std::unique_ptr<TXMLTag> TXMLTag::deepCopy() const {
    auto copy = std::make_unique<TXMLTag>(m_tagid);
    copy->m_plaintext = m_plaintext;
    copy->m_params = m_params;
    copy->m_childs.reserve(m_childs.size());
    for (const auto& c : m_childs)
        copy->addChild(c->deepCopy());
    return copy;
}

TXMLTag* TXMLTag::copyChild(const TXMLTag& Atag) {
    // The copy is complete before it is attached, so Atag may be this element or one of its
    // ancestors without the copy running into itself.
    return addChild(Atag.deepCopy());
}

void TXMLTag::copyChilds(TXMLTag& Atag, bool Amovechild) {
    if (&Atag == this) {
        // Copying into the list being read would invalidate the walk; moving onto itself
        // changes nothing.
        if (!Amovechild)
            for (int32_t i = 0, n = getChildCount(); i < n; ++i)
                copyChild(*m_childs[i]);
        return;
    }
    if (Amovechild) {
        for (auto& c : Atag.m_childs)
            addChild(std::move(c));
        // The moves leave null pointers behind in Atag, and other methods dereference entries
        // without a test, so the list must be emptied.
        Atag.m_childs.clear();
    } else {
        for (const auto& c : Atag.m_childs)
            copyChild(*c);
    }
}

// Only the owning pointers change places, so pointers to both elements stay valid. Both must be
// direct children of this element.
void TXMLTag::swapChild(const TXMLTag* AtagA, const TXMLTag* AtagB) {
    int32_t a = getChildIndex(AtagA);
    int32_t b = getChildIndex(AtagB);
    if (a >= 0 && b >= 0)
        std::swap(m_childs[a], m_childs[b]);
}

std::unique_ptr<TXMLTag> TXMLTag::takeChild(int32_t Aind) {
    if (Aind < 0 || Aind >= getChildCount())
        return nullptr;
    // Moved out before the erase, which would otherwise destroy the element. Clearing m_owner
    // afterwards makes it the root of its own tree, so getRoot no longer climbs into this one.
    std::unique_ptr<TXMLTag> c = std::move(m_childs[Aind]);
    m_childs.erase(m_childs.begin() + Aind);
    c->m_owner = nullptr;
    return c;
}

std::unique_ptr<TXMLTag> TXMLTag::takeChild(const TXMLTag* Atag) {
    // getChildIndex gives -1 for an element that is not a child, which the index version answers
    // with null.
    return takeChild(getChildIndex(Atag));
}

void TXMLTag::deleteChild(int32_t Aind) {
    // The returned unique_ptr is dropped here, and that destroys the child with its subtree.
    takeChild(Aind);
}

void TXMLTag::deleteChild(const TXMLTag* Atag) {
    takeChild(Atag);
}

void TXMLTag::deleteChilds() {
    m_childs.clear();
    m_childs.shrink_to_fit();
}

void TXMLTag::deleteChilds(int32_t Atagging) {
    // A stamped child goes with everything below it, whatever the stamps there, so only the
    // survivors need the recursion. Stamp 0 is the default of elements never stamped, so passing 0
    // destroys those as well.
    std::erase_if(m_childs, [Atagging](const auto& c) { return c->m_tag == Atagging; });
    for (auto& c : m_childs)
        c->deleteChilds(Atagging);
}

void TXMLTag::combine(TXMLTag& Atag, int32_t Atagging) {
    if (&Atag == this)
        return;
    size_t i = 0;
    // The index advances only past a matched child, which stays in Atag; erasing a moved one
    // brings the next child to the same index. If this element has "layer" a and Atag has a and b,
    // a is merged and i becomes 1, then b is moved and Atag keeps just a.
    while (i < Atag.m_childs.size()) {
        TXMLTag* c = Atag.m_childs[i].get();
        // Children without a "name" compare as empty, so two nameless ones with the same tag name
        // match. Children moved in earlier are searched too, so a second b in Atag merges into the
        // first.
        if (TXMLTag* match = findChildIf(c->m_tagid, "name", c->getParam("name"))) {
            match->combine(*c, Atagging);
            ++i;
        } else {
            std::unique_ptr<TXMLTag> moved = std::move(Atag.m_childs[i]);
            Atag.m_childs.erase(Atag.m_childs.begin() + static_cast<ptrdiff_t>(i));
            // Only the top of the moved subtree is stamped, which is enough for
            // deleteChilds(Atagging) to remove all of it later.
            moved->m_tag = Atagging;
            addChild(std::move(moved));
        }
    }
}

void TXMLTag::setChildDimension(int32_t Adimension) {
    if (Adimension > 0)
        m_childs.reserve(static_cast<size_t>(Adimension));
}

int32_t TXMLTag::getChildCount(std::string_view AchildtagId) const {
    return static_cast<int32_t>(std::count_if(m_childs.begin(), m_childs.end(),
                                              [&](const auto& c) { return c->m_tagid == AchildtagId; }));
}

TXMLTag* TXMLTag::findChild(std::string_view AchildtagId) const {
    for (const auto& c : m_childs)
        if (c->m_tagid == AchildtagId)
            return c.get();
    return nullptr;
}

TXMLTag* TXMLTag::getChild(std::string_view AchildtagId, bool AcanCreate) {
    TXMLTag* c = findChild(AchildtagId);
    return c || !AcanCreate ? c : newChild(std::string(AchildtagId));
}

// An absent attribute reads as empty, so an empty AchildValue also matches a child that lacks
// AchildParam.
TXMLTag* TXMLTag::findChildIf(std::string_view AchildtagId, const std::string& AchildParam,
                              const std::string& AchildValue) const {
    for (const auto& c : m_childs)
        if (c->m_tagid == AchildtagId && c->getParam(AchildParam) == AchildValue)
            return c.get();
    return nullptr;
}

TXMLTag* TXMLTag::getChild(std::string_view AchildtagId, const std::string& AchildParam,
                           const std::string& AchildValue, bool AcanCreate) {
    TXMLTag* c = findChildIf(AchildtagId, AchildParam, AchildValue);
    if (c || !AcanCreate)
        return c;
    c = newChild(std::string(AchildtagId));
    // An empty AchildValue stores no attribute here, yet the next call still finds this child,
    // because findChildIf reads the absent attribute as empty.
    c->setParam(AchildParam, AchildValue);
    return c;
}

TXMLTag* TXMLTag::getChild(std::string_view AchildtagId, const std::string& AchildParam, const TGUID& Aid,
                           bool AcanCreate) {
    // A missing or invalid attribute reads as the nil GUID, so looking for the nil GUID returns
    // the first child of that name without a usable id.
    for (const auto& c : m_childs)
        if (c->m_tagid == AchildtagId && c->getParamGuid(AchildParam) == Aid)
            return c.get();
    if (!AcanCreate)
        return nullptr;
    TXMLTag* c = newChild(std::string(AchildtagId));
    c->setParamGuid(AchildParam, Aid);
    return c;
}

TXMLTag* TXMLTag::getChildName(std::string_view AchildtagId, const std::string& ANameId, bool AcanCreate) {
    return getChild(AchildtagId, "name", ANameId, AcanCreate);
}

TXMLTag* TXMLTag::getChildType(std::string_view AchildtagId, const std::string& ATypeId, bool AcanCreate) {
    return getChild(AchildtagId, "type", ATypeId, AcanCreate);
}

TXMLTag* TXMLTag::getChildId(std::string_view AchildtagId, const TGUID& Aid, bool AcanCreate) {
    return getChild(AchildtagId, "id", Aid, AcanCreate);
}

TXMLTag* TXMLTag::getChildId(std::string_view AchildtagId, const std::string& Aid, bool AcanCreate) {
    return getChild(AchildtagId, "id", Aid, AcanCreate);
}

bool TXMLTag::hasChildName(std::string_view AchildtagId, const std::string& ANameId) const {
    return findChildIf(AchildtagId, "name", ANameId) != nullptr;
}

// Compares addresses only and never dereferences Achild, so null or an element from another tree
// simply gives -1.
int32_t TXMLTag::getChildIndex(const TXMLTag* Achild) const {
    for (size_t i = 0; i < m_childs.size(); ++i)
        if (m_childs[i].get() == Achild)
            return static_cast<int32_t>(i);
    return -1;
}

TXMLTag* TXMLTag::getRoot() {
    TXMLTag* t = this;
    while (t->m_owner)
        t = t->m_owner;
    return t;
}

const TXMLTag* TXMLTag::getRoot() const {
    // Casting const away is harmless here, as the other overload only follows the owner pointers;
    // the result is const again.
    return const_cast<TXMLTag*>(this)->getRoot();
}

// Starts from the root, so it can be called on an element at any depth. Both names are matched
// exactly, and the first "description" decides even if a later one has a "content".
const TXMLTag* TXMLTag::headerContent() const {
    const TXMLTag* description = getRoot()->findChild("description");
    return description ? description->findChild("content") : nullptr;
}

bool TXMLTag::getVersion(std::string& Aversion) const {
    const TXMLTag* content = headerContent();
    if (content)
        Aversion = content->getParam("version");
    return content != nullptr;
}

// createRoot writes "content" only for a non-empty application name, so a tree it made without one
// answers false here and leaves Aapplication as it was.
bool TXMLTag::getApplication(std::string& Aapplication) const {
    const TXMLTag* content = headerContent();
    if (content)
        Aapplication = content->getParam("name");
    return content != nullptr;
}

} // namespace vx
