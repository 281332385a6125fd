/*
 * Exercises the binary streams through their public calls: values go out through the typed
 * writers, the raw bytes are compared with literal hexadecimal or with bytes computed by python,
 * and the readers then take them in again. Most cases run on memory streams, where a write
 * stream's bytes are copied out and a second stream is laid over the copy, so that copy has to
 * outlive the reader. The file cases use a temporary folder and close the stream by leaving a
 * scope before the file is loaded, as closing writes out what is buffered and, for a created file,
 * gives it its name. Two fixtures change process-wide settings, the ANSI language and the file
 * retry pause, and put them back afterwards.
 */
#include "core/UDataStream.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"

#include "core/UFileUtils.h"
#include "core/UUtils.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"
#include "platform/CodePage.h"

namespace vx {

// A streamed class for the class-name tests.
class TStreamedShape : public TObject {
    VX_CLASS(TStreamedShape)
};
// Registration is what lets readClass turn the stored name back into this class and readNewObject
// make an instance of it.
VX_REGISTER_CLASS(TStreamedShape, TObject)

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the logical content, not the allocated room. The null test matters because a write stream
// without a header has no buffer until its first write; it then compares equal to hex("").
Bytes bytesOf(TDataStreamHeap& Astream) {
    const uint8_t* p = Astream.stream();
    return p ? Bytes(p, p + Astream.getSize()) : Bytes();
}

// Turns pairs of hexadecimal digits into bytes; spaces may stand between pairs but not inside one.
Bytes hex(const std::string& Atext) {
    Bytes out;
    // The index moves twice for each pair, once in the i++ below and once here. In "66 54" the
    // pair at 0 is taken, i goes to 1 and then 2, the space is skipped, and the next pair starts
    // at 3.
    for (size_t i = 0; i < Atext.size(); ++i)
        if (Atext[i] != ' ')
            out.push_back(static_cast<uint8_t>(std::stoi(Atext.substr(i++, 2), nullptr, 16)));
    return out;
}

// Runs a python3 expression that prints hexadecimal bytes; python's struct and codecs
// judge the byte forms independently of this code.
Bytes python(const std::string& Ascript) {
    std::string out = test::runPython(Ascript);
    // hex() skips only spaces, so the line end that print adds would reach std::stoi and make it
    // throw.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return hex(out);
}

// The same GUID as the text 01234567-89ab-cdef-1032-547698badcfe given to python below. All its
// bytes differ, so a swapped or misplaced byte shows up.
constexpr TGUID SAMPLE_GUID{0x01234567, 0x89AB, 0xCDEF, {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE}};

TEST(DataStreamHeader, WriteStreamHoldsTheTagOnlyWithTheHeaderFlag) {
    TDataStreamHeap withHeader(STREAM_FLAG_HEADER);
    // STREAM_VERSION_FTRM is 0x4D525466, stored lowest byte first, which puts 66 in front.
    EXPECT_EQ(bytesOf(withHeader), hex("66 54 52 4D"));
    EXPECT_EQ(withHeader.positionStart(), 4);
    EXPECT_EQ(withHeader.version(), STREAM_VERSION_FTRM);
    EXPECT_EQ(withHeader.mode(), STREAM_MODE_CREATE);
    EXPECT_EQ(withHeader.error(), 0);

    TDataStreamHeap without(0);
    EXPECT_EQ(without.getSize(), 0);
    EXPECT_EQ(without.positionStart(), 0);
}

TEST(DataStreamHeader, TagsFromSTRMTofTRMAreAcceptedOthersRefused) {
    struct Case {
        const char* bytes;
        bool accepted;
        uint32_t version;
    };
    // Tags compare as numbers and the first byte is the lowest, so 53 to 66 in front is the
    // accepted range, with 52 and 67 just outside it; 4E at the end makes the number far larger.
    // The rows below that are cut tags, an empty block, and the optional leading zero byte
    // followed by no tag or only part of one.
    const Case cases[] = {
        {"53 54 52 4D", true, STREAM_VERSION_STRM},
        {"54 54 52 4D", true, 0x4D525454},
        {"65 54 52 4D", true, 0x4D525465},
        {"66 54 52 4D", true, STREAM_VERSION_FTRM},
        {"67 54 52 4D", false, 0},
        {"52 54 52 4D", false, 0},
        {"66 54 52 4E", false, 0},
        {"66 54 52", false, 0},
        {"", false, 0},
        {"00", false, 0},
        {"00 66 54", false, 0},
    };
    for (const Case& c : cases) {
        const Bytes data = hex(c.bytes);
        // The stream reads straight from this block without owning it, so data is declared first
        // and outlives it.
        TDataStreamHeap stream(data.data(), static_cast<int64_t>(data.size()), STREAM_FLAG_HEADER);
        SCOPED_TRACE(c.bytes);
        if (c.accepted) {
            EXPECT_EQ(stream.error(), 0);
            EXPECT_EQ(stream.version(), c.version);
            EXPECT_EQ(stream.positionStart(), 4);
            EXPECT_EQ(stream.getPosition(), 4);
        } else {
            EXPECT_EQ(stream.error(), RESULT_BAD_FORM);
        }
    }
}

TEST(DataStreamHeader, ReadStreamWithoutHeaderFlagReadsFromByteZero) {
    const Bytes data = hex("66 54 52 4D");
    // With flags 0 the same four bytes are ordinary data: nothing is consumed at construction, and
    // the tag can be read as the first value.
    TDataStreamHeap stream(data.data(), 4, 0);
    uint32_t tag = 0;
    stream.readLongword(tag);
    EXPECT_EQ(tag, STREAM_VERSION_FTRM);
    EXPECT_EQ(stream.error(), 0);
}

TEST(DataStreamValues, EveryTypedValueRoundTrips) {
    // Both layouts have to give the same values; with the header flag the reader checks and passes
    // the four tag bytes before the first value.
    for (const uint32_t flags : {0u, STREAM_FLAG_HEADER}) {
        TDataStreamHeap out(flags);
        out.writeBool(true);
        out.writeBool(false);
        out.writeByte(0xA5);
        out.writeWord(0xBEEF);
        out.writeLongword(0xDEADBEEF);
        out.writeInt(std::numeric_limits<int32_t>::min());
        out.writeSingle(-3.25f);
        // The smallest subnormal has a single bit set, so it would be lost if the value were
        // rounded or flushed to zero on the way.
        out.writeDouble(std::numeric_limits<double>::denorm_min());
        out.writeFloat(-1.0 / 3.0);
        out.writeGuid(SAMPLE_GUID);
        const int32_t raw = 0x11223344;
        out.writeT(STREAM_TYPE_INT, &raw);
        out.writeShortStr("TStreamedShape");
        // The explicit length of 10 is needed because the text has a zero byte at index 3, where
        // construction from a plain literal would stop. It also shows that native strings are
        // carried as bytes: FF alone is not valid UTF-8.
        out.writeNativeStr(std::string("raw\0bytes\xff", 10));
        out.writeWideStr("Grüße, € and 𝄞");
        out.writeWideStr("");
        ASSERT_EQ(out.error(), 0);

        const Bytes data = bytesOf(out);
        TDataStreamHeap in(data.data(), static_cast<int64_t>(data.size()), flags);
        // The destinations start with values other than the expected ones (b2 is true, empty holds
        // "x"), so a reader that left them untouched would be noticed.
        bool b1 = false, b2 = true;
        uint8_t by = 0;
        uint16_t w = 0;
        uint32_t lw = 0;
        int32_t i = 0, t = 0;
        float s = 0;
        double d = 0, f = 0;
        TGUID g = GUID_NULL;
        std::string shortStr, nativeStr, wide, empty = "x";
        in.readBool(b1);
        in.readBool(b2);
        in.readByte(by);
        in.readWord(w);
        in.readLongword(lw);
        in.readInt(i);
        in.readSingle(s);
        in.readDouble(d);
        in.readFloat(f);
        in.readGuid(g);
        in.readT(STREAM_TYPE_INT, &t);
        in.readShortStr(shortStr);
        in.readNativeStr(nativeStr);
        in.readWideStr(wide);
        in.readWideStr(empty);
        EXPECT_EQ(in.error(), 0);
        EXPECT_TRUE(b1);
        EXPECT_FALSE(b2);
        EXPECT_EQ(by, 0xA5);
        EXPECT_EQ(w, 0xBEEF);
        EXPECT_EQ(lw, 0xDEADBEEFu);
        EXPECT_EQ(i, std::numeric_limits<int32_t>::min());
        EXPECT_EQ(s, -3.25f);
        EXPECT_EQ(d, std::numeric_limits<double>::denorm_min());
        EXPECT_EQ(f, -1.0 / 3.0);
        EXPECT_EQ(g, SAMPLE_GUID);
        EXPECT_EQ(t, raw);
        EXPECT_EQ(shortStr, "TStreamedShape");
        EXPECT_EQ(nativeStr, std::string("raw\0bytes\xff", 10));
        EXPECT_EQ(wide, "Grüße, € and 𝄞");
        EXPECT_EQ(empty, "");
        // Nothing left over means the readers took exactly as many bytes as the writers produced,
        // including the two length bytes of the empty string.
        EXPECT_EQ(in.getRemaining(), 0);
    }
}

TEST(DataStreamValues, ByteFormsMatchPythonStruct) {
    TDataStreamHeap out(0);
    out.writeBool(true);
    out.writeBool(false);
    out.writeByte(200);
    out.writeWord(0x1234);
    out.writeLongword(4000000000u);
    out.writeInt(-2);
    out.writeSingle(0.1f);
    out.writeDouble(-1234.5678);
    out.writeFloat(6.02214076e23);
    out.writeGuid(SAMPLE_GUID);
    // The "<" format packs without padding: 33 bytes of values, then the 16 of the GUID. True is
    // expected as FF, not 01. bytes_le stores the first three GUID fields little-endian and the
    // last eight bytes in order, which is how TGUID lies in memory.
    const Bytes expected = python(
        "import struct,uuid; print((struct.pack(\"<BBBHIifdd\", 0xFF, 0, 200, 0x1234, 4000000000, -2, 0.1, "
        "-1234.5678, 6.02214076e23) + uuid.UUID(\"01234567-89ab-cdef-1032-547698badcfe\").bytes_le).hex())");
    EXPECT_EQ(bytesOf(out), expected);
}

TEST(DataStreamValues, PointsAndIndexPairsAreStoredComponentByComponent) {
    TDataStreamHeap out(0);
    TFloat2d p2;
    p2.x = 1.5;
    p2.y = -2.5;
    TFloat3d p3;
    p3.x = 10;
    p3.y = 20;
    p3.z = 30.25;
    TIndex2d ij;
    ij.init(3, -4);
    out.writeFloat(p2);
    out.writeFloat(p3);
    out.writeInt(ij);
    // Five doubles and two 32-bit integers make 48 bytes, with nothing between the components.
    // Index pairs are therefore independent of the stream's float format.
    EXPECT_EQ(
        bytesOf(out),
        python("import struct; print(struct.pack(\"<dddddii\", 1.5, -2.5, 10, 20, 30.25, 3, -4).hex())"));

    const Bytes data = bytesOf(out);
    TDataStreamHeap in(data.data(), static_cast<int64_t>(data.size()), 0);
    TFloat2d q2{};
    TFloat3d q3{};
    TIndex2d kl{};
    in.readFloat(q2);
    in.readFloat(q3);
    in.readInt(kl);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(q2.x, 1.5);
    EXPECT_EQ(q2.y, -2.5);
    EXPECT_EQ(q3.z, 30.25);
    EXPECT_EQ(kl.a, 3);
    EXPECT_EQ(kl.b, -4);
}

TEST(DataStreamValues, AnyNonZeroBoolByteReadsAsTrue) {
    // Writers store true as FF, but readers must not depend on that: 01 and 7F count as true as
    // well.
    const Bytes data = hex("01 00 7F");
    TDataStreamHeap in(data.data(), 3, 0);
    bool a = false, b = true, c = false;
    in.readBool(a);
    in.readBool(b);
    in.readBool(c);
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
    EXPECT_TRUE(c);
}

TEST(DataStreamValues, DataSizesOfTheTypeCodes) {
    // The index is the type code. Codes 0 and 10 lie just outside the known range and have size 0;
    // code 8, the extended float, takes 10 bytes.
    const int32_t sizes[] = {0, 1, 1, 2, 4, 4, 4, 8, 10, 16, 0};
    for (int32_t code = 0; code <= 10; ++code)
        EXPECT_EQ(TDataStreamInterface::getDataSize(code), sizes[code]) << code;
    EXPECT_EQ(TDataStreamInterface::getDataSize(-1), 0);
}

TEST(DataStreamStrings, WideStringsAreLengthAndUtf16CodeUnitsAsPythonEncodesThem) {
    const char* texts[] = {"", "A", "Grüße", "Москва", "北京市", "€ 𝄞 😀 end"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        TDataStreamHeap out(0);
        out.writeWideStr(text);
        std::string escaped;
        // Each UTF-8 byte becomes a \xNN escape, which keeps the python command pure ASCII
        // whatever the shell or locale does with other characters. The byte has to be unsigned
        // here: a negative char would be widened and printed as ffffffc3 instead of c3.
        for (const unsigned char c : std::string(text)) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            escaped += buf;
        }
        // len(t)//2 counts UTF-16 code units, not characters, so a character outside the basic
        // plane adds two to the stored length.
        const Bytes expected = python("import struct; t=b\"" + escaped +
                                      "\".decode(\"utf-8\").encode(\"utf-16-le\"); "
                                      "print((struct.pack(\"<H\", len(t)//2)+t).hex())");
        EXPECT_EQ(bytesOf(out), expected);
    }
}

