/*
 * Exercises engine streams and file operations against real memory and temporary folders. The
 * memory tests follow one block through writing, closing, reopening and seeking, then check that
 * core's readers use the engine's bytes in place. The file tests compare the access modes by what
 * ends up on disk. The last two tests cover existence, copying, creating, deleting and listing,
 * including null locations and missing folders.
 */
#include "engine/UMorvexStreams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "TestSupport.h"
#include "core/UDataStream.h"

using namespace vx;
namespace fs = std::filesystem;

namespace {

// The stream calls take buffer addresses as integers, so the buffer must outlive the call.
int64_t addressOf(const void* Adata) {
    return reinterpret_cast<int64_t>(Adata);
}

// Keeps the order of the list, so comparing the names also checks the order in which files are
// listed.
std::vector<std::string> namesOf(const TArray_Location& Alist) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < Alist.Size(); ++i)
        names.push_back(Alist.GetAt(i)->GetFileName());
    return names;
}

} // namespace

TEST(MemoryStream, AFilledAndClosedStreamHoldsExactlyTheBytesWritten) {
    auto stream = TLocationUtil::CreateMemoryStream();
    ASSERT_TRUE(stream);
    EXPECT_FALSE(stream->IsOpen());
    // A new memory stream cannot be written before Open, even though it is writable afterwards.
    EXPECT_FALSE(stream->CanWrite());
    ASSERT_TRUE(stream->Open());
    EXPECT_TRUE(stream->CanRead() && stream->CanWrite() && stream->CanSeek());

    const char block[] = "0123456789";
    stream->Write(addressOf(block), 0);
    // Starts at -1 so that the 0 below can only have come from the call.
    int64_t size = -1;
    TLocationUtil::TryGetRawMemoryPointer(size, stream.get());
    EXPECT_EQ(size, 0) << "a block of 0 bytes leaves the stream empty";

    stream->Write(addressOf(block), 10);
    stream->Close();
    // The stream is closed here: its bytes and their address stay available after Close.
    const int64_t address = TLocationUtil::TryGetRawMemoryPointer(size, stream.get());
    ASSERT_NE(address, 0);
    ASSERT_EQ(size, 10);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(address), block, 10), 0);

    // The engine side opens it again and reads from the start.
    ASSERT_TRUE(stream->Open());
    char read[16] = {};
    EXPECT_EQ(stream->Read(addressOf(read), 4), 4);
    EXPECT_EQ(std::string(read, 4), "0123");
    // Three bytes before the end of ten is position 7, so only "789" is left for the read of 16.
    stream->Seek(-3, TStreamSeekOrigin_End);
    EXPECT_EQ(stream->GetPosition(), 7);
    EXPECT_EQ(stream->Read(addressOf(read), 16), 3) << "a short read at the end";
    EXPECT_EQ(std::string(read, 3), "789");
    // Position 2 plus 1 is 3, so "ab" replaces "34" and the position moves on to 5.
    stream->Seek(2, TStreamSeekOrigin_Begin);
    stream->Seek(1, TStreamSeekOrigin_Current);
    stream->Write(addressOf("ab"), 2);
    // From 5 this would lead to -15, so the position is left at 5.
    stream->Seek(-20, TStreamSeekOrigin_Current);
    EXPECT_EQ(stream->GetPosition(), 5) << "a seek before the start is refused";
    // Seeking past the end is allowed. The byte written at 12 makes the size 13, and the gap at 10
    // and 11 is filled with zeros.
    stream->Seek(12, TStreamSeekOrigin_Begin);
    stream->Write(addressOf("Z"), 1);
    EXPECT_EQ(stream->GetSize(), 13);
    stream->Close();
    // The address is asked for again instead of reusing the earlier one, because the block has
    // grown since.
    const char* bytes =
        reinterpret_cast<const char*>(TLocationUtil::TryGetRawMemoryPointer(size, stream.get()));
    // The length 13 is given explicitly; otherwise the expected text would end at its first zero
    // byte.
    EXPECT_EQ(std::string(bytes, size), std::string("012ab56789\0\0Z", 13));
}

