/*
 * Exercises the list of file stamps with hand-made records and with real files in temporary
 * folders that are written, changed, touched and deleted. Python serves as the independent judge
 * of local times, zlib checksums and the byte layout of the stream block. Records are addressed
 * from 1, and a search that finds nothing answers 0. The saving tests put a list through XML or a
 * stream into a fresh one and compare both, then feed in damaged input and check the error or the
 * validity that results.
 */
#include "project/UDBFilesStamp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "ProjectTestSupport.h"
#include "TestSupport.h"
#include "core/UCRC.h"
#include "core/UDataStream.h"
#include "core/UXMLTag.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

using namespace vx;

namespace {

using test::setFileTime;

// Python reads the time back from the file, so both sides start from what the file system stored.
// Fractions are cut, not rounded: 123456789 ns give 123 ms, 999999999 ns stay at 999 ms instead of
// reaching the next second, and 500000 ns give 0. In UTC the second case is 29 February 2000 and
// the last one is the final second of 2099.
TEST(FileTimeStamps, AreTheLocalDayAndMillisecondPythonGives) {
    test::TTempDir dir;
    const std::string file = dir.write("a.txt", "x");
    for (const auto& [seconds, nanoseconds] : {std::pair<time_t, long>{1700000000, 123456789},
                                               {951782400, 999999999},
                                               {86399, 0},
                                               {4102444799, 500000}}) {
        setFileTime(file, seconds, nanoseconds);
        TTimeStamp stamp;
        ASSERT_TRUE(getFileTimeStamp(file, stamp));
        const std::string expected = test::runPython(
            "import os, sys, datetime\n"
            "ns = os.stat(sys.argv[1]).st_mtime_ns\n"
            "t = datetime.datetime.fromtimestamp(ns // 10**9)\n"
            "ms = ((t.hour * 60 + t.minute) * 60 + min(t.second, 59)) * 1000 + ns % 10**9 // 10**6\n"
            "print(ms, t.date().toordinal())\n",
            {file});
        EXPECT_EQ(std::to_string(stamp.Time) + " " + std::to_string(stamp.Date) + "\n", expected) << seconds;
    }
    TTimeStamp none;
    // Without a file there is no time to report: the call answers false and the day stays 0, which
    // no real date has because days count from 1.
    EXPECT_FALSE(getFileTimeStamp(dir.file("missing"), none));
    EXPECT_EQ(none.Date, 0);
}

// The records are made up and the files do not exist, so this covers only the list's own
// bookkeeping: indices, the validity flag and the comparisons.
TEST(FilesStamp, AddSearchAndCompareIgnoreCase) {
    TDBFilesStamp list(4);
    EXPECT_TRUE(list.isValid()); // an empty list passes
    EXPECT_EQ(list.add("Dir/Points.XYZ", {1000, 700000}, 5), 1);
    // Appending a record withdraws the earlier decision, and isValid answers false until setValid
    // or update renews it.
    EXPECT_FALSE(list.isValid());
    list.setValid(true);
    // The name differs only in case, so index 1 comes back and the new time and checksum are
    // dropped; the next line finds 1000 and not 2000.
    EXPECT_EQ(list.add("dir/points.xyz", {2000, 700001}, 6), 1); // the stored record stays
    EXPECT_EQ(list.getItemData(1)->m_stamp.Time, 1000);
    EXPECT_EQ(list.add("b.txt", {1, 2}, 0), 2);
    EXPECT_EQ(list.search("B.TXT"), 2);
    EXPECT_EQ(list.search("c.txt"), 0);
    EXPECT_TRUE(list.contains("DIR/POINTS.xyz"));

    // The same two names in reverse order and other case. Because b comes first here, index 1 of
    // this list is b and index 2 is the points file.
    TDBFilesStamp other(64);
    other.add("B.txt", {1, 2}, 9);
    other.add("dir/POINTS.xyz", {1000, 700000}, 5);
    EXPECT_TRUE(list.isEqual(other)); // order and case do not count
    EXPECT_TRUE(list.isEqualWithoutCRC(other));
    EXPECT_FALSE(list.isEqualWithCRC(other)); // b's checksum differs
    // The checksum 9 becomes 0, the value the first list holds for b, so the strictest comparison
    // now passes too.
    other.getItemData(1)->setCRC(0);
    EXPECT_TRUE(list.isEqualWithCRC(other));
    // One millisecond of difference in a single record is enough to break the comparison of times.
    other.getItemData(2)->setStamp({1001, 700000});
    EXPECT_FALSE(list.isEqualWithoutCRC(other));
    TDBFilesStamp fewer(4);
    fewer.add("b.txt", {1, 2}, 0);
    // Compared both ways because the only name in the short list is also in the long one: looking
    // up names from that side alone would find no difference.
    EXPECT_FALSE(list.isEqual(fewer));
    EXPECT_FALSE(fewer.isEqual(list));
}

// Only the last dot separates the extension, so "a.b.c" and "A.B.d" share "a.b", and a name
// without a dot is compared whole. For ".hidden" nothing stands before the dot, and an empty stem
// matches nothing, not even itself; the empty name asked for in the last case fails for the same
// reason.
TEST(FilesStamp, NamesWithoutExtension) {
    struct TCase {
        const char* stored;
        const char* asked;
        bool equal;
    } cases[] = {
        {"points.xyz", "POINTS.TXT", true}, {"a.b.c", "A.B.d", true},         {"noext", "NOEXT", true},
        {".hidden", ".hidden", false},      {"points.xyz", "pts.xyz", false}, {"x.1", "", false},
    };
    for (const TCase& c : cases) {
        TDBFilesStamp list(4);
        list.add(c.stored, {}, 0);
        EXPECT_EQ(list.getItemData(1)->isEqualWithoutExtension(c.asked), c.equal)
            << c.stored << " " << c.asked;
        // The search has to agree with the record's own comparison: index 1 on a match, otherwise
        // 0.
        EXPECT_EQ(list.searchWithoutExtension(c.asked), c.equal ? 1 : 0);
    }
}

TEST(FilesStamp, NameListsAndTags) {
    test::TEngineLogScope engine;
    TDBFilesStamp list(4);
    // The blanks after the commas are uneven on purpose: names are trimmed on the way in and
    // joined with a uniform ", " on the way out.
    list.setFilenames(std::string_view("a.txt, b.txt,c.txt"));
    ASSERT_EQ(list.maxind(), 3);
    EXPECT_EQ(list.getFilenames(), "a.txt, b.txt, c.txt");
    list.add("d/e.txt", {}, 0);
    // Three names are still spelled out; the fourth switches to the text with the count.
    EXPECT_EQ(list.getFilenames(), resourceText(TEXT_FILES_COUNT, {"4"}));
    EXPECT_NE(list.getFilenames().find('4'), std::string::npos);
    // The folder is taken from the first file, and "a.txt" has none. That the fourth file lies in
    // "d" does not matter.
    EXPECT_EQ(list.getSourcePath(), "");
    // Setting names starts the list afresh, so "d/e.txt" is now the first file and supplies the
    // folder.
    list.setFilenames(std::string_view("d/e.txt"));
    EXPECT_EQ(list.getSourcePath(), "d/");
    list.setTag(1, 7);
    EXPECT_EQ(list.getTag(1), 7);
    list.clearTags();
    EXPECT_EQ(list.getTag(1), 0);
}

TEST(FilesStamp, ChecksumsAreZlibsAndValidityFollowsTheFiles) {
    test::TTempDir dir;
    // The length 8 is given because the content starts with a zero byte, at which a plain C string
    // would end. The bytes are 00, 01, the five letters and FF.
    const std::string a = dir.write("a.bin", std::string("\x00\x01hello\xff", 8));
    const std::string b = dir.write("b.bin", "second file");
    TDBFilesStamp list(4);
    list.add(a);
    list.add(b);
    for (int32_t i = 1; i <= 2; ++i) {
        const std::string name(list.getItemData(i)->name());
        EXPECT_EQ(
            std::to_string(list.getItemData(i)->m_crc) + "\n",
            test::runPython("import sys, zlib; print(zlib.crc32(open(sys.argv[1], 'rb').read()))", {name}));
    }
    EXPECT_FALSE(list.isValid()); // adding left it unchecked
    list.update();
    EXPECT_TRUE(list.isValid());
    // The new content no longer has the recorded checksum, so isValid fails although nobody
    // touched the list: it looks at the files on each such call.
    dir.write("b.bin", "changed");
    EXPECT_FALSE(list.isValid());
    list.update();
    EXPECT_TRUE(list.isValid());
    std::remove(a.c_str());
    EXPECT_FALSE(list.isValid());
    // The update refreshes b alone. The record of a stays in the list with its old values, and as
    // its file is gone the list remains invalid.
    list.update(); // the missing file keeps its record
    EXPECT_EQ(list.maxind(), 2);
    EXPECT_FALSE(list.isValid());
}

TEST(FilesStamp, ATouchedFileKeepsCountingAsUnchanged) {
    test::TTempDir dir;
    const std::string saved = application().workFolder;
    // The work folder is global to the application, and tryUpdateStamps looks for files below it.
    // The old value is put back right after that call so that later tests do not search the
    // temporary folder.
    application().workFolder = dir.path();
    const std::string touched = dir.write("p.txt", "1 2 3\n");
    const std::string changed = dir.write("q.txt", "4 5 6\n");
    TDBFilesStamp list(4);
    // Names relative to the work folder, as a project stores them.
    for (const auto& [name, path] :
         {std::pair{"p.txt", touched}, {"q.txt", changed}, {"gone.txt", touched}}) {
        // All three records get the same old time, so one saved stamp can serve as the expected
        // value for each of them. The third borrows time and checksum from p.txt, while no file
        // called gone.txt exists.
        setFileTime(path, 1600000000, 0);
        TTimeStamp stamp;
        getFileTimeStamp(path, stamp);
        list.add(name, stamp, TCRC::getCRC(path));
    }
    const TTimeStamp old = list.getItemData(1)->m_stamp;
    // The content is rewritten before the times are set, because writing gives the file a
    // modification time of its own. Afterwards both files carry the same new time and differ only
    // in whether their content changed.
    dir.write("q.txt", "7 8 9\n");
    setFileTime(touched, 1650000000, 0);
    setFileTime(changed, 1650000000, 0);
    TTimeStamp now;
    getFileTimeStamp(touched, now);
    // Makes sure that the old and the new time really differ; otherwise the checks below could not
    // tell an updated record from an untouched one.
    ASSERT_FALSE(old.Date == now.Date && old.Time == now.Time);
    list.tryUpdateStamps();
    application().workFolder = saved;
    EXPECT_TRUE(list.getItemData(1)->isEqualStamp(now)); // same contents: takes the new time
    EXPECT_TRUE(list.getItemData(2)->isEqualStamp(old)); // other contents: stays stale
    EXPECT_TRUE(list.getItemData(3)->isEqualStamp(old)); // no such file: untouched
}

TEST(FilesStamp, XmlKeepsNamesAndChecksums) {
    test::TTempDir dir;
    const std::string a = dir.write("a.txt", "aaa");
    const std::string b = dir.write("b.txt", "bbb");
    TDBFilesStamp list(4);
    list.add(a);
    list.add(b);
    TXMLTag saved("files");
    list.save(saved);
    ASSERT_EQ(saved.getChildCount(), 2);
    // Children count from 0 while records count from 1, so child 1 belongs to the second file.
    EXPECT_EQ(saved.getChildAt(1)->m_plaintext, b);
    EXPECT_EQ(saved.getChildAt(1)->getParam("crc"), std::to_string(TCRC::getCRC(b)));

    TDBFilesStamp back(4);
    // The XML holds no times. They are read from the files again, and the lists compare equal
    // because the files have not changed since they were added.
    back.load(saved);
    EXPECT_TRUE(back.isEqualWithCRC(list));
    EXPECT_TRUE(back.isValid());
    // A wrong or damaged checksum makes the list invalid; a missing one is taken from the file.
    struct TCase {
        const char* crc; // null: no attribute
        bool valid;
    } cases[] = {
        {nullptr, true}, {"12345", false}, {"no number", false}, {"-1", false}, {"99999999999", false}};
    // The first bad value is a proper number that is not the file's checksum; the others are no
    // number, negative, or beyond 4294967295, the largest 32-bit value. The file is listed in each
    // case, and only the validity differs.
    for (const TCase& c : cases) {
        TXMLTag xml("files");
        TXMLTag& d = *xml.newChild("d");
        d.m_plaintext = a;
        if (c.crc)
            d.setParam("crc", c.crc);
        TDBFilesStamp read(4);
        read.load(xml);
        ASSERT_EQ(read.maxind(), 1);
        EXPECT_EQ(read.isValid(), c.valid) << (c.crc ? c.crc : "none");
    }
}

// The stream block: growth step, count, then name, time, date and checksum per file.
TEST(FilesStamp, StreamBlocksRoundTripAndDamageIsRefused) {
    TDBFilesStamp list(64);
    // The checksum is above the largest signed 32-bit value, so it shows whether the value
    // survives as unsigned; Python prints it as 3735928559. The ö takes two bytes in UTF-8 but one
    // unit in the stream.
    list.add("Höhen/punkte.xyz", {45296789, 739000}, 0xDEADBEEF);
    list.add("b.txt", {0, 1}, 0);
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    list.writeToStream(out);
    ASSERT_EQ(out.error(), 0);
    const std::string bytes(reinterpret_cast<const char*>(out.stream()), out.getSize());
    {
        TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), STREAM_FLAG_HEADER);
        // Built with step 4, so the 64 found after loading can only come from the stream.
        TDBFilesStamp back(4);
        back.loadFromStream(in);
        EXPECT_EQ(in.error(), 0);
        EXPECT_EQ(back.getAutoInc(), 64);
        EXPECT_TRUE(back.isEqualWithCRC(list));
        EXPECT_EQ(back.getItemData(1)->name(), "Höhen/punkte.xyz");
    }
    // The layout as an independent reader sees it: the UTF-16 name, then three 32-bit values.
    const std::string parsed = test::runPython("import sys, struct\n"
                                               "b = bytes.fromhex(sys.argv[1]); p = 4\n"
                                               "step, n = struct.unpack_from('<ii', b, p); p += 8\n"
                                               "out = [str(step), str(n)]\n"
                                               "for _ in range(n):\n"
                                               "    (l,) = struct.unpack_from('<H', b, p); p += 2\n"
                                               "    name = b[p:p + 2 * l].decode('utf-16-le'); p += 2 * l\n"
                                               "    t, d, c = struct.unpack_from('<iiI', b, p); p += 12\n"
                                               "    out.append('%s %d %d %d' % (name, t, d, c))\n"
                                               "print('|'.join(out), p == len(b))\n",
                                               {test::hex(bytes)});
    EXPECT_EQ(parsed, "64|2|Höhen/punkte.xyz 45296789 739000 3735928559|b.txt 0 1 0 True\n");

    // Damaged blocks: cut short, a count beyond the bytes, a negative count.
    const std::string header = bytes.substr(0, 4);
    // The count sits at offset 8, behind the four-byte tag and the growth step.
    auto withCount = [&](int32_t Acount) {
        std::string damaged = bytes;
        std::memcpy(damaged.data() + 8, &Acount, 4);
        return damaged;
    };
    struct TCase {
        const char* what;
        std::string bytes;
        int32_t kept;
    } cases[] = {
        {"cut inside the second record", bytes.substr(0, bytes.size() - 3), 1},
        {"cut inside the count", bytes.substr(0, 10), 0},
        {"a count of two billion", withCount(2000000000), 0},
        {"a count beyond the records", withCount(4), 2},
        {"a negative count", withCount(-1), 0},
    };
    // A cut of 3 bytes hits the last checksum, so the first record is kept and the second is not.
    // Ten bytes end halfway through the count. A count of 4 is small enough to let reading start,
    // and the error comes only after the two real records have been kept.
    for (const TCase& c : cases) {
        TDataStreamHeap in(c.bytes.data(), static_cast<int64_t>(c.bytes.size()), STREAM_FLAG_HEADER);
        TDBFilesStamp back(4);
        back.loadFromStream(in);
        EXPECT_EQ(in.error(), RESULT_READ_SHORT) << c.what;
        EXPECT_EQ(back.maxind(), c.kept) << c.what;
        EXPECT_LE(back.getDimension(), 64) << c.what; // nothing reserved for a false count
    }
}

