/*
 * Checks the transformation's defaults, change marks, use counts, copying, XML forms and the
 * transformers it makes. The helpers fetch entries from the process-wide data server and take an
 * extra use on them, so entries outlive the transforms that let go of them. Because that store is
 * shared by the tests, use counts are compared with a starting value read in the test, not with
 * fixed numbers. Several tests run tables of cases, each on a fresh transform, so that no case
 * inherits the state of the one before.
 */
#include "project/UvxPMTransform.h"

#include <gtest/gtest.h>

#include <limits>

#include "GeoTestCatalogue.h"
#include "ProjectTestSupport.h"
#include "TestSupport.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "geodesy/transform/UTransformer.h"
#include "project/UvxPMProject.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

using namespace vx;

namespace {

TvxPMTransformDataServer& server() {
    return TvxPMTransformDataServer::global();
}

// The shared entries a test keeps hold one use of the test's own, so that no transform
// letting go of them takes them out of the store while the test still points at them.
template <class T>
T* kept(T* Aentry) {
    // This use is not given back, so each call raises the entry's count by one for the rest of the
    // run.
    Aentry->use();
    return Aentry;
}

// Only Adx varies, so two calls with the same value describe the same set, and different values
// describe different ones.
TvxPMHelmert* someHelmert(double Adx) {
    return kept(
        server().getHelmert(HELMERT_DEFAULT_MODE, Adx, 73.7, 418.2, 0.202, 0.045, -2.455, 6.7, false));
}

// One point pair with a pure shift in x: for Ashift 5 the point (10, 20) goes to (15, 20). Maps
// made with 5 and 7 therefore have different content, which the comparison test relies on.
TvxPMMap* someMap(double Ashift) {
    const TFloat2d zero{};
    return kept(server().getMap(MAP_SHIFT, makeFloat2d(10, 20), zero, zero, makeFloat2d(10 + Ashift, 20),
                                zero, zero));
}

TvxPMNTv2* someGrid() {
    auto own = std::make_unique<TvxPMNTv2>();
    own->m_name = "DHDN ETRS89";
    own->m_source = "BETA2007";
    return kept(server().getNTv2(own));
}

// The element a transform writes, as a document text (children and attributes only).
std::string written(TvxPMTransform& Atransform) {
    // save clears the changed mark of Atransform, so a test that wants to look at the mark has to
    // do so before calling this.
    TXMLFile fxml;
    auto root = std::make_unique<TXMLTag>("transform");
    Atransform.save(*root);
    fxml.setRoot(std::move(root));
    return fxml.writeToString();
}

std::unique_ptr<TXMLTag> element(const std::string& Atext) {
    TXMLFile fxml;
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns one. The text is added to the message to show which document failed.
    EXPECT_TRUE(fxml.loadFromString(Atext)) << Atext;
    return fxml.ownRoot();
}

} // namespace

TEST(ImportTransform, AFreshOneHoldsTheDefaultsAndReportsChanged) {
    TvxPMTransform transform;
    EXPECT_TRUE(transform.getChanged());
    EXPECT_EQ(transform.getMode(), TRANSFORM_MODE_NONE);
    EXPECT_EQ(transform.getHeightmode(), 0);
    // ASSERT stops the test here, since the next line dereferences the pointer.
    ASSERT_NE(transform.getSourceSystem(), nullptr);
    EXPECT_TRUE(transform.getSourceSystem()->isEqual("WGS84", 9, 0));
    EXPECT_EQ(transform.getMap(), nullptr);
    EXPECT_EQ(transform.getSourceHelmert(), nullptr);
    EXPECT_EQ(transform.getNTv2(), nullptr);
    // The values are already the defaults, so what reset changes is the mark that the constructor
    // left behind.
    transform.reset();
    EXPECT_FALSE(transform.getChanged());
}

