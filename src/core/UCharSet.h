#pragma once

#include <string>
#include <string_view>

namespace vx {

// A character set is a string of distinct single-byte characters in ascending order of
// their (unsigned) codes, searched by halving. Texts are UTF-8; since every byte of a
// multi-byte sequence is 0x80 or above, ASCII members and ASCII delimiters never match
// inside one, so cutting at them keeps sequences whole.

// "-", ".", "0"-"9", ":", "A"-"Z", "_", "a"-"z": the characters of XML and card-file names.
inline constexpr std::string_view NAME_CHARS =
    "-.0123456789:ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";

// Delimiter codes stored in settings name their characters by number: 0 is the column
// separator in force, then "," '"' " " ";" ":" LF "#" "|" "\\" "/" "." TAB "_" for 1 to 13.
// A code outside that table is read as a character (its low byte).
char getDelimiterChar(int Acode);

std::string addToCharSet(std::string_view Aset, char Ach);
std::string addCharsToCharSet(std::string_view Aset, std::string_view Atext);
bool isInCharSet(char Ach, std::string_view Aset);
inline bool isCharInSet(char Ach, std::string_view Aset) {
    return isInCharSet(Ach, Aset);
}
// True for an empty text.
bool isAllInCharSet(std::string_view Atext, std::string_view Aset);

bool containsChar(std::string_view Atext, char Ach);
bool containsDelimiter(std::string_view Atext, int Acode);
int countChar(std::string_view Atext, char Ach);
int countDelimiter(std::string_view Atext, int Acode);
// Occurrences outside double- and single-quoted stretches (each kind toggles on its own).
int countCharUnquoted(std::string_view Atext, char Ach);
int countDelimiterUnquoted(std::string_view Atext, int Acode);
int countCharsInSet(std::string_view Atext, std::string_view Aset);

// Follows the quoted and bracketed stretches of a text one character at a time. A double or
// single quote closes a pending quote of its kind on top of the stack or else opens one;
// "(" (and with AsquareBrackets "[") opens a stretch that its closing bracket ends; a
// closing bracket that matches nothing pending is ignored. With AquotesHideBrackets,
// brackets inside a quoted stretch are ordinary characters.
class TStretchTracker {
public:
    TStretchTracker(bool AsquareBrackets, bool AquotesHideBrackets)
        : m_squareBrackets(AsquareBrackets), m_quotesHideBrackets(AquotesHideBrackets) {}
    // Takes the next character; true when it is no quote or bracket that counts and stands
    // outside every stretch.
    bool isOutside(char Ach);
    bool isEmpty() const { return m_closers.empty(); }

private:
    std::string m_closers;
    bool m_squareBrackets;
    bool m_quotesHideBrackets;
};

// Splits off the front of Atext at the first delimiter of the set that is not inside
// quotes or brackets; Atext keeps the rest after it. No such delimiter: everything is
// returned and Atext ends empty. Quotes toggle, "(" nests with ")";
// quotes and brackets stay in the texts.
std::string cutTokenQuotedSet(std::string& Atext, std::string_view Aset);
// The same with the characters of two or three delimiter codes (in any order).
std::string cutTokenQuoted2(std::string& Atext, int Acode1, int Acode2);
std::string cutTokenQuoted3(std::string& Atext, int Acode1, int Acode2, int Acode3);

} // namespace vx
