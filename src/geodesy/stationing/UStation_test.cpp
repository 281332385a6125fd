#include "geodesy/stationing/UStation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "core/UDBSortFloat.h"
#include "core/UDataStream.h"
#include "core/UProcessLogInterface.h"
#include "core/UXMLTag.h"
#include "engine/binding/stations.h"
#include "geodesy/stationing/UDBSortFloat2d.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"

namespace vx {
namespace {

// Starts from a zeroed GUID and sets its first byte, so different non-zero arguments give
// different ids. The zero GUID is what a failed name lookup returns, so the ids in use start at 1.
TGUID guidOf(uint8_t Abyte) {
    TGUID id{};
    reinterpret_cast<uint8_t*>(&id)[0] = Abyte;
    return id;
}

// A registry knowing "abc" at 250 and "lost" without a station.
class TNames : public TStationNamesInterface {
public:
    // Afreed is optional. When given, it must outlive the registry, because the destructor writes
    // through it.
    explicit TNames(bool* Afreed = nullptr) : m_freed(Afreed) {}
    ~TNames() override {
        if (m_freed)
            *m_freed = true;
    }
    void reset() override {}
    void unregister(TObject*) override {}
    std::string getName(const TGUID& Aid) override {
        return Aid == guidOf(1) ? "abc" : Aid == guidOf(2) ? "lost" : "";
    }
    // Unknown names give the zero GUID, the counterpart of the empty name that getName returns for
    // unknown ids.
    TGUID getId(const std::string& Aname) override {
        return Aname == "abc" ? guidOf(1) : Aname == "lost" ? guidOf(2) : TGUID{};
    }
    bool getStation(const TGUID& Aid, double& Astation) override {
        // "lost" fails here although getName knows it, which gives the tests a reference that has
        // a name but no station. Astation stays untouched on failure.
        if (Aid != guidOf(1))
            return false;
        Astation = 250.0;
        return true;
    }

private:
    bool* m_freed;
};

// External stations run 1000 ahead of the internal ones; counts the real conversions.
class TCountingConverter : public TStationConvertInterface {
public:
    using TStationConvertInterface::TStationConvertInterface;
    // Grows only when a request reaches one of the two overrides below, so an answer from a cache
    // leaves it unchanged.
    int32_t m_calls = 0;
    // Makes both conversions report failure. They still write their result first, so callers have
    // to go by the return value and not by the number.
    bool m_fail = false;
    bool calcInternalStation(double Astation, double& AinternalStation) override {
        ++m_calls;
        // External 1500 becomes internal 500; calcExternalStation adds the 1000 back.
        AinternalStation = Astation - 1000.0;
        return !m_fail;
    }
    bool calcExternalStation(double Astation, double& AexternalStation) override {
        ++m_calls;
        AexternalStation = Astation + 1000.0;
        return !m_fail;
    }
    bool isValid() override { return true; }
};

// Collects warning texts and drops lines of other kinds, so the size of m_warnings is the number
// of warnings given.
class TLog : public TProcessLogInterface {
public:
    std::vector<std::string> m_warnings;
    void addLine(int32_t Aflag, const std::string& Aline) override {
        if (Aflag == PROCESSLOG_WARNING)
            m_warnings.push_back(Aline);
    }
    void newLog() override {}
    void clear() override {}
    void done() override {}
    void addError(int32_t) override {}
    void add(TProcessLogInterface&) override {}
    // Ignores the kind asked for and reports the number of warnings.
    int32_t getCount(int32_t) override { return static_cast<int32_t>(m_warnings.size()); }
    void save(const std::string&) override {}
    void setInhibitUpdate(bool) override {}
    using TProcessLogInterface::addError;
    using TProcessLogInterface::addLine;
};

// A new station item of the engine, as the engine's station containers hand them out.
std::unique_ptr<TStationItem> newStationItem() {
    auto item = adoptRef<TStationItem>(mvx_Object_Create(MVX_CLASS_TStationItem));
    // EXPECT and not ASSERT: the ASSERT macros leave the function with a plain return, which does
    // not compile in a function that returns a value.
    EXPECT_NE(item, nullptr);
    return item;
}

// Values without a number text are no stations: they would come back from their edit
// text as a reference named "sup" or "inf", or as 0.
TEST(Station, ValuesWithoutANumberTextAreRefused) {
    const double inf = std::numeric_limits<double>::infinity();
    const double max = std::numeric_limits<double>::max();
    // 1.7e308 is refused although it is a finite double, while 1.6e308 is accepted further down,
    // so the limit lies between the two.
    for (const double value : {inf, -inf, std::nan(""), max, -max, 1.7e308, -1.7e308}) {
        for (const bool external : {false, true}) {
            TStation station;
            // The 77 is the definition that has to survive. Both overloads of setStation are tried
            // with the refused value, and neither may change the number or turn the station
            // external.
            station.init(nullptr, 77.0);
            station.setStation(value, external);
            station.setStation(value);
            EXPECT_TRUE(station.isInternalStation()) << value;
            EXPECT_EQ(station.getStation(), 77.0) << value;
            TStation back;
            back.setEditText(station.getEditText());
            EXPECT_TRUE(back.isEqualDefinition(station, 1e-9)) << value;
        }
    }
    TStation largest;
    largest.init(nullptr, 0.0);
    largest.setStation(1.6e308, true);
    EXPECT_EQ(largest.getStation(), 1.6e308);
    TStation back;
    back.setEditText(largest.getEditText());
    EXPECT_TRUE(back.isExternalStation());
    // Compared as a ratio, because neighbouring doubles of this size are about 2e292 apart and an
    // absolute tolerance would mean nothing.
    EXPECT_NEAR(back.getStation() / 1.6e308, 1, 1e-14);
}

// A value that rounds to zero in the notation loses its sign with it.
TEST(Station, TinyNegativeValuesShowNoSign) {
    struct TCase {
        double value;
        bool external;
        const char* display;
        const char* edit;
    };
    // The two texts round at different places. -0.0004 is zero at the display's three decimals but
    // still shows in the edit text, -0.0006 rounds to -0.001 and keeps its sign in both, and
    // -1e-10 vanishes from both.
    const TCase cases[] = {{-1e-10, false, "0+000", "0"}, {-0.0004, false, "0+000", "-0.0004"},
                           {-1e-9, true, "@0+000", "@0"}, {-0.0006, false, "-0+000.001", "-0.0006"},
                           {-0.0, false, "0+000", "0"},   {-1e-12, true, "@0+000", "@0"}};
    for (const TCase& c : cases) {
        TStation station;
        station.init(nullptr, 0.0);
        station.setStation(c.value, c.external);
        EXPECT_EQ(station.getText(), c.display) << c.value;
        EXPECT_EQ(station.getEditText(), c.edit) << c.value;
    }
}

TEST(Station, EditAndDisplayTexts) {
    struct TCase {
        const char* edit;
        int32_t typ;
        bool external;
        double value;
        const char* editBack;
        const char* display;
    };
    // The inputs cover empty text, a lone "@", the kilometre notation, a decimal comma and names
    // with or without brackets. No registry is attached in this loop, so names end up as
    // references without an id and show as "?".
    const TCase cases[] = {
        {"", STATION_VALUE, false, 0, "0", "0+000"},
        {"@", STATION_VALUE, true, 0, "@0", "@0+000"},
        {"0+123.5", STATION_VALUE, false, 123.5, "123.5", "0+123.500"},
        {"@1+234", STATION_VALUE, true, 1234, "@1234", "@1+234"},
        {"5.5", STATION_VALUE, false, 5.5, "5.5", "0+005.500"},
        {"12+345.678", STATION_VALUE, false, 12345.678, "12345.678", "12+345.678"},
        {"@-5.5", STATION_VALUE, true, -5.5, "@-5.5", "@-0+005.500"},
        {"@12.5", STATION_VALUE, true, 12.5, "@12.5", "@0+012.500"},
        {"100", STATION_VALUE, false, 100, "100", "0+100"},
        {"-3,25", STATION_VALUE, false, -3.25, "-3.25", "-0+003.250"},
        {"0.123456789", STATION_VALUE, false, 0.123456789, "0.12345679", "0+000.123"},
        {"[abc]", STATION_REFERENCE, false, 0, "[?]", "?"},
        {"abc", STATION_REFERENCE, false, 0, "[?]", "?"},
        {"[]", STATION_REFERENCE, false, 0, "[?]", "?"},
    };
    for (const TCase& c : cases) {
        TStation station;
        // Starting from 77 in both the definition and the internal station lets a value that
        // setEditText failed to replace show up in the checks.
        station.init(nullptr, 77.0);
        station.setInternalStation(77.0);
        station.setEditText(c.edit);
        EXPECT_EQ(station.m_station.typ, c.typ) << c.edit;
        // A new definition drops the derived state: the station is invalid and its internal number
        // is 0 until the next updateInternal.
        EXPECT_FALSE(station.isValid()) << c.edit;
        EXPECT_EQ(station.m_internalStation, 0.0) << c.edit;
        EXPECT_EQ(station.getEditText(), c.editBack) << c.edit;
        EXPECT_EQ(station.getText(), c.display) << c.edit;
        if (c.typ == STATION_VALUE) {
            EXPECT_EQ(station.isExternalStation(), c.external) << c.edit;
            EXPECT_DOUBLE_EQ(station.getStation(), c.value) << c.edit;
            // The edit text reads back as the same definition.
            TStation back;
            back.setEditText(station.getEditText());
            EXPECT_TRUE(back.isEqualDefinition(station, 1e-9)) << c.edit;
        } else {
            // With no registry to look the name up, the reference carries the zero GUID.
            EXPECT_EQ(station.getReference().id, TGUID{}) << c.edit;
        }
    }

    // The registry is handed over as a raw pointer and not deleted here, since the stations count
    // their uses and the last one frees it.
    TNames* names = new TNames;
    TStation named;
    named.init(names);
    named.setEditText("[abc]");
    EXPECT_EQ(named.getReference().id, guidOf(1));
    EXPECT_EQ(named.getEditText(), "[abc]");
    EXPECT_EQ(named.getText(), "abc");
}

// A tolerance applies only between two values of the same kind. An internal 10 and an external 10
// differ, and so do a value and a reference, whatever the tolerance.
TEST(Station, DefinitionsCompareByKind) {
    TStation a;
    TStation b;
    a.setStation(10, false);
    b.setStation(10, false);
    EXPECT_FALSE(a.isEqualDefinition(b, 0)); // strictly less than the tolerance
    EXPECT_TRUE(a.isEqualDefinition(b, 1e-8));
    b.setStation(10, true);
    EXPECT_FALSE(a.isEqualDefinition(b, 1));
    b.setReference(guidOf(1));
    EXPECT_FALSE(a.isEqualDefinition(b, 1));
    a.setReference(guidOf(1));
    // References compare by id, so they are equal even at tolerance 0, where two equal numbers are
    // not.
    EXPECT_TRUE(a.isEqualDefinition(b, 0));
}

TEST(Station, DerivingTheInternalStation) {
    // The false turns caching off, so each request reaches the conversion and the later change of
    // m_fail takes effect at once.
    TCountingConverter converter(false);
    TStation s;
    s.setStation(1500, true);
    s.updateInternal(&converter);
    EXPECT_TRUE(s.isValid());
    EXPECT_EQ(s.m_internalStation, 500.0);
    // Without a converter the external number is taken over as it is, 1500, but the station is
    // marked invalid because nothing was converted.
    s.updateInternal(nullptr);
    EXPECT_FALSE(s.isValid());
    EXPECT_EQ(s.m_internalStation, 1500.0);
    converter.m_fail = true;
    s.updateInternal(&converter);
    EXPECT_FALSE(s.isValid());

    // Making a station internal keeps its validity, making it external drops it.
    s.setStation(20, false);
    // An internal station needs no converter to become valid: its own number is the internal
    // station.
    s.updateInternal(nullptr);
    s.setExternalStation(false);
    EXPECT_TRUE(s.isValid());
    s.setExternalStation(true);
    EXPECT_FALSE(s.isValid());
}

TEST(Station, UnresolvableReferenceWarnsOncePerUpdate) {
    TLog log;
    // The station reports to the application's process log and not to an object passed in, so the
    // log has to be installed before the first update.
    application().processLog = &log;
    TStation s;
    s.init(new TNames);
    s.setReference(std::string("abc"));
    s.updateInternal(nullptr);
    EXPECT_TRUE(s.isValid());
    EXPECT_EQ(s.m_internalStation, 250.0);
    EXPECT_TRUE(log.m_warnings.empty());

    s.setReference(std::string("lost"));
    // The 9 is there to be cleared: a failed lookup has to reset the internal station to 0 and not
    // leave an old number behind.
    s.setInternalStation(9);
    s.updateInternal(nullptr);
    EXPECT_FALSE(s.isValid());
    EXPECT_EQ(s.m_internalStation, 0.0);
    ASSERT_EQ(log.m_warnings.size(), 1u);
    EXPECT_EQ(log.m_warnings[0], resourceText("IDS_station_unresolved", {"lost"}));
    // The warning is not remembered between updates, so the same unresolved reference is reported
    // again.
    s.updateInternal(nullptr);
    EXPECT_EQ(log.m_warnings.size(), 2u);

    // Without a registry there is nothing to name: no warning.
    TStation unbound;
    // The id is the one that failed above, so the missing registry is the only difference.
    unbound.setReference(guidOf(2));
    unbound.updateInternal(nullptr);
    EXPECT_EQ(log.m_warnings.size(), 2u);
    // The log is a local of this test, so the application has to let go of it before the log is
    // destroyed.
    application().processLog = nullptr;
}

TEST(Station, RegistryIsFreedWithItsLastUser) {
    bool freed = false;
    TNames* names = new TNames(&freed);
    {
        TStation a;
        a.init(names);
        TStation b = a;
        // init counts one use and copying the station counts another.
        EXPECT_EQ(names->m_use, 2);
        // done gives up a's use and clears its pointer. The registry survives because b still
        // counts one, and goes when b leaves the scope.
        a.done();
        EXPECT_FALSE(freed);
        EXPECT_EQ(a.m_names, nullptr);
    }
    EXPECT_TRUE(freed);
}

TEST(Station, EditsMoveTheInternalStation) {
    TCountingConverter converter(false);
    TStation s;
    // The first argument of pan is where the shift begins, the second the shift. 9.999999995 is
    // only 5e-9 short of 10 and still counts as reached, giving 14.999999995, while 9.9 lies
    // clearly before it and stays.
    s.setStation(9.999999995, false);
    s.updateInternal(nullptr);
    s.pan(10, 5, nullptr);
    EXPECT_DOUBLE_EQ(s.getStation(), 14.999999995);
    s.setStation(9.9, false);
    s.updateInternal(nullptr);
    s.pan(10, 5, nullptr);
    EXPECT_DOUBLE_EQ(s.getStation(), 9.9);

    s.setStation(1030, true);
    s.updateInternal(&converter); // internal 30
    // Mirrors within a length of 100: internal 30 becomes 70, and the converter turns that into
    // the external 1070.
    s.invert(100, &converter);
    EXPECT_EQ(s.m_internalStation, 70.0);
    EXPECT_EQ(s.getStation(), 1070.0);
    // Scales the interval 0 to 100 onto 0 to 10, so internal 70 becomes 7.
    s.remap(0, 100, 0, 10, nullptr);
    EXPECT_EQ(s.m_internalStation, 7.0);
    EXPECT_EQ(s.getStation(), 7.0); // no converter: the internal station itself

    TStation reference;
    reference.setReference(guidOf(1));
    // The start at -100 lies below the reference's internal 0, so a plain value would have moved.
    // A reference keeps its place because its station belongs to the registry.
    reference.pan(-100, 5, nullptr);
    EXPECT_TRUE(reference.isReference());
    EXPECT_EQ(reference.m_internalStation, 0.0);

    TDBSortFloat set;
    // The station now stands at 7, which belongs to the range 7 to 8 but not to 8 to 9, so the
    // second call adds nothing. The set counts from 1.
    s.addStationsTo({{7, 8}}, set);
    s.addStationsTo({{8, 9}}, set);
    ASSERT_EQ(set.maxind(), 1);
    EXPECT_EQ(set.getItemId(1), 7.0);
}

TEST(Station, DynamicItemFollowsAndIsFollowed) {
    auto item = newStationItem();
    // A second wrapper on the same engine item, to watch it from outside.
    std::unique_ptr<TStationItem> watch = item->ShallowCopy();
    TStation s;
    s.setStation(1040, true);
    s.setDynamicStation(std::move(item));
    s.updateDynamic(true); // invalid: nothing happens
    EXPECT_EQ(watch->GetStation(), 0.0);
    TCountingConverter converter(false);
    // External 1040 becomes internal 40. The definition itself is still external, which is why the
    // unforced update below leaves the item alone.
    s.updateInternal(&converter);
    s.updateDynamic(false); // external and not converted: untouched
    EXPECT_EQ(watch->GetStation(), 0.0);
    // Forcing writes the internal 40 to the item and makes the station itself internal, so that
    // station and item now speak of the same number.
    s.updateDynamic(true);
    EXPECT_EQ(watch->GetStation(), 40.0);
    EXPECT_TRUE(s.isInternalStation());
    EXPECT_TRUE(s.isValid());

    // Reads in the other direction, from item to station, and returns true only if the station
    // changed. Both hold 40 here.
    EXPECT_FALSE(s.updateStationDynamic());
    watch->SetStation(40.0 + 1e-9); // within the tolerance: no change
    EXPECT_FALSE(s.updateStationDynamic());
    watch->SetStation(55.0);
    EXPECT_TRUE(s.updateStationDynamic());
    EXPECT_EQ(s.getStation(), 55.0);
    EXPECT_EQ(s.m_internalStation, 55.0);

    // A copy refers to the same item.
    TStation copy = s;
    // The chain runs from the copy to the shared item and on to s, which learns of the 60 only
    // when it asks through updateStationDynamic.
    copy.setInternalStation(60.0);
    copy.updateDynamic(false);
    EXPECT_EQ(watch->GetStation(), 60.0);
    EXPECT_TRUE(s.updateStationDynamic());
    EXPECT_EQ(s.getStation(), 60.0);
}

TEST(Station, CopiesShareTheEngineItemAndEachReleasesItsOwnReference) {
    // Later counts are compared with this starting value, so references held elsewhere do not
    // disturb the test.
    const int64_t live = mvx_LiveReferences();
    {
        TStation s;
        s.setDynamicStation(newStationItem());
        // The raw id is kept so that the engine can still be asked about the item after a wrapper
        // is gone.
        const int64_t itemRef = s.m_dynamicStation->m_classID;
        EXPECT_EQ(mvx_LiveReferences(), live + 1);
        {
            TStation copy = s;
            ASSERT_TRUE(copy.isDynamicStation());
            // Each station has its own wrapper, and both wrappers name the same engine item.
            EXPECT_NE(copy.m_dynamicStation.get(), s.m_dynamicStation.get());
            EXPECT_TRUE(copy.m_dynamicStation->IsEqualTo(*s.m_dynamicStation));
            EXPECT_EQ(mvx_LiveReferences(), live + 2) << "the copy holds a reference of its own";

            // Assigning a station with an item gives back the item held before.
            TStation other;
            other.setDynamicStation(newStationItem());
            // Taken before the assignment, because afterwards other no longer leads to this item.
            // MVX_CLASS_NONE then shows that its last reference was released.
            const int64_t otherRef = other.m_dynamicStation->m_classID;
            other = s;
            EXPECT_EQ(mvx_ClassOf(otherRef), MVX_CLASS_NONE);
            EXPECT_EQ(other.m_dynamicStation->m_classID, itemRef);
            // A source without an item leaves the target's own.
            other = TStation();
            // So assignment replaces an item with another one but does not take an item away.
            EXPECT_TRUE(other.isDynamicStation());
        }
        // copy and other have left their scope and each returned its own reference, leaving the
        // one that s holds.
        EXPECT_EQ(mvx_LiveReferences(), live + 1);
        EXPECT_EQ(mvx_ClassOf(itemRef), MVX_CLASS_TStationItem) << "the original still holds the item";
        s.m_dynamicStation->SetStation(12.5);
        EXPECT_EQ(s.m_dynamicStation->GetStation(), 12.5);
    }
    EXPECT_EQ(mvx_LiveReferences(), live);
}

TEST(StationRange, TextsAndInternalStations) {
    struct TCase {
        const char* text;
        double min, max;
    };
    // A third number is ignored, a missing maximum becomes 0, and blanks around the numbers do not
    // matter.
    const TCase cases[] = {{"1, 2, 3", 1, 2}, {"5", 5, 0}, {" 0+100 ,@0+200", 100, 200}, {"", 0, 0}};
    for (const TCase& c : cases) {
        TStationRange range;
        // Both ends start at 7 so that an end the text does not mention is seen to be reset.
        range.init(nullptr, 7, 7);
        range.setEditText(c.text);
        EXPECT_EQ(range.min.getStation(), c.min) << c.text;
        EXPECT_EQ(range.max.getStation(), c.max) << c.text;
    }
    TStationRange range;
    range.setEditText("@100, 300");
    EXPECT_EQ(range.getEditText(), "@100, 300");
    EXPECT_EQ(range.getText(), "@0+100, 0+300");
    // One external end is enough: only the minimum carries the "@".
    EXPECT_TRUE(range.isExternalStation());
    range.updateInternal(nullptr);
    EXPECT_FALSE(range.isValid());
    // Without a converter the minimum falls back to its own number, so the internal range runs
    // from 100 to 300. 200 is the middle, which the choices 2 and 3 return as one of their ends,
    // and also the length that getDiam returns.
    EXPECT_EQ(range.getInternalStations(2).y, 200.0);
    EXPECT_EQ(range.getInternalStations(3).x, 200.0);
    EXPECT_EQ(range.getDiam(), 200.0);
}

TEST(StationRange, XmlAttributes) {
    TStationRange range;
    range.min.setStation(12.5, true);
    // One end is a number and the other a reference, so that both forms of attribute are written
    // by a single save.
    range.max.setReference(guidOf(1));
    TXMLTag plain("r");
    range.save(plain);
    EXPECT_EQ(plain.getParam("stationmin"), "12.5");
    EXPECT_TRUE(plain.getParamBool("externalmin", false));
    EXPECT_TRUE(plain.hasParam("referencemax"));
    EXPECT_FALSE(plain.hasParam("stationmax"));
    TXMLTag prefixed("r");
    // The given text is appended to the attribute names, which lets several ranges share one tag.
    range.save("A", prefixed);
    EXPECT_TRUE(prefixed.hasParam("stationminA"));
    EXPECT_TRUE(prefixed.hasParam("referencemaxA"));

    TStationRange back;
    back.load("A", prefixed);
    EXPECT_TRUE(back.isEqualDefinition(range, 1e-9));
    TStationRange empty;
    // Starts from an external 5 to show that missing attributes reset the station to internal 0
    // and do not leave it as it was.
    empty.min.setStation(5, true);
    empty.load("none", prefixed);
    EXPECT_TRUE(empty.min.isInternalStation());
    EXPECT_EQ(empty.min.getStation(), 0.0);
}

TEST(InternExternStation, FormsAndText) {
    TInternExternStation pair;
    pair.init(5, 7);
    EXPECT_EQ(pair.getText(), "@0+007 (0+005)");
    TXMLTag tag("p");
    pair.save(tag);
    TInternExternStation back;
    back.load(tag);
    EXPECT_EQ(back.m_externalStation, 7.0);

    TDataStreamHeap out(0);
    pair.writeToStream(out);
    // Two doubles of 8 bytes each and nothing else. The 12 bytes offered below end in the middle
    // of the second one, which the stream reports as a short read.
    ASSERT_EQ(out.getSize(), 16);
    TDataStreamHeap in(out.stream(), out.getSize(), 0);
    TInternExternStation read;
    read.loadFromStream(in);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(read.m_internalStation, 5.0);
    EXPECT_EQ(read.m_externalStation, 7.0);
    TDataStreamHeap shortIn(out.stream(), 12, 0);
    read.loadFromStream(shortIn);
    EXPECT_EQ(shortIn.error(), RESULT_READ_SHORT);
}

TEST(StationConvert, Descriptions) {
    using C = TStationConvertInterface;
    // The two stations differ by only 1e-9 and count as one, so a single number without "@" is
    // shown.
    EXPECT_EQ(C::getStationDescriptionPair(5, 5.000000001), "0+005");
    EXPECT_EQ(C::getStationDescriptionPair(5, 7), "@0+007 (0+005)");
    // The flags choose the internal and the external part, in that order.
    EXPECT_EQ(C::getStationDescriptionPair(5, 7, false, true), "@0+007");
    EXPECT_EQ(C::getStationDescriptionPair(5, 7, true, false), "0+005");
    // This converter turns 5 into 1005, which is printed as @1+005.
    TCountingConverter converter(true);
    EXPECT_EQ(C::getStationDescriptionSingle(5, nullptr), "0+005");
    EXPECT_EQ(C::getStationDescriptionSingle(5, &converter), "@1+005");
    EXPECT_EQ(C::getStationDescriptionPair(5, &converter), "@1+005 (0+005)");
    EXPECT_EQ(C::getStationDescriptionPair(5, false, true, &converter), "@1+005");
    TCountingConverter failing(false);
    failing.m_fail = true;
    // A failed conversion gives a fixed word, although the converter has already written a number.
    EXPECT_EQ(C::getStationDescriptionSingle(5, &failing), "invalid");
}

TEST(StationConvert, BoundedCaches) {
    TCountingConverter converter(true);
    double result = 0;
    ASSERT_TRUE(converter.getInternalStation(1005, result));
    EXPECT_EQ(result, 5.0);
    // 5e-9 away from the cached 1005 is close enough for a hit, and the stored 5 comes back
    // exactly. 2e-8 away is not, and converts again.
    ASSERT_TRUE(converter.getInternalStation(1005 + 5e-9, result));
    EXPECT_EQ(result, 5.0);
    EXPECT_EQ(converter.m_calls, 1);
    ASSERT_TRUE(converter.getInternalStation(1005 + 2e-8, result));
    EXPECT_EQ(converter.m_calls, 2);

    // The values 3 to 512 are 510 different requests. 513 and 514 fill the cache to its 512
    // entries.
    for (int i = 3; i <= 512; ++i)
        converter.getExternalStation(i, result);
    EXPECT_EQ(converter.m_mruExtInt->maxind(), 510);
    converter.getExternalStation(513, result);
    converter.getExternalStation(514, result);
    EXPECT_EQ(converter.m_mruExtInt->maxind(), 512);
    converter.getExternalStation(515, result); // the 513th result: the cache starts anew
    EXPECT_EQ(converter.m_mruExtInt->maxind(), 1);
    EXPECT_EQ(result, 1515.0);
    // Each direction has its own cache: this one holds the two results of getInternalStation and
    // is untouched by the restart of the other.
    EXPECT_EQ(converter.m_mruIntExt->maxind(), 2);

    converter.m_fail = true;
    EXPECT_FALSE(converter.getExternalStation(9999, result));
    // A failed conversion is not stored, so a later request for 9999 would try again.
    EXPECT_EQ(converter.m_mruExtInt->maxind(), 1);
    converter.clear();
    EXPECT_EQ(converter.m_mruIntExt->maxind(), 0);

    TCountingConverter uncached(false);
    uncached.getInternalStation(1, result);
    uncached.getInternalStation(1, result);
    EXPECT_EQ(uncached.m_calls, 2);
}

} // namespace
} // namespace vx
