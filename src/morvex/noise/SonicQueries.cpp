// The queries of the noise constants, each one look-up into the document's tables.

#include "morvex/catalogue/noise_services.h"
#include "morvex/noise/SonicConstants.h"

namespace vx::morvex {

using namespace sonic;

namespace {

// The partial source Asource of row Arow of Atable, with its octave values and its total.
const TXMLTag* partialSource(MvxRef Aself, std::string_view Atable, int32_t Arow, int32_t Asource) {
    // Asource counts the "source" children alone, so "alias" and "variant" elements may stand
    // between them in a category without shifting it.
    return childAt(row(Aself, Atable, Arow), "source", Asource);
}

// Goes from table to row to source and takes place Aoctave in the "values" list. With "-40 -30
// -20", octave 1 gives -30 and octave 3 gives 0.0, so a result of 0.0 does not tell a missing
// octave from a stored zero.
double octaveValue(MvxRef Aself, std::string_view Atable, int32_t Arow, int32_t Asource, int32_t Aoctave) {
    return listAt(partialSource(Aself, Atable, Arow, Asource), "values", Aoctave);
}

// Rail and tram traffic each keep a table of train categories and one of bridge corrections,
// the rows of the one of the same form as the other's.
constexpr std::string_view RAIL_CATEGORIES = "railCategories";
// isTextAttribute in SonicConstants.cpp spells out both category table names again. A rename has
// to be made there too, or names and aliases that are words would fail the number check and the
// document would not load.
constexpr std::string_view TRAM_CATEGORIES = "tramCategories";
constexpr std::string_view RAIL_BRIDGES = "railBridges";
constexpr std::string_view TRAM_BRIDGES = "tramBridges";

// Asks nothing of the row but the attribute, so the bridge tables use it for their labels as well.
MvxRef categoryText(MvxRef Aself, std::string_view Atable, int32_t Aindex, std::string_view Aattr) {
    return asText(row(Aself, Atable, Aindex), Aattr);
}
int32_t categoryAxles(MvxRef Aself, std::string_view Atable, int32_t Aindex) {
    return asInt(row(Aself, Atable, Aindex), "axles");
}
// Registers a new engine array on each call. To test for one source, categoryHasSource does
// without that array.
MvxRef categorySources(MvxRef Aself, std::string_view Atable, int32_t Aindex) {
    return asIntArray(row(Aself, Atable, Aindex), "sources");
}
// Asource is compared with the numbers written in "sources", while categoryTotal and octaveValue
// take it as the position of a "source" child. With sources "0 3", asking for 3 answers 1 and
// asking for 1 answers 0.
int32_t categoryHasSource(MvxRef Aself, std::string_view Atable, int32_t Aindex, int32_t Asource) {
    return listHas(row(Aself, Atable, Aindex), "sources", Asource);
}
// The total is an attribute of the source element, beside its "values" list, so both are reached
// with the same pair of indexes.
double categoryTotal(MvxRef Aself, std::string_view Atable, int32_t Aindex, int32_t Asource) {
    return asFloat(partialSource(Aself, Atable, Aindex, Asource), "total");
}
double bridgeValue(MvxRef Aself, std::string_view Atable, int32_t Aindex, std::string_view Aattr) {
    return asFloat(row(Aself, Atable, Aindex), Aattr);
}

} // namespace

// Counts all children of the table, so octave indexes run from 0 to this number less one. A
// missing table counts as 0.
int32_t sonicGetNumOctaves(MvxRef Aself) {
    return count(table(Aself, "octaves"));
}
double sonicGetOctaveFrequencyAt(MvxRef Aself, int32_t Aindex) {
    return asFloat(row(Aself, "octaves", Aindex), "frequency");
}
// This value and the ISO one below sit on the same octave row, so one index serves both and the
// frequency too.
double sonicGetAlphaValueBImSchVForOctave(MvxRef Aself, int32_t AoctaveIndex) {
    return asFloat(row(Aself, "octaves", AoctaveIndex), "alphaBImSchV");
}
double sonicGetAlphaValueISOForOctave(MvxRef Aself, int32_t AoctaveIndex) {
    return asFloat(row(Aself, "octaves", AoctaveIndex), "alphaISO");
}
// Kept on the table element, not on a row: it holds for all octaves, takes no index and does not
// add to sonicGetNumOctaves.
double sonicGetAlphaTemperatureISO(MvxRef Aself) {
    return asFloat(table(Aself, "octaves"), "temperatureISO");
}
// The document spells this attribute "humidityISO", so searching it for the function's own wording
// finds nothing.
double sonicGetAlphaHumidnessISO(MvxRef Aself) {
    return asFloat(table(Aself, "octaves"), "humidityISO");
}
int32_t sonicGetNumImmissionColorGroups(MvxRef Aself) {
    return count(table(Aself, "colorGroups"));
}
// The text comes from "label", and AcolorGroupID is the position of the group from 0. There is no
// look-up by a stored "name" here.
MvxRef sonicGetImmissionColorGroupName(MvxRef Aself, int32_t AcolorGroupID) {
    return asText(row(Aself, "colorGroups", AcolorGroupID), "label");
}
// Counts the "color" children alone, the same way childAt indexes them below, so the two agree
// even if the group holds other elements.
int32_t sonicGetNumImmissionColorsForColorGroup(MvxRef Aself, int32_t AcolorGroupID) {
    return count(row(Aself, "colorGroups", AcolorGroupID), "color");
}
// Edge, colour and pin are attributes of one "color" element, so the same pair of indexes must be
// used to keep them together.
double sonicGetImmissionColorEdgeValueAt(MvxRef Aself, int32_t AcolorGroupID, int32_t AcolorIndex) {
    return asFloat(childAt(row(Aself, "colorGroups", AcolorGroupID), "color", AcolorIndex), "edge");
}
// A malformed "rgb" already refuses the document at load. Nil therefore points to a missing group,
// colour or attribute, or to a reference that gives no constants.
MvxRef sonicGetImmissionColorAt(MvxRef Aself, int32_t AcolorGroupID, int32_t AcolorIndex) {
    return asColor(childAt(row(Aself, "colorGroups", AcolorGroupID), "color", AcolorIndex), "rgb");
}
// A colour without a pin gives an empty text, not nil, so test the text for length.
MvxRef sonicGetImmissionColorPinAt(MvxRef Aself, int32_t AcolorGroupID, int32_t AcolorIndex) {
    return asText(childAt(row(Aself, "colorGroups", AcolorGroupID), "color", AcolorIndex), "pin");
}
// These colours have no groups: the rows of the table are the colours, and one index is enough.
int32_t sonicGetNumDiffColors(MvxRef Aself) {
    return count(table(Aself, "diffColors"));
}
double sonicGetDiffColorEdgeValueAt(MvxRef Aself, int32_t Aindex) {
    return asFloat(row(Aself, "diffColors", Aindex), "edge");
}
MvxRef sonicGetDiffColorAt(MvxRef Aself, int32_t Aindex) {
    return asColor(row(Aself, "diffColors", Aindex), "rgb");
}
// Same form as "diffColors", but a table of its own with its own count, so an index into one means
// nothing in the other.
int32_t sonicGetNumViolationColors(MvxRef Aself) {
    return count(table(Aself, "violationColors"));
}
double sonicGetViolationColorEdgeValueAt(MvxRef Aself, int32_t Aindex) {
    return asFloat(row(Aself, "violationColors", Aindex), "edge");
}
MvxRef sonicGetViolationColorAt(MvxRef Aself, int32_t Aindex) {
    return asColor(row(Aself, "violationColors", Aindex), "rgb");
}
int32_t sonicGetNumBuildingCategories(MvxRef Aself) {
    return count(table(Aself, "buildingCategories"));
}
// Turns a position into the stored number by which limits refer to a category. The two may differ:
// the row at position 0 can be named 10. A position without a row answers 0.
int32_t sonicGetBuildingCategoryNameAt(MvxRef Aself, int32_t Aindex) {
    return asInt(row(Aself, "buildingCategories", Aindex), "name");
}
// The way back from stored number to position. It answers -1 for an unknown number, which must be
// tested before it is used as an index.
int32_t sonicGetBuildingCategoryIndexFor(MvxRef Aself, int32_t Aname) {
    return indexNamed(Aself, "buildingCategories", Aname);
}
// Takes the stored number in spite of the At in its name. With rows named 10 and 20, 20 gives the
// second label, while 1 matches no row. To list labels by position, get the number from
// sonicGetBuildingCategoryNameAt first.
MvxRef sonicGetBuildingCategoryLabelAt(MvxRef Aself, int32_t Aname) {
    return asText(rowNamed(Aself, "buildingCategories", Aname), "label");
}
int32_t sonicGetNumLimitGuides(MvxRef Aself) {
    return count(table(Aself, "limitGuides"));
}
// Guides are keyed like building categories: this query takes a position, and the label query
// takes the number it returns.
int32_t sonicGetLimitGuideNameAt(MvxRef Aself, int32_t Aindex) {
    return asInt(row(Aself, "limitGuides", Aindex), "name");
}
int32_t sonicGetLimitGuideIndexFor(MvxRef Aself, int32_t Aname) {
    return indexNamed(Aself, "limitGuides", Aname);
}
// Aname is the guide's stored number, as a limit holds it in "guide", and not a position in the
// table.
MvxRef sonicGetLimitGuideLabelAt(MvxRef Aself, int32_t Aname) {
    return asText(rowNamed(Aself, "limitGuides", Aname), "label");
}
// The limit queries below take a position in this table, which is also what
// sonicTryGetImmissionLimitForBuildingCategoryAndGuide returns.
int32_t sonicGetNumImmissionLimits(MvxRef Aself) {
    return count(table(Aself, "limits"));
}
MvxRef sonicGetImmissionLimitLabelAt(MvxRef Aself, int32_t AimmissionLimitIndex) {
    return asText(row(Aself, "limits", AimmissionLimitIndex), "label");
}
// Gives the guide's stored number, fit for sonicGetLimitGuideLabelAt. As a position it has to go
// through sonicGetLimitGuideIndexFor first.
int32_t sonicGetImmissionLimitGuideNameAt(MvxRef Aself, int32_t AimmissionLimitIndex) {
    return asInt(row(Aself, "limits", AimmissionLimitIndex), "guide");
}
// Joins two tables in one call: the limit's "guide" number picks the row of "limitGuides" whose
// label is returned.
MvxRef sonicGetImmissionLimitGuideLabelAt(MvxRef Aself, int32_t AimmissionLimitIndex) {
    return limitGuideLabel(Aself, AimmissionLimitIndex);
}
// A limit can hold for several building categories, one "category" child for each.
int32_t sonicGetNumImmissionLimitCategories(MvxRef Aself, int32_t AimmissionLimitIndex) {
    return count(row(Aself, "limits", AimmissionLimitIndex), "category");
}
// The category child holds just the number of a building category. An index past the last child
// answers 0, which looks the same as a category numbered 0, so keep within the count above.
int32_t sonicGetImmissionLimitBuildingCategoryNameAt(MvxRef Aself, int32_t AimmissionLimitIndex,
                                                     int32_t AcategoryIndex) {
    return asInt(childAt(row(Aself, "limits", AimmissionLimitIndex), "category", AcategoryIndex), "name");
}
// Follows that number into "buildingCategories" for the label, as the limit itself does not carry
// the text.
MvxRef sonicGetImmissionLimitBuildingCategoryLabelAt(MvxRef Aself, int32_t AimmissionLimitIndex,
                                                     int32_t AcategoryIndex) {
    return limitCategoryLabel(Aself, AimmissionLimitIndex, AcategoryIndex);
}
// Day and night values belong to the limit, not to its category children, so one pair holds for
// all categories of the limit.
double sonicGetImmissionLimitValueDayAt(MvxRef Aself, int32_t AimmissionLimitIndex) {
    return asFloat(row(Aself, "limits", AimmissionLimitIndex), "day");
}
double sonicGetImmissionLimitValueNightAt(MvxRef Aself, int32_t AimmissionLimitIndex) {
    return asFloat(row(Aself, "limits", AimmissionLimitIndex), "night");
}
MvxRef sonicGetImmissionLimitColorAt(MvxRef Aself, int32_t AimmissionLimitIndex) {
    return asColor(row(Aself, "limits", AimmissionLimitIndex), "rgb");
}
// "id" is among the attributes exempt from the number check, so it may hold letters and is
// returned as text.
MvxRef sonicGetImmissionLimitIDAt(MvxRef Aself, int32_t AimmissionLimitIndex) {
    return asText(row(Aself, "limits", AimmissionLimitIndex), "id");
}
// The category comes before the guide, and both are stored numbers. If limit 0 has guide 1 with
// categories 1 and 2, and limit 1 has guide 2 with category 2, then category 2 with guide 2
// answers 1. With no match the answer is -1.
int32_t sonicTryGetImmissionLimitForBuildingCategoryAndGuide(MvxRef Aself, int32_t AbuildingCategoryName,
                                                             int32_t AguideName) {
    return limitFor(Aself, AbuildingCategoryName, AguideName);
}
int32_t sonicGetNumResolutions(MvxRef Aself) {
    return count(table(Aself, "resolutions"));
}
// Takes a position, while the four step queries below take the stored "name".
// sonicGetResolutionNameAt leads from the one to the other.
MvxRef sonicGetResolutionLabelAt(MvxRef Aself, int32_t Aindex) {
    return asText(row(Aself, "resolutions", Aindex), "label");
}
int32_t sonicGetResolutionNameAt(MvxRef Aself, int32_t Aindex) {
    return asInt(row(Aself, "resolutions", Aindex), "name");
}
// A resolution without "stepT" answers 0, so a caller that uses the result as a loop step has to
// rule out 0 first.
int32_t sonicGetResolutionStepT(MvxRef Aself, int32_t Aname) {
    return asInt(rowNamed(Aself, "resolutions", Aname), "stepT");
}
int32_t sonicGetResolutionStepS(MvxRef Aself, int32_t Aname) {
    return asInt(rowNamed(Aself, "resolutions", Aname), "stepS");
}
// Minimum and maximum are separate attributes, each answering 0 when absent. Neither is worked out
// from the other.
int32_t sonicGetResolutionStepEMin(MvxRef Aself, int32_t Aname) {
    return asInt(rowNamed(Aself, "resolutions", Aname), "stepEMin");
}
int32_t sonicGetResolutionStepEMax(MvxRef Aself, int32_t Aname) {
    return asInt(rowNamed(Aself, "resolutions", Aname), "stepEMax");
}
int32_t sonicGetNumRailHeights(MvxRef Aself) {
    return count(table(Aself, "railHeights"));
}
// The height is a number of its own attribute, "value"; the index is just the row's place in the
// table.
double sonicGetRailHeightAt(MvxRef Aself, int32_t Aindex) {
    return asFloat(row(Aself, "railHeights", Aindex), "value");
}
MvxRef sonicGetRailHeightLabelAt(MvxRef Aself, int32_t Aindex) {
    return asText(row(Aself, "railHeights", Aindex), "label");
}
// One height row carries a list for rail and another for trams, so the same index serves this
// query and the next. A missing row gives nil, a list without numbers an empty array.
MvxRef sonicGetHeightRailPartialSourcesAt(MvxRef Aself, int32_t Aindex) {
    return asIntArray(row(Aself, "railHeights", Aindex), "railSources");
}
MvxRef sonicGetHeightTramPartialSourcesAt(MvxRef Aself, int32_t Aindex) {
    return asIntArray(row(Aself, "railHeights", Aindex), "tramSources");
}
// The row is the speed factor type itself and holds the octave list directly.
double sonicGetRailSpeedfactorAt(MvxRef Aself, int32_t AspeedfactorTypeIndex, int32_t AoctaveIndex) {
    return listAt(row(Aself, "railSpeedfactors", AspeedfactorTypeIndex), "values", AoctaveIndex);
}
// One level deeper than for rail: the row is a category, and the types are its "type" children.
// Swapping the first two indexes would still read a number, but from another place.
double sonicGetTramSpeedfactorAt(MvxRef Aself, int32_t AcategoryIndex, int32_t AspeedfactorTypeIndex,
                                 int32_t AoctaveIndex) {
    return listAt(childAt(row(Aself, "tramSpeedfactors", AcategoryIndex), "type", AspeedfactorTypeIndex),
                  "values", AoctaveIndex);
}
int32_t sonicGetNumRailConstructions(MvxRef Aself) {
    return count(table(Aself, "railConstructions"));
}
MvxRef sonicGetRailConstructionLabelAt(MvxRef Aself, int32_t Aindex) {
    return asText(row(Aself, "railConstructions", Aindex), "label");
}
// Here an octave is an element with a list, not one place in a list, so the answer is an array.
// Indexes 2, 1, 3 read the fourth "octave" of the second "source" of the third construction. If
// one of these steps is missing, the answer is nil.
MvxRef sonicGetRailConstructionCorrectionsAt(MvxRef Aself, int32_t AconstructionIndex, int32_t ApartialSource,
                                             int32_t AoctaveIndex) {
    return asFloatArray(
        childAt(childAt(row(Aself, "railConstructions", AconstructionIndex), "source", ApartialSource),
                "octave", AoctaveIndex),
        "values");
}
int32_t sonicGetNumTramConstructions(MvxRef Aself) {
    return count(table(Aself, "tramConstructions"));
}
MvxRef sonicGetTramConstructionLabelAt(MvxRef Aself, int32_t Aindex) {
    return asText(row(Aself, "tramConstructions", Aindex), "label");
}
// Unlike the rail query this gives a single number, because the source's "values" list holds one
// correction per octave.
double sonicGetTramConstructionCorrectionAt(MvxRef Aself, int32_t AconstructionIndex, int32_t ApartialSource,
                                            int32_t AoctaveIndex) {
    return octaveValue(Aself, "tramConstructions", AconstructionIndex, ApartialSource, AoctaveIndex);
}
int32_t sonicGetNumRailSonicProtectionTypes(MvxRef Aself) {
    return count(table(Aself, "railProtections"));
}
MvxRef sonicGetRailSonicProtectionTypeLabelAt(MvxRef Aself, int32_t Aindex) {
    return asText(row(Aself, "railProtections", Aindex), "label");
}
// The bit value is read from the document, not computed from Aindex. Moving a row therefore
// changes its index but not its bit.
int32_t sonicGetRailSonicProtectionBitValueAt(MvxRef Aself, int32_t Aindex) {
    return asInt(row(Aself, "railProtections", Aindex), "bit");
}
// Returns the numbers written in "sources". The query below instead counts "source" children by
// position, so the two must be kept in step within the document.
MvxRef sonicGetPartialSourceIndicesForRailSonicProtectionType(MvxRef Aself, int32_t AprotectionTypeIndex) {
    return asIntArray(row(Aself, "railProtections", AprotectionTypeIndex), "sources");
}
// A protection that has no such source or octave answers 0.0, the same as a stored correction of
// zero.
double sonicGetRailSonicProtectionAt(MvxRef Aself, int32_t AprotectionTypeIndex, int32_t ApartialSourceIndex,
                                     int32_t AoctaveIndex) {
    return octaveValue(Aself, "railProtections", AprotectionTypeIndex, ApartialSourceIndex, AoctaveIndex);
}
int32_t sonicGetNumRailCategories(MvxRef Aself) {
    return count(table(Aself, RAIL_CATEGORIES));
}
// Names in this table are text, so the position is its key and the look-ups by integer name are
// not used on it.
MvxRef sonicGetRailCategoryNameAt(MvxRef Aself, int32_t Aindex) {
    return categoryText(Aself, RAIL_CATEGORIES, Aindex, "name");
}
// A category row also holds "source" and "variant" children, so the count must go by tag.
int32_t sonicGetNumRailCategoryAliasesAt(MvxRef Aself, int32_t Aindex) {
    return count(row(Aself, RAIL_CATEGORIES, Aindex), "alias");
}
// An alias is a child element here, with its text in the child's "name". A category may thus have
// several.
MvxRef sonicGetRailCategoryAliasAt(MvxRef Aself, int32_t AcategoryIndex, int32_t AaliasIndex) {
    return asText(childAt(row(Aself, RAIL_CATEGORIES, AcategoryIndex), "alias", AaliasIndex), "name");
}
MvxRef sonicGetRailCategoryLabelAt(MvxRef Aself, int32_t Aindex) {
    return categoryText(Aself, RAIL_CATEGORIES, Aindex, "label");
}
// The number is stored under "axles", for the category as a whole; variants have their own.
int32_t sonicGetRailCategoryNumAxisAt(MvxRef Aself, int32_t Aindex) {
    return categoryAxles(Aself, RAIL_CATEGORIES, Aindex);
}
MvxRef sonicGetPartialSourceIndicesForRailCategory(MvxRef Aself, int32_t AcategoryIndex) {
    return categorySources(Aself, RAIL_CATEGORIES, AcategoryIndex);
}
// Answers 1 or 0 by searching the "sources" list for the number, not by looking for a "source"
// child.
int32_t sonicRailCategoryHasPartialSource(MvxRef Aself, int32_t ArailCategoryIndex,
                                          int32_t ApartialSourceIndex) {
    return categoryHasSource(Aself, RAIL_CATEGORIES, ArailCategoryIndex, ApartialSourceIndex);
}
// ApartialSourceIndex is the position of the "source" child here, and has the same meaning in the
// emission difference below.
double sonicGetRailCategoryTotalSoundLevelAt(MvxRef Aself, int32_t ArailCategoryIndex,
                                             int32_t ApartialSourceIndex) {
    return categoryTotal(Aself, RAIL_CATEGORIES, ArailCategoryIndex, ApartialSourceIndex);
}
// Reads one octave of the "values" list on the source that also holds the total. The number is
// returned as stored, without the total added.
double sonicGetRailCategoryEmissionDifferenceAt(MvxRef Aself, int32_t ArailCategoryIndex,
                                                int32_t ApartialSourceIndex, int32_t AoctaveIndex) {
    return octaveValue(Aself, RAIL_CATEGORIES, ArailCategoryIndex, ApartialSourceIndex, AoctaveIndex);
}
// Variants are children of their category, so a variant index has no meaning without the category
// index it was counted for.
int32_t sonicGetNumRailCategoryVariants(MvxRef Aself, int32_t AcategoryIndex) {
    return count(row(Aself, RAIL_CATEGORIES, AcategoryIndex), "variant");
}
// This name may be text as well, because validElement still checks the variant under the name of
// its table, "railCategories".
MvxRef sonicGetRailCategoryVariantNameAt(MvxRef Aself, int32_t ArailCategoryIndex, int32_t AvariantIndex) {
    return asText(childAt(row(Aself, RAIL_CATEGORIES, ArailCategoryIndex), "variant", AvariantIndex), "name");
}
// A variant keeps its alias as an attribute, so it has one at most, whereas the category's aliases
// are child elements.
MvxRef sonicGetRailCategoryVariantAliasAt(MvxRef Aself, int32_t ArailCategoryIndex, int32_t AvariantIndex) {
    return asText(childAt(row(Aself, RAIL_CATEGORIES, ArailCategoryIndex), "variant", AvariantIndex),
                  "alias");
}
MvxRef sonicGetRailCategoryVariantLabelAt(MvxRef Aself, int32_t ArailCategoryIndex, int32_t AvariantIndex) {
    return asText(childAt(row(Aself, RAIL_CATEGORIES, ArailCategoryIndex), "variant", AvariantIndex),
                  "label");
}
// Does not fall back on the category: a variant without "axles" answers 0 even if its category has
// a number.
int32_t sonicGetRailCategoryVariantNumAxisAt(MvxRef Aself, int32_t ArailCategoryIndex,
                                             int32_t AvariantIndex) {
    return asInt(childAt(row(Aself, RAIL_CATEGORIES, ArailCategoryIndex), "variant", AvariantIndex), "axles");
}
// Tram categories share the form and the helpers of the rail ones, but no query here reads aliases
// or variants for them.
int32_t sonicGetNumTramCategories(MvxRef Aself) {
    return count(table(Aself, TRAM_CATEGORIES));
}
MvxRef sonicGetTramCategoryNameAt(MvxRef Aself, int32_t Aindex) {
    return categoryText(Aself, TRAM_CATEGORIES, Aindex, "name");
}
MvxRef sonicGetTramCategoryLabelAt(MvxRef Aself, int32_t Aindex) {
    return categoryText(Aself, TRAM_CATEGORIES, Aindex, "label");
}
int32_t sonicGetTramCategoryNumAxisAt(MvxRef Aself, int32_t Aindex) {
    return categoryAxles(Aself, TRAM_CATEGORIES, Aindex);
}
MvxRef sonicGetPartialSourceIndicesForTramCategory(MvxRef Aself, int32_t AcategoryIndex) {
    return categorySources(Aself, TRAM_CATEGORIES, AcategoryIndex);
}
// Despite its name, ArailCategoryIndex is a position in "tramCategories", here and in the two
// queries that follow the same pattern below.
int32_t sonicTramCategoryHasPartialSource(MvxRef Aself, int32_t ArailCategoryIndex,
                                          int32_t ApartialSourceIndex) {
    return categoryHasSource(Aself, TRAM_CATEGORIES, ArailCategoryIndex, ApartialSourceIndex);
}
// The same look-up as for rail with the other table name, so a change to categoryTotal shows in
// both.
double sonicGetTramCategoryTotalSoundLevelAt(MvxRef Aself, int32_t ArailCategoryIndex,
                                             int32_t ApartialSourceIndex) {
    return categoryTotal(Aself, TRAM_CATEGORIES, ArailCategoryIndex, ApartialSourceIndex);
}
double sonicGetTramCategoryEmissionDifferenceAt(MvxRef Aself, int32_t ArailCategoryIndex,
                                                int32_t ApartialSourceIndex, int32_t AoctaveIndex) {
    return octaveValue(Aself, TRAM_CATEGORIES, ArailCategoryIndex, ApartialSourceIndex, AoctaveIndex);
}
int32_t sonicGetNumRailBridgeCorrections(MvxRef Aself) {
    return count(table(Aself, RAIL_BRIDGES));
}
// categoryText is used on a bridge row here, since it reads whatever text attribute it is given.
MvxRef sonicGetRailBridgeCorrectionLabelAt(MvxRef Aself, int32_t Aindex) {
    return categoryText(Aself, RAIL_BRIDGES, Aindex, "label");
}
double sonicGetRailBridgeCorrectionValueAt(MvxRef Aself, int32_t Aindex) {
    return bridgeValue(Aself, RAIL_BRIDGES, Aindex, "value");
}
// Returned as stored, beside the value and not taken off it. Putting the two together is left to
// the caller.
double sonicGetRailBridgeCorrectionReductionAt(MvxRef Aself, int32_t Aindex) {
    return bridgeValue(Aself, RAIL_BRIDGES, Aindex, "reduction");
}
int32_t sonicGetNumTramBridgeCorrections(MvxRef Aself) {
    return count(table(Aself, TRAM_BRIDGES));
}
MvxRef sonicGetTramBridgeCorrectionLabelAt(MvxRef Aself, int32_t Aindex) {
    return categoryText(Aself, TRAM_BRIDGES, Aindex, "label");
}
// Reads the tram table, whose rows have the rail table's form but their own order and count.
double sonicGetTramBridgeCorrectionValueAt(MvxRef Aself, int32_t Aindex) {
    return bridgeValue(Aself, TRAM_BRIDGES, Aindex, "value");
}
double sonicGetTramBridgeCorrectionReductionAt(MvxRef Aself, int32_t Aindex) {
    return bridgeValue(Aself, TRAM_BRIDGES, Aindex, "reduction");
}
int32_t sonicGetNumRailSpecialSounds(MvxRef Aself) {
    return count(table(Aself, "railSpecialSounds"));
}
MvxRef sonicGetRailSpecialSoundLabelAt(MvxRef Aself, int32_t Aindex) {
    return asText(row(Aself, "railSpecialSounds", Aindex), "label");
}
// Like the protection types, special sounds carry a stored bit, so flags should be built from this
// value and not from the index.
int32_t sonicGetRailSpecialSoundBitValueAt(MvxRef Aself, int32_t Aindex) {
    return asInt(row(Aself, "railSpecialSounds", Aindex), "bit");
}
double sonicGetRailSpecialSoundValueAt(MvxRef Aself, int32_t Aindex) {
    return asFloat(row(Aself, "railSpecialSounds", Aindex), "value");
}
// Value and reduction are two attributes of one row, and a row without a reduction answers 0.0.
double sonicGetRailSpecialSoundReductionAt(MvxRef Aself, int32_t Aindex) {
    return asFloat(row(Aself, "railSpecialSounds", Aindex), "reduction");
}
// This table is read through its own attributes and not through rows, so the height queries take
// no index.
double sonicGetRoadHeightRLS90(MvxRef Aself) {
    return asFloat(table(Aself, "roadHeights"), "rls90");
}
// "rls90Label" passes the load check as text because it ends in "Label"; the height beside it must
// be a number.
MvxRef sonicGetRoadHeightRLS90Label(MvxRef Aself) {
    return asText(table(Aself, "roadHeights"), "rls90Label");
}
double sonicGetRoadHeightRLS19(MvxRef Aself) {
    return asFloat(table(Aself, "roadHeights"), "rls19");
}
MvxRef sonicGetRoadHeightRLS19Label(MvxRef Aself) {
    return asText(table(Aself, "roadHeights"), "rls19Label");
}
// The defaults tables below have counts of their own, and no query here ties their rows to those
// of "roadTypes".
int32_t sonicGetNumRoadTypes(MvxRef Aself) {
    return count(table(Aself, "roadTypes"));
}
MvxRef sonicGetRoadTypeLabelAt(MvxRef Aself, int32_t Aindex) {
    return asText(row(Aself, "roadTypes", Aindex), "label");
}
int32_t sonicGetNumRoadDefaultsRLS90(MvxRef Aself) {
    return count(table(Aself, "rls90Defaults"));
}
// The four values of a defaults row are read one at a time, so use the same AroadDefaultsIndex for
// all of them.
double sonicGetRLS90KDayAt(MvxRef Aself, int32_t AroadDefaultsIndex) {
    return asFloat(row(Aself, "rls90Defaults", AroadDefaultsIndex), "kDay");
}
double sonicGetRLS90KNightAt(MvxRef Aself, int32_t AroadDefaultsIndex) {
    return asFloat(row(Aself, "rls90Defaults", AroadDefaultsIndex), "kNight");
}
double sonicGetRLS90PDayAt(MvxRef Aself, int32_t AroadDefaultsIndex) {
    return asFloat(row(Aself, "rls90Defaults", AroadDefaultsIndex), "pDay");
}
double sonicGetRLS90PNightAt(MvxRef Aself, int32_t AroadDefaultsIndex) {
    return asFloat(row(Aself, "rls90Defaults", AroadDefaultsIndex), "pNight");
}
int32_t sonicGetNumRoadDefaultsRLS19(MvxRef Aself) {
    return count(table(Aself, "rls19Defaults"));
}
double sonicGetRLS19KDayAt(MvxRef Aself, int32_t AroadDefaultsIndex) {
    return asFloat(row(Aself, "rls19Defaults", AroadDefaultsIndex), "kDay");
}
double sonicGetRLS19KNightAt(MvxRef Aself, int32_t AroadDefaultsIndex) {
    return asFloat(row(Aself, "rls19Defaults", AroadDefaultsIndex), "kNight");
}
// Where the RLS90 defaults have one p value for day and one for night, these rows have two of
// each, p1 and p2.
double sonicGetRLS19P1DayAt(MvxRef Aself, int32_t AroadDefaultsIndex) {
    return asFloat(row(Aself, "rls19Defaults", AroadDefaultsIndex), "p1Day");
}
double sonicGetRLS19P1NightAt(MvxRef Aself, int32_t AroadDefaultsIndex) {
    return asFloat(row(Aself, "rls19Defaults", AroadDefaultsIndex), "p1Night");
}
double sonicGetRLS19P2DayAt(MvxRef Aself, int32_t AroadDefaultsIndex) {
    return asFloat(row(Aself, "rls19Defaults", AroadDefaultsIndex), "p2Day");
}
double sonicGetRLS19P2NightAt(MvxRef Aself, int32_t AroadDefaultsIndex) {
    return asFloat(row(Aself, "rls19Defaults", AroadDefaultsIndex), "p2Night");
}
int32_t sonicGetNumSurfacesRLS90(MvxRef Aself) {
    return count(table(Aself, "rls90Surfaces"));
}
MvxRef sonicGetRLS90SurfaceLabelAt(MvxRef Aself, int32_t AsurfaceIndex) {
    return asText(row(Aself, "rls90Surfaces", AsurfaceIndex), "label");
}
// The values for 30, 40 and 50 are separate attributes. Nothing is interpolated, so a caller with
// another number has to choose or work out its own.
double sonicGetRLS90SurfaceValue30At(MvxRef Aself, int32_t AsurfaceIndex) {
    return asFloat(row(Aself, "rls90Surfaces", AsurfaceIndex), "v30");
}
double sonicGetRLS90SurfaceValue40At(MvxRef Aself, int32_t AsurfaceIndex) {
    return asFloat(row(Aself, "rls90Surfaces", AsurfaceIndex), "v40");
}
double sonicGetRLS90SurfaceValue50At(MvxRef Aself, int32_t AsurfaceIndex) {
    return asFloat(row(Aself, "rls90Surfaces", AsurfaceIndex), "v50");
}
int32_t sonicGetNumSurfacesRLS19(MvxRef Aself) {
    return count(table(Aself, "rls19Surfaces"));
}
MvxRef sonicGetRLS19SurfaceLabelAt(MvxRef Aself, int32_t AsurfaceIndex) {
    return asText(row(Aself, "rls19Surfaces", AsurfaceIndex), "label");
}
// The list stands on the table element, next to the surface rows and not inside one. It comes back
// as written, with no check that its numbers point to existing rows.
MvxRef sonicGetRLS19PavementIndices(MvxRef Aself) {
    return asIntArray(table(Aself, "rls19Surfaces"), "pavements");
}
// The four asphalt corrections differ in two things, Pkw or Lkw and to or from 60, and the caller
// picks the query that fits. A surface without the attribute answers 0.0.
double sonicGetRLS19SurfaceCorrectionAsphaltPkwTo60(MvxRef Aself, int32_t AsurfaceIndex) {
    return asFloat(row(Aself, "rls19Surfaces", AsurfaceIndex), "pkwTo60");
}
double sonicGetRLS19SurfaceCorrectionAsphaltPkwFrom60(MvxRef Aself, int32_t AsurfaceIndex) {
    return asFloat(row(Aself, "rls19Surfaces", AsurfaceIndex), "pkwFrom60");
}
double sonicGetRLS19SurfaceCorrectionAsphaltLkwTo60(MvxRef Aself, int32_t AsurfaceIndex) {
    return asFloat(row(Aself, "rls19Surfaces", AsurfaceIndex), "lkwTo60");
}
double sonicGetRLS19SurfaceCorrectionAsphaltLkwFrom60(MvxRef Aself, int32_t AsurfaceIndex) {
    return asFloat(row(Aself, "rls19Surfaces", AsurfaceIndex), "lkwFrom60");
}
// AsurfaceIndex is a row of "rls19Surfaces", not a place in the list of pavement indices. If that
// list were "4 6", its second pavement would be asked for with 6, not with 1.
double sonicGetRLS19SurfaceCorrectionPavementValue30(MvxRef Aself, int32_t AsurfaceIndex) {
    return asFloat(row(Aself, "rls19Surfaces", AsurfaceIndex), "pavement30");
}
double sonicGetRLS19SurfaceCorrectionPavementValue40(MvxRef Aself, int32_t AsurfaceIndex) {
    return asFloat(row(Aself, "rls19Surfaces", AsurfaceIndex), "pavement40");
}
double sonicGetRLS19SurfaceCorrectionPavementValue50(MvxRef Aself, int32_t AsurfaceIndex) {
    return asFloat(row(Aself, "rls19Surfaces", AsurfaceIndex), "pavement50");
}
// The emission parameters are attributes of the table element, so there is one set per document.
// An absent one answers 0.0 and gives no other sign.
double sonicGetRLS19EmissionParameterPkwA(MvxRef Aself) {
    return asFloat(table(Aself, "rls19Emission"), "pkwA");
}
double sonicGetRLS19EmissionParameterPkwB(MvxRef Aself) {
    return asFloat(table(Aself, "rls19Emission"), "pkwB");
}
double sonicGetRLS19EmissionParameterPkwC(MvxRef Aself) {
    return asFloat(table(Aself, "rls19Emission"), "pkwC");
}
// The Lkw1 and Lkw2 parameters are two sets of A, B and C, told apart by the digit in the
// attribute name.
double sonicGetRLS19EmissionParameterLkw1A(MvxRef Aself) {
    return asFloat(table(Aself, "rls19Emission"), "lkw1A");
}
double sonicGetRLS19EmissionParameterLkw1B(MvxRef Aself) {
    return asFloat(table(Aself, "rls19Emission"), "lkw1B");
}
double sonicGetRLS19EmissionParameterLkw1C(MvxRef Aself) {
    return asFloat(table(Aself, "rls19Emission"), "lkw1C");
}
double sonicGetRLS19EmissionParameterLkw2A(MvxRef Aself) {
    return asFloat(table(Aself, "rls19Emission"), "lkw2A");
}
double sonicGetRLS19EmissionParameterLkw2B(MvxRef Aself) {
    return asFloat(table(Aself, "rls19Emission"), "lkw2B");
}
double sonicGetRLS19EmissionParameterLkw2C(MvxRef Aself) {
    return asFloat(table(Aself, "rls19Emission"), "lkw2C");
}
// The document calls this table "rls19Junctions", though the queries speak of intersection points.
int32_t sonicGetNumRoadIntersectionPointTypesRLS19(MvxRef Aself) {
    return count(table(Aself, "rls19Junctions"));
}
MvxRef sonicGetRLS19IntersectionPointTypeLabelAt(MvxRef Aself, int32_t AtypeIndex) {
    return asText(row(Aself, "rls19Junctions", AtypeIndex), "label");
}
double sonicGetRLS19IntersectionPointTypeValueAt(MvxRef Aself, int32_t AtypeIndex) {
    return asFloat(row(Aself, "rls19Junctions", AtypeIndex), "value");
}
// The parking types have a label and one value; the numbers for day and night are in a table
// apart, read below.
int32_t sonicGetNumRoadParkingTypesRLS19(MvxRef Aself) {
    return count(table(Aself, "rls19Parking"));
}
MvxRef sonicGetRLS19RoadParkingTypeLabelAt(MvxRef Aself, int32_t AtypeIndex) {
    return asText(row(Aself, "rls19Parking", AtypeIndex), "label");
}
double sonicGetRLS19RoadParkingTypeValueAt(MvxRef Aself, int32_t AtypeIndex) {
    return asFloat(row(Aself, "rls19Parking", AtypeIndex), "value");
}
// AtypeIndex in the queries below is a position in this table, not in "rls19Parking", so it must
// be bounded by this count.
int32_t sonicGetNumRoadParkingDefaultsRLS19(MvxRef Aself) {
    return count(table(Aself, "rls19ParkingDefaults"));
}
MvxRef sonicGetRLS19RoadParkingDefaultLabelAt(MvxRef Aself, int32_t AtypeIndex) {
    return asText(row(Aself, "rls19ParkingDefaults", AtypeIndex), "label");
}
// Day and night counterparts share a row, so one index gives both. An index without a row answers
// 0.0.
double sonicGetRLS19RoadParkingDefaultNDayAt(MvxRef Aself, int32_t AtypeIndex) {
    return asFloat(row(Aself, "rls19ParkingDefaults", AtypeIndex), "nDay");
}
double sonicGetRLS19RoadParkingDefaultNNightAt(MvxRef Aself, int32_t AtypeIndex) {
    return asFloat(row(Aself, "rls19ParkingDefaults", AtypeIndex), "nNight");
}

} // namespace vx::morvex
