#include "core/UParser.h"

#include <algorithm>
#include <cstring>

#include "core/UCharSet.h"
#include "core/UDataStream.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "platform/CodePage.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TParser, TObject)

// A character set prepared for membership tests in constant time: one bit per ASCII
// character, the few others in a list.
class TParser::TCharMask {
public:
    TCharMask() = default;
    explicit TCharMask(std::string_view Aset) {
        const char* pos = Aset.data();
        const char* const end = pos + Aset.size();
        // Sets are made anew for every call that takes one, and are mostly ASCII: a byte
        // below 0x80 is its own character and needs no decoding.
        while (pos < end)
            if (static_cast<unsigned char>(*pos) < 0x80)
                add(static_cast<unsigned char>(*pos++));
            else
                add(::vx::decodeUtf8(pos, end));
    }
    void add(char32_t Ach) {
        if (Ach < 0x80)
            m_ascii[Ach >> 6] |= uint64_t{1} << (Ach & 63);
        else
            m_others.push_back(Ach);
    }
    bool contains(char32_t Ach) const {
        if (Ach < 0x80)
            return (m_ascii[Ach >> 6] >> (Ach & 63)) & 1;
        return !m_others.empty() && m_others.find(Ach) != std::u32string::npos;
    }

private:
    uint64_t m_ascii[2] = {};
    std::u32string m_others;
};

namespace {

constexpr char32_t CR = U'\r';
constexpr char32_t LF = U'\n';

bool isBlank(char32_t Ach) {
    return Ach == U' ' || Ach == U'\t';
}

bool isLineEnd(char32_t Ach) {
    return Ach == LF || Ach == CR;
}

} // namespace

TParser::TParser(std::unique_ptr<TDataStreamInterface> Astream, int32_t Adecoding, int32_t Aencoding,
                 int32_t AbufferSize)
    : m_bufsize(std::max(AbufferSize, MIN_BUFFER_SIZE)), m_stream(Astream.get()),
      m_ownedstream(std::move(Astream)) {
    init(Adecoding, Aencoding);
}

TParser::TParser(TDataStreamInterface& Astream, int32_t Adecoding, int32_t Aencoding, int32_t AbufferSize)
    : m_bufsize(std::max(AbufferSize, MIN_BUFFER_SIZE)), m_stream(&Astream) {
    init(Adecoding, Aencoding);
}

TParser::TParser(const std::string& Afilename, int32_t Adecoding, int32_t Aencoding, int32_t AbufferSize)
    : m_bufsize(std::max(AbufferSize, MIN_BUFFER_SIZE)),
      m_ownedstream(std::make_unique<TDataStreamFile>(Afilename, STREAM_MODE_READ, 0)) {
    m_stream = m_ownedstream.get();
    init(Adecoding, Aencoding);
}

TParser::~TParser() {
    TEncodingEncoder::freeEncoder(m_encoder);
}

void TParser::init(int32_t Adecoding, int32_t Aencoding) {
    // A small input gets a buffer of its own size: one call still reads all of it (so a
    // stream with value flags still carries one flag for all), and a short document does
    // not pay for a large block. Every byte is read before it is used, so none is cleared.
    const int64_t size = m_stream->getSize();
    if (size >= 0 && size < m_bufsize)
        m_bufsize = std::max(static_cast<int32_t>(size), MIN_BUFFER_SIZE);
    // Room for a whole block behind the few bytes of a character left over from the last.
    m_buf = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(m_bufsize) + MAX_CHAR_BYTES - 1);
    m_decoding = Adecoding;
    setEncoding(Aencoding);
    reset();
}

void TParser::throwStreamEnd() {
    throw EParserError("Reading after unexpected streamend.");
}

void TParser::resetBuffer() {
    m_ch = 0;
    m_str.clear();
    m_bufpos = 0;
    m_bufcnt = 0;
    m_bufbase = m_stream->getPosition();
    m_streamend = false;
    m_tail = TAIL_NONE;
}

void TParser::reset() {
    m_linenumber = 1;
    m_stream->nullify();
    resetBuffer();
    refill();
    const uint8_t* const buf = m_buf.get();
    if (m_bufcnt >= 3 && buf[0] == 0xEF && buf[1] == 0xBB && buf[2] == 0xBF) {
        setDecoding(DECODING_UTF8);
        m_bufpos = 3;
    } else if (m_bufcnt >= 2 && buf[0] == 0xFF && buf[1] == 0xFE) {
        setDecoding(DECODING_UCS2);
        m_bufpos = 2;
    }
    readNext();
}

