#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/UCharSet.h"
#include "platform/Guid.h"

namespace vx {

// Text, path and token procedures. Texts are UTF-8; positions are 1-based byte positions.
// Procedures that change a text passed by reference return whether anything changed.

// --- folders and paths ---------------------------------------------------------------
// Paths accept "/" and "\" alike. Paths on this machine come out with "/"; a path that
// begins with a drive letter ("C:\...") was written on Windows and keeps "\" so that it
// can be stored again as it was.

// A special folder by its Windows folder identifier (5 documents, 26 application data,
// 28 local application data, 32 cache, 40 home), with a trailing "/"; empty when unknown.
std::string getSpecialFolder(int Afolder);
std::string getAppDataFolder();
// The application-data folder plus Asub, created with its parents when missing; the
// application-data folder itself when that fails. Always with a trailing separator.
std::string getAppDataSubFolder(std::string_view Asub);
// The current folder with a trailing "/"; empty when it cannot be determined.
std::string getCurrentFolder();
// Appends "/" (or "\" for a Windows path) unless Apath is empty or ends with a separator.
std::string includeBackslash(std::string_view Apath);

std::string getFileName(std::string_view Aname);
std::string getFileExt(std::string_view Aname);
std::string changeFileExt(std::string_view Aname, std::string_view Aext);
std::string removeFileExt(std::string_view Aname);
// The folder part including its trailing separator; empty without one.
std::string getFilePath(std::string_view Aname);
// The absolute path: relative paths are taken from the current folder, "." and ".."
// pieces are resolved ("/.." stays "/"), doubled separators dropped.
std::string getFullFileName(std::string_view Aname);
std::string getFullFilePath(std::string_view Aname);
// Apath relative to the folder Abase, with ".." steps where needed; empty when both name
// the same folder; Apath unchanged when the two lie on different drives.
std::string getRelativePath(std::string_view Apath, std::string_view Abase);
std::string getRelativeFileName(std::string_view Apath);
// Trimmed, with each character that is unsafe in a file name (and the blank) made "_".
std::string makeValidFileName(std::string_view Atext);
// True when Aext equals, ignoring ASCII case, an entry of the ";"-separated list (an
// entry's leading "*" removed, so "*.xyz" matches ".XYZ").
bool isInExtensionList(std::string_view Aext, std::string_view Alist);

// --- character and quote editing -------------------------------------------------------
// Only the ASCII letters a-z change.
std::string upperCaseText(std::string_view Atext);
std::string trimUpperCase(std::string_view Atext);
// Blanks are every character up to and including the space (control characters too).
std::string_view trimView(std::string_view Atext);
std::string trimName(std::string_view Atext);
// While the text begins and ends with Aq (two separate characters), removes both ends.
bool stripQuotes(std::string& Atext, char Aq);
bool stripQuotesOnce(std::string& Atext, char Aq);
std::string getUnquoted(std::string_view Atext, char Aq);
bool stripBrackets(std::string& Atext, char Aopen, char Aclose);
// Puts Aq around a non-empty file name with an extension that does not begin with Aq and
// contains neither "(" nor the two characters "\n".
bool quoteFileName(std::string& Atext, char Aq);
// Keeps what follows the first ":".
bool cutAfterColon(std::string& Atext);
bool deleteChar(std::string& Atext, char Ach);
bool deleteChars(std::string& Atext, std::string_view Aset);
bool trimLeftChars(std::string& Atext, std::string_view Aset);
bool trimRightChars(std::string& Atext, std::string_view Aset);
bool replaceChar(std::string& Atext, char Aa, char Ab);
// Every Ach becomes Arepl; the inserted text is not scanned again.
bool replaceCharByText(std::string& Atext, char Ach, std::string_view Arepl);
// While Afind occurs, its first occurrence becomes Ach (so replacements can form new
// occurrences that are replaced too).
bool replaceTextByChar(std::string& Atext, std::string_view Afind, char Ach);
// While Afind occurs, its first occurrence becomes Arepl. When Arepl contains Afind that
// would never end; then every occurrence is replaced once instead.
bool replaceText(std::string& Atext, std::string_view Afind, std::string_view Arepl);
std::string padLeft(std::string_view Atext, int Alen, char Ach);
// The first Acount characters of a UTF-8 text; a sequence is never split.
std::string cutCharacters(std::string_view Atext, size_t Acount);

// --- tokens and lists -----------------------------------------------------------------
// The byte at 1-based Ai; 0 outside 1..length.
char getCharAt(std::string_view Atext, int Ai);
// Cuts the first field off Atext and returns it; Atext keeps the remainder after the
// delimiter, or ends empty when there was none. The int forms take a delimiter code.
std::string cutToken(std::string& Atext, char Ach);
std::string cutToken(std::string& Atext, int Acode);
std::string cutTokenTrim(std::string& Atext, char Ach);
std::string cutTokenTrim(std::string& Atext, int Acode);
// Delimiters inside quoted or bracketed stretches do not count.
std::string cutTokenQuoted(std::string& Atext, char Ach);
std::string cutTokenQuoted(std::string& Atext, int Acode);
// Trims Atext, cuts at the first tab, blank or "," outside quotes and brackets, removes
// one pair of double quotes around the word and trims it.
std::string cutFirstWord(std::string& Atext);
// The An-th part (0-based) between delimiters; empty below 0 or beyond the last part.
std::string getToken(std::string_view Atext, int An, char Ach);
std::string getToken(std::string_view Atext, int An, int Acode);
// The same with delimiters inside double or single quotes ignored.
std::string getTokenQuoted(std::string_view Atext, int An, char Ach);
std::string getTokenQuoted(std::string_view Atext, int An, int Acode);
// 0-based index of the first part equal to Aitem; -1 when none.
int getTokenIndex(std::string_view Alist, std::string_view Aitem, char Ach);
std::string joinTokens(std::string_view Aa, std::string_view Ab, int Acode, bool AkeepEmpty);
void appendToken(std::string_view Aitem, std::string& Alist, int Acode);
void appendTokenBlank(std::string_view Aitem, std::string& Alist, int Acode);
// 1-based position of Afind at or after Astart (below 1 counts as 1); 0 when absent.
int posFrom(std::string_view Afind, std::string_view Atext, int Astart);
// The same, skipping occurrences inside double- or single-quoted stretches.
int posFromUnquoted(std::string_view Afind, std::string_view Atext, int Astart);

// --- GUID texts, string kinds, versions --------------------------------------------------
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case; without braces when asked.
std::string guidToStr(const TGUID& Aguid, bool Abraces = true);
// The 32 hexadecimal digits alone.
std::string guidToPlainStr(const TGUID& Aguid);
// Reads 38 (braces and dashes), 36 (dashes), 34 (braces, no dashes) and 32 (digits)
// character forms, and the 22-character Base64 form through the registered decoder.
// Anything else gives the nil GUID.
TGUID strToGuid(std::string_view Atext);
// The decoder of the engine's 22-character Base64 GUID texts; the engine layer registers
// it (core cannot reach the engine). Without one such texts give the nil GUID.
using TBase64GuidDecoder = bool (*)(std::string_view Atext, TGUID& Aguid);
void setBase64GuidDecoder(TBase64GuidDecoder Adecoder);
// The GUID in an object name: the part between the first and second "_" (or the whole
// name without "_") must be 32 hexadecimal digits; else the nil GUID.
TGUID nameToGuid(std::string_view Aname);

// 8-bit strings in the system's ANSI code page and UTF-8 texts.
std::string ansiToString(std::string_view Aansi);
std::string stringToAnsi(std::string_view Atext);
// A resource id: 8-bit text in the system code page, at most this many bytes.
inline constexpr size_t RESOURCE_ID_MAX = 128;
// Short strings are 8-bit strings of at most 255 bytes.
std::string shortToString(std::string_view Ashort);
std::string stringToShort(std::string_view Atext);
// A zero-terminated copy for C interfaces, and its release.
std::unique_ptr<char[]> strAllocCopy(std::string_view Atext);
std::unique_ptr<char[]> newPChar(std::string_view Atext);
void disposePChar(std::unique_ptr<char[]>& Ap);

// Compares the first three "."-separated parts as integers (missing or non-numeric: 0):
// true when Ab is lower than Aa at the first part that differs.
bool isOlderVersion(std::string_view Aa, std::string_view Ab);

} // namespace vx
