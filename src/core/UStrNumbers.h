#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// Declared here only, so that the point units may use the number texts themselves.
struct TFloat2d;
struct TFloat3d;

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
// The same for 64-bit integers; hexadecimal texts of up to 64 bits read back what
// int64ToHex writes.
bool tryStrToInt64(std::string_view Atext, int64_t& Avalue);

// Typed input of the property grid: a plain number, or a sum of terms that may each carry
// one factor ("2*1.5+4"). Bracketed terms are evaluated as sums of their own. A sum whose
// value leaves the range of a double is refused like any other invalid text.
bool tryEvaluate(std::string_view Atext, double& Avalue);
bool tryEvaluateSum(std::string_view Atext, double& Avalue);
// Cuts the next term off Aparam, up to the first "+" or "-" outside quotes and brackets;
// Asymbol receives that sign (0 when the term ran to the end). The term is trimmed.
void cutSumTerm(std::string& Aparam, std::string& Apart, char& Asymbol);
// Splits a leading factor "f*" off Aparam; Afactor is 1 without one, 0 when it is no number.
void cutFactor(std::string& Aparam, double& Afactor);

// --- writing numbers ---------------------------------------------------------------
// At most 15 significant digits and Adigits decimals, trailing zeros and a trailing
// separator removed; exponent form ("1.5E+16") beyond 15 integer digits. Values beyond
// +-1.7e308 are written "inf" (negative) and "sup" (positive); not-a-number is "nan".
std::string floatToStr(double Ax, int Adigits = 8);
// The same with exactly Adigits decimals and no trimming; "sub" instead of "sup".
std::string floatToStrFixed(double Ax, int Adigits);
// Station text: kilometres "+" metres ("1+234.500"); Amark puts "@" in front.
std::string stationToStr(double Ax, bool Amark, int Adigits);
// Two decimals, blanks between groups of three digits, then a blank and the unit.
std::string floatToStrGrouped(double Ax, std::string_view Aunit);
void insertThousandsBlanks(std::string& Atext);

// x and y (and z) by floatToStr, joined by ", ".
std::string float2dToStr(const TFloat2d& Ap, int Adigits = 8);
std::string float3dToStr(const TFloat3d& Ap, int Adigits = 8);
// Both ends as stations with three decimals, joined by " - "; read back by strToRange.
std::string rangeToStr(const TFloat2d& Ar);
std::string rangeToStr2(double Aa, double Ab);
// Splits at " - " (so that negative ends keep their sign), else at the first "-".
TFloat2d strToRange(std::string_view Atext);

std::string intToStr(int64_t Ai);
std::string int32ToStr(int32_t Ai);
std::string intToStrPadded(int64_t Ai, int Alen, char Ach);
// "$" and upper-case hexadecimal digits of the two's complement, at least Adigits of them.
std::string intToHex(int32_t Ai, int Adigits);
std::string int64ToHex(int64_t Ai, int Adigits);
std::string boolToStr(bool Ab);
// True exactly for "true", "TRUE", "ja", "JA" and "X".
bool strToBool(std::string_view Atext);

// --- dates and times -------------------------------------------------------------------
// A date-time is a count of days since 1899-12-30 whose fraction is the time of day. Before
// that day the integer part counts backwards while the fraction still runs forwards
// (-1.25 is 1899-12-29 06:00). Valid dates lie in the years 1 to 9999; texts of values
// outside them (or not finite) are empty.

bool tryEncodeDate(int Ayear, int Amonth, int Aday, double& Adate);
bool tryEncodeTime(int Ahour, int Aminute, int Asecond, int Amillisecond, double& Atime);
// Adds a time of day to a date, forwards also before 1899-12-30.
double combineDateTime(double Adate, double Atime);
// Splits a date-time rounded to the millisecond; false (and all zero) when invalid.
bool decodeDateTime(double Adt, int& Ayear, int& Amonth, int& Aday, int& Ahour, int& Aminute, int& Asecond,
                    int& Amillisecond);

// Year (4 digits), month, day (2 each) with Asep between them; the program uses ".".
std::string dateToStr(double Adt, char Asep = '.');
std::string dateToStrDMY(double Adt, char Asep = '.');
// Year, month, day separated by "." when the text has one, else by "/"; years 1 to 99 mean
// 2001 to 2099; an invalid date gives 2000-01-01.
double strToDate(std::string_view Atext);
double strToDateDMY(std::string_view Atext);
// Hours and minutes with Asep between them; with Aseconds "." and the seconds; with both
// flags also "," and the milliseconds (at least 2 digits).
std::string timeToStr(double Adt, bool Aseconds, bool Amilliseconds, char Asep = ':');
// Hours before ":", minutes before ".", seconds before ",", then milliseconds; missing
// parts are 0; an invalid time gives 0.
double strToTime(std::string_view Atext);
// The date, and when the time of day exceeds 0.001 days the delimiter of Acode, a blank
// (unless the delimiter is the blank) and hours:minutes.
std::string dateTimeToStr(double Adt, int Acode);
std::string dateTimeToStrDMY(double Adt, int Acode);
double strToDateTime(std::string_view Atext, int Acode);
double strToDateTimeDMY(std::string_view Atext, int Acode);
// The start, and " - " and the end when the range is wider than 0.001 days.
std::string dateTimeRangeToStr(const TFloat2d& Ar, int Acode);
std::string dateTimeRangeToStrDMY(const TFloat2d& Ar, int Acode);
// Both ends split at "-" and read with the delimiter ","; an empty end repeats the start.
TFloat2d strToDateTimeRange(std::string_view Atext);
TFloat2d strToDateTimeRangeDMY(std::string_view Atext);
// "yyyymmdd_hhmm", usable in a file name.
std::string dateTimeToFileText(double Adt);

} // namespace vx
