#include "morvex/TextTable.h"

#include <charconv>
#include <utility>

#include "morvex/Arrays.h"
#include "morvex/HandleTable.h"
#include "morvex/Log.h"
#include "morvex/Values.h"
#include "morvex/morvex.h"

using namespace vx::morvex;

namespace vx::morvex {

namespace {

// Returns a view into Atext, so the caller's buffer must outlive the result. A '\r' is stripped at
// the back, which lets load() cut at '\n' and still accept CRLF files.
std::string_view trim(std::string_view Atext) {
    while (!Atext.empty() && (Atext.front() == ' ' || Atext.front() == '\t'))
        Atext.remove_prefix(1);
    while (!Atext.empty() && (Atext.back() == ' ' || Atext.back() == '\t' || Atext.back() == '\r'))
        Atext.remove_suffix(1);
    return Atext;
}

bool isKeyChar(char Ac, bool Afirst) {
    return (Ac >= 'A' && Ac <= 'Z') || (Ac >= 'a' && Ac <= 'z') || Ac == '_' ||
           (!Afirst && ((Ac >= '0' && Ac <= '9') || Ac == '.' || Ac == '-'));
}

// A key starts with a letter or underscore; digits, '.' and '-' may follow, so "IDS_a.b-c" passes
// and "12x" does not. The loop tests the first character again under the looser rule, which cannot
// reject what the stricter one let through.
bool isKey(std::string_view Aname) {
    if (Aname.empty() || !isKeyChar(Aname.front(), true))
        return false;
    for (char c : Aname)
        if (!isKeyChar(c, false))
            return false;
    return true;
}

// Resolves the escapes \n, \t and \\; false for any other backslash sequence.
bool unescape(std::string_view Atext, std::string& Aresult) {
    Aresult.clear();
    for (size_t i = 0; i < Atext.size(); ++i) {
        if (Atext[i] != '\\') {
            Aresult += Atext[i];
            continue;
        }
        // A backslash at the very end has nothing to escape and fails the whole text. Aresult then
        // holds the part decoded so far, so callers must drop it on false.
        if (++i == Atext.size())
            return false;
        switch (Atext[i]) {
        case 'n':
            Aresult += '\n';
            break;
        case 't':
            Aresult += '\t';
            break;
        case '\\':
            Aresult += '\\';
            break;
        default:
            return false;
        }
    }
    return true;
}

} // namespace

TMvxTextTable& TMvxTextTable::instance() {
    // Created on first use, which C++ makes thread-safe for a local static, and never deleted, so
    // code running during program exit can still read texts.
    static TMvxTextTable* table = new TMvxTextTable();
    return *table;
}

int32_t TMvxTextTable::load(std::string_view Asource, std::string_view Aname,
                            std::vector<std::string>* Aproblems) {
    auto problem = [&](int32_t Aline, const std::string& Awhat) {
        if (Aproblems)
            Aproblems->push_back(std::string(Aname) + ", line " + std::to_string(Aline) + ": " + Awhat);
    };
    int32_t taken = 0;
    int32_t lineNo = 0;
    if (Asource.starts_with("\xEF\xBB\xBF"))
        Asource.remove_prefix(3);
    // Held for the whole parse, so a concurrent get() sees the table before or after this load,
    // not halfway through.
    std::lock_guard guard(m_lock);
    while (!Asource.empty()) {
        ++lineNo;
        const size_t end = Asource.find('\n');
        std::string_view line = trim(Asource.substr(0, end));
        Asource = end == std::string_view::npos ? std::string_view() : Asource.substr(end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        // The first '=' splits the line, so "12 = a=b" stores "a=b".
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            problem(lineNo, "no \"=\" after the number or key");
            continue;
        }
        const std::string_view name = trim(line.substr(0, eq));
        std::string text;
        // Trimming comes before unescaping, so a written \t or \n at either end of the text
        // survives as real whitespace.
        if (!unescape(trim(line.substr(eq + 1)), text)) {
            problem(lineNo, "unknown escape sequence");
            continue;
        }
        int32_t number = 0;
        const auto [ptr, ec] = std::from_chars(name.data(), name.data() + name.size(), number);
        // The number must use up the whole name: "12x" stops at 'x' and falls through to the key
        // test, which rejects a leading digit. A number too large for int32_t takes the same path
        // and ends as a problem.
        if (!name.empty() && ec == std::errc() && ptr == name.data() + name.size()) {
            m_numbers[number] = std::move(text);
        } else if (isKey(name)) {
            m_keys[std::string(name)] = std::move(text);
        } else {
            problem(lineNo, "\"" + std::string(name) + "\" is neither a text number nor a key");
            continue;
        }
        ++taken;
    }
    return taken;
}

void TMvxTextTable::clear() {
    std::lock_guard guard(m_lock);
    m_numbers.clear();
    m_keys.clear();
}

// Returns a copy because another thread may replace or clear the entry once the lock is released.
std::string TMvxTextTable::get(int32_t Anumber) const {
    std::lock_guard guard(m_lock);
    auto it = m_numbers.find(Anumber);
    return it != m_numbers.end() ? it->second : "[text " + std::to_string(Anumber) + "]";
}

std::string TMvxTextTable::get(const std::string& Akey) const {
    std::lock_guard guard(m_lock);
    auto it = m_keys.find(Akey);
    return it != m_keys.end() ? it->second : "[" + Akey + "]";
}

std::string TMvxTextTable::substitute(std::string_view Atext, const std::vector<std::string>& Aargs) {
    std::string result;
    result.reserve(Atext.size());
    for (size_t i = 0; i < Atext.size(); ++i) {
        // A '%' at the very end cannot start a mark and is copied, which also keeps the read of
        // Atext[i + 1] below in range.
        if (Atext[i] != '%' || i + 1 == Atext.size()) {
            result += Atext[i];
            continue;
        }
        const char next = Atext[i + 1];
        size_t index = 0;
        size_t length = 0;
        if (next == '%') {
            result += '%';
            ++i;
            continue;
        }
        // This form takes a single digit: "%10" is argument 1 followed by a literal '0', so
        // argument 10 has to be written "%{10}".
        if (next >= '1' && next <= '9') {
            index = static_cast<size_t>(next - '0');
            length = 2;
        } else if (next == '{') {
            const size_t close = Atext.find('}', i + 2);
            const std::string_view digits =
                close == std::string_view::npos ? std::string_view() : Atext.substr(i + 2, close - i - 2);
            // index is unsigned, so "%{-1}" fails to parse, as do "%{}", "%{x}" and a value that
            // overflows. These, like "%{0}", leave length at 0.
            const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
            if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size() || index == 0)
                index = 0;
            else
                length = close - i + 1;
        }
        if (length == 0) {
            // Not a mark: the percent sign stays as written.
            result += '%';
            continue;
        }
        // index is at least 1 here, so the subtraction cannot wrap. The argument is appended
        // without being scanned, so a "%2" inside it stays literal.
        if (index <= Aargs.size())
            result += Aargs[index - 1];
        // The loop's own ++i supplies the last step: for "%{11}" at i = 0, close is 4 and length
        // 5, so i becomes 4 here and 5 on the next round.
        i += length - 1;
    }
    return result;
}

} // namespace vx::morvex