TEST(MemoryStream, NoRawPointerForAFileStreamOrNil) {
    test::TTempDir dir;
    TLocation file(dir.write("a.bin", "abc"));
    auto stream = TLocationUtil::TryOpenLocation(&file, TStreamAccessMode_Read);
    ASSERT_TRUE(stream);
    // Starts at 99 to show that the call resets the size as well as returning address 0.
    int64_t size = 99;
    EXPECT_EQ(TLocationUtil::TryGetRawMemoryPointer(size, stream.get()), 0);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(TLocationUtil::TryGetRawMemoryPointer(size, nullptr), 0);
}

TEST(MemoryStream, CoreStreamsReadTheEngineMemoryInPlace) {
    // Typed values written by a core stream with a header and value flag bytes, handed to
    // the engine, read back through a core stream over the engine's memory.
    TDataStreamHeap writer(STREAM_FLAG_HEADER);
    writer.writeInt(-7);
    writer.writeDouble(2.5);
    // The literal is split because a hex escape takes in as many hex digits as follow, and the "e"
    // would become part of \x9F.
    writer.writeWideStr("Stra\xC3\x9F"
                        "e");
    auto stream = TLocationUtil::CreateMemoryStream();
    ASSERT_TRUE(stream->Open());
    // Copies the written bytes as they are, with the header at the front.
    stream->Write(addressOf(writer.stream()), static_cast<int32_t>(writer.getSize()));
    int64_t size = 0;
    const int64_t address = TLocationUtil::TryGetRawMemoryPointer(size, stream.get());
    {
        // The reader finds the bytes through the lookup that the stream unit registers. It gets a
        // scope of its own so that it is gone before the memory is checked again below.
        TDataStreamHeap reader(*stream);
        EXPECT_EQ(reader.mode(), STREAM_MODE_READ);
        EXPECT_EQ(reader.flags(), STREAM_FLAG_NOTOWNED) << "no header, the memory is the engine's";
        EXPECT_EQ(reader.stream(), reinterpret_cast<const uint8_t*>(address)) << "read in place, not copied";
        EXPECT_EQ(reader.getSize(), writer.getSize());
        // Without a header of its own the stream starts at the written header.
        uint32_t tag = 0;
        // The written header is ordinary data to this reader. It has to be read first, or the
        // values after it would be read from the wrong place.
        reader.readLongword(tag);
        EXPECT_EQ(tag, STREAM_VERSION_FTRM);
        int32_t i = 0;
        double d = 0;
        std::string text;
        reader.readInt(i);
        reader.readDouble(d);
        reader.readWideStr(text);
        EXPECT_EQ(reader.error(), 0);
        EXPECT_EQ(i, -7);
        EXPECT_EQ(d, 2.5);
        EXPECT_EQ(text, "Stra\xC3\x9F"
                        "e");
        // The string was the last value, so one more read finds no bytes.
        reader.readInt(i);
        EXPECT_EQ(reader.error(), RESULT_READ_SHORT) << "past the end";
    }
    // The core stream leaves the memory to the engine: it is still there, unchanged.
    EXPECT_EQ(TLocationUtil::TryGetRawMemoryPointer(size, stream.get()), address);
    // Destroying the reader must not free or change the block, which is why the address, size and
    // content are compared once more.
    ASSERT_EQ(size, writer.getSize());
    EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(address), writer.stream(), size), 0);

    // A file stream or an empty memory stream give an empty stream that reads nothing.
    test::TTempDir dir;
    TLocation file(dir.write("a.bin", "abcd"));
    auto fileStream = TLocationUtil::TryOpenLocation(&file, TStreamAccessMode_Read);
    ASSERT_TRUE(fileStream);
    auto empty = TLocationUtil::CreateMemoryStream();
    // Neither source offers raw memory with bytes in it. Building the reader is no error; the
    // first read fails, and value keeps its 5.
    for (const TStream* source : {fileStream.get(), empty.get()}) {
        TDataStreamHeap reader(*source);
        EXPECT_EQ(reader.getSize(), 0);
        EXPECT_EQ(reader.error(), 0);
        int32_t value = 5;
        reader.readInt(value);
        EXPECT_EQ(reader.error(), RESULT_READ_SHORT);
        EXPECT_EQ(value, 5);
    }
}

