/*
 * Checks which catalogue entries the factory turns into projections, which it refuses and with
 * what log messages, and what the finished projections write and convert. Refusals and aliases run
 * on kFactoryCatalogue, whose plan systems each point at a different kind of good or bad
 * projection; the other tests use the program's own catalogue. A TGeoCatalogueScope must be open
 * before createProjection is called, because the factory reads the shared server, and its log
 * shows what was reported. The well-known text of every plan system is also compared with PROJ's
 * definition through a Python script.
 */
#include "geodesy/projections/UProjectionFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "GeoTestCatalogue.h"
#include "core/UXMLTag.h"
#include "geodesy/projections/UProjectionMercator.h"
#include "geodesy/projections/UProjectionObliqueMercatorLV95.h"
#include "geodesy/projections/UProjectionSoldner.h"
#include "geodesy/transform/USystem.h"
#include "resources/UResourceHooks.h"

namespace vx {
namespace {

using test::TGeoCatalogueScope;

// Plan systems over projections of every kind the factory must refuse or accept.
const char* const kFactoryCatalogue = R"(<geokoords>
  <ellipsoids><ellipsoid name="Bessel"><data a="6377397.155" b="6356078.962818189"/></ellipsoid></ellipsoids>
  <datums><datum name="D" ellipsoid="Bessel"/></datums>
  <projections>
    <projection name="TM" type="TProjectionMercator" mh="1" dm="3" kr="500000" lh0="9"><epsg>PROJECTION["TM"]</epsg></projection>
    <projection name="Odd" type="TProjectionLambert"/>
    <projection name="NotAProjection" type="TGeoKoordsServer"/>
    <projection name="Bare" type="TProjectionSimpleEllipsoid"/>
    <projection name="Abstract" type="TProjectionMap"/>
    <projection name="Lower" type="tprojectionmercator" mh="1" dm="3" kr="500000" lh0="9"/>
  </projections>
  <plansystems>
    <plansystem name="Good" datum="D" projection="TM"><epsg>"Good grid"</epsg></plansystem>
    <plansystem name="Odd" datum="D" projection="Odd"/>
    <plansystem name="NotAProjection" datum="D" projection="NotAProjection"/>
    <plansystem name="Bare" datum="D" projection="Bare"/>
    <plansystem name="Abstract" datum="D" projection="Abstract"/>
    <plansystem name="Lower" datum="D" projection="Lower"/>
    <plansystem name="Orphan" datum="D" projection="Gone"/>
    <plansystem name="Adrift" datum="Gone" projection="TM"/>
  </plansystems>
  <aliases><alias name="Nice" target="Good"/><alias name="Dangling" target="Gone"/></aliases>
</geokoords>)";

// Keeps the message texts in the order they were logged and drops the severity, which the refusal
// test checks separately.
std::vector<std::string> loggedTexts(const test::TRecordingGeoLog& Alog) {
    std::vector<std::string> texts;
    for (const auto& line : Alog.lines)
        texts.push_back(line.second);
    return texts;
}

TEST(ProjectionFactoryTest, EachProjectionTypeMakesItsClass) {
    TGeoCatalogueScope scope;
    // The temporary pointer owns the projection until the end of the statement, which is long
    // enough for a cast that is only compared with null.
    EXPECT_NE(dynamic_cast<TProjectionMercator*>(createProjection("DHDN GK3", 0, 0, false).get()), nullptr);
    EXPECT_NE(dynamic_cast<TProjectionSoldner*>(createProjection("DHDN Soldner Berlin", 0, 0, false).get()),
              nullptr);
    EXPECT_NE(
        dynamic_cast<TProjectionObliqueMercatorLV95*>(createProjection("CH1903+ LV95", 0, 0, false).get()),
        nullptr);
    // The default plan system, as the project falls back to it.
    auto fallback = createProjection("WGS84", 9, 0, false);
    // Without this stop a refused plan system would be dereferenced in the lines below.
    ASSERT_NE(fallback, nullptr);
    EXPECT_TRUE(fallback->getValid());
    // The answer comes from the default flag of the catalogue's ellipsoid, not from the name
    // WGS84.
    EXPECT_TRUE(fallback->isWGS84());
    EXPECT_EQ(fallback->m_plan, "WGS84");
    EXPECT_TRUE(scope.log.lines.empty());
}

TEST(ProjectionFactoryTest, PlanSystemSettingGivesItsMeridianOnlyWhenItsOwn) {
    TGeoCatalogueScope scope(kFactoryCatalogue);
    // Nice is an alias of Good, so this also takes the TSystem overload through the alias step.
    // Meridian 12 differs from the projection's lh0 of 9, which makes it visible which of the two
    // was used.
    TSystem system("Nice", 12, 0);
    system.m_ownlb = true;
    auto own = createProjection(system);
    auto* mercator = dynamic_cast<TProjectionMercator*>(own.get());
    ASSERT_NE(mercator, nullptr);
    EXPECT_EQ(mercator->m_plan, "Good");
    EXPECT_EQ(mercator->m_lh, 12);
    // The setting still holds 12; with the flag off that value must be ignored in favour of 9.
    system.m_ownlb = false;
    auto byDefault = createProjection(system);
    mercator = dynamic_cast<TProjectionMercator*>(byDefault.get());
    ASSERT_NE(mercator, nullptr);
    EXPECT_EQ(mercator->m_lh, 9); // the projection's own meridian
}

TEST(ProjectionFactoryTest, AliasGivesTheTargetPlanSystem) {
    TGeoCatalogueScope scope(kFactoryCatalogue);
    auto projection = createProjection("Nice", 0, 0, false);
    ASSERT_NE(projection, nullptr);
    EXPECT_TRUE(projection->getValid());
    // The object carries the target's name, so nothing in m_plan tells that it was requested
    // through an alias.
    EXPECT_EQ(projection->m_plan, "Good");
    EXPECT_EQ(projection->getProjection(), "TM");
    EXPECT_EQ(projection->getDatum(), "D");
    EXPECT_TRUE(scope.log.lines.empty());

    // And in the program's catalogue.
    TGeoCatalogueScope program;
    // A second scope is open inside the first, so this lookup goes to the program's catalogue and
    // no longer to kFactoryCatalogue.
    auto lv95 = createProjection("LV95", 0, 0, false);
    ASSERT_NE(lv95, nullptr);
    EXPECT_EQ(lv95->m_plan, "CH1903+ LV95");
    EXPECT_TRUE(lv95->getValid());
}

TEST(ProjectionFactoryTest, RefusalsAreLoggedWithThePlanSystemName) {
    TGeoCatalogueScope scope(kFactoryCatalogue);
    struct TCase {
        const char* plansystem;
        std::vector<std::string> logged;
    };
    // Each refusal names the plan system that was asked for, even where an alias led on to another
    // name, as with Dangling. Orphan logs two messages: first the projection lookup reports the
    // missing Gone, then the factory reports Orphan.
    const TCase cases[] = {
        {"Odd", {resourceText("IDS_app_lagesys_err", {"Odd"})}},
        {"NotAProjection", {resourceText("IDS_app_lagesys_err", {"NotAProjection"})}},
        {"Bare", {resourceText("IDS_app_lagesys_err", {"Bare"})}},
        // The class registry knows the abstract map projection and names in any case; the
        // catalogue may name only a map projection that can be made, in its exact spelling.
        {"Abstract", {resourceText("IDS_app_lagesys_err", {"Abstract"})}},
        {"Lower", {resourceText("IDS_app_lagesys_err", {"Lower"})}},
        {"Missing", {resourceText("IDS_app_lagesys_err", {"Missing"})}},
        {"Dangling", {resourceText("IDS_app_lagesys_err", {"Dangling"})}},
        {"Orphan", {resourceText(197591460, {"Gone"}), resourceText("IDS_app_lagesys_err", {"Orphan"})}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.plansystem);
        scope.log.lines.clear();
        // A meridian of the caller's own makes no difference: the refusal comes before
        // defineProjection would look at it.
        EXPECT_EQ(createProjection(c.plansystem, 9, 0, true), nullptr);
        EXPECT_EQ(loggedTexts(scope.log), c.logged);
        for (const auto& line : scope.log.lines)
            EXPECT_EQ(line.first, PROCESSLOG_ERROR);
    }

    // A projection whose datum is missing is still handed out, invalid.
    scope.log.lines.clear();
    // Adrift has a usable projection type, so the object is made, and the failure appears only
    // when its datum Gone is looked up.
    auto adrift = createProjection("Adrift", 0, 0, false);
    ASSERT_NE(adrift, nullptr);
    EXPECT_FALSE(adrift->getValid());
    // One message, from the datum lookup. The factory adds none of its own, because its result is
    // not null.
    EXPECT_EQ(loggedTexts(scope.log), std::vector<std::string>{resourceText(197591464, {"Gone"})});

    // Without a catalogue nothing is made.
    TGeoKoordsServer::shutDown();
    TGeoKoordsServer::setLoader(nullptr);
    scope.log.lines.clear();
    // With an invalid server all lookups are skipped, yet the error is still logged, since the log
    // is reached without a valid catalogue. A datum defined on its own stays silent in the same
    // situation.
    EXPECT_EQ(createProjection("Good", 0, 0, false), nullptr);
    EXPECT_EQ(loggedTexts(scope.log),
              std::vector<std::string>{resourceText("IDS_app_lagesys_err", {"Good"})});
}

TEST(ProjectionFactoryTest, WriteEPSGWrapsTheFragmentsWithoutLineEnd) {
    TGeoCatalogueScope scope(kFactoryCatalogue);
    test::TTempDir folder;
    // Good and its projection TM have an EPSG fragment and datum D has none, so the text shows
    // both filled fields and an empty one.
    auto projection = createProjection("Good", 0, 0, false);
    ASSERT_NE(projection, nullptr);
    const std::string path = folder.file("good.prj");
    ASSERT_TRUE(projection->writeEPSG(path));
    // The datum has no fragment: its field stays empty.
    EXPECT_EQ(test::readFile(path), "PROJCS[\"Good grid\",,PROJECTION[\"TM\"]]");
    // Written anew each time.
    ASSERT_TRUE(projection->writeEPSG(path));
    // The same content after a second write shows that the file is replaced and not extended.
    EXPECT_EQ(test::readFile(path), "PROJCS[\"Good grid\",,PROJECTION[\"TM\"]]");
    // The folders in the path do not exist and are not created, so writing reports failure.
    EXPECT_FALSE(projection->writeEPSG(folder.file("missing/folder/x.prj")));
}

// Reads our projection files and PROJ's definitions of the EPSG codes with projinfo and
// prints one line per pair: "OK name" or "DIFF name: what differs".
const char* const kCompareWKT = R"(import json, subprocess, sys

def crs(text):
    out = subprocess.run(["projinfo", "-q", "-o", "PROJJSON", text], capture_output=True, text=True)
    if out.returncode != 0 or not out.stdout.strip():
        return None
    return json.loads(out.stdout)

def datum(base):
    d = base.get("datum") or base.get("datum_ensemble")
    return d["name"].replace(" ensemble", ""), d["ellipsoid"]

args = sys.argv[1:]
for i in range(0, len(args), 4):
    name, path, code, easting = args[i:i + 4]
    ours = crs(open(path, encoding="latin-1").read())
    theirs = crs("EPSG:" + code)
    if ours is None:
        print("DIFF %s: projinfo refused our text" % name)
        continue
    diffs = []
    if ours["conversion"]["method"]["name"] != theirs["conversion"]["method"]["name"]:
        diffs.append("method %s vs %s" % (ours["conversion"]["method"]["name"], theirs["conversion"]["method"]["name"]))
    (dn1, el1), (dn2, el2) = datum(ours["base_crs"]), datum(theirs["base_crs"])
    if dn1 != dn2:
        diffs.append("datum %s vs %s" % (dn1, dn2))
    if abs(el1["semi_major_axis"] - el2["semi_major_axis"]) > 1e-6 or abs(el1["inverse_flattening"] - el2["inverse_flattening"]) > 1e-9:
        diffs.append("ellipsoid")
    p1 = {p["name"]: p["value"] for p in ours["conversion"]["parameters"]}
    p2 = {p["name"]: p["value"] for p in theirs["conversion"]["parameters"]}
    if easting != "-":
        p2["False easting"] = float(easting)
    if p1.keys() != p2.keys():
        diffs.append("parameters %s vs %s" % (sorted(p1), sorted(p2)))
    else:
        diffs += ["%s %r vs %r" % (k, p1[k], p2[k]) for k in p1 if abs(p1[k] - p2[k]) > 1e-9 * max(1, abs(p2[k]))]
    print(("DIFF %s: %s" % (name, "; ".join(diffs))) if diffs else "OK " + name)
)";

