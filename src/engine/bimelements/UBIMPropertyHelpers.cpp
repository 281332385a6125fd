/*
 * Writes the common base, source and parent data of BIM objects, finds their properties by name or
 * dotted path and turns values into text. Comparisons build on that: a path is resolved to a
 * property, its value becomes text, and the texts are compared without regard to case. Dates are
 * held in two forms, the engine's record and a day count, with conversions both ways. A fixed
 * table translates between property names and numbers.
 */
#include "engine/bimelements/UBIMPropertyHelpers.h"

#include <array>
#include <ctime>
#include <string_view>

#include "core/UCoreServices.h"
#include "core/UFileUtils.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "engine/bimelements/ULocationConversions.h"
#include "resources/UResourceHooks.h"

namespace vx {

namespace {

struct TBIMPropertyName {
    int32_t number;
    std::string_view name;
};

// The size must match the list. A smaller one does not compile, and a larger one appends entries
// with number 0 and an empty name. Numbers have gaps, for example between 34 and 50, so an entry's
// position says nothing about its number.
constexpr std::array<TBIMPropertyName, 87> BIM_PROPERTY_NAMES{{
    {1, "BIM_PROPERTY_ID"},
    {2, "BIM_PROPERTY_CLASSIFIER"},
    {3, "BIM_PROPERTY_LENGTH_AUTO"},
    {4, "BIM_PROPERTY_AREA_AUTO"},
    {5, "BIM_PROPERTY_VOLUME_AUTO"},
    {6, "BIM_PROPERTY_LENGTH_DB"},
    {7, "BIM_PROPERTY_AREA_DB"},
    {8, "BIM_PROPERTY_VOLUME_DB"},
    {9, "BIM_PROPERTY_COUNT"},
    {10, "BIM_PROPERTY_LENGTH"},
    {11, "BIM_PROPERTY_LENGTHPOS"},
    {12, "BIM_PROPERTY_LENGTHNEG"},
    {13, "BIM_PROPERTY_LENGTH3D"},
    {14, "BIM_PROPERTY_COVERAGE"},
    {15, "BIM_PROPERTY_AREA"},
    {16, "BIM_PROPERTY_AREAPOS"},
    {17, "BIM_PROPERTY_AREANEG"},
    {18, "BIM_PROPERTY_AREAFUSION"},
    {19, "BIM_PROPERTY_VOLUME"},
    {20, "BIM_PROPERTY_VOLUMEPOS"},
    {21, "BIM_PROPERTY_VOLUMENEG"},
    {22, "BIM_PROPERTY_GEOMETRYCHECKRESULTS"},
    {23, "BIM_PROPERTY_BBOX_DX"},
    {24, "BIM_PROPERTY_BBOX_DY"},
    {25, "BIM_PROPERTY_BBOX_DZ"},
    {26, "BIM_PROPERTY_BBOX_MAXX"},
    {27, "BIM_PROPERTY_BBOX_MAXY"},
    {28, "BIM_PROPERTY_BBOX_MAXZ"},
    {29, "BIM_PROPERTY_BBOX_MINX"},
    {30, "BIM_PROPERTY_BBOX_MINY"},
    {31, "BIM_PROPERTY_BBOX_MINZ"},
    {32, "BIM_PROPERTY_STARTSTATION"},
    {33, "BIM_PROPERTY_ENDSTATION"},
    {34, "BIM_PROPERTY_COLOR"},
    {50, "BIM_PROPERTY_4DLENGTH"},
    {51, "BIM_PROPERTY_4DLENGTH_PERCENT"},
    {52, "BIM_PROPERTY_4DAREA"},
    {53, "BIM_PROPERTY_4DAREA_PERCENT"},
    {54, "BIM_PROPERTY_4DVOLUME"},
    {55, "BIM_PROPERTY_4DVOLUME_PERCENT"},
    {56, "BIM_PROPERTY_4DTASK_NAME"},
    {57, "BIM_PROPERTY_4DTASK_NUMBER"},
    {58, "BIM_PROPERTY_4DSECTION_NAME"},
    {59, "BIM_PROPERTY_4DSECTION_NUMBER"},
    {60, "BIM_PROPERTY_4DMODELENTITY_NAME"},
    {61, "BIM_PROPERTY_4DMODEL_NAME"},
    {62, "BIM_PROPERTY_4DDEFB_INTERVALS"},
    {63, "BIM_PROPERTY_4DTIME_INTERVALS"},
    {100, "BIM_PROPERTY_IST_HASREPORT"},
    {101, "BIM_PROPERTY_IST_REPORTED"},
    {102, "BIM_PROPERTY_IST_BUILTRANGE"},
    {103, "BIM_PROPERTY_IST_NOTBUILTRANGE"},
    {104, "BIM_PROPERTY_IST_BUILTPERCENTVALUE"},
    {105, "BIM_PROPERTY_IST_BUILTPERCENT"},
    {106, "BIM_PROPERTY_IST_BUILTLENGTHVALUE"},
    {107, "BIM_PROPERTY_IST_BUILTLENGTHVALUEDISJUNCT"},
    {108, "BIM_PROPERTY_IST_BUILTLENGTH"},
    {109, "BIM_PROPERTY_IST_BUILTLENGTHDISJUNCT"},
    {110, "BIM_PROPERTY_IST_BUILTAREAVALUE"},
    {111, "BIM_PROPERTY_IST_BUILTAREAVALUEDISJUNCT"},
    {112, "BIM_PROPERTY_IST_BUILTAREA"},
    {113, "BIM_PROPERTY_IST_BUILTAREADISJUNCT"},
    {114, "BIM_PROPERTY_IST_BUILTVOLUMEVALUE"},
    {115, "BIM_PROPERTY_IST_BUILTVOLUMEVALUEDISJUNCT"},
    {116, "BIM_PROPERTY_IST_BUILTVOLUME"},
    {117, "BIM_PROPERTY_IST_BUILTVOLUMEDISJUNCT"},
    {118, "BIM_PROPERTY_IST_BUILTCOST"},
    {119, "BIM_PROPERTY_IST_MESSAGEMETHOD"},
    {120, "BIM_PROPERTY_IST_MESSAGEVALUE"},
    {121, "BIM_PROPERTY_IST_MESSAGECULVERT"},
    {122, "BIM_PROPERTY_IST_MESSAGEREPORTER"},
    {123, "BIM_PROPERTY_IST_MESSAGECONTRACTOR"},
    {124, "BIM_PROPERTY_IST_MESSAGEDATUM_FROM"},
    {125, "BIM_PROPERTY_IST_MESSAGEDATUM_TO"},
    {150, "BIM_PROPERTY_SOLLIST_SOLL"},
    {151, "BIM_PROPERTY_SOLLIST_IST"},
    {152, "BIM_PROPERTY_SOLLIST_LATE"},
    {153, "BIM_PROPERTY_SOLLIST_BUILT"},
    {154, "BIM_PROPERTY_SOLLIST_FUTURE"},
    {200, "BIM_PROPERTY_UC_LN5"},
    {201, "BIM_PROPERTY_UC_LN20"},
    {202, "BIM_PROPERTY_UC_LN30"},
    {203, "BIM_PROPERTY_UC_LNOVER"},
    {204, "BIM_PROPERTY_UC_QN8"},
    {205, "BIM_PROPERTY_UC_QNOVER"},
    {206, "BIM_PROPERTY_UC_CURVATURE2DSUM"},
    {207, "BIM_PROPERTY_UC_CURVATURE3DSUM"},
}};

// The C library counts years from 1900 and months from 0, so tm_year 101 and tm_mon 0 become 2001
// and 1. The day of the week starts at Sunday = 0 and is taken over as it is.
TSystemTime toSystemTime(const std::tm& Atime, uint16_t Amilliseconds) {
    return TSystemTime{uint16_t(Atime.tm_year + 1900), uint16_t(Atime.tm_mon + 1),
                       uint16_t(Atime.tm_wday),        uint16_t(Atime.tm_mday),
                       uint16_t(Atime.tm_hour),        uint16_t(Atime.tm_min),
                       uint16_t(Atime.tm_sec),         Amilliseconds};
}

TSystemTime localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the local record instead of the static one that localtime shares between
    // threads. The clock is read in whole seconds, hence 0 milliseconds.
    localtime_r(&now, &local);
    return toSystemTime(local, 0);
}

// A date-time value (days since 1899-12-30) as the engine's record; the day of the week
// follows from the day count (1899-12-30 was a Saturday).
TSystemTime systemTimeFromDateTime(double Adt) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    decodeDateTime(Adt, y, mo, d, h, mi, s, ms);
    const int64_t days = static_cast<int64_t>(Adt);
    // Sunday is 0, so day 0, a Saturday, must give 6: (0 + 7 + 6) % 7 = 6. Adding 7 first keeps
    // days before 1899-12-30 in range, because the remainder of a negative number is negative in
    // C++: day -1 gives (-1 + 7 + 6) % 7 = 5, a Friday.
    const uint16_t weekday = static_cast<uint16_t>(((days % 7) + 7 + 6) % 7);
    return TSystemTime{uint16_t(y), uint16_t(mo), weekday,     uint16_t(d),
                       uint16_t(h), uint16_t(mi), uint16_t(s), uint16_t(ms)};
}

