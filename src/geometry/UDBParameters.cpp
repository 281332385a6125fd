/*
 * Keeps named, typed values (text, integer, float, time stamp, boolean) in a list searched by
 * name, and carries them to and from XML and out to shape fields, BIM attributes and IFC
 * properties. A record owns copies of its name and text, so it has to go through init before use
 * and done at its end; a record handed to addItem leaves that duty to the list. m_type decides
 * which value field counts, and the setters empty the record before they fill it. Lookups depend
 * on the name order, so whatever changes names has to sort afterwards. The exports walk the list
 * and let each record write itself.
 */
#include "geometry/UDBParameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/UDataViewEntry.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UUtils.h"
#include "core/UXMLTag.h"
#include "engine/bim/UMorvexBIM.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "engine/binding/ifc.h"
#include "engine/binding/shapes.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

VX_REGISTER_CLASS(TDBParameters, TDBAbstractSortString)

namespace {

// Stamps as text: year first, a blank before the time of day.
constexpr int STAMP_FORMAT = 3;

// Without a process log the warning is dropped and the caller simply goes on.
void logWarning(const std::string& Aline) {
    if (TProcessLogInterface* log = resourceProcessLog())
        log->addWarning(Aline);
}

} // namespace

// --- one parameter ---------------------------------------------------------------------

void TDBParameterData::init() {
    // The neutral state for a record that copy or load will fill: empty name, tag and source 0,
    // everything permitted.
    init("", 0, true, true, 0);
}

// For fresh storage only: the name and text pointers are overwritten without being freed, so a
// record in use has to go through done first. The parameter has a name but no value afterwards.
void TDBParameterData::init(std::string_view Aname, int32_t Atag, bool AcanEdit, bool AcanDelete,
                            int32_t Asource) {
    m_name = newTextCopy(Aname);
    m_type = PARAMETER_NONE;
    m_tag = Atag;
    m_source = Asource;
    m_canEdit = AcanEdit;
    m_canDelete = AcanDelete;
    m_text = nullptr;
    m_float = 0;
    m_digits = PARAMETER_DEFAULT_DIGITS;
}

// Ends the life of the record's own memory: reset frees the text, then the name goes too. After
// that it needs init before it can be used again.
void TDBParameterData::done() {
    reset();
    freeTextCopy(m_name);
}

// Takes away the value only; name, tag, source and permissions stay. A number may remain in its
// field, but with PARAMETER_NONE getString, isValue and save no longer look at it.
void TDBParameterData::reset() {
    freeTextCopy(m_text);
    m_type = PARAMETER_NONE;
}

// Makes an independent record: name and text are copied afresh, so either side can be freed
// without touching the other. The target must have been through init, because its old name and
// text are freed here.
void TDBParameterData::copy(const TDBParameterData& Aparameter) {
    setName(Aparameter.getName());
    m_tag = Aparameter.m_tag;
    m_source = Aparameter.m_source;
    m_canEdit = Aparameter.m_canEdit;
    m_canDelete = Aparameter.m_canDelete;
    setData(Aparameter);
}

// Does not restore the order of a list that holds the record; TDBParameters::setParameterName and
// replace sort for that reason.
void TDBParameterData::setName(std::string_view Aname) {
    // The copy is made before the old name is freed, since Aname may be a view of that very name,
    // as when a record is copied to itself.
    char* name = newTextCopy(Aname);
    freeTextCopy(m_name);
    m_name = name;
}

// Takes over type and value, for floats the digits as well, but no name, tag, source or
// permissions. It goes through the setters, so a text held before is released whatever the new
// type is.
void TDBParameterData::setData(const TDBParameterData& Aparameter) {
    if (&Aparameter == this)
        return;
    switch (Aparameter.m_type) {
    case PARAMETER_TEXT:
        setText(Aparameter.getText());
        break;
    case PARAMETER_INT:
        setInt(Aparameter.m_int);
        break;
    case PARAMETER_FLOAT:
        setFloat(Aparameter.m_float, Aparameter.m_digits);
        break;
    case PARAMETER_STAMP:
        setStamp(Aparameter.m_stamp);
        break;
    case PARAMETER_BOOL:
        setBool(Aparameter.m_bool);
        break;
    // A source without a value empties this record too, instead of leaving the old value standing.
    default:
        reset();
        break;
    }
}