// Writes one file per plan system and lets kCompareWKT compare them all with PROJ in a single run.
// The script compares method, datum name, ellipsoid and parameters. Parameters may differ by 1e-9
// of their size, so a false easting of 500000 has a tolerance of 0.0005, while values below 1 get
// 1e-9 itself.
TEST(ProjectionFactoryTest, WellKnownTextOfEverySystemNamesPROJsProjectionAndDatum) {
    TGeoCatalogueScope scope;
    TGeoKoordsServer* server = TGeoKoordsServer::getGeoKoordsServer();
    test::TTempDir folder;
    std::vector<std::string> arguments;
    std::string expected;
    // Adds the four arguments the script reads per system and the line it should print for it. An
    // easting of "-" keeps PROJ's false easting; any other value replaces it before the
    // comparison.
    auto add = [&](const std::string& Aname, const TProjectionInterface& Aprojection, int32_t Acode,
                   const std::string& Aeasting) {
        // The argument count grows by four with each system, giving 0.prj, 4.prj, 8.prj and so on.
        // File names thus stay unique and free of whatever characters a plan system name contains.
        const std::string path = folder.file(std::to_string(arguments.size()) + ".prj");
        // A failure here leaves only the lambda. The system is then absent from both the arguments
        // and the expected text, and the test has already failed.
        ASSERT_TRUE(Aprojection.writeEPSG(path));
        arguments.insert(arguments.end(), {Aname, path, std::to_string(Acode), Aeasting});
        expected += "OK " + Aname + "\n";
    };

    const TXMLTag* plansystems = server->getPlanSystems();
    for (int32_t i = 0; i < plansystems->getChildCount(); ++i) {
        const TXMLTag* entry = plansystems->getChildAt(i);
        // The list may hold other elements besides plan systems; they have no projection to
        // create.
        if (entry->m_tagid != "plansystem")
            continue;
        const std::string name = entry->getParam("name");
        SCOPED_TRACE(name);
        auto projection = createProjection(name, 0, 0, false);
        ASSERT_NE(projection, nullptr);
        // createProjection gets no meridian of its own and falls back to the defaults, but the
        // code lookup has to be told them.
        const double lh = entry->getParamFloat("lh_default", 0);
        const double bh = entry->getParamFloat("bh_default", 0);
        int32_t code = 0;
        std::string info;
        // A grid without zone prefix has no code of its own: it is the prefixed grid with
        // the plain false easting.
        const std::string suffix = " no prefix";
        // The length must exceed the suffix, so that cutting it off leaves a name. "X no prefix"
        // is looked up as "X" and compared with a false easting of 500000.
        const bool plain = name.size() > suffix.size() && name.ends_with(suffix);
        ASSERT_TRUE(server->getEPSGCode(plain ? name.substr(0, name.size() - suffix.size()) : name, lh, bh,
                                        code, info));
        add(name, *projection, code, plain ? "500000" : "-");
    }
    // The default plan system follows the central meridian it is given.
    for (const auto& [lh, code] : {std::pair{3.0, 32631}, std::pair{15.0, 32633}}) {
        // The UTM zone follows from the meridian as (lh + 183) / 6: 3 gives zone 31 and 15 gives
        // zone 33, the last two digits of the expected codes.
        auto wgs84 = createProjection("WGS84", lh, 0, true);
        ASSERT_NE(wgs84, nullptr);
        add("WGS84 at " + std::to_string(code), *wgs84, code, "-");
    }
    // Comparing the whole output at once also checks number and order of the lines, and a failure
    // shows each DIFF line with its reasons.
    EXPECT_EQ(test::runPython(kCompareWKT, arguments), expected);
}