TEST(DataStreamStrings, OutsideTheBasicPlaneIsASurrogatePair) {
    TDataStreamHeap out(0);
    out.writeWideStr("𝄞");
    // The character is U+1D11E. Less 0x10000 that is 0xD11E; its upper ten bits, 0x34, give D834
    // and its lower ten, 0x11E, give DD1E. The count is 2 because it counts units.
    EXPECT_EQ(bytesOf(out), hex("02 00 34 D8 1E DD"));
}

TEST(DataStreamStrings, UnpairedSurrogatesAndInvalidUtf8BecomeReplacementCharacters) {
    // Three units: "A", the high surrogate D800, and "B". D800 must be followed by a low
    // surrogate, so it is replaced on its own and the "B" after it is kept.
    const Bytes data = hex("03 00 41 00 00 D8 42 00");
    TDataStreamHeap in(data.data(), static_cast<int64_t>(data.size()), 0);
    std::string text;
    in.readWideStr(text);
    // The literal is split because a hexadecimal escape runs on through every hex digit: "\xBDB"
    // would be read as one escape. EF BF BD is U+FFFD in UTF-8.
    EXPECT_EQ(text, "A\xEF\xBF\xBD"
                    "B");
    EXPECT_EQ(in.error(), 0);

    TDataStreamHeap out(0);
    // The same split for the same reason. The lone FF byte is invalid UTF-8 and is stored as one
    // unit, FFFD, written FD FF.
    out.writeWideStr("a\xFF"
                     "b");
    EXPECT_EQ(bytesOf(out), hex("03 00 61 00 FD FF 62 00"));
}