double dateTimeFromSystemTime(const TSystemTime& Atime) {
    double date = 0;
    double time = 0;
    // A record without a valid date becomes 0, which is the start of the day count and cannot be
    // told from a real 1899-12-30 at midnight.
    if (!tryEncodeDate(Atime.year, Atime.month, Atime.day, date))
        return 0;
    tryEncodeTime(Atime.hour, Atime.minute, Atime.second, Atime.milliseconds, time);
    return combineDateTime(date, time);
}

// Takes over the iterator and returns the first match; a null iterator counts as an empty list.
// Only the property names are converted here, so AupperName must already be in upper case.
std::unique_ptr<TBIMProperty> findIn(std::unique_ptr<TBIMIterator_BIMProperty> Aproperties,
                                     const std::string& AupperName) {
    if (!Aproperties)
        return nullptr;
    while (Aproperties->GetNext()) {
        auto property = Aproperties->Current();
        if (property && upperCaseText(property->GetName()) == AupperName)
            return property;
    }
    return nullptr;
}

} // namespace

// The result can be null when no log is set, so callers have to test it before use.
TProcessLogInterface* getBIMProcessLog() {
    return resourceProcessLog();
}

void bimAddBaseFamily(TBIMObject& AbimObject) {
    AbimObject.AddFamily(TBIM_FAMILY_BASE);
}

