/*
 * Keeps character sets as sorted strings and uses them to test, count and cut text byte by byte.
 * Searching and inserting share one order, the unsigned byte code. Delimiter codes are turned into
 * characters first and then take the same paths as plain characters. Cutting steps a stretch
 * tracker through the text and splits where it reports a set member outside quotes and brackets.
 */
#include "core/UCharSet.h"

#include <algorithm>

#include "core/UStrNumbers.h"

namespace vx {

namespace {

// Where char is signed, 0xC3 would compare as -61 and sort before ASCII, which would break the
// order the sets rely on.
unsigned char code(char Ach) {
    return static_cast<unsigned char>(Ach);
}

} // namespace

char getDelimiterChar(int Acode) {
    switch (Acode) {
    case 0:
        // Asked for on each call, so code 0 follows a change of the separator setting.
        return getColumnSeparator();
    case 1:
        return ',';
    case 2:
        return '"';
    case 3:
        return ' ';
    case 4:
        return ';';
    case 5:
        return ':';
    case 6:
        return '\n';
    case 7:
        return '#';
    case 8:
        return '|';
    case 9:
        return '\\';
    case 10:
        return '/';
    case 11:
        return '.';
    case 12:
        return '\t';
    case 13:
        return '_';
    default:
        return static_cast<char>(Acode);
    }
}

// Halves the range [low, high). Finding "q" in "-amqz" looks at "m", then "z", then "q". An
// unsorted set can miss its own members.
bool isInCharSet(char Ach, std::string_view Aset) {
    size_t low = 0;
    size_t high = Aset.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        const unsigned char m = code(Aset[mid]);
        if (m == code(Ach))
            return true;
        if (m < code(Ach))
            low = mid + 1;
        else
            high = mid;
    }
    return false;
}

std::string addToCharSet(std::string_view Aset, char Ach) {
    std::string set(Aset);
    const auto at =
        std::lower_bound(set.begin(), set.end(), Ach, [](char a, char b) { return code(a) < code(b); });
    // The end test comes first because end must not be dereferenced. A character already present
    // is not inserted again; "m" added to "az" goes before "z".
    if (at == set.end() || *at != Ach)
        set.insert(at, Ach);
    return set;
}

// Atext may be in any order and hold repeats, but Aset must already be sorted.
std::string addCharsToCharSet(std::string_view Aset, std::string_view Atext) {
    std::string set(Aset);
    for (char c : Atext)
        set = addToCharSet(set, c);
    return set;
}

bool isAllInCharSet(std::string_view Atext, std::string_view Aset) {
    return std::all_of(Atext.begin(), Atext.end(), [Aset](char c) { return isInCharSet(c, Aset); });
}

bool containsChar(std::string_view Atext, char Ach) {
    return Atext.find(Ach) != std::string_view::npos;
}

bool containsDelimiter(std::string_view Atext, int Acode) {
    return containsChar(Atext, getDelimiterChar(Acode));
}

int countChar(std::string_view Atext, char Ach) {
    return static_cast<int>(std::count(Atext.begin(), Atext.end(), Ach));
}

int countDelimiter(std::string_view Atext, int Acode) {
    return countChar(Atext, getDelimiterChar(Acode));
}

// Quotes are tested before Ach, so counting a quote character gives 0. An apostrophe counts as a
// quote: "don't,a" has no unquoted comma.
int countCharUnquoted(std::string_view Atext, char Ach) {
    bool inDouble = false;
    bool inSingle = false;
    int n = 0;
    for (char c : Atext) {
        if (c == '"')
            inDouble = !inDouble;
        else if (c == '\'')
            inSingle = !inSingle;
        else if (c == Ach && !inDouble && !inSingle)
            ++n;
    }
    return n;
}

int countDelimiterUnquoted(std::string_view Atext, int Acode) {
    return countCharUnquoted(Atext, getDelimiterChar(Acode));
}

int countCharsInSet(std::string_view Atext, std::string_view Aset) {
    return static_cast<int>(
        std::count_if(Atext.begin(), Atext.end(), [Aset](char c) { return isInCharSet(c, Aset); }));
}

// m_closers is a stack of the characters that will end the open stretches, innermost last.
bool TStretchTracker::isOutside(char Ach) {
    if (Ach == '"' || Ach == '\'') {
        if (!m_closers.empty() && m_closers.back() == Ach)
            m_closers.pop_back();
        else
            m_closers += Ach;
        return false;
    }
    // The zero stands for an empty stack and equals no quote or bracket, so the comparisons below
    // need no separate check.
    const char top = m_closers.empty() ? '\0' : m_closers.back();
    if (m_quotesHideBrackets && (top == '"' || top == '\''))
        return false;
    const bool square = m_squareBrackets && (Ach == '[' || Ach == ']');
    if (Ach == '(' || (square && Ach == '[')) {
        m_closers += Ach == '(' ? ')' : ']';
        return false;
    }
    // Opening brackets have returned above, so square can only mean "]" here.
    if (Ach == ')' || square) {
        if (top == Ach)
            m_closers.pop_back();
        return false;
    }
    return m_closers.empty();
}

std::string cutTokenQuotedSet(std::string& Atext, std::string_view Aset) {
    TStretchTracker stretches(false, false);
    for (size_t i = 0; i < Atext.size(); ++i) {
        // The tracker must see every character, so isOutside comes first; with the operands
        // swapped it would miss quotes and brackets that are not in Aset.
        if (stretches.isOutside(Atext[i]) && isInCharSet(Atext[i], Aset)) {
            std::string front = Atext.substr(0, i);
            // Drops the delimiter as well: "a;b" yields "a" and leaves "b". "a;" and "a" both
            // yield "a" and leave nothing.
            Atext.erase(0, i + 1);
            return front;
        }
    }
    std::string all;
    all.swap(Atext);
    return all;
}

// addToCharSet sorts the pair, so codes 4 and 1 give ",;" in either order, and two equal codes
// give a set of one.
std::string cutTokenQuoted2(std::string& Atext, int Acode1, int Acode2) {
    return cutTokenQuotedSet(
        Atext, addToCharSet(std::string(1, getDelimiterChar(Acode1)), getDelimiterChar(Acode2)));
}

std::string cutTokenQuoted3(std::string& Atext, int Acode1, int Acode2, int Acode3) {
    const std::string set = addToCharSet(std::string(1, getDelimiterChar(Acode1)), getDelimiterChar(Acode2));
    return cutTokenQuotedSet(Atext, addToCharSet(set, getDelimiterChar(Acode3)));
}

} // namespace vx
