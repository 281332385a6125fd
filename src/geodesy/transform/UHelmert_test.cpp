/*
 * Checks the Helmert set by round trips and against PROJ, and the TSystem class by its XML,
 * definition and info texts. The Helmert cases mostly start from sampleSet, vary mode bits or
 * direction, and send the set through transform, XML or the definition line before comparing.
 * Cases that look up names in the catalogue open a TGeoCatalogueScope first and later count the
 * errors in its log.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <numbers>

#include "GeoTestCatalogue.h"
#include "core/UXMLTag.h"
#include "geodesy/transform/UHelmert.h"
#include "geodesy/transform/USystem.h"

namespace vx {
namespace {

// Geocentric points over Europe, metres.
const std::vector<TFloat3d> POINTS = {makeFloat3d(4157222.543, 664789.307, 4774952.099),
                                      makeFloat3d(3771793.968, 140253.342, 5124304.349),
                                      makeFloat3d(4075580.0, 931854.0, 4801568.0)};

// The rotations are always converted from arc seconds, whatever Amode says, so sets built with
// different unit bits hold identical radians and differ only in the values they show.
THelmert sampleSet(int32_t Amode) {
    THelmert set(Amode);
    set.m_dx = 598.1;
    set.m_dy = 73.7;
    set.m_dz = 418.2;
    set.m_ex = THelmert::fromUnit(HELMERT_ARCSECONDS, 0.202);
    set.m_ey = THelmert::fromUnit(HELMERT_ARCSECONDS, 0.045);
    set.m_ez = THelmert::fromUnit(HELMERT_ARCSECONDS, -2.455);
    set.m_m = 6.7;
    return set;
}

TEST(THelmert, ForwardThenReverseReturnsThePointForEveryOrderAndConvention) {
    for (int32_t bits : {0, HELMERT_TRANSLATE_FIRST, HELMERT_COORDINATE_FRAME,
                         HELMERT_TRANSLATE_FIRST | HELMERT_COORDINATE_FRAME}) {
        for (bool inverse : {false, true}) {
            // ROTATE_FIRST stays set in every case, so the translate-first cases carry both order
            // bits and show that TRANSLATE_FIRST prevails.
            THelmert set = sampleSet(HELMERT_ROTATE_FIRST | HELMERT_ARCSECONDS | bits);
            set.m_inverse = inverse;
            for (const TFloat3d& p : POINTS) {
                TFloat3d there{}, back{};
                set.transform(p, there);
                set.inverseTransform(there, back);
                // The shift alone is about 733 m long, while scale and rotation add some tens of
                // metres. Without this check, two transforms that did nothing would pass the round
                // trip.
                EXPECT_GT(getDistance3d(p, there), 100) << "the set must actually move the point";
                // Neighbouring doubles near 5e6 lie about 9.3e-10 apart, so 1e-8 leaves room for
                // roughly ten such steps and no more. An inverse that was merely approximate in
                // the small angles would fail.
                EXPECT_NEAR(back.x, p.x, 1e-8) << bits;
                EXPECT_NEAR(back.y, p.y, 1e-8) << bits;
                EXPECT_NEAR(back.z, p.z, 1e-8) << bits;
            }
        }
    }
}

TEST(THelmert, ForwardAgreesWithPROJForBothConventions) {
    const struct {
        int32_t mode;
        const char* convention;
    } cases[] = {{HELMERT_DEFAULT_MODE, "position_vector"},
                 {HELMERT_ROTATE_FIRST | HELMERT_COORDINATE_FRAME | HELMERT_ARCSECONDS, "coordinate_frame"}};
    for (const auto& c : cases) {
        const THelmert set = sampleSet(c.mode);
        char operation[300];
        // The numbers repeat those of sampleSet and must be changed together with them; PROJ also
        // takes rotations in arc seconds and the scale in ppm.
        std::snprintf(operation, sizeof operation,
                      "+proj=helmert +x=598.1 +y=73.7 +z=418.2 +rx=0.202 +ry=0.045 +rz=-2.455 +s=6.7 "
                      "+convention=%s",
                      c.convention);
        const std::vector<TFloat3d> theirs = test::runCct3d(operation, POINTS, false);
        // Stops the test here on a short result, since the loop below indexes theirs by the
        // positions of POINTS.
        ASSERT_EQ(theirs.size(), POINTS.size());
        for (size_t i = 0; i < POINTS.size(); ++i) {
            TFloat3d ours{};
            set.transform(POINTS[i], ours);
            // 1e-4 is a tenth of a millimetre, far below the tens of metres that a wrong rotation
            // sign would cause.
            EXPECT_LT(getDistance3d(ours, theirs[i]), 1e-4) << c.convention << " point " << i;
        }
    }
}

TEST(THelmert, RotationUnitsRoundTripThroughXML) {
    const double radians = 2.5e-6;
    // The factors are written out again rather than taken from toUnit, so a wrong constant there
    // shows up. 2.5e-6 radians are about 0.5157 arc seconds but only 0.000159 gon.
    const struct {
        int32_t unitBit;
        double unitValue;
    } units[] = {{HELMERT_ARCSECONDS, radians * 206264.80624709636},
                 {HELMERT_MILLIDEGREES, radians * 57295.77951308232},
                 {HELMERT_MILLIGON, radians * 200 / std::numbers::pi * 1000},
                 {HELMERT_GON, radians * 200 / std::numbers::pi}};
    for (const auto& u : units) {
        THelmert set(HELMERT_ROTATE_FIRST | HELMERT_POSITION_VECTOR | u.unitBit);
        set.m_ex = radians;
        set.m_ez = -radians;
        TXMLTag tag("sourcehelmert");
        set.save(tag);
        // The file holds the value in the set's unit (compared as text, 8 decimals).
        EXPECT_NEAR(tag.getParamFloat("ex", 0), u.unitValue, 1e-8) << u.unitBit;
        THelmert loaded;
        loaded.load(tag);
        EXPECT_EQ(loaded.m_mode, set.m_mode);
        // An error of 1e-8 in the written unit is turned back into radians: about 4.8e-14 for arc
        // seconds and 1.6e-10 for gon. The extra 1e-15 covers rounding in the arithmetic.
        EXPECT_NEAR(loaded.m_ex, radians, 1e-8 / THelmert::toUnit(set.m_mode, 1.0) + 1e-15) << u.unitBit;
        EXPECT_NEAR(loaded.m_ez, -radians, 1e-8 / THelmert::toUnit(set.m_mode, 1.0) + 1e-15);
        EXPECT_EQ(loaded.m_id, set.m_id);
    }
    // When several unit bits are set the millidegree wins, then the milligon.
    EXPECT_DOUBLE_EQ(THelmert::toUnit(HELMERT_MILLIDEGREES | HELMERT_MILLIGON | HELMERT_GON, 1),
                     57295.77951308232);
    EXPECT_DOUBLE_EQ(THelmert::toUnit(HELMERT_MILLIGON | HELMERT_GON, 1), 200000 / std::numbers::pi);
}

TEST(THelmert, SavesOnlyWhatDiffersFromTheDefaults) {
    THelmert plain;
    TXMLTag tag("h");
    plain.save(tag);
    // The identity is written even for an untouched set, so one parameter is the minimum.
    EXPECT_EQ(tag.getParamCount(), 1);
    EXPECT_TRUE(tag.hasParam("id"));

    THelmert inverse(HELMERT_DEFAULT_MODE, true);
    TXMLTag tag2("h");
    inverse.save(tag2);
    EXPECT_EQ(tag2.getParamCount(), 2);
    EXPECT_TRUE(tag2.getParamBool("inverse", false));
}

TEST(THelmert, PresetsComeFromTheCatalogueAndSaveByName) {
    test::TGeoCatalogueScope scope;
    THelmert set;
    // Set beforehand so that the later EXPECT_FALSE proves loadPreset resets the direction.
    set.m_inverse = true;
    set.loadPreset("MGI-WGS84 Styria");
    EXPECT_EQ(set.m_preset, "MGI-WGS84 Styria");
    // 21 is 1 + 4 + 16: rotate first, coordinate frame, arc seconds.
    EXPECT_EQ(set.m_mode, 21);
    EXPECT_DOUBLE_EQ(set.m_dx, 601.705);
    EXPECT_NEAR(set.getEz(), -5.393, 1e-12);
    EXPECT_FALSE(set.m_inverse); // presets run from their datum to WGS84
    // Has to follow loadPreset, which has just switched the set to forward.
    set.m_inverse = true;

    TXMLTag tag("h");
    set.save(tag);
    EXPECT_EQ(tag.getParam("preset"), "MGI-WGS84 Styria");
    EXPECT_FALSE(tag.hasParam("dx"));
    THelmert loaded;
    loaded.load(tag);
    EXPECT_TRUE(loaded.isEqual(set));
    // Holds only because load reads the flag after it has resolved the preset.
    EXPECT_TRUE(loaded.m_inverse);

    // An unknown preset leaves the parameters and logs the catalogue's error.
    THelmert kept = sampleSet(HELMERT_DEFAULT_MODE);
    kept.loadPreset("no such preset");
    EXPECT_TRUE(kept.m_preset.empty());
    EXPECT_DOUBLE_EQ(kept.m_dx, 598.1);
    // Exactly one error: the lookups of the known preset above must log none.
    EXPECT_EQ(scope.log.getCount(PROCESSLOG_ERROR), 1);
}

TEST(THelmert, DefinitionTextRoundTripsAndEqualityComparesModes) {
    THelmert set = sampleSet(HELMERT_ROTATE_FIRST | HELMERT_COORDINATE_FRAME | HELMERT_MILLIGON);
    set.m_inverse = true;
    const std::string text = set.getDefinition();
    // rfind with position 0 is a prefix test. 69 is 1 + 4 + 64, and the empty field before the
    // first comma means no preset.
    EXPECT_EQ(text.rfind(", 69, 598.1, 73.7, 418.2, ", 0), 0u) << text;
    THelmert read;
    read.setDefinition(text);
    EXPECT_TRUE(read.isEqual(set));
    // 25 is the default mode, and JA is one of the accepted spellings of the inverse flag.
    read.setDefinition(", 25, 1, 2, 3, 0.5, 0, 0, 0, JA");
    EXPECT_TRUE(read.isEqual(25, 1, 2, 3, 0.5, 0, 0, 0, true));

    // The same radians in another unit is another set.
    THelmert arcsec = sampleSet(HELMERT_DEFAULT_MODE);
    // Both sets hold the same radians, so the mode comparison is what tells them apart.
    THelmert milligon = sampleSet(HELMERT_ROTATE_FIRST | HELMERT_POSITION_VECTOR | HELMERT_MILLIGON);
    EXPECT_FALSE(arcsec.isEqual(milligon));
    EXPECT_TRUE(arcsec.isEqual(*arcsec.clone()));
    // The set is compared with itself, so the differing direction argument is the sole cause of
    // inequality.
    EXPECT_FALSE(arcsec.isEqual(arcsec, true));
}

TEST(TSystem, XMLKeepsOnlyWhatDiffersAndReadsTheOlderName) {
    TXMLTag empty("sourcesystem");
    // Starts away from the expected defaults, so that loading an empty tag has to reset all three
    // values.
    TSystem system("GK3", 12, 1);
    system.load(empty);
    EXPECT_TRUE(system.isEqual("WGS84", 9, 0));
    TXMLTag saved("sourcesystem");
    system.save(saved);
    EXPECT_EQ(saved.getParamCount(), 1);

    // With both names present, lpsystem is expected to win over plansystem, and the absent third
    // value to read as 0.
    TXMLTag both("sourcesystem");
    both.setParam("plansystem", "UTM32");
    both.setParam("lpsystem", "GK3");
    both.setParam("lh", "12");
    system.load(both);
    EXPECT_TRUE(system.isEqual("GK3", 12, 0));

    TSystem swiss("LV95", 7.4395833333, 46.9524055556);
    TXMLTag tag("s");
    swiss.save(tag);
    TSystem back;
    back.load(tag);
    EXPECT_TRUE(back.isEqual(swiss));
    EXPECT_EQ(back.m_id, swiss.m_id);
    // An offset of 5e-9 still counts as equal, whereas 7.4396 is about 1.7e-5 away and does not.
    EXPECT_TRUE(back.isEqual("LV95", 7.4395833333 + 5e-9, 46.9524055556));
    EXPECT_FALSE(back.isEqual("LV95", 7.4396, 46.9524055556));
}

TEST(TSystem, DefinitionAndInfoTexts) {
    test::TGeoCatalogueScope scope;
    TSystem system("GK3", 9, 0);
    EXPECT_EQ(system.getDefinition(), "GK3, 9, 0");
    system.setDefinition(" UTM32 , 8.5 , 1.25 ");
    EXPECT_TRUE(system.isEqual("UTM32", 8.5, 1.25));
    // Text that is no number is expected to read as 0 without disturbing the field after it.
    system.setDefinition("UTM32, x, 2");
    EXPECT_TRUE(system.isEqual("UTM32", 0, 2));

    // The catalogue's display key stands in front; an unknown name stands as it is.
    const std::string info = TSystem("DHDN GK3", 9, 0).getInfo();
    EXPECT_NE(info.find("IDS_"), std::string::npos) << info;
    EXPECT_TRUE(info.ends_with("(9°)")) << info;
    // The second angle appears here because it is not zero; with 0 the text above ends after
    // "(9°)".
    EXPECT_EQ(TSystem("nowhere", 9, 1.5).getInfo(), "nowhere(9°, 1.5°)");
    // The unknown name must not log an error when it is merely displayed.
    EXPECT_EQ(scope.log.getCount(PROCESSLOG_ERROR), 0);
}

} // namespace
} // namespace vx