void TDBParameterData::setText(std::string_view Atext) {
    // Copied before reset, because Atext may be a view of the text that reset frees.
    char* text = newTextCopy(Atext);
    reset();
    m_text = text;
    m_type = PARAMETER_TEXT;
}

void TDBParameterData::setInt(int32_t Aint) {
    // Frees a text left over from an earlier type; the other number setters start the same way.
    reset();
    m_int = Aint;
    m_type = PARAMETER_INT;
}

void TDBParameterData::setFloat(double Afloat, int32_t Adigits) {
    reset();
    m_float = Afloat;
    // The digits serve the text form in getString and are stored by save; m_float itself is kept
    // as given.
    m_digits = Adigits;
    m_type = PARAMETER_FLOAT;
}

void TDBParameterData::setStamp(double Astamp) {
    reset();
    // A day count whose fraction is the time of day: 0.5 is noon.
    m_stamp = Astamp;
    m_type = PARAMETER_STAMP;
}

void TDBParameterData::setBool(bool Abool) {
    reset();
    m_bool = Abool;
    m_type = PARAMETER_BOOL;
}

// The text form used for display, placeholders and string fields. A parameter without a value
// gives an empty string, just like an empty text does.
std::string TDBParameterData::getString() const {
    switch (m_type) {
    case PARAMETER_TEXT:
        return std::string(getText());
    case PARAMETER_INT:
        return std::to_string(m_int);
    case PARAMETER_FLOAT:
        return floatToStr(m_float, m_digits);
    case PARAMETER_STAMP:
        return dateTimeToStr(m_stamp, STAMP_FORMAT);
    case PARAMETER_BOOL:
        return boolToStr(m_bool);
    default:
        return {};
    }
}

std::string TDBParameterData::getInfo() const {
    return std::string(getName()) + "=" + getString();
}

// Reads Avalue as the type the parameter has and compares the values, not the spelling. Texts are
// compared without regard to case, and a parameter without a value matches nothing, not even an
// empty string.
bool TDBParameterData::isValue(std::string_view Avalue) const {
    switch (m_type) {
    case PARAMETER_TEXT:
        return upperCaseText(getText()) == upperCaseText(Avalue);
    case PARAMETER_INT:
        return strToInt(Avalue) == m_int;
    case PARAMETER_FLOAT:
        // The tolerance is absolute: 2.500000001 still matches 2.5, while 2.5001 does not. Above
        // about 1e8 neighbouring doubles lie further apart than this, so there only an equal value
        // matches.
        return std::fabs(strToFloat(Avalue) - m_float) < 1e-8;
    case PARAMETER_STAMP:
        // In days 1e-8 is less than a millisecond. The format is the one getString writes, so its
        // output can be read back here.
        return std::fabs(strToDateTime(Avalue, STAMP_FORMAT) - m_stamp) < 1e-8;
    case PARAMETER_BOOL:
        return strToBool(Avalue) == m_bool;
    default:
        return false;
    }
}

// Merges a second value of the same type into this one: texts are joined, numbers summed, of two
// stamps the earlier stays, and a boolean stays true only if both are. Another type is passed over
// silently; addParameterAdd checks for that first and warns.
void TDBParameterData::add(const TDBParameterData& Aparameter) {
    if (Aparameter.m_type != m_type)
        return;
    switch (m_type) {
    case PARAMETER_TEXT:
        // An empty text takes the other one as it is, so the result doesn't start with a
        // separator. "A" and "B" become "A; B".
        if (getText().empty())
            setText(Aparameter.getText());
        else
            setText(std::string(getText()) + "; " + std::string(Aparameter.getText()));
        break;
    case PARAMETER_INT:
        m_int += Aparameter.m_int;
        break;
    case PARAMETER_FLOAT:
        m_float += Aparameter.m_float;
        break;
    case PARAMETER_STAMP:
        m_stamp = std::min(m_stamp, Aparameter.m_stamp);
        break;
    case PARAMETER_BOOL:
        m_bool = m_bool && Aparameter.m_bool;
        break;
    default:
        break;
    }
}

// Changes the name and leaves the value alone, text values included. Case counts in the search.
void TDBParameterData::replace(std::string_view Afrom, std::string_view Ato) {
    // An empty search text is found at every position, so the loop below would never end.
    if (Afrom.empty())
        return;
    std::string name(getName());
    for (size_t pos = name.find(Afrom); pos != std::string::npos; pos = name.find(Afrom, pos + Ato.size()))
        name.replace(pos, Afrom.size(), Ato);
    setName(name);
}