TEST(DataStreamStrings, OverlongStringsAreCutAndReportedAsShortWrites) {
    {
        TDataStreamHeap out(0);
        out.writeShortStr(std::string(300, 'x'));
        EXPECT_EQ(out.error(), RESULT_WRITE_SHORT);
        const Bytes data = bytesOf(out);
        // One length byte and 255 characters: the cut text is still written whole with a matching
        // length, so values after it would stay aligned even though the error is recorded.
        ASSERT_EQ(data.size(), 256u);
        EXPECT_EQ(data[0], 255);
    }
    {
        TDataStreamHeap out(0);
        out.writeNativeStr(std::string(70000, 'y'));
        EXPECT_EQ(out.error(), RESULT_WRITE_SHORT);
        EXPECT_EQ(out.getSize(), 2 + 65535);
    }
    {
        // 65,534 units of "a" and then a pair: the pair does not fit and is left out whole.
        TDataStreamHeap out(0);
        out.writeWideStr(std::string(65534, 'a') + "𝄞");
        EXPECT_EQ(out.error(), RESULT_WRITE_SHORT);
        const Bytes data = bytesOf(out);
        // The stored count is 65,534 (0xFFFE, bytes FE FF), one less than the field could hold,
        // because taking one more unit would have split the pair.
        ASSERT_EQ(data.size(), 2u + 2 * 65534);
        EXPECT_EQ(data[0], 0xFE);
        EXPECT_EQ(data[1], 0xFF);
    }
    {
        // Exactly at the limit is fine.
        TDataStreamHeap out(0);
        out.writeWideStr(std::string(65535, 'b'));
        EXPECT_EQ(out.error(), 0);
        const Bytes data = bytesOf(out);
        TDataStreamHeap in(data.data(), static_cast<int64_t>(data.size()), 0);
        std::string text;
        in.readWideStr(text);
        EXPECT_EQ(text.size(), 65535u);
        EXPECT_EQ(in.error(), 0);
    }
}

// "STRM" streams: 10-byte extended floats and 8-bit ANSI strings.
class OldStreams : public ::testing::Test {
protected:
    // The ANSI code page follows a process-wide language setting, so it is fixed here to make
    // results independent of the machine, and the old value is kept for TearDown to restore.
    void SetUp() override {
        m_language = systemLanguageId();
        setSystemLanguageId(LANGUAGE_NEUTRAL); // ANSI is 1252
    }
    void TearDown() override { setSystemLanguageId(m_language); }
    uint16_t m_language = LANGUAGE_NEUTRAL;
};