TParserPosition TParser::getPosition() const {
    return TParserPosition{m_chpos, m_linenumber};
}

void TParser::setPosition(const TParserPosition& Aposition) {
    m_stream->setPosition(std::max<int64_t>(Aposition.streampos, 0));
    resetBuffer();
    m_linenumber = Aposition.linenumber;
    readNext();
}

void TParser::setDecoding(int32_t Adecoding) {
    m_decoding = Adecoding;
    m_codepage = nullptr;
    // Characters are looked up in the code page's table directly: this runs per byte.
    if (Adecoding == DECODING_CODEPAGE)
        m_codepage = &TCodePage::get(m_encoder->codePage());
    else if (Adecoding == DECODING_OEM)
        m_codepage = &TCodePage::get(oemCodePage());
    m_asciidirect = Adecoding == DECODING_UTF8;
    if (m_codepage) {
        m_asciidirect = true;
        for (uint8_t byte = 0; byte < 0x80 && m_asciidirect; ++byte)
            m_asciidirect = m_codepage->toUnicode(byte) == byte && !m_codepage->isLeadByte(byte);
    }
}

void TParser::setEncoding(int32_t Aencoding) {
    m_encoder = TEncodingEncoder::getEncoder(Aencoding);
    setDecoding(m_decoding);
}

void TParser::refill() {
    const int32_t left = m_bufcnt - m_bufpos;
    if (m_bufpos > 0) {
        std::memmove(m_buf.get(), m_buf.get() + m_bufpos, static_cast<size_t>(left));
        m_bufbase += m_bufpos;
        m_bufpos = 0;
        m_bufcnt = left;
    }
    // Every stream call asks for a whole buffer, however much is left over: a stream with
    // value flag bytes carries one in front of each such block.
    while (m_bufcnt < MAX_CHAR_BYTES) {
        const int32_t got = m_stream->read(m_bufsize, m_buf.get() + m_bufcnt);
        if (got <= 0) {
            m_streamend = true;
            return;
        }
        m_bufcnt += std::min(got, m_bufsize);
    }
}

void TParser::readNextSlow() {
    if (m_bufpos >= m_bufcnt) {
        // The stream is exhausted: close the input with one line end of our own.
        m_chpos = m_bufbase + m_bufcnt;
        m_ch = m_tail == TAIL_NONE ? CR : LF;
        m_tail = m_tail == TAIL_NONE ? TAIL_CR : TAIL_LF;
        return;
    }
    switch (m_decoding) {
    case DECODING_UTF8:
        m_ch = readUtf8();
        break;
    case DECODING_UCS2:
        m_ch = readUcs2();
        break;
    case DECODING_CODEPAGE:
    case DECODING_OEM:
        m_ch = readCodePage();
        break;
    default:
        ++m_bufpos;
        m_ch = 0;
        break;
    }
}

char32_t TParser::readUtf8() {
    const char* const start = reinterpret_cast<const char*>(m_buf.get()) + m_bufpos;
    const char* next = start;
    const char32_t code = decodeUtf8(next, start + (m_bufcnt - m_bufpos));
    // Only a well-formed sequence is one character. Anything else (a stray continuation
    // byte, a sequence cut short by text in another encoding, an overlong form, a
    // surrogate) gives its first byte as the character of that value: a broken sequence
    // then never swallows the line end after it, and no line end, quote or separator can
    // hide in an overlong form.
    if (code == REPLACEMENT_CHARACTER &&
        std::string_view(start, static_cast<size_t>(next - start)) != "\xEF\xBF\xBD") {
        ++m_bufpos;
        return static_cast<uint8_t>(*start);
    }
    m_bufpos += static_cast<int32_t>(next - start);
    return code;
}