TEST(ImportTransform, SettersMarkOnlyRealChanges) {
    // Every comparison with NaN is false, so the NaN case shows that the setter tests for "not
    // within the tolerance" and not for "beyond the tolerance".
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TvxPMHelmert* helmert = someHelmert(598.1);
    TvxPMMap* map = someMap(5);
    TvxPMNTv2* grid = someGrid();
    struct TCase {
        const char* what;
        std::function<void(TvxPMTransform&)> set;
        bool changed;
    } cases[] = {
        {"same mode", [](TvxPMTransform& t) { t.setMode(0); }, false},
        {"other mode", [](TvxPMTransform& t) { t.setMode(2); }, true},
        {"same height mode", [](TvxPMTransform& t) { t.setHeightmode(0); }, false},
        {"height delta within 1e-9", [](TvxPMTransform& t) { t.setHeightdelta(1e-9); }, false},
        {"height delta beyond 1e-8", [](TvxPMTransform& t) { t.setHeightdelta(2e-8); }, true},
        {"height delta NaN", [&](TvxPMTransform& t) { t.setHeightdelta(nan); }, true},
        {"same source system", [](TvxPMTransform& t) { t.setSourceSystem(t.getSourceSystem()); }, false},
        {"no map again", [](TvxPMTransform& t) { t.setMap(nullptr); }, false},
        {"a map", [&](TvxPMTransform& t) { t.setMap(map); }, true},
        {"a Helmert set", [&](TvxPMTransform& t) { t.setSourceHelmert(helmert); }, true},
        {"a grid", [&](TvxPMTransform& t) { t.setNTv2(grid); }, true},
        {"inverse references",
         [&](TvxPMTransform& t) {
             t.setSourceHelmertInv(helmert);
             t.setNTv2Inv(grid);
         },
         false},
    };
    for (const TCase& c : cases) {
        TvxPMTransform transform;
        // A new transform reports changed, so without this reset the cases that expect no change
        // would fail, and the others would pass without their setter doing anything.
        transform.reset();
        c.set(transform);
        EXPECT_EQ(transform.getChanged(), c.changed) << c.what;
    }
}

TEST(ImportTransform, ModesDropTheReferenceTheyDoNotUseAndUsesAreCounted) {
    TvxPMHelmert* helmert = someHelmert(600.5);
    TvxPMNTv2* grid = someGrid();
    // Both counts are read after the helpers have added the test's own use. All later checks are
    // relative to them: one more while the transform holds the entry, the same again once it has
    // let go.
    const int32_t helmertUses = helmert->m_use;
    const int32_t gridUses = grid->m_use;
    {
        TvxPMTransform transform;
        transform.setSourceHelmert(helmert);
        transform.setNTv2(grid);
        EXPECT_EQ(helmert->m_use, helmertUses + 1);
        EXPECT_EQ(grid->m_use, gridUses + 1);
        transform.setMode(TRANSFORM_MODE_HELMERT); // drops the grid
        EXPECT_EQ(transform.getNTv2(), nullptr);
        EXPECT_EQ(transform.getSourceHelmert(), helmert);
        EXPECT_EQ(grid->m_use, gridUses);
        // Setting a grid in Helmert mode is allowed; references are dropped when the mode changes,
        // not when they are set. For a moment the transform holds both, which lets the next line
        // show that the other one goes.
        transform.setNTv2(grid);
        transform.setMode(TRANSFORM_MODE_NTV2); // keeps the grid, drops the set
        EXPECT_EQ(transform.getNTv2(), grid);
        EXPECT_EQ(transform.getSourceHelmert(), nullptr);
        EXPECT_EQ(helmert->m_use, helmertUses);
        // An inverse reference counts as a use like any other, although it does not mark the
        // object changed.
        transform.setSourceHelmertInv(helmert);
        EXPECT_EQ(helmert->m_use, helmertUses + 1);
        transform.reset(); // every reference goes, inverse ones included
        EXPECT_EQ(grid->m_use, gridUses);
        EXPECT_EQ(helmert->m_use, helmertUses);
    }
}

