#include "core/UStrNumbers.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>

#include "core/UStrUtils.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"

namespace vx {

namespace {

thread_local char t_decimalSeparator = '.';
thread_local char t_columnSeparator = ',';

constexpr double VALID_LIMIT = 1.7e308;
constexpr int SIGNIFICANT_DIGITS = 15;
// More decimals than this carry no information in a double; the cap keeps buffers bounded.
constexpr int MAX_DECIMALS = 18;
// Nesting depth of brackets in a sum beyond which the text is refused rather than
// risking the stack on hostile input.
constexpr int MAX_SUM_DEPTH = 64;

bool isDigit(char Ach) {
    return Ach >= '0' && Ach <= '9';
}

bool isAllOf(std::string_view Atext, std::string_view Aset) {
    return Atext.find_first_not_of(Aset) == std::string_view::npos;
}

// The decimal conversion rounds exact halves to even; the program's texts round them away
// from zero (0.125 -> "0.13"). Rounding at Adecimals ties exactly when the value times
// 2^(Adecimals+1) is an odd integer; rounding to tens, hundreds, ... (negative Adecimals,
// in exponent form) when the remainder is half the step.
bool isHalfway(double Aabs, int Adecimals) {
    if (Adecimals < 0) {
        // A tie needs the odd multiple of 5^k in 53 bits: k stays far below 22, where the
        // powers of ten are still exact doubles.
        if (Adecimals < -22)
            return false;
        double step = 1.0;
        for (int i = 0; i < -Adecimals; ++i)
            step *= 10.0;
        return std::fmod(Aabs, step) == step / 2;
    }
    if (Adecimals > 1100)
        return false;
    const double y = std::ldexp(Aabs, Adecimals + 1);
    return y < 9007199254740992.0 && y == std::floor(y) && std::fmod(y, 2.0) == 1.0;
}

// Decimal exponent of Aabs after rounding to 15 significant digits, with that text.
int scientific(double Aabs, char (&Abuf)[40], std::string_view& Atext) {
    const auto r =
        std::to_chars(Abuf, Abuf + sizeof(Abuf), Aabs, std::chars_format::scientific, SIGNIFICANT_DIGITS - 1);
    Atext = std::string_view(Abuf, r.ptr - Abuf);
    const size_t ePos = Atext.find('e');
    int exponent = 0;
    std::from_chars(Atext.data() + ePos + 1 + (Atext[ePos + 1] == '+'), Atext.data() + Atext.size(),
                    exponent);
    return exponent;
}

bool isDecimalMark(char Ach) {
    return ACCEPTED_DECIMAL_SEPARATORS.find(Ach) != std::string_view::npos || Ach == t_decimalSeparator;
}

// Checks the shape [sign] digits [mark digits] [e [sign] digits] with at least one mantissa
// digit and copies it into Aout with "." as the mark and without a leading "+", ready for
// std::from_chars (which knows neither a "+" nor "inf"/"nan" filtering on its own).
bool normaliseNumber(std::string_view Atext, std::string& Aout) {
    Aout.clear();
    size_t i = 0;
    const size_t n = Atext.size();
    if (i < n && (Atext[i] == '+' || Atext[i] == '-')) {
        if (Atext[i] == '-')
            Aout += '-';
        ++i;
    }
    size_t mantissaDigits = 0;
    while (i < n && isDigit(Atext[i])) {
        Aout += Atext[i++];
        ++mantissaDigits;
    }
    if (i < n && isDecimalMark(Atext[i])) {
        Aout += '.';
        ++i;
        while (i < n && isDigit(Atext[i])) {
            Aout += Atext[i++];
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return false;
    if (i < n && (Atext[i] == 'e' || Atext[i] == 'E')) {
        Aout += 'e';
        ++i;
        if (i < n && (Atext[i] == '+' || Atext[i] == '-'))
            Aout += Atext[i++];
        size_t expDigits = 0;
        while (i < n && isDigit(Atext[i])) {
            Aout += Atext[i++];
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    return i == n;
}

// Number text with '.' as the mark; exponent form when more than 15 digits stand before it.
std::string formatNumber(double Ax, int Adigits) {
    const int digits = std::clamp(Adigits, 0, MAX_DECIMALS);
    double ax = std::fabs(Ax);
    char sci[40];
    std::string_view sciText;
    int exponent = scientific(ax, sci, sciText);
    const int roundingDecimals =
        exponent + 1 + digits <= SIGNIFICANT_DIGITS ? digits : SIGNIFICANT_DIGITS - 1 - exponent;
    if (isHalfway(ax, roundingDecimals)) {
        // The next double lies above the half, far below the next rounding step.
        ax = std::nextafter(ax, std::numeric_limits<double>::infinity());
        exponent = scientific(ax, sci, sciText);
    }
    const size_t ePos = sciText.find('e');

    std::string out;
    if (exponent >= SIGNIFICANT_DIGITS) {
        out.assign(sciText.substr(0, ePos));
        out += 'E';
        out += sciText.substr(ePos + 1);
    } else if (exponent + 1 + digits <= SIGNIFICANT_DIGITS) {
        // Rounding at the requested decimal lies within the 15 significant digits.
        char fixed[64];
        const auto r = std::to_chars(fixed, fixed + sizeof(fixed), ax, std::chars_format::fixed, digits);
        out.assign(fixed, r.ptr);
    } else {
        // Round to 15 significant digits and pad the missing decimals with zeros.
        std::string mant;
        mant += sciText[0];
        mant += sciText.substr(2, ePos - 2);
        if (exponent >= 0) {
            out = mant.substr(0, exponent + 1);
            out += '.';
            out += mant.substr(exponent + 1);
        } else {
            out = "0.";
            out.append(-exponent - 1, '0');
            out += mant;
        }
        const size_t decimals = out.size() - out.find('.') - 1;
        out.append(digits - decimals, '0');
    }
    const bool nonZero = out.find_first_of("123456789") < out.find('E');
    if (std::signbit(Ax) && nonZero)
        out.insert(out.begin(), '-');
    std::replace(out.begin(), out.end(), '.', t_decimalSeparator);
    return out;
}

// The text of a value that is no valid number: "nan", "inf" at or below -1.7e308 and
// Aabove at or above 1.7e308; nullptr for every valid value.
const char* unwritableText(double Ax, const char* Aabove) {
    if (std::isnan(Ax))
        return "nan";
    if (Ax <= -VALID_LIMIT)
        return "inf";
    return Ax >= VALID_LIMIT ? Aabove : nullptr;
}

// Drops trailing zeros of the fraction and then a separator left at the end; in exponent
// form only the mantissa is trimmed.
void trimFraction(std::string& Atext) {
    const size_t sep = Atext.find(t_decimalSeparator);
    if (sep == std::string::npos)
        return;
    const size_t ePos = Atext.find('E');
    const size_t end = ePos == std::string::npos ? Atext.size() : ePos;
    size_t cut = end;
    while (cut > sep + 1 && Atext[cut - 1] == '0')
        --cut;
    if (cut == sep + 1)
        cut = sep;
    Atext.erase(cut, end - cut);
}

// Position of the character that closes the stretch opened at Atext[Astart], or npos.
size_t closingPos(std::string_view Atext, size_t Astart) {
    TStretchTracker stretches(true, true);
    for (size_t i = Astart; i < Atext.size(); ++i) {
        stretches.isOutside(Atext[i]);
        if (stretches.isEmpty())
            return i;
    }
    return std::string_view::npos;
}

// The next term of Aparam up to the first "+" or "-" outside quotes and brackets, trimmed,
// and that sign (0 at the end); Aparam keeps what follows. Views, so that a long sum is
// taken apart in one pass.
char cutSumTermView(std::string_view& Aparam, std::string_view& Apart) {
    // Round and square brackets nest; inside quotes they are ordinary characters.
    TStretchTracker stretches(true, true);
    for (size_t i = 0; i < Aparam.size(); ++i) {
        const char c = Aparam[i];
        if (stretches.isOutside(c) && (c == '+' || c == '-')) {
            Apart = trimView(Aparam.substr(0, i));
            Aparam.remove_prefix(i + 1);
            return c;
        }
    }
    Apart = trimView(Aparam);
    Aparam = {};
    return 0;
}

// The factor in front of the first "*" (0 when it is no number; 1 without a "*"); Aterm
// keeps the trimmed rest.
double cutFactorView(std::string_view& Aterm) {
    const size_t star = Aterm.find('*');
    if (star == std::string_view::npos)
        return 1.0;
    double factor = 0.0;
    tryStrToFloat(Aterm.substr(0, star), factor);
    Aterm = trimView(Aterm.substr(star + 1));
    return factor;
}

bool evaluate(std::string_view Atext, double& Avalue, int Adepth);

bool evaluateSum(std::string_view Atext, double& Avalue, int Adepth) {
    Avalue = 0.0;
    if (Adepth > MAX_SUM_DEPTH)
        return false;
    if (Atext.empty())
        return true;
    const std::string_view whole = trimView(Atext);
    std::string_view rest = Atext;
    double total = 0.0;
    char sign = 0;
    bool first = true;
    if (Atext[0] == '-' || Atext[0] == '+') {
        // A leading sign applies to a first term of 0.
        sign = Atext[0];
        rest.remove_prefix(1);
        first = false;
    }
    while (first || !rest.empty()) {
        std::string_view term;
        const char nextSign = cutSumTermView(rest, term);
        double value = 0.0;
        bool ok;
        if (!term.empty() && term[0] == '(' && closingPos(term, 0) == term.size() - 1) {
            ok = evaluateSum(term.substr(1, term.size() - 2), value, Adepth + 1);
        } else {
            const double factor = cutFactorView(term);
            // A term that is still the whole text would lead back here without end: only
            // a plain number can be read from it.
            if (term == whole)
                ok = isAllOf(term, "0123456789,.") && tryStrToFloat(term, value);
            else
                ok = evaluate(term, value, Adepth + 1);
            value *= factor;
        }
        if (!ok)
            return false;
        if (first)
            total = value;
        else if (sign == '-')
            total -= value;
        else
            total += value;
        first = false;
        sign = nextSign;
        if (sign == 0)
            break;
    }
    // Terms near the limit of a double can add up to infinity (or infinity minus itself):
    // no number the caller could store.
    if (!std::isfinite(total))
        return false;
    Avalue = total;
    return true;
}

bool evaluate(std::string_view Atext, double& Avalue, int Adepth) {
    if (isAllOf(Atext, "0123456789,."))
        return tryStrToFloat(Atext, Avalue);
    if (Atext.find_first_of("()+-") != std::string_view::npos)
        return evaluateSum(Atext, Avalue, Adepth);
    Avalue = 0.0;
    return false;
}

// Takes an integer text apart: blanks around it, an optional sign, then decimal digits or
// hexadecimal ones after "$" or "0x". False when anything else is left or the digits do not
// fit 64 bits.
bool readInteger(std::string_view Atext, bool& Anegative, bool& Ahex, uint64_t& Amagnitude) {
    std::string_view s = trimView(Atext);
    Anegative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        Anegative = s[0] == '-';
        s.remove_prefix(1);
    }
    Ahex = false;
    if (!s.empty() && s[0] == '$') {
        Ahex = true;
        s.remove_prefix(1);
    } else if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        Ahex = true;
        s.remove_prefix(2);
    }
    // from_chars of an unsigned type takes no sign of its own, so "--1" and "$-1" fail here.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), Amagnitude, Ahex ? 16 : 10);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::string withoutPlus(std::string_view Atext) {
    std::string s(Atext);
    std::erase(s, '+');
    return s;
}

} // namespace

char getDecimalSeparator() {
    return t_decimalSeparator;
}
void setDecimalSeparator(char Asep) {
    t_decimalSeparator = Asep;
}
char getColumnSeparator() {
    return t_columnSeparator;
}
void setColumnSeparator(char Asep) {
    t_columnSeparator = Asep;
}

void selectCardFileLayout(std::string_view Aversion) {
    const bool layout8000 = Aversion == "8000";
    t_decimalSeparator = layout8000 ? ',' : '.';
    t_columnSeparator = layout8000 ? ';' : ',';
}

bool tryStrToFloat(std::string_view Atext, double& Avalue) {
    Avalue = 0.0;
    if (Atext.empty())
        return true;
    std::string norm;
    if (!normaliseNumber(trimView(Atext), norm))
        return false;
    double v = 0.0;
    const auto r = std::from_chars(norm.data(), norm.data() + norm.size(), v);
    if (r.ec != std::errc() || r.ptr != norm.data() + norm.size())
        return false;
    Avalue = v;
    return true;
}

double strToFloat(std::string_view Atext) {
    double v;
    tryStrToFloat(Atext, v);
    return v;
}

double strToFloatSkipMark(std::string_view Atext) {
    if (!Atext.empty() && Atext[0] == '!')
        Atext.remove_prefix(1);
    return strToFloat(Atext);
}

bool tryStrToFloatNoPlus(std::string_view Atext, double& Avalue) {
    return tryStrToFloat(withoutPlus(Atext), Avalue);
}

double strToFloatNoPlus(std::string_view Atext) {
    return strToFloat(withoutPlus(Atext));
}

namespace {
// An integer text into a signed integer of type T: decimal texts must fit T, hexadecimal
// ones may use all its bits (they carry the two's complement, as they are written).
template <class T>
bool tryStrToIntOf(std::string_view Atext, T& Avalue) {
    using U = std::make_unsigned_t<T>;
    Avalue = 0;
    bool negative = false;
    bool hex = false;
    uint64_t magnitude = 0;
    if (Atext.empty())
        return true;
    if (!readInteger(Atext, negative, hex, magnitude))
        return false;
    const uint64_t limit =
        hex ? std::numeric_limits<U>::max() : uint64_t(std::numeric_limits<T>::max()) + (negative ? 1 : 0);
    if (magnitude > limit)
        return false;
    const auto bits = static_cast<U>(magnitude);
    Avalue = static_cast<T>(negative ? static_cast<U>(U{0} - bits) : bits);
    return true;
}
} // namespace

bool tryStrToInt(std::string_view Atext, int32_t& Avalue) {
    return tryStrToIntOf(Atext, Avalue);
}

bool tryStrToInt64(std::string_view Atext, int64_t& Avalue) {
    return tryStrToIntOf(Atext, Avalue);
}

int32_t strToInt(std::string_view Atext) {
    int32_t v;
    tryStrToInt(Atext, v);
    return v;
}

void cutSumTerm(std::string& Aparam, std::string& Apart, char& Asymbol) {
    std::string_view rest(Aparam);
    std::string_view part;
    Asymbol = cutSumTermView(rest, part);
    Apart = std::string(part);
    Aparam.erase(0, Aparam.size() - rest.size());
}

void cutFactor(std::string& Aparam, double& Afactor) {
    std::string_view term(Aparam);
    Afactor = cutFactorView(term);
    Aparam = std::string(term);
}

bool tryEvaluate(std::string_view Atext, double& Avalue) {
    return evaluate(Atext, Avalue, 0);
}

bool tryEvaluateSum(std::string_view Atext, double& Avalue) {
    return evaluateSum(Atext, Avalue, 0);
}

std::string floatToStr(double Ax, int Adigits) {
    if (const char* text = unwritableText(Ax, "sup"))
        return text;
    std::string s = formatNumber(Ax, Adigits);
    trimFraction(s);
    return s;
}

std::string floatToStrFixed(double Ax, int Adigits) {
    if (const char* text = unwritableText(Ax, "sub"))
        return text;
    return formatNumber(Ax, Adigits);
}

std::string stationToStr(double Ax, bool Amark, int Adigits) {
    const double ax = std::fabs(Ax);
    std::string s;
    const char sep = t_decimalSeparator;
    if (Adigits <= 0) {
        s = floatToStr(ax, 0);
        if (s.find('E') == std::string::npos && isAllOf(s, "0123456789")) {
            if (s.size() < 5)
                s.insert(0, 5 - s.size(), '0');
            s.insert(s.size() - 3, 1, '+');
        }
    } else {
        s = floatToStrFixed(ax, Adigits);
        const size_t sepPos = s.find(sep);
        // Exponent forms and the texts of invalid values are left as they are: cutting
        // their decimals would change the value they show.
        if (s.find('E') == std::string::npos && sepPos != std::string::npos) {
            if (sepPos < 4)
                s.insert(0, 4 - sepPos, '0');
            const size_t sepNow = s.find(sep);
            s.insert(sepNow - 3, 1, '+');
            const size_t sepAfter = sepNow + 1;
            if ((Adigits == 2 && s.compare(sepAfter, 3, std::string{sep} + "00") == 0) ||
                (Adigits == 3 && s.compare(sepAfter, 4, std::string{sep} + "000") == 0))
                s.erase(sepAfter);
        }
    }
    // A value that rounds to zero shows no sign.
    if (Ax < 0 && s.find_first_of("123456789") != std::string::npos)
        s.insert(s.begin(), '-');
    if (Amark)
        s.insert(s.begin(), '@');
    return s;
}

void insertThousandsBlanks(std::string& Atext) {
    size_t end = Atext.find(t_decimalSeparator);
    if (end == std::string::npos)
        end = Atext.size();
    const size_t start = !Atext.empty() && Atext[0] == '-' ? 1 : 0;
    for (size_t i = end; i >= start + 4; i -= 3)
        Atext.insert(i - 3, 1, ' ');
}

std::string floatToStrGrouped(double Ax, std::string_view Aunit) {
    std::string s = floatToStrFixed(Ax, 2);
    insertThousandsBlanks(s);
    s += ' ';
    s += Aunit;
    return s;
}

std::string float2dToStr(const TFloat2d& Ap, int Adigits) {
    return floatToStr(Ap.x, Adigits) + ", " + floatToStr(Ap.y, Adigits);
}

std::string float3dToStr(const TFloat3d& Ap, int Adigits) {
    return floatToStr(Ap.x, Adigits) + ", " + floatToStr(Ap.y, Adigits) + ", " + floatToStr(Ap.z, Adigits);
}

std::string rangeToStr(const TFloat2d& Ar) {
    return rangeToStr2(Ar.x, Ar.y);
}

std::string rangeToStr2(double Aa, double Ab) {
    return stationToStr(Aa, false, 3) + " - " + stationToStr(Ab, false, 3);
}

TFloat2d strToRange(std::string_view Atext) {
    // The writer joins the ends with " - "; splitting there keeps the sign of a negative
    // station ("-0+012.500 - 0+099"). Texts without it are split at their "-".
    std::string first;
    std::string second;
    if (const size_t joint = Atext.find(" - "); joint != std::string_view::npos) {
        first = Atext.substr(0, joint);
        const std::string_view rest = Atext.substr(joint + 3);
        second = rest.substr(0, rest.find(" - "));
    } else {
        first = getToken(Atext, 0, '-');
        second = getToken(Atext, 1, '-');
    }
    TFloat2d r{};
    r.x = strToFloatNoPlus(trimView(first));
    r.y = strToFloatNoPlus(trimView(second));
    return r;
}

std::string intToStr(int64_t Ai) {
    return std::to_string(Ai);
}

std::string int32ToStr(int32_t Ai) {
    return std::to_string(Ai);
}

std::string intToStrPadded(int64_t Ai, int Alen, char Ach) {
    std::string s = std::to_string(Ai);
    if (Alen > 0 && s.size() < static_cast<size_t>(Alen))
        s.insert(0, Alen - s.size(), Ach);
    return s;
}

namespace {
std::string hexText(uint64_t Abits, int Adigits) {
    char buf[17];
    const auto r = std::to_chars(buf, buf + sizeof(buf), Abits, 16);
    std::string digits(buf, r.ptr);
    std::transform(digits.begin(), digits.end(), digits.begin(),
                   [](char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c; });
    const size_t want = static_cast<size_t>(std::clamp(Adigits, 0, 16));
    if (digits.size() < want)
        digits.insert(0, want - digits.size(), '0');
    return "$" + digits;
}
} // namespace

std::string intToHex(int32_t Ai, int Adigits) {
    return hexText(static_cast<uint32_t>(Ai), Adigits);
}

std::string int64ToHex(int64_t Ai, int Adigits) {
    return hexText(static_cast<uint64_t>(Ai), Adigits);
}

std::string boolToStr(bool Ab) {
    return Ab ? "true" : "false";
}

bool strToBool(std::string_view Atext) {
    return Atext == "true" || Atext == "TRUE" || Atext == "ja" || Atext == "JA" || Atext == "X";
}

// --- dates and times -------------------------------------------------------------------

namespace {

using namespace std::chrono;

constexpr sys_days DATE_EPOCH = sys_days(year(1899) / December / 30);
constexpr int64_t MS_PER_DAY = 86400000;
constexpr double FIRST_VALID_DAY = -693593.0; // 0001-01-01
constexpr double LAST_VALID_DAY = 2958465.0;  // 9999-12-31
constexpr double TIME_SHOWN = 0.001;          // a time of day shorter than this is not written

struct TDateParts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

bool decode(double Adt, TDateParts& Aparts) {
    Aparts = {};
    if (!std::isfinite(Adt) || Adt < FIRST_VALID_DAY - 1.0 || Adt > LAST_VALID_DAY + 1.0)
        return false;
    int64_t days = static_cast<int64_t>(std::trunc(Adt));
    int64_t ms = std::llround(std::fabs(Adt - static_cast<double>(days)) * MS_PER_DAY);
    if (ms >= MS_PER_DAY) {
        // Rounded up to the next midnight; the day still runs forwards before the epoch.
        ms -= MS_PER_DAY;
        ++days;
    }
    const year_month_day ymd(DATE_EPOCH + std::chrono::days(days));
    const int y = static_cast<int>(ymd.year());
    if (y < 1 || y > 9999)
        return false;
    Aparts.year = y;
    Aparts.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    Aparts.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    Aparts.hour = static_cast<int>(ms / 3600000);
    Aparts.minute = static_cast<int>(ms / 60000 % 60);
    Aparts.second = static_cast<int>(ms / 1000 % 60);
    Aparts.millisecond = static_cast<int>(ms % 1000);
    return true;
}

std::string twoDigits(int Avalue) {
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%02d", Avalue);
    return buf;
}

std::string fourDigits(int Avalue) {
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%04d", Avalue);
    return buf;
}

// Year, month and day at the token positions given; 2000-01-01 when they make no date.
double readDate(std::string_view Atext, int AyearAt, int AmonthAt, int AdayAt) {
    const char sep = containsChar(Atext, '.') ? '.' : '/';
    int32_t y = 0;
    int32_t m = 0;
    int32_t d = 0;
    double date = 0.0;
    if (tryStrToInt(getToken(Atext, AyearAt, sep), y) && tryStrToInt(getToken(Atext, AmonthAt, sep), m) &&
        tryStrToInt(getToken(Atext, AdayAt, sep), d) &&
        tryEncodeDate(y >= 1 && y <= 99 ? y + 2000 : y, m, d, date))
        return date;
    tryEncodeDate(2000, 1, 1, date);
    return date;
}

std::string writeDateTime(double Adt, int Acode, bool Admy) {
    std::string s = Admy ? dateToStrDMY(Adt, '.') : dateToStr(Adt, '.');
    if (s.empty() || std::fabs(Adt - std::trunc(Adt)) <= TIME_SHOWN)
        return s;
    const char delimiter = getDelimiterChar(Acode);
    s += delimiter;
    if (delimiter != ' ')
        s += ' ';
    s += timeToStr(Adt, false, false, ':');
    return s;
}

double readDateTime(std::string_view Atext, int Acode, bool Admy) {
    const char delimiter = getDelimiterChar(Acode);
    const std::string datePart = trimName(getToken(Atext, 0, delimiter));
    const std::string timePart = trimName(getToken(Atext, 1, delimiter));
    return combineDateTime(Admy ? strToDateDMY(datePart) : strToDate(datePart), strToTime(timePart));
}

std::string writeRange(const TFloat2d& Ar, int Acode, bool Admy) {
    std::string s = writeDateTime(Ar.x, Acode, Admy);
    if (Ar.y - Ar.x > TIME_SHOWN) {
        s += " - ";
        s += writeDateTime(Ar.y, Acode, Admy);
    }
    return s;
}

TFloat2d readRange(std::string_view Atext, bool Admy) {
    TFloat2d r{};
    r.x = readDateTime(getToken(Atext, 0, '-'), 1, Admy);
    const std::string end = getToken(Atext, 1, '-');
    r.y = trimView(end).empty() ? r.x : readDateTime(end, 1, Admy);
    return r;
}

} // namespace

bool tryEncodeDate(int Ayear, int Amonth, int Aday, double& Adate) {
    Adate = 0.0;
    if (Ayear < 1 || Ayear > 9999 || Amonth < 1 || Amonth > 12 || Aday < 1 || Aday > 31)
        return false;
    const year_month_day ymd(year(Ayear), month(static_cast<unsigned>(Amonth)),
                             day(static_cast<unsigned>(Aday)));
    if (!ymd.ok())
        return false;
    Adate = static_cast<double>((sys_days(ymd) - DATE_EPOCH).count());
    return true;
}

bool tryEncodeTime(int Ahour, int Aminute, int Asecond, int Amillisecond, double& Atime) {
    Atime = 0.0;
    if (Ahour < 0 || Ahour > 23 || Aminute < 0 || Aminute > 59 || Asecond < 0 || Asecond > 59 ||
        Amillisecond < 0 || Amillisecond > 999)
        return false;
    const int64_t ms = ((static_cast<int64_t>(Ahour) * 60 + Aminute) * 60 + Asecond) * 1000 + Amillisecond;
    Atime = static_cast<double>(ms) / MS_PER_DAY;
    return true;
}

double combineDateTime(double Adate, double Atime) {
    return Adate < 0 ? Adate - Atime : Adate + Atime;
}

bool decodeDateTime(double Adt, int& Ayear, int& Amonth, int& Aday, int& Ahour, int& Aminute, int& Asecond,
                    int& Amillisecond) {
    TDateParts p;
    const bool ok = decode(Adt, p);
    Ayear = p.year;
    Amonth = p.month;
    Aday = p.day;
    Ahour = p.hour;
    Aminute = p.minute;
    Asecond = p.second;
    Amillisecond = p.millisecond;
    return ok;
}

std::string dateToStr(double Adt, char Asep) {
    TDateParts p;
    if (!decode(Adt, p))
        return {};
    return fourDigits(p.year) + Asep + twoDigits(p.month) + Asep + twoDigits(p.day);
}

std::string dateToStrDMY(double Adt, char Asep) {
    TDateParts p;
    if (!decode(Adt, p))
        return {};
    return twoDigits(p.day) + Asep + twoDigits(p.month) + Asep + fourDigits(p.year);
}

double strToDate(std::string_view Atext) {
    return readDate(Atext, 0, 1, 2);
}

double strToDateDMY(std::string_view Atext) {
    return readDate(Atext, 2, 1, 0);
}

std::string timeToStr(double Adt, bool Aseconds, bool Amilliseconds, char Asep) {
    TDateParts p;
    if (!decode(Adt, p))
        return {};
    std::string s = twoDigits(p.hour) + Asep + twoDigits(p.minute);
    if (Aseconds) {
        s += '.';
        s += twoDigits(p.second);
        if (Amilliseconds) {
            s += ',';
            s += twoDigits(p.millisecond);
        }
    }
    return s;
}

double strToTime(std::string_view Atext) {
    std::string rest(Atext);
    const std::string h = cutToken(rest, ':');
    const std::string m = cutToken(rest, '.');
    const std::string s = cutToken(rest, ',');
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t ms = 0;
    double time = 0.0;
    if (tryStrToInt(h, hour) && tryStrToInt(m, minute) && tryStrToInt(s, second) && tryStrToInt(rest, ms))
        tryEncodeTime(hour, minute, second, ms, time);
    return time;
}

std::string dateTimeToStr(double Adt, int Acode) {
    return writeDateTime(Adt, Acode, false);
}

std::string dateTimeToStrDMY(double Adt, int Acode) {
    return writeDateTime(Adt, Acode, true);
}

double strToDateTime(std::string_view Atext, int Acode) {
    return readDateTime(Atext, Acode, false);
}

double strToDateTimeDMY(std::string_view Atext, int Acode) {
    return readDateTime(Atext, Acode, true);
}

std::string dateTimeRangeToStr(const TFloat2d& Ar, int Acode) {
    return writeRange(Ar, Acode, false);
}

std::string dateTimeRangeToStrDMY(const TFloat2d& Ar, int Acode) {
    return writeRange(Ar, Acode, true);
}

TFloat2d strToDateTimeRange(std::string_view Atext) {
    return readRange(Atext, false);
}

TFloat2d strToDateTimeRangeDMY(std::string_view Atext) {
    return readRange(Atext, true);
}

std::string dateTimeToFileText(double Adt) {
    std::string s = dateToStr(Adt, '.');
    if (s.empty())
        return s;
    s += '_';
    s += timeToStr(Adt, false, false, ':');
    std::erase(s, '.');
    std::erase(s, ':');
    return s;
}

} // namespace vx
