#include "core/UXMLFile.h"

#include <exception>
#include <string_view>

#include "core/UCharSet.h"
#include "core/UCoreServices.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UFileUtils.h"
#include "core/UParser.h"
#include "core/UStrUtils.h"
#include "core/UTextOutput.h"
#include "core/UVersion.h"
#include "platform/CodePage.h"
#include "platform/PathBytes.h"

namespace vx {

namespace {

bool isAttributeStart(char32_t Ach) {
    return (Ach >= U'0' && Ach <= U'9') || (Ach >= U'A' && Ach <= U'Z') || (Ach >= U'a' && Ach <= U'z') ||
           Ach == U'_';
}

// Undoes the writer's entities, and the character references for German letters found in
// older files. One pass that never revisits its own output, so escaped text reads back
// exactly as it was written. Other "&" stay as they are.
std::string decodeEntities(std::string_view Atext) {
    struct TEntity {
        std::string_view text;
        char32_t ch;
    };
    static constexpr TEntity ENTITIES[] = {
        {"&lt;", U'<'},      {"&gt;", U'>'},      {"&quot;", U'"'},    {"&amp;", U'&'},
        {"&#xDF;", U'\xDF'}, {"&#xD6;", U'\xD6'}, {"&#xF6;", U'\xF6'}, {"&#xC4;", U'\xC4'},
        {"&#xE4;", U'\xE4'}, {"&#xDC;", U'\xDC'}, {"&#xFC;", U'\xFC'},
    };
    std::string out;
    out.reserve(Atext.size());
    size_t i = 0;
    while (i < Atext.size()) {
        size_t amp = Atext.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(Atext.substr(i));
            break;
        }
        out.append(Atext.substr(i, amp - i));
        i = amp + 1;
        const std::string_view rest = Atext.substr(amp);
        bool replaced = false;
        for (const TEntity& e : ENTITIES) {
            if (rest.starts_with(e.text)) {
                appendUtf8(out, e.ch);
                i = amp + e.text.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out.push_back('&');
    }
    return out;
}

// A value or text as it was before writing: entities undone, and the bytes that were no UTF-8
// (a file name from an old share) restored from the characters that stand for them.
std::string decodeIfEscaped(const std::string& Atext) {
    std::string text = Atext.find('&') == std::string::npos ? Atext : decodeEntities(Atext);
    // Every character that stands for a byte starts with EE; most texts hold none.
    return text.find('\xEE') == std::string::npos ? text : bytesFromText(text);
}

// Thrown inside the element parser for markup it cannot read; handled like a reading
// error of the tokenizer.
struct TSyntaxError {};

// The recursive element parser. Unlike a textbook parser it never goes back in the input:
// where the markup is ambiguous until the character after "<", it looks at that character
// and carries on from there.
class TXMLReader {
public:
    TXMLReader(TParser& Aparser, int32_t& Aerror, bool& Aunclosed)
        : m_parser(Aparser), m_error(Aerror), m_unclosed(Aunclosed) {}

    // One element from the next "<" on (or, with AafterLt, from just after a consumed
    // "<"). Null at the end of the input, and on a syntax error, which is recorded.
    std::unique_ptr<TXMLTag> parseElement(bool AafterLt, int32_t Adepth) {
        std::unique_ptr<TXMLTag> tag;
        try {
            if (!AafterLt) {
                m_parser.skiptoChars("<");
                if (m_parser.atEnd())
                    return nullptr;
                m_parser.skipChar();
            }
            if (Adepth > TXMLFile::MAX_DEPTH)
                throw TSyntaxError{};
            if (m_parser.sneakChar() == U'?') {
                // A processing instruction: passed over, the element after it is read.
                m_parser.skipChar();
                m_parser.skiptoChars("?");
                m_parser.skiptoChars("<");
                if (m_parser.atEnd())
                    return nullptr;
                m_parser.skipChar();
            }
            tag = std::make_unique<TXMLTag>(m_parser.getChars(NAME_CHARS));
            readBody(*tag, Adepth);
            return tag;
        } catch (const TSyntaxError&) {
        } catch (const EParserError&) {
        }
        if (m_error == 0)
            m_error = RESULT_BAD_FORM;
        return nullptr;
    }

private:
    TParser& m_parser;
    int32_t& m_error;
    bool& m_unclosed;

    void readBody(TXMLTag& Atag, int32_t Adepth) {
        for (;;) {
            m_parser.skipChars(" \t\n\r");
            const char32_t ch = m_parser.sneakChar();
            if (ch == U'!') {
                readMarkup(Atag);
                return;
            }
            if (ch == U'/')
                return; // "/>": whoever reads next passes over the rest
            if (ch == U'>') {
                m_parser.skipChar();
                readContent(Atag, Adepth);
                return;
            }
            if (!isAttributeStart(ch))
                throw TSyntaxError{};
            readAttribute(Atag);
        }
    }

    void readAttribute(TXMLTag& Atag) {
        std::string name = m_parser.getChars(NAME_CHARS);
        m_parser.skipSpace();
        if (m_parser.sneakChar() != U'=') {
            Atag.addParam(name, "");
            return;
        }
        m_parser.skipChar();
        m_parser.skipSpace();
        // A value that is not quoted reads as empty; its first character is lost.
        Atag.addParam(name, decodeIfEscaped(m_parser.getValue()));
    }

    // "<!" markup: a comment, a bracketed section such as CDATA (kept with its brackets)
    // or anything else (kept without text).
    void readMarkup(TXMLTag& Atag) {
        m_parser.skipChar();
        Atag.m_tagid = "!";
        for (int i = 0; i < 2 && m_parser.sneakChar() == U'-'; ++i) {
            m_parser.skipChar();
            Atag.m_tagid += '-';
        }
        if (Atag.m_tagid == "!--")
            Atag.m_plaintext = readComment();
        else if (Atag.m_tagid == "!" && m_parser.sneakChar() == U'[')
            Atag.m_plaintext = readBracketed();
        m_parser.skiptoChars("<");
    }

    std::string readComment() {
        std::string text;
        for (;;) {
            text += m_parser.getToChars("-");
            m_parser.skipChar();
            if (m_parser.sneakChar() != U'-') {
                text += '-';
                continue;
            }
            m_parser.skipChar();
            if (m_parser.sneakChar() == U'>')
                return text;
            text += "--";
        }
    }

    std::string readBracketed() {
        std::string text;
        int64_t open = 0;
        do {
            text += m_parser.getToChars("[]");
            const char32_t ch = m_parser.getChar();
            text += static_cast<char>(ch);
            open += ch == U'[' ? 1 : -1;
        } while (open > 0);
        return text;
    }

    // After the ">" of a start tag: either a text and the end tag, or children (any text
    // around them is not kept).
    void readContent(TXMLTag& Atag, int32_t Adepth) {
        std::string text = m_parser.getToChars("<");
        m_parser.skipChar();
        if (m_parser.sneakChar() == U'/') {
            Atag.m_plaintext = decodeIfEscaped(text);
            readEndTag(Atag);
            return;
        }
        text.clear();
        text.shrink_to_fit();
        if (auto child = parseElement(true, Adepth + 1))
            Atag.addChild(std::move(child));
        m_parser.skiptoChars("<");
        while (!m_parser.atEnd() && m_error == 0) {
            m_parser.skipChar();
            if (m_parser.sneakChar() == U'/') {
                readEndTag(Atag);
                return;
            }
            if (auto child = parseElement(true, Adepth + 1))
                Atag.addChild(std::move(child));
            m_parser.skiptoChars("<");
        }
        // Without an error the input ended here, before the end tag.
        if (m_error == 0)
            m_unclosed = true;
    }

    // At the "/" of an end tag; its ">" is passed over by whoever reads next.
    void readEndTag(const TXMLTag& Atag) {
        m_parser.skipChar();
        if (m_parser.getChars(NAME_CHARS) != Atag.m_tagid)
            throw TSyntaxError{};
    }
};

// The decoding and encoding named by the declaration's "encoding"; false when it names
// none that the tokenizer should switch to.
bool declaredEncoding(std::string_view Adeclaration, int32_t& Adecoding, int32_t& Aencoding) {
    size_t p = Adeclaration.find("encoding");
    if (p == std::string_view::npos)
        return false;
    size_t q1 = Adeclaration.find('"', p);
    size_t q2 = q1 == std::string_view::npos ? q1 : Adeclaration.find('"', q1 + 1);
    if (q2 == std::string_view::npos)
        return false;
    std::string name(Adeclaration.substr(q1 + 1, q2 - q1 - 1));
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    Aencoding = 0;
    if (name == "WINDOWS-1251") {
        Adecoding = DECODING_CODEPAGE;
        Aencoding = 1;
    } else if (name == "WINDOWS-1252" || name == "ISO-8859-1") {
        Adecoding = DECODING_CODEPAGE;
        Aencoding = 2;
    } else if (name == "GB2312") {
        Adecoding = DECODING_CODEPAGE;
        Aencoding = 3;
    } else if (name == "UTF-8") {
        Adecoding = DECODING_UTF8;
    } else if (name == "UCS2") {
        Adecoding = DECODING_UCS2;
    } else {
        return false;
    }
    return true;
}

// Appends Atext with the four characters that would end a value or a text escaped; an
// inserted entity is not looked at again.
void appendEntities(std::string& Aout, std::string_view Atext) {
    for (char c : Atext) {
        switch (c) {
        case '&':
            Aout += "&amp;";
            break;
        case '<':
            Aout += "&lt;";
            break;
        case '>':
            Aout += "&gt;";
            break;
        case '"':
            Aout += "&quot;";
            break;
        default:
            Aout += c;
        }
    }
}

// The same for a value or a text of the program: bytes that are no UTF-8 are written as the
// characters that stand for them (textFromBytes), so that the file stays UTF-8 and a file
// name reads back byte for byte.
void appendEscaped(std::string& Aout, std::string_view Atext) {
    if (needsTextEscape(Atext))
        appendEntities(Aout, textFromBytes(Atext));
    else
        appendEntities(Aout, Atext);
}

// The declaration naming the output's encoding; empty where none can be named.
std::string_view declarationFor(int32_t Adecoding, int32_t Aencoding) {
    switch (Adecoding) {
    case DECODING_UTF8:
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    case DECODING_UCS2:
        return "<?xml version=\"1.0\" encoding=\"UCS2\"?>";
    case DECODING_CODEPAGE:
        if (Aencoding == ENCODING_CYRILLIC)
            return "<?xml version=\"1.0\" encoding=\"windows-1251\"?>";
        if (Aencoding == ENCODING_WESTERN)
            return "<?xml version=\"1.0\" encoding=\"windows-1252\"?>";
        return {};
    default:
        return {};
    }
}

// Comments ("!--"), sections and declarations ("!"), and the "!-" of a broken comment
// opener: none of them can carry attributes or children in the file.
bool isMarkup(const TXMLTag& Atag) {
    return Atag.m_tagid.starts_with('!');
}

// Markup without text and elements without a name (both only come from damaged input)
// are not written: the one would be empty, the other no XML, and "</>" would even read
// back as an end tag and make the whole file unreadable.
bool isWritten(const TXMLTag& Atag) {
    return isMarkup(Atag) ? !Atag.m_plaintext.empty() : !Atag.m_tagid.empty();
}

// So an element whose children are all left out is written as one without children;
// otherwise it would read back with a text of line ends.
bool hasWrittenChild(const TXMLTag& Atag) {
    for (int32_t i = 0; i < Atag.getChildCount(); ++i)
        if (isWritten(*Atag.getChildAt(i)))
            return true;
    return false;
}

class TXMLWriter {
public:
    TXMLWriter(TTextOutput& Aout, int32_t Aencoding) : m_out(Aout), m_encoding(Aencoding) {}

    void writeTag(const TXMLTag& Atag, std::string& Aindent) {
        if (!isWritten(Atag))
            return;
        m_line.assign(Aindent);
        if (isMarkup(Atag)) {
            // Markup is written as it was read.
            const bool comment = Atag.m_tagid == "!--";
            m_line += comment ? "<!--" : "<!";
            m_line += Atag.m_plaintext;
            m_line += comment ? "-->" : ">";
            flushLine();
            return;
        }
        m_line += '<';
        m_line += Atag.m_tagid;
        for (int32_t i = 0; i < Atag.getParamCount(); ++i) {
            m_line += ' ';
            m_line += Atag.getParamIdAt(i);
            m_line += "=\"";
            appendEscaped(m_line, Atag.getParamValueAt(i));
            m_line += '"';
        }
        const bool childs = hasWrittenChild(Atag);
        if (Atag.m_plaintext.empty() && !childs) {
            m_line += "/>";
            flushLine();
            return;
        }
        m_line += '>';
        appendEscaped(m_line, Atag.m_plaintext);
        if (childs) {
            flushLine();
            Aindent += '\t';
            for (int32_t i = 0; i < Atag.getChildCount(); ++i)
                writeTag(*Atag.getChildAt(i), Aindent);
            Aindent.pop_back();
            m_line.assign(Aindent);
        }
        m_line += "</";
        m_line += Atag.m_tagid;
        m_line += '>';
        flushLine();
    }

    void writeLine(std::string_view Aline) {
        m_out.write(Aline, m_encoding);
        m_out.writeln();
    }

private:
    TTextOutput& m_out;
    int32_t m_encoding;
    std::string m_line;

    void flushLine() { writeLine(m_line); }
};

} // namespace

TXMLFile::TXMLFile(const std::string& AappName, const std::string& AappVersion,
                   const std::string& AppChangeSet) {
    createRoot(AappName, AappVersion, AppChangeSet, true);
}

TXMLFile::TXMLFile(const std::string& Acreator, const std::string& Adate, const std::string& AappName,
                   const std::string& AappVersion, const std::string& AppChangeSet) {
    createRoot(Acreator, Adate, AappName, AappVersion, AppChangeSet, true, true);
}

TXMLFile::~TXMLFile() = default;

void TXMLFile::createRoot(const std::string& AappName, const std::string& AappVersion,
                          const std::string& AppChangeSet, bool AwriteCreator) {
    createRoot(getCoreServices().getUserName(), TXMLTag::todayText(), AappName, AappVersion, AppChangeSet,
               AwriteCreator, false);
}

void TXMLFile::createRoot(const std::string& Acreator, const std::string& Adate, const std::string& AappName,
                          const std::string& AappVersion, const std::string& AppChangeSet, bool AwriteCreator,
                          bool AwriteEditor) {
    m_root = TXMLTag::createRoot(Acreator, Adate, AappName, AappVersion, AppChangeSet, AwriteCreator,
                                 AwriteEditor);
}

std::unique_ptr<TXMLTag> TXMLFile::setRoot(std::unique_ptr<TXMLTag> Aroot) {
    std::swap(m_root, Aroot);
    return Aroot;
}

void TXMLFile::ownRoot(TXMLFile& Afxml) {
    if (&Afxml != this)
        m_root = std::move(Afxml.m_root);
}

std::unique_ptr<TXMLTag> TXMLFile::ownRoot() {
    return std::move(m_root);
}

void TXMLFile::reset() {
    m_root.reset();
    m_error = 0;
    m_unclosed = false;
}

bool TXMLFile::load(TParser& Aparser) {
    reset();
    try {
        if (Aparser.sneakChar() != U'<')
            return false;
        Aparser.skipChar();
        bool afterLt = true;
        if (Aparser.sneakChar() == U'?') {
            afterLt = false;
            Aparser.skipChar();
            const std::string declaration = Aparser.getToChars("?");
            Aparser.skipChar();
            int32_t decoding = 0, encoding = 0;
            if (declaredEncoding(declaration, decoding, encoding)) {
                if (encoding != 0)
                    Aparser.setEncoding(encoding);
                Aparser.setDecoding(decoding);
            }
        }
        m_root = TXMLReader(Aparser, m_error, m_unclosed).parseElement(afterLt, 0);
    } catch (const std::exception&) {
        // A damaged input keeps what was read of it.
    }
    return m_root != nullptr;
}

bool TXMLFile::load(TDataStreamInterface& Astream, int32_t Adecoding, int32_t Aencoding) {
    TParser parser(Astream, Adecoding, Aencoding);
    return load(parser);
}

bool TXMLFile::load(const std::string& Afilename, int32_t Adecoding, int32_t Aencoding) {
    TParser parser(Afilename, Adecoding, Aencoding);
    return load(parser);
}

} // namespace vx

namespace vx {

int32_t TXMLFile::write(TTextOutput& Atextoutput, int32_t Aencoding) {
    if (m_root) {
        TXMLWriter writer(Atextoutput, Aencoding);
        const std::string_view declaration = declarationFor(Atextoutput.decoding(), Aencoding);
        if (!declaration.empty())
            writer.writeLine(declaration);
        std::string indent;
        writer.writeTag(*m_root, indent);
    }
    return Atextoutput.stream()->error();
}

int32_t TXMLFile::write(const std::string& Afilename, int32_t Adecoding, int32_t Aencoding) {
    // The document is built in memory and then replaces the file in one step, so that a
    // failed save never leaves a half-written project behind.
    TDataStreamHeap memory;
    TTextOutput out(&memory, Adecoding, true);
    if (int32_t error = write(out, Aencoding))
        return error;
    return fileSave(Afilename, memory.stream(), memory.getSize()) ? 0 : RESULT_CANNOT_CREATE;
}

std::string TXMLFile::writeToString() {
    TDataStreamHeap memory;
    TTextOutput out(&memory, DECODING_UCS2, false);
    out.setLineEnding(0);
    write(out, TEncodingEncoder::getDefaultEncoding());
    std::u16string units(static_cast<size_t>(memory.getSize() / 2), u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(memory.stream()[2 * i] | (memory.stream()[2 * i + 1] << 8));
    return utf16ToUtf8(units);
}

bool TXMLFile::loadFromString(const std::string& Astring) {
    if (Astring.empty()) {
        reset();
        return false;
    }
    const std::u16string units = utf8ToUtf16(Astring);
    std::string bytes(units.size() * 2, '\0');
    for (size_t i = 0; i < units.size(); ++i) {
        bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
    }
    TDataStreamHeap stream(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
    return load(stream, DECODING_UCS2, TEncodingEncoder::getDefaultEncoding());
}

} // namespace vx

namespace vx {

bool TXMLFile::isNewerFile(std::string& Aversion) const {
    return m_root && m_root->getVersion(Aversion) && isOlderVersion(Aversion, programVersion(true));
}

bool TXMLFile::checkVersion() {
    std::string version;
    if (!isNewerFile(version))
        return true;
    TCoreServicesInterface& services = getCoreServices();
    if (!services.askNewerVersion(version))
        return false;
    services.logNewerVersionWarning(version);
    return true;
}

bool TXMLFile::checkVersionMsg() {
    std::string version;
    if (!isNewerFile(version))
        return true;
    getCoreServices().logNewerVersionWarning(version);
    return false;
}

} // namespace vx
