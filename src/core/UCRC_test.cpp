#include "core/UCRC.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include <zlib.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

#include "core/UDataStream.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"
#include "core/UoglColor.h"

namespace vx {
namespace {

uint32_t zlibCrc(const void* Adata, size_t Asize) {
    return static_cast<uint32_t>(
        crc32(crc32(0, nullptr, 0), static_cast<const Bytef*>(Adata), static_cast<uInt>(Asize)));
}

uint32_t zlibCrc(const std::vector<uint8_t>& Adata) {
    return zlibCrc(Adata.data(), Adata.size());
}

std::vector<uint8_t> randomBytes(size_t Asize, uint32_t Aseed) {
    std::mt19937 random(Aseed);
    std::vector<uint8_t> bytes(Asize);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

// Appends the memory bytes of a value, which is what a checksum of it must cover.
template <class T>
void appendBytes(std::vector<uint8_t>& Abytes, const T& Avalue) {
    const auto* first = reinterpret_cast<const uint8_t*>(&Avalue);
    Abytes.insert(Abytes.end(), first, first + sizeof(T));
}

std::string writeFile(const test::TTempDir& Afolder, const std::string& Aname,
                      const std::vector<uint8_t>& Abytes) {
    return Afolder.write(Aname, std::string(Abytes.begin(), Abytes.end()));
}

TEST(TCRC, CheckValueAndEmptyChecksum) {
    TCRC crc;
    EXPECT_EQ(crc.get(), 0u);
    EXPECT_EQ(crc.addBuffer("123456789", 9), 9u);
    EXPECT_EQ(crc.get(), 0xCBF43926u);
    EXPECT_EQ(crc.get(), zlibCrc("123456789", 9));
    crc.reset();
    EXPECT_EQ(crc.get(), 0u);
}

TEST(TCRC, EqualsZlibOnRandomBuffersOfManyLengthsAndAlignments) {
    const std::vector<uint8_t> data = randomBytes(70000, 1);
    std::mt19937 random(2);
    for (size_t length = 0; length < 600; ++length) {
        // Odd offsets catch a fast path that assumes aligned input.
        const size_t offset = length % 7;
        TCRC crc;
        crc.addBuffer(data.data() + offset, length);
        ASSERT_EQ(crc.get(), zlibCrc(data.data() + offset, length)) << "length " << length;
    }
    for (size_t length : {4095u, 65536u, 69999u}) {
        TCRC whole;
        whole.addBuffer(data.data(), length);
        ASSERT_EQ(whole.get(), zlibCrc(data.data(), length));
        // Fed in random pieces, reading the value in between, the result is the same.
        TCRC pieces;
        size_t done = 0;
        while (done < length) {
            const size_t piece = std::min<size_t>(random() % 40, length - done);
            pieces.addBuffer(data.data() + done, piece);
            done += piece;
            ASSERT_EQ(pieces.get(), zlibCrc(data.data(), done));
        }
    }
}

TEST(TCRC, TypedValuesFeedTheirLittleEndianBytes) {
    TGUID guid{0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
    TFloat2d point2{};
    point2.init(1.25, -3.5);
    TFloat3d point3{};
    point3.x = 7.0;
    point3.y = 1e-300;
    point3.z = -0.0;

    TCRC crc;
    std::vector<uint8_t> expected;
    crc.add(true);
    expected.push_back(1);
    crc.add(false);
    expected.push_back(0);
    crc.add(static_cast<uint16_t>(0xA1B2));
    expected.insert(expected.end(), {0xB2, 0xA1});
    crc.add(static_cast<int32_t>(-2));
    expected.insert(expected.end(), {0xFE, 0xFF, 0xFF, 0xFF});
    crc.add(static_cast<int64_t>(0x0102030405060708));
    expected.insert(expected.end(), {8, 7, 6, 5, 4, 3, 2, 1});
    crc.add(1.5f);
    expected.insert(expected.end(), {0x00, 0x00, 0xC0, 0x3F});
    crc.add(-2.0);
    expected.insert(expected.end(), {0, 0, 0, 0, 0, 0, 0x00, 0xC0});
    crc.add(point2);
    appendBytes(expected, 1.25);
    appendBytes(expected, -3.5);
    crc.add(point3);
    appendBytes(expected, 7.0);
    appendBytes(expected, 1e-300);
    appendBytes(expected, -0.0);
    // A colour: red, green, blue and alpha as single floats, in that order (distinct values,
    // so a swapped pair or a widening to double shows).
    crc.add(ToglColor{0.25f, -1.0f, 0.1f, 1.0f});
    expected.insert(expected.end(), {0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x80, 0xBF, 0xCD, 0xCC, 0xCC, 0x3D,
                                     0x00, 0x00, 0x80, 0x3F});
    crc.add(guid);
    expected.insert(expected.end(), {0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0x88, 0x77, 1, 2, 3, 4, 5, 6, 7, 8});
    crc.addShortStr("ab\xE4");
    expected.insert(expected.end(), {'a', 'b', 0xE4});
    // UTF-16 code units: A, a umlaut, euro sign, then a surrogate pair.
    crc.add("A\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80");
    expected.insert(expected.end(), {'A', 0, 0xE4, 0, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE});
    EXPECT_EQ(crc.get(), zlibCrc(expected));

    const TObject* object = reinterpret_cast<const TObject*>(static_cast<uintptr_t>(0x1122334455667788));
    crc.add(object);
    appendBytes(expected, object);
    EXPECT_EQ(crc.get(), zlibCrc(expected));

    // Empty texts feed nothing.
    crc.add("");
    crc.add(std::string());
    crc.addShortStr("");
    EXPECT_EQ(crc.get(), zlibCrc(expected));
}

TEST(TCRC, SharedInstanceIsResetOnEveryRequest) {
    TCRC* first = TCRC::getCRC();
    first->add(static_cast<int32_t>(42));
    EXPECT_NE(first->get(), 0u);
    TCRC* second = TCRC::getCRC();
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->get(), 0u);
    TCRC::doneCRC(second);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(TCRC::getCRC(), first);
}

TEST(TCRC, StreamIsFedFromItsCurrentPosition) {
    const std::vector<uint8_t> data = randomBytes(1000, 3);
    TDataStreamHeap stream(data.data(), static_cast<int64_t>(data.size()), 0);
    TCRC crc;
    crc.addStream(stream);
    EXPECT_EQ(crc.get(), zlibCrc(data));
    EXPECT_EQ(stream.error(), 0);

    // From a later position only the rest is there to feed.
    stream.setPosition(600);
    crc.reset();
    crc.addStream(stream);
    EXPECT_EQ(crc.get(), zlibCrc(data.data() + 600, 400));
}

TEST(TCRC, StreamWithValueFlagsHonoursTheFlagByte) {
    std::vector<uint8_t> data = randomBytes(300, 4);
    data[0] = 0; // the flag byte: a value follows
    {
        TDataStreamHeap stream(data.data(), static_cast<int64_t>(data.size()), STREAM_FLAG_VALUEFLAGS);
        TCRC crc;
        crc.addStream(stream);
        EXPECT_EQ(crc.get(), zlibCrc(data.data() + 1, data.size() - 1));
    }
    data[0] = 1; // no value stored: nothing is fed and the stream says why
    TDataStreamHeap stream(data.data(), static_cast<int64_t>(data.size()), STREAM_FLAG_VALUEFLAGS);
    TCRC crc;
    crc.addStream(stream);
    EXPECT_EQ(crc.get(), 0u);
    EXPECT_EQ(stream.error(), RESULT_READ_SHORT);
}

TEST(TCRC, FilesEqualZlibAcrossChunkBoundaries) {
    // Larger than one 4 MiB chunk, so the file is fed in two reads.
    const test::TTempDir folder;
    const std::vector<uint8_t> data = randomBytes(4 * 1024 * 1024 + 12345, 5);
    const std::string big = writeFile(folder, "crc_big.bin", data);
    EXPECT_EQ(TCRC::getCRC(big), zlibCrc(data));
    const std::string check =
        writeFile(folder, "crc_check.bin", {'1', '2', '3', '4', '5', '6', '7', '8', '9'});
    EXPECT_EQ(TCRC::getCRC(check), 0xCBF43926u);
    const std::string empty = writeFile(folder, "crc_empty.bin", {});
    EXPECT_EQ(TCRC::getCRC(empty), 0u);
    EXPECT_EQ(TCRC::getCRC(folder.file("crc_missing_file.bin")), 0u);

    // addStream on a name adds to what was fed before.
    TCRC crc;
    crc.addBuffer("123", 3);
    const std::string tail = writeFile(folder, "crc_tail.bin", {'4', '5', '6', '7', '8', '9'});
    crc.addStream(tail);
    EXPECT_EQ(crc.get(), 0xCBF43926u);
}

} // namespace
} // namespace vx