TEST(ImportTransform, CopiesAreEqualAndOneSidedReferencesDoNotCount) {
    TvxPMTransform source;
    source.setMode(TRANSFORM_MODE_HELMERT);
    source.setSourceHelmert(someHelmert(598.1));
    source.setMap(someMap(5));
    source.setHeightmode(1);
    source.setHeightdelta(12.25);
    source.setSourceSystem(server().getSystem("DHDN GK3", 9, 0));
    std::unique_ptr<TvxPMTransform> copy;
    {
        // clone expects its caller to hold the read lock of the object being copied.
        TReadGuard guard(source);
        copy = source.clone();
    }
    EXPECT_TRUE(copy->isEqual(source));
    // Compares pointers, not content: the copy has to share the entry of the data server.
    EXPECT_EQ(copy->getSourceHelmert(), source.getSourceHelmert());
    EXPECT_EQ(copy->getMap(), source.getMap());
    EXPECT_EQ(copy->getHeightdelta(), 12.25);

    copy->setMap(nullptr); // a map on one side only
    EXPECT_TRUE(copy->isEqual(source));
    copy->setMap(someMap(7)); // maps on both sides that differ
    EXPECT_FALSE(copy->isEqual(source));
    // With the maps the same again, the height shift is the one difference left: 12.25 against
    // 12.26 is far beyond the tolerance of 1e-8.
    copy->setMap(source.getMap());
    copy->setHeightdelta(12.26);
    EXPECT_FALSE(copy->isEqual(source));
}

TEST(ImportTransform, XmlRoundTripAndTheOlderForms) {
    {
        TvxPMTransform transform;
        // A fresh transform has both modes at 0 and no shift, all left out as defaults, and it
        // holds no map, set or grid. That leaves one child and no attributes.
        const std::string text = written(transform);
        // Only the source system, and that without its default values.
        auto tag = element(text);
        EXPECT_EQ(tag->getParamCount(), 0) << text;
        ASSERT_EQ(tag->getChildCount(), 1) << text;
        EXPECT_EQ(tag->getChildAt(0)->m_tagid, "sourcesystem");
    }
    TvxPMTransform full;
    full.setMode(TRANSFORM_MODE_HELMERT);
    full.setSourceHelmert(someHelmert(598.1));
    full.setMap(someMap(5));
    full.setHeightmode(1);
    // -3.125 has an exact binary form, so the round trip does not depend on how the text is
    // rounded. The sign shows that a negative shift is kept as well.
    full.setHeightdelta(-3.125);
    full.setSourceSystem(server().getSystem("DHDN GK3", 9, 0));
    TvxPMTransform back;
    back.load(*element(written(full)));
    // The setters called by load change a lot here, so this checks that load clears the mark at
    // its end.
    EXPECT_FALSE(back.getChanged());
    EXPECT_TRUE(back.isEqual(full));
    EXPECT_EQ(back.getSourceHelmert(), full.getSourceHelmert()); // the shared entry is found again
    EXPECT_EQ(back.getMap(), full.getMap());
    // isEqual passes over a reference that one side lacks, so a map lost in loading would go
    // unnoticed there. Comparing the texts catches it.
    EXPECT_EQ(written(back), written(full));

    struct TOlder {
        const char* xml;
        const char* plansystem;
        double lh;
        double bh;
    } older[] = {
        {"<transform sourcelh=\"12\"/>", "WGS84", 12, 0},
        {"<transform sourcelpsystem=\"DHDN GK4\" sourcelh=\"12\" sourcebh=\"1\"/>", "DHDN GK4", 12, 1},
        {"<transform sourcelpsystem=\"DHDN GK2\"/>", "DHDN GK2", 9, 0},
        {"<transform/>", "WGS84", 9, 0},
    };
    for (const TOlder& o : older) {
        TvxPMTransform transform;
        // The map is there to be removed: none of these elements has a map child, and load must
        // not leave the old one in place.
        transform.setMap(someMap(5));
        transform.load(*element(o.xml));
        ASSERT_NE(transform.getSourceSystem(), nullptr);
        EXPECT_TRUE(transform.getSourceSystem()->isEqual(o.plansystem, o.lh, o.bh)) << o.xml;
        EXPECT_EQ(transform.getMap(), nullptr) << o.xml;
        EXPECT_EQ(transform.getMode(), 0);
    }
}

