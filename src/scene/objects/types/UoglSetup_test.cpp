/*
 * Checks the defaults of the display settings, what reset, assign and clone carry over, and how
 * background and sun are derived. Fields are set to values other than the defaults, so a copied,
 * restored or untouched field can be told apart. The background test swaps a process-wide function
 * and puts the former one back at the end.
 */
#include "scene/objects/types/UoglSetup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/UInterfaceBackground.h"
#include "scene/objects/types/UoglSun.h"

namespace vx {
namespace {

// Radians in one degree, as the setup stores radians while the expected angles are given in
// degrees.
constexpr double DEG = std::numbers::pi / 180;

ToglColor rgba(float Ar, float Ag, float Ab, float Aa) {
    ToglColor c;
    c.initf(Ar, Ag, Ab, Aa, false);
    return c;
}

TEST(ToglSetup, DefaultsAfterCreate) {
    const std::unique_ptr<ToglSetup> setup = ToglSetup::create();
    EXPECT_EQ(setup->m_drawmode, 2);
    EXPECT_DOUBLE_EQ(setup->getSunW().x, 60 * DEG);
    EXPECT_DOUBLE_EQ(setup->getSunW().y, 65 * DEG);
    EXPECT_EQ(setup->getShininess(), 1);
    EXPECT_EQ(setup->getBrightness(), 1);
    EXPECT_TRUE(setup->getColorbgrnd().isColorRGBA(rgba(0, 0, 0, 0), 1e-9));
    EXPECT_FALSE(setup->m_ks);
    EXPECT_TRUE(setup->m_northarrow);
    EXPECT_TRUE(setup->m_logo);
    EXPECT_EQ(setup->m_visibles, 0);
    EXPECT_EQ(setup->m_visibles_ext, 96);
    EXPECT_FALSE(setup->m_application);

    const TFloat3d sun = setup->getSun();
    // The azimuth is counted from the negative y axis towards negative x, and the elevation lifts
    // the direction. For 60 and 65 degrees this gives about (-0.366, -0.211, 0.906), a vector of
    // length 1.
    EXPECT_NEAR(sun.x, -std::cos(65 * DEG) * std::sin(60 * DEG), 1e-12);
    EXPECT_NEAR(sun.y, -std::cos(65 * DEG) * std::cos(60 * DEG), 1e-12);
    EXPECT_NEAR(sun.z, std::sin(65 * DEG), 1e-12);
}

TEST(ToglSetup, ResetKeepsTheViewFlags) {
    ToglSetup setup;
    // These three differ from their initial 0, 96 and false and must survive the reset; the fields
    // set after them must return to their defaults.
    setup.m_visibles = 5;
    setup.m_visibles_ext = 7;
    setup.m_application = true;
    setup.m_drawmode = 3;
    setup.m_ks = true;
    setup.m_logo = false;
    setup.setLight(0, 0.5);
    setup.reset();
    EXPECT_EQ(setup.m_visibles, 5);
    EXPECT_EQ(setup.m_visibles_ext, 7);
    EXPECT_TRUE(setup.m_application);
    EXPECT_EQ(setup.m_drawmode, 2);
    EXPECT_FALSE(setup.m_ks);
    EXPECT_TRUE(setup.m_logo);
    EXPECT_EQ(setup.getShininess(), 1);
    EXPECT_EQ(setup.getBrightness(), 1);
}

// Cloning copies what is drawn but not the overlays, which each view switches itself.
TEST(ToglSetup, AssignAndCloneCopyDrawingNotOverlays) {
    ToglSetup source;
    source.m_drawmode = 1;
    source.setSunW({0.25, 0.5});
    source.setLight(0.3, 0.7);
    source.setBackgroundColor(rgba(0.2f, 0.4f, 0.6f, 1));
    source.m_visibles = 9;
    source.m_visibles_ext = 3;
    source.m_application = true;
    source.m_ks = true;
    source.m_logo = false;
    source.m_northarrow = false;

    ToglSetup target;
    target.m_ks = true;
    target.m_logo = false;
    target.assign(source);
    const std::unique_ptr<ToglSetup> clone = source.clone();
    // Both ways of copying must agree on everything that is drawn, so they share the checks. The
    // overlays are checked separately below because the two differ there.
    for (const ToglSetup* copy : {&target, clone.get()}) {
        EXPECT_EQ(copy->m_drawmode, 1);
        EXPECT_EQ(copy->getSunW().x, 0.25);
        EXPECT_EQ(copy->getSunW().y, 0.5);
        EXPECT_EQ(copy->getShininess(), 0.3);
        EXPECT_EQ(copy->getBrightness(), 0.7);
        EXPECT_TRUE(copy->getColorbgrnd().isColorRGBA(source.getColorbgrnd(), 1e-9));
        EXPECT_EQ(copy->m_visibles, 9);
        EXPECT_EQ(copy->m_visibles_ext, 3);
        EXPECT_TRUE(copy->m_application);
    }
    EXPECT_TRUE(target.m_ks) << "assign keeps the target's own overlays";
    EXPECT_FALSE(target.m_logo);
    // The telling overlay for assign: the source has false here, while for cross and logo source
    // and target hold the same values.
    EXPECT_TRUE(target.m_northarrow);
    // All three overlays are switched away from their defaults in the source, so a default found
    // here cannot have come from it.
    EXPECT_FALSE(clone->m_ks) << "a clone starts with the default overlays";
    EXPECT_TRUE(clone->m_logo);
    EXPECT_TRUE(clone->m_northarrow);
}

int32_t testBackground() {
    return 0x3060C0;
} // red 0xC0 in the high byte: blue-ish

TEST(ToglSetup, BlackBackgroundStandsForTheInterfaceColour) {
    // The function is shared by the whole process, so the former one is kept. The checks below use
    // EXPECT, which carries on after a failure, and the restore at the end is still reached.
    const TInterfaceBackgroundFunction old = setInterfaceBackgroundFunction(&testBackground);
    ToglSetup setup;
    struct Case {
        ToglColor set;
        ToglColor expected;
    };
    // Red in the low byte of the interface colour.
    const ToglColor interface = rgba(0xC0 / 255.f, 0x60 / 255.f, 0x30 / 255.f, 0);
    // The limit is 0.001 per colour: 0.0005 is replaced, 0.002 is kept. Alpha does not matter for
    // the choice, since black with alpha 1 is replaced as well, and a kept colour retains its own
    // alpha.
    const Case cases[] = {
        {rgba(0.0005f, 0, 0, 1), interface},
        {rgba(0, 0, 0, 0), interface},
        {rgba(0.002f, 0, 0, 1), rgba(0.002f, 0, 0, 1)},
        {rgba(0, 0.5f, 0, 0.25f), rgba(0, 0.5f, 0, 0.25f)},
    };
    for (const Case& test : cases) {
        setup.setBackgroundColor(test.set);
        EXPECT_TRUE(setup.getColorbgrndGeneric().isColorRGBA(test.expected, 1e-6)) << test.set.r;
    }
    // Null selects the built-in background, which the next check reads back as a packed integer in
    // the same byte order that the setup unpacks.
    setInterfaceBackgroundFunction(nullptr);
    setup.setBackgroundColor(rgba(0, 0, 0, 1));
    EXPECT_EQ(setup.getColorbgrndGeneric().geti(true), DEFAULT_INTERFACE_BACKGROUND) << "without a UI kit";
    setInterfaceBackgroundFunction(old);
}

TEST(ToglSetup, SunFromAToglSun) {
    ToglSun sun;
    // In this mode the two angles below, in degrees, are used directly and neither place nor time
    // matters.
    sun.m_mode = ToglSun::MODE_ANGLES;
    sun.m_azimut = 90;
    sun.m_height = 0;
    ToglSetup setup;
    setup.setSun(sun);
    const TFloat3d d = setup.getSun();
    // Azimuth 90 and height 0: -cos(0) * sin(90) = -1 in x, while y and z vanish.
    EXPECT_NEAR(d.x, -1, 1e-12);
    EXPECT_NEAR(d.y, 0, 1e-12);
    EXPECT_NEAR(d.z, 0, 1e-12);
}

} // namespace
} // namespace vx