// A name that is no UTF-8 (a Latin-1 folder) is kept whole; the block holds it as the project
// file does, in valid UTF-16.
TEST(FilesStamp, StreamBlocksKeepNamesThatAreNoUtf8) {
    // The literal is split because the e after DF is itself a hex digit and would be read as part
    // of the escape.
    const std::string name = "Stra\xDF"
                             "e/h\xF6hen.xyz";
    TDBFilesStamp list(4);
    list.add(name, {1, 2}, 3);
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    list.writeToStream(out);
    const std::string bytes(reinterpret_cast<const char*>(out.stream()), out.getSize());
    TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), STREAM_FLAG_HEADER);
    TDBFilesStamp back(4);
    back.loadFromStream(in);
    ASSERT_EQ(back.maxind(), 1);
    EXPECT_EQ(back.getItemData(1)->name(), name);
    // Offset 12 follows the tag, step and count, so the name's length stands there and its units
    // start at 14. The stray bytes DF and F6 appear as the private-use characters EFDF and EFF6,
    // which lets loading restore the original bytes.
    EXPECT_EQ(test::runPython("import sys, struct\n"
                              "b = bytes.fromhex(sys.argv[1])\n"
                              "(l,) = struct.unpack_from('<H', b, 12)\n"
                              "print(ascii(b[14:14 + 2 * l].decode('utf-16-le')))\n",
                              {test::hex(bytes)}),
              "'Stra\\uefdfe/h\\ueff6hen.xyz'\n");
}

