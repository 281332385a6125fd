/*
 * Exercises the catalogue server through its single process-wide instance, either with the
 * program's own catalogue or with the small one below. TGeoCatalogueScope sets up the catalogue
 * and a recording log for most tests; the test of a failed load does this by hand and has to undo
 * it. Look-ups that should succeed often pass true for AshowError, so that an empty log at the end
 * proves that nothing was missing. Two tests compare the program's data with PROJ and need its
 * projinfo command to be runnable.
 */
#include "geodesy/projections/UGeoKoordsServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "GeoTestCatalogue.h"
#include "core/UXMLTag.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {
namespace {

using test::TGeoCatalogueScope;

// A catalogue small enough to show the filters: presets to three different targets, one
// datum and one plan system only.
const char* const kSmallCatalogue = R"(<geokoords>
  <datums><datum name="DHDN" translation="T_DHDN" ellipsoid="Bessel"/></datums>
  <plansystems>
    <plansystem name="A" translation="T_A" datum="DHDN" projection="P" lh_default="9" bh_default="1.5"/>
    <plansystem name="B" translation="T_B" datum="DHDN" projection="P" lh_default="12"/>
    <plansystem name="C" translation="T_C" datum="DHDN" projection="P" target="false"/>
  </plansystems>
  <helmerts>
    <helmert name="toWGS" translation="T_toWGS" datumsource="DHDN" datumtarget="WGS84" accuracy="3 m"/>
    <helmert name="toMGI" translation="T_toMGI" datumsource="DHDN" datumtarget="MGI" accuracy="1 m"/>
    <helmert name="fromMGI" translation="T_fromMGI" datumsource="MGI" datumtarget="WGS84" accuracy="2 m"/>
    <helmert name="toETRS" translation="T_toETRS" datumsource="DHDN" datumtarget="ETRS89" accuracy="0.1 m"/>
  </helmerts>
</geokoords>)";

// Checks the catalogue's data as much as the code: a misspelt reference between entries fails
// here.
TEST(GeoKoordsServerTest, ProgramCatalogueHasEveryListAndItsEntries) {
    TGeoCatalogueScope scope;
    TGeoKoordsServer* server = TGeoKoordsServer::getGeoKoordsServer();
    ASSERT_TRUE(server->isValid());
    EXPECT_EQ(server, TGeoKoordsServer::getGeoKoordsServer()) << "one instance per process";

    const TXMLTag* gk3 = server->getPlanSystem("DHDN GK3", true);
    ASSERT_NE(gk3, nullptr);
    EXPECT_EQ(gk3->getParam("datum"), "DHDN");
    // Takes the projection's name from the entry itself, so the reference is tested along with the
    // list.
    EXPECT_NE(server->getProjection(gk3->getParam("projection"), true), nullptr);
    EXPECT_NE(server->getDatum("CH1903+", true), nullptr);
    EXPECT_NE(server->getEllipsoid("GRS 1980", true), nullptr);
    EXPECT_NE(server->getHelmertPreset("MGI-WGS84", true), nullptr);
    for (const TXMLTag* list :
         {server->getPlanSystems(), server->getPlansystemAliases(), server->getProjections(),
          server->getHelmertPresets(), server->getEllipsoids(), server->getDatums(), server->getEPSGs()})
        ASSERT_NE(list, nullptr);
    // The look-ups above ask for logging, so this also covers a stray error from a look-up that
    // succeeded.
    EXPECT_TRUE(scope.log.lines.empty());

    // Every plan system names a datum and a projection that exist, every datum an
    // ellipsoid with axes, every alias a plan system.
    const TXMLTag* plansystems = server->getPlanSystems();
    // Follows the references of each plan system: to its datum, from there to the ellipsoid, and
    // on to the ellipsoid's "data" child.
    for (int32_t i = 0; i < plansystems->getChildCount(); ++i) {
        const TXMLTag* entry = plansystems->getChildAt(i);
        if (entry->m_tagid != "plansystem")
            continue;
        const TXMLTag* datum = server->getDatum(entry->getParam("datum"), true);
        // Has to stop the test, because the datum is dereferenced for its ellipsoid below.
        ASSERT_NE(datum, nullptr) << entry->getParam("name");
        EXPECT_NE(server->getProjection(entry->getParam("projection"), true), nullptr);
        const TXMLTag* ellipsoid = server->getEllipsoid(datum->getParam("ellipsoid"), true);
        ASSERT_NE(ellipsoid, nullptr);
        ASSERT_NE(ellipsoid->findChild("data"), nullptr);
        // A missing attribute reads 0 and fails this bound, as would an axis given in kilometres.
        EXPECT_GT(ellipsoid->findChild("data")->getParamFloat("b", 0), 6.3e6);
    }
    const TXMLTag* aliases = server->getPlansystemAliases();
    // There is no filter on the tag here, so every child of the alias list must carry a "target"
    // that names a plan system.
    for (int32_t i = 0; i < aliases->getChildCount(); ++i)
        EXPECT_NE(server->getPlanSystem(aliases->getChildAt(i)->getParam("target"), true), nullptr);
    // Asked again because the loops above made further look-ups with logging on.
    EXPECT_TRUE(scope.log.lines.empty());
}

