/*
 * The tests check that a store keeps equal systems, maps, Helmert sets and grids as one shared
 * entry. An entry is requested by its values, through a caller's object or from a saved tag, and
 * the returned pointers and the count show whether it was found or added. The store owns what it
 * returns, so a pointer is good only while its entry is held. Each test builds its own stores; the
 * grid test also installs a resource loader outside its store and has to remove it again.
 */
#include <gtest/gtest.h>

#include "GeoTestCatalogue.h"
#include "NTv2TestTables.h"
#include "core/UXMLTag.h"
#include "geodesy/transform/UvxPMTransformDataServer.h"

namespace vx {
namespace {

TEST(TvxPMTransformDataServer, EqualSystemsShareOneEntryAndTheLastUnuseFreesIt) {
    TvxPMTransformDataServer store;
    EXPECT_FALSE(store.hasData());
    TvxPMSystem* a = store.getSystem("DHDN GK3", 9, 0);
    // Values are compared with a tolerance: 9.000000001 is 1e-9 away from 9 and finds the same
    // entry, while 9.0001 is 1e-4 away and makes a second one.
    EXPECT_EQ(store.getSystem("DHDN GK3", 9.000000001, 0), a);
    TvxPMSystem* b = store.getSystem("DHDN GK3", 9.0001, 0);
    EXPECT_NE(b, a);
    EXPECT_EQ(store.getCount(), 2);
    EXPECT_EQ(a->m_use, 0); // getting does not count

    a->use();
    a->use();
    // Two uses less one leave the entry in use, so the count stays 2. The next unuse brings it to
    // zero and removes the entry, after which a must not be touched.
    a->unuse();
    EXPECT_EQ(store.getCount(), 2);
    a->unuse();
    EXPECT_EQ(store.getCount(), 1);
    EXPECT_EQ(store.getSystem("DHDN GK3", 9.0001, 0), b);

    // The caller's own object: taken over when new, kept by the caller when equal.
    auto mine = std::make_unique<TvxPMSystem>("DHDN GK3", 9.0001, 0);
    // The pointer is passed by reference so that the store can take it. An equal entry exists
    // here, so mine stays filled and can be given new values below.
    EXPECT_EQ(store.getSystem(mine), b);
    ASSERT_NE(mine, nullptr);
    mine->setData("CH1903+ LV95", 7.5, 46.9);
    // The new values match nothing held, so ownership moves to the store and mine becomes null.
    TvxPMSystem* taken = store.getSystem(mine);
    EXPECT_EQ(mine, nullptr);
    EXPECT_TRUE(taken->isEqual("CH1903+ LV95", 7.5, 46.9));
    store.reset();
    EXPECT_FALSE(store.hasData());
}

TEST(TvxPMTransformDataServer, LoadingTwoEqualSystemsKeepsTheFirstIdentity) {
    TvxPMTransformDataServer store;
    TXMLTag first("sourcesystem"), second("sourcesystem");
    TSystem one("DHDN GK3", 9, 0), two("DHDN GK3", 9, 0);
    one.save(first);
    two.save(second);
    TvxPMSystem* a = store.loadSystem(first);
    // The second tag describes a system already held, so loading it gives back the first entry,
    // with the id that came from one.
    EXPECT_EQ(store.loadSystem(second), a);
    EXPECT_EQ(a->m_id, one.m_id);
    EXPECT_EQ(store.getCount(), 1);
    TXMLTag out("sourcesystem");
    store.saveSystem(out, *a);
    EXPECT_EQ(out.getParam("plansystem"), "DHDN GK3");
}

// The defaults make a system from its values before a project file is read; a file naming that
// system must find the identity it saved, in whichever process reads it.
TEST(TvxPMTransformDataServer, ASystemMadeFromItsValuesHasOneIdentityInEveryStore) {
    TvxPMTransformDataServer first, second;
    const TGUID id = first.getSystem("WGS84", 9, 0)->m_id;
    // The two stores share no entries, so equal ids can only come from the values themselves.
    EXPECT_EQ(second.getSystem("WGS84", 9, 0)->m_id, id);
    TXMLTag saved("targetsystem");
    first.saveSystem(saved, *first.getSystem("WGS84", 9, 0));
    TvxPMTransformDataServer reader;
    TvxPMSystem* made = reader.getSystem("WGS84", 9, 0);
    EXPECT_EQ(reader.loadSystem(saved), made);
    EXPECT_EQ(made->m_id, id);
    // A change of either the number or the name has to change the id, or a saved reference could
    // find the wrong system.
    EXPECT_NE(reader.getSystem("WGS84", 15, 0)->m_id, id);
    EXPECT_NE(reader.getSystem("ETRS89 UTM32", 9, 0)->m_id, id);
}

TEST(TvxPMTransformDataServer, MapsOfModeZeroAreNeverStored) {
    TvxPMTransformDataServer store;
    const TFloat2d zero{}, q = makeFloat2d(100, 200), z = makeFloat2d(1100, 2200);
    // Mode zero is tried by values, by object and by tag; each way gives null, and the object
    // stays with its caller.
    EXPECT_EQ(store.getMap(MAP_NONE, q, zero, zero, z, zero, zero), nullptr);
    auto none = std::make_unique<TvxPMMap>();
    EXPECT_EQ(store.getMap(none), nullptr);
    EXPECT_NE(none, nullptr);
    TXMLTag tag("map");
    none->save(tag);
    EXPECT_EQ(store.loadMap(tag), nullptr);
    EXPECT_FALSE(store.hasData());

    TvxPMMap* shift = store.getMap(MAP_SHIFT, q, zero, zero, z, zero, zero);
    ASSERT_NE(shift, nullptr);
    // Pair 2 is not used by a shift, so this is the same map.
    EXPECT_EQ(store.getMap(MAP_SHIFT, q, makeFloat2d(5, 5), zero, z, zero, zero), shift);
    EXPECT_NE(store.getMap(MAP_SIMILARITY, q, makeFloat2d(5, 5), zero, z, makeFloat2d(6, 6), zero), shift);
}

TEST(TvxPMTransformDataServer, HelmertSetsDifferByInverseFlagAndUnit) {
    TvxPMTransformDataServer store;
    THelmert set;
    set.setParameter(598.1, 73.7, 418.2, 0.202, 0.045, -2.455, 6.7);
    TvxPMHelmert* forward = store.getHelmert(set, false);
    TvxPMHelmert* backward = store.getHelmert(set, true);
    EXPECT_NE(forward, backward);
    EXPECT_TRUE(backward->m_inverse);
    // The same seven values under the default mode find the set that was filled through
    // setParameter.
    EXPECT_EQ(store.getHelmert(HELMERT_DEFAULT_MODE, 598.1, 73.7, 418.2, 0.202, 0.045, -2.455, 6.7, false),
              forward);
    // The same radians given in milligon is another set.
    const int32_t milligon = HELMERT_ROTATE_FIRST | HELMERT_POSITION_VECTOR | HELMERT_MILLIGON;
    // The stored radians are turned back into milligon, so both sets describe the same rotation
    // and the mode tells them apart.
    TvxPMHelmert* other = store.getHelmert(
        milligon, 598.1, 73.7, 418.2, THelmert::toUnit(milligon, forward->m_ex),
        THelmert::toUnit(milligon, forward->m_ey), THelmert::toUnit(milligon, forward->m_ez), 6.7, false);
    EXPECT_NE(other, forward);
    EXPECT_EQ(other->m_mode, milligon);
    // The way through the other unit may round, hence a tolerance instead of equality.
    EXPECT_NEAR(other->m_ez, forward->m_ez, 1e-15);

    TXMLTag tag("sourcehelmert");
    store.saveHelmert(tag, *backward);
    EXPECT_EQ(store.loadHelmert(tag), backward);
    // Forward, backward and milligon make three; loading the saved backward set added none.
    EXPECT_EQ(store.getCount(), 3);
}

TEST(TvxPMTransformDataServer, AGridIsHeldOnceEvenWhenLoadedTwice) {
    test::TGeoCatalogueScope catalogue;
    int loads = 0;
    // The loader counts its calls in a local variable held by reference, so it must be removed
    // before this test returns.
    TNTv2::setResourceLoader([&loads](const std::string& AresId) -> std::unique_ptr<TDataStreamInterface> {
        ++loads;
        return AresId == test::BETA2007
                   ? std::make_unique<TDataStreamFile>(VX_BETA2007_TABLE, STREAM_MODE_READ, 0)
                   : nullptr;
    });
    TvxPMTransformDataServer store;
    TvxPMNTv2* table = store.getNTv2(test::BETA2007, false);
    EXPECT_TRUE(table->getValid());
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(store.getNTv2(*table, false), table);
    EXPECT_NE(store.getNTv2(test::BETA2007, true), table);
    // Asking with the existing table read nothing; the inverse entry is separate and read the
    // table for itself, which makes two.
    EXPECT_EQ(loads, 2);

    TXMLTag tag("ntv2");
    store.saveNTv2(tag, *table);
    EXPECT_EQ(store.loadNTv2(tag), table);
    EXPECT_EQ(loads, 3); // the temporary read its table before it was found equal
    EXPECT_EQ(store.getCount(), 2);

    // A missing table is still shared, and logged once.
    TvxPMNTv2* missing = store.getNTv2("NOWHERE", false);
    EXPECT_FALSE(missing->getValid());
    EXPECT_EQ(store.getNTv2("NOWHERE", false), missing);
    EXPECT_EQ(catalogue.log.getCount(PROCESSLOG_ERROR), 1);
    TNTv2::setResourceLoader(nullptr);
}

} // namespace
} // namespace vx
