/*
 * Writes a small resource file, loads it through the resource manager and compares what the engine
 * streams give back with what was put in. The entries cover bytes with a leading zero, packed
 * text, an entry written with a different last flag and an empty one. A second test destroys the
 * source stream before it reads the copy. Both read through engineBytes, which also checks that a
 * stream arrives closed.
 */
#include "engine/UResourceManagerMorvex.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/UDataStream.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"

using namespace vx;

namespace {

// What the engine reads from the stream when it opens it.
std::string engineBytes(TStream& Astream) {
    EXPECT_FALSE(Astream.IsOpen()) << "handed over closed";
    EXPECT_TRUE(Astream.Open());
    std::string bytes(static_cast<size_t>(Astream.GetSize()), '\0');
    // The target address is passed as an integer. The buffer already has its full length and is
    // filled with zeros, so a short read shows in the returned count, not in the length.
    const int32_t read =
        Astream.Read(reinterpret_cast<int64_t>(bytes.data()), static_cast<int32_t>(bytes.size()));
    Astream.Close();
    EXPECT_EQ(read, static_cast<int32_t>(bytes.size()));
    return bytes;
}

TEST(ResourceManagerMorvex, EngineStreamsHoldTheEntrysUnpackedBytes) {
    test::TTempDir dir;
    const std::string path = dir.file("engine.res");
    // Long and repetitive, so that the packer really packs it.
    std::string text;
    // 200 pieces of 10 characters, from "station 0;" to "station 6;", give 2000 bytes.
    for (int i = 0; i < 200; ++i)
        text += "station " + std::to_string(i % 7) + ";";
    {
        // The writer has its own block, so it is closed and gone before the manager opens the same
        // path.
        TResourceWrite writer;
        writer.newFile(path, 0, 0);
        // The length 4 is spelled out because the bytes begin with a zero, where a plain C string
        // would end.
        ASSERT_EQ(writer.write("RAW", std::string("\0\x01\xfe\xff", 4).data(), 4, RES_TYPE_STREAM, 0, false),
                  0);
        ASSERT_EQ(
            writer.writePacked("PACKED", text.data(), static_cast<int32_t>(text.size()), RES_TYPE_XML, 0), 0);
        ASSERT_EQ(writer.write("SECRET", "hidden", 6, RES_TYPE_STREAM, 0, true), 0);
        ASSERT_EQ(writer.write("EMPTY", "", 0, RES_TYPE_STREAM, 0, false), 0);
        ASSERT_EQ(writer.close(), 0);
    }
    TResourceManager manager;
    ASSERT_EQ(manager.add(path, 0, true, true, 0, -1), 1);
    // The stored size must be below the 2000 bytes of the text; otherwise the comparison further
    // down would pass without any unpacking.
    ASSERT_LT(
        manager.getResourceFile(1)->getItemData(manager.getResourceFile(1)->searchIndex("PACKED"))->size,
        static_cast<int32_t>(text.size()));

    const struct {
        const char* id;
        uint16_t typ;
        std::string bytes;
    } cases[] = {{"RAW", RES_TYPE_STREAM, std::string("\0\x01\xfe\xff", 4)},
                 {"PACKED", RES_TYPE_XML, text},
                 {"SECRET", RES_TYPE_STREAM, "hidden"},
                 {"EMPTY", RES_TYPE_STREAM, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        std::unique_ptr<TStream> stream = TResourceManagerMorvex::createMorvexStream(manager, c.id, c.typ);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(engineBytes(*stream), c.bytes);
    }
    // The id exists, but as RES_TYPE_STREAM: the type has to match as well.
    EXPECT_EQ(TResourceManagerMorvex::createMorvexStream(manager, "RAW", RES_TYPE_XML), nullptr);
    EXPECT_EQ(TResourceManagerMorvex::createMorvexStream(manager, "MISSING", RES_TYPE_STREAM), nullptr);
}

TEST(ResourceManagerMorvex, CopiesAMemoryStreamSoItMayGoAway) {
    EXPECT_EQ(TResourceManagerMorvex::makeMorvexStream(nullptr), nullptr);
    std::unique_ptr<TStream> stream;
    {
        // The heap stream dies at the end of this block, so a result that merely pointed at its
        // bytes could not be read back afterwards.
        TDataStreamHeap heap;
        heap.writeBuffer(5, "12345");
        stream = TResourceManagerMorvex::makeMorvexStream(&heap);
    }
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(engineBytes(*stream), "12345");
}

} // namespace