// Reads everything but the name, which TDBParameters::load has already used to find or make the
// record. The first attribute present in the order integer, float, stamp, bool decides the type;
// without one of them the plain text of the tag becomes a text value.
void TDBParameterData::load(const TXMLTag& Axmltag) {
    m_tag = Axmltag.getParamInt("tag", 0);
    m_source = Axmltag.getParamInt("source", 0);
    m_canEdit = Axmltag.getParamBool("canedit", true);
    m_canDelete = Axmltag.getParamBool("candelete", true);
    // The raw attribute is tested and not the number, so integer="0" counts as present and gives
    // the integer 0.
    if (!Axmltag.getParam("integer").empty())
        setInt(Axmltag.getParamInt("integer", 0));
    else if (!Axmltag.getParam("float").empty())
        setFloat(Axmltag.getParamFloat("float", 0), Axmltag.getParamInt("digits", PARAMETER_DEFAULT_DIGITS));
    else if (!Axmltag.getParam("stamp").empty())
        setStamp(Axmltag.getParamFloat("stamp", 0));
    else if (!Axmltag.getParam("bool").empty())
        setBool(Axmltag.getParamBool("bool", false));
    else
        setText(Axmltag.m_plaintext);
}

// Writes only what differs from the defaults that load assumes, which means a default changed on
// one side has to be changed on the other as well.
void TDBParameterData::save(TXMLTag& Axmltag) const {
    Axmltag.setParam("name", std::string(getName()));
    // Tags of 0 and below are left out, and load gives 0 for them.
    if (m_tag > 0)
        Axmltag.setParamInt("tag", m_tag);
    if (m_source > 0)
        Axmltag.setParamInt("source", m_source);
    if (!m_canEdit)
        Axmltag.setParamBool("canedit", false);
    if (!m_canDelete)
        Axmltag.setParamBool("candelete", false);
    // A parameter without a value writes none of the value attributes, so load brings it back as a
    // text.
    switch (m_type) {
    case PARAMETER_TEXT:
        Axmltag.m_plaintext = getText();
        break;
    case PARAMETER_INT:
        Axmltag.setParamInt("integer", m_int);
        break;
    case PARAMETER_FLOAT:
        Axmltag.setParamFloat("float", m_float);
        if (m_digits != PARAMETER_DEFAULT_DIGITS)
            Axmltag.setParamInt("digits", m_digits);
        break;
    case PARAMETER_STAMP:
        Axmltag.setParamFloat("stamp", m_stamp);
        break;
    case PARAMETER_BOOL:
        Axmltag.setParamBool("bool", m_bool);
        break;
    default:
        break;
    }
}

void TDBParameterData::generateDataViewEntry(TDataViewEntry& Aroot) const {
    std::string name(getName());
    TDataViewEntry* folder = Aroot.makePathNameChild(name);
    folder->addChild(std::make_unique<TDataViewEntry>(0, DATAVIEW_VALUE, name, getString()));
}

namespace {

// Integers and floats have columns of their own kind; every other value is written as text.
TShapeDBFieldType shapeFieldType(int32_t Atype) {
    switch (Atype) {
    case PARAMETER_INT:
        return TShapeDBFieldType_Int32;
    case PARAMETER_FLOAT:
        return TShapeDBFieldType_Float64;
    default:
        // Parameters without a value come here too and get a string field holding an empty string.
        return TShapeDBFieldType_String;
    }
}

} // namespace

// Has to run before writeToShape, which skips a value whose field is missing. A field with this
// name and kind is kept, so many objects with the same parameters can share it.
void TDBParameterData::appendFieldsToShape(TShapeWriter& Awriter) const {
    const std::string name(getName());
    const TShapeDBFieldType kind = shapeFieldType(m_type);
    if (Awriter.HasField(name, kind))
        return;
    switch (kind) {
    case TShapeDBFieldType_Int32:
        Awriter.AppendField_Int32(name);
        break;
    case TShapeDBFieldType_Float64:
        Awriter.AppendField_Float64(name);
        break;
    default:
        Awriter.AppendField_UString(name);
        break;
    }
}