TEST(GeoKoordsServerTest, AliasIsFoundOnlyAmongAliases) {
    TGeoCatalogueScope scope;
    TGeoKoordsServer* server = TGeoKoordsServer::getGeoKoordsServer();
    // The short name is no plan system of its own. AshowError is false, so this expected miss
    // leaves the log empty for the check at the end.
    EXPECT_EQ(server->getPlanSystem("LV95", false), nullptr);
    const TXMLTag* alias = server->getPlansystemAlias("LV95");
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(alias->getParam("target"), "CH1903+ LV95");
    // Second step of resolving an alias: its target is looked up as an ordinary plan system.
    EXPECT_NE(server->getPlanSystem(alias->getParam("target"), false), nullptr);
    // Names compare exactly.
    EXPECT_EQ(server->getPlansystemAlias("lv95"), nullptr);
    EXPECT_TRUE(scope.log.lines.empty());
}

TEST(GeoKoordsServerTest, MissingEntryIsLoggedOnceWithItsNumberOnlyWhenAsked) {
    TGeoCatalogueScope scope;
    TGeoKoordsServer* server = TGeoKoordsServer::getGeoKoordsServer();
    struct TCase {
        const char* what;
        // The five look-ups share one signature, so a member pointer lets a single loop run them
        // all.
        TXMLTag* (TGeoKoordsServer::*lookup)(const std::string&, bool) const;
        const char* number;
    };
    // Ties each look-up to its own text number, so a constant swapped between two of the methods
    // shows up as a wrong message.
    const TCase cases[] = {
        {"projection", &TGeoKoordsServer::getProjection, "197591460"},
        {"plansystem", &TGeoKoordsServer::getPlanSystem, "197591461"},
        {"helmert", &TGeoKoordsServer::getHelmertPreset, "197591462"},
        {"ellipsoid", &TGeoKoordsServer::getEllipsoid, "197591463"},
        {"datum", &TGeoKoordsServer::getDatum, "197591464"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The log accumulates, and the count of exactly one below only holds if each case starts
        // empty.
        scope.log.lines.clear();
        EXPECT_EQ((server->*c.lookup)("Atlantis", false), nullptr);
        EXPECT_TRUE(scope.log.lines.empty());
        EXPECT_EQ((server->*c.lookup)("Atlantis", true), nullptr);
        // Stops the test before lines[0] is read from an empty log.
        ASSERT_EQ(scope.log.lines.size(), 1u);
        EXPECT_EQ(scope.log.lines[0].first, PROCESSLOG_ERROR);
        EXPECT_EQ(scope.log.lines[0].second, resourceText(std::stoi(c.number), {"Atlantis"}));
    }
    // Without a log nothing is written anywhere, and the look-up still answers.
    application().processLog = nullptr;
    // The server fetches the log anew at each miss, so removing it takes effect without a reload.
    // Clearing the old lines makes the emptiness check below meaningful.
    scope.log.lines.clear();
    EXPECT_EQ(server->getDatum("Atlantis", true), nullptr);
    EXPECT_TRUE(scope.log.lines.empty());
}

// Covers both ways of being invalid: no document at all, and a document without a root.
TEST(GeoKoordsServerTest, MissingOrUnreadableDocumentLeavesCatalogueInvalidUntilShutDown) {
    test::TRecordingGeoLog log;
    // Kept for the end of the test: the recording log is a local object, and the application must
    // not go on pointing to it.
    TProcessLogInterface* const previous = application().processLog;
    application().processLog = &log;
    // An instance left from earlier would be returned as it is, and the null loader would never be
    // consulted.
    TGeoKoordsServer::shutDown();
    TGeoKoordsServer::setLoader(nullptr);
    TGeoKoordsServer* server = TGeoKoordsServer::getGeoKoordsServer();
    EXPECT_FALSE(server->isValid());
    EXPECT_EQ(server->getPlanSystems(), nullptr);
    EXPECT_EQ(server->getDatum("DHDN", true), nullptr);
    EXPECT_TRUE(log.lines.empty()) << "an invalid catalogue reports no single entries";
    // Starts from values other than 0 and "", so that a write on failure would be noticed.
    int32_t code = 7;
    std::string info = "kept";
    EXPECT_FALSE(server->getEPSGCode("DHDN GK3", 9, 0, code, info));
    EXPECT_EQ(code, 7);
    std::string choices;
    TGeoKoordsEntries data;
    server->addPlanSystemsTo(choices, data);
    EXPECT_EQ(choices, "");
    EXPECT_TRUE(data.empty());

    // A loader installed later changes nothing until the catalogue is shut down.
    TGeoKoordsServer::setLoader([] { return std::make_unique<TXMLFile>(); });
    EXPECT_FALSE(TGeoKoordsServer::getGeoKoordsServer()->isValid());
    TGeoKoordsServer::shutDown();
    // Now the new loader has run and there is a document; it is the hasRoot half of isValid that
    // answers false.
    EXPECT_FALSE(TGeoKoordsServer::getGeoKoordsServer()->isValid()) << "a document without root";
    // Drops the invalid instance, so that the next user of the server loads again.
    TGeoKoordsServer::shutDown();
    TGeoKoordsServer::setLoader(nullptr);
    application().processLog = previous;
}

TEST(GeoKoordsServerTest, EPSGTableMatchesWithinTolerance) {
    TGeoCatalogueScope scope;
    TGeoKoordsServer* server = TGeoKoordsServer::getGeoKoordsServer();
    struct TCase {
        double lh, bh;
        bool found;
    };
    // The table holds 9 and 0 for this plan system. Offsets of 1e-8 lie on the inclusive bound and
    // match in either direction, even though 9 + 1e-8 is rounded when stored; offsets of 2e-8 lie
    // outside. The meridian 12 is well formed but has no entry under this name.
    const TCase cases[] = {{9, 0, true},         {9 + 1e-8, 0, true}, {9 - 1e-8, 0, true}, {9, 1e-8, true},
                           {9 + 2e-8, 0, false}, {9, -2e-8, false},   {12, 0, false},      {9.5, 0, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lh << " " << c.bh);
        // Fresh variables for each case, so that 0 and "" after a miss show that the outputs were
        // not touched.
        int32_t code = 0;
        std::string info;
        EXPECT_EQ(server->getEPSGCode("DHDN GK3", c.lh, c.bh, code, info), c.found);
        EXPECT_EQ(code, c.found ? 31467 : 0);
        EXPECT_EQ(info, c.found ? "DHDN / 3-degree Gauss-Kruger zone 3" : "");
    }
    // The same meridian on another plan system is another code.
    int32_t code = 0;
    std::string info;
    // Meridian 9 again, so only the plan system's name separates this entry from 31467.
    ASSERT_TRUE(server->getEPSGCode("ETRS89 UTM32 prefix", 9, 0, code, info));
    EXPECT_EQ(code, 4647);

    std::string plansystem;
    double lh = 0, bh = 0;
    ASSERT_TRUE(server->getEPSGSystem(3068, plansystem, lh, bh));
    EXPECT_EQ(plansystem, "DHDN Soldner Berlin");
    // Doubles near 13.6 are about 1.8e-15 apart and near 52.4 about 7.1e-15, so 1e-14 leaves room
    // for only a few rounding steps.
    EXPECT_NEAR(lh, 13.627203666666666, 1e-14);
    EXPECT_NEAR(bh, 52.41864827777778, 1e-14);
    // 4326 is the geographic WGS 84 system, which has no plan system here. The miss must leave the
    // Berlin values standing.
    EXPECT_FALSE(server->getEPSGSystem(4326, plansystem, lh, bh));
    EXPECT_EQ(plansystem, "DHDN Soldner Berlin") << "untouched when not found";
}

// The value of "+Aname=" in a PROJ definition; not-a-number when absent.
double projParam(const std::string& Adefinition, const std::string& Aname) {
    // The "+" and "=" are part of the search, so "x" is not found inside "+rx=".
    const size_t at = Adefinition.find("+" + Aname + "=");
    // The 2 skips the "+" and the "=": for "+zone=32" the number starts 6 characters after the
    // match, and strtod stops at the blank behind it. Not-a-number equals nothing, so an absent
    // parameter fails the comparisons that use it directly.
    return at == std::string::npos ? std::nan("")
                                   : std::strtod(Adefinition.c_str() + at + Aname.size() + 2, nullptr);
}

TEST(GeoKoordsServerTest, EPSGTableAgreesWithPROJ) {
    // Each code of the table is the system PROJ knows under it: same projection centre.
    TGeoCatalogueScope scope;
    TGeoKoordsServer* server = TGeoKoordsServer::getGeoKoordsServer();
    const TXMLTag* list = server->getEPSGs();
    ASSERT_NE(list, nullptr);
    // Counts the compared entries, since a table without any "epsg" child would otherwise pass
    // untested.
    int32_t checked = 0;
    for (int32_t i = 0; i < list->getChildCount(); ++i) {
        const TXMLTag* entry = list->getChildAt(i);
        if (entry->m_tagid != "epsg")
            continue;
        const int32_t code = entry->getParamInt("code", 0);
        SCOPED_TRACE(code);
        const std::string definition = test::projDefinition(code);
        const std::string name =
            test::runCommand("projinfo -q -o WKT1_GDAL --single-line EPSG:" + std::to_string(code));
        // The closing quote belongs to the search text, so a name that is merely the beginning of
        // PROJ's name does not count.
        EXPECT_NE(name.find("PROJCS[\"" + entry->getParam("name") + "\""), std::string::npos) << name;
        EXPECT_NE(server->getPlanSystem(entry->getParam("plansystem"), true), nullptr);
        // The projection centre is PROJ's, given directly or as a UTM zone.
        const double lh = entry->getParamFloat("lh", 0);
        const double bh = entry->getParamFloat("bh", 0);
        if (definition.find("+proj=utm") != std::string::npos) {
            // UTM zones are 6 degrees wide and zone 1 is centred on -177, hence (9 + 183) / 6 =
            // 32. A meridian off that grid, such as 10, gives a fraction and fails.
            EXPECT_EQ(projParam(definition, "zone"), (lh + 183) / 6) << definition;
            EXPECT_EQ(bh, 0);
        } else {
            EXPECT_NEAR(projParam(definition, "lon_0"), lh, 1e-12) << definition;
            EXPECT_NEAR(projParam(definition, "lat_0"), bh, 1e-12) << definition;
        }
        ++checked;
    }
    EXPECT_GT(checked, 0);
    EXPECT_TRUE(scope.log.lines.empty());
}

TEST(GeoKoordsServerTest, HelmertPresetsAreTheEPSGTransformations) {
    TGeoCatalogueScope scope;
    TGeoKoordsServer* server = TGeoKoordsServer::getGeoKoordsServer();
    struct TCase {
        const char* preset;
        int operation; // the EPSG transformation the preset was taken from
    };
    const TCase cases[] = {
        {"DHDN-WGS84 West", 1777},   {"DHDN-WGS84 East", 15869},    {"DHDN-ETRS89 West", 1776},
        {"DHDN-ETRS89 South", 1778}, {"DHDN-ETRS89 Central", 1779}, {"DHDN-ETRS89 North", 1780},
        {"MGI-WGS84", 1618},         {"MGI-WGS84 Styria", 1194},    {"CH1903+-WGS84", 1676},
        {"CH1903+-ETRS89", 1647},    {"ETRS89-WGS84", 1149}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.preset);
        const TXMLTag* preset = server->getHelmertPreset(c.preset, true);
        ASSERT_NE(preset, nullptr);
        const std::string definition =
            test::runCommand("projinfo -q -o PROJ -k operation EPSG:" + std::to_string(c.operation));
        // PROJ leaves out what is zero; rotations are in arc seconds, as mode 0x10 says.
        auto value = [&](const char* Aname) {
            const double v = projParam(definition, Aname);
            return std::isnan(v) ? 0.0 : v;
        };
        // The default 25 is 0x19, so a preset without "mode" passes the 0x10 check and has bit
        // 0x04 clear.
        const int32_t mode = preset->getParamInt("mode", 25);
        EXPECT_EQ(mode & 0xF0, 0x10);
        // PROJ names a convention only where there are rotations; a pure translation has none and
        // therefore requires the bit to be clear.
        const bool coordinateFrame = definition.find("+convention=coordinate_frame") != std::string::npos;
        // The two conventions give the rotations opposite signs, so a wrong bit would rotate the
        // wrong way even with correct figures.
        EXPECT_EQ((mode & 0x04) != 0, coordinateFrame) << definition;
        // Pairs the catalogue's attribute names with PROJ's. The values are compared without
        // tolerance, so a parameter rounded in the catalogue fails.
        const char* const names[][2] = {{"dx", "x"},  {"dy", "y"},  {"dz", "z"}, {"ex", "rx"},
                                        {"ey", "ry"}, {"ez", "rz"}, {"m", "s"}};
        for (const auto& [ours, theirs] : names)
            EXPECT_EQ(preset->getParamFloat(ours, 0), value(theirs)) << ours << " in " << definition;
    }
}