namespace {

std::vector<std::string> texts(std::initializer_list<MvxRef> Ahandles) {
    std::vector<std::string> result;
    result.reserve(Ahandles.size());
    for (MvxRef handle : Ahandles)
        result.push_back(text16Utf8(handle));
    return result;
}

MvxRef byNumber(int32_t Anumber, const std::vector<std::string>& Aargs) {
    return newText16(TMvxTextTable::substitute(TMvxTextTable::instance().get(Anumber), Aargs));
}

MvxRef byKey(MvxRef Akey8, const std::vector<std::string>& Aargs) {
    return newText16(TMvxTextTable::substitute(TMvxTextTable::instance().get(text8(Akey8)), Aargs));
}

// Here the caller's text is the pattern and the table is not consulted. Arguments are placed at
// marks, not appended: "abc" with one argument stays "abc".
MvxRef concatenate(MvxRef Atext16, const std::vector<std::string>& Aargs) {
    return newText16(TMvxTextTable::substitute(text16Utf8(Atext16), Aargs));
}

} // namespace

extern "C" {

// Even without arguments the text goes through substitute(), so "%%" becomes "%" and a mark such
// as "%1" vanishes.
MvxRef mvx_TT_Get0(int32_t Anumber) {
    return byNumber(Anumber, {});
}
MvxRef mvx_TT_Get1(int32_t Anumber, MvxRef A1) {
    return byNumber(Anumber, texts({A1}));
}
MvxRef mvx_TT_Get2(int32_t Anumber, MvxRef A1, MvxRef A2) {
    return byNumber(Anumber, texts({A1, A2}));
}
MvxRef mvx_TT_Get3(int32_t Anumber, MvxRef A1, MvxRef A2, MvxRef A3) {
    return byNumber(Anumber, texts({A1, A2, A3}));
}
MvxRef mvx_TT_Get4(int32_t Anumber, MvxRef A1, MvxRef A2, MvxRef A3, MvxRef A4) {
    return byNumber(Anumber, texts({A1, A2, A3, A4}));
}
MvxRef mvx_TT_Get5(int32_t Anumber, MvxRef A1, MvxRef A2, MvxRef A3, MvxRef A4, MvxRef A5) {
    return byNumber(Anumber, texts({A1, A2, A3, A4, A5}));
}
// The array may hold more than five arguments; those past the ninth are reachable through "%{n}".
MvxRef mvx_TT_GetByArgsArray(int32_t Anumber, MvxRef Aargs) {
    return byNumber(Anumber, ustringArrayUtf8(Aargs));
}

MvxRef mvx_TT_GetKey0(MvxRef Akey8) {
    return byKey(Akey8, {});
}
MvxRef mvx_TT_GetKey1(MvxRef Akey8, MvxRef A1) {
    return byKey(Akey8, texts({A1}));
}
MvxRef mvx_TT_GetKey2(MvxRef Akey8, MvxRef A1, MvxRef A2) {
    return byKey(Akey8, texts({A1, A2}));
}
MvxRef mvx_TT_GetKey3(MvxRef Akey8, MvxRef A1, MvxRef A2, MvxRef A3) {
    return byKey(Akey8, texts({A1, A2, A3}));
}
MvxRef mvx_TT_GetKey4(MvxRef Akey8, MvxRef A1, MvxRef A2, MvxRef A3, MvxRef A4) {
    return byKey(Akey8, texts({A1, A2, A3, A4}));
}
MvxRef mvx_TT_GetKey5(MvxRef Akey8, MvxRef A1, MvxRef A2, MvxRef A3, MvxRef A4, MvxRef A5) {
    return byKey(Akey8, texts({A1, A2, A3, A4, A5}));
}
MvxRef mvx_TT_GetKeyByArgsArray(MvxRef Akey8, MvxRef Aargs) {
    return byKey(Akey8, ustringArrayUtf8(Aargs));
}

MvxRef mvx_TT_Concatenate1(MvxRef Atext16, MvxRef A1) {
    return concatenate(Atext16, texts({A1}));
}
MvxRef mvx_TT_Concatenate2(MvxRef Atext16, MvxRef A1, MvxRef A2) {
    return concatenate(Atext16, texts({A1, A2}));
}
MvxRef mvx_TT_Concatenate3(MvxRef Atext16, MvxRef A1, MvxRef A2, MvxRef A3) {
    return concatenate(Atext16, texts({A1, A2, A3}));
}
MvxRef mvx_TT_Concatenate4(MvxRef Atext16, MvxRef A1, MvxRef A2, MvxRef A3, MvxRef A4) {
    return concatenate(Atext16, texts({A1, A2, A3, A4}));
}
MvxRef mvx_TT_Concatenate5(MvxRef Atext16, MvxRef A1, MvxRef A2, MvxRef A3, MvxRef A4, MvxRef A5) {
    return concatenate(Atext16, texts({A1, A2, A3, A4, A5}));
}

} // extern "C"