void TDBParameterData::writeToShape(int32_t AshapeId, TShapeWriter& Awriter) const {
    const std::string name(getName());
    const TShapeDBFieldType kind = shapeFieldType(m_type);
    // Both name and kind must fit: an integer is not written to a float field of the same name,
    // and no warning is given.
    if (!Awriter.HasField(name, kind))
        return;
    switch (kind) {
    case TShapeDBFieldType_Int32:
        Awriter.SetValue_Int32(name, AshapeId, m_int);
        break;
    case TShapeDBFieldType_Float64:
        Awriter.SetValue_Float64(name, AshapeId, m_float);
        break;
    default:
        // Stamps and booleans go out in the form getString gives them.
        Awriter.SetValue_UString(name, AshapeId, getString());
        break;
    }
}

// Writes one attribute named "set\name". First the kind is found from the type, then the object is
// asked whether it accepts the attribute, and only then is the value set.
void TDBParameterData::writeToBIMObject(const std::string& AsetName, TBIMObject& AbimObject) const {
    std::string name(getName());
    // The backslash separates set and property, so one inside the name has to go: "Walls\Height"
    // in the set "Data" becomes "Data\Walls_Height". AsetName itself is used unchanged.
    std::replace(name.begin(), name.end(), '\\', '_');
    if (!AsetName.empty())
        name = AsetName + "\\" + name;
    TBIM_VALUETYPE kind = 0;
    switch (m_type) {
    case PARAMETER_TEXT:
        kind = BIM_VALUETYPE_TEXT;
        break;
    case PARAMETER_INT:
        kind = BIM_VALUETYPE_INT64;
        break;
    case PARAMETER_FLOAT:
        kind = BIM_VALUETYPE_FLOAT64;
        break;
    case PARAMETER_STAMP:
        kind = BIM_VALUETYPE_DATETIME;
        break;
    case PARAMETER_BOOL:
        kind = BIM_VALUETYPE_BOOL;
        break;
    default:
        break;
    }
    // A parameter without a value has kind 0 and is refused like one the object rejects: a warning
    // names it and nothing is written.
    if (kind == 0 || !AbimObject.CanAddNewAttribute(name, kind)) {
        logWarning(resourceText(TEXT_PARAMETER_BIM_REFUSED, {name}));
        return;
    }
    switch (m_type) {
    case PARAMETER_TEXT:
        AbimObject.SetUString(name, std::string(getText()));
        break;
    case PARAMETER_INT:
        // Widened to 64 bits to agree with the kind announced to the object above.
        AbimObject.SetInt64(name, m_int);
        break;
    case PARAMETER_FLOAT:
        AbimObject.SetFloat64(name, m_float);
        break;
    case PARAMETER_STAMP: {
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
        decodeDateTime(m_stamp, y, mo, d, h, mi, s, ms);
        // Day 0 of the day count was a Saturday; the record counts weekdays from Sunday.
        const auto weekday =
            static_cast<uint16_t>(((static_cast<int64_t>(std::floor(m_stamp)) + 6) % 7 + 7) % 7);
        // The weekday stands between month and day. Stamp 2.25 gives (2 + 6) % 7 = 1, a Monday.
        // Stamp -7.5 is floored to -8, where (-8 + 6) % 7 is -2, and adding 7 makes it 5, a
        // Friday; without that step days before day 0 could turn negative.
        const TSystemTime time{static_cast<uint16_t>(y), static_cast<uint16_t>(mo), weekday,
                               static_cast<uint16_t>(d), static_cast<uint16_t>(h),  static_cast<uint16_t>(mi),
                               static_cast<uint16_t>(s), static_cast<uint16_t>(ms)};
        AbimObject.SetDateTime(name, time);
        break;
    }
    case PARAMETER_BOOL:
        AbimObject.SetBool(name, m_bool);
        break;
    default:
        break;
    }
}

// Tests a stored parameter without building a list, by loading it into a temporary record.
bool TDBParameterData::isValue(const TXMLTag& Axmltag, std::string_view Avalue) {
    TDBParameterData data;
    data.init();
    data.load(Axmltag);
    // The comparison has to come before done, which frees the text it reads; without done the
    // copies made by init and load would leak.
    const bool result = data.isValue(Avalue);
    data.done();
    return result;
}

// Looks at the float attribute alone: an integer parameter gives false, and value then stays as it
// was.
bool TDBParameterData::getValue(const TXMLTag& Axmltag, double& value) {
    if (Axmltag.getParam("float").empty())
        return false;
    value = Axmltag.getParamFloat("float", 0);
    return true;
}