// The 80-bit extended form of a double, computed by python from the double's exact
// significand and exponent (64-bit significand with explicit integer bit).
Bytes pythonExtended(double Avalue) {
    // 17 significant digits are enough for python to parse back exactly the same double.
    char literal[64];
    std::snprintf(literal, sizeof literal, "%.17g", Avalue);
    // frexp gives m in [0.5, 1) with x = m * 2^e, so m * 2^64 always has its top bit set, the
    // explicit integer bit, and the exponent is one less than e. For 1.5, m is 0.75 and e is 1:
    // significand C000000000000000, exponent field 3FFF. For -2.0 the field is 4000 with the sign
    // bit added, C000. Zero is handled apart because its exponent field must be 0.
    return python(std::string("import math,struct; x=") + literal +
                  "; s=1 if x<0 else 0; m,e=math.frexp(abs(x)); "
                  "print(struct.pack(\"<QH\", 0 if x==0 else int(m*2**64), 0 if x==0 else ((e-1+16383) | "
                  "(s<<15))).hex())");
}

TEST_F(OldStreams, ExtendedFloatsAreReadAsDoubles) {
    for (const double value : {1.5, -2.0, 1e300, 3.141592653589793, 1e-300}) {
        SCOPED_TRACE(value);
        Bytes data = hex("53 54 52 4D");
        const Bytes ext = pythonExtended(value);
        ASSERT_EQ(ext.size(), 10u);
        data.insert(data.end(), ext.begin(), ext.end());
        TDataStreamHeap in(data.data(), static_cast<int64_t>(data.size()), STREAM_FLAG_HEADER);
        EXPECT_EQ(in.version(), STREAM_VERSION_STRM);
        double d = 0;
        in.readFloat(d);
        EXPECT_EQ(in.error(), 0);
        // Exact equality is right here: every double fits the 64-bit significand of the extended
        // form, so reading it back loses nothing.
        EXPECT_EQ(d, value);
        EXPECT_EQ(in.getRemaining(), 0);
    }
}

TEST_F(OldStreams, ExtendedValuesBeyondTheDoubleRangeBecomeInfinite) {
    // +-1.0 * 2^12289 (biased exponent 0x7000) does not fit a double.
    const Bytes data = hex("53 54 52 4D  00 00 00 00 00 00 00 80 00 70  00 00 00 00 00 00 00 80 00 F0");
    TDataStreamHeap in(data.data(), static_cast<int64_t>(data.size()), STREAM_FLAG_HEADER);
    double up = 0, down = 0;
    in.readFloat(up);
    in.readFloat(down);
    EXPECT_EQ(up, HUGE_VAL);
    EXPECT_EQ(down, -HUGE_VAL);
    // Overflow is a matter of the value, not of the stream: all ten bytes arrived, so no error is
    // recorded and reading goes on with the next value.
    EXPECT_EQ(in.error(), 0);
}

TEST_F(OldStreams, PointsAreExtendedValuesToo) {
    Bytes data = hex("53 54 52 4D");
    for (const double v : {1.5, -2.0}) {
        const Bytes ext = pythonExtended(v);
        data.insert(data.end(), ext.begin(), ext.end());
    }
    TDataStreamHeap in(data.data(), static_cast<int64_t>(data.size()), STREAM_FLAG_HEADER);
    TFloat2d p{};
    // Point readers go through the stream's own float format, so in this stream a point takes 20
    // bytes and not 16.
    in.readFloat(p);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(p.x, 1.5);
    EXPECT_EQ(p.y, -2.0);
}

TEST_F(OldStreams, FloatsInfTRMStreamsAreEightBytes) {
    Bytes data = hex("66 54 52 4D");
    const Bytes value = python("import struct; print(struct.pack(\"<d\", 1.5).hex())");
    data.insert(data.end(), value.begin(), value.end());
    TDataStreamHeap in(data.data(), static_cast<int64_t>(data.size()), STREAM_FLAG_HEADER);
    double d = 0;
    in.readFloat(d);
    EXPECT_EQ(d, 1.5);
    // Four tag bytes and eight of the double. Had the ten-byte form been chosen, only eight bytes
    // would have been there and the read would have failed.
    EXPECT_EQ(in.getPosition(), 12);
}

TEST_F(OldStreams, StringsAreAnsiText) {
    // The count 6 is followed by six single bytes, not by UTF-16 units. FC, DF and 80 are ü, ß and
    // € in code page 1252; the 80 tells it apart from Latin-1, which has no € there.
    const Bytes data = hex("53 54 52 4D 06 00 47 72 FC DF 65 80");
    TDataStreamHeap in(data.data(), static_cast<int64_t>(data.size()), STREAM_FLAG_HEADER);
    std::string text;
    in.readWideStr(text);
    EXPECT_EQ(text, "Grüße€");
    EXPECT_EQ(in.error(), 0);
}

TEST_F(OldStreams, SkipsActOnlyOnSTRMStreams) {
    const Bytes data = hex("53 54 52 4D 01 02 03 04 2A 00 00 00");
    TDataStreamHeap in(data.data(), static_cast<int64_t>(data.size()), STREAM_FLAG_HEADER);
    // Passes 01 02 03 04, so that the next integer starts at 2A.
    in.readSkip(4);
    int32_t i = 0;
    in.readInt(i);
    EXPECT_EQ(i, 42);

    TDataStreamHeap out(STREAM_FLAG_HEADER);
    out.writeSkip(5);
    // Only the tag is there: a new stream is "fTRM", so writeSkip wrote nothing. The same holds
    // for readSkip below, where a real skip would swallow the 42.
    EXPECT_EQ(out.getSize(), 4);
    const Bytes fTRM = hex("66 54 52 4D 2A 00 00 00");
    TDataStreamHeap newer(fTRM.data(), 8, STREAM_FLAG_HEADER);
    newer.readSkip(4);
    i = 0;
    newer.readInt(i);
    EXPECT_EQ(i, 42);
}

