/*
 * Works on UTF-8 text byte by byte: paths, trimming and quoting, delimiter-separated fields, and
 * GUID texts. Path procedures rest on two helpers, nameStart for finding the file name and
 * splitAbsolute for resolving "." and "..", and the presence of a drive letter decides which
 * separator comes out. The cut procedures consume the caller's string from the front, so repeated
 * calls walk a list, while the get procedures leave their input alone and count from the start on
 * each call. Texts with GUID digits are reduced to 32 digits before parsing. The one piece of
 * shared state is the Base64 decoder pointer, which has to be registered before 22-character GUID
 * texts can be read.
 */
#include "core/UStrUtils.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/UFileUtils.h"
#include "core/UStrNumbers.h"
#include "platform/CodePage.h"
#include "platform/SpecialFolders.h"

namespace vx {

namespace {

// The cast matters where char is signed: bytes from 0x80 up, which make up non-ASCII UTF-8
// characters, would be negative there and count as blanks.
bool isBlank(char Ach) {
    return static_cast<unsigned char>(Ach) <= ' ';
}
bool isSep(char Ach) {
    return Ach == '/' || Ach == '\\';
}
bool isAsciiLetter(char Ach) {
    return (Ach >= 'a' && Ach <= 'z') || (Ach >= 'A' && Ach <= 'Z');
}
// Bytes outside a-z pass unchanged, so multi-byte UTF-8 sequences stay intact and the length never
// changes. equalsIgnoreCase relies on that when it compares sizes first.
char upperAscii(char Ach) {
    return Ach >= 'a' && Ach <= 'z' ? static_cast<char>(Ach - 'a' + 'A') : Ach;
}

bool equalsIgnoreCase(std::string_view Aa, std::string_view Ab) {
    return Aa.size() == Ab.size() && std::equal(Aa.begin(), Aa.end(), Ab.begin(), [](char a, char b) {
               return upperAscii(a) == upperAscii(b);
           });
}

// A path written on Windows: "C:" in front.
bool hasDrive(std::string_view Apath) {
    return Apath.size() >= 2 && isAsciiLetter(Apath[0]) && Apath[1] == ':';
}

char separatorFor(std::string_view Apath) {
    return hasDrive(Apath) ? '\\' : '/';
}

// Where the file name begins: after the last separator, or after the drive.
size_t nameStart(std::string_view Aname) {
    const size_t sep = Aname.find_last_of("/\\");
    if (sep != std::string_view::npos)
        return sep + 1;
    return hasDrive(Aname) ? 2 : 0;
}

// Position of the extension's dot within Aname, or npos.
size_t extensionDot(std::string_view Aname) {
    const size_t start = nameStart(Aname);
    const size_t dot = Aname.rfind('.');
    // A dot in a folder name does not count: in "a.b/c" the last dot is at 1 but the name starts
    // at 4, so there is no extension. A leading dot does count, so ".cfg" is all extension.
    return dot != std::string_view::npos && dot >= start ? dot : std::string_view::npos;
}

// An absolute path taken apart: its root ("/" or "C:\"), its pieces with "." and ".."
// resolved, and whether it ended with a separator.
struct TPathPieces {
    std::string root;
    std::vector<std::string> pieces;
    bool trailingSep = false;
    char sep = '/';
};

// Expects a path that already starts at a root or a drive; a relative one would be treated as if
// it lay under "/". For example "C:\a\..\b\" gives root "C:\", pieces {"b"} and trailingSep true.
TPathPieces splitAbsolute(std::string_view Aabsolute) {
    TPathPieces p;
    std::string_view rest = Aabsolute;
    if (hasDrive(Aabsolute)) {
        p.sep = '\\';
        p.root = std::string(Aabsolute.substr(0, 2)) + '\\';
        rest.remove_prefix(2);
    } else {
        p.root = "/";
    }
    // Recorded before splitting, because the loop drops empty pieces and with them the trace of a
    // closing separator.
    p.trailingSep = !rest.empty() && isSep(rest.back());
    size_t i = 0;
    while (i < rest.size()) {
        size_t j = i;
        while (j < rest.size() && !isSep(rest[j]))
            ++j;
        const std::string_view piece = rest.substr(i, j - i);
        if (piece == "..") {
            // Above the root there is nothing: "/.." is "/".
            if (!p.pieces.empty())
                p.pieces.pop_back();
        } else if (!piece.empty() && piece != ".") {
            p.pieces.emplace_back(piece);
        }
        // Steps over the separator at j. For the last piece this moves i past the end, which ends
        // the loop.
        i = j + 1;
    }
    return p;
}

// Puts separators between pieces but none at either end, so callers add the root or a closing
// separator themselves. Afrom at or beyond the number of pieces gives an empty text.
std::string joinPieces(const std::vector<std::string>& Apieces, size_t Afrom, char Asep) {
    std::string s;
    for (size_t i = Afrom; i < Apieces.size(); ++i) {
        if (!s.empty())
            s += Asep;
        s += Apieces[i];
    }
    return s;
}

// The quote that opens or closes a stretch: Aquote is the pending quote (0 outside).
void trackQuote(char Ach, char& Aquote) {
    if (Ach != '"' && Ach != '\'')
        return;
    if (Aquote == 0)
        Aquote = Ach;
    else if (Aquote == Ach)
        Aquote = 0;
}

// Atomic so that registering a decoder and reading a GUID may happen on different threads. It
// stays null until setBase64GuidDecoder is called.
std::atomic<TBase64GuidDecoder> g_base64GuidDecoder{nullptr};

bool hexValue(std::string_view Atext, uint64_t& Avalue) {
    // Checking the characters first means from_chars cannot stop halfway at a bad one. Its result
    // is ignored, which is sound because callers pass at most 8 digits and those fit in 64 bits.
    if (Atext.empty() || Atext.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
        return false;
    std::from_chars(Atext.data(), Atext.data() + Atext.size(), Avalue, 16);
    return true;
}

// 32 hexadecimal digits in the order of the registry form.
bool parseGuidDigits(std::string_view Adigits, TGUID& Aguid) {
    if (Adigits.size() != 32)
        return false;
    uint64_t v = 0;
    if (!hexValue(Adigits.substr(0, 8), v))
        return false;
    Aguid.D1 = static_cast<uint32_t>(v);
    if (!hexValue(Adigits.substr(8, 4), v))
        return false;
    Aguid.D2 = static_cast<uint16_t>(v);
    if (!hexValue(Adigits.substr(12, 4), v))
        return false;
    Aguid.D3 = static_cast<uint16_t>(v);
    for (int i = 0; i < 8; ++i) {
        if (!hexValue(Adigits.substr(16 + 2 * i, 2), v))
            return false;
        Aguid.D4[i] = static_cast<uint8_t>(v);
    }
    return true;
}

// Hides the partly filled value of a failed parse: the caller gets either a complete GUID or
// GUID_NULL.
TGUID guidFromDigits(std::string_view Adigits) {
    TGUID g{};
    return parseGuidDigits(Adigits, g) ? g : GUID_NULL;
}

// The four dashes must stand at 8, 13, 18 and 23. A further dash elsewhere is erased too, but then
// fewer than 32 digits remain and guidFromDigits rejects the text.
TGUID guidFromDashed(std::string_view Atext) {
    if (Atext.size() != 36 || Atext[8] != '-' || Atext[13] != '-' || Atext[18] != '-' || Atext[23] != '-')
        return GUID_NULL;
    std::string digits(Atext);
    std::erase(digits, '-');
    return guidFromDigits(digits);
}

int versionPart(std::string_view Aversion, int An) {
    return strToInt(getToken(Aversion, An, '.'));
}

} // namespace

// --- folders and paths ---------------------------------------------------------------

std::string getSpecialFolder(int Afolder) {
    return specialFolderPath(Afolder);
}

std::string getAppDataFolder() {
    return getSpecialFolder(FOLDER_APPDATA);
}

std::string getAppDataSubFolder(std::string_view Asub) {
    const std::string base = getAppDataFolder();
    // Without this check Asub would stand alone and the folder would be created at a place
    // unrelated to the application data.
    if (base.empty())
        return base;
    // Asub is appended directly, so this relies on the base ending with a separator.
    std::string folder = base + std::string(Asub);
    std::replace(folder.begin(), folder.end(), '\\', '/');
    folder = includeBackslash(folder);
    return forceDirectories(folder) ? folder : base;
}

std::string getCurrentFolder() {
    // With an error code current_path reports failure, for instance when the folder has been
    // deleted, instead of throwing.
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? std::string() : includeBackslash(cwd.string());
}

std::string includeBackslash(std::string_view Apath) {
    std::string s(Apath);
    if (!s.empty() && !isSep(s.back()))
        s += separatorFor(s);
    return s;
}

std::string getFileName(std::string_view Aname) {
    return std::string(Aname.substr(nameStart(Aname)));
}

std::string getFileExt(std::string_view Aname) {
    const size_t dot = extensionDot(Aname);
    return dot == std::string_view::npos ? std::string() : std::string(Aname.substr(dot));
}

// Aext is appended as given, so it must bring its own dot: "a.txt" with ".bak" gives "a.bak", with
// "bak" it gives "abak". Without an extension extensionDot returns npos, substr keeps the whole
// name and Aext is simply added.
std::string changeFileExt(std::string_view Aname, std::string_view Aext) {
    std::string s(Aname.substr(0, extensionDot(Aname)));
    s += Aext;
    return s;
}

std::string removeFileExt(std::string_view Aname) {
    return changeFileExt(Aname, "");
}

std::string getFilePath(std::string_view Aname) {
    return std::string(Aname.substr(0, nameStart(Aname)));
}

std::string getFullFileName(std::string_view Aname) {
    if (Aname.empty())
        return {};
    std::string absolute(Aname);
    if (!hasDrive(absolute)) {
        // Done before the test of the first character, so that "\a\b" counts as absolute just like
        // "/a/b".
        std::replace(absolute.begin(), absolute.end(), '\\', '/');
        if (absolute[0] != '/')
            absolute = getCurrentFolder() + absolute;
    }
    const TPathPieces p = splitAbsolute(absolute);
    std::string s = p.root + joinPieces(p.pieces, 0, p.sep);
    // With no pieces left the root already ends in a separator; adding one would turn "/" into
    // "//".
    if (p.trailingSep && !p.pieces.empty())
        s += p.sep;
    return s;
}

std::string getFullFilePath(std::string_view Aname) {
    return getFilePath(getFullFileName(Aname));
}

// Both paths are made absolute, their common leading pieces are skipped, and each remaining piece
// of the base becomes one ".." step. "/a/x/f.txt" against "/a/b/c/" shares one piece, so "b" and
// "c" give "../../x/f.txt".
std::string getRelativePath(std::string_view Apath, std::string_view Abase) {
    const std::string path = getFullFileName(Apath);
    const std::string base = getFullFileName(Abase);
    if (path.empty() || base.empty() || hasDrive(path) != hasDrive(base) ||
        (hasDrive(path) && upperAscii(path[0]) != upperAscii(base[0])))
        return std::string(Apath);
    const TPathPieces p = splitAbsolute(path);
    const TPathPieces b = splitAbsolute(base);
    // Windows paths compare without regard to case, as their file system does.
    const bool windows = hasDrive(path);
    size_t common = 0;
    while (common < p.pieces.size() && common < b.pieces.size() &&
           (windows ? equalsIgnoreCase(p.pieces[common], b.pieces[common])
                    : p.pieces[common] == b.pieces[common]))
        ++common;
    std::string s;
    for (size_t i = common; i < b.pieces.size(); ++i) {
        s += "..";
        s += p.sep;
    }
    s += joinPieces(p.pieces, common, p.sep);
    // Both paths have the same pieces here. Returning now also keeps back() and pop_back() below
    // from running on an empty string.
    if (s.empty())
        return s;
    // joinPieces leaves out a closing separator, so it is restored here. After bare ".." steps one
    // is already present and must not be doubled.
    if (p.trailingSep && !isSep(s.back()))
        s += p.sep;
    if (!p.trailingSep && common == p.pieces.size())
        s.pop_back(); // only ".." steps: drop the separator after the last one
    return s;
}

std::string getRelativeFileName(std::string_view Apath) {
    return getRelativePath(Apath, getCurrentFolder());
}

std::string makeValidFileName(std::string_view Atext) {
    const std::string_view t = trimView(Atext);
    std::string s;
    s.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        // strchr also finds the terminating zero of its search text, so a zero byte would match
        // without the second condition.
        if (std::strchr("<>/?\"':;*|,=`{} ", c) != nullptr && c != '\0') {
            s += '_';
        } else if (c == '\xC2' && i + 1 < t.size() && t[i + 1] == '\xB4') {
            s += '_'; // the acute accent U+00B4
            // The accent takes two bytes, 0xC2 0xB4. Skipping the second yields one "_" and leaves
            // no stray continuation byte in the name.
            ++i;
        } else {
            s += c;
        }
    }
    return s;
}

// Aext must include its dot when the entries do, since only a leading "*" is removed from an
// entry. Empty entries, as in ".a;;.b", are passed over, so an empty Aext matches nothing.
bool isInExtensionList(std::string_view Aext, std::string_view Alist) {
    std::string list(Alist);
    while (!list.empty()) {
        std::string entry = cutTokenTrim(list, ';');
        if (!entry.empty() && entry[0] == '*')
            entry.erase(0, 1);
        if (!entry.empty() && equalsIgnoreCase(entry, Aext))
            return true;
    }
    return false;
}

// --- character and quote editing -------------------------------------------------------

std::string upperCaseText(std::string_view Atext) {
    std::string s(Atext);
    std::transform(s.begin(), s.end(), s.begin(), upperAscii);
    return s;
}

std::string trimUpperCase(std::string_view Atext) {
    return upperCaseText(trimView(Atext));
}

// The result points into Atext, so it is valid only as long as the caller's text; trimName gives
// an independent copy. A text of blanks alone comes back empty.
std::string_view trimView(std::string_view Atext) {
    size_t b = 0;
    size_t e = Atext.size();
    while (b < e && isBlank(Atext[b]))
        ++b;
    while (e > b && isBlank(Atext[e - 1]))
        --e;
    return Atext.substr(b, e - b);
}

std::string trimName(std::string_view Atext) {
    return std::string(trimView(Atext));
}

bool stripQuotes(std::string& Atext, char Aq) {
    return stripBrackets(Atext, Aq, Aq);
}

bool stripQuotesOnce(std::string& Atext, char Aq) {
    if (Atext.size() < 2 || Atext.front() != Aq || Atext.back() != Aq)
        return false;
    Atext = Atext.substr(1, Atext.size() - 2);
    return true;
}

std::string getUnquoted(std::string_view Atext, char Aq) {
    std::string s(Atext);
    stripQuotes(s, Aq);
    return s;
}

bool stripBrackets(std::string& Atext, char Aopen, char Aclose) {
    bool changed = false;
    // The length check keeps a single quote character from serving as both the opening and the
    // closing one. With equal ends a text such as '""a""' loses both pairs, while stripQuotesOnce
    // would remove just the outer one.
    while (Atext.size() >= 2 && Atext.front() == Aopen && Atext.back() == Aclose) {
        Atext = Atext.substr(1, Atext.size() - 2);
        changed = true;
    }
    return changed;
}

bool quoteFileName(std::string& Atext, char Aq) {
    if (Atext.empty() || Atext[0] == Aq || containsChar(Atext, '(') ||
        Atext.find("\\n") != std::string::npos || getFileExt(Atext).empty())
        return false;
    Atext = Aq + Atext + Aq;
    return true;
}

bool cutAfterColon(std::string& Atext) {
    const size_t colon = Atext.find(':');
    if (colon == std::string::npos)
        return false;
    Atext.erase(0, colon + 1);
    return true;
}

bool deleteChar(std::string& Atext, char Ach) {
    return std::erase(Atext, Ach) > 0;
}

bool deleteChars(std::string& Atext, std::string_view Aset) {
    return std::erase_if(Atext, [Aset](char c) { return Aset.find(c) != std::string_view::npos; }) > 0;
}

bool trimLeftChars(std::string& Atext, std::string_view Aset) {
    const size_t first = Atext.find_first_not_of(Aset);
    // When no character lies outside Aset, the search gives npos and the whole text is cut. An
    // empty text gives a cut of 0 and so reports no change.
    const size_t cut = first == std::string::npos ? Atext.size() : first;
    Atext.erase(0, cut);
    return cut > 0;
}

bool trimRightChars(std::string& Atext, std::string_view Aset) {
    const size_t last = Atext.find_last_not_of(Aset);
    const size_t keep = last == std::string::npos ? 0 : last + 1;
    const bool changed = keep < Atext.size();
    Atext.resize(keep);
    return changed;
}

bool replaceChar(std::string& Atext, char Aa, char Ab) {
    bool changed = false;
    for (char& c : Atext) {
        if (c == Aa) {
            c = Ab;
            changed = true;
        }
    }
    return changed;
}

bool replaceCharByText(std::string& Atext, char Ach, std::string_view Arepl) {
    // An early exit that returns false and saves building a copy when there is nothing to replace.
    if (!containsChar(Atext, Ach))
        return false;
    std::string s;
    s.reserve(Atext.size());
    for (char c : Atext) {
        if (c == Ach)
            s += Arepl;
        else
            s += c;
    }
    Atext.swap(s);
    return true;
}

bool replaceTextByChar(std::string& Atext, std::string_view Afind, char Ach) {
    return replaceText(Atext, Afind, std::string_view(&Ach, 1));
}

// Replacements can form new matches: with "ab" replaced by "b", "aab" becomes "ab" and then "b".
// To catch these the search steps back by the length of Afind less one, here from 1 to 0, instead
// of continuing after the inserted text.
bool replaceText(std::string& Atext, std::string_view Afind, std::string_view Arepl) {
    if (Afind.empty())
        return false;
    // If the replacement contains the search text, the search must resume behind it: replacing "a"
    // by "aa" would otherwise find its own output again without end.
    const bool once = Arepl.find(Afind) != std::string_view::npos;
    bool changed = false;
    size_t from = 0;
    for (size_t pos = Atext.find(Afind); pos != std::string::npos; pos = Atext.find(Afind, from)) {
        Atext.replace(pos, Afind.size(), Arepl);
        changed = true;
        // Searching again from the start finds nothing before the replaced place that
        // does not overlap it, so the search may resume just in front of it.
        from = once ? pos + Arepl.size() : (pos >= Afind.size() - 1 ? pos - (Afind.size() - 1) : 0);
    }
    return changed;
}

// Alen counts bytes, and a longer text is returned uncut: "7" padded to 3 with "0" gives "007".
// Testing Alen > 0 first keeps a negative value from becoming a huge size in the cast.
std::string padLeft(std::string_view Atext, int Alen, char Ach) {
    std::string s(Atext);
    if (Alen > 0 && s.size() < static_cast<size_t>(Alen))
        s.insert(0, static_cast<size_t>(Alen) - s.size(), Ach);
    return s;
}

// Counts only bytes that begin a character, since UTF-8 continuation bytes have the form 10xxxxxx.
// The cut falls where character number Acount + 1 begins: "aéb" with 2 is cut before "b" and keeps
// 3 bytes. A text with no more than Acount characters is returned whole.
std::string cutCharacters(std::string_view Atext, size_t Acount) {
    size_t characters = 0;
    for (size_t i = 0; i < Atext.size(); ++i)
        if ((static_cast<unsigned char>(Atext[i]) & 0xC0) != 0x80 && characters++ == Acount)
            return std::string(Atext.substr(0, i));
    return std::string(Atext);
}

// --- tokens and lists -----------------------------------------------------------------

char getCharAt(std::string_view Atext, int Ai) {
    return Ai >= 1 && static_cast<size_t>(Ai) <= Atext.size() ? Atext[Ai - 1] : '\0';
}

// An empty remainder does not tell whether a delimiter was there: "a" and "a;" both return "a" and
// leave nothing. Loops that run until the text is empty therefore do not see an empty last field.
std::string cutToken(std::string& Atext, char Ach) {
    const size_t pos = Atext.find(Ach);
    std::string front;
    if (pos == std::string::npos) {
        front.swap(Atext);
    } else {
        front = Atext.substr(0, pos);
        Atext.erase(0, pos + 1);
    }
    return front;
}

// The argument type selects the overload: a char is the delimiter itself, an int is a code that
// getDelimiterChar translates. Passing a character through an int variable changes the meaning
// without any compile error.
std::string cutToken(std::string& Atext, int Acode) {
    return cutToken(Atext, getDelimiterChar(Acode));
}

// The remainder is trimmed as well as the field, so a list with only blanks left ends up empty and
// stops a loop that tests for that.
std::string cutTokenTrim(std::string& Atext, char Ach) {
    std::string front = trimName(cutToken(Atext, Ach));
    Atext = trimName(Atext);
    return front;
}

std::string cutTokenTrim(std::string& Atext, int Acode) {
    return cutTokenTrim(Atext, getDelimiterChar(Acode));
}

std::string cutTokenQuoted(std::string& Atext, char Ach) {
    return cutTokenQuotedSet(Atext, std::string(1, Ach));
}

std::string cutTokenQuoted(std::string& Atext, int Acode) {
    return cutTokenQuoted(Atext, getDelimiterChar(Acode));
}

// The word is trimmed again after its quotes are removed, because blanks just inside the quotes
// become its ends only then. One pair is removed, so quotes nested within remain.
std::string cutFirstWord(std::string& Atext) {
    Atext = trimName(Atext);
    std::string word = trimName(cutTokenQuotedSet(Atext, "\t ,"));
    stripQuotesOnce(word, '"');
    return trimName(word);
}

// Skips An delimiters and returns what follows up to the next one. In "a;;c" part 1 is empty and
// part 2 is "c"; an empty result can thus mean an empty part or a missing one.
std::string getToken(std::string_view Atext, int An, char Ach) {
    if (An < 0)
        return {};
    size_t start = 0;
    for (int i = 0; i < An; ++i) {
        const size_t pos = Atext.find(Ach, start);
        if (pos == std::string_view::npos)
            return {};
        start = pos + 1;
    }
    const size_t end = Atext.find(Ach, start);
    return std::string(
        Atext.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

std::string getToken(std::string_view Atext, int An, int Acode) {
    return getToken(Atext, An, getDelimiterChar(Acode));
}

std::string getTokenQuoted(std::string_view Atext, int An, char Ach) {
    if (An < 0)
        return {};
    int part = 0;
    size_t start = 0;
    char quote = 0;
    // Runs one step past the last character, so that the end of the text closes the last part as a
    // delimiter would. This holds even while a quote is still open. The quotes themselves stay in
    // the returned part.
    for (size_t i = 0; i <= Atext.size(); ++i) {
        const bool end = i == Atext.size();
        if (!end && (Atext[i] != Ach || quote != 0)) {
            trackQuote(Atext[i], quote);
            continue;
        }
        if (part == An)
            return std::string(Atext.substr(start, i - start));
        ++part;
        start = i + 1;
    }
    return {};
}

std::string getTokenQuoted(std::string_view Atext, int An, int Acode) {
    return getTokenQuoted(Atext, An, getDelimiterChar(Acode));
}

// Parts are compared exactly, with case and blanks. An empty list still has one empty part, so
// looking for an empty item in it gives 0, not -1.
int getTokenIndex(std::string_view Alist, std::string_view Aitem, char Ach) {
    int index = 0;
    size_t start = 0;
    for (;;) {
        const size_t end = Alist.find(Ach, start);
        const std::string_view part =
            Alist.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part == Aitem)
            return index;
        if (end == std::string_view::npos)
            return -1;
        start = end + 1;
        ++index;
    }
}

// AkeepEmpty concerns Aa alone: when it is set, an empty Aa still gets its delimiter, so with ","
// and "b" the result is ",b". An empty Ab never adds a delimiter.
std::string joinTokens(std::string_view Aa, std::string_view Ab, int Acode, bool AkeepEmpty) {
    if (Aa.empty() && !AkeepEmpty)
        return std::string(Ab);
    if (Ab.empty())
        return std::string(Aa);
    std::string s(Aa);
    s += getDelimiterChar(Acode);
    s += Ab;
    return s;
}

void appendToken(std::string_view Aitem, std::string& Alist, int Acode) {
    if (Aitem.empty())
        return;
    if (!Alist.empty())
        Alist += getDelimiterChar(Acode);
    Alist += Aitem;
}

void appendTokenBlank(std::string_view Aitem, std::string& Alist, int Acode) {
    if (Aitem.empty())
        return;
    if (!Alist.empty()) {
        Alist += getDelimiterChar(Acode);
        Alist += ' ';
    }
    Alist += Aitem;
}

// Converts between 1-based positions outside and 0-based offsets inside: finding "b" in "abcb"
// from 3 searches from offset 2, hits offset 3 and returns 4. An empty Afind counts as absent.
int posFrom(std::string_view Afind, std::string_view Atext, int Astart) {
    const size_t from = Astart < 1 ? 0 : static_cast<size_t>(Astart) - 1;
    if (Afind.empty() || from >= Atext.size())
        return 0;
    const size_t pos = Atext.find(Afind, from);
    return pos == std::string_view::npos ? 0 : static_cast<int>(pos) + 1;
}

// Quote tracking begins at Astart, not at the start of the text, so Astart should lie outside any
// quoted stretch; from inside one, the closing quote would be taken for an opening one.
int posFromUnquoted(std::string_view Afind, std::string_view Atext, int Astart) {
    const size_t from = Astart < 1 ? 0 : static_cast<size_t>(Astart) - 1;
    if (Afind.empty())
        return 0;
    char quote = 0;
    for (size_t i = from; i < Atext.size(); ++i) {
        // Tested before the character is tracked, so an Afind that itself begins with a quote can
        // match at the place where a stretch opens.
        if (quote == 0 && Atext.compare(i, Afind.size(), Afind) == 0)
            return static_cast<int>(i) + 1;
        trackQuote(Atext[i], quote);
    }
    return 0;
}

// --- GUID texts, string kinds, versions --------------------------------------------------

std::string guidToStr(const TGUID& Aguid, bool Abraces) {
    // The braced form takes 38 characters plus the terminating zero, which fits in 40.
    char buf[40];
    std::snprintf(buf, sizeof(buf), "%s%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X%s",
                  Abraces ? "{" : "", Aguid.D1, Aguid.D2, Aguid.D3, Aguid.D4[0], Aguid.D4[1], Aguid.D4[2],
                  Aguid.D4[3], Aguid.D4[4], Aguid.D4[5], Aguid.D4[6], Aguid.D4[7], Abraces ? "}" : "");
    return buf;
}

std::string guidToPlainStr(const TGUID& Aguid) {
    std::string s = guidToStr(Aguid, false);
    std::erase(s, '-');
    return s;
}

// The length alone picks the form, and the braces are then checked for 38 and 34. Failure is
// reported as GUID_NULL, so a text that spells the nil GUID cannot be told apart from an invalid
// one.
TGUID strToGuid(std::string_view Atext) {
    const bool braces = Atext.size() >= 2 && Atext.front() == '{' && Atext.back() == '}';
    switch (Atext.size()) {
    case 38:
        return braces ? guidFromDashed(Atext.substr(1, 36)) : GUID_NULL;
    case 36:
        return guidFromDashed(Atext);
    case 34:
        return braces ? guidFromDigits(Atext.substr(1, 32)) : GUID_NULL;
    case 32:
        return guidFromDigits(Atext);
    case 22: {
        // Loaded once into a local, so the null test and the call use the same pointer even if
        // another thread registers a decoder in between.
        const TBase64GuidDecoder decoder = g_base64GuidDecoder.load();
        TGUID g{};
        return decoder != nullptr && decoder(Atext, g) ? g : GUID_NULL;
    }
    default:
        return GUID_NULL;
    }
}

void setBase64GuidDecoder(TBase64GuidDecoder Adecoder) {
    g_base64GuidDecoder.store(Adecoder);
}

// For "Ab_<32 digits>_x" the digits between the underscores are read; without a second "_"
// everything after the first is taken. Dashes or braces in that part make it fail, since exactly
// 32 digits are required.
TGUID nameToGuid(std::string_view Aname) {
    std::string_view part = Aname;
    const size_t first = Aname.find('_');
    if (first != std::string_view::npos) {
        part = Aname.substr(first + 1);
        part = part.substr(0, part.find('_'));
    }
    return guidFromDigits(part);
}

std::string ansiToString(std::string_view Aansi) {
    return TCodePage::get(ansiCodePage()).toUtf8(Aansi);
}

std::string stringToAnsi(std::string_view Atext) {
    return TCodePage::get(ansiCodePage()).fromUtf8(Atext);
}

std::string shortToString(std::string_view Ashort) {
    // The limit counts bytes in the code page, so it is applied before the conversion; the UTF-8
    // result may be longer than 255 bytes.
    return ansiToString(Ashort.substr(0, 255));
}

std::string stringToShort(std::string_view Atext) {
    std::string s = stringToAnsi(Atext);
    if (s.size() > 255)
        s.resize(255);
    return s;
}

std::unique_ptr<char[]> strAllocCopy(std::string_view Atext) {
    // make_unique fills the array with zeros, so the extra byte is already the terminator. A zero
    // byte within Atext is copied too, and C functions will see the text end there.
    auto p = std::make_unique<char[]>(Atext.size() + 1);
    std::memcpy(p.get(), Atext.data(), Atext.size());
    return p;
}

std::unique_ptr<char[]> newPChar(std::string_view Atext) {
    return strAllocCopy(Atext);
}

void disposePChar(std::unique_ptr<char[]>& Ap) {
    // Leaves Ap null, so releasing it a second time does nothing.
    Ap.reset();
}

// Mind the argument order: the result speaks about Ab, not Aa. Parts compare as numbers, so "1.10"
// and "1.9" give true because 9 < 10. Equal versions give false, and a fourth part is ignored.
bool isOlderVersion(std::string_view Aa, std::string_view Ab) {
    for (int i = 0; i < 3; ++i) {
        const int a = versionPart(Aa, i);
        const int b = versionPart(Ab, i);
        if (a != b)
            return b < a;
    }
    return false;
}

} // namespace vx