TEST(GeoKoordsServerTest, PlanSystemChoicesFollowDocumentOrder) {
    TGeoCatalogueScope scope(kSmallCatalogue);
    TGeoKoordsServer* server = TGeoKoordsServer::getGeoKoordsServer();
    // The old content must disappear, as the method replaces the text and does not append.
    std::string choices = "old";
    TGeoKoordsEntries data;
    server->addPlanSystemsTo(choices, data);
    // The expected lines are the translation keys themselves, because resourceText returns these
    // keys unchanged.
    EXPECT_EQ(choices, "T_A\nT_B\nT_C");
    // Reuses the filled outputs: without clearing, two more lines would follow the first three. A
    // and B have no "target" attribute and stay in, because absent counts as true.
    server->addPlanSystemsTo(choices, data, true);
    EXPECT_EQ(choices, "T_A\nT_B") << "C is no target system";
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(TGeoKoordsServer::getPlanSystemIndex(data, "B"), 1);
    EXPECT_EQ(TGeoKoordsServer::getPlanSystemIndex(data, "A"), 0);
    EXPECT_EQ(TGeoKoordsServer::getPlanSystemIndex(data, "missing"), 0);
    EXPECT_EQ(TGeoKoordsServer::tryGetPlanSystemName(data, 1), "B");
    EXPECT_EQ(TGeoKoordsServer::tryGetPlanSystemDatum(data, 0), "DHDN");
    EXPECT_EQ(TGeoKoordsServer::tryGetPlanSystemLH(data, 1), 12);
    EXPECT_EQ(TGeoKoordsServer::tryGetPlanSystemBH(data, 0), 1.5);
    EXPECT_EQ(TGeoKoordsServer::tryGetPlanSystemBH(data, 1), 0) << "missing attribute reads 0";
    for (int32_t outside : {-1, 2}) {
        EXPECT_EQ(TGeoKoordsServer::tryGetPlanSystemName(data, outside), "");
        EXPECT_EQ(TGeoKoordsServer::tryGetPlanSystemLH(data, outside), 0);
    }
}