TEST_F(OldStreams, AnExistingSTRMFileOpenedForWritingKeepsItsFormat) {
    const test::TTempDir folder;
    const std::string name = folder.file("old.bin");
    Bytes data = hex("53 54 52 4D");
    const Bytes ext = pythonExtended(1.5);
    data.insert(data.end(), ext.begin(), ext.end());
    ASSERT_TRUE(fileSave(name, data.data(), static_cast<int64_t>(data.size())));
    {
        TDataStreamFile stream(name, STREAM_MODE_READWRITE, STREAM_FLAG_HEADER);
        EXPECT_EQ(stream.version(), STREAM_VERSION_STRM);
        double d = 0;
        stream.readFloat(d);
        EXPECT_EQ(d, 1.5);
        // The version came from the file's own header, so the writers follow it too and this value
        // takes ten bytes. It goes in at byte 14, right behind the value just read.
        stream.writeFloat(-2.0);
        stream.writeSkip(3);
        EXPECT_EQ(stream.error(), 0);
    }
    std::vector<uint8_t> stored;
    ASSERT_TRUE(fileLoad(name, stored));
    // The old 14 bytes stay, followed by ten for -2.0 and three zero bytes from writeSkip, 27 in
    // all.
    Bytes expected = data;
    const Bytes minus2 = pythonExtended(-2.0);
    expected.insert(expected.end(), minus2.begin(), minus2.end());
    expected.insert(expected.end(), 3, 0);
    EXPECT_EQ(stored, expected);
}

TEST(DataStreamValueFlags, AZeroByteBeforeTheTagSwitchesToValueFlags) {
    // The first zero byte switches value flags on, and the header then takes five bytes. The first
    // integer has flag 00 and is read; the second has flag 01, which refuses the value even though
    // its four bytes are there.
    const Bytes data = hex("00 66 54 52 4D  00 2A 00 00 00  01 07 00 00 00");
    TDataStreamHeap in(data.data(), static_cast<int64_t>(data.size()), STREAM_FLAG_HEADER);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(in.positionStart(), 5);
    EXPECT_TRUE(in.flags() & STREAM_FLAG_VALUEFLAGS);
    int32_t i = 0;
    in.readInt(i);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(in.getPosition(), 10);
    int32_t refused = -5;
    in.readInt(refused);
    EXPECT_EQ(refused, -5);
    EXPECT_EQ(in.error(), RESULT_READ_SHORT);
}

TEST(DataStreamValueFlags, StringsCarryTwoFlagBytesAndBlocksOne) {
    // Short string "ab", empty wide string (one flag byte only), wide "é", raw block.
    const Bytes data = hex("00 66 54 52 4D  00 02 00 61 62  00 00 00  00 01 00 00 E9 00  00 01 02 03");
    TDataStreamHeap in(data.data(), static_cast<int64_t>(data.size()), STREAM_FLAG_HEADER);
    std::string a, b = "x", c;
    in.readShortStr(a);
    in.readWideStr(b);
    in.readWideStr(c);
    uint8_t block[3] = {};
    EXPECT_EQ(in.read(3, block), 3);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(a, "ab");
    EXPECT_EQ(b, "");
    EXPECT_EQ(c, "é");
    EXPECT_EQ(block[2], 3);
    EXPECT_EQ(in.getRemaining(), 0);
}

TEST(DataStreamValueFlags, ARefusedBlockFlagRecordsAnErrorAndReadsNothing) {
    const Bytes data = hex("05 01 02 03");
    // The flag can also be given directly, without a header to switch it on. Flag byte 05 is
    // refused like any nonzero one: the count is 0 and the block is left as it was.
    TDataStreamHeap in(data.data(), 4, STREAM_FLAG_VALUEFLAGS);
    uint8_t block[3] = {9, 9, 9};
    EXPECT_EQ(in.read(3, block), 0);
    EXPECT_EQ(block[0], 9);
    EXPECT_EQ(in.error(), RESULT_READ_SHORT);
}

TEST(DataStreamValueFlags, WritersNeverWriteFlagBytes) {
    TDataStreamHeap out(STREAM_FLAG_VALUEFLAGS);
    out.writeInt(1);
    out.writeShortStr("a");
    EXPECT_EQ(bytesOf(out), hex("01 00 00 00 01 61"));
}

TEST(DataStreamErrors, AShortReadIsStickyAndLaterReadsLeaveDestinationsAlone) {
    const Bytes data = hex("01 02 03 04 05 06");
    TDataStreamHeap in(data.data(), 6, 0);
    int32_t first = 0;
    in.readInt(first);
    EXPECT_EQ(first, 0x04030201);
    uint8_t buffer[4] = {};
    // A raw read gives what there is and records nothing; only the typed readers treat a short
    // count as an error.
    EXPECT_EQ(in.readBuffer(4, buffer), 2); // only 2 bytes remain
    in.setPosition(4);
    int32_t second = 7;
    in.readInt(second);
    EXPECT_EQ(in.error(), RESULT_READ_SHORT);
    // Once an error is recorded even raw reads are refused. Moving back to byte 0 below does not
    // lift that, although four good bytes wait there.
    EXPECT_EQ(in.readBuffer(1, buffer), -1);
    in.nullifyStream();
    int32_t third = 9;
    in.readInt(third);
    EXPECT_EQ(third, 9);
    EXPECT_EQ(in.error(), RESULT_READ_SHORT);
}

TEST(DataStreamErrors, TheFirstErrorWins) {
    const Bytes data = hex("01");
    TDataStreamHeap in(data.data(), 1, 0);
    // The refused write comes first, so its code must outlast both the failing read and the
    // explicit setError that follow.
    in.writeInt(1); // a read stream over the caller's block refuses writes
    EXPECT_EQ(in.error(), RESULT_WRITE_SHORT);
    int32_t i = 0;
    in.readInt(i);
    EXPECT_EQ(in.error(), RESULT_WRITE_SHORT);
    in.setError(RESULT_BAD_FORM);
    EXPECT_EQ(in.error(), RESULT_WRITE_SHORT);
}