// --- the list --------------------------------------------------------------------------

TDBParameters::TDBParameters(int32_t Aautoinc) : TDBAbstractSortString(sizeof(TDBParameterData), Aautoinc) {}

// Emptied here because the base destructor can no longer reach this class's resetItem, and the
// names and texts would not be freed.
TDBParameters::~TDBParameters() {
    reset();
}

void TDBParameters::resetItem(void* Aitem) {
    static_cast<TDBParameterData*>(Aitem)->done();
}

// Adds what is missing and removes nothing: a name already present keeps its own value, tag and
// permissions. A source of another class is ignored.
void TDBParameters::assign(const TDBAbstract& Asource) {
    const auto* source = dynamic_cast<const TDBParameters*>(&Asource);
    if (!source || source == this)
        return;
    for (int32_t i = 1; i <= source->maxind(); ++i)
        addParameter(*source->getItemData(i));
}

// Null when the name is absent. The record still belongs to the list, so callers must not free it,
// and must sort the list if they change its name.
TDBParameterData* TDBParameters::find(std::string_view Aname) {
    const int32_t ind = searchIndex(Aname);
    return checkIndex(ind) ? getItemData(ind) : nullptr;
}

const TDBParameterData* TDBParameters::find(std::string_view Aname) const {
    const int32_t ind = searchIndex(Aname);
    return checkIndex(ind) ? getItemData(ind) : nullptr;
}

// Returns the record with this name and makes one only if there is none. The tag, permissions and
// source given apply to a new record alone; a present one comes back unchanged.
TDBParameterData& TDBParameters::obtain(std::string_view Aname, int32_t Atag, bool AcanEdit, bool AcanDelete,
                                        int32_t Asource) {
    if (TDBParameterData* present = find(Aname))
        return *present;
    TDBParameterData data;
    data.init(Aname, Atag, AcanEdit, AcanDelete, Asource);
    // No done for data: the list's record now holds the same name pointer and frees it through
    // resetItem.
    return *getItemData(addItem(&data));
}

void TDBParameters::addParameter(std::string_view Aname, int32_t Atag, bool AcanEdit, bool AcanDelete,
                                 int32_t Asource) {
    obtain(Aname, Atag, AcanEdit, AcanDelete, Asource);
}

// The present parameter wins: with the name already in the list nothing is copied.
void TDBParameters::addParameter(const TDBParameterData& Aparameter) {
    if (hasParameter(Aparameter.getName()))
        return;
    TDBParameterData data;
    data.init();
    data.copy(Aparameter);
    addItem(&data);
}

// Collects values under one name: "Count" with 3 and then 4 ends as 7. The first one creates the
// parameter with the value only, so tag, source and permissions of the origin are not carried
// over.
void TDBParameters::addParameterAdd(const TDBParameterData& Aparameter) {
    TDBParameterData* present = find(Aparameter.getName());
    if (!present) {
        obtain(Aparameter.getName(), 0, true, true, 0).setData(Aparameter);
    } else if (present->m_type == Aparameter.m_type) {
        present->add(Aparameter);
    } else {
        // With differing types the present value stays, and the warning names both types.
        logWarning(resourceText(TEXT_PARAMETER_TYPE_CLASH,
                                {std::string(Aparameter.getName()), std::to_string(Aparameter.m_type),
                                 std::to_string(present->m_type)}));
    }
}

// A missing parameter leaves target untouched, so the caller can fill in a default beforehand.
bool TDBParameters::getParameter(std::string_view Aname, std::string& target) const {
    const TDBParameterData* p = find(Aname);
    if (p)
        target = p->getString();
    return p != nullptr;
}

std::string TDBParameters::getParameterText(std::string_view Aname) const {
    const TDBParameterData* p = find(Aname);
    return p ? std::string(p->getText()) : std::string();
}

int32_t TDBParameters::getParameterInt(std::string_view Aname) const {
    const TDBParameterData* p = find(Aname);
    return p ? p->getInt() : 0;
}

// Here 0 may mean a missing parameter or a stored 0; the overload with the bool result tells them
// apart.
double TDBParameters::getParameterFloat(std::string_view Aname) const {
    const TDBParameterData* p = find(Aname);
    return p ? p->getFloat() : 0;
}

bool TDBParameters::getParameterFloat(std::string_view Aname, double& value) const {
    const TDBParameterData* p = find(Aname);
    if (p)
        value = p->getFloat();
    return p != nullptr;
}

