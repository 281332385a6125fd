// Runs every reading operation of the text tokenizer over arbitrary bytes.
//
// Input: byte 0 chooses the decoding, the encoding and whether the stream carries value
// flag bytes; byte 1 the buffer size (small sizes put refills everywhere); bytes 2 to 9
// are a program of operations that is run in a loop; the rest is the text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/UDataStream.h"
#include "core/UParser.h"
#include "platform/CodePage.h"

namespace {

using vx::TParser;

// Must stay 2 + PROGRAM_BYTES: two setting bytes and the program come before the text, which
// starts at this offset. Shorter inputs are refused, so the program can be read without further
// checks.
constexpr size_t CONFIG_BYTES = 10;
constexpr size_t PROGRAM_BYTES = 8;
// Twelve passes over the eight program bytes, unless restarts end the loop sooner.
constexpr int STEPS = 96;

const char* const SETS[] = {"\t\n\r ,;", "\"'", "0123456789", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80x",
                            "<>=/",      ""};

void check(bool Acondition) {
    if (!Acondition)
        abort();
}

// Aop % 38 gives 0 to 37 and the cases name 0 to 34, so 35, 36 and 37 all reach the position check
// in the default branch; Aop 73 does, as 73 - 38 = 35. What the operations return is dropped, and
// an EParserError passes through to the caller.
void runOperation(TParser& Aparser, uint8_t Aop, uint8_t Aarg, int64_t Asize, bool Aexact) {
    // The divisor follows the length of SETS, so a set can be added without a change here. With
    // six sets, Aarg 9 picks index 3.
    const char* const set = SETS[Aarg % (sizeof SETS / sizeof SETS[0])];
    switch (Aop % 38) {
    case 0:
        Aparser.sneakChar();
        break;
    case 1:
        Aparser.getChar();
        break;
    case 2:
        Aparser.skipChar();
        break;
    case 3:
        Aparser.skipCharsCnt(Aarg % 8);
        break;
    case 4:
        Aparser.skipSpace();
        break;
    case 5:
        Aparser.skipChars(set);
        break;
    case 6:
        Aparser.skiptoChars(set);
        break;
    case 7:
        Aparser.skipLine();
        break;
    case 8:
        Aparser.skipComment();
        break;
    case 9:
        Aparser.skipColumn();
        break;
    case 10:
        Aparser.skipColumnLine();
        break;
    case 11:
        Aparser.skipCSVColumn();
        break;
    case 12:
        Aparser.getChars(set);
        break;
    case 13:
        Aparser.getToChars(set);
        break;
    case 14:
        Aparser.getToCharsLimiter(set, "\"'");
        break;
    case 15:
        Aparser.getToCharsLimiter(set, U'"');
        break;
    case 16:
        Aparser.getCharsCnt(Aarg % 8);
        break;
    case 17:
        Aparser.getLine();
        break;
    case 18:
        Aparser.getIdent();
        break;
    case 19:
        Aparser.getValue();
        break;
    case 20:
        Aparser.getColumn();
        break;
    case 21:
        Aparser.getColumnWithSpace();
        break;
    case 22:
        Aparser.getColumnLimiter();
        break;
    case 23:
        Aparser.getColumnLimiterWithSpace();
        break;
    case 24:
        Aparser.getFloat();
        break;
    case 25:
        Aparser.getFloat(set);
        break;
    case 26:
        Aparser.getInt();
        break;
    case 27:
        Aparser.evalCardVersion();
        break;
    case 28:
        Aparser.evalCardHeader();
        break;
    case 29:
        Aparser.reset();
        break;
    case 30:
        Aparser.setDecoding(3 + Aarg % 5);
        break;
    case 31:
        // Zero is reached only here, since the constructor is given 1 to 3.
        Aparser.setEncoding(Aarg % 4);
        break;
    case 32:
        TParser::setCardFileVersion7();
        // The card version is static and outlasts this parser, which is why the entry point sets
        // version 7 both before and after a run: one input must not change how the next is read.
        break;
    case 33:
        TParser::setCardFileVersion8();
        break;
    case 34:
        Aparser.resetBuffer();
        break;
    default: {
        // A remembered character is found again where it was (decoded the second time
        // as the first, whatever decoding was chosen since it was read).
        const vx::TParserPosition position = Aparser.getPosition();
        // One past the text size is still accepted: a text of 20 bytes allows positions 0 to 21.
        check(position.streampos >= 0 && position.streampos <= Asize + 1);
        Aparser.setPosition(position);
        // The character to compare with is read after a first restore, so that both reads start
        // from the same restored state.
        const char32_t ch = Aparser.sneakChar();
        Aparser.setPosition(position);
        // With value flag bytes in the stream, only the line number below is compared.
        if (Aexact) {
            check(Aparser.sneakChar() == ch);
            check(Aparser.getPosition().streampos == position.streampos);
        }
        check(Aparser.lineNumber() == position.linenumber);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    if (Asize < CONFIG_BYTES)
        return 0;
    const int32_t decodings[] = {vx::DECODING_UTF8, vx::DECODING_UCS2, vx::DECODING_CODEPAGE,
                                 vx::DECODING_OEM, 0};
    // Byte 0 is used three ways at once. 0x8E is 142: 142 % 5 = 2 picks DECODING_CODEPAGE, 142 / 5
    // = 28 and 28 % 3 = 1 give encoding 2, and the set top bit turns the value flags on.
    const int32_t decoding = decodings[Adata[0] % 5];
    const int32_t encoding = 1 + (Adata[0] / 5) % 3;
    const bool flagged = (Adata[0] & 0x80) != 0;
    // Apart from 0xFF, sizes run from the minimum to 31 above it; byte 33 gives the minimum plus
    // 1.
    const int32_t bufferSize =
        Adata[1] == 0xFF ? TParser::DEFAULT_BUFFER_SIZE : TParser::MIN_BUFFER_SIZE + Adata[1] % 32;
    const uint8_t* const program = Adata + 2;
    const uint8_t* const text = Adata + CONFIG_BYTES;
    const int64_t textSize = static_cast<int64_t>(Asize - CONFIG_BYTES);

    TParser::setCardFileVersion7();
    vx::TDataStreamHeap stream(text, textSize, flagged ? vx::STREAM_FLAG_VALUEFLAGS : 0);
    TParser parser(stream, decoding, encoding, bufferSize);
    int restarts = 0;
    // Ends at the third time the input is used up, so a short text is not restarted for all the
    // steps.
    for (int step = 0; step < STEPS && restarts < 3; ++step) {
        const uint8_t op = program[step % PROGRAM_BYTES];
        // The argument is the byte that the next step uses as its operation, wrapping at the end:
        // step 7 takes byte 7 as operation and byte 0 as argument.
        const uint8_t arg = program[(step + 1) % PROGRAM_BYTES];
        try {
            runOperation(parser, op, arg, textSize, !flagged);
        } catch (const vx::EParserError&) {
            // The input is used up: the parser must still be usable from the start.
            check(parser.atEnd());
            parser.reset();
            ++restarts;
        }
        check(parser.lineNumber() >= 1);
        // Text that validUtf8 leaves unchanged is valid already, so this must hold whichever
        // decoding and encoding are in force, also after a step that ended in a reset.
        check(vx::validUtf8(parser.str()) == parser.str());
    }
    TParser::setCardFileVersion7();
    return 0;
}