TEST(ProjectionFactoryTest, MeridianAndZoneAreFilledIntoTheText) {
    TGeoCatalogueScope scope;
    // The meridian 12.25 is deliberately not a multiple of 3, so the text must show both the exact
    // meridian and the zone derived from it.
    auto gk = createProjection("DHDN GK3", 12.25, 0, true);
    ASSERT_NE(gk, nullptr);
    std::string text;
    gk->getMetadata(text);
    // A dollar sign left in the text would be a placeholder that was not filled in.
    EXPECT_EQ(text.find("$"), std::string::npos) << text;
    // 12.25 / 3 is about 4.08, which belongs to zone 4. The zone number also leads the false
    // easting below: 4 × 1000000 + 500000 = 4500000.
    EXPECT_NE(text.find("\"DHDN / 3-degree Gauss-Kruger zone 4\""), std::string::npos) << text;
    EXPECT_NE(text.find("PARAMETER[\"central_meridian\",12.25]"), std::string::npos) << text;
    EXPECT_NE(text.find("PARAMETER[\"false_easting\",4500000]"), std::string::npos) << text;
}

// Latitudes beyond the poles, absurd longitudes and non-finite values are no points on the
// ellipsoid: no projection turns them into plane coordinates.
TEST(ProjectionFactoryTest, EveryProjectionRefusesWhatIsNoGeographicPoint) {
    TGeoCatalogueScope scope;
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    struct TCase {
        double lat, lon;
    };
    // The list mixes values just past the pole, such as 90.5, with huge and non-finite ones. NaN
    // matters on its own: every ordered comparison with it is false, so a test like lat > 90 alone
    // would let it through.
    const TCase refused[] = {{nan, 9},   {50, nan},   {90.5, 9}, {-91, 9},   {1e10, 9},
                             {50, 1e10}, {50, -1e10}, {inf, 9},  {50, -inf}, {nan, nan}};
    for (const char* plansystem : {"ETRS89 UTM32", "DHDN GK3", "DHDN Soldner Berlin", "CH1903+ LV95"}) {
        std::unique_ptr<TProjectionInterface> projection = createProjection(plansystem, 0, 0, false);
        // Validity comes first, since an undefined projection could refuse the points for the
        // wrong reason.
        ASSERT_TRUE(projection && projection->getValid()) << plansystem;
        for (const TCase& c : refused) {
            TFloat2d at{};
            EXPECT_FALSE(projection->calcxy(c.lat, c.lon, at)) << plansystem << ": " << c.lat << " " << c.lon;
        }
        // The same projection still converts its own area.
        TFloat2d at{};
        // One ordinary point serves all four systems. Without it, a calcxy that refused everything
        // would pass the loop above.
        EXPECT_TRUE(projection->calcxy(47, 8, at)) << plansystem;
    }
}

} // namespace
} // namespace vx