TEST(GeoKoordsServerTest, HelmertChoicesOfferOnlyPresetsToETRS89OrWGS84) {
    TGeoCatalogueScope scope(kSmallCatalogue);
    TGeoKoordsServer* server = TGeoKoordsServer::getGeoKoordsServer();
    std::string choices;
    TGeoKoordsEntries data;
    // Of the four presets, toMGI drops out by its target and fromMGI by its source. The other two
    // stay in document order, not sorted by accuracy.
    server->addHelmertPresetsTo("DHDN", choices, data);
    EXPECT_EQ(choices, resourceText(TEXT_HELMERT_NONE) + "\n" +
                           resourceText(TEXT_HELMERT_CHOICE, {"T_toWGS", "3 m"}) + "\n" +
                           resourceText(TEXT_HELMERT_CHOICE, {"T_toETRS", "0.1 m"}));
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(data[0], nullptr);
    // The entries are {null, toWGS, toETRS}: vector index 2 is position 3.
    EXPECT_EQ(TGeoKoordsServer::getHelmertPresetIndex(data, "toETRS"), 3);
    EXPECT_EQ(TGeoKoordsServer::getHelmertPresetIndex(data, "toMGI"), 0) << "never offered";
    EXPECT_EQ(TGeoKoordsServer::tryGetHelmertPresetName(data, 2), "toWGS");
    EXPECT_EQ(TGeoKoordsServer::tryGetHelmertPresetName(data, 1), "") << "the 'none' line";
    // Position 4 becomes vector index 3, one past the last entry.
    EXPECT_EQ(TGeoKoordsServer::tryGetHelmertPresetName(data, 4), "");

    // A datum without presets: only the "none" line.
    server->addHelmertPresetsTo("CH1903+", choices, data);
    // The presets of the earlier call must be gone from both outputs.
    EXPECT_EQ(choices, resourceText(TEXT_HELMERT_NONE));
    EXPECT_EQ(data, TGeoKoordsEntries{nullptr});
}