TEST(FileStream, ModesReadWriteAppendAndBoth) {
    test::TTempDir dir;
    TLocation location(dir.file("out.bin"));
    // Read mode does not create a missing file but gives null.
    EXPECT_EQ(TLocationUtil::TryOpenLocation(&location, TStreamAccessMode_Read), nullptr)
        << "no such file yet";

    // CreateStream only prepares the stream; the file is written after the separate Open.
    auto created = TLocationUtil::CreateStream(&location, TStreamAccessMode_Write);
    ASSERT_TRUE(created);
    EXPECT_FALSE(created->IsOpen());
    ASSERT_TRUE(created->Open());
    EXPECT_FALSE(created->CanRead());
    created->Write(addressOf("hello"), 5);
    // Closed before the file is read back from disk, so that the written bytes have arrived there.
    created->Close();
    EXPECT_EQ(test::readFile(dir.file("out.bin")), "hello");

    // TryOpenLocationBuffered gives an open stream, so it is written without calling Open.
    // Appending starts after the 5 bytes already there, and 6 more make 11.
    auto append = TLocationUtil::TryOpenLocationBuffered(&location, TStreamAccessMode_Append);
    ASSERT_TRUE(append);
    EXPECT_FALSE(append->CanSeek());
    append->Write(addressOf(" world"), 6);
    EXPECT_EQ(append->GetSize(), 11);
    // Destroying the wrapper is enough to finish the file; no Close is called here.
    append.reset();
    EXPECT_EQ(test::readFile(dir.file("out.bin")), "hello world");

    auto both = TLocationUtil::TryOpenLocation(&location, TStreamAccessMode_ReadWrite);
    ASSERT_TRUE(both);
    char read[8] = {};
    EXPECT_EQ(both->Read(addressOf(read), 5), 5);
    // Reading and writing share one position: after 5 bytes read, the underscore replaces the
    // space at index 5.
    both->Write(addressOf("_"), 1);
    both->Seek(0, TStreamSeekOrigin_Begin);
    EXPECT_EQ(both->Read(addressOf(read), 8), 8);
    EXPECT_EQ(std::string(read, 8), "hello_wo");
    both.reset();

    auto reader = TLocationUtil::TryOpenLocation(&location, TStreamAccessMode_Read);
    EXPECT_FALSE(reader->CanWrite());
    // The write on a read-only stream has no effect, as the unchanged file shows.
    reader->Write(addressOf("x"), 1);
    EXPECT_EQ(test::readFile(dir.file("out.bin")), "hello_world");

    TLocation fresh(dir.file("fresh.bin"));
    EXPECT_TRUE(TLocationUtil::TryOpenLocation(&fresh, TStreamAccessMode_ReadWrite))
        << "created when missing";
    EXPECT_EQ(TLocationUtil::CreateStream(nullptr, TStreamAccessMode_Read), nullptr);
    // Write mode creates a missing file but not a missing folder.
    TLocation inMissingFolder(dir.file("missing/x.bin"));
    EXPECT_EQ(TLocationUtil::TryOpenLocation(&inMissingFolder, TStreamAccessMode_Write), nullptr);
}

