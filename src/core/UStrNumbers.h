#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// Number texts in the program's own fixed format, independent of the user's locale.
//
// The decimal and column separators are program-wide settings. They are kept per thread
// (every thread starts with "." and ","), so a worker thread that formats numbers never
// sees a half-finished switch made by another thread; a thread that selects a card-file
// layout changes them for itself.

// The characters every number reader accepts as decimal separator.
inline constexpr std::string_view ACCEPTED_DECIMAL_SEPARATORS = ",.";

char getDecimalSeparator();
void setDecimalSeparator(char Asep);
char getColumnSeparator();
void setColumnSeparator(char Asep);
// The card-file layout "8000" writes numbers with "," and columns with ";"; every other
// layout uses "." and ",".
void selectCardFileLayout(std::string_view Aversion);

// --- reading numbers ---------------------------------------------------------------
// An empty text is 0 and valid. Blanks around the number and an exponent are allowed;
// "," and "." both count as decimal separator. Anything else (two separators, letters,
// "inf", "nan", a value beyond the range of a double) gives 0 and false.
bool tryStrToFloat(std::string_view Atext, double& Avalue);
double strToFloat(std::string_view Atext);
// Ignores one leading "!" (a marked value).
double strToFloatSkipMark(std::string_view Atext);
// Reads station texts such as "1+234.5": every "+" is dropped first.
bool tryStrToFloatNoPlus(std::string_view Atext, double& Avalue);
double strToFloatNoPlus(std::string_view Atext);

// Decimal with optional sign, or hexadecimal after "$" or "0x" (up to 32 bits, so that
// intToHex of a negative number reads back). Empty is 0 and valid; invalid or out of
// range gives 0 and false.
bool tryStrToInt(std::string_view Atext, int32_t& Avalue);
int32_t strToInt(std::string_view Atext);

// Typed input of the property grid: a plain number, or a sum of terms that may each carry
// one factor ("2*1.5+4"). Bracketed terms are evaluated as sums of their own.
bool tryEvaluate(std::string_view Atext, double& Avalue);
bool tryEvaluateSum(std::string_view Atext, double& Avalue);
// Cuts the next term off Aparam, up to the first "+" or "-" outside quotes and brackets;
// Asymbol receives that sign (0 when the term ran to the end). The term is trimmed.
void cutSumTerm(std::string& Aparam, std::string& Apart, char& Asymbol);
// Splits a leading factor "f*" off Aparam; Afactor is 1 without one, 0 when it is no number.
void cutFactor(std::string& Aparam, double& Afactor);

// --- writing numbers ---------------------------------------------------------------
// At most 15 significant digits and Adigits decimals, trailing zeros and a trailing
// separator removed; exponent form ("1.5E+16") beyond 15 integer digits. "inf" at or
// below -1.7e308, "sup" at or above 1.7e308, "nan" for not-a-number.
std::string floatToStr(double Ax, int Adigits = 8);
// The same with exactly Adigits decimals and no trimming; "sub" instead of "sup".
std::string floatToStrFixed(double Ax, int Adigits);
// Station text: kilometres "+" metres ("1+234.500"); Amark puts "@" in front.
std::string stationToStr(double Ax, bool Amark, int Adigits);
// Two decimals, blanks between groups of three digits, then a blank and the unit.
std::string floatToStrGrouped(double Ax, std::string_view Aunit);
void insertThousandsBlanks(std::string& Atext);

std::string intToStr(int64_t Ai);
std::string int32ToStr(int32_t Ai);
std::string intToStrPadded(int64_t Ai, int Alen, char Ach);
// "$" and upper-case hexadecimal digits of the two's complement, at least Adigits of them.
std::string intToHex(int32_t Ai, int Adigits);
std::string int64ToHex(int64_t Ai, int Adigits);
std::string boolToStr(bool Ab);
// True exactly for "true", "TRUE", "ja", "JA" and "X".
bool strToBool(std::string_view Atext);

} // namespace vx