// Old streams hold the names as 8-bit text: read in that mode, and only in that mode.
TEST(FilesStamp, EightBitStreamsHoldEightBitNames) {
    test::TPinnedLanguage language(LANGUAGE_NEUTRAL);
    // The block is assembled by hand: tag, growth step 4, count 1, then one record whose name has
    // one byte per character. The length 8 therefore means 8 bytes here.
    std::string bytes = "STRM";
    auto addInt = [&](int32_t Avalue) { bytes.append(reinterpret_cast<const char*>(&Avalue), 4); };
    addInt(4);
    addInt(1);
    const std::string name = "H\xf6he.txt"; // 1252
    const uint16_t length = static_cast<uint16_t>(name.size());
    bytes.append(reinterpret_cast<const char*>(&length), 2);
    bytes += name;
    addInt(1000);
    addInt(2000);
    addInt(3000);
    TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), STREAM_FLAG_HEADER);
    TDBFilesStamp back(4);
    back.loadFromStream(in);
    ASSERT_EQ(in.error(), 0);
    ASSERT_EQ(back.maxind(), 1);
    // The single byte F6 arrives as the two-byte UTF-8 form of ö, so the name has been converted
    // and not merely copied.
    EXPECT_EQ(back.getItemData(1)->name(), "Höhe.txt");
    EXPECT_EQ(back.getItemData(1)->m_crc, 3000u);
    // The same bytes behind today's tag are a name of UTF-16 units that run past the end.
    bytes.replace(0, 4, "fTRM");
    TDataStreamHeap wide(bytes.data(), static_cast<int64_t>(bytes.size()), STREAM_FLAG_HEADER);
    TDBFilesStamp other(4);
    other.loadFromStream(wide);
    // Under the other tag the length 8 stands for 16 bytes. Of the 20 bytes behind it only 4 would
    // remain for time, day and checksum, which need 12, so no record is kept.
    EXPECT_NE(wide.error(), 0);
    EXPECT_EQ(other.maxind(), 0);
}

} // namespace