TEST(FileOperations, TestsCopiesAndDeletions) {
    test::TTempDir dir;
    TLocation file(dir.write("data.txt", "payload"));
    TLocation folder(dir.path());
    TLocation missing(dir.file("nothing/here.txt"));
    EXPECT_TRUE(TLocationUtil::FileExists(&file));
    EXPECT_TRUE(TLocationUtil::FileExists(dir.file("data.txt")));
    // A folder does not count as a file, nor a file as a folder further down.
    EXPECT_FALSE(TLocationUtil::FileExists(&folder));
    EXPECT_TRUE(TLocationUtil::DirectoryExists(&folder));
    EXPECT_TRUE(TLocationUtil::DirectoryExists(dir.path()));
    EXPECT_FALSE(TLocationUtil::DirectoryExists(&file));
    EXPECT_TRUE(TLocationUtil::FileDirectoryExists(&file));
    EXPECT_FALSE(TLocationUtil::FileDirectoryExists(&missing));
    EXPECT_FALSE(TLocationUtil::FileExists(nullptr));

    TLocation target(dir.file("copies/deeper"));
    // Without permission to create folders the copy fails and leaves no part of the target path
    // behind.
    EXPECT_FALSE(TLocationUtil::CopyFile(&file, &target, false));
    EXPECT_FALSE(fs::exists(dir.file("copies")));
    EXPECT_TRUE(TLocationUtil::CopyFile(&file, &target, true));
    EXPECT_EQ(test::readFile(dir.file("copies/deeper/data.txt")), "payload");
    // A missing source fails even when the target folder exists.
    EXPECT_FALSE(TLocationUtil::CopyFile(&missing, &target, true));

    TLocation leaf(dir.file("a/b"));
    EXPECT_FALSE(TLocationUtil::CreateDirectoryLeaf(&leaf)) << "its parent is missing";
    EXPECT_TRUE(TLocationUtil::CreateDirectoryRecursively(&leaf));
    TLocation leafC(dir.file("a/b/c"));
    EXPECT_TRUE(TLocationUtil::CreateDirectoryLeaf(&leafC));
    EXPECT_TRUE(TLocationUtil::CreateDirectoryLeaf(&leafC)) << "an existing folder counts as made";

    // The files lie beside the folder c, so clearing has something to remove and something to
    // keep.
    dir.write("a/b/one.txt", "1");
    dir.write("a/b/two.txt", "2");
    TLocation b(dir.file("a/b"));
    TLocationUtil::ClearFiles(&b);
    EXPECT_FALSE(fs::exists(dir.file("a/b/one.txt")));
    EXPECT_TRUE(fs::is_directory(dir.file("a/b/c"))) << "folders stay";

    TLocationUtil::DeleteFile(&file);
    EXPECT_FALSE(fs::exists(dir.file("data.txt")));
    // The location names a folder this time, and it must survive the call.
    TLocationUtil::DeleteFile(&b);
    EXPECT_TRUE(fs::is_directory(dir.file("a/b"))) << "deleting a file never removes a folder";
}

TEST(FileOperations, ListingByPatternAndFilter) {
    test::TTempDir dir;
    fs::create_directories(dir.file("sub/deeper"));
    for (const char* name :
         {"b.TXT", "a.txt", "c.xml", "sub/d.txt", "sub/e.png", "sub/deeper/f.txt", "site_bim.db", "other.db"})
        dir.write(name, "x");
    // A folder whose name fits the pattern, to show that listing returns files only.
    fs::create_directory(dir.file("folder.txt"));
    TLocation folder(dir.path());

    std::unique_ptr<TArray_Location> list;
    TLocationUtil::ListFiles(list, &folder, "*.txt");
    ASSERT_TRUE(list);
    // The pattern ignores case, so b.TXT is found, and the files in sub are left out.
    EXPECT_EQ(namesOf(*list), (std::vector<std::string>{"a.txt", "b.TXT"}));
    TLocationUtil::ListFiles(list, &folder, "");
    // An empty pattern matches any name: a.txt, b.TXT, c.xml, site_bim.db and other.db make five.
    EXPECT_EQ(list->Size(), 5);
    TLocationUtil::ListFilesRecursive(list, &folder, "*.txt");
    EXPECT_EQ(namesOf(*list), (std::vector<std::string>{"a.txt", "b.TXT", "d.txt", "f.txt"}));
    // The name alone would not tell where a file was found; the path shows that the search went
    // down two levels.
    EXPECT_EQ(list->GetAt(3)->GetResolved(), dir.path() + "/sub/deeper/f.txt");

    TLocationUtil::ListFiles(list, &folder, TFileExtensionFilter_xml);
    EXPECT_EQ(namesOf(*list), (std::vector<std::string>{"c.xml"}));
    TLocationUtil::ListFiles(list, &folder, TFileExtensionFilter_bimdb);
    // The filter looks at more than the extension, since other.db is not listed.
    EXPECT_EQ(namesOf(*list), (std::vector<std::string>{"site_bim.db"}));
    TLocationUtil::ListFilesRecursive(list, &folder, TFileExtensionFilter_IMAGE);
    EXPECT_EQ(namesOf(*list), (std::vector<std::string>{"e.png"}));
    // An unknown filter value gives an empty list, not null.
    TLocationUtil::ListFiles(list, &folder, static_cast<TFileExtensionFilter>(999));
    EXPECT_EQ(list->Size(), 0);

    TLocation missing(dir.file("missing"));
    TLocationUtil::ListFiles(list, &missing, "*");
    // A missing folder gives null and drops the list from the call before, so callers must test
    // the pointer before using it.
    EXPECT_EQ(list, nullptr);
}
