#pragma once

// Shared steps of every writer of BIM objects: the standard families, the base and source
// attributes written one fixed way, properties found by name or by a dotted path through
// references, property values as text, and the program's BIM property numbers.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/bim/UMorvexBIM.h"

namespace vx {

class TProcessLogInterface;

// Property numbers the elements answer in their property queries.
inline constexpr int32_t BIM_PROPERTY_ID = 1;
inline constexpr int32_t BIM_PROPERTY_CLASSIFIER = 2;
inline constexpr int32_t BIM_PROPERTY_LENGTH_AUTO = 3;
inline constexpr int32_t BIM_PROPERTY_AREA_AUTO = 4;
inline constexpr int32_t BIM_PROPERTY_VOLUME_AUTO = 5;
inline constexpr int32_t BIM_PROPERTY_LENGTH_DB = 6;
inline constexpr int32_t BIM_PROPERTY_AREA_DB = 7;
inline constexpr int32_t BIM_PROPERTY_VOLUME_DB = 8;
inline constexpr int32_t BIM_PROPERTY_COUNT = 9;
inline constexpr int32_t BIM_PROPERTY_LENGTH = 10;
inline constexpr int32_t BIM_PROPERTY_COVERAGE = 14;
inline constexpr int32_t BIM_PROPERTY_AREA = 15;
inline constexpr int32_t BIM_PROPERTY_AREAFUSION = 18;
inline constexpr int32_t BIM_PROPERTY_VOLUME = 19;
inline constexpr int32_t BIM_PROPERTY_GEOMETRYCHECKRESULTS = 22;
inline constexpr int32_t BIM_PROPERTY_BBOX_DX = 23;
inline constexpr int32_t BIM_PROPERTY_BBOX_DY = 24;
inline constexpr int32_t BIM_PROPERTY_BBOX_DZ = 25;
inline constexpr int32_t BIM_PROPERTY_BBOX_MAXX = 26;
inline constexpr int32_t BIM_PROPERTY_BBOX_MAXY = 27;
inline constexpr int32_t BIM_PROPERTY_BBOX_MAXZ = 28;
inline constexpr int32_t BIM_PROPERTY_BBOX_MINX = 29;
inline constexpr int32_t BIM_PROPERTY_BBOX_MINY = 30;
inline constexpr int32_t BIM_PROPERTY_BBOX_MINZ = 31;
inline constexpr int32_t BIM_PROPERTY_STARTSTATION = 32;
inline constexpr int32_t BIM_PROPERTY_ENDSTATION = 33;
inline constexpr int32_t BIM_PROPERTY_COLOR = 34;

// Kinds of property values.
inline constexpr int32_t BIM_PROPERTY_KIND_NUMBER = 1;
inline constexpr int32_t BIM_PROPERTY_KIND_DATE = 3;

// Value types of stored BIM values.
inline constexpr TBIM_VALUETYPE BIM_VALUETYPE_INT64 = 20;
inline constexpr TBIM_VALUETYPE BIM_VALUETYPE_FLOAT64 = 200;
inline constexpr TBIM_VALUETYPE BIM_VALUETYPE_TEXT = 1000;
inline constexpr TBIM_VALUETYPE BIM_VALUETYPE_LOCATION = 1001;
inline constexpr TBIM_VALUETYPE BIM_VALUETYPE_BOOL = 2000;
inline constexpr TBIM_VALUETYPE BIM_VALUETYPE_DATETIME = 3000;
inline constexpr TBIM_VALUETYPE BIM_VALUETYPE_REFERENCE = 5000;
inline constexpr TBIM_VALUEFORMAT BIM_VALUEFORMAT_STATION = 100;

// The process log the BIM layer writes its warnings to: the program's one
// (resourceProcessLog); while none is set, warnings are dropped.
TProcessLogInterface* getBIMProcessLog();

void bimAddBaseFamily(TBIMObject& AbimObject);
// Name and information; creator and creation date on the first call, editor and edit date
// on every later one.
void bimSetBaseAttributes(TBIMObject& AbimObject, const std::string& Aname, const std::string& Ainfo);
void bimAddSourceFamily(TBIMObject& AbimObject);
// The file as a location (behind a user assign where one matches, else relative to the
// current folder) and, when it exists, its modification time.
void bimSetSourceAttributes(TBIMObject& AbimObject, const std::string& Afilename);
void bimAddParentFamily(TBIMObject& AbimObject);
// Null removes the parent.
void bimSetParent(TBIMObject& AbimObject, const TBIMObject* Aparent);

// The first assigned property named Aname (without regard to case), family properties
// first; null when none.
std::unique_ptr<TBIMProperty> bimFindPropertyByName(const TBIMObject& AbimObject, const std::string& Aname);
// Follows "a.b.c" through reference properties; parts may be quoted to hold dots. The
// first property that is no reference ends the walk.
std::unique_ptr<TBIMProperty> bimResolvePropertyPath(const TBIMObject& AbimObject, const std::string& Apath);
// value := Avalue (0 when absent) + ApositivePart + AnegativePart; true when any was present.
bool bimSumFloat64Attributes(const TBIMObject& AbimObject, TBIM_ATTRIBUTE Avalue,
                             TBIM_ATTRIBUTE ApositivePart, TBIM_ATTRIBUTE AnegativePart, double& value);
// Astation writes numbers of station format as stations.
std::string bimPropertyValueText(const TBIMProperty& Aproperty, bool Astation);
// Atext may carry one pair of double quotes; compared without regard to case.
bool bimPropertyValueEquals(const TBIMProperty& Aproperty, const std::string& Atext);
bool bimPropertyTextEquals(const TBIMObject& AbimObject, const std::string& Apath, const std::string& Atext);

// Exact (case-sensitive) look-ups in the table of property numbers; 0 and "" when unknown.
int32_t bimPropertyNumberFromName(const std::string& Aname);
std::string bimPropertyNameFromNumber(int32_t Anumber);
int32_t bimPropertyValueKind(int32_t Anumber);

} // namespace vx
