/*
 * Reads STEP text in two stages and formats values for writing it. TStepFile::parse cuts the text
 * into statements, takes the schema from the header and indexes each usable data statement as
 * views into the caller's text, copying nothing. Arguments stay unparsed until args() hands them
 * to parseStepArgs, whose recursive parser walks them with one cursor and decodes the string
 * literals. The lookups answer from the state the last parse left, so parse has to come first and
 * its text must stay alive. stepString, stepReal and the global id functions keep no state and
 * serve the writing side.
 */
#include "morvex/ifc/StepFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vx::morvex {

namespace {

// Lists nest no deeper than this; real files stay below ten.
constexpr int kMaxDepth = 32;

bool isSpace(char Ac) {
    return Ac == ' ' || Ac == '\t' || Ac == '\r' || Ac == '\n';
}

// Moves Apos past blanks and comments; false at the end of the text or in an unterminated
// comment.
bool skipBlanks(std::string_view Atext, size_t& Apos) {
    while (Apos < Atext.size()) {
        if (isSpace(Atext[Apos])) {
            ++Apos;
        } else if (Atext.compare(Apos, 2, "/*") == 0) {
            const size_t end = Atext.find("*/", Apos + 2);
            if (end == std::string_view::npos)
                return false;
            Apos = end + 2;
        } else {
            return true;
        }
    }
    return false;
}

// Apos is on an apostrophe; moves it past the closing one. False when unterminated.
bool skipString(std::string_view Atext, size_t& Apos) {
    for (size_t i = Apos + 1; i < Atext.size(); ++i) {
        if (Atext[i] != '\'')
            continue;
        // A doubled apostrophe stands for one inside the literal, so both are stepped over. In
        // 'a''b' the closing one is at index 5 and Apos ends at 6.
        if (i + 1 < Atext.size() && Atext[i + 1] == '\'') {
            ++i;
            continue;
        }
        Apos = i + 1;
        return true;
    }
    return false;
}

// The end of the statement that starts at Apos (the position of its ";"), npos when none.
size_t statementEnd(std::string_view Atext, size_t Apos) {
    while (Apos < Atext.size()) {
        const char c = Atext[Apos];
        if (c == ';')
            return Apos;
        // Strings and comments are jumped over whole, because a semicolon inside them does not end
        // the statement. skipString moves Apos itself.
        if (c == '\'') {
            if (!skipString(Atext, Apos))
                return std::string_view::npos;
        } else if (c == '/' && Atext.compare(Apos, 2, "/*") == 0) {
            const size_t end = Atext.find("*/", Apos + 2);
            if (end == std::string_view::npos)
                return std::string_view::npos;
            Apos = end + 2;
        } else {
            ++Apos;
        }
    }
    return std::string_view::npos;
}

std::string_view trimmed(std::string_view Atext) {
    while (!Atext.empty() && isSpace(Atext.front()))
        Atext.remove_prefix(1);
    while (!Atext.empty() && isSpace(Atext.back()))
        Atext.remove_suffix(1);
    return Atext;
}

// Writes one code point in one to four bytes, choosing the length by its size. 0xE9 gives 0xC0 | 3
// and 0x80 | 0x29, the bytes C3 A9. There is no upper check here, so the caller must keep Acode at
// or below 0x10FFFF.
void appendUtf8(std::string& Aout, uint32_t Acode) {
    if (Acode < 0x80) {
        Aout += char(Acode);
    } else if (Acode < 0x800) {
        Aout += char(0xC0 | (Acode >> 6));
        Aout += char(0x80 | (Acode & 0x3F));
    } else if (Acode < 0x10000) {
        Aout += char(0xE0 | (Acode >> 12));
        Aout += char(0x80 | ((Acode >> 6) & 0x3F));
        Aout += char(0x80 | (Acode & 0x3F));
    } else {
        Aout += char(0xF0 | (Acode >> 18));
        Aout += char(0x80 | ((Acode >> 12) & 0x3F));
        Aout += char(0x80 | ((Acode >> 6) & 0x3F));
        Aout += char(0x80 | (Acode & 0x3F));
    }
}

int hexValue(char Ac) {
    if (Ac >= '0' && Ac <= '9')
        return Ac - '0';
    if (Ac >= 'A' && Ac <= 'F')
        return Ac - 'A' + 10;
    if (Ac >= 'a' && Ac <= 'f')
        return Ac - 'a' + 10;
    return -1;
}

// Reads Acount hexadecimal digits at Apos; -1 when there are not that many.
int64_t readHex(std::string_view Atext, size_t Apos, size_t Acount) {
    // Checking the length first keeps every index of the loop below inside the text.
    if (Apos + Acount > Atext.size())
        return -1;
    // 64 bits hold eight hexadecimal digits without a sign problem: FFFFFFFF stays positive and
    // cannot be mistaken for the -1 of a failure.
    int64_t value = 0;
    for (size_t i = 0; i < Acount; ++i) {
        const int digit = hexValue(Atext[Apos + i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// The text between the apostrophes of a literal, decoded: doubled apostrophes and
// backslashes, \X\hh (ISO 8859-1), \X2\…\X0\ (UTF-16), \X4\…\X0\ (UTF-32) and \S\c (the
// character c with its high bit set, taken as ISO 8859-1); the code page switches \PA\ to
// \PI\ are dropped, so \S\ of another page than A gives its Latin-1 neighbour. Unknown
// escape sequences are kept as they stand.
std::string decodeString(std::string_view Araw) {
    std::string out;
    // No escape decodes to more bytes than it occupies, so the raw length is enough for the whole
    // result.
    out.reserve(Araw.size());
    for (size_t i = 0; i < Araw.size(); ++i) {
        const char c = Araw[i];
        if (c == '\'' && i + 1 < Araw.size() && Araw[i + 1] == '\'') {
            out += '\'';
            ++i;
        } else if (c == '\\' && Araw.compare(i, 2, "\\\\") == 0) {
            out += '\\';
            // Both backslashes are consumed here, before the other escapes are tried, so an
            // escaped backslash followed by X\41 stays plain text.
            ++i;
        } else if (c == '\\' && Araw.compare(i, 3, "\\S\\") == 0 && i + 3 < Araw.size()) {
            // The letter i is 0x69; with the high bit set it becomes 0xE9, e with an acute accent.
            // The cast to unsigned char prevents sign extension of bytes above 0x7F.
            appendUtf8(out, uint32_t(static_cast<unsigned char>(Araw[i + 3]) | 0x80));
            i += 3;
        } else if (c == '\\' && i + 3 < Araw.size() && Araw[i + 1] == 'P' && Araw[i + 2] >= 'A' &&
                   Araw[i + 2] <= 'I' && Araw[i + 3] == '\\') {
            i += 3;
        } else if (c == '\\' && Araw.compare(i, 3, "\\X\\") == 0 && readHex(Araw, i + 3, 2) >= 0) {
            appendUtf8(out, uint32_t(readHex(Araw, i + 3, 2)));
            // Four here and one from the loop's increment pass the five characters of the escape.
            i += 4;
        } else if (c == '\\' && (Araw.compare(i, 4, "\\X2\\") == 0 || Araw.compare(i, 4, "\\X4\\") == 0)) {
            const size_t width = Araw[i + 2] == '2' ? 4 : 8;
            const size_t end = Araw.find("\\X0\\", i + 4);
            // The digits between the opening and the closing mark must fill whole groups.
            // Otherwise only the backslash is copied and the scan goes on at the next character,
            // which leaves the rest of the sequence in the output as ordinary text.
            if (end == std::string_view::npos || (end - i - 4) % width != 0) {
                out += c;
                continue;
            }
            std::u32string codes;
            bool good = true;
            for (size_t p = i + 4; p < end; p += width) {
                const int64_t code = readHex(Araw, p, width);
                good = good && code >= 0;
                // A bad group adds a zero merely to keep the loop simple; the good flag then
                // discards the whole run.
                codes += char32_t(std::max<int64_t>(code, 0));
            }
            if (!good) {
                out += c;
                continue;
            }
            for (size_t k = 0; k < codes.size(); ++k) {
                uint32_t code = codes[k];
                // Surrogate pairs of the 16-bit form.
                if (code >= 0xD800 && code < 0xDC00 && k + 1 < codes.size() && codes[k + 1] >= 0xDC00 &&
                    codes[k + 1] < 0xE000) {
                    // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
                    // extra step of k skips the second half.
                    code = 0x10000 + ((code - 0xD800) << 10) + (codes[k + 1] - 0xDC00);
                    ++k;
                }
                // Codes past the Unicode range, possible with eight digits, become the replacement
                // character, which keeps appendUtf8 within its four-byte form.
                appendUtf8(out, code > 0x10FFFF ? 0xFFFD : code);
            }
            i = end + 3;
        } else {
            out += c;
        }
    }
    return out;
}

// Recursive descent parser for one argument text: parseList reads values through parseValue, which
// calls parseList again for nested and typed values. All levels share the cursor m_pos. The first
// failure ends the whole parse, without restoring the cursor or clearing what was already
// collected.
class TArgParser {
public:
    // Only the view is kept, so the text has to outlive the parser.
    explicit TArgParser(std::string_view Atext) : m_text(Atext) {}

    // The comma-separated values up to the end of the text (Aclose 0) or up to Aclose.
    bool parseList(std::vector<TStepArg>& Aout, char Aclose, int Adepth) {
        // The outermost list has depth 0 and each parenthesis adds one. Refusing depth 33 bounds
        // the recursion, and so the stack use, whatever the input.
        if (Adepth > kMaxDepth)
            return false;
        // Running out of text is a proper end only for the outermost list, which has no closing
        // character. A blank text therefore gives an empty list, while an open parenthesis fails.
        if (!skip())
            return Aclose == 0;
        // The empty list is recognised only here, before the first value. After a comma a value is
        // required, so "(1,)" fails in parseValue.
        if (Aclose && m_text[m_pos] == Aclose) {
            ++m_pos;
            return true;
        }
        while (true) {
            TStepArg arg;
            if (!parseValue(arg, Adepth))
                return false;
            Aout.push_back(std::move(arg));
            if (!skip())
                return Aclose == 0;
            const char c = m_text[m_pos++];
            if (c == ',')
                continue;
            // With Aclose 0 any separator other than a comma is an error, so "1 2" is refused at
            // the outermost level.
            return Aclose && c == Aclose;
        }
    }

private:
    bool skip() { return skipBlanks(m_text, m_pos); }

    // The first character decides the kind of the value, and on success the cursor is left just
    // behind it. Only the fields belonging to that kind are filled, so Aarg must come in fresh.
    bool parseValue(TStepArg& Aarg, int Adepth) {
        if (!skip())
            return false;
        const char c = m_text[m_pos];
        if (c == '$' || c == '*') {
            Aarg.kind = c == '$' ? TStepArg::Null : TStepArg::Derived;
            ++m_pos;
            return true;
        }
        if (c == '#') {
            size_t end = ++m_pos;
            while (end < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[end])))
                ++end;
            // Only digits were gathered, so a sign after "#" leaves an empty range, which is
            // refused. An id too large for 64 bits is reported through ec.
            const auto [ptr, ec] = std::from_chars(m_text.data() + m_pos, m_text.data() + end, Aarg.integer);
            if (ec != std::errc() || end == m_pos)
                return false;
            Aarg.kind = TStepArg::Ref;
            m_pos = end;
            return true;
        }
        if (c == '\'') {
            size_t end = m_pos;
            if (!skipString(m_text, end))
                return false;
            Aarg.kind = TStepArg::String;
            // end is one past the closing apostrophe, so two characters come off the length: for
            // 'ab' at 0, end is 4 and the content has length 2.
            Aarg.text = decodeString(m_text.substr(m_pos + 1, end - m_pos - 2));
            m_pos = end;
            return true;
        }
        if (c == '"') { // binary: kept as text
            const size_t end = m_text.find('"', m_pos + 1);
            if (end == std::string_view::npos)
                return false;
            Aarg.kind = TStepArg::String;
            Aarg.text = std::string(m_text.substr(m_pos + 1, end - m_pos - 1));
            m_pos = end + 1;
            return true;
        }
        if (c == '.') {
            const size_t end = m_text.find('.', m_pos + 1);
            // The distance includes the opening point, so a name may have at most 63 characters.
            if (end == std::string_view::npos || end - m_pos > 64)
                return false;
            Aarg.kind = TStepArg::Enum;
            Aarg.text = std::string(m_text.substr(m_pos + 1, end - m_pos - 1));
            m_pos = end + 1;
            return true;
        }
        if (c == '(') {
            ++m_pos;
            Aarg.kind = TStepArg::List;
            return parseList(Aarg.items, ')', Adepth + 1);
        }
        if (c == '-' || c == '+' || std::isdigit(static_cast<unsigned char>(c)))
            return parseNumber(Aarg);
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t end = m_pos;
            while (end < m_text.size() &&
                   (std::isalnum(static_cast<unsigned char>(m_text[end])) || m_text[end] == '_'))
                ++end;
            Aarg.kind = TStepArg::Typed;
            Aarg.text = std::string(m_text.substr(m_pos, end - m_pos));
            // Type names are brought to upper case, so callers can compare them without regard to
            // the spelling in the text.
            std::transform(Aarg.text.begin(), Aarg.text.end(), Aarg.text.begin(),
                           [](unsigned char Ach) { return char(std::toupper(Ach)); });
            m_pos = end;
            if (!skip() || m_text[m_pos] != '(')
                return false;
            ++m_pos;
            // A typed value wraps exactly one argument: both IFCLABEL() and IFCLABEL('a','b') are
            // refused. It counts as a nesting level like a list.
            return parseList(Aarg.items, ')', Adepth + 1) && Aarg.items.size() == 1;
        }
        return false;
    }

    // Gathers every character that can occur in a number without checking their order, then lets
    // from_chars judge. A run such as "1-2" is refused because the conversion stops before its
    // end.
    bool parseNumber(TStepArg& Aarg) {
        size_t end = m_pos;
        bool real = false;
        while (end < m_text.size()) {
            const char c = m_text[end];
            if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+')
                ++end;
            else if (c == '.' || c == 'E' || c == 'e')
                real = true, ++end;
            else
                break;
        }
        std::string number(m_text.substr(m_pos, end - m_pos));
        // from_chars does not accept a leading plus sign.
        if (!number.empty() && number.front() == '+')
            number.erase(0, 1);
        // STEP allows "1." and "1.E3"; from_chars reads both.
        const char* first = number.data();
        const char* last = number.data() + number.size();
        if (!real) {
            // An integer beyond 64 bits makes the parse fail; it is not turned into a real.
            const auto [ptr, ec] = std::from_chars(first, last, Aarg.integer);
            if (ec != std::errc() || ptr != last)
                return false;
            Aarg.kind = TStepArg::Integer;
        } else {
            const auto [ptr, ec] = std::from_chars(first, last, Aarg.real);
            if (ec != std::errc() || ptr != last || !std::isfinite(Aarg.real))
                return false;
            Aarg.kind = TStepArg::Real;
        }
        m_pos = end;
        return true;
    }

    std::string_view m_text;
    // Index of the next unread character, shared by all nesting levels.
    size_t m_pos = 0;
};

} // namespace

// Values collected before a failure are dropped with the local vector. An empty text is valid and
// gives an empty vector, not nullopt.
std::optional<std::vector<TStepArg>> parseStepArgs(std::string_view Atext) {
    std::vector<TStepArg> args;
    TArgParser parser(Atext);
    if (!parser.parseList(args, 0, 0))
        return std::nullopt;
    return args;
}

// Goes through the text one statement at a time, with inData telling header from data. Earlier
// results are cleared first, so an object can be reused, but pointers from find() and views of the
// former text's instances must no longer be used. A failure after the opening check leaves the
// instances indexed so far in place.
bool TStepFile::parse(std::string_view Atext, std::string& Aerror) {
    m_instances.clear();
    m_order.clear();
    m_broken = 0;
    m_schema.clear();
    size_t pos = 0;
    if (!skipBlanks(Atext, pos) || Atext.compare(pos, 13, "ISO-10303-21;") != 0) {
        Aerror = "no STEP header";
        return false;
    }
    pos += 13;
    bool inData = false;
    while (skipBlanks(Atext, pos)) {
        const size_t end = statementEnd(Atext, pos);
        if (end == std::string_view::npos) {
            Aerror = inData ? "the data section is not closed" : "the header is not closed";
            return false;
        }
        const std::string_view statement = trimmed(Atext.substr(pos, end - pos));
        // Moved past the semicolon before any branch below can continue, so that each round makes
        // progress.
        pos = end + 1;
        if (statement == "END-ISO-10303-21")
            break;
        if (statement == "DATA" || statement.starts_with("DATA(") || statement.starts_with("DATA (")) {
            inData = true;
            continue;
        }
        // This closes the header and data sections alike. A later DATA opens another section,
        // whose instances go into the same index.
        if (statement == "ENDSEC") {
            inData = false;
            continue;
        }
        if (!inData) {
            if (statement.starts_with("FILE_SCHEMA")) {
                const size_t open = statement.find('\'');
                // Only the first quoted name of the schema list is taken.
                const size_t close = open == std::string_view::npos ? open : statement.find('\'', open + 1);
                if (close != std::string_view::npos) {
                    m_schema = std::string(statement.substr(open + 1, close - open - 1));
                    std::transform(m_schema.begin(), m_schema.end(), m_schema.begin(),
                                   [](unsigned char Ach) { return char(std::toupper(Ach)); });
                }
            }
            continue;
        }
        // "#id = TYPE(args)"
        const size_t eq = statement.find('=');
        int64_t id = 0;
        const std::string_view idText = eq == std::string_view::npos ? "" : trimmed(statement.substr(0, eq));
        // Text without "#" and at least one more character gets a made-up error result, so one
        // test below covers both cases.
        const auto [ptr, ec] = idText.size() > 1 && idText[0] == '#'
                                   ? std::from_chars(idText.data() + 1, idText.data() + idText.size(), id)
                                   : std::from_chars_result{nullptr, std::errc::invalid_argument};
        const std::string_view body = eq == std::string_view::npos ? "" : trimmed(statement.substr(eq + 1));
        const size_t open = body.find('(');
        // The id must use up all of idText, which refuses "#12a". body.back() is evaluated only
        // once a parenthesis was found, so body is not empty there.
        if (ec != std::errc() || ptr != idText.data() + idText.size() || id <= 0 ||
            open == std::string_view::npos || body.back() != ')') {
            ++m_broken;
            continue;
        }
        // For "IFCWALL(1,2)" open is 7 and the size 12, so the arguments are the 3 characters from
        // index 8. The two parentheses are distinct characters, so the length cannot drop below
        // zero.
        TStepInstance instance{trimmed(body.substr(0, open)), body.substr(open + 1, body.size() - open - 2)};
        // The first instance with an id wins; a repeated one is counted as broken. Leaving it out
        // of m_order keeps that list and the map holding the same ids.
        if (!m_instances.emplace(id, instance).second) {
            ++m_broken;
            continue;
        }
        m_order.push_back(id);
    }
    if (m_schema.empty()) {
        Aerror = "the header names no schema";
        return false;
    }
    return true;
}

// The pointer leads into the map and holds until the next parse.
const TStepInstance* TStepFile::find(int64_t Aid) const {
    const auto it = m_instances.find(Aid);
    return it == m_instances.end() ? nullptr : &it->second;
}

// Nothing is cached: each call parses the text again, so a caller needing several arguments should
// keep the result. find() tells an unknown id from malformed arguments.
std::optional<std::vector<TStepArg>> TStepFile::args(int64_t Aid) const {
    const TStepInstance* instance = find(Aid);
    if (!instance)
        return std::nullopt;
    return parseStepArgs(instance->args);
}

// Scans all instances on each call and compares the type exactly. at() finds every id, because
// parse adds to m_order only what it put into the map.
std::vector<int64_t> TStepFile::idsOfType(std::string_view Atype) const {
    std::vector<int64_t> ids;
    for (const int64_t id : m_order)
        if (m_instances.at(id).type == Atype)
            ids.push_back(id);
    return ids;
}

std::string stepString(std::string_view Autf8) {
    std::string out = "'";
    // There is no increment in the loop head: the printable branch steps by one, and the other
    // consumes at least the character that led into it.
    for (size_t i = 0; i < Autf8.size();) {
        const unsigned char c = static_cast<unsigned char>(Autf8[i]);
        if (c >= 0x20 && c < 0x7F) {
            if (c == '\'')
                out += "''";
            else if (c == '\\')
                out += "\\\\";
            else
                out += char(c);
            ++i;
            continue;
        }
        // One or more characters outside printable ASCII go into one \X2\ run.
        out += "\\X2\\";
        while (i < Autf8.size()) {
            uint32_t code = static_cast<unsigned char>(Autf8[i]);
            if (code >= 0x20 && code < 0x7F)
                break;
            size_t length = 1;
            if (code >= 0xF0)
                length = 4, code &= 0x07;
            else if (code >= 0xE0)
                length = 3, code &= 0x0F;
            else if (code >= 0xC0)
                length = 2, code &= 0x1F;
            else if (code >= 0x80)
                code = 0xFFFD; // a stray continuation byte
            // A sequence cut off by the end of the text gives one replacement character for its
            // first byte; the bytes left over are then handled one by one.
            if (i + length > Autf8.size())
                length = 1, code = 0xFFFD;
            // For C3 A9 the lead byte leaves 3, and (3 << 6) | 0x29 gives 0xE9, written as 00E9.
            for (size_t k = 1; k < length; ++k)
                code = (code << 6) | (static_cast<unsigned char>(Autf8[i + k]) & 0x3F);
            i += length;
            char buffer[16];
            if (code >= 0x10000) {
                // The 16-bit form needs a surrogate pair here: 0x1F600 less 0x10000 is 0xF600,
                // which splits into D83D and DE00. decodeString joins them again.
                code -= 0x10000;
                std::snprintf(buffer, sizeof buffer, "%04X%04X", 0xD800 + (code >> 10),
                              0xDC00 + (code & 0x3FF));
            } else {
                std::snprintf(buffer, sizeof buffer, "%04X", code);
            }
            out += buffer;
        }
        out += "\\X0\\";
    }
    return out + "'";
}

std::string stepReal(double Avalue) {
    // Infinity and NaN have no STEP notation and are written as zero.
    if (!std::isfinite(Avalue))
        Avalue = 0;
    char buffer[64];
    // Gives the shortest text that reads back as the same double. That takes far fewer than 64
    // characters, so ec needs no test.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, Avalue);
    std::string text(buffer, end);
    // STEP reals always carry a point, before any exponent.
    if (text.find('.') == std::string::npos) {
        // "5" becomes "5." and "1e+20" becomes "1.e+20". The exponent letter is still lower case
        // here; it is raised only afterwards.
        const size_t e = text.find('e');
        text.insert(e == std::string::npos ? text.size() : e, ".");
    }
    for (char& c : text)
        if (c == 'e')
            c = 'E';
    return text;
}

namespace {
// The position of a character is its digit value, so the order must not change.
constexpr char kBase64Chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
}

std::string ifcGlobalId(const uint8_t Abytes[16]) {
    // The 128 bits as one number written in 22 digits of base 64, most significant first.
    std::string out(22, '0');
    uint8_t number[16];
    std::copy(Abytes, Abytes + 16, number);
    // Each round divides the whole number by 64, byte by byte as in long division, and the
    // remainder is the next digit from the right. A number of 65 leaves 1 twice and ends in "11".
    // Of the 128 bits, 21 digits take 126, so the first digit is at most 3.
    for (int digit = 21; digit >= 0; --digit) {
        unsigned remainder = 0;
        for (uint8_t& byte : number) {
            // The remainder is below 64, so value is at most 16383 and its quotient fits a byte.
            const unsigned value = (remainder << 8) | byte;
            byte = uint8_t(value / 64);
            remainder = value % 64;
        }
        out[size_t(digit)] = kBase64Chars[remainder];
    }
    return out;
}

bool isIfcGlobalId(std::string_view Atext) {
    if (Atext.size() != 22)
        return false;
    // strchr also finds the terminating null of the alphabet, so a null character in the text has
    // to be refused separately.
    for (const char c : Atext)
        if (!std::strchr(kBase64Chars, c) || c == 0)
            return false;
    // The first digit holds two bits only.
    return Atext[0] >= '0' && Atext[0] <= '3';
}

} // namespace vx::morvex