// Every prefix of a valid stream, read with the full sequence of readers, ends in error 21
// (or 13 when the header is cut) and never reads past the data.
TEST(DataStreamErrors, TruncatedStreamsGiveErrorCodes) {
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    out.writeInt(5);
    out.writeFloat(2.5);
    out.writeShortStr("TStreamedShape");
    out.writeWideStr("Ünïcödé 𝄞");
    out.writeNativeStr("native");
    out.writeGuid(SAMPLE_GUID);
    const Bytes full = bytesOf(out);
    // Stops one byte short of the full stream, so each prefix lacks at least the last byte.
    for (size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        // A block of exactly n bytes, so that ASan sees any read beyond it.
        std::unique_ptr<uint8_t[]> block(new uint8_t[n]);
        std::memcpy(block.get(), full.data(), n);
        TDataStreamHeap in(std::move(block), static_cast<int64_t>(n), STREAM_FLAG_HEADER);
        int32_t i = 0;
        double f = 0;
        std::string s1, s2, s3;
        TGUID g = GUID_NULL;
        in.readInt(i);
        in.readFloat(f);
        in.readShortStr(s1);
        in.readWideStr(s2);
        in.readNativeStr(s3);
        in.readGuid(g);
        // Below four bytes the tag itself is incomplete and the constructor records the header
        // error, which the failing reads do not replace. From four bytes on, some value is cut.
        EXPECT_EQ(in.error(), n < 4 ? RESULT_BAD_FORM : RESULT_READ_SHORT);
        // The GUID comes last, so even the longest prefix lacks its final byte, FE, and the whole
        // GUID can never appear.
        EXPECT_NE(g, SAMPLE_GUID);
    }
}

TEST(DataStreamErrors, AStringLengthBeyondTheDataReadsNothing) {
    // The length claims 65,535 units, 131,070 bytes, while two bytes remain. The old text is
    // cleared rather than kept, so callers cannot mistake it for something read.
    const Bytes data = hex("FF FF 41 00");
    TDataStreamHeap in(data.data(), 4, 0);
    std::string text = "keep";
    in.readWideStr(text);
    EXPECT_EQ(in.error(), RESULT_READ_SHORT);
    EXPECT_EQ(text, "");
}

TEST(DataStreamHeap, WritingAfterMovingBackShortensTheLogicalSize) {
    TDataStreamHeap out(0);
    const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(out.writeBuffer(10, ten), 10);
    out.setPosition(4);
    const uint8_t two[2] = {0xAA, 0xBB};
    out.writeBuffer(2, two);
    // The logical size ends where the last write ended, here 4 + 2, and the four bytes behind it
    // are gone. Going back to patch a value in a memory write stream therefore drops what follows
    // it.
    EXPECT_EQ(out.getSize(), 6);
    EXPECT_EQ(bytesOf(out), hex("01 02 03 04 AA BB"));
}

TEST(DataStreamHeap, GrowsAcrossManyStepsAndFillsGapsWithZeros) {
    TDataStreamHeap out(0);
    for (int32_t i = 0; i < 100000; ++i)
        out.writeInt(i);
    ASSERT_EQ(out.getSize(), 400000);
    // Moving beyond the end is allowed and does not change the size yet. The write then makes it
    // 400,011, and the gap, bytes 400,000 to 400,009, has to read as zeros.
    out.setPosition(400010);
    out.writeByte(7);
    EXPECT_EQ(out.getSize(), 400011);
    const std::unique_ptr<uint8_t[]> copy = out.getStreamCopy();
    int32_t last = 0;
    std::memcpy(&last, copy.get() + 399996, 4);
    EXPECT_EQ(last, 99999);
    for (int k = 400000; k < 400010; ++k)
        EXPECT_EQ(copy[k], 0);
    EXPECT_EQ(copy[400010], 7);
    out.setPosition(8);
    // Byte 8 starts the third integer, whose value is 2.
    EXPECT_EQ(*out.getBufferPosition(), 2);
    out.setPosition(500000);
    EXPECT_EQ(out.getBufferPosition(), nullptr);
}

// Growth leaves new memory as it comes, so every byte a stream shows must still be one it
// was given or a zero of a gap: random writes, before and beyond the end, across many growth
// steps, beside a plain model of the stream (zeros wherever nothing was written).
TEST(DataStreamHeap, GrowthShowsOnlyWrittenBytesAndZeros) {
    // The fixed seed repeats the same sequence on each run, so a reported step can be reproduced.
    std::mt19937 random(21);
    TDataStreamHeap out(0);
    Bytes model;
    int64_t size = 0;
    for (int32_t step = 0; step < 200; ++step) {
        // Mostly appends; sometimes back into what was written, or beyond the end.
        std::uniform_int_distribution<int64_t> back(0, size);
        const int32_t kind = step % 7;
        const int64_t position = kind == 0   ? back(random)
                                 : kind == 1 ? size + static_cast<int64_t>(random() % 70000)
                                             : size;
        const auto count = static_cast<int32_t>(1 + random() % (kind == 2 ? 100000 : 3000));
        Bytes block(static_cast<size_t>(count));
        // Written bytes are never zero, so a zero in the stream can only be a gap, and a lost
        // write cannot pass for one.
        for (uint8_t& b : block)
            b = static_cast<uint8_t>(1 + random() % 255);
        out.setPosition(position);
        ASSERT_EQ(out.writeBuffer(count, block.data()), count);
        // The model never shrinks, even when a write further back shortens the stream. Bytes
        // beyond the new end keep their old values and show again if a later write jumps past
        // them: a step of kind 0 is followed by one of kind 1, which does just that. Only bytes
        // never written read as zero.
        if (model.size() < static_cast<size_t>(position + count))
            model.resize(static_cast<size_t>(position + count), 0);
        std::copy(block.begin(), block.end(), model.begin() + position);
        // The end of the last write, not the largest end so far, as the stream counts it.
        size = position + count;
        ASSERT_EQ(out.getSize(), size);
        ASSERT_TRUE(std::equal(out.stream(), out.stream() + size, model.begin())) << "step " << step;
    }
}

// Reserved room keeps what was written and takes every write up to its size without moving
// the buffer; a read stream or room beyond 2 GiB is refused and changes nothing.
TEST(DataStreamHeap, ReservedRoomTakesTheWritesWithoutMovingTheBuffer) {
    TDataStreamHeap out(0);
    out.writeInt(0x01020304);
    ASSERT_TRUE(out.reserve(1000000));
    const uint8_t* buffer = out.stream();
    EXPECT_EQ(bytesOf(out), hex("04 03 02 01"));
    // With the four bytes already written this fills the reserved 1,000,000 exactly, so the buffer
    // address must not change.
    const Bytes block(999996, 0x5A);
    ASSERT_EQ(out.writeBuffer(static_cast<int32_t>(block.size()), block.data()), 999996);
    EXPECT_EQ(out.stream(), buffer);
    EXPECT_EQ(out.getSize(), 1000000);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), out.stream() + 4));
    EXPECT_TRUE(out.reserve(10)); // already there

    // 2^31 is one byte more than the largest size allowed, the maximum of a signed 32-bit integer.
    EXPECT_FALSE(out.reserve(int64_t{1} << 31));
    EXPECT_EQ(out.stream(), buffer);
    EXPECT_EQ(out.getSize(), 1000000);
    const uint8_t data[4] = {1, 2, 3, 4};
    TDataStreamHeap in(data, 4, 0);
    EXPECT_FALSE(in.reserve(100));
    EXPECT_EQ(in.stream(), data);
}

