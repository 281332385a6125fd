/*
 * Writes curves into a BIM test storage as T sets and as Z sets and checks what arrives there. The
 * KINDS table holds the ids in which the two forms differ, so that one loop body serves both
 * through a pointer to the writing method. Results are read back by two routes: through the set
 * object and its table of elements, and through SQL on the stored tables, which shows the order of
 * creation and the references themselves. Tests that count objects need a fresh storage, because
 * the count covers everything in it.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "BimTestStorage.h"
#include "geodesy/stationing/UDBSortFloat2d.h"

namespace vx {
namespace {

// The ids that tell the two kinds of set apart.
struct TSetKind {
    const char* name;
    std::unique_ptr<TBIMObject> (TDBSortFloat2d::*write)(TBIMStorage&) const;
    const char* unnamed;
    // The family names also build the attribute keys in the SQL; TSETELEMENT with TSET, for
    // example, gives TSETELEMENT_TSET.
    const char* setFamily;
    const char* elementFamily;
    TBIM_ATTRIBUTE elements;
    // The reference from an element back to its set, over which the set's table is declared.
    TBIM_ATTRIBUTE owner;
    TBIM_ATTRIBUTE station;
    TBIM_ATTRIBUTE value;
};

const TSetKind KINDS[] = {
    {"T", &TDBSortFloat2d::writeToBIMAsT, "T (Tupel)", "TSET", "TSETELEMENT", TBIM_ATTRIBUTE_TSET_ELEMENTS,
     TBIM_ATTRIBUTE_TSETELEMENT_TSET, TBIM_ATTRIBUTE_TSETELEMENT_STATION, TBIM_ATTRIBUTE_TSETELEMENT_T},
    {"Z", &TDBSortFloat2d::writeToBIMAsZ, "Z (Tupel)", "ZSET", "ZSETELEMENT", TBIM_ATTRIBUTE_ZSET_ELEMENTS,
     TBIM_ATTRIBUTE_ZSETELEMENT_ZSET, TBIM_ATTRIBUTE_ZSETELEMENT_STATION, TBIM_ATTRIBUTE_ZSETELEMENT_Z},
};

// Points added out of station order.
void addUnordered(TDBSortFloat2d& Acurve) {
    // Sorted by station this is 0, 120.125, 250.5, 1000. The numbers are exact in binary, so the
    // tests can compare them without a tolerance.
    Acurve.add(250.5, -1.25);
    Acurve.add(0, 3.5);
    Acurve.add(1000, 0);
    Acurve.add(120.125, 7);
}

TEST(StationSetBIM, OneElementPerPointInStationOrderReferringToTheSet) {
    for (const TSetKind& kind : KINDS) {
        SCOPED_TRACE(kind.name);
        test::TBimTestStorage bim;
        TDBSortFloat2d curve;
        addUnordered(curve);
        // The file has to exist for the source stamp to be set; its content is not read into the
        // curve.
        curve.m_name = bim.dir().write("offsets.txt", "0, 3.5\n");
        auto set = (curve.*kind.write)(bim.storage());
        ASSERT_TRUE(set);

        EXPECT_TRUE(set->HasFamily(TBIM_FAMILY_BASE));
        EXPECT_TRUE(set->HasFamily(TBIM_FAMILY_SOURCE));
        EXPECT_TRUE(set->HasFamily(kind.setFamily));
        EXPECT_EQ(set->GetUString(TBIM_ATTRIBUTE_BASE_NAME), curve.m_name);
        EXPECT_FALSE(set->HasValue(TBIM_ATTRIBUTE_BASE_INFO));
        EXPECT_FALSE(set->GetLocation(TBIM_ATTRIBUTE_SOURCE_LOCATION).empty());
        EXPECT_TRUE(set->HasValue(TBIM_ATTRIBUTE_SOURCE_STAMP)) << "the file exists";

        // Through the table the set declares.
        std::vector<std::pair<double, double>> points;
        auto members = set->GetFriends(kind.elements);
        while (members->GetNext()) {
            auto element = members->Current();
            EXPECT_TRUE(element->HasFamily(kind.elementFamily));
            EXPECT_EQ(element->GetReferenceID(kind.owner), set->GetID());
            points.emplace_back(element->GetFloat64(kind.station), element->GetFloat64(kind.value));
        }
        const std::vector<std::pair<double, double>> expected = {
            {0, 3.5}, {120.125, 7}, {250.5, -1.25}, {1000, 0}};
        EXPECT_EQ(points, expected);

        // In the file: elements made in station order, each pointing at the set, and the
        // table declared over that reference.
        const TGUID setId = set->GetID();
        // The query compares raw blobs, so the bytes of the id are turned into the digits of an
        // SQL x'...' literal.
        const std::string setGuid =
            test::hex(std::string_view(reinterpret_cast<const char*>(&setId), sizeof setId));
        const std::string owner = std::string(kind.elementFamily) + "_" + kind.setFamily;
        // Sorting by object id shows the order of creation: elements made in the order of the add
        // calls would begin with 250.5:-1.25.
        EXPECT_EQ(bim.query("SELECT group_concat(point, ' ') FROM (SELECT s.data || ':' || v.data AS point "
                            "FROM value s JOIN attribute sa ON sa.id = s.attribute AND sa.key = '" +
                            std::string(kind.elementFamily) +
                            "_STATION' JOIN value v ON v.object = s.object "
                            "JOIN attribute va ON va.id = v.attribute AND va.key = '" +
                            kind.elementFamily + "_" + kind.name + "' ORDER BY s.object)"),
                  "0.0:3.5 120.125:7.0 250.5:-1.25 1000.0:0.0\n");
        EXPECT_EQ(bim.query("SELECT count(*) FROM value v JOIN attribute a ON a.id = v.attribute "
                            "WHERE a.key = '" +
                            owner + "' AND v.data = x'" + setGuid + "'"),
                  "4\n");
        EXPECT_EQ(bim.query("SELECT a.key || ' ' || r.key FROM object_table t "
                            "JOIN attribute a ON a.id = t.attribute JOIN attribute r ON r.id = t.reference "
                            "JOIN object o ON o.id = t.object WHERE o.guid = x'" +
                            setGuid + "'"),
                  std::string(kind.setFamily) + "_ELEMENTS " + owner + "\n");
        // One set and its four elements; the storage is new for each kind.
        EXPECT_EQ(bim.query("SELECT count(*) FROM object"), "5\n");
    }
}

TEST(StationSetBIM, ASetWithoutNameIsNamedByKindAndNumber) {
    test::TBimTestStorage bim;
    // Only a positive number becomes a suffix: 42 gives "T (Tupel) 42", while 0 and -3 leave the
    // bare name.
    const struct {
        int32_t nr;
        const char* suffix;
    } cases[] = {{0, ""}, {-3, ""}, {1, " 1"}, {42, " 42"}};
    for (const TSetKind& kind : KINDS) {
        for (const auto& c : cases) {
            TDBSortFloat2d curve;
            curve.m_nr = c.nr;
            auto set = (curve.*kind.write)(bim.storage());
            ASSERT_TRUE(set);
            EXPECT_EQ(set->GetUString(TBIM_ATTRIBUTE_BASE_NAME), std::string(kind.unnamed) + c.suffix);
            EXPECT_FALSE(set->HasValue(TBIM_ATTRIBUTE_SOURCE_LOCATION))
                << "a curve without name has no source";
            EXPECT_FALSE(set->HasValue(TBIM_ATTRIBUTE_SOURCE_STAMP));
            // An empty curve is an empty table.
            EXPECT_FALSE(set->GetFriends(kind.elements)->GetNext());
        }
    }
    // A curve with a name is named after it whatever its number.
    TDBSortFloat2d named;
    // No such file is created here; the name must come through unchanged all the same.
    named.m_name = "gone/profile.txt";
    named.m_nr = 7;
    EXPECT_EQ(named.writeToBIMAsZ(bim.storage())->GetUString(TBIM_ATTRIBUTE_BASE_NAME), "gone/profile.txt");
}

// Two sets in one storage keep their elements apart.
TEST(StationSetBIM, SetsShareNoElements) {
    test::TBimTestStorage bim;
    TDBSortFloat2d heights;
    addUnordered(heights);
    TDBSortFloat2d more;
    more.add(5, 6);
    auto first = heights.writeToBIMAsZ(bim.storage());
    auto second = more.writeToBIMAsZ(bim.storage());
    int32_t count = 0;
    auto members = second->GetFriends(TBIM_ATTRIBUTE_ZSET_ELEMENTS);
    while (members->GetNext()) {
        ++count;
        // The value 6 occurs only in the second curve, so an element of the first would show up
        // here.
        EXPECT_EQ(members->Current()->GetFloat64(TBIM_ATTRIBUTE_ZSETELEMENT_Z), 6);
    }
    EXPECT_EQ(count, 1);
    // Two sets plus four and one elements.
    EXPECT_EQ(bim.query("SELECT count(*) FROM object"), "7\n");
}

} // namespace
} // namespace vx
