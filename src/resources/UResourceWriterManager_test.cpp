/*
 * Exercises the class that names, splits, continues and registers the output files of a generation
 * run, against real files in temporary folders. Each test binds a TResourceWriterManager to its
 * own TResourceManager; those that write ask for a writer through getResourceWriter and call
 * closeResourceWriter before a separate TResource reads the file back. The kill and full-disk
 * tests do the second run in a child process and compare entriesOf before and after it. The order
 * matters: new entries of a continued file belong to it once the close has finished.
 */
#include "resources/UResourceWriterManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "FaultInjection.h"
#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "core/UFileUtils.h"
#include "core/UStrUtils.h"
#include "core/UXMLTag.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"

namespace vx {
namespace {

TEST(ResourceWriterManager, NamesPartsAndIds) {
    TResourceManager manager;
    TResourceWriterManager out(&manager);
    // Number 0 gives the bare name and a higher number is added as a suffix, so the first file of
    // a split run has the same name as that of an unsplit one.
    EXPECT_EQ(out.getResFilename(0), "modell.res");
    EXPECT_EQ(out.getResFilename(2), "modell_2.res");
    // A separator is added at the end in the style the path uses: a backslash here, a slash for
    // /data/run below, and nothing for the empty path.
    out.setPath("C:\\out");
    EXPECT_EQ(out.path(), "C:\\out\\");
    out.setPart(2);
    out.setMaxpart(3);
    // The part goes into the name before the file number: part 2 and number 3 give modellP2_3.res,
    // so two parts do not share a file.
    EXPECT_TRUE(out.isPartial());
    EXPECT_EQ(out.getPartId(), "2");
    EXPECT_EQ(out.getResFilename(0), "C:\\out\\modellP2.res");
    EXPECT_EQ(out.getResFilename(3), "C:\\out\\modellP2_3.res");
    EXPECT_EQ(out.getResErrFilename(), "C:\\out\\modellP2.err.txt");
    EXPECT_EQ(out.getResDefinitionFilename(), "C:\\out\\modellP2.rsp");
    out.setPath("/data/run");
    EXPECT_EQ(out.getResFilename(1), "/data/run/modellP2_1.res");
    out.setPath("");
    EXPECT_EQ(out.path(), "");

    struct TCase {
        int32_t part, maxpart, range, first, last;
    };
    // The share is 10 / 3 = 3 items per part, and the last part also takes the remainder: 1 to 3,
    // 4 to 6, 7 to 10. Part 0 or a maxpart of 1 means the whole range, and a part above maxpart
    // gets the last item alone.
    for (const TCase& c : {TCase{1, 1, 10, 1, 10}, TCase{0, 3, 10, 1, 10}, TCase{1, 3, 10, 1, 3},
                           TCase{2, 3, 10, 4, 6}, TCase{3, 3, 10, 7, 10}, TCase{4, 3, 10, 10, 10}}) {
        out.setPart(c.part);
        out.setMaxpart(c.maxpart);
        const TIndex2d range = out.getPartial(c.range);
        EXPECT_EQ(range.a, c.first) << c.part << "/" << c.maxpart;
        EXPECT_EQ(range.b, c.last) << c.part << "/" << c.maxpart;
    }
    out.setPart(1);
    out.setMaxpart(1);
    EXPECT_FALSE(out.isPartial());
    EXPECT_EQ(out.getPartId(), "");

    EXPECT_EQ(TResourceWriterManager::generateRId(1), "0001");
    // Hexadecimal, padded to at least four digits but not cut: 74565 is 0x12345 and keeps its five
    // digits.
    EXPECT_EQ(TResourceWriterManager::generateRId(255), "00FF");
    EXPECT_EQ(TResourceWriterManager::generateRId(74565), "12345");
    const TGUID guid = strToGuid("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
    EXPECT_EQ(TResourceWriterManager::generateId("OB_", guid), "OB_0A1B2C3D4E5F60718293A4B5C6D7E8F9");
}

TEST(ResourceWriterManager, ProjectSettings) {
    TResourceManager manager;
    TResourceWriterManager out(&manager);
    TXMLTag defaults("project");
    out.save(defaults);
    ASSERT_EQ(defaults.getParamCount(), 1);
    EXPECT_EQ(defaults.getParamIdAt(0), "file");
    EXPECT_EQ(defaults.getParamValueAt(0), "modell.res");

    out.setPath("/x/y");
    out.setFilename("scene.res");
    out.setPart(2);
    out.setMaxpart(4);
    TXMLTag saved("project");
    out.save(saved);
    TResourceWriterManager back(&manager);
    back.load(saved);
    EXPECT_EQ(back.path(), "/x/y/");
    EXPECT_EQ(back.filename(), "scene.res");
    EXPECT_EQ(back.part(), 2);
    EXPECT_EQ(back.maxpart(), 4);
    // back still holds scene.res and part 2 here, so this shows that load resets a setting whose
    // parameter is absent instead of keeping the earlier value.
    back.load(TXMLTag("project"));
    EXPECT_EQ(back.filename(), "modell.res");
    EXPECT_EQ(back.part(), 0);

    // An empty name and parts below 0 come back as they were, not as the defaults.
    out.setFilename("");
    out.setPart(-1);
    out.setMaxpart(-2);
    TXMLTag cleared("project");
    out.save(cleared);
    back.load(cleared);
    EXPECT_EQ(back.filename(), "");
    EXPECT_EQ(back.part(), -1);
    EXPECT_EQ(back.maxpart(), -2);
}

// A run with a lowered split size: entries go to numbered files as they fill up, are read
// back while written, and the finished files form a set to register, unregister and delete.
TEST(ResourceWriterManager, SplitsNumberedFilesAndHandlesThemAsASet) {
    test::TTempDir dir;
    TResourceManager manager;
    TResourceWriterManager out(&manager);
    out.setPath(dir.file("sub/out"));
    out.setSplitSize(1000);
    const std::string block(300, 'b');
    TResourceWrite* writer = nullptr;
    for (int32_t i = 0; i < 10; ++i) {
        // Asked before each entry because the call may replace the pointer with a writer for the
        // next numbered file; a pointer kept from before might name a file that is already full.
        out.getResourceWriter(writer);
        ASSERT_NE(writer, nullptr);
        EXPECT_EQ(writer->write(TResourceWriterManager::generateRId(i), block.data(), 300, RES_TYPE_OBJECT, 0,
                                false),
                  0);
    }
    // 300-byte entries: a file takes four before it has passed 1000 bytes.
    EXPECT_EQ(out.getCount(), 3);
    // The file being filled is registered like the finished ones, which is why entry 0009, in the
    // third file, can be fetched from the manager before the close.
    EXPECT_EQ(manager.getCount(RES_TAG_PROJECTDATA), 3);
    TResourceBlock data;
    int32_t size = 0;
    EXPECT_EQ(manager.get("0009", data, size), RES_TYPE_OBJECT);
    EXPECT_EQ(size, 300);

    out.closeResourceWriter();
    EXPECT_EQ(manager.getResourceCount(), 0);
    writer = nullptr;
    const int32_t perFile[] = {4, 4, 2};
    for (int32_t n = 0; n < 3; ++n) {
        TResource reader;
        ASSERT_EQ(reader.loadResourceFile(out.getResFilename(n), 0), 0) << n;
        EXPECT_EQ(reader.getCount(), perFile[n]);
        EXPECT_EQ(reader.tag(), RES_TAG_PROJECTDATA);
    }
    EXPECT_FALSE(fileExists(out.getResFilename(3)));

    // Registers the three finished files again after the close took them out; deinitResources
    // undoes that, and deleting the files is left to cleanResources.
    out.initResources();
    EXPECT_EQ(manager.getResourceCount(), 3);
    EXPECT_EQ(manager.get("0000", data, size), RES_TYPE_OBJECT);
    out.deinitResources();
    EXPECT_EQ(manager.getResourceCount(), 0);

    out.cleanResources();
    EXPECT_EQ(out.getCount(), 1);
    for (int32_t n = 0; n < 3; ++n)
        EXPECT_FALSE(fileExists(out.getResFilename(n)));
}

// An existing output file is continued: old and new entries end up in one index.
TEST(ResourceWriterManager, ContinuesAnExistingFileAndAddsFolders) {
    test::TTempDir dir;
    TResourceManager manager;
    TResourceWriterManager out(&manager);
    out.setPath(dir.path());
    TResourceWrite* writer = nullptr;
    out.getResourceWriter(writer);
    writer->write("OLD", "old", 3, RES_TYPE_STREAM, 0, false);
    out.closeResourceWriter();

    dir.write("t1.dds", "DDS one");
    dir.write("t2.dds", "DDS two");
    dir.write("note.txt", "not a texture");
    writer = nullptr;
    // The null writer shows that add fetches one itself. Entries get the file name with its
    // extension as id, and note.txt and modell.res in the same folder do not match the mask.
    out.add(dir.path(), "*.dds", RES_TYPE_DDS, writer);
    out.closeResourceWriter();

    TResource reader;
    ASSERT_EQ(reader.loadResourceFile(out.getResFilename(0), 0), 0);
    ASSERT_EQ(reader.getCount(), 3);
    // Positions start at 1 and follow byte order, so OLD stands before t1.dds because upper case
    // sorts first, not because it was written first.
    EXPECT_EQ(reader.getItemData(1)->id(), "OLD");
    EXPECT_EQ(reader.getItemData(2)->id(), "t1.dds");
    EXPECT_EQ(uint16_t{reader.getItemData(3)->typ}, RES_TYPE_DDS);
    TResourceBlock block;
    ASSERT_EQ(reader.loadRes(3, block), RES_TYPE_DDS);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block.get()), 7), "DDS two");
    ASSERT_EQ(reader.loadRes(1, block), RES_TYPE_STREAM);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block.get()), 3), "old");
}

