/*
 * Checks that a map's text definition, its fitted transformation, its comparison and its XML form
 * agree on which point pairs a mode uses. Most maps are filled through setDefinition and then
 * probed with one point whose image can be worked out by hand. A last test covers the constant
 * height difference.
 */
#include <gtest/gtest.h>

#include "core/UXMLTag.h"
#include "geodesy/transform/UMap.h"
#include "geodesy/transform/UTransform2d.h"

namespace vx {
namespace {

// Fails the running test when the map has no transformation or refuses the point; the result is
// then the zero point.
TFloat2d mapped(const TMap& Amap, TFloat2d Apoint) {
    const auto transform = Amap.getTransform();
    TFloat2d result{};
    EXPECT_TRUE(transform && transform->transform(Apoint, result));
    return result;
}

TEST(TMap, DefinitionTextGivesTheFitOfItsMode) {
    TMap map;
    EXPECT_EQ(map.getDefinition(), "0");
    EXPECT_EQ(map.getTransform(), nullptr);
    map.setQ(2, makeFloat2d(7, 8));
    map.setDefinition("0");
    EXPECT_EQ(map.getQ(2).x, 7); // points beyond the mode stay

    map.setDefinition("1, 100, 200, 1100, 2200");
    EXPECT_EQ(map.m_mode, MAP_SHIFT);
    EXPECT_EQ(map.getDefinition(), "1, 100, 200, 1100, 2200");
    EXPECT_EQ(map.getQ(2).x, 7);
    TFloat2d p = mapped(map, makeFloat2d(0, 0));
    EXPECT_DOUBLE_EQ(p.x, 1000);
    EXPECT_DOUBLE_EQ(p.y, 2000);

    // The source vector (1,0) becomes (0,2), a quarter turn with scale 2, so (0,1) becomes (-2,0)
    // and lands at 10-2 = 8, 10.
    map.setDefinition("2, 0,0, 10,10, 1,0, 10,12");
    p = mapped(map, makeFloat2d(0, 1));
    EXPECT_NEAR(p.x, 8, 1e-12);
    EXPECT_NEAR(p.y, 10, 1e-12);

    // The axes scale separately here, x by 2 and y by 3.5, which a similarity could not reproduce.
    map.setDefinition("3, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1, 0, 3.5");
    EXPECT_EQ(map.getDefinition(), "3, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1, 0, 3.5");
    p = mapped(map, makeFloat2d(1, 1));
    EXPECT_NEAR(p.x, 2, 1e-12);
    EXPECT_NEAR(p.y, 3.5, 1e-12);

    // Collinear source points: an invalid fit, which the map itself does not report.
    map.setDefinition("3, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 5, 0");
    ASSERT_NE(map.getTransform(), nullptr);
    EXPECT_FALSE(map.getTransform()->getValid());

    // Unknown modes keep their value and pass points unchanged; invalid numbers read 0.
    map.setDefinition("7, 1, 2, 3, 4, x");
    EXPECT_EQ(map.m_mode, 7);
    EXPECT_EQ(map.getZ(1).y, 4);
    EXPECT_EQ(map.getQ(2).x, 0);
    p = mapped(map, makeFloat2d(5, 6));
    EXPECT_EQ(p.x, 5);
}

TEST(TMap, EqualityComparesOnlyThePairsTheModeUses) {
    TMap a, b;
    a.setDefinition("1, 100, 200, 1100, 2200");
    b.setDefinition("2, 100, 200, 1100, 2200, 5, 5, 6, 6");
    b.m_mode = MAP_SHIFT;
    EXPECT_TRUE(a.isEqual(b));
    // 2e-8 away, beyond the tolerance of 1e-8; the next value is 5e-9 away and counts as equal.
    b.setZ(1, makeFloat2d(1100.00000002, 2200));
    EXPECT_FALSE(a.isEqual(b));
    b.setZ(1, makeFloat2d(1100.000000005, 2200));
    EXPECT_TRUE(a.isEqual(b));
    b.m_mode = MAP_SIMILARITY;
    EXPECT_FALSE(a.isEqual(b));
    TMap none1, none2;
    none2.setQ(1, makeFloat2d(3, 3));
    EXPECT_TRUE(none1.isEqual(none2));

    const auto copy = b.clone();
    EXPECT_TRUE(copy->isEqual(b));
    EXPECT_FALSE(copy->m_id == b.m_id);
    copy->reset();
    EXPECT_EQ(copy->getDefinition(), "0");
}

TEST(TMap, XMLWritesTheUsedPairsAndReadsAllSix) {
    TMap map;
    map.setDefinition("3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12");
    // Lowering the mode keeps all six points in memory but leaves one pair to be written.
    map.m_mode = MAP_SHIFT;
    TXMLTag tag("map");
    map.save(tag);
    EXPECT_EQ(tag.getParamCount(), 4);
    EXPECT_TRUE(tag.hasParam("qa") && tag.hasParam("za"));

    TMap loaded;
    // A leftover point in the target shows that load overwrites pairs the tag lacks, unlike
    // setDefinition, which leaves them.
    loaded.setQ(2, makeFloat2d(9, 9));
    loaded.load(tag);
    EXPECT_EQ(loaded.m_id, map.m_id);
    EXPECT_TRUE(loaded.isEqual(map));
    EXPECT_EQ(loaded.getQ(2).x, 0); // absent pairs read as zero
    EXPECT_EQ(loaded.getZ(1).y, 4);

    map.m_mode = MAP_AFFINE;
    TXMLTag full("map");
    map.save(full);
    TMap all;
    all.load(full);
    EXPECT_EQ(all.getDefinition(), map.getDefinition());
}

TEST(THeightTransformer, AddsItsDifference) {
    const THeightTransformer height(2.5);
    double z = 0;
    EXPECT_TRUE(height.getValid());
    EXPECT_TRUE(height.transform(100, z));
    EXPECT_EQ(z, 102.5);
}

} // namespace
} // namespace vx
