/*
 * Compares the exact bytes that the text outputs produce, mostly in memory streams and, for the
 * file output, in temporary files read back after closing. Many tests walk a table of cases and
 * give each case a stream and an output of its own, so no state is carried over. Where a result
 * depends on the default encoding or the OEM code page, a pinned language fixes it for the scope
 * of the test. A memory stream with a size limit stands in for a full target, to show how failed
 * writes are recorded.
 */
#include "core/UTextOutput.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UFileUtils.h"
#include "platform/CodePage.h"

namespace vx {
namespace {

using namespace vx::test;

std::string contentOf(TDataStreamHeap& Astream) {
    // A stream without a data block gives a null pointer, which counts as empty content. The size
    // is passed along because UCS2 text contains zero bytes.
    const auto* data = reinterpret_cast<const char*>(Astream.stream());
    return data ? std::string(data, static_cast<size_t>(Astream.getSize())) : std::string();
}

using test::readFile;

// A fresh name in the test's own folder, removed when the test program ends.
std::string tempPath(const std::string& Aname) {
    // One folder serves every call, so a repeated name gives the same path again. The remove below
    // then clears away the file left by the earlier use; for a name without a file it fails, and
    // that result is ignored.
    static const test::TTempDir folder;
    const std::string path = folder.file(Aname);
    std::remove(path.c_str());
    return path;
}

TEST(TTextOutput, ByteOrderMarkDependsOnTheDecoding) {
    struct TCase {
        int32_t decoding;
        bool bom;
        std::string expected;
    };
    const TCase cases[] = {
        {DECODING_UTF8, true, "\xEF\xBB\xBF"},
        {DECODING_UCS2, true, "\xFF\xFE"},
        {DECODING_CODEPAGE, true, ""},
        {DECODING_OEM, true, ""},
        {DECODING_UTF8, false, ""},
        {DECODING_UCS2, false, ""},
    };
    for (const TCase& c : cases) {
        TDataStreamHeap stream;
        // The constructor alone must produce the mark, so the content is compared without writing
        // any text.
        TTextOutput output(&stream, c.decoding, c.bom);
        EXPECT_EQ(contentOf(stream), c.expected) << c.decoding << " " << c.bom;
    }
}

TEST(TTextOutput, LineEnds) {
    struct TCase {
        int32_t decoding;
        int32_t lineending;
        std::string expected;
    };
    // The wide line ends hold zero bytes and need explicit lengths; from the literal alone the
    // first would be just "\r". The values 3 and 0 name no line ending and must write nothing.
    const TCase cases[] = {
        {DECODING_UCS2, LINEENDING_CRLF, std::string("\r\0\n\0", 4)},
        {DECODING_UCS2, LINEENDING_LF, std::string("\n\0", 2)},
        {DECODING_UCS2, 3, ""},
        {DECODING_UTF8, LINEENDING_CRLF, "\r\n"},
        {DECODING_CODEPAGE, LINEENDING_LF, "\n"},
        {DECODING_OEM, 0, ""},
    };
    for (const TCase& c : cases) {
        TDataStreamHeap stream;
        TTextOutput output(&stream, c.decoding, false);
        output.setLineEnding(c.lineending);
        output.writeln();
        EXPECT_EQ(contentOf(stream), c.expected) << c.decoding << " " << c.lineending;
    }
    // The default is carriage return and line feed.
    TDataStreamHeap stream;
    TTextOutput output(&stream, DECODING_UTF8, false);
    output.writeln("x");
    EXPECT_EQ(contentOf(stream), "x\r\n");
}

TEST(TTextOutput, TextInEachDecoding) {
    const TPinnedLanguage german(1031); // default encoding 2, OEM code page 850
    struct TCase {
        int32_t decoding;
        int32_t encoding;
        std::string text;
        std::string expected;
    };
    const std::string aUmlaut = "\xC3\xA4";
    // The UCS2 units lie low byte first. For U+1F600, 0x1F600 - 0x10000 = 0xF600; its upper ten
    // bits, 0x3D, give D83D and its lower ten, 0x200, give DE00, hence the bytes 3D D8 00 DE. The
    // sequence E2 82 is cut off before its third byte and yields a single "?", not one for each
    // byte.
    const TCase cases[] = {
        {DECODING_CODEPAGE, ENCODING_WESTERN, aUmlaut, "\xE4"},
        {DECODING_UTF8, ENCODING_WESTERN, aUmlaut, "\xC3\xA4"},
        {DECODING_UCS2, ENCODING_WESTERN, aUmlaut, std::string("\xE4\0", 2)},
        {DECODING_OEM, ENCODING_WESTERN, aUmlaut, "\x84"},
        {DECODING_CODEPAGE, ENCODING_CYRILLIC, aUmlaut, "?"}, // 1251 has no a umlaut
        {DECODING_CODEPAGE, ENCODING_CYRILLIC, "\xD0\x96", "\xC6"},
        {DECODING_CODEPAGE, ENCODING_CHINESE, "\xE4\xB8\xAD", "\xD6\xD0"},
        {DECODING_UCS2, ENCODING_WESTERN, "\xF0\x9F\x98\x80", std::string("\x3D\xD8\x00\xDE", 4)},
        // Invalid UTF-8 is written as U+FFFD, or "?" in a code page.
        {DECODING_UTF8, ENCODING_WESTERN, "a\xFF", "a\xEF\xBF\xBD"},
        {DECODING_UCS2, ENCODING_WESTERN, "\xC3", "\xFD\xFF"},
        {DECODING_CODEPAGE, ENCODING_WESTERN, "\xE2\x82", "?"},
        {DECODING_UTF8, ENCODING_WESTERN, "", ""},
        {0, ENCODING_WESTERN, aUmlaut, "\xC3\xA4"}, // an unknown decoding writes UTF-8
        {DECODING_UCS2, ENCODING_WESTERN, "", ""},
    };
    for (const TCase& c : cases) {
        TDataStreamHeap stream;
        TTextOutput output(&stream, c.decoding, false);
        // The UTF-8 and UCS2 branches do not look at the encoding, so those cases pass one only to
        // fill the argument.
        output.write(c.text, c.encoding);
        EXPECT_EQ(contentOf(stream), c.expected) << c.decoding << " " << c.encoding << " " << c.text;
    }
}

TEST(TTextOutput, TextWithoutEncodingUsesTheDefaultEncoding) {
    const std::string zhe = "\xD0\x96";
    {
        // The inner block ends this pin before the German one starts. The same letter then gives
        // C6 under Russian but "?" under German, whose default code page lacks it.
        const TPinnedLanguage russian(1049);
        TDataStreamHeap stream;
        TTextOutput output(&stream, DECODING_CODEPAGE, false);
        output.write(zhe);
        EXPECT_EQ(contentOf(stream), "\xC6");
    }
    const TPinnedLanguage german(1031);
    TDataStreamHeap stream;
    TTextOutput output(&stream, DECODING_CODEPAGE, false);
    output.write(zhe);
    EXPECT_EQ(contentOf(stream), "?");
}

TEST(TTextOutput, NumbersAndBooleans) {
    TDataStreamHeap stream;
    // UCS2 shows that numbers take the text route: every digit must come out as two bytes, not as
    // plain ASCII.
    TTextOutput output(&stream, DECODING_UCS2, false);
    output.write(2.5);
    output.write(";");
    output.write(3.0);
    output.write(";");
    output.write(1.0 / 3.0);
    output.write(";");
    output.write(static_cast<int32_t>(-12));
    output.write(";");
    output.write(true);
    output.write(false);
    // 3.0 loses its decimals and one third stops after eight. The final "-10" is the "-1" of true
    // followed directly by the "0" of false.
    const std::u16string expected = u"2.5;3;0.33333333;-12;-10";
    EXPECT_EQ(contentOf(stream), std::string(reinterpret_cast<const char*>(expected.data()),
                                             expected.size() * sizeof(char16_t)));
}

TEST(TTextOutput, NativeTextIsConvertedFromItsCodePage) {
    const TPinnedLanguage russian(1049); // OEM code page 866
    struct TCase {
        int32_t decoding;
        std::string expected;
    };
    const std::string native = "\xC6\xE4"; // Zhe and small de in code page 1251
    // Each byte goes through Unicode: C6 is U+0416, which is D0 96 in UTF-8, 16 04 in UCS2 and 86
    // in code page 866. The code-page case skips this and passes the input through.
    const TCase cases[] = {
        {DECODING_UTF8, "\xD0\x96\xD0\xB4"},
        {DECODING_UCS2, std::string("\x16\x04\x34\x04", 4)},
        {DECODING_CODEPAGE, "\xC6\xE4"}, // unchanged, whatever its encoding
        {DECODING_OEM, "\x86\xA4"},
    };
    for (const TCase& c : cases) {
        TDataStreamHeap stream;
        TTextOutput output(&stream, c.decoding, false);
        output.writeNative(native, ENCODING_CYRILLIC);
        EXPECT_EQ(contentOf(stream), c.expected) << c.decoding;
    }
}

TEST(TTextOutput, MemoryStreamIsAppendedRaw) {
    TDataStreamHeap part;
    // The zero byte and the FF would show any conversion: as UCS2 text, each character would take
    // two bytes and FF would turn into U+FFFD.
    part.write(5, "a\0b\xFF\x01");
    TDataStreamHeap empty;
    TDataStreamHeap stream;
    TTextOutput output(&stream, DECODING_UCS2, false);
    output.write(part);
    // A memory stream that was never written to must add nothing.
    output.write(empty);
    EXPECT_EQ(contentOf(stream), std::string("a\0b\xFF\x01", 5));
}

TEST(TTextOutput, CopyAppendsWholeFiles) {
    // Bigger than one 1 MiB chunk, and ending in a partial chunk.
    std::string big(1024 * 1024 + 7, '\0');
    // As 31 is odd, the first term runs through all 256 byte values, zero included; the second
    // shifts the pattern by one every 2048 bytes, so that neighbouring blocks differ.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 31 + (i >> 11));
    const std::string bigPath = tempPath("copy_big.bin");
    std::ofstream(bigPath, std::ios::binary) << big;
    const std::string exactPath = tempPath("copy_exact.bin");
    // Exactly one chunk: the first read fills the buffer, so the copy must notice the end at the
    // next read. The temporary stream closes at the end of the statement, which puts the bytes in
    // the file before copy opens it.
    std::ofstream(exactPath, std::ios::binary) << big.substr(0, 1024 * 1024);
    const std::string emptyPath = tempPath("copy_empty.bin");
    std::ofstream(emptyPath, std::ios::binary).flush();

    TDataStreamHeap stream;
    TTextOutput output(&stream, DECODING_UTF8, false);
    // The brackets show that nothing is added around the copies. The empty and the missing file
    // stand between the two others and must leave neither a byte nor an error.
    output.write("<");
    output.copy(bigPath);
    output.copy(emptyPath);
    output.copy(tempPath("copy_missing.bin"));
    output.copy(exactPath);
    output.write(">");
    EXPECT_EQ(contentOf(stream), "<" + big + big.substr(0, 1024 * 1024) + ">");
    EXPECT_EQ(stream.error(), 0);
    std::remove(bigPath.c_str());
    std::remove(exactPath.c_str());
}

// A memory stream that takes no byte beyond Alimit, counting the writes asked of it.
class TLimitedStream : public TDataStreamHeap {
public:
    explicit TLimitedStream(int64_t Alimit) : m_limit(Alimit) {}
    int32_t writeBuffer(int32_t Asize, const void* Abuffer) override {
        // Counted before the limit is checked, so that refused writes count too. A write is taken
        // whole or not at all: with 4 bytes stored and a limit of 4, a write of 2 returns -1 and
        // the size stays 4.
        ++writes;
        return getSize() + Asize > m_limit ? -1 : TDataStreamHeap::writeBuffer(Asize, Abuffer);
    }
    int32_t writes = 0;

private:
    int64_t m_limit;
};

TEST(TTextOutput, ShortWritesShowAsStreamError) {
    // A stream that cannot be written at all, such as one opened for reading.
    const char block[] = "fixed";
    TDataStreamHeap readOnly(block, 5, 0);
    TTextOutput toReadOnly(&readOnly, DECODING_UTF8, false);
    // Asks for two writes, the text and the line end, and neither is taken.
    toReadOnly.writeln("lost");
    EXPECT_EQ(readOnly.error(), RESULT_WRITE_SHORT);

    // A stream that fills up in the middle: the later texts are not taken either, and the
    // first error stays.
    TLimitedStream limited(4);
    TTextOutput toLimited(&limited, DECODING_UCS2, false);
    // Two characters make 4 bytes in UCS2 and fill the stream exactly, which is no error yet. The
    // "c" would bring it to 6 and is refused.
    toLimited.write("ab");
    EXPECT_EQ(limited.error(), 0);
    toLimited.write("c");
    toLimited.write(7);
    EXPECT_EQ(limited.error(), RESULT_WRITE_SHORT);
    EXPECT_EQ(contentOf(limited), std::string("a\0b\0", 4));
}

TEST(TTextOutput, FailedWriteEndsACopy) {
    const std::string path = tempPath("copy_three.bin");
    std::ofstream(path, std::ios::binary) << std::string(3 * 1024 * 1024, 'x');
    // The limit equals the chunk size of copy, and the counts below depend on that: with chunks of
    // 2 MiB the first write would already be refused.
    TLimitedStream stream(1024 * 1024);
    TTextOutput output(&stream, DECODING_UTF8, false);
    output.copy(path);
    // The first chunk fits; the second is refused and no third is tried.
    EXPECT_EQ(stream.writes, 2);
    EXPECT_EQ(stream.getSize(), 1024 * 1024);
    EXPECT_EQ(stream.error(), RESULT_WRITE_SHORT);
    std::remove(path.c_str());
}

TEST(TTextOutputFile, FilesAreReadBackByPython) {
    const TPinnedLanguage german(1031);
    struct TCase {
        int32_t decoding;
        int32_t encoding;
        bool bom;
        const char* codec;
    };
    // The codecs utf-8-sig and utf-16 consume the mark, so the expected texts contain none; utf-16
    // also takes the byte order from it.
    const TCase cases[] = {
        {DECODING_UTF8, ENCODING_WESTERN, true, "utf-8-sig"},
        {DECODING_UCS2, ENCODING_WESTERN, true, "utf-16"},
        {DECODING_CODEPAGE, ENCODING_WESTERN, false, "cp1252"},
        {DECODING_CODEPAGE, ENCODING_CYRILLIC, false, "cp1251"},
        {DECODING_CODEPAGE, ENCODING_CHINESE, false, "gbk"},
        {DECODING_OEM, ENCODING_WESTERN, false, "cp850"},
    };
    for (const TCase& c : cases) {
        const std::string path = tempPath("output_" + std::string(c.codec) + ".txt");
        std::string expected;
        {
            // The block ends the output's life before Python reads the file; only closing puts a
            // created file in its place.
            TTextOutputFile output(path, c.decoding, false, c.bom);
            output.writeln("Zeile 1", c.encoding);
            output.write("x = ", c.encoding);
            // This overload uses the default encoding instead of c.encoding, which makes no
            // difference here, as digits and the point are ASCII in all these code pages.
            output.write(0.125);
            output.writeln();
            // Each encoding gets a text that its code page can hold; other characters would come
            // back as "?".
            if (c.encoding == ENCODING_CYRILLIC) {
                output.writeln("\xD0\x96\xD0\xB8\xD0\xB7\xD0\xBD\xD1\x8C", c.encoding);
                expected = "Zeile 1\r\nx = 0.125\r\n\xD0\x96\xD0\xB8\xD0\xB7\xD0\xBD\xD1\x8C\r\n";
            } else if (c.encoding == ENCODING_CHINESE) {
                output.writeln("\xE4\xB8\xAD\xE6\x96\x87", c.encoding);
                expected = "Zeile 1\r\nx = 0.125\r\n\xE4\xB8\xAD\xE6\x96\x87\r\n";
            } else {
                // The literal is split because "e" is a hex digit and would otherwise join the
                // escape \x9F.
                output.writeln("Gr\xC3\xBC\xC3\x9F"
                               "e",
                               c.encoding);
                expected = "Zeile 1\r\nx = 0.125\r\nGr\xC3\xBC\xC3\x9F"
                           "e\r\n";
            }
        }
        EXPECT_EQ(pythonDecodeFile(path, c.codec), expected) << c.codec;
    }
}

TEST(TTextOutputFile, AppendingKeepsTheContentAndAddsNoSecondMark) {
    const std::string path = tempPath("append.txt");
    {
        TTextOutputFile output(path, DECODING_UTF8, false, true);
        output.writeln("one");
    }
    {
        // The mark is asked for again, but the file already has content, so none may appear before
        // "two".
        TTextOutputFile output(path, DECODING_UTF8, true, true);
        output.writeln("two");
    }
    EXPECT_EQ(readFile(path), "\xEF\xBB\xBFone\r\ntwo\r\n");
    {
        // Creating anew replaces the file.
        TTextOutputFile output(path, DECODING_UTF8, false, false);
        output.write("three");
    }
    EXPECT_EQ(readFile(path), "three");
}

TEST(TTextOutputFile, AppendingToAMissingFileCreatesItWithItsMark) {
    const std::string path = tempPath("append_new.txt");
    {
        TTextOutputFile output(path, DECODING_UCS2, true, true);
        output.write("a");
        EXPECT_EQ(output.stream()->error(), 0);
    }
    // The split keeps "a" out of the hex escape before it, and the length of 4 keeps the final
    // zero byte: FF FE for the mark, 61 00 for the letter.
    EXPECT_EQ(readFile(path), std::string("\xFF\xFE"
                                          "a\0",
                                          4));
}

TEST(TTextOutputFile, VersionedCardFiles) {
    const TPinnedLanguage german(1031);
    // Only zero against non-zero matters, so a negative value and 1 must give the same file as
    // 8000.
    for (int32_t version : {1, 8000, -5}) {
        const std::string path = tempPath("card.txt");
        {
            const auto output = TTextOutputFile::createVersion(path, version);
            EXPECT_EQ(output->decoding(), DECODING_CODEPAGE);
            // No encoding is passed, so the E4 expected below comes from the pinned default
            // encoding.
            output->writeln("\xC3\xA4");
        }
        EXPECT_EQ(readFile(path), "VERSION 8000\r\n\xE4\r\n") << version;
    }
    const std::string path = tempPath("card_oem.txt");
    {
        const auto output = TTextOutputFile::createVersion(path, 0);
        EXPECT_EQ(output->decoding(), DECODING_OEM);
        output->write("\xC3\xA4");
    }
    EXPECT_EQ(readFile(path), "\x84");
}

TEST(TTextOutputFile, UnwritableFileReportsTheStreamError) {
    // The pause is shared by the whole program and put back at the end. The checks in between are
    // EXPECT ones, which carry on after a failure, so the restoring line is still reached.
    const TFileRetryPause saved = setFileRetryPause([](int) {}); // the retries need not wait here
    TTextOutputFile output(tempPath("no_such_folder/out.txt"), DECODING_UTF8, false, true);
    output.writeln("lost");
    EXPECT_FALSE(output.flush());
    // The failed open is the first error, and the refused text after it must not replace it.
    EXPECT_EQ(output.stream()->error(), RESULT_CANNOT_CREATE);
    setFileRetryPause(saved);
}

TEST(TTextOutputFile, FlushReportsWhetherTheTextReachedTheFile) {
    const std::string path = tempPath("flushed.txt");
    TTextOutputFile output(path, DECODING_UTF8, false, false);
    output.writeln("kept");
    // For a created file, flush reaches only the temporary file, so the content is compared after
    // close.
    EXPECT_TRUE(output.flush());
    EXPECT_TRUE(output.close());
    EXPECT_EQ(readFile(path), "kept\r\n");

    // A device that takes no bytes: the text stays in the buffer until the flush fails.
    TTextOutputFile full("/dev/full", DECODING_UTF8, true, false);
    // Appending opens the device itself, where creating would go through a temporary file. The
    // open has to succeed, or the flush below would fail for another reason than the full device.
    ASSERT_EQ(full.stream()->error(), 0);
    full.writeln("lost");
    EXPECT_FALSE(full.flush());
    EXPECT_EQ(full.stream()->error(), RESULT_WRITE_SHORT);
}

} // namespace
} // namespace vx