// The entries of a resource file as "id=content" lines, or the reader's error.
std::string entriesOf(const std::string& Apath) {
    TResource reader;
    // A file that cannot be opened comes back as text, so a comparison with the earlier state
    // fails with the reader's code in the message.
    if (const int32_t result = reader.loadResourceFile(Apath, STREAM_MODE_READ); result != 0)
        return "error " + std::to_string(result);
    std::string out;
    for (int32_t i = 1; i <= reader.getCount(); ++i) {
        TResourceBlock block;
        const TResourceData record = *reader.getItemData(i);
        const bool loaded = reader.loadRes(i, block) != 0;
        const std::string content = loaded ? std::string(reinterpret_cast<char*>(block.get()),
                                                         static_cast<size_t>(std::min(record.sizeUnPack, 8)))
                                           : "<unreadable>";
        out += std::string(record.id()) + "=" + content + "\n";
    }
    return out;
}

// Produces the finished file that the later run continues, with one plain and one scrambled entry
// so that both kinds must survive, and returns its entriesOf text for the comparison.
std::string writeOldOutput(TResourceWriterManager& Aout) {
    TResourceWrite* writer = nullptr;
    Aout.getResourceWriter(writer);
    EXPECT_EQ(writer->write("OLD1", "first", 5, RES_TYPE_STREAM, 0, false), 0);
    EXPECT_EQ(writer->write("OLD2", "second", 6, RES_TYPE_STREAM, 0, true), 0);
    Aout.closeResourceWriter();
    return entriesOf(Aout.getResFilename(0));
}