void bimSetBaseAttributes(TBIMObject& AbimObject, const std::string& Aname, const std::string& Ainfo) {
    AbimObject.SetOrRemoveIfDefault_UString(TBIM_ATTRIBUTE_BASE_NAME, Aname);
    const TSystemTime now = localNow();
    const std::string user = getCoreServices().getUserName();
    // The creation date decides between first write and edit, so it must be tested before it is
    // set below. The first call records creator and creation date; later calls leave both alone
    // and renew editor and edit date.
    if (AbimObject.HasValue(TBIM_ATTRIBUTE_BASE_CREATEDATE)) {
        AbimObject.SetOrRemoveIfDefault_UString(TBIM_ATTRIBUTE_BASE_EDITOR, user);
        AbimObject.SetDateTime(TBIM_ATTRIBUTE_BASE_EDITDATE, now);
    } else {
        AbimObject.SetOrRemoveIfDefault_UString(TBIM_ATTRIBUTE_BASE_CREATOR, user);
        AbimObject.SetDateTime(TBIM_ATTRIBUTE_BASE_CREATEDATE, now);
    }
    AbimObject.SetOrRemoveIfDefault_UString(TBIM_ATTRIBUTE_BASE_INFO, Ainfo);
}

void bimAddSourceFamily(TBIMObject& AbimObject) {
    AbimObject.AddFamily(TBIM_FAMILY_SOURCE);
}

