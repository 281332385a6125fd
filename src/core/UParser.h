#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/ClassRegistry.h"
#include "core/UEncodingEncoder.h"

namespace vx {

class TDataStreamInterface;
class TCodePage;

// A remembered character: the byte offset in the stream where it starts and its line.
// Both are 64-bit: text files of survey points can hold more than 2^31 lines.
struct TParserPosition {
    int64_t streampos = 0;
    int64_t linenumber = 1;
};

// Raised when a reader consumes the line end that closes the input and asks for more.
class EParserError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Buffered character reader over a data stream: decodes bytes (UTF-8, UCS2, an 8-bit
// code page or the OEM code page) into characters, keeps one character of look-ahead,
// counts lines and reads by character sets, counts, lines and columns.
//
// The end of the input is always closed by one carriage return and line feed that are
// not in the stream, so readers that stop at a line end need no end test. Consuming that
// last line feed raises EParserError ("Reading after unexpected streamend."); skips that
// stop "at the end" stop in front of it instead. The parser never reads outside its
// buffer, whatever the bytes are.
//
// Characters are Unicode code points; collected texts are UTF-8. A UTF-8 byte that
// starts no well-formed sequence (overlong forms and surrogates are none) stands for the
// character of its value, so text in a wrongly chosen decoding never swallows a line end.
// Character sets are UTF-8 strings of the member characters (order does not matter).
class TParser : public TObject {
    VX_CLASS(TParser)
public:
    static constexpr int32_t DEFAULT_BUFFER_SIZE = 524288;
    // The longest encoded character must fit the buffer.
    static constexpr int32_t MIN_BUFFER_SIZE = 4;

    // Reads Astream in Adecoding (DECODING_UTF8, DECODING_UCS2, DECODING_CODEPAGE or
    // DECODING_OEM; any other decodes every character as 0); Aencoding chooses the 8-bit
    // code page of DECODING_CODEPAGE. A byte-order mark at the start overrides Adecoding.
    // AbufferSize bytes are read from the stream in one call (at least MIN_BUFFER_SIZE; a
    // smaller stream gets a buffer of its own size). This form owns the stream.
    TParser(std::unique_ptr<TDataStreamInterface> Astream, int32_t Adecoding, int32_t Aencoding,
            int32_t AbufferSize = DEFAULT_BUFFER_SIZE);
    // The same over a stream that the caller keeps and that must outlive the parser.
    TParser(TDataStreamInterface& Astream, int32_t Adecoding, int32_t Aencoding,
            int32_t AbufferSize = DEFAULT_BUFFER_SIZE);
    // Reads the file Afilename; a missing or unreadable file reads as empty.
    TParser(const std::string& Afilename, int32_t Adecoding, int32_t Aencoding,
            int32_t AbufferSize = DEFAULT_BUFFER_SIZE);
    ~TParser() override;
    TParser(const TParser&) = delete;
    TParser& operator=(const TParser&) = delete;

    // Empties the buffer and the collected text; the current character becomes 0 and
    // reading goes on from where the stream stands.
    virtual void resetBuffer();
    // Back to line 1 at the stream's start, with byte-order-mark detection.
    virtual void reset();

    TParserPosition getPosition() const;
    // Returns to a remembered character (and its line number).
    void setPosition(const TParserPosition& Aposition);

    void setDecoding(int32_t Adecoding);
    void setEncoding(int32_t Aencoding);
    int32_t decoding() const { return m_decoding; }

    // The text collected by the last read.
    const std::string& str() const { return m_str; }
    // The version found by evalCardVersion or evalCardHeader.
    const std::string& version() const { return m_version; }
    int64_t lineNumber() const { return m_linenumber; }
    // True once the stream has given everything it holds.
    bool streamEnd() const { return m_streamend; }
    // True when the current character is the line feed that closes the input.
    bool atEnd() const { return m_tail == TAIL_LF; }

    // The current character, not consumed.
    char32_t sneakChar() const { return m_ch; }
    // Consumes the current character and returns it; a line feed counts a line.
    char32_t getChar() {
        if (m_tail == TAIL_LF)
            throwStreamEnd();
        const char32_t ch = m_ch;
        if (ch == U'\n')
            ++m_linenumber;
        readNext();
        return ch;
    }

    void skipChar() { getChar(); }
    void skipCharsCnt(int32_t Acnt);
    // Blanks and tabs.
    void skipSpace();
    // While the character is in Ach, stopping at the end.
    void skipChars(std::string_view Ach);
    // Until a character of Ach, stopping at the end.
    void skiptoChars(std::string_view Ach);
    // To the start of the next non-empty line (a run of line feeds counts as one).
    void skipLine();
    // Over empty lines and comment lines beginning with "#", "*" or "|".
    void skipComment();
    // Over tabs, blanks and column separators.
    void skipColumn();
    // Over tabs, line ends and column separators, stopping at the end.
    void skipColumnLine();
    // Past the next column separator.
    void skipCSVColumn();

    // Reads collect into str() and return it.
    const std::string& getChars(std::string_view Ach);
    const std::string& getToChars(std::string_view Ach);
    // Until a character of Ach that stands outside every quoted stretch. A character of
    // Alimiters opens a stretch that the same character closes; inside, the other
    // limiters are plain text. Quotes are kept in the text.
    const std::string& getToCharsLimiter(std::string_view Ach, std::string_view Alimiters);
    const std::string& getToCharsLimiter(std::string_view Ach, char32_t Alimiter);
    const std::string& getCharsCnt(int32_t Acnt);
    // The rest of the line; the line end stays for the next read.
    const std::string& getLine();
    // Up to a tab, line end or blank.
    const std::string& getIdent();
    // Consumes the current character; when it is a double or single quote, the text up to
    // the same quote (consumed, not kept); otherwise empty.
    const std::string& getValue();
    // Up to a tab, line end, blank or column separator.
    const std::string& getColumn();
    // The same with blanks kept inside the column.
    const std::string& getColumnWithSpace();
    // The two column reads with double- and single-quoted stretches kept whole.
    const std::string& getColumnLimiter();
    const std::string& getColumnLimiterWithSpace();

    // A number after blanks and tabs, written with the program-wide decimal separator
    // (the other separator ends it); 0 when the text is no number.
    double getFloat();
    // The same, collecting the characters of Acs.
    double getFloat(std::string_view Acs);
    // A decimal or "$"-hexadecimal (upper-case digits) integer; 0 when invalid.
    int32_t getInt();

    // Program-wide layouts of the card files: decimal "." and columns ",", or for the
    // layout "8000" decimal "," and columns ";".
    static void setCardFileVersion7();
    static void setCardFileVersion8();
    // Reads a "VERSION <name>" line in front of the data into version(); true when found.
    // Without one the parser stays where it was.
    bool evalCardVersion();
    // Reads a "DATEIHEADER"/"FILEHEADER" block and the version it names; true when found.
    // Without one the parser stays where it was; a block that is never closed ends with
    // the input.
    bool evalCardHeader();

private:
    class TCharMask;
    enum TTail : uint8_t { TAIL_NONE, TAIL_CR, TAIL_LF };
    // Enough buffered bytes for any encoded character (a UTF-8 four-byte form, a UTF-16
    // surrogate pair).
    static constexpr int32_t MAX_CHAR_BYTES = 4;

    void init(int32_t Adecoding, int32_t Aencoding);
    [[noreturn]] static void throwStreamEnd();
    // Loads the next character into m_ch.
    void readNext() {
        if (m_bufcnt - m_bufpos < MAX_CHAR_BYTES && !m_streamend)
            refill();
        if (m_bufpos < m_bufcnt) {
            m_chpos = m_bufbase + m_bufpos;
            const uint8_t byte = m_buf[m_bufpos];
            if (byte < 0x80 && m_asciidirect) {
                ++m_bufpos;
                m_ch = byte;
                return;
            }
        }
        readNextSlow();
    }
    void readNextSlow();
    // Decode the character at m_bufpos (at least one byte is buffered) and move past it.
    char32_t readUtf8();
    char32_t readUcs2();
    char32_t readCodePage();
    // Moves the unread bytes (fewer than MAX_CHAR_BYTES) to the front and reads blocks of
    // m_bufsize bytes behind them until MAX_CHAR_BYTES are buffered or the stream is
    // exhausted.
    void refill();
    void appendChar(char32_t Ach) {
        if (Ach < 0x80)
            m_str.push_back(static_cast<char>(Ach));
        else
            appendWide(Ach);
    }
    void appendWide(char32_t Ach);
    // Single-byte characters are taken from the buffer in runs, without decoding each:
    // when the current character is the byte in front of m_bufpos, the end of the run of
    // such bytes after it for which Apred holds (line feeds excluded: they go the long way,
    // which counts them); -1 when the current character is no such byte.
    template <class Pred>
    int32_t asciiRunEnd(Pred Apred) const;
    // Collects while Apred holds for the current character.
    template <class Pred>
    const std::string& collectWhile(Pred Apred);
    template <class Pred>
    void skipWhileNotEnd(Pred Apred);
    const std::string& collectLimited(const TCharMask& Astop, const TCharMask& Alimiters);
    static TCharMask columnStops(bool Ablank);
    double collectFloat(const TCharMask& Aset);
    static bool isHeaderLine(std::string_view Aline);

    std::unique_ptr<uint8_t[]> m_buf;
    // The bytes one stream call asks for; m_buf has room for MAX_CHAR_BYTES - 1 more.
    int32_t m_bufsize;
    int32_t m_bufpos = 0;
    int32_t m_bufcnt = 0;
    // Stream offset of m_buf[0].
    int64_t m_bufbase = 0;
    TDataStreamInterface* m_stream;
    std::unique_ptr<TDataStreamInterface> m_ownedstream;
    bool m_streamend = false;
    TTail m_tail = TAIL_NONE;
    std::string m_version;
    int32_t m_decoding = DECODING_UTF8;
    TEncodingEncoder* m_encoder = nullptr;
    // The code page of decodings 5 and 6.
    const TCodePage* m_codepage = nullptr;
    // Bytes below 0x80 are the characters themselves in the current decoding.
    bool m_asciidirect = true;
    std::string m_str;
    char32_t m_ch = 0;
    // Stream offset of the first byte of m_ch.
    int64_t m_chpos = 0;
    int64_t m_linenumber = 1;
};

} // namespace vx