// A run that continues an earlier output file may be killed at any moment: before its first
// write, after it, after more than the write buffer holds, while closing. The file then still
// reads with every earlier entry; only a finished close adds the new ones.
TEST(ResourceWriterManager, ContinuedFileSurvivesAKillAtEveryStep) {
    const std::string big(FILE_BUFFER_SIZE + 4096, 'B');
    constexpr int STEPS = 4;
    // The body calls Astep four times, so kill values 1 to 4 end the child at that call, and 5 is
    // never reached, which lets the child run to its end.
    for (int kill = 1; kill <= STEPS + 1; ++kill) {
        SCOPED_TRACE("killed at step " + std::to_string(kill));
        test::TTempDir dir;
        TResourceManager manager;
        TResourceWriterManager out(&manager);
        out.setPath(dir.path());
        const std::string before = writeOldOutput(out);
        ASSERT_EQ(before, "OLD1=first\nOLD2=second\n");
        const test::TChildResult child = test::runKilledAtStep(kill, [&](const test::TStep& Astep) {
            TResourceManager childManager;
            TResourceWriterManager childOut(&childManager);
            childOut.setPath(dir.path());
            TResourceWrite* writer = nullptr;
            childOut.getResourceWriter(writer);
            Astep();
            std::string codes = std::to_string(writer->write("NEW1", "third", 5, RES_TYPE_STREAM, 0, false));
            Astep();
            codes += " " + std::to_string(writer->write("NEW2", big.data(), static_cast<int32_t>(big.size()),
                                                        RES_TYPE_STREAM, 0, false));
            Astep();
            childOut.closeResourceWriter();
            Astep();
            return codes;
        });
        const bool finished = kill > STEPS;
        EXPECT_EQ(child.signal, finished ? 0 : SIGKILL);
        const std::string after = entriesOf(out.getResFilename(0));
        // Steps 1 to 3 come before closeResourceWriter and leave the earlier entries alone; step 4
        // comes after it, so from there on the new entries have to be present.
        if (kill <= STEPS - 1) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_EQ(after, "NEW1=third\nNEW2=BBBBBBBB\nOLD1=first\nOLD2=second\n");
            // Nothing dead is left behind: the data, four records and one trailer.
            EXPECT_EQ(std::filesystem::file_size(out.getResFilename(0)),
                      5 + 6 + 5 + big.size() + 4 * RES_RECORD_SIZE + RES_TRAILER_SIZE);
        }
        if (finished) {
            EXPECT_EQ(child.output, "0 0");
        }
    }
}

