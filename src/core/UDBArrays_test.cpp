/*
 * Tests the integer, double, GUID and text arrays, then the files and dumps of two sorted
 * containers. Most tests fill an array, run an operation and compare the whole content through
 * valuesOf or textsOf, which also catches wrong order and extra items. Stream tests go through
 * reload, which writes one array to memory, loads it into another and hands back the bytes so
 * their size can be checked. File tests write into a temporary folder shared by the whole run, and
 * written XML is also judged by the external tool xmllint.
 */
#include "core/UDBArrays.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/UDBSort.h"
#include "core/UDBSortFloat.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UFileUtils.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"

namespace vx {
namespace {

// Turns the indices 1 to maxind() into an ordinary vector, which one EXPECT_EQ can compare and
// print.
std::vector<int32_t> valuesOf(const TDBInt& Aarray) {
    std::vector<int32_t> values;
    for (int32_t i = 1; i <= Aarray.maxind(); ++i)
        values.push_back(Aarray.getItemData(i));
    return values;
}

// Makes real strings out of the views from getString, so the result stays valid when the array
// changes or goes away.
std::vector<std::string> textsOf(const TDBStrings& Aarray) {
    std::vector<std::string> texts;
    for (int32_t i = 1; i <= Aarray.maxind(); ++i)
        texts.emplace_back(Aarray.getString(i));
    return texts;
}

using test::readFile;

// A name in the test program's own folder, removed when the program ends.
std::string tempPath(const std::string& Aname) {
    // Being static, the folder is made on the first call and then shared by all tests, so each
    // test needs a file name of its own.
    static const test::TTempDir folder;
    return folder.file(Aname);
}

// xmllint judges whether a written file is well-formed XML.
bool xmllintAccepts(const std::string& Apath) {
    // A missing xmllint also gives a non-zero status, so the tests that call this need the tool
    // installed.
    return std::system(("xmllint --noout '" + Apath + "' 2>/dev/null").c_str()) == 0;
}

std::vector<uint8_t> bytesOf(TDataStreamHeap& Astream) {
    return {Astream.stream(), Astream.stream() + Astream.getSize()};
}

// Writes Asource to a memory stream and loads what was written into Atarget; returns the
// bytes written.
std::vector<uint8_t> reload(const TDBAbstract& Asource, TDBAbstract& Atarget) {
    // Writing and reading use separate streams, so the load sees nothing but the bytes. Atarget is
    // not cleared; the callers pass an empty array.
    TDataStreamHeap out;
    Asource.writeToStream(out);
    std::vector<uint8_t> bytes = bytesOf(out);
    TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
    Atarget.loadFromStream(in);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(in.error(), 0);
    return bytes;
}

// Puts An into the first field and its low 8 bits into the last byte, so the number shows at both
// ends of the text form in hexadecimal: 20 appears as 00000014 in front and 14 at the end.
TGUID guidOf(uint32_t An) {
    TGUID guid = GUID_NULL;
    guid.D1 = An;
    guid.D4[7] = static_cast<uint8_t>(An);
    return guid;
}

// --- TDBInt --------------------------------------------------------------------------------

TEST(DBInt, UpdateDeletedIndices) {
    struct TCase {
        std::vector<int32_t> values;
        std::vector<std::pair<int32_t, int32_t>> deleted;
        std::vector<int32_t> after;
    };
    // The cases cover a deleted index that no item uses, one replaced by a real index, two
    // deletions with values below, between and above them, and an empty map. In the third case 1
    // stays, 2 takes its replacement 0, 3 drops by one to 2, 5 takes its replacement 1 and 6 drops
    // by two to 4.
    const TCase cases[] = {
        {{4, 7, 9}, {{5, 0}}, {4, 6, 8}},
        {{4, 7, 9}, {{7, 3}}, {4, 3, 8}},
        {{1, 2, 3, 5, 6}, {{2, 0}, {5, 1}}, {1, 0, 2, 1, 4}},
        {{1, 2}, {}, {1, 2}},
    };
    for (const TCase& c : cases) {
        TDBInt values(4);
        for (int32_t v : c.values)
            values.add(v);
        // Each case gets its own map, so deletions do not carry over to the next one.
        TDBSortIntIntMap map(4);
        for (const auto& [from, to] : c.deleted)
            map.add(from, to);
        values.updateDeletedIndices(map);
        EXPECT_EQ(valuesOf(values), c.after);
    }
}

TEST(DBInt, SearchesAndLine) {
    TDBInt values(2);
    // The value 3 stands at 1 and 3, which shows that the searches use the first occurrence:
    // searchMax gives 2 for 8, not 3.
    for (int32_t v : {3, 8, 3})
        values.add(v);
    const int32_t both[] = {8, 3};
    const int32_t absent[] = {5, 6};
    EXPECT_EQ(values.searchMin(both), 1);
    EXPECT_EQ(values.searchMax(both), 2);
    EXPECT_EQ(values.searchMin(absent), 0);
    EXPECT_EQ(values.searchMax(absent), 0);
    EXPECT_EQ(values.getAsLine(';'), "3;8;3");
    EXPECT_EQ(TDBInt(2).getAsLine(';'), "");
    EXPECT_TRUE(values.contains(8));
    EXPECT_FALSE(values.contains(4));

    values.add(values); // appending itself doubles it
    EXPECT_EQ(valuesOf(values), (std::vector<int32_t>{3, 8, 3, 3, 8, 3}));
    // The first holder wins; a value held only by the last item is found too.
    values.add(5);
    EXPECT_EQ(values.search(3), 1);
    // The doubled array has six items, so 5 lands at index 7. Finding it proves that the scan
    // includes maxind() itself.
    EXPECT_EQ(values.search(5), 7);
    EXPECT_EQ(values.search(4), 0);
}

TEST(DBInt, XmlAndStreamRoundTrips) {
    // A negative number, zero and the largest 32-bit value, so a lost sign or a narrower type
    // would show.
    TDBInt values(4);
    for (int32_t v : {-7, 0, 2147483647})
        values.add(v);
    TXMLTag tag("list");
    values.save(tag);
    tag.newChild("other")->setParamInt("id", 99); // ignored on loading
    tag.newChild("d");                            // no id: 0
    TDBInt loaded(4);
    loaded.add(5); // loading appends
    loaded.load(tag);
    EXPECT_EQ(valuesOf(loaded), (std::vector<int32_t>{5, -7, 0, 2147483647, 0}));

    TDBInt streamed(1);
    // 8 bytes for growth step and count, then three integers of 4 bytes.
    EXPECT_EQ(reload(values, streamed).size(), 8u + 12u);
    EXPECT_EQ(valuesOf(streamed), valuesOf(values));
}

// --- TDBFloat ------------------------------------------------------------------------------

TEST(DBFloat, XmlValuesText) {
    TDBFloat values(4);
    values.add(0.5);
    values.add(2);
    // Has no finite decimal form, so it shows the cut to 8 decimals, while 2 is written without
    // any.
    values.add(-1.0 / 3.0);
    TXMLTag tag("grid");
    values.save(tag);
    EXPECT_EQ(tag.getParam("values"), "0.5; 2; -0.33333333");

    TXMLTag empty("grid");
    TDBFloat(4).save(empty);
    // The attribute must be absent altogether, not present with an empty text.
    EXPECT_FALSE(empty.hasParam("values"));

    TXMLTag written("grid");
    // Mixes a decimal comma, a blank before the separator, a piece that is no number and an
    // exponent. The unreadable "x" still takes a place as 0, so the four pieces and the earlier 9
    // make five items.
    written.setParam("values", "1,5; 2 ;x; 1e3");
    TDBFloat loaded(4);
    loaded.add(9);
    loaded.load(written);
    ASSERT_EQ(loaded.maxind(), 5);
    const double expected[] = {9, 1.5, 2, 0, 1000};
    for (int32_t i = 1; i <= 5; ++i)
        EXPECT_EQ(*loaded.getItemData(i), expected[i - 1]);
    // The nearest value is 1.5, about 0.01 away: inside a tolerance of 0.02 but not inside 0.01.
    EXPECT_TRUE(loaded.contains(1.49, 0.02));
    EXPECT_FALSE(loaded.contains(1.49, 0.01));
}

TEST(DBFloat, StreamsStoreDoublesOrExtended) {
    TDBFloat values(16);
    values.add(1.25);
    values.add(-3e100);
    TDBFloat loaded(1);
    const std::vector<uint8_t> bytes = reload(values, loaded);
    ASSERT_EQ(bytes.size(), 8u + 16u);
    ASSERT_EQ(loaded.maxind(), 2);
    // Compared exactly, since a stored double has to come back unchanged, unlike one from XML.
    EXPECT_EQ(*loaded.getItemData(2), -3e100);
    // The growth step travels with the data: the target was made with 1 and now has the 16 of the
    // source.
    EXPECT_EQ(loaded.getAutoInc(), 16);

    // An old "STRM" stream holds 10-byte extended values.
    std::vector<uint8_t> old = {'S', 'T', 'R', 'M', 8, 0, 0, 0, 2, 0, 0, 0};
    // Only the first 10 bytes of each long double are kept; the rest is padding. This needs a
    // platform whose long double is the 80-bit x87 type. Both numbers are exact in binary, so the
    // narrowing to double loses nothing.
    for (long double value : {2.5L, -0.125L}) {
        uint8_t raw[sizeof(long double)] = {};
        std::memcpy(raw, &value, sizeof value);
        old.insert(old.end(), raw, raw + 10);
    }
    // These bytes begin with the "STRM" mark, so the stream is opened with STREAM_FLAG_HEADER
    // instead of the 0 used for the other streams.
    TDataStreamHeap oldIn(old.data(), static_cast<int64_t>(old.size()), STREAM_FLAG_HEADER);
    TDBFloat oldLoaded(1);
    oldLoaded.loadFromStream(oldIn);
    EXPECT_EQ(oldIn.error(), 0);
    ASSERT_EQ(oldLoaded.maxind(), 2);
    EXPECT_EQ(*oldLoaded.getItemData(1), 2.5);
    EXPECT_EQ(*oldLoaded.getItemData(2), -0.125);

    // Cut in the middle of the second value: an error and only the whole first value.
    TDataStreamHeap cut(bytes.data(), 8 + 12, 0);
    // After the 8 leading bytes, 12 remain: the first double and half of the second.
    TDBFloat partial(1);
    partial.loadFromStream(cut);
    EXPECT_NE(cut.error(), 0);
    EXPECT_LE(partial.maxind(), 1);
}

TEST(DBFloat, WriteAsIntervalsLeavesOutTheUnpairedValue) {
    TDBFloat values(4);
    for (double v : {1.0, 2.5, 3.0})
        values.add(v);
    const std::string path = tempPath("intervals.txt");
    ASSERT_TRUE(values.writeAsIntervals(path));
    // The 3.0 has no partner and does not appear. Lines end in CR LF, and the last pair is
    // followed by an empty line as well.
    EXPECT_EQ(readFile(path), "1\r\n2.5\r\n\r\n");
    // A file that cannot be created is reported (without the pauses between retries).
    const TFileRetryPause pause = setFileRetryPause([](int) {});
    EXPECT_FALSE(values.writeAsIntervals(tempPath("missing-folder/intervals.txt")));
    // The setter handed back the previous pause function; putting it back keeps the change from
    // reaching later tests.
    setFileRetryPause(pause);
}

// --- TDBGuid -------------------------------------------------------------------------------

TEST(DBGuid, UniqueDeleteInfoAndXml) {
    TDBGuid guids(2);
    EXPECT_EQ(guids.add(guidOf(1)), 1);
    EXPECT_EQ(guids.add(guidOf(2)), 2);
    EXPECT_EQ(guids.addUnique(guidOf(1)), 0);
    EXPECT_EQ(guids.addUnique(guidOf(3)), 3);
    // The list is now 1, 2, 3, 1, so the deletion has to remove both the first and the last item.
    guids.add(guidOf(1));
    guids.deleteGuid(guidOf(1));
    ASSERT_EQ(guids.maxind(), 2);
    // GUID 3 moved from index 3 to 2, so the remaining items close up and keep their order.
    EXPECT_EQ(guids.search(guidOf(3)), 2);
    EXPECT_EQ(guids.getInfo(),
              "{00000002-0000-0000-0000-000000000002}, {00000003-0000-0000-0000-000000000003}");

    TXMLTag tag("guids");
    guids.save(tag);
    ASSERT_EQ(tag.getChildCount(), 2);
    // Children count from 0 and array items from 1, so child 0 is item 1.
    EXPECT_EQ(tag.getChildAt(0)->getParam("id"), "{00000002-0000-0000-0000-000000000002}");
    TDBGuid loaded(2);
    loaded.load(tag);
    ASSERT_EQ(loaded.maxind(), 2);
    EXPECT_EQ(*loaded.getItemData(2), guidOf(3));

    TDBGuid streamed(1);
    EXPECT_EQ(reload(guids, streamed).size(), 8u + 2u * 16u); // step, count, raw GUIDs
    ASSERT_EQ(streamed.maxind(), 2);
    EXPECT_EQ(*streamed.getItemData(1), guidOf(2));
    EXPECT_EQ(*streamed.getItemData(2), guidOf(3));
}

// --- TDBStrings ----------------------------------------------------------------------------

TEST(DBStrings, SetStringsAndLookUps) {
    TDBStrings texts(2);
    texts.add("old");
    // With true the earlier "old" has to vanish before the new pieces are added.
    texts.setStrings(" a, b ,c", true);
    EXPECT_EQ(textsOf(texts), (std::vector<std::string>{"a", "b", "c"}));
    // The tab is trimmed like a blank, and the comma at the end yields one more, empty text.
    texts.setStrings("\td ,", false);
    EXPECT_EQ(textsOf(texts), (std::vector<std::string>{"a", "b", "c", "d", ""}));
    TDBStrings empty(2);
    empty.setStrings("", false);
    EXPECT_EQ(textsOf(empty), (std::vector<std::string>{""}));

    TDBStrings words(2);
    // "xaby" holds "ab" only in its middle, so it serves the partial search but must not match the
    // whole-text look-ups. "ABC" is stored twice to show that the first index is returned and that
    // deleteString removes both.
    words.add("xaby");
    words.add("ABC");
    words.add("ABC");
    EXPECT_TRUE(words.stringHasPartial("ab"));
    EXPECT_FALSE(words.stringHasPartial(""));
    EXPECT_FALSE(TDBStrings(2).stringHasPartial("ab"));
    EXPECT_EQ(words.getIndexUpper("abc"), 2);
    EXPECT_EQ(words.getIndex("abc"), 0);
    EXPECT_EQ(words.getIndex("ABC"), 2);
    EXPECT_TRUE(words.hasString("xaby"));
    words.deleteString("ABC");
    EXPECT_EQ(textsOf(words), (std::vector<std::string>{"xaby"}));
    EXPECT_EQ(words.apStrings(), "xaby");
    words.setString(1, "\xF0\x9F\x98\x80z"); // one character beyond U+FFFF is two code units
    words.add("abcd");
    // The first text has 3 code units and "abcd" has 4. Counted in bytes the first would win with
    // 5.
    EXPECT_EQ(words.getMaxLength(), 4);
    EXPECT_EQ(words.getAsLine('|'), "\xF0\x9F\x98\x80z|abcd");
    EXPECT_EQ(words.apStrings(), "\xF0\x9F\x98\x80z, abcd");
}

TEST(DBStrings, AssignAppendsOwnCopies) {
    TDBStrings source(2);
    source.add("one");
    source.add("two");
    TDBStrings target(2);
    target.add("zero");
    target.assign(source);
    source.setString(1, "changed"); // the target holds copies, not the source's texts
    source.reset();
    EXPECT_EQ(textsOf(target), (std::vector<std::string>{"zero", "one", "two"}));
    // Assigning an array to itself must end and double the three texts to six.
    target.assign(target);
    EXPECT_EQ(target.maxind(), 6);
    // An array of another class, for which the cast inside assign gives null.
    TDBInt other(2);
    other.add(1);
    target.assign(other); // not texts: nothing
    EXPECT_EQ(target.maxind(), 6);
}

TEST(DBStrings, StreamAndXmlRoundTrips) {
    TDBStrings texts(8);
    // Covers an empty text, plain ASCII, two-byte letters, the characters XML must escape and one
    // beyond U+FFFF. The third literal is split because the "e" would otherwise be read as a
    // further digit of the hexadecimal escape before it.
    for (const char* text : {"", "plain",
                             "Gr\xC3\xBC\xC3\x9F"
                             "e",
                             "<&\"'>", "\xF0\x9F\x98\x80"})
        texts.add(text);
    TDBStrings loaded(1);
    const std::vector<uint8_t> bytes = reload(texts, loaded);
    EXPECT_EQ(textsOf(loaded), textsOf(texts));
    // "Grüße" is five UTF-16 units: a 16-bit length and 10 bytes.
    EXPECT_EQ(bytes.size(), 8u + 2u + (2u + 10u) + (2u + 10u) + (2u + 10u) + (2u + 4u));

    TXMLFile document("", "", "");
    texts.save(*document.getRoot());
    const std::string path = tempPath("strings.xml");
    // write reports success as 0, whereas load returns true.
    ASSERT_EQ(document.write(path, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()), 0);
    EXPECT_TRUE(xmllintAccepts(path));
    TXMLFile reread;
    ASSERT_TRUE(reread.load(path, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()));
    TDBStrings fromXml(2);
    fromXml.load(*reread.getRoot());
    // Equality here means that the escaped characters and the empty text survive the file too.
    EXPECT_EQ(textsOf(fromXml), textsOf(texts));
}

// --- files of the sorted sets --------------------------------------------------------------

TEST(DBSortFiles, GuidGuidMapXmlFileAndDump) {
    TDBSortGuidGuidMap map(4);
    // Id 2 gets two entries, so double ids are allowed in this map and in the one loaded below.
    map.setAllowdouble(true);
    map.add(guidOf(2), guidOf(20));
    map.add(guidOf(1), guidOf(10));
    map.add(guidOf(2), guidOf(21));
    const std::string path = tempPath("links.xml");
    ASSERT_TRUE(map.save(path));
    EXPECT_TRUE(xmllintAccepts(path));
    TXMLFile document;
    ASSERT_TRUE(document.load(path, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()));
    EXPECT_EQ(document.getRoot()->m_tagid, "zvdatafile");
    // Added in memory after the file was read, so the load has to skip a foreign child that even
    // carries a valid "id".
    document.getRoot()->newChild("x")->setParamGuid("id", guidOf(7)); // not an entry
    TDBSortGuidGuidMap loaded(4);
    loaded.setAllowdouble(true);
    loaded.load(*document.getRoot());
    ASSERT_EQ(loaded.maxind(), 3);
    for (int32_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(loaded.getItemData(i)->id, map.getItemData(i)->id);
        EXPECT_EQ(loaded.getItemData(i)->data, map.getItemData(i)->data);
    }

    ::testing::internal::CaptureStdout();
    // Entries come out sorted by id although 2 was added first, and the two entries of id 2 appear
    // in the order they were added. The data 10, 20 and 21 shows as 0A, 14 and 15.
    map.dump();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "ID: {00000001-0000-0000-0000-000000000001}, Data: {0000000A-0000-0000-0000-00000000000A}\n"
              "ID: {00000002-0000-0000-0000-000000000002}, Data: {00000014-0000-0000-0000-000000000014}\n"
              "ID: {00000002-0000-0000-0000-000000000002}, Data: {00000015-0000-0000-0000-000000000015}\n");
}

TEST(DBSortFiles, FloatDump) {
    TDBSortFloat stations(4);
    for (double v : {12.5, -1.0, 1.0 / 3.0})
        stations.add(v);
    const std::string path = tempPath("stations.txt");
    ASSERT_TRUE(stations.dump(path));
    // The values were added unsorted and are written in ascending order, with at most 8 decimals
    // and CR LF after each.
    EXPECT_EQ(readFile(path), "-1\r\n0.33333333\r\n12.5\r\n");
}

} // namespace
} // namespace vx
