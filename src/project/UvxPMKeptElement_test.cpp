/*
 * Runs a table of attribute lists through keeping an element and writing it back into a partly
 * filled tag. Each case builds a source tag, keeps it, presets a target as a writer would, writes
 * back and compares the result. The comparison is on an ordered list, so position and repeats
 * count as well as values.
 */
#include "project/UvxPMKeptElement.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace vx {
namespace {

using TParams = std::vector<std::pair<std::string, std::string>>;

// Reads by index, because a lookup by name would hide repeats after the first.
TParams paramsOf(const TXMLTag& Atag) {
    TParams params;
    for (int32_t i = 0; i < Atag.getParamCount(); ++i)
        params.emplace_back(Atag.getParamIdAt(i), Atag.getParamValueAt(i));
    return params;
}

TEST(TvxPMKeptElement, WritesBackAttributesAsReadReplacingOnlyThoseTheWriterSet) {
    struct TCase {
        const char* what;
        TParams kept;
        TParams preset;
        TParams expected;
    };
    // In the third case the target starts as name, other. Kept id matches neither and is appended,
    // then kept name overwrites position 0, which gives name, other, id.
    const TCase cases[] = {
        {"repeated attribute keeps both, in order",
         {{"type", "Eiche"}, {"x", "-3"}, {"type", "TvxPMTreesConstruct"}},
         {},
         {{"type", "Eiche"}, {"x", "-3"}, {"type", "TvxPMTreesConstruct"}}},
        {"empty and valueless attributes stay",
         {{"name", ""}, {"flag", ""}, {"v", "1"}},
         {},
         {{"name", ""}, {"flag", ""}, {"v", "1"}}},
        {"an attribute the writer set takes the kept value in its place",
         {{"id", "7"}, {"name", "kept"}},
         {{"name", "written"}, {"other", "w"}},
         {{"name", "kept"}, {"other", "w"}, {"id", "7"}}},
        {"only the first repeat replaces the written one",
         {{"name", "a"}, {"name", "b"}},
         {{"name", "written"}},
         {{"name", "a"}, {"name", "b"}}},
        {"an empty kept value replaces without removing",
         {{"name", ""}},
         {{"name", "written"}},
         {{"name", ""}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TXMLTag read;
        read.m_tagid = "d";
        for (const auto& [id, value] : c.kept)
            read.addParam(id, value);
        // Gives the element nested content, so the check covers more than attributes.
        read.newChild("child")->m_plaintext = "text";
        TvxPMKeptElement element;
        element.keep(read);

        TXMLTag target;
        target.m_tagid = "d";
        for (const auto& [id, value] : c.preset)
            target.addParam(id, value);
        element.writeBack(target);
        EXPECT_EQ(paramsOf(target), c.expected);
        // The next read looks attributes up by their first occurrence: it must see the same.
        EXPECT_EQ(target.getParam("type"), read.getParam("type"));
        // Ends the whole test on a wrong count, because the next line needs child 0.
        ASSERT_EQ(target.getChildCount(), 1);
        EXPECT_EQ(target.getChildAt(0)->m_plaintext, "text");
    }
}

} // namespace
} // namespace vx
