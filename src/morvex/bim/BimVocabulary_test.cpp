/*
 * Pins the vocabulary tables against the values other code relies on: their sizes, selected
 * ordinals with their texts, and some value formats. Round trips from ordinal to id and back check
 * that the tables and the hash maps agree. The remaining cases cover what the look-ups and the
 * number splitting must refuse, such as other letter case, ordinals past the end and malformed
 * numbers.
 */
#include "morvex/bim/BimVocabulary.h"

#include <gtest/gtest.h>

#include <set>

namespace vx::morvex {
namespace {

TEST(BimVocabulary, CountsAndUniqueIds) {
    EXPECT_EQ(BIM_FAMILY_COUNT, 205u);
    EXPECT_EQ(BIM_ATTRIBUTE_COUNT, 906u);
    // Holds views, not copies, which works because the ids live in constant tables for the whole
    // run.
    std::set<std::string_view> ids;
    for (uint32_t i = 0; i < BIM_FAMILY_COUNT; ++i) {
        // The second member of insert's result is false for an id already present, so a duplicate
        // is reported by its text.
        EXPECT_TRUE(ids.insert(bimFamilyId(i)).second) << bimFamilyId(i);
        // A duplicate would fail here too, since the map keeps only one ordinal for each text.
        EXPECT_EQ(bimFamilyOrdinal(bimFamilyId(i)), int32_t(i));
    }
    ids.clear();
    for (uint32_t i = 0; i < BIM_ATTRIBUTE_COUNT; ++i) {
        const BimPredefinedAttribute& attribute = bimAttribute(i);
        EXPECT_TRUE(ids.insert(attribute.id).second) << attribute.id;
        EXPECT_EQ(bimAttributeOrdinal(attribute.id), int32_t(i));
        // A name would be empty if an id were nothing but its family's word and the underscore.
        EXPECT_FALSE(attribute.name.empty()) << attribute.id;
    }
}

// Ordinals that the program's writers pass; a shifted line in the list would move them.
TEST(BimVocabulary, OrdinalsTheWritersUse) {
    // The ordinals are plain numbers on purpose: enumerators would move together with a shifted
    // list and hide the shift.
    const struct {
        uint32_t ordinal;
        const char* id;
    } families[] = {{0, "BASE"},
                    {1, "IFC"},
                    {4, "APPLICATION"},
                    {19, "META"},
                    {48, "COLORSPECIFIC"},
                    {94, "TSET"},
                    {135, "ASSEMBLY"},
                    {145, "TRANSFORMATION"},
                    {155, "GEOREFERENCETAB_POINT"},
                    {158, "SECTOR"},
                    {204, "USERDEFINED"}};
    for (const auto& entry : families) {
        EXPECT_EQ(bimFamilyId(entry.ordinal), entry.id);
    }
    const struct {
        uint32_t ordinal;
        const char* id;
        const char* family;
        const char* name;
    } attributes[] = {
        {0, "BASE_NAME", "BASE", "NAME"},
        {12, "BASE_FOID", "BASE", "FOID"},
        {21, "APPLICATION_APPLICATIONSPECIFIC", "APPLICATION", "APPLICATIONSPECIFIC"},
        {123, "COLORSPECIFIC_RED", "COLORSPECIFIC", "RED"},
        {327, "TSET_ELEMENTS", "TSET", "ELEMENTS"},
        {579, "ASSEMBLY_ELEMENTS", "ASSEMBLY", "ELEMENTS"},
        {643, "BUILDING_TEXLOCATION0", "BUILDING", "TEXLOCATION0"},
        {677, "GEOREFERENCETAB_POINT_SOURCE_X", "GEOREFERENCETAB_POINT", "SOURCE_X"},
        {695, "SECTOR_DOP", "SECTOR", "DOP"},
        {721, "SECTOR_VERTEX", "SECTOR", "VERTEX"},
        {845, "DRILLINGSOILLAYER_depth", "DRILLINGSOILLAYER", "depth"},
        {850, "DrillingSoilLayerMainTypeConnection_mainType", "DRILLINGSOILLAYERMAINTYPECONNECTION",
         "mainType"},
        {800, "SEWAGEPIPE_ZFROM", "", "SEWAGEPIPE_ZFROM"},
        {905, "CABLECROSSING_BOHRUNGSLAENGE_3D", "CABLECROSSING", "BOHRUNGSLAENGE_3D"},
    };
    // An attribute without a family is expected with an empty family text and its whole id as
    // name, as SEWAGEPIPE_ZFROM at 800 shows. DRILLINGSOILLAYER_depth at 845 loses its prefix and
    // keeps its small letters.
    for (const auto& entry : attributes) {
        const BimPredefinedAttribute& attribute = bimAttribute(entry.ordinal);
        EXPECT_EQ(attribute.id, entry.id);
        EXPECT_EQ(attribute.name, entry.name) << entry.id;
        EXPECT_EQ(attribute.family < 0 ? std::string_view() : bimFamilyId(attribute.family), entry.family)
            << entry.id;
    }
}

TEST(BimVocabulary, LookUpsAreExactAndBounded) {
    EXPECT_EQ(bimAttributeOrdinal("base_name"), BIM_NO_ORDINAL);
    EXPECT_EQ(bimAttributeOrdinal("DRILLINGSOILLAYER_DEPTH"), BIM_NO_ORDINAL);
    // NUM only counts the enumerators. It is no entry of the list, so its word must not be found.
    EXPECT_EQ(bimFamilyOrdinal("NUM"), BIM_NO_ORDINAL);
    EXPECT_EQ(bimFamilyOrdinal(""), BIM_NO_ORDINAL);
    EXPECT_TRUE(bimFamilyId(BIM_FAMILY_COUNT).empty());
    EXPECT_TRUE(bimAttribute(BIM_ATTRIBUTE_COUNT).id.empty());
    // The largest unsigned value is also what BIM_NO_ORDINAL becomes when passed on as an ordinal,
    // so a failed look-up leads to the empty record.
    EXPECT_TRUE(bimAttribute(~0u).id.empty());
}

// The format belongs to the single entry and does not follow from its word: AXIS_EXTERNALSTATIONS
// has 0 although its id contains STATION.
TEST(BimVocabulary, StationAttributesShowAsStations) {
    EXPECT_EQ(bimAttribute(uint32_t(BimAttributeOrdinal::TSETELEMENT_STATION)).valueFormat, 100u);
    EXPECT_EQ(bimAttribute(uint32_t(BimAttributeOrdinal::LINEOBJECT_STATIONMIN)).valueFormat, 100u);
    EXPECT_EQ(bimAttribute(uint32_t(BimAttributeOrdinal::TSETELEMENT_T)).valueFormat, 0u);
    EXPECT_EQ(bimAttribute(uint32_t(BimAttributeOrdinal::AXIS_EXTERNALSTATIONS)).valueFormat, 0u);
}

TEST(BimVocabulary, NumberedIds) {
    EXPECT_EQ(bimNumberedId(uint32_t(BimAttributeOrdinal::SECTOR_DOP), 12), "SECTOR_DOP 12");
    const struct {
        const char* id;
        bool numbered;
        int32_t base;
        uint32_t number;
    } cases[] = {
        {"SECTOR_DOP 1", true, int32_t(BimAttributeOrdinal::SECTOR_DOP), 1},
        {"BUILDING_TEXLOCATION0 250", true, int32_t(BimAttributeOrdinal::BUILDING_TEXLOCATION0), 250},
        {"SECTOR_DOP 0", false, 0, 0},
        {"SECTOR_DOP 01", false, 0, 0},
        {"SECTOR_DOP -1", false, 0, 0},
        {"SECTOR_DOP +1", false, 0, 0},
        {"SECTOR_DOP 1x", false, 0, 0},
        {"SECTOR_DOP ", false, 0, 0},
        {"SECTOR_DOP  1", false, 0, 0},
        {"SECTOR_DOP 99999999999", false, 0, 0},
        {"NO_SUCH 1", false, 0, 0},
        {"SECTOR_DOP", false, 0, 0},
    };
    for (const auto& entry : cases) {
        // Start values that no accepted case expects, so a split that returns true without writing
        // its results is caught.
        int32_t base = -7;
        uint32_t number = 7;
        EXPECT_EQ(bimSplitNumberedId(entry.id, base, number), entry.numbered) << entry.id;
        // For refused texts only the return value is checked, and the zeros in the table are
        // fillers.
        if (entry.numbered) {
            EXPECT_EQ(base, entry.base) << entry.id;
            EXPECT_EQ(number, entry.number) << entry.id;
        }
    }
}

} // namespace
} // namespace vx::morvex