TEST(DataStreamHeap, WritesBeyondTwoGibibytesAreRefused) {
    TDataStreamHeap out(0);
    // The position alone is accepted, but four bytes from 2,147,483,646 would end beyond the
    // limit. The write is refused whole and the size stays 0.
    out.setPosition(std::numeric_limits<int32_t>::max() - 1);
    out.writeInt(1);
    EXPECT_EQ(out.error(), RESULT_WRITE_SHORT);
    EXPECT_EQ(out.getSize(), 0);
}

TEST(DataStreamHeap, NullifyReturnsToTheFirstValue) {
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    out.writeInt(1);
    out.nullify();
    EXPECT_EQ(out.getPosition(), 4);
    out.nullifyStream();
    EXPECT_EQ(out.getPosition(), 0);
}

TEST(DataStreamClasses, ObjectsAreRecreatedFromTheirStoredClassName) {
    TDataStreamHeap out(0);
    TStreamedShape shape;
    out.writeClassName(shape);
    out.writeShortStr("TNoSuchClass");
    // The stream writes its own class name: its class is known by name but cannot be made, which
    // separates a null object from a null class.
    out.writeClassName(out); // registered without a factory
    const Bytes data = bytesOf(out);
    EXPECT_EQ(data[0], 14);
    TDataStreamHeap in(data.data(), static_cast<int64_t>(data.size()), 0);
    const std::unique_ptr<TObject> made = in.readNewObject();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->classType(), TStreamedShape::classInfo());
    // An unknown name gives null without an error. The name has been consumed, so the next call
    // reads the one after it.
    EXPECT_EQ(in.readClass(), nullptr);
    EXPECT_EQ(in.readClass(), TDataStreamHeap::classInfo());
    // Starts again and passes the first two names, so that readNewObject meets the class without a
    // factory.
    in.nullifyStream();
    in.readClass();
    in.readClass();
    EXPECT_EQ(in.readNewObject(), nullptr);
    EXPECT_EQ(in.error(), 0);
}

class DataStreamFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Replaces the wait between file retries with nothing, so that failing operations do not
        // slow the tests. The previous function is put back in TearDown, as the setting is shared
        // by the whole process.
        m_previousPause = setFileRetryPause([](int) {});
    }
    void TearDown() override { setFileRetryPause(m_previousPause); }
    std::string path(const std::string& Aname) const { return m_dir + "/" + Aname; }

    TFileRetryPause m_previousPause = nullptr;
    test::TTempDir m_temp;
    // Members are initialised in the order they are declared, so this has to stay below m_temp.
    const std::string m_dir = m_temp.path();
};

TEST_F(DataStreamFiles, WrittenFilesReadBack) {
    const std::string name = path("values.bin");
    {
        TDataStreamFile out(name, STREAM_MODE_CREATE, STREAM_FLAG_HEADER);
        ASSERT_TRUE(out.isOpen());
        out.writeInt(-7);
        out.writeWideStr("Straße");
        out.writeGuid(SAMPLE_GUID);
        // Tag 4, integer 4, string length 2, six UTF-16 units 12, GUID 16: 38 bytes. The size
        // already counts what is still buffered, as it is asked for before flush().
        EXPECT_EQ(out.getSize(), 4 + 4 + 2 + 12 + 16);
        EXPECT_TRUE(out.flush());
        EXPECT_EQ(out.error(), 0);
    }
    TDataStreamFile in(name, STREAM_MODE_READ, STREAM_FLAG_HEADER);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(in.getSize(), 38);
    int32_t i = 0;
    std::string text;
    TGUID g = GUID_NULL;
    in.readInt(i);
    in.readWideStr(text);
    in.readGuid(g);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(text, "Straße");
    EXPECT_EQ(g, SAMPLE_GUID);
    EXPECT_EQ(in.error(), 0);
    in.readInt(i);
    EXPECT_EQ(in.error(), RESULT_READ_SHORT);
}

TEST_F(DataStreamFiles, OpenFailuresGiveTheirCodes) {
    struct Case {
        int32_t mode;
        uint32_t flags;
        const char* name;
        int32_t error;
    };
    // Appending to a missing file is a failure to create, not to open, and does not make the file.
    // Modes outside 0 to 3 are refused before the file is touched, which the check after the loop
    // confirms.
    const Case cases[] = {
        {STREAM_MODE_READ, STREAM_FLAG_HEADER, "missing.bin", RESULT_CANNOT_OPEN},
        {STREAM_MODE_READ, 0, "missing.bin", RESULT_CANNOT_OPEN},
        {STREAM_MODE_READWRITE, 0, "missing.bin", RESULT_CANNOT_OPEN},
        {STREAM_MODE_CREATE, STREAM_FLAG_HEADER, "no/such/folder.bin", RESULT_CANNOT_CREATE},
        {STREAM_MODE_APPEND, 0, "missing.bin", RESULT_CANNOT_CREATE},
        {7, 0, "any.bin", RESULT_UNSUPPORTED},
        {-1, STREAM_FLAG_HEADER, "any.bin", RESULT_UNSUPPORTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.name);
        TDataStreamFile stream(path(c.name), c.mode, c.flags);
        EXPECT_EQ(stream.error(), c.error);
        EXPECT_FALSE(stream.isOpen());
        int32_t i = 3;
        stream.readInt(i);
        EXPECT_EQ(i, 3);
        EXPECT_EQ(stream.getPosition(), 0);
        // The read on the closed stream leaves the opening error in place, so a caller who tests
        // error() only at the end still learns the real cause.
        EXPECT_EQ(stream.error(), c.error);
    }
    EXPECT_FALSE(fileExists(path("any.bin")));
}

