/*
 * Checks how the resource names are composed and how they pass through XML. The first test sets
 * the writer's part and part count and compares the composed text and id; the second saves one
 * object into a tag and loads that tag into another. The objects stand alone, without a project
 * around them.
 */
#include "project/UvxPMProjectResourceManager.h"

#include <gtest/gtest.h>

#include "core/UXMLTag.h"

using namespace vx;

TEST(ProjectResourceNames, PartsAreNamedOnlyWhenTheWriterSplits) {
    struct TCase {
        int32_t part;
        int32_t maxpart;
        const char* info;
        const char* rid;
    } cases[] = {
        {0, 0, "VireoModel", "MODELL"},
        {1, 1, "VireoModel", "MODELL"}, // one part of one is no split
        {2, 3, "VireoModel Teil 2", "MODELLP2"},
        {3, 3, "VireoModel Teil 3", "MODELLP3"},
    };
    for (const TCase& c : cases) {
        TvxPMProjectResourceManager names;
        names.getWriter().setPart(c.part);
        names.getWriter().setMaxpart(c.maxpart);
        EXPECT_EQ(names.getComposedInfo(), c.info) << c.part << "/" << c.maxpart;
        EXPECT_EQ(names.getComposedRID(), c.rid) << c.part << "/" << c.maxpart;
    }
    // A composed id stays within the longest id.
    TvxPMProjectResourceManager names;
    // The 200 characters are stored as 128, so the suffix P12 meets an id that is already full;
    // the composed id must stay at 128 and not grow to 131.
    names.setRid(std::string(200, 'X'));
    names.getWriter().setPart(12);
    names.getWriter().setMaxpart(20);
    EXPECT_EQ(names.getComposedRID().size(), RESOURCE_ID_LENGTH);
}

TEST(ProjectResourceNames, XmlWritesOnlyWhatIsSetAndReadsTheDefaults) {
    TvxPMProjectResourceManager fresh;
    TXMLTag tag("project");
    fresh.save(tag);
    EXPECT_EQ(tag.getParam("info"), "VireoModel");
    EXPECT_EQ(tag.getParam("resid"), "MODELL");
    EXPECT_FALSE(tag.hasParam("dgmresid"));

    TvxPMProjectResourceManager changed;
    changed.setInfo("Nord");
    changed.setRid("A");
    changed.setDgmrid("B");
    changed.getWriter().setFilename("out.res");
    TXMLTag written("project");
    changed.save(written);
    EXPECT_FALSE(changed.getChanged());
    TvxPMProjectResourceManager back;
    back.load(written);
    EXPECT_EQ(back.getInfo(), "Nord");
    EXPECT_EQ(back.getRid(), "A");
    EXPECT_EQ(back.getDgmrid(), "B");
    EXPECT_EQ(back.getWriter().filename(), "out.res");

    // The object still holds Nord, A and B here, so loading a bare element shows that a missing
    // attribute puts the default in place of the old value.
    back.load(TXMLTag("project")); // nothing given: the defaults
    EXPECT_EQ(back.getInfo(), "VireoModel");
    EXPECT_EQ(back.getRid(), "MODELL");
    EXPECT_EQ(back.getDgmrid(), "");
    EXPECT_EQ(back.getWriter().filename(), "modell.res");
    back.setRid("Z");
    back.reset();
    EXPECT_EQ(back.getRid(), "MODELL");
    EXPECT_FALSE(back.getChanged());
}