std::string TDBParameters::getParameterString(std::string_view Aname) const {
    const TDBParameterData* p = find(Aname);
    return p ? p->getString() : std::string();
}

bool TDBParameters::getParameterBool(std::string_view Aname) const {
    const TDBParameterData* p = find(Aname);
    return p && p->getBool();
}

// A missing parameter counts as empty, so callers need not ask for its presence first.
bool TDBParameters::isParameterEmpty(std::string_view Aname) const {
    const TDBParameterData* p = find(Aname);
    return !p || p->isEmpty();
}

// A name that is not in the list can be neither edited nor deleted.
bool TDBParameters::canEdit(std::string_view Aname) const {
    const TDBParameterData* p = find(Aname);
    return p && p->m_canEdit;
}

bool TDBParameters::canDelete(std::string_view Aname) const {
    const TDBParameterData* p = find(Aname);
    return p && p->m_canDelete;
}

void TDBParameters::setSource(std::string_view Aname, int32_t Asource) {
    if (TDBParameterData* p = find(Aname))
        p->m_source = Asource;
}

void TDBParameters::setParameterName(TDBParameterData* Aparameter, std::string_view Aname) {
    if (!Aparameter)
        return;
    Aparameter->setName(Aname);
    // Without sorting, find would search an order that no longer holds and could miss parameters,
    // not only the renamed one.
    sort();
}

// Changes a present parameter only; an unknown name is ignored without a warning. The type may
// change with it, and m_canEdit is not consulted: asking canEdit is up to the caller. The setters
// below follow the same rules.
void TDBParameters::setParameterText(std::string_view Aname, std::string_view Atext) {
    if (TDBParameterData* p = find(Aname))
        p->setText(Atext);
}

void TDBParameters::setParameterInt(std::string_view Aname, int32_t Aint) {
    if (TDBParameterData* p = find(Aname))
        p->setInt(Aint);
}

void TDBParameters::setParameterFloat(std::string_view Aname, double Afloat, uint16_t Adigits) {
    if (TDBParameterData* p = find(Aname))
        p->setFloat(Afloat, Adigits);
}

void TDBParameters::setParameterStamp(std::string_view Aname, double Astamp) {
    if (TDBParameterData* p = find(Aname))
        p->setStamp(Astamp);
}

void TDBParameters::setParameterBool(std::string_view Aname, bool Abool) {
    if (TDBParameterData* p = find(Aname))
        p->setBool(Abool);
}

namespace {

// A present parameter takes the new tag and permissions but keeps its source.
TDBParameterData& updated(TDBParameterData& Ap, int32_t Atag, bool AcanEdit, bool AcanDelete) {
    Ap.m_tag = Atag;
    Ap.m_canEdit = AcanEdit;
    Ap.m_canDelete = AcanDelete;
    return Ap;
}

} // namespace

// Finds or makes the parameter, brings tag and permissions up to date and sets the value, all in
// one chain. For a new record obtain has already stored the same tag and permissions; Asource has
// an effect only then. The other addSet methods differ just in the last call.
void TDBParameters::addSetParameterText(std::string_view Aname, std::string_view Atext, int32_t Atag,
                                        bool AcanEdit, bool AcanDelete, int32_t Asource) {
    updated(obtain(Aname, Atag, AcanEdit, AcanDelete, Asource), Atag, AcanEdit, AcanDelete).setText(Atext);
}

void TDBParameters::addSetParameterInt(std::string_view Aname, int32_t Aint, int32_t Atag, bool AcanEdit,
                                       bool AcanDelete, int32_t Asource) {
    updated(obtain(Aname, Atag, AcanEdit, AcanDelete, Asource), Atag, AcanEdit, AcanDelete).setInt(Aint);
}

void TDBParameters::addSetParameterFloat(std::string_view Aname, double Afloat, int32_t Adigits, int32_t Atag,
                                         bool AcanEdit, bool AcanDelete, int32_t Asource) {
    updated(obtain(Aname, Atag, AcanEdit, AcanDelete, Asource), Atag, AcanEdit, AcanDelete)
        .setFloat(Afloat, Adigits);
}

void TDBParameters::addSetParameterStamp(std::string_view Aname, double Astamp, int32_t Atag, bool AcanEdit,
                                         bool AcanDelete, int32_t Asource) {
    updated(obtain(Aname, Atag, AcanEdit, AcanDelete, Asource), Atag, AcanEdit, AcanDelete).setStamp(Astamp);
}

