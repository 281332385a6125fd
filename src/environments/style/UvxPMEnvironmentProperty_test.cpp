/*
 * Tests the styles, the named groups and the ordered group list through their public methods
 * alone. The style tests pin down the pairing of each value with its definition bit: what counts
 * as a change, what an unset bit gives back, and how assigning differs from loading. The group
 * tests cover the dummy rule and cloning. The last test takes one list through search, sorting,
 * the default group and an XML round trip, so its later index checks rest on the groups added at
 * its start.
 */
#include "environments/style/UvxPMEnvironmentProperty.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/UXMLFile.h"
#include "core/UXMLTag.h"

namespace vx {
namespace {

TEST(EnvironmentProperty, WritingMarksChangedOnlyWhenTheValueOrItsBitIsNew) {
    TvxPMEnvironmentProperty style;
    // Writing 0 to an undefined value still counts as a change, because its bit is new. The second
    // write of 0 finds both bit and value in place and must leave the style unchanged.
    style.setValue(ENVPROP_FILLCOLOR, 0);
    EXPECT_TRUE(style.hasDefinition(ENVPROP_FILLCOLOR));
    EXPECT_TRUE(style.getChanged());
    EXPECT_TRUE(style.getFill().m_defined);
    style.setUnChanged();
    style.setValue(ENVPROP_FILLCOLOR, 0);
    EXPECT_FALSE(style.getChanged());
    style.setValue(ENVPROP_FILLCOLOR, 5);
    EXPECT_TRUE(style.getChanged());
    int32_t value = -1;
    EXPECT_FALSE(style.getProperty(ENVPROP_BORDERCOLOR, value));
    // The preset -1 proves that getProperty leaves the output alone when the bit is not set, so a
    // caller can keep a fallback in the variable.
    EXPECT_EQ(value, -1);
    EXPECT_TRUE(style.getProperty(ENVPROP_FILLCOLOR, value));
    EXPECT_EQ(value, 5);
}

TEST(EnvironmentProperty, TransparenciesAreClamped) {
    TvxPMEnvironmentProperty style;
    // Pairs of written and stored value: 300 is cut to 255 and -5 raised to 0, while 128 and the
    // limit 255 pass as they are.
    const std::pair<int32_t, int32_t> cases[] = {{300, 255}, {-5, 0}, {128, 128}, {255, 255}};
    for (int32_t bit : {ENVPROP_BORDERTRANSPARENCY, ENVPROP_FILLTRANSPARENCY, ENVPROP_LINETRANSPARENCY})
        for (const auto& [written, stored] : cases) {
            style.setValue(bit, written);
            EXPECT_EQ(style.getValue(bit), stored) << bit << " " << written;
        }
}

TEST(EnvironmentProperty, AssignTakesExactlyTheSourcesDefinitions) {
    TvxPMEnvironmentProperty source, target;
    // The line width is defined in the target alone and has to vanish: assigning replaces the set
    // of definitions and does not merge it. The tag is defined on both sides and must end as 9,
    // not 7.
    target.setValue(ENVPROP_LINEWIDTH, 3);
    target.setValue(ENVPROP_TAG, 7);
    source.setValue(ENVPROP_TAG, 9);
    TvxPMRange range;
    range.setRectangle(makeFloat2d(1, 2), makeFloat2d(3, 4));
    source.setRange(range);
    target.assign(source);
    EXPECT_EQ(target.getDefinitions(), ENVPROP_TAG | ENVPROP_RANGE);
    EXPECT_EQ(target.getValue(ENVPROP_TAG), 9);
    EXPECT_TRUE(target.getRange().isEqual(range));
    target.setUnChanged();
    // An empty source removes the two remaining definitions, and this loss alone must mark the
    // target changed.
    target.assign(TvxPMEnvironmentProperty());
    EXPECT_EQ(target.getDefinitions(), 0);
    EXPECT_TRUE(target.getChanged());
}

TEST(EnvironmentProperty, SavesDefinedValuesAndLoadsThemOnTopOfOthers) {
    TvxPMEnvironmentProperty style;
    style.setValue(ENVPROP_BORDERSTYLE, 2);
    style.setValue(ENVPROP_LINEBACKCOLOR, -1);
    TXMLTag element("properties");
    style.save(element);
    // One attribute for each of the two defined values; the undefined ones leave no trace in the
    // element.
    EXPECT_EQ(element.getParamCount(), 2);
    EXPECT_EQ(element.getParam("linebackcolor"), "-1");
    EXPECT_FALSE(style.getChanged());

    TXMLTag fillOnly("properties");
    fillOnly.setParam("fillcolor", "255");
    // 999 is outside 0..255, so this shows that loading clamps transparencies just as setValue
    // does.
    fillOnly.setParam("filltransparency", "999");
    style.load(fillOnly);
    // The border style and line back colour set before are still defined: load adds to the style,
    // unlike assign.
    EXPECT_EQ(style.getDefinitions(),
              ENVPROP_BORDERSTYLE | ENVPROP_LINEBACKCOLOR | ENVPROP_FILLCOLOR | ENVPROP_FILLTRANSPARENCY);
    EXPECT_EQ(style.getValue(ENVPROP_FILLTRANSPARENCY), 255);
    EXPECT_FALSE(style.getChanged());
}

TEST(EnvironmentPropertyGroup, DummyRuleAppliesWhenTheNameIsWrittenOrLoaded) {
    TvxPMEnvironmentPropertyGroup group(" dummy ");
    // The constructor stores the name without applying the dummy rule. The detour over "x" makes
    // the next setName a real change of name.
    EXPECT_FALSE(group.getDummy());
    group.setName("x");
    group.setName(" dummy ");
    EXPECT_TRUE(group.getDummy());
    TXMLTag element("groupproperty");
    element.setParam("name", "Dummy");
    TvxPMEnvironmentPropertyGroup loaded;
    loaded.load(element);
    EXPECT_TRUE(loaded.getDummy());
    // The element has no "active" attribute, so a group counts as active when it is absent.
    EXPECT_TRUE(loaded.getActive());
}

TEST(EnvironmentPropertyGroup, CloneCopiesAllButTheGuid) {
    TvxPMEnvironmentPropertyGroup group("Wald");
    group.setValue(ENVPROP_FILLCOLOR, 0x00FF00);
    group.setActive(false);
    std::unique_ptr<TvxPMEnvironmentPropertyGroup> copy = group.clone();
    EXPECT_NE(copy->getId(), group.getId());
    EXPECT_EQ(copy->getName(), "Wald");
    EXPECT_FALSE(copy->getActive());
    EXPECT_EQ(copy->getValue(ENVPROP_FILLCOLOR), 0x00FF00);
    EXPECT_FALSE(copy->getChanged());
}

TEST(EnvironmentPropertyGroups, SearchSortDefaultAndXml) {
    TvxPMEnvironmentPropertyGroups groups;
    // The two equal names and the lower-case one are chosen so that search must find the first
    // match, at position 2, and must not take "wald" at position 1 for it.
    for (const char* name : {"wald", "Wald", "Acker", "Wald"})
        groups.addGroup(std::make_unique<TvxPMEnvironmentPropertyGroup>(name));
    EXPECT_EQ(groups.search("Wald"), groups.getGroup(2));
    EXPECT_EQ(groups.search(groups.getGroup(3)->getId()), groups.getGroup(3));
    std::unique_ptr<TvxPMGroups> sorted = groups.getSortedGroups();
    std::vector<std::string> names;
    for (int32_t i = 1; i <= sorted->maxind(); ++i)
        names.push_back(sorted->getGroup(i)->getName());
    // Ordinal order puts capitals before small letters, so "wald" comes last although it was added
    // first.
    EXPECT_EQ(names, (std::vector<std::string>{"Acker", "Wald", "Wald", "wald"}));
    sorted.reset();
    EXPECT_EQ(groups.getGroupCount(), 4); // the sorted list owned none of them

    TvxPMEnvironmentPropertyGroup* fallback = groups.getDefault();
    EXPECT_EQ(fallback->getId(), DEFAULT_PROPERTY_GROUP_ID);
    EXPECT_EQ(fallback->getName(), "(default)");
    EXPECT_EQ(fallback->getValue(ENVPROP_FILLTRANSPARENCY), 128);
    EXPECT_EQ(fallback->getValue(ENVPROP_BORDERCOLOR), 14540253);
    // hasDefinition with several bits is true as soon as one of them is set, so a false result
    // proves that all three are undefined.
    EXPECT_FALSE(fallback->hasDefinition(ENVPROP_RANGE | ENVPROP_BORDERBACKCOLOR | ENVPROP_LINESTYLE));
    EXPECT_EQ(groups.getDefault(), fallback);
    groups.getGroup(1)->setActive(false);

    TXMLTag element("groupproperties");
    groups.save(element);
    EXPECT_FALSE(groups.getChanged());
    // The attribute is written for the inactive first group but left out for the active second
    // one.
    EXPECT_EQ(element.getChildAt(0)->getParam("active"), "false");
    EXPECT_FALSE(element.getChildAt(1)->hasParam("active"));
    // A child with a foreign tag must be skipped on loading and not become a group.
    element.newChild("other");
    TvxPMEnvironmentPropertyGroups loaded;
    loaded.addGroup(std::make_unique<TvxPMEnvironmentPropertyGroup>("present"));
    loaded.load(element);
    // One group present before plus five loaded ones, the four named and the default, gives 6.
    // Loaded groups are appended, so the first saved group is at position 2 and the default at 6.
    ASSERT_EQ(loaded.getGroupCount(), 6);
    EXPECT_EQ(loaded.getGroup(1)->getName(), "present");
    EXPECT_FALSE(loaded.getGroup(2)->getActive());
    EXPECT_EQ(loaded.getGroup(6)->getId(), DEFAULT_PROPERTY_GROUP_ID);
    EXPECT_EQ(loaded.getGroup(6)->getValue(ENVPROP_FILLDISTANCE), 1);
    EXPECT_FALSE(loaded.getChanged());
}

} // namespace
} // namespace vx