char32_t TParser::readUcs2() {
    const uint8_t* const bytes = m_buf.get() + m_bufpos;
    const int32_t avail = m_bufcnt - m_bufpos;
    if (avail < 2) {
        // an odd byte at the end of the stream
        ++m_bufpos;
        return bytes[0];
    }
    const char32_t unit = bytes[0] | (bytes[1] << 8);
    m_bufpos += 2;
    if (unit >= 0xD800 && unit < 0xDC00 && avail >= 4) {
        const char32_t low = bytes[2] | (bytes[3] << 8);
        if (low >= 0xDC00 && low < 0xE000) {
            m_bufpos += 2;
            return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    return unit; // a lone surrogate turns into U+FFFD when collected
}

char32_t TParser::readCodePage() {
    const uint8_t* const bytes = m_buf.get() + m_bufpos;
    if (m_codepage->isLeadByte(bytes[0]) && m_bufcnt - m_bufpos >= 2) {
        m_bufpos += 2;
        return m_codepage->toUnicode(bytes[0], bytes[1]);
    }
    ++m_bufpos;
    return m_codepage->toUnicode(bytes[0]);
}

void TParser::appendWide(char32_t Ach) {
    appendUtf8(m_str, Ach);
}

template <class Pred>
int32_t TParser::asciiRunEnd(Pred Apred) const {
    const uint8_t* const buf = m_buf.get();
    if (!m_asciidirect || m_ch >= 0x80 || m_ch == LF || m_tail != TAIL_NONE || m_bufpos == 0 ||
        buf[m_bufpos - 1] != m_ch)
        return -1;
    int32_t end = m_bufpos;
    while (end < m_bufcnt && buf[end] < 0x80 && buf[end] != '\n' && Apred(char32_t{buf[end]}))
        ++end;
    return end;
}

template <class Pred>
const std::string& TParser::collectWhile(Pred Apred) {
    m_str.clear();
    while (Apred(m_ch)) {
        const int32_t end = asciiRunEnd(Apred);
        if (end < 0) {
            appendChar(getChar());
            continue;
        }
        m_str.append(reinterpret_cast<const char*>(m_buf.get()) + m_bufpos - 1,
                     static_cast<size_t>(end - m_bufpos + 1));
        m_bufpos = end;
        readNext();
    }
    return m_str;
}

template <class Pred>
void TParser::skipWhileNotEnd(Pred Apred) {
    while (!atEnd() && Apred(m_ch)) {
        const int32_t end = asciiRunEnd(Apred);
        if (end < 0) {
            getChar();
            continue;
        }
        m_bufpos = end;
        readNext();
    }
}

void TParser::skipCharsCnt(int32_t Acnt) {
    for (int32_t i = 0; i < Acnt; ++i)
        getChar();
}

void TParser::skipSpace() {
    while (isBlank(m_ch))
        getChar();
}

void TParser::skipChars(std::string_view Ach) {
    const TCharMask set(Ach);
    skipWhileNotEnd([&set](char32_t ch) { return set.contains(ch); });
}

void TParser::skiptoChars(std::string_view Ach) {
    const TCharMask set(Ach);
    skipWhileNotEnd([&set](char32_t ch) { return !set.contains(ch); });
}

void TParser::skipLine() {
    skipWhileNotEnd([](char32_t ch) { return ch != LF; });
    skipWhileNotEnd([](char32_t ch) { return ch == LF; });
}

void TParser::skipComment() {
    while (!atEnd() && (isLineEnd(m_ch) || m_ch == U'#' || m_ch == U'*' || m_ch == U'|'))
        skipLine();
}

void TParser::skipColumn() {
    const char32_t sep = static_cast<unsigned char>(getColumnSeparator());
    while (isBlank(m_ch) || m_ch == sep)
        getChar();
}

void TParser::skipColumnLine() {
    const char32_t sep = static_cast<unsigned char>(getColumnSeparator());
    skipWhileNotEnd([sep](char32_t ch) { return ch == U'\t' || isLineEnd(ch) || ch == sep; });
}

void TParser::skipCSVColumn() {
    const char32_t sep = static_cast<unsigned char>(getColumnSeparator());
    skipWhileNotEnd([sep](char32_t ch) { return ch != sep; });
    if (!atEnd())
        getChar();
}

const std::string& TParser::getChars(std::string_view Ach) {
    // Every tag and attribute of a document asks for the name characters: their set is made once.
    static const TCharMask names(NAME_CHARS);
    const TCharMask own = Ach == NAME_CHARS ? TCharMask() : TCharMask(Ach);
    const TCharMask& set = Ach == NAME_CHARS ? names : own;
    return collectWhile([&set](char32_t ch) { return set.contains(ch); });
}

const std::string& TParser::getToChars(std::string_view Ach) {
    const TCharMask set(Ach);
    return collectWhile([&set](char32_t ch) { return !set.contains(ch); });
}

const std::string& TParser::collectLimited(const TCharMask& Astop, const TCharMask& Alimiters) {
    m_str.clear();
    bool quoted = false;
    char32_t quote = 0;
    for (;;) {
        const char32_t ch = m_ch;
        if (quoted) {
            quoted = ch != quote;
        } else if (Astop.contains(ch)) {
            break;
        } else if (Alimiters.contains(ch)) {
            quoted = true;
            quote = ch;
        }
        appendChar(getChar());
    }
    return m_str;
}

const std::string& TParser::getToCharsLimiter(std::string_view Ach, std::string_view Alimiters) {
    return collectLimited(TCharMask(Ach), TCharMask(Alimiters));
}

const std::string& TParser::getToCharsLimiter(std::string_view Ach, char32_t Alimiter) {
    TCharMask limiters;
    limiters.add(Alimiter);
    return collectLimited(TCharMask(Ach), limiters);
}

const std::string& TParser::getCharsCnt(int32_t Acnt) {
    m_str.clear();
    for (int32_t i = 0; i < Acnt; ++i)
        appendChar(getChar());
    return m_str;
}

const std::string& TParser::getLine() {
    return collectWhile([](char32_t ch) { return !isLineEnd(ch); });
}

const std::string& TParser::getIdent() {
    return collectWhile([](char32_t ch) { return !isLineEnd(ch) && !isBlank(ch); });
}

const std::string& TParser::getValue() {
    const char32_t quote = getChar();
    m_str.clear();
    if (quote == U'"' || quote == U'\'') {
        collectWhile([quote](char32_t ch) { return ch != quote; });
        getChar();
    }
    return m_str;
}

const std::string& TParser::getColumn() {
    const char32_t sep = static_cast<unsigned char>(getColumnSeparator());
    return collectWhile([sep](char32_t ch) { return !isLineEnd(ch) && !isBlank(ch) && ch != sep; });
}

const std::string& TParser::getColumnWithSpace() {
    const char32_t sep = static_cast<unsigned char>(getColumnSeparator());
    return collectWhile([sep](char32_t ch) { return !isLineEnd(ch) && ch != U'\t' && ch != sep; });
}

TParser::TCharMask TParser::columnStops(bool Ablank) {
    TCharMask stops("\t\n\r");
    if (Ablank)
        stops.add(U' ');
    stops.add(static_cast<unsigned char>(getColumnSeparator()));
    return stops;
}

const std::string& TParser::getColumnLimiter() {
    return collectLimited(columnStops(true), TCharMask("\"'"));
}

const std::string& TParser::getColumnLimiterWithSpace() {
    return collectLimited(columnStops(false), TCharMask("\"'"));
}

double TParser::getFloat() {
    static const TCharMask digits("+-0123456789Ee");
    TCharMask set = digits;
    set.add(static_cast<unsigned char>(getDecimalSeparator()));
    return collectFloat(set);
}

double TParser::getFloat(std::string_view Acs) {
    return collectFloat(TCharMask(Acs));
}

double TParser::collectFloat(const TCharMask& Aset) {
    skipSpace();
    collectWhile([&Aset](char32_t ch) { return Aset.contains(ch); });
    return strToFloat(m_str);
}

int32_t TParser::getInt() {
    static const TCharMask digits("$+-0123456789ABCDEF");
    skipSpace();
    collectWhile([](char32_t ch) { return digits.contains(ch); });
    return strToInt(m_str);
}

void TParser::setCardFileVersion7() {
    selectCardFileLayout("");
}

void TParser::setCardFileVersion8() {
    selectCardFileLayout("8000");
}

bool TParser::evalCardVersion() {
    const TParserPosition start = getPosition();
    skipComment();
    skipSpace();
    getIdent();
    while (m_str.empty() && !atEnd()) {
        skipLine();
        skipSpace();
        getIdent();
    }
    if (m_str != "VERSION") {
        setPosition(start);
        return false;
    }
    skipSpace();
    m_version = getChars(NAME_CHARS);
    skipLine();
    return true;
}

bool TParser::isHeaderLine(std::string_view Aline) {
    const std::string_view name = Aline.substr(0, Aline.find('-'));
    return name == "DATEIHEADER" || name == "FILEHEADER";
}

bool TParser::evalCardHeader() {
    const TParserPosition start = getPosition();
    skipComment();
    if (!isHeaderLine(getLine())) {
        setPosition(start);
        return false;
    }
    // Every reader here stops at a line end and every skip at the end of the input, so
    // an unclosed block ends with the input instead of failing.
    for (;;) {
        skipLine();
        if (atEnd())
            break;
        skipSpace();
        const std::string_view line = getLine();
        if (line.find("VERSION") != std::string_view::npos) {
            const size_t blank = line.find(' ');
            m_version = blank == std::string_view::npos ? std::string() : trimName(line.substr(blank + 1));
            stripQuotes(m_version, '"');
        } else if (isHeaderLine(line)) {
            skipLine();
            break;
        }
    }
    return true;
}

} // namespace vx