void bimSetSourceAttributes(TBIMObject& AbimObject, const std::string& Afilename) {
    std::string location = Afilename;
    // The prefix is tried on the full name first. If it does not apply, the path is made relative
    // to the current folder and the prefix is tried once more; when that fails too, the plain
    // relative path is stored.
    if (!applyUserAssignPrefix(location)) {
        location = getRelativePath(Afilename, getCurrentFolder());
        applyUserAssignPrefix(location);
    }
    AbimObject.SetOrRemoveIfDefault_Location(TBIM_ATTRIBUTE_SOURCE_LOCATION, location);
    // The file is looked up by the name passed in, because location may have been rewritten by
    // now. When the file does not exist, a stamp from an earlier call stays as it is.
    if (fileExists(Afilename))
        AbimObject.SetDateTime(TBIM_ATTRIBUTE_SOURCE_STAMP, systemTimeFromDateTime(fileGetDate(Afilename)));
}

void bimAddParentFamily(TBIMObject& AbimObject) {
    AbimObject.AddFamily(TBIM_FAMILY_PARENT);
}

void bimSetParent(TBIMObject& AbimObject, const TBIMObject* Aparent) {
    AbimObject.SetOrRemoveIfDefault_Reference(TBIM_ATTRIBUTE_PARENT_PARENT, Aparent);
}

// Properties that belong to a family are searched first, so they win over one of the same name
// without a family. The name is converted once here, as findIn expects it.
std::unique_ptr<TBIMProperty> bimFindPropertyByName(const TBIMObject& AbimObject, const std::string& Aname) {
    const std::string upperName = upperCaseText(Aname);
    if (auto found = findIn(AbimObject.GetAllAssignedProperties(), upperName))
        return found;
    return findIn(AbimObject.GetAllAssignedPropertiesWithoutFamily(), upperName);
}

// Walks the path one part at a time. For A.B, A is looked up in AbimObject; if it is a reference,
// B is looked up in the object it points to. The walk ends at the first property that is not a
// reference, and what is left of the path is then ignored. A reference itself is never the result.
std::unique_ptr<TBIMProperty> bimResolvePropertyPath(const TBIMObject& AbimObject, const std::string& Apath) {
    std::unique_ptr<TBIMObject> current; // the referenced object the walk stands in, once it left AbimObject
    std::string rest = Apath;
    for (;;) {
        std::string part = trimName(cutTokenQuoted(rest, '.'));
        stripQuotesOnce(part, '"');
        const TBIMObject& object = current ? *current : AbimObject;
        auto property = bimFindPropertyByName(object, part);
        if (!property || property->GetValueType() != BIM_VALUETYPE_REFERENCE)
            return property;
        auto referenced = property->TryGetReference();
        // A reference whose object cannot be fetched is logged with the path part that led there,
        // whereas a name that is not found returns null without a message.
        if (!referenced) {
            if (TProcessLogInterface* log = getBIMProcessLog())
                log->addWarning(resourceText("IDS_bim_reference_missing", {part}));
            return nullptr;
        }
        // This releases the object of the previous step, which is why the reference named object
        // is bound anew in each round.
        current = std::move(referenced);
    }
}