TEST(GeoKoordsServerTest, ProgramPresetsLeadToWGS84) {
    TGeoCatalogueScope scope;
    TGeoKoordsServer* server = TGeoKoordsServer::getGeoKoordsServer();
    for (const char* datum : {"DHDN", "MGI", "CH1903+", "ETRS89"}) {
        SCOPED_TRACE(datum);
        std::string choices;
        TGeoKoordsEntries data;
        server->addHelmertPresetsTo(datum, choices, data);
        bool toWGS84 = false;
        // The first entry is the null of the "none" line, so the pointer is tested before the
        // attribute is read. A datum without presets leaves only that entry, and the flag stays
        // false.
        for (const TXMLTag* entry : data)
            toWGS84 = toWGS84 || (entry && entry->getParam("datumtarget") == "WGS84");
        EXPECT_TRUE(toWGS84);
    }
}

TEST(GeoKoordsServerTest, DisplayTextsGoThroughTheTextTable) {
    TGeoCatalogueScope scope(kSmallCatalogue);
    TGeoKoordsServer* server = TGeoKoordsServer::getGeoKoordsServer();
    EXPECT_EQ(server->getPlanSystemInfo("A"), "T_A");
    EXPECT_EQ(server->getDatumInfo("DHDN"), "T_DHDN");
    EXPECT_EQ(server->getHelmertPresetInfo("toMGI"), "T_toMGI");
    // The name forms log every miss, so an empty log proves that all three names were found.
    EXPECT_TRUE(scope.log.lines.empty());
    // The plan systems refer to a projection P, but this catalogue has no projection list. The
    // catalogue itself is valid, so the miss is logged, unlike in the test of the failed load.
    EXPECT_EQ(server->getProjectionInfo("P"), "");
    EXPECT_EQ(scope.log.lines.size(), 1u) << "the name form logs a missing entry";

    // The texts are the program's: keys and numbers with their parameters, as resourceText
    // gives them.
    EXPECT_EQ(server->getPlanSystemInfo(server->getPlanSystem("B", false)), resourceText("T_B"));
    // Still one line: the form that takes an entry makes no look-up and adds nothing to the log.
    ASSERT_EQ(scope.log.lines.size(), 1u);
    EXPECT_EQ(scope.log.lines[0].second, resourceText(TEXT_MISSING_PROJECTION, {"P"}));
}

} // namespace
} // namespace vx
