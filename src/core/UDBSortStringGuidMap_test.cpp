/*
 * Checks that a text to GUID map keeps the first GUID of a text and survives both of its storage
 * forms. The tests share one list of texts: fill() gives the text at position i the GUID number i
 * + 1, and expectFilled() checks the same pairing and the sort order, so a filled map can be
 * compared before and after a round trip. The XML test queries the written file with an outside
 * tool before loading it, and the stream test also feeds in cut and oversized data.
 */
#include "core/UDBSortStringGuidMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrUtils.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"

namespace vx {
namespace {

// The number goes into the first field and the last byte, so small numbers give distinct GUIDs.
// The fixed middle fields keep the result from being the nil GUID, which load() would leave out.
TGUID guidNumber(uint32_t An) {
    return TGUID{An, 0x1234, 0x4567, {0x89, 0xAB, 0, 0, 0, 0, 0, static_cast<uint8_t>(An)}};
}

// Deliberately not in sorted order, and with cases that strain storage: a text shaped like a GUID,
// non-ASCII letters, characters that markup must escape, and the empty text. Tests refer to
// positions, so "Grünfläche" is number 3 and the text with markup characters number 4; reordering
// breaks them.
const std::vector<std::string> TEXTS = {"AX_Wald", "{5A9E1C00-0000-0000-0000-000000000001}", "Grünfläche",
                                        "a<&>\"'b", ""};

void fill(TDBSortStringGuidMap& Amap) {
    for (size_t i = 0; i < TEXTS.size(); ++i)
        Amap.add(TEXTS[i], guidNumber(static_cast<uint32_t>(i + 1)));
}

void expectFilled(const TDBSortStringGuidMap& Amap) {
    ASSERT_EQ(Amap.maxind(), static_cast<int32_t>(TEXTS.size()));
    for (size_t i = 0; i < TEXTS.size(); ++i)
        EXPECT_EQ(Amap.get(TEXTS[i]), guidNumber(static_cast<uint32_t>(i + 1))) << TEXTS[i];
    // Strictly smaller, so this rules out two entries with equal texts as well as a wrong order.
    for (int32_t i = 2; i <= Amap.maxind(); ++i)
        EXPECT_LT(Amap.compareKeys(Amap.keyAt(i - 1).data(), Amap.keyAt(i).data()), 0);
}

TEST(DBSortStringGuidMap, AddAndGetKeepTheFirstGuidOfAText) {
    TDBSortStringGuidMap map(8);
    fill(map);
    expectFilled(map);
    map.add("AX_Wald", guidNumber(99));
    EXPECT_EQ(map.get("AX_Wald"), guidNumber(1));
    TGUID found{};
    EXPECT_FALSE(map.get("AX_Acker", found));
    EXPECT_TRUE(map.get("Grünfläche", found));
    EXPECT_EQ(found, guidNumber(3));
}

TEST(DBSortStringGuidMap, XmlRoundTripJudgedByXmllint) {
    test::TTempDir dir;
    TXMLFile document("", "", "");
    TXMLTag* ids = document.getRoot()->newChild("childids");
    TDBSortStringGuidMap written(8);
    fill(written);
    written.save(*ids);
    // Elements other than "d" are ignored, and an entry without a usable GUID is left out.
    ids->newChild("other")->m_plaintext = "AX_Fremd";
    // A child with the right tag but unreadable "data": it is counted in the file, giving 5 + 1 =
    // 6 children "d", yet must be absent after load().
    TXMLTag* bad = ids->newChild("d");
    bad->m_plaintext = "AX_Kaputt";
    bad->setParam("data", "no GUID");
    const std::string path = dir.file("ids.xml");
    ASSERT_EQ(document.write(path, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()), 0);
    EXPECT_EQ(test::xmlXPath(path, "count(//childids/d)"), std::to_string(TEXTS.size() + 1));
    EXPECT_EQ(test::xmlXPath(path, "string(//childids/d[@data='" + guidToStr(guidNumber(3)) + "'])"),
              "Grünfläche");
    EXPECT_EQ(test::xmlXPath(path, "string(//childids/d[@data='" + guidToStr(guidNumber(4)) + "'])"),
              "a<&>\"'b");

    TXMLFile read;
    ASSERT_TRUE(read.load(path, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()));
    const TXMLTag* loadedIds = read.getRoot()->findChild("childids");
    ASSERT_NE(loadedIds, nullptr);
    TDBSortStringGuidMap loaded(8);
    loaded.load(*loadedIds);
    expectFilled(loaded);
    EXPECT_FALSE(loaded.contains("AX_Fremd"));
    EXPECT_FALSE(loaded.contains("AX_Kaputt"));
}

TEST(DBSortStringGuidMap, StreamRoundTripAndDamage) {
    TDBSortStringGuidMap whole(8);
    fill(whole);
    TDataStreamHeap out;
    whole.writeToStream(out);
    const std::vector<uint8_t> bytes(out.stream(), out.stream() + out.getSize());
    // Step, count, then the first entry in sorted order: "" (length 0) and its GUID.
    ASSERT_GE(bytes.size(), 8u + 2u + 16u);
    EXPECT_EQ(bytes[0], 8);
    EXPECT_EQ(bytes[4], TEXTS.size());
    EXPECT_EQ(bytes[8] | bytes[9] << 8, 0);

    // The loaded map starts with step 1, so finding 8 afterwards shows that the step came from the
    // stream.
    TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
    TDBSortStringGuidMap loaded(1);
    loaded.loadFromStream(in);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(loaded.getAutoInc(), 8);
    expectFilled(loaded);

    // Cut anywhere: an error or fewer entries, never one that was not written.
    for (size_t cut = 0; cut < bytes.size(); cut += 3) {
        TDataStreamHeap part(bytes.data(), static_cast<int64_t>(cut), 0);
        TDBSortStringGuidMap partial(1);
        partial.loadFromStream(part);
        // Every cut is shorter than the whole, so at least the last entry is incomplete and fewer
        // than five may be loaded.
        EXPECT_LT(partial.maxind(), static_cast<int32_t>(TEXTS.size())) << cut;
        for (int32_t i = 1; i <= partial.maxind(); ++i)
            EXPECT_EQ(whole.get(partial.keyAt(i)), partial.getItemData(i)->data) << cut;
    }
    // A count larger than the stream could hold is refused without reserving room.
    std::vector<uint8_t> huge = {8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    // The last four bytes, read little-endian, claim 0x7FFFFFFF entries although nothing follows
    // them.
    TDataStreamHeap hugeIn(huge.data(), static_cast<int64_t>(huge.size()), 0);
    TDBSortStringGuidMap none(1);
    none.loadFromStream(hugeIn);
    EXPECT_EQ(none.maxind(), 0);
}

} // namespace
} // namespace vx