TEST(ImportTransform, TheTransformerLogsAMissingDatumChange) {
    test::TGeoCatalogueScope catalogue;
    test::TEngineLogScope logScope;
    // The transformation finds the target in the project it is made for, not the process's.
    TvxPMProject project;
    struct TCase {
        const char* source;
        const char* target;
        int32_t mode;
        bool targetHelmert;
        std::vector<int32_t> logged; // error lines, by their text numbers
    } cases[] = {
        {"WGS84", "WGS84", 0, false, {}},
        {"DHDN GK3", "WGS84", 0, false, {TEXT_TRANSFORM_NO_SOURCE_DATUM}},
        {"DHDN GK3", "WGS84", 2, false, {}},
        {"WGS84", "DHDN GK3", 0, false, {TEXT_TRANSFORM_NO_TARGET_HELMERT}},
        {"WGS84", "DHDN GK3", 0, true, {}},
        {"DHDN GK3", "DHDN GK4", 0, false, {}}, // one datum: nothing to change
    };
    for (const TCase& c : cases) {
        // The first letter picks the second argument: WGS84 targets get 9 and the DHDN ones 12.
        project.setTargetSystem(server().getSystem(c.target, c.target[0] == 'W' ? 9 : 12, 0));
        project.setTargetHelmert(c.targetHelmert ? someHelmert(598.1) : nullptr);
        // The transform keeps a plain pointer to the project, so the project is declared outside
        // the loop and outlives every transform.
        TvxPMTransform transform(&project);
        transform.setSourceSystem(server().getSystem(c.source, 9, 0));
        transform.setMode(c.mode);
        if (c.mode == TRANSFORM_MODE_HELMERT)
            transform.setSourceHelmert(someHelmert(598.1));
        // Cleared just before the call under test, so that lines from earlier cases do not count.
        logScope.log().lines.clear();
        std::unique_ptr<TTransformerInterface> transformer;
        // The result is not checked here. The transformer must exist in every case, also where a
        // datum change is missing, and the logged errors tell the cases apart.
        transform.getTransformer(transformer);
        ASSERT_NE(transformer, nullptr) << c.source << " -> " << c.target;
        std::vector<std::string> expected;
        for (int32_t number : c.logged)
            expected.push_back(resourceText(number));
        std::vector<std::string> errors;
        // Other kinds of log lines are passed over. Comparing whole lists also catches an error
        // logged twice or in another order.
        for (const auto& line : logScope.log().lines)
            if (line.first == PROCESSLOG_ERROR)
                errors.push_back(line.second);
        EXPECT_EQ(errors, expected) << c.source << " -> " << c.target << " mode " << c.mode;
    }
    std::unique_ptr<THeightTransformerInterface> height;
    TvxPMTransform shifted;
    shifted.setHeightdelta(2.5);
    double z = 0;
    EXPECT_TRUE(shifted.getHeightTransformer(height));
    height->transform(10, z);
    EXPECT_EQ(z, 10); // the shift applies only in height mode 1
    shifted.setHeightmode(1);
    // The shift is fixed when the transformer is made, so the one from before would still add 0. A
    // new one has to be fetched after the mode changes, and 10 then becomes 12.5.
    shifted.getHeightTransformer(height);
    height->transform(10, z);
    EXPECT_EQ(z, 12.5);
}