void TDBParameters::addSetParameterBool(std::string_view Aname, bool Abool, int32_t Atag, bool AcanEdit,
                                        bool AcanDelete, int32_t Asource) {
    updated(obtain(Aname, Atag, AcanEdit, AcanDelete, Asource), Atag, AcanEdit, AcanDelete).setBool(Abool);
}

// Removes a whole range: Atag 100 takes out tags 100, 101 and all above, and leaves 99.
void TDBParameters::deleteParameterByTag(int32_t Atag) {
    // Runs from the end because a deletion moves the later members down; going forward would skip
    // the one after each deleted member.
    for (int32_t i = maxind(); i >= 1; --i)
        if (getItemData(i)->m_tag >= Atag)
            deleteItem(i);
}

// Removes exactly the tags listed, unlike the overload above; an empty list removes nothing.
void TDBParameters::deleteParameterByTag(std::span<const int32_t> Atags) {
    for (int32_t i = maxind(); i >= 1; --i)
        if (std::find(Atags.begin(), Atags.end(), getItemData(i)->m_tag) != Atags.end())
            deleteItem(i);
}

void TDBParameters::getText(std::string& text) const {
    getTextFunc(text, nullptr);
}

// Replaces each %name% by its value: with W = 2 and H = 3, "Size %W% x %H%" becomes "Size 2 x 3".
// An unknown name leaves nothing in the text and goes to the function if one is given, otherwise
// to the log. Inserted values are not searched for further placeholders.
void TDBParameters::getTextFunc(std::string& text,
                                const TDBParameterNotFoundFunc& AparameterNotFoundFunc) const {
    size_t pos = text.find('%');
    if (pos == std::string::npos)
        return;
    std::string result = text.substr(0, pos);
    while (pos != std::string::npos) {
        const size_t close = text.find('%', pos + 1);
        // Without a closing sign all the rest counts as the name: "100% sure" looks up " sure",
        // and if that is unknown only "100" is left.
        const std::string name =
            text.substr(pos + 1, close == std::string::npos ? std::string::npos : close - pos - 1);
        if (const TDBParameterData* p = find(name))
            result += p->getString();
        else if (AparameterNotFoundFunc)
            AparameterNotFoundFunc(name);
        else
            logWarning(resourceText(TEXT_PARAMETER_UNKNOWN, {name}));
        // Has to stop here: npos + 1 is 0, so the search below would start again at the beginning
        // of the text.
        if (close == std::string::npos)
            break;
        pos = text.find('%', close + 1);
        // Copies the plain text between this placeholder and the next, or up to the end when there
        // is none.
        result += text.substr(close + 1, pos == std::string::npos ? std::string::npos : pos - close - 1);
    }
    text = std::move(result);
}

// A short line for display with the first two members in list order, such as "A=1, B=2, ..." for
// three or more.
std::string TDBParameters::getInfo() const {
    std::string info;
    for (int32_t i = 1; i <= std::min(maxind(), 2); ++i)
        info += (i > 1 ? ", " : "") + getItemData(i)->getInfo();
    if (maxind() > 2)
        info += ", ...";
    return info;
}

// A condition on a missing parameter is never satisfied, whatever the value asked for.
bool TDBParameters::isSatisfy(std::string_view AparameterName, std::string_view Avalue) const {
    const TDBParameterData* p = find(AparameterName);
    return p && p->isValue(Avalue);
}

// The same test on stored XML, so objects can be filtered without loading their parameters into a
// list.
bool TDBParameters::isSatisfy(TXMLTag& Axmltag, const std::string& AparameterName, std::string_view Avalue) {
    const TXMLTag* tag = Axmltag.getChildName("parameter", AparameterName, false);
    return tag && TDBParameterData::isValue(*tag, Avalue);
}

// False both for a missing parameter and for one without a float attribute, integers included.
bool TDBParameters::getValue(TXMLTag& Axmltag, const std::string& AparameterName, double& value) {
    const TXMLTag* tag = Axmltag.getChildName("parameter", AparameterName, false);
    return tag && TDBParameterData::getValue(*tag, value);
}

void TDBParameters::generateDataViewEntry(TDataViewEntry& root) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        getItemData(i)->generateDataViewEntry(root);
}