// The result tells a sum of zero from no stored value at all. The value is set to 0 in either
// case, so a caller that wants to keep its old number must save it first. The negative part is
// added, not subtracted, and so has to be stored with its sign: 12.5 and -2.5 give 10.
bool bimSumFloat64Attributes(const TBIMObject& AbimObject, TBIM_ATTRIBUTE Avalue,
                             TBIM_ATTRIBUTE ApositivePart, TBIM_ATTRIBUTE AnegativePart, double& value) {
    bool any = false;
    value = 0;
    for (const TBIM_ATTRIBUTE attribute : {Avalue, ApositivePart, AnegativePart}) {
        if (AbimObject.HasValue(attribute)) {
            value += AbimObject.GetFloat64(attribute);
            any = true;
        }
    }
    return any;
}

std::string bimPropertyValueText(const TBIMProperty& Aproperty, bool Astation) {
    switch (Aproperty.GetValueType()) {
    case BIM_VALUETYPE_INT64:
        return intToStr(Aproperty.GetInt64());
    case BIM_VALUETYPE_FLOAT64:
        // Station notation is used only when the caller asks for it and the property is marked as
        // a station; otherwise the value is written as a plain number.
        if (Astation && Aproperty.GetValueFormat() == BIM_VALUEFORMAT_STATION)
            return stationToStr(Aproperty.GetFloat64(), false, 3);
        return floatToStr(Aproperty.GetFloat64(), 8);
    case BIM_VALUETYPE_TEXT:
        return Aproperty.GetUString();
    case BIM_VALUETYPE_LOCATION:
        return Aproperty.GetLocation();
    case BIM_VALUETYPE_BOOL:
        return Aproperty.GetBool() ? "true" : "false";
    case BIM_VALUETYPE_DATETIME:
        return dateTimeToStr(dateTimeFromSystemTime(Aproperty.GetDateTime()), 3);
    // A reference shows the name of its object. A missing object and an object without a name end
    // in the same fixed text.
    case BIM_VALUETYPE_REFERENCE: {
        auto referenced = Aproperty.TryGetReference();
        const std::string name = referenced ? referenced->GetGenericName() : std::string();
        return name.empty() ? "(undefined reference)" : name;
    }
    default:
        return "(undefinied valuetype)";
    }
}

// Compares the written forms, not the values: a true property equals "TRUE" but not "1", and a
// number must be spelled as bimPropertyValueText spells it. Stations are compared as plain
// numbers, because the flag passed on is false.
bool bimPropertyValueEquals(const TBIMProperty& Aproperty, const std::string& Atext) {
    std::string text = Atext;
    stripQuotesOnce(text, '"');
    return upperCaseText(text) == upperCaseText(bimPropertyValueText(Aproperty, false));
}

// A path that leads to no property counts as unequal, even for an empty text.
bool bimPropertyTextEquals(const TBIMObject& AbimObject, const std::string& Apath, const std::string& Atext) {
    auto property = bimResolvePropertyPath(AbimObject, Apath);
    return property && bimPropertyValueEquals(*property, Atext);
}

// Unlike the property names of an object, these names must match exactly, including case. 0 means
// unknown and is not used by an entry of the table.
int32_t bimPropertyNumberFromName(const std::string& Aname) {
    for (const auto& entry : BIM_PROPERTY_NAMES)
        if (entry.name == Aname)
            return entry.number;
    return 0;
}

// Numbers in the gaps of the table, such as 35, give an empty text.
std::string bimPropertyNameFromNumber(int32_t Anumber) {
    for (const auto& entry : BIM_PROPERTY_NAMES)
        if (entry.number == Anumber)
            return std::string(entry.name);
    return {};
}

// Only the two message dates, 124 and 125, count as dates. All other numbers, including those
// missing from the table, are reported as the number kind.
int32_t bimPropertyValueKind(int32_t Anumber) {
    return Anumber == 124 || Anumber == 125 ? BIM_PROPERTY_KIND_DATE : BIM_PROPERTY_KIND_NUMBER;
}

} // namespace vx