// A disk that fills up while a file is continued: the writes fail, and the file keeps every
// earlier entry.
TEST(ResourceWriterManager, ContinuedFileSurvivesAFullDisk) {
    // Four points at which the space ends: at once, within the first few bytes, after 4096, and
    // after a full buffer. big is 4096 bytes longer than the buffer, so it does not fit in any of
    // them.
    for (const int64_t room : {int64_t{0}, int64_t{5}, int64_t{4096}, int64_t{FILE_BUFFER_SIZE}}) {
        SCOPED_TRACE("room for " + std::to_string(room) + " more bytes");
        test::TTempDir dir;
        TResourceManager manager;
        TResourceWriterManager out(&manager);
        out.setPath(dir.path());
        const std::string before = writeOldOutput(out);
        const auto limit = static_cast<int64_t>(std::filesystem::file_size(out.getResFilename(0))) + room;
        const std::string big(FILE_BUFFER_SIZE + 4096, 'B');
        const test::TChildResult child = test::runWithFileSizeLimit(limit, [&] {
            TResourceManager childManager;
            TResourceWriterManager childOut(&childManager);
            childOut.setPath(dir.path());
            TResourceWrite* writer = nullptr;
            childOut.getResourceWriter(writer);
            int32_t failed =
                writer->write("NEW", big.data(), static_cast<int32_t>(big.size()), RES_TYPE_STREAM, 0, false);
            // The write may succeed by staying in the buffer and the lack of space show up at
            // close, so the first non-zero code of the two is reported.
            failed = failed != 0 ? failed : writer->close();
            return std::to_string(failed);
        });
        EXPECT_EQ(child.exitCode, 0);
        EXPECT_EQ(child.output, std::to_string(RESULT_WRITE_SHORT));
        EXPECT_EQ(entriesOf(out.getResFilename(0)), before);
    }
}

// A damaged output file does not block later runs: it is reported and set aside, and the
// run starts the file anew.
TEST(ResourceWriterManager, DamagedOutputFileIsSetAsideAndStartedAnew) {
    test::TTempDir dir;
    test::TRecordingProcessLog log;
    application().processLog = &log;
    TResourceManager manager;
    TResourceWriterManager out(&manager);
    out.setPath(dir.path());
    const std::string damaged = "half of an entry, no index";
    dir.write("modell.res", damaged);
    // The name modell.res.damaged is already taken, so the set-aside file has to become
    // modell.res.damaged2 and the earlier one must keep its content.
    dir.write("modell.res.damaged", "an earlier damaged file");
    TResourceWrite* writer = nullptr;
    out.getResourceWriter(writer);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->write("NEW", "fresh", 5, RES_TYPE_STREAM, 0, false), 0);
    out.closeResourceWriter();
    application().processLog = nullptr;

    EXPECT_EQ(entriesOf(out.getResFilename(0)), "NEW=fresh\n");
    EXPECT_EQ(test::readFile(dir.file("modell.res.damaged2")), damaged);
    EXPECT_EQ(test::readFile(dir.file("modell.res.damaged")), "an earlier damaged file");
    ASSERT_EQ(log.getCount(PROCESSLOG_ERROR), 1);
    EXPECT_NE(log.lines[0].second.find("modell.res.damaged2"), std::string::npos) << log.lines[0].second;
}

} // namespace
} // namespace vx