// Splits the name at its last backslash: "Pset\Sub\Width" goes into the set "Pset\Sub" as "Width".
// Without a backslash setName comes back empty and the caller picks the set. In this method
// setName is the output string and hides the member function of that name.
std::unique_ptr<TIfcProperty> TDBParameterData::generateIfcProperty(std::string& setName) const {
    const std::string_view name = getName();
    const size_t slash = name.rfind('\\');
    setName = slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash));
    const std::string property(slash == std::string_view::npos ? name : name.substr(slash + 1));
    switch (m_type) {
    case PARAMETER_TEXT:
        return TIfcProperty::Factory::Get(property, std::string(getText()));
    case PARAMETER_INT:
        return TIfcProperty::Factory::Get(property, m_int);
    case PARAMETER_FLOAT:
        return TIfcProperty::Factory::Get(property, m_float);
    // Stamps are handed over as text in the getString form.
    case PARAMETER_STAMP:
        return TIfcProperty::Factory::Get(property, getString());
    case PARAMETER_BOOL:
        return TIfcProperty::Factory::Get(property, m_bool);
    default:
        // No value, no property; generateToIFCPropertySets passes over the null.
        return nullptr;
    }
}

// Creates the fields for all parameters first; writeToShape can then fill them for one shape after
// another.
void TDBParameters::appendFieldsToShape(TShapeWriter& Awriter) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        getItemData(i)->appendFieldsToShape(Awriter);
}

void TDBParameters::writeToShape(int32_t AshapeId, TShapeWriter& Awriter) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        getItemData(i)->writeToShape(AshapeId, Awriter);
}

// Parameters whose source is PARAMETER_SOURCE_NO_EXPORT are held back here and from the IFC sets,
// though not from the shape fields.
void TDBParameters::writeToBIMObject(const std::string& AsetName, TBIMObject& AbimObject) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getItemData(i)->m_source != PARAMETER_SOURCE_NO_EXPORT)
            getItemData(i)->writeToBIMObject(AsetName, AbimObject);
}

// Sorts the parameters into property sets by set name. Sets already in the vector are extended, so
// several lists can be gathered into the same sets by passing the vector on.
void TDBParameters::generateToIFCPropertySets(const std::string& Aname,
                                              std::vector<std::unique_ptr<TIfcPropertySet>>& sets) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TDBParameterData& parameter = *getItemData(i);
        if (parameter.m_source == PARAMETER_SOURCE_NO_EXPORT)
            continue;
        std::string setName;
        std::unique_ptr<TIfcProperty> property = parameter.generateIfcProperty(setName);
        if (!property)
            continue;
        // A name without a set part goes to the set called Aname, or to "Properties" when that is
        // empty as well.
        if (setName.empty())
            setName = Aname.empty() ? "Properties" : Aname;
        auto it = std::find_if(sets.begin(), sets.end(), [&](const std::unique_ptr<TIfcPropertySet>& Aset) {
            return Aset->GetName() == setName;
        });
        if (it == sets.end()) {
            sets.push_back(TIfcPropertySet::Factory::Get(newGuid(), setName));
            // Taken anew because push_back may move the vector's storage, which would leave the
            // old iterator dangling.
            it = sets.end() - 1;
        }
        (*it)->AddProperty(property.get());
    }
}

void TDBParameters::replace(std::string_view Afrom, std::string_view Ato) {
    for (int32_t i = 1; i <= maxind(); ++i)
        getItemData(i)->replace(Afrom, Ato);
    // Sorted once after the loop; sorting inside it would move members under the running index.
    sort();
}

// Merges the stored parameters into the list. A name already present is overwritten with the
// stored value, tag, source and permissions, so of two tags with the same name the later one
// counts.
void TDBParameters::load(const TXMLTag& Axmltag) {
    // The children of a tag count from 0, the members of the list from 1.
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag* child = Axmltag.getChildAt(i);
        if (child->m_tagid != "parameter")
            continue;
        // The tag, permissions and source given here are only placeholders until load sets the
        // stored ones.
        obtain(child->getParam("name"), 0, true, true, 0).load(*child);
    }
}

// Leaves out only PARAMETER_SOURCE_NO_SAVE; a parameter held back from export is still saved.
void TDBParameters::save(TXMLTag& Axmltag) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getItemData(i)->m_source != PARAMETER_SOURCE_NO_SAVE)
            getItemData(i)->save(*Axmltag.newChild("parameter"));
}

} // namespace vx