TEST_F(DataStreamFiles, AFileWithABadHeaderGivesError13) {
    const Bytes data = hex("67 54 52 4D 00");
    ASSERT_TRUE(fileSave(path("bad.bin"), data.data(), 5));
    TDataStreamFile in(path("bad.bin"), STREAM_MODE_READ, STREAM_FLAG_HEADER);
    EXPECT_EQ(in.error(), RESULT_BAD_FORM);
}

TEST_F(DataStreamFiles, AppendingStartsAtTheOldEnd) {
    const std::string name = path("append.bin");
    const Bytes start = hex("01 02 03");
    ASSERT_TRUE(fileSave(name, start.data(), 3));
    {
        TDataStreamFile out(name, STREAM_MODE_APPEND, 0);
        EXPECT_EQ(out.positionStart(), 3);
        EXPECT_EQ(out.getPosition(), 3);
        out.writeWord(0xBBAA);
        EXPECT_EQ(out.getSize(), 5);
        EXPECT_EQ(out.error(), 0);
    }
    std::vector<uint8_t> stored;
    ASSERT_TRUE(fileLoad(name, stored));
    EXPECT_EQ(stored, hex("01 02 03 AA BB"));
}

TEST_F(DataStreamFiles, CreatingReplacesAnOldFileAndReadsBackWhatWasWritten) {
    const std::string name = path("create.bin");
    const Bytes old(100, 0x55);
    ASSERT_TRUE(fileSave(name, old.data(), 100));
    TDataStreamFile stream(name, STREAM_MODE_CREATE, 0);
    // The old file's 100 bytes do not show: the new content starts empty.
    EXPECT_EQ(stream.getSize(), 0);
    stream.writeDouble(0.5);
    // Mode 2 can read as well, and the value written just before is found although nothing was
    // flushed.
    stream.nullifyStream();
    double d = 0;
    stream.readDouble(d);
    EXPECT_EQ(d, 0.5);
    EXPECT_EQ(stream.getSize(), 8);
    EXPECT_EQ(stream.error(), 0);
}

TEST_F(DataStreamFiles, AReadStreamRefusesWritesAtOnce) {
    const Bytes data = hex("01 02 03 04");
    ASSERT_TRUE(fileSave(path("ro.bin"), data.data(), 4));
    {
        TDataStreamFile in(path("ro.bin"), STREAM_MODE_READ, 0);
        in.writeInt(5);
        // Known before anything is flushed, so the writer can tell.
        EXPECT_EQ(in.error(), RESULT_WRITE_SHORT);
        EXPECT_EQ(in.write(1, data.data()), -1);
        EXPECT_EQ(in.getPosition(), 0);
    }
    std::vector<uint8_t> stored;
    ASSERT_TRUE(fileLoad(path("ro.bin"), stored));
    EXPECT_EQ(stored, data);
}

// Where the header goes and where the first value starts, for each writing mode over an
// existing file.
TEST_F(DataStreamFiles, WritingModesPlaceTheHeaderAndTheFirstValue) {
    struct Case {
        const char* name;
        int32_t mode;
        uint32_t flags;
        const char* before;
        int64_t start;
        const char* after; // once the integer 7 is written
    };
    // Appending puts a new tag at the old end, so the first value starts at 3 + 4 = 7. Updating
    // writes a tag only into an empty file; otherwise the old tag stays, here 54 and not 66, and
    // the integer replaces just four bytes, leaving the final 02. Creating drops all nine old
    // bytes.
    const Case cases[] = {
        {"append with header", STREAM_MODE_APPEND, STREAM_FLAG_HEADER, "01 02 03", 7,
         "01 02 03 66 54 52 4D 07 00 00 00"},
        {"append without header", STREAM_MODE_APPEND, 0, "01 02 03", 3, "01 02 03 07 00 00 00"},
        {"append to an empty file", STREAM_MODE_APPEND, STREAM_FLAG_HEADER, "", 4, "66 54 52 4D 07 00 00 00"},
        {"update an empty file", STREAM_MODE_READWRITE, STREAM_FLAG_HEADER, "", 4, "66 54 52 4D 07 00 00 00"},
        {"update keeps the header", STREAM_MODE_READWRITE, STREAM_FLAG_HEADER, "54 54 52 4D 01 00 00 00 02",
         4, "54 54 52 4D 07 00 00 00 02"},
        {"update without header", STREAM_MODE_READWRITE, 0, "01 00 00 00 02", 0, "07 00 00 00 02"},
        {"create replaces", STREAM_MODE_CREATE, STREAM_FLAG_HEADER, "AA BB CC DD EE FF 11 22 33", 4,
         "66 54 52 4D 07 00 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = path("modes.bin");
        const Bytes before = hex(c.before);
        // The cases share one file name, so each first puts its own starting content there.
        ASSERT_TRUE(fileSave(name, before.data(), static_cast<int64_t>(before.size())));
        {
            TDataStreamFile stream(name, c.mode, c.flags);
            EXPECT_EQ(stream.positionStart(), c.start);
            EXPECT_EQ(stream.getPosition(), c.start);
            stream.writeInt(7);
            EXPECT_TRUE(stream.flush());
            EXPECT_EQ(stream.error(), 0);
        }
        std::vector<uint8_t> stored;
        ASSERT_TRUE(fileLoad(name, stored));
        EXPECT_EQ(stored, hex(c.after));
    }
}

TEST_F(DataStreamFiles, AMemoryStreamIsSavedToAFile) {
    const std::string dir = m_dir;
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    out.writeWideStr("saved");
    ASSERT_TRUE(out.writeToFile(dir + "/saved.bin"));
    std::vector<uint8_t> stored;
    ASSERT_TRUE(fileLoad(dir + "/saved.bin", stored));
    EXPECT_EQ(stored, bytesOf(out));
    // A missing folder is reported through the result and is not created.
    EXPECT_FALSE(out.writeToFile(dir + "/missing/saved.bin"));
}

} // namespace
} // namespace vx
