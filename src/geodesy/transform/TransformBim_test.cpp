/*
 * Tests how coordinate systems, Helmert sets, grid shift tables and affine maps write themselves
 * into objects of a BIM storage, and how shared entries of the transform store obtain such
 * objects. The first group calls writeToBIM on a new object and reads the result back through the
 * object, in places also by SQL on the stored rows. Display texts come from a global catalogue, so
 * a scope object has to install or remove it before anything is written. The last group adds a
 * project link, which creates an object on the first request for an entry's GUID and returns the
 * same one afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "BimTestStorage.h"
#include "GeoTestCatalogue.h"
#include "geodesy/transform/UvxPMTransformDataServer.h"
#include "platform/Guid.h"

namespace vx {
namespace {

// What the tests need of a BIM object read back: the family ids it carries.
std::vector<std::string> familiesOf(const TBIMObject& Aobject) {
    std::vector<std::string> ids;
    auto components = Aobject.GetComponents();
    // GetNext also has to be called before the first Current, so an object without components
    // yields an empty list.
    while (components->GetNext())
        ids.push_back(components->Current()->GetFamily()->GetID());
    // Sorted so that comparisons do not depend on the order in which the storage returns the
    // families.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A GUID's 16 stored bytes as lower-case hex, as the storage keeps them.
std::string guidHex(const TGUID& Aid) {
    // Reads the bytes in memory order, which differs from the usual printed form of a GUID. The
    // result fits into an x'...' literal and can be compared with hex() of a stored id.
    return test::hex(std::string_view(reinterpret_cast<const char*>(&Aid), sizeof Aid));
}

// The catalogue of the tests with one plan system whose datum has no display text.
const char* const BARE_CATALOGUE = R"(<geokoords>
  <datums><datum name="LOCAL" translation="" ellipsoid="WGS 84"/></datums>
  <projections><projection name="TM" translation="IDS_tm" type="TProjectionMercator"/></projections>
  <plansystems><plansystem name="LOCAL TM" translation="IDS_local" datum="LOCAL" projection="TM"/></plansystems>
</geokoords>)";

// For the scope of a test: no catalogue document at all.
struct TNoCatalogue {
    // The server is shut down first so that an already loaded catalogue is gone. With no loader
    // set, later lookups have nothing to load from.
    TNoCatalogue() {
        TGeoKoordsServer::shutDown();
        TGeoKoordsServer::setLoader(nullptr);
    }
    // Drops the server once more, so that its state without a catalogue does not reach the next
    // test.
    ~TNoCatalogue() { TGeoKoordsServer::shutDown(); }
};

TEST(SystemBIM, NamesDatumAndProjectionOfTheCatalogueAndTheCentralMeridian) {
    test::TGeoCatalogueScope catalogue;
    test::TBimTestStorage bim;
    // Each plan system name leads through the catalogue to a datum and a projection. What is
    // written is their translation entry, not their name.
    const struct {
        const char* plansystem;
        double lh;
        const char* datum;
        const char* projection;
    } cases[] = {{"DHDN GK3", 9.5, "IDS_geo_datum_dhdn", "IDS_geo_proj_gk"},
                 {"ETRS89 UTM33", 15, "IDS_geo_datum_etrs89", "IDS_geo_proj_utm"},
                 {"CH1903+ LV95", 7.439583333333333, "IDS_geo_datum_ch1903plus", "IDS_geo_proj_lv95"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plansystem);
        const TSystem system(c.plansystem, c.lh, 0);
        auto object = bim.storage().CreateObject();
        system.writeToBIM(*object);
        EXPECT_EQ(familiesOf(*object), std::vector<std::string>{"GEOSYSTEM"});
        EXPECT_EQ(object->GetUString(TBIM_ATTRIBUTE_GEOSYSTEM_DATUM), c.datum);
        EXPECT_EQ(object->GetUString(TBIM_ATTRIBUTE_GEOSYSTEM_PROJECTION), c.projection);
        EXPECT_EQ(object->GetFloat64(TBIM_ATTRIBUTE_GEOSYSTEM_LH), c.lh);
    }
    // The expected text relies on the objects being numbered in the order of creation. It shows 15
    // significant digits, so 7.439583333333333 loses its last 3 here, while the check in the loop
    // compares the full double.
    EXPECT_EQ(bim.query("SELECT v.data FROM value v JOIN attribute a ON a.id = v.attribute "
                        "WHERE a.key = 'GEOSYSTEM_LH' ORDER BY v.object"),
              "9.5\n15.0\n7.43958333333333\n");
    // The text after << is evaluated only if the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(catalogue.log.lines.empty()) << catalogue.log.lines.front().second;
}

TEST(SystemBIM, WithoutTheCatalogueEntryOnlyTheFamilyIsWritten) {
    test::TBimTestStorage bim;
    // Shared by both cases: the family is still added, but not even the central meridian is
    // written, although the system was given one.
    const auto check = [&bim](const TSystem& Asystem) {
        auto object = bim.storage().CreateObject();
        Asystem.writeToBIM(*object);
        EXPECT_EQ(familiesOf(*object), std::vector<std::string>{"GEOSYSTEM"});
        EXPECT_FALSE(object->HasValue(TBIM_ATTRIBUTE_GEOSYSTEM_DATUM));
        EXPECT_FALSE(object->HasValue(TBIM_ATTRIBUTE_GEOSYSTEM_PROJECTION));
        EXPECT_FALSE(object->HasValue(TBIM_ATTRIBUTE_GEOSYSTEM_LH));
    };
    {
        // The block ends this catalogue's scope before TNoCatalogue clears the loader, so the two
        // do not overlap.
        test::TGeoCatalogueScope catalogue;
        check(TSystem("NO SUCH SYSTEM", 12, 0));
    }
    TNoCatalogue none;
    // This name is known to the catalogue used in the test above, so only the absence of a
    // catalogue can explain the missing values.
    check(TSystem("DHDN GK3", 9, 0));
}

// A datum without display text equals the attribute's default: a value left from before
// goes, while the projection is still written.
TEST(SystemBIM, AnEmptyDisplayTextRemovesTheValue) {
    test::TGeoCatalogueScope catalogue(BARE_CATALOGUE);
    test::TBimTestStorage bim;
    auto object = bim.storage().CreateObject();
    // Needed for the test to mean anything: on a new object the value would be missing even if the
    // writer merely skipped the datum.
    object->SetUString(TBIM_ATTRIBUTE_GEOSYSTEM_DATUM, "stale");
    TSystem("LOCAL TM", 3, 0).writeToBIM(*object);
    EXPECT_FALSE(object->HasValue(TBIM_ATTRIBUTE_GEOSYSTEM_DATUM));
    EXPECT_EQ(object->GetUString(TBIM_ATTRIBUTE_GEOSYSTEM_PROJECTION), "IDS_tm");
    EXPECT_EQ(object->GetFloat64(TBIM_ATTRIBUTE_GEOSYSTEM_LH), 3);
}

// The text names a known convention only when the rotate-first bit and one of the two convention
// bits are set. The unit bits for gon, arcseconds or milligon make no difference, and other
// combinations, mode 0 included, count as user-defined.
TEST(HelmertBIM, TheKindTextFollowsTheOrderAndConventionBits) {
    test::TBimTestStorage bim;
    const struct {
        int32_t mode;
        const char* kind;
    } cases[] = {
        {HELMERT_DEFAULT_MODE, "Bursa/Wolf Position Vector"},
        {HELMERT_ROTATE_FIRST | HELMERT_POSITION_VECTOR | HELMERT_GON, "Bursa/Wolf Position Vector"},
        {HELMERT_ROTATE_FIRST | HELMERT_COORDINATE_FRAME | HELMERT_ARCSECONDS, "Bursa/Wolf Coordinate Frame"},
        {HELMERT_ROTATE_FIRST | HELMERT_COORDINATE_FRAME | HELMERT_MILLIGON, "Bursa/Wolf Coordinate Frame"},
        // Both conventions: the position vector is named first.
        {HELMERT_ROTATE_FIRST | HELMERT_POSITION_VECTOR | HELMERT_COORDINATE_FRAME,
         "Bursa/Wolf Position Vector"},
        {HELMERT_ROTATE_FIRST | HELMERT_ARCSECONDS, "Benutzerspezifischer Helmert"},
        {HELMERT_TRANSLATE_FIRST | HELMERT_POSITION_VECTOR, "Benutzerspezifischer Helmert"},
        {HELMERT_TRANSLATE_FIRST | HELMERT_COORDINATE_FRAME | HELMERT_ARCSECONDS,
         "Benutzerspezifischer Helmert"},
        {0, "Benutzerspezifischer Helmert"},
    };
    for (const auto& c : cases) {
        // Only the mode is given and the parameters keep their defaults, as the text does not
        // depend on them.
        const THelmert set(c.mode);
        auto object = bim.storage().CreateObject();
        set.writeToBIM(*object);
        EXPECT_EQ(object->GetUString(TBIM_ATTRIBUTE_HELMERT_MODE), c.kind) << "mode " << c.mode;
    }
}

TEST(HelmertBIM, ParametersAreWrittenAsStoredAndInverseOnlyWhenSet) {
    test::TBimTestStorage bim;
    THelmert set(HELMERT_ROTATE_FIRST | HELMERT_COORDINATE_FRAME | HELMERT_MILLIGON);
    // The mode says milligon, so the three rotations are given in that unit and kept in radians.
    // 200000 milligon make pi, so 5.137 becomes 5.137 / 200000 * pi, about 8.07e-5.
    set.setParameter(577.326, 90.129, 463.919, 5.137, -1.474, 5.297, 2.4232);
    set.m_inverse = true;
    auto object = bim.storage().CreateObject();
    set.writeToBIM(*object);

    EXPECT_EQ(familiesOf(*object), std::vector<std::string>{"HELMERT"});
    // The rotations are compared with the members and not with the numbers passed in, because the
    // object receives the stored radians. The scale 2.4232 is written as given.
    const struct {
        TBIM_ATTRIBUTE attribute;
        double value;
    } values[] = {{TBIM_ATTRIBUTE_HELMERT_DX, 577.326},  {TBIM_ATTRIBUTE_HELMERT_DY, 90.129},
                  {TBIM_ATTRIBUTE_HELMERT_DZ, 463.919},  {TBIM_ATTRIBUTE_HELMERT_EX, set.m_ex},
                  {TBIM_ATTRIBUTE_HELMERT_EY, set.m_ey}, {TBIM_ATTRIBUTE_HELMERT_EZ, set.m_ez},
                  {TBIM_ATTRIBUTE_HELMERT_M, 2.4232}};
    for (const auto& v : values)
        EXPECT_EQ(object->GetFloat64(v.attribute), v.value)
            << TBIMHelper::GetPredefinedAttributeID(v.attribute);
    // Radians, not the milligon the set shows.
    EXPECT_NEAR(object->GetFloat64(TBIM_ATTRIBUTE_HELMERT_EX), 5.137 / 200000 * 3.141592653589793, 1e-15);
    EXPECT_TRUE(object->GetBool(TBIM_ATTRIBUTE_HELMERT_INVERSE));
    // This set was built from parameters, so no preset text may appear beside them.
    EXPECT_FALSE(object->HasValue(TBIM_ATTRIBUTE_HELMERT_PRESET));

    set.m_inverse = false;
    // Writes to the same object again: the inverse flag from the first write has to be removed,
    // not just left out.
    set.writeToBIM(*object);
    EXPECT_FALSE(object->HasValue(TBIM_ATTRIBUTE_HELMERT_INVERSE));

    // Zero parameters are values of their own, not left out.
    auto zero = bim.storage().CreateObject();
    // A default set suffices here: its shifts, rotations and scale are not skipped for being zero.
    THelmert().writeToBIM(*zero);
    EXPECT_TRUE(zero->HasValue(TBIM_ATTRIBUTE_HELMERT_DX));
    EXPECT_TRUE(zero->HasValue(TBIM_ATTRIBUTE_HELMERT_M));

    // In LIKE an underscore matches any single character, so the pattern drops the keys EX, EY and
    // EZ, whose radians are checked above. The filter on the GUID is needed because the zero
    // object lies in the same storage.
    EXPECT_EQ(bim.query("SELECT a.key || '=' || v.data FROM value v JOIN attribute a ON a.id = v.attribute "
                        "JOIN object o ON o.id = v.object WHERE o.guid = x'" +
                        guidHex(object->GetID()) + "' AND a.key NOT LIKE 'HELMERT_E_' ORDER BY a.key"),
              "HELMERT_DX=577.326\nHELMERT_DY=90.129\nHELMERT_DZ=463.919\nHELMERT_M=2.4232\n"
              "HELMERT_MODE=Bursa/Wolf Coordinate Frame\n");
}

TEST(HelmertBIM, APresetIsWrittenAsItsDisplayTextOnly) {
    test::TBimTestStorage bim;
    // Writes to a new object, checks that mode, parameters and direction are absent, and returns
    // the preset text for the caller to compare.
    const auto write = [&bim](const THelmert& Aset) {
        auto object = bim.storage().CreateObject();
        Aset.writeToBIM(*object);
        EXPECT_FALSE(object->HasValue(TBIM_ATTRIBUTE_HELMERT_MODE));
        EXPECT_FALSE(object->HasValue(TBIM_ATTRIBUTE_HELMERT_DX));
        EXPECT_FALSE(object->HasValue(TBIM_ATTRIBUTE_HELMERT_INVERSE));
        return object->GetUString(TBIM_ATTRIBUTE_HELMERT_PRESET);
    };
    {
        test::TGeoCatalogueScope catalogue;
        THelmert set;
        set.loadPreset("DHDN-WGS84 West");
        ASSERT_EQ(set.m_preset, "DHDN-WGS84 West");
        // Set on purpose: the lambda expects no inverse value, so with a preset even a set flag
        // stays unwritten.
        set.m_inverse = true;
        EXPECT_EQ(write(set), "IDS_geo_helmert_dhdn_west");
        // A preset the catalogue lost keeps its name rather than an empty text.
        set.m_preset = "DHDN-WGS84 Gone";
        // The set still holds the parameters loaded from the earlier preset, yet the name alone
        // decides what is written.
        EXPECT_EQ(write(set), "DHDN-WGS84 Gone");
    }
    TNoCatalogue none;
    THelmert set;
    // The name is assigned directly, since without a catalogue there is nothing loadPreset could
    // load.
    set.m_preset = "MGI-WGS84";
    EXPECT_EQ(write(set), "MGI-WGS84");
}

TEST(NTv2BIM, BaseNameGridShiftFamilyAndDirection) {
    test::TBimTestStorage bim;
    // The constructor's true makes the table inverse, which the first write has to show.
    TNTv2 table(true);
    table.m_name = "DHDN ETRS89";
    auto object = bim.storage().CreateObject();
    table.writeToBIM(*object);
    EXPECT_EQ(familiesOf(*object), (std::vector<std::string>{"BASE", "GEOSHIFT"}));
    EXPECT_EQ(object->GetUString(TBIM_ATTRIBUTE_BASE_NAME), "DHDN ETRS89");
    EXPECT_EQ(object->GetGenericName(), "DHDN ETRS89");
    // Nothing was set for the info text, so it is left out, while the creation date is filled in
    // without being asked for.
    EXPECT_FALSE(object->HasValue(TBIM_ATTRIBUTE_BASE_INFO));
    EXPECT_TRUE(object->HasValue(TBIM_ATTRIBUTE_BASE_CREATEDATE));
    EXPECT_TRUE(object->GetBool(TBIM_ATTRIBUTE_GEOSHIFT_INVERSE));

    // The object is reused, so this covers both the removal of the flag and the marking of the
    // second write as an edit.
    table.m_inverse = false;
    table.writeToBIM(*object);
    EXPECT_FALSE(object->HasValue(TBIM_ATTRIBUTE_GEOSHIFT_INVERSE));
    EXPECT_TRUE(object->HasValue(TBIM_ATTRIBUTE_BASE_EDITDATE)) << "a second write is an edit";

    // One row per family although the table was written twice: the second write does not add the
    // families again.
    EXPECT_EQ(bim.query("SELECT f.key FROM object_family x JOIN family f ON f.id = x.family ORDER BY f.key"),
              "BASE\nGEOSHIFT\n");
    // Counts the stored rows: a cleared flag leaves no row at all, not a row holding false.
    EXPECT_EQ(bim.query("SELECT count(*) FROM value v JOIN attribute a ON a.id = v.attribute "
                        "WHERE a.key = 'GEOSHIFT_INVERSE'"),
              "0\n");
}

TEST(MapBIM, WritesThePairsItsModeUses) {
    test::TBimTestStorage bim;
    // The first index is the pair minus one. The second runs over Q x, Q y, Z x and Z y, the same
    // order as the expected values in the loop.
    const TBIM_ATTRIBUTE attributes[3][4] = {{TBIM_ATTRIBUTE_AFFINMAP_Q1_X, TBIM_ATTRIBUTE_AFFINMAP_Q1_Y,
                                              TBIM_ATTRIBUTE_AFFINMAP_Z1_X, TBIM_ATTRIBUTE_AFFINMAP_Z1_Y},
                                             {TBIM_ATTRIBUTE_AFFINMAP_Q2_X, TBIM_ATTRIBUTE_AFFINMAP_Q2_Y,
                                              TBIM_ATTRIBUTE_AFFINMAP_Z2_X, TBIM_ATTRIBUTE_AFFINMAP_Z2_Y},
                                             {TBIM_ATTRIBUTE_AFFINMAP_Q3_X, TBIM_ATTRIBUTE_AFFINMAP_Q3_Y,
                                              TBIM_ATTRIBUTE_AFFINMAP_Z3_X, TBIM_ATTRIBUTE_AFFINMAP_Z3_Y}};
    // Mode, pairs written. Modes beyond 3 use all three pairs, negative ones none.
    const int32_t cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {5, 3}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        TMap map;
        // Takes the three Q points first and then the three Z points. All six are given whatever
        // the mode, so a pair written by mistake would show up.
        map.setData(c[0], makeFloat2d(1, 2), makeFloat2d(3, 4), makeFloat2d(5, 6), makeFloat2d(-1, -2),
                    makeFloat2d(-3, -4), makeFloat2d(-5, -6));
        auto object = bim.storage().CreateObject();
        // The modes in the table yield 0, 4, 8, 12, 12 and 0 values. Only mode 2 gives 8, which is
        // how the query at the end finds its object without knowing its id.
        map.writeToBIM(*object);
        EXPECT_EQ(familiesOf(*object), std::vector<std::string>{"AFFINMAP"});
        for (int32_t pair = 1; pair <= 3; ++pair) {
            const double expected[4] = {map.getQ(pair).x, map.getQ(pair).y, map.getZ(pair).x,
                                        map.getZ(pair).y};
            for (int32_t k = 0; k < 4; ++k) {
                const TBIM_ATTRIBUTE attribute = attributes[pair - 1][k];
                // Checked in both directions: pairs the mode uses must be there and the others
                // must be missing. The numbers are compared only where a value is expected.
                EXPECT_EQ(object->HasValue(attribute), pair <= c[1]) << "pair " << pair << " value " << k;
                if (pair <= c[1]) {
                    EXPECT_EQ(object->GetFloat64(attribute), expected[k])
                        << "pair " << pair << " value " << k;
                }
            }
        }
    }
    // The similarity's object, seen in the file.
    EXPECT_EQ(bim.query("SELECT group_concat(pair, ' ') FROM (SELECT a.key || '=' || v.data AS pair "
                        "FROM value v JOIN attribute a ON a.id = v.attribute WHERE v.object = "
                        "(SELECT object FROM value GROUP BY object HAVING count(*) = 8) ORDER BY a.key)"),
              "AFFINMAP_Q1_X=1.0 AFFINMAP_Q1_Y=2.0 AFFINMAP_Q2_X=3.0 AFFINMAP_Q2_Y=4.0 AFFINMAP_Z1_X=-1.0 "
              "AFFINMAP_Z1_Y=-2.0 AFFINMAP_Z2_X=-3.0 AFFINMAP_Z2_Y=-4.0\n");
}

// The project's side as the project builds it: the object of a GUID in one storage, made
// and filled on first request.
class TStorageLink : public TvxPMBIMObject {
public:
    // Registers itself as the project's link, which is how the entries find it. Only one link can
    // be in force, and it has to live as long as objects are requested.
    explicit TStorageLink(TBIMStorageManager& Amanager) : m_manager(Amanager) { setInstance(this); }
    ~TStorageLink() override { setInstance(nullptr); }

    std::unique_ptr<TBIMObject> getOrWriteBIMObject(const TGUID& Aid, const TWriter& Awriter) override {
        // An object already known under this GUID is returned without calling the writer, so
        // m_writes counts the objects made and not the requests.
        if (auto found = m_manager.TryGetBIMObject(Aid))
            return found;
        auto object = m_manager.CreateBIMObject(Aid);
        ++m_writes;
        Awriter(*object);
        return object;
    }
    // Only counts. The storage keeps its objects, so that a test can tell a reset from a deletion.
    void reset() override { ++m_resets; }

    TBIMStorageManager& m_manager;
    int32_t m_writes = 0;
    int32_t m_resets = 0;
};

// One entry of each kind in a store, each used by two settings.
struct TSharedEntries {
    // The store hands out plain pointers, so the members below are valid only as long as this one.
    TvxPMTransformDataServer store;
    TvxPMSystem* system = nullptr;
    TvxPMMap* map = nullptr;
    TvxPMNTv2* table = nullptr;
    TvxPMHelmert* helmert = nullptr;

    TSharedEntries() {
        system = store.getSystem("DHDN GK3", 9, 0);
        const TFloat2d zero{};
        // The shift is given by the first pair alone, from (10, 20) to (110, 220). The remaining
        // points are zero.
        map = store.getMap(MAP_SHIFT, makeFloat2d(10, 20), zero, zero, makeFloat2d(110, 220), zero, zero);
        auto own = std::make_unique<TvxPMNTv2>();
        own->m_name = "DHDN ETRS89";
        own->m_source = "BETA2007";
        table = store.getNTv2(own);
        helmert =
            store.getHelmert(HELMERT_DEFAULT_MODE, 598.1, 73.7, 418.2, 0.202, 0.045, -2.455, 6.7, false);
        for (TvxPMShared* entry : entries()) {
            // Two uses per entry stand for two settings that refer to it. The tests check later
            // that the count of 2 is not disturbed.
            entry->use();
            entry->use();
        }
    }
    // The order is fixed: system, map, table, Helmert set. The tests match their arrays of ids and
    // family names to it by index.
    std::vector<TvxPMShared*> entries() const { return {system, map, table, helmert}; }
};

TEST(SharedEntriesBIM, WithoutTheProjectsLinkThereIsNoObject) {
    TSharedEntries shared;
    // With no link registered the entries return null and do not create an object on their own.
    for (TvxPMShared* entry : shared.entries())
        EXPECT_EQ(entry->getBIMObject(), nullptr);
    shared.store.resetBIMObject(); // nothing to tell
}

TEST(SharedEntriesBIM, EachEntryIsWrittenOnceUnderItsOwnIdentity) {
    test::TGeoCatalogueScope catalogue;
    test::TBimTestStorage bim;
    TStorageLink link(bim.manager());
    TSharedEntries shared;
    // Two settings share each entry: the second to ask gets the first one's object.
    const TGUID ids[] = {shared.system->m_id, shared.map->m_id, shared.table->m_id, shared.helmert->m_id};
    // Indexed like entries(), so the four names have to stay in that order.
    const char* families[] = {"GEOSYSTEM", "AFFINMAP", "GEOSHIFT", "HELMERT"};
    std::vector<TGUID> bimIds;
    for (size_t i = 0; i < 4; ++i) {
        TvxPMShared* entry = shared.entries()[i];
        auto first = entry->getBIMObject();
        auto second = entry->getBIMObject();
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->GetID(), second->GetID());
        EXPECT_NE(first->GetID(), ids[i]) << "the object has an identity of its own";
        EXPECT_TRUE(first->HasFamily(families[i]));
        // The lookup uses the entry's GUID and not the object's own: the storage keeps both and
        // finds the object by the foreign one.
        auto byEntry = bim.manager().TryGetBIMObject(ids[i]);
        ASSERT_TRUE(byEntry);
        EXPECT_EQ(byEntry->GetID(), first->GetID());
        bimIds.push_back(first->GetID());
    }
    // Eight requests were made, two for each of the four entries, and only the first of each pair
    // wrote.
    EXPECT_EQ(link.m_writes, 4);
    EXPECT_EQ(bim.manager().TryGetBIMObject(shared.system->m_id)->GetFloat64(TBIM_ATTRIBUTE_GEOSYSTEM_LH), 9);
    EXPECT_EQ(bim.manager().TryGetBIMObject(shared.map->m_id)->GetFloat64(TBIM_ATTRIBUTE_AFFINMAP_Z1_Y), 220);

    // An equal setting found through the store shares the object as well.
    EXPECT_EQ(shared.store.getSystem("DHDN GK3", 9.000000001, 0)->getBIMObject()->GetID(), bimIds[0]);
    // The central meridian 9.000000001 is close enough to 9 for the store to return the existing
    // entry, so nothing new is written.
    EXPECT_EQ(link.m_writes, 4);

    // Four objects with four different foreign ids. The next query shows that such an id is the
    // GUID of the entry, here of the Helmert set.
    EXPECT_EQ(bim.query("SELECT count(*), count(DISTINCT foreign_id) FROM object"), "4|4\n");
    EXPECT_EQ(bim.query("SELECT lower(hex(foreign_id)) FROM object WHERE id = "
                        "(SELECT object FROM object_family x JOIN family f ON f.id = x.family "
                        "WHERE f.key = 'HELMERT')"),
              guidHex(ids[3]) + "\n");
}

TEST(SharedEntriesBIM, ResettingTheObjectsKeepsEntriesAndObjects) {
    test::TBimTestStorage bim;
    TStorageLink link(bim.manager());
    TSharedEntries shared;
    // The ids are noted before the reset to show afterwards that the same objects are returned and
    // not new ones that look alike.
    std::vector<TGUID> before;
    for (TvxPMShared* entry : shared.entries())
        before.push_back(entry->getBIMObject()->GetID());

    shared.store.resetBIMObject();
    EXPECT_EQ(link.m_resets, 4) << "every entry passes the reset on";
    // A single entry passes its reset on as well, which makes the fifth.
    shared.helmert->resetBIMObject();
    EXPECT_EQ(link.m_resets, 5);

    EXPECT_EQ(shared.store.getCount(), 4);
    for (size_t i = 0; i < 4; ++i) {
        // Neither the reset nor the request for an object counts as a use, so the two from the
        // set-up remain.
        EXPECT_EQ(shared.entries()[i]->m_use, 2);
        EXPECT_EQ(shared.entries()[i]->getBIMObject()->GetID(), before[i]);
    }
    // Still the four writes from before the reset: the requests in the loop were answered by
    // objects the storage already held.
    EXPECT_EQ(link.m_writes, 4);
    EXPECT_TRUE(
        shared.helmert->isEqual(HELMERT_DEFAULT_MODE, 598.1, 73.7, 418.2, 0.202, 0.045, -2.455, 6.7, false));
}

} // namespace
} // namespace vx
