/*
 * Checks the number, station, sum and date conversions by comparing exact texts and values, so a
 * change in rounding, trimming or the handling of refused input shows up as a failed row. Many
 * tests walk a local table of inputs and expected results; others feed a writer's text back into
 * its reader. Two tests take their expected values from a Python script run through runPython and
 * parse its output line by line. The state shared between tests is the pair of separators of the
 * running thread, which the fixture resets around every test.
 */
#include "core/UStrNumbers.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"

namespace vx {
namespace {

using vx::test::runPython;

// Every test starts and ends with the program's default separators.
class NumberTexts : public ::testing::Test {
protected:
    // A layout name other than "8000" selects "." and ",". The reset is needed on both sides
    // because the separators belong to the thread and outlive a test: one that ends in layout
    // "8000" would otherwise make the next one write "2,5" for 2.5.
    void SetUp() override { selectCardFileLayout(""); }
    void TearDown() override { selectCardFileLayout(""); }
};

TEST_F(NumberTexts, FloatToStrTrimsAndRoundsToFifteenSignificantDigits) {
    struct Case {
        double x;
        int digits;
        const char* text;
    };
    // Two limits meet here: the decimals asked and 15 significant digits, and the tighter one
    // wins. 123456789.123456789 has nine integer digits, so only six of the eight decimals asked
    // remain and the text ends in ".123457". 1/3 with 20 decimals stops after fifteen threes.
    const Case cases[] = {
        {2.5, 8, "2.5"},
        {3.0, 8, "3"},
        {-2.5, 1, "-2.5"},
        {0.0, 8, "0"},
        {-0.0, 3, "0"},
        {-0.0001, 2, "0"},  // rounds to zero: no lone minus sign
        {0.125, 2, "0.13"}, // exact halves round away from zero
        {-0.125, 2, "-0.13"},
        {2.5, 0, "3"},
        {0.5, 0, "1"},
        {1.005, 2, "1"}, // the double lies just below 1.005
        {0.006, 2, "0.01"},
        {1.0 / 3.0, 20, "0.333333333333333"},
        {123456789.123456789, 8, "123456789.123457"},
        {100.0, 0, "100"},
        {1e-20, 8, "0"},
        {999999999999999.0, 2, "999999999999999"},
        {1e16, 2, "1E+16"},
        {12345678901234450.0, 2, "1.23456789012345E+16"}, // halves away from zero here too
        {12345678901234550.0, 2, "1.23456789012346E+16"},
        {-1.5e20, 3, "-1.5E+20"},
        {1.7e307, 2, "1.7E+307"},
        {123456.5, -3, "123457"}, // negative decimal counts mean none
    };
    for (const Case& c : cases)
        EXPECT_EQ(floatToStr(c.x, c.digits), c.text) << c.x << " with " << c.digits;
}

// Python's decimal module rounds the exact binary value of each double half away from zero,
// to the decimals asked but at most 15 significant digits, and writes it as the formatters
// must: random values over many magnitudes, exact halves at the rounding digit, and large
// whole numbers that tie in exponent form.
TEST_F(NumberTexts, FormattingAgreesWithPythonDecimalRounding) {
    // The script rounds twice for different purposes. r, rounded to 15 significant digits, only
    // decides the form, because rounding can carry: 999999999999999.5 becomes 10^15, so e is 15
    // and the exponent form applies. The plain text is rounded from the unrounded value to q
    // decimals, which avoids double rounding, and is padded with zeros up to the decimals asked. A
    // minus sign is written only when a digit other than zero is left, which is why -0.0 has none.
    const std::string out = runPython(R"(import random
from decimal import Decimal, ROUND_HALF_UP, getcontext
getcontext().prec = 2000
random.seed(1213)

def texts(x, digits):
    d = Decimal(x)
    ad = abs(d)
    if ad == 0:
        r, e = ad, 0
    else:
        e0 = ad.adjusted()
        r = ad.quantize(Decimal(1).scaleb(e0 - 14), rounding=ROUND_HALF_UP)
        e = r.adjusted()
    if e >= 15:
        mant = format(r.scaleb(-e).quantize(Decimal('1e-14')), 'f')
        text = mant + 'E+' + str(e)
    else:
        q = min(digits, 14 - e)
        v = ad.quantize(Decimal(1).scaleb(-q), rounding=ROUND_HALF_UP)
        text = format(v, 'f')
        if q < digits:
            text += ('.' if q == 0 else '') + '0' * (digits - q)
    head = text.split('E')[0]
    if d.is_signed() and any(c in '123456789' for c in head):
        text = '-' + text
    trimmed = text
    if '.' in trimmed:
        head, _, tail = trimmed.partition('E')
        head = head.rstrip('0').rstrip('.')
        trimmed = head + ('E' + tail if tail else '')
    return text, trimmed

cases = []
for _ in range(1500):
    x = random.uniform(1, 10) * 10.0 ** random.randint(-20, 25) * random.choice([1, -1])
    cases.append((x, random.randint(0, 18)))
for _ in range(1500):
    n = random.randint(1, 12)
    x = random.randint(1, 10**6) / 2**n * random.choice([1, -1])
    cases.append((x, n - 1))
for _ in range(300):
    v = random.randint(10**13, 10**15) * 100 + 50
    if float(v) == v:
        cases.append((float(v), random.randint(0, 3)))
for x, digits in [(0.125, 2), (2.5, 0), (1.005, 2), (999999999999999.5, 0), (9.9999999999999995, 14),
                  (0.0, 5), (-0.0, 2), (5e-324, 18), (1.5e-18, 18), (1e300, 2)]:
    cases.append((x, digits))
for x, digits in cases:
    fixed, trimmed = texts(x, digits)
    print(repr(x), digits, fixed, trimmed)
)");
    // Without output the loop below would run zero times and compare nothing, so the test stops
    // here with a clear message.
    ASSERT_FALSE(out.empty()) << "/usr/bin/python3 gave no output";
    std::istringstream lines(out);
    std::string line;
    int compared = 0;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string repr, fixed, trimmed;
        int digits = 0;
        in >> repr >> digits >> fixed >> trimmed;
        // Reading the last field sets only the end-of-file flag, so fail() means that a field is
        // missing or that the digit count is not a number.
        ASSERT_FALSE(in.fail()) << line;
        // Python's repr is the shortest text that reads back to the same double, so both languages
        // format the identical binary value. A rounded text here would move exact halves off the
        // tie that they are meant to test.
        const double x = std::strtod(repr.c_str(), nullptr);
        EXPECT_EQ(floatToStrFixed(x, digits), fixed) << repr << " with " << digits;
        EXPECT_EQ(floatToStr(x, digits), trimmed) << repr << " with " << digits;
        ++compared;
    }
    // The first two random loops and the ten fixed values give 3010 rows on their own. The loop
    // over large whole numbers adds a varying few, since it keeps only values that a double holds
    // exactly.
    EXPECT_GT(compared, 3000); // the whole table came through
}

// Decimals beyond the 15 significant digits are filled with zeros, not with digits of the binary
// value: 1/3 with 17 decimals is fifteen threes and two zeros, and 123456789012.5 has room for
// three real decimals before the padding. In exponent form the mantissa keeps 14 decimals whatever
// count was asked.
TEST_F(NumberTexts, FixedFormKeepsExactlyTheDecimalsAsked) {
    EXPECT_EQ(floatToStrFixed(2.5, 3), "2.500");
    EXPECT_EQ(floatToStrFixed(-7.0, 0), "-7");
    EXPECT_EQ(floatToStrFixed(1.0 / 3.0, 17), "0.33333333333333300");
    EXPECT_EQ(floatToStrFixed(123456789012.5, 6), "123456789012.500000");
    EXPECT_EQ(floatToStrFixed(1e16, 2), "1.00000000000000E+16");
}

// The limit itself counts as outside for the writers: 1.7e308 gives "sup", while 1.69e308 is still
// written as a number. The reader is wider and accepts the text "1.7e308", as the table of reader
// texts shows.
TEST_F(NumberTexts, ValuesAtTheValidityLimits) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(floatToStr(1.75e308, 3), "sup");
    EXPECT_EQ(floatToStr(1.7e308, 3), "sup");
    EXPECT_EQ(floatToStrFixed(1.75e308, 3), "sub");
    EXPECT_EQ(floatToStr(-1.75e308, 3), "inf");
    EXPECT_EQ(floatToStrFixed(-1.75e308, 3), "inf");
    EXPECT_EQ(floatToStr(inf, 2), "sup");
    EXPECT_EQ(floatToStr(-inf, 2), "inf");
    EXPECT_EQ(floatToStr(1.69e308, 2), "1.69E+308");
    EXPECT_EQ(floatToStr(nan, 2), "nan");
    EXPECT_EQ(floatToStrFixed(nan, 2), "nan");
    // None of these texts reads back as a number.
    for (const char* t : {"sup", "sub", "inf", "nan", "infinity", "NAN"}) {
        // Starting from a value other than zero proves that the reader itself writes 0 on failure
        // instead of leaving the variable alone. Other reader tests use 99 for the same purpose.
        double v = 1.0;
        EXPECT_FALSE(tryStrToFloat(t, v)) << t;
        EXPECT_EQ(v, 0.0) << t;
    }
}

// The layout changes what is written, not what is read: both "1,5" and "1.5" give 1.5 while the
// comma is active. Trimming must look for the active separator too, or 2.0 would come out as "2,"
// instead of "2".
TEST_F(NumberTexts, CommaLayoutWritesCommaAndStillReadsBoth) {
    selectCardFileLayout("8000");
    EXPECT_EQ(getDecimalSeparator(), ',');
    EXPECT_EQ(getColumnSeparator(), ';');
    EXPECT_EQ(floatToStr(2.5, 8), "2,5");
    EXPECT_EQ(floatToStr(2.0, 8), "2");
    EXPECT_EQ(floatToStr(1.25e17, 2), "1,25E+17");
    EXPECT_EQ(floatToStrFixed(2.5, 2), "2,50");
    EXPECT_EQ(strToFloat("1,5"), 1.5);
    EXPECT_EQ(strToFloat("1.5"), 1.5);
    // Going back to another layout has to restore both separators, so selecting "8000" is not a
    // one-way switch.
    selectCardFileLayout("7000");
    EXPECT_EQ(getDecimalSeparator(), '.');
    EXPECT_EQ(getColumnSeparator(), ',');
    EXPECT_EQ(floatToStr(2.5, 8), "2.5");
}

TEST_F(NumberTexts, ReadersAcceptEitherSeparatorAndRejectTheRest) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // The separators are not told apart as thousands and decimals, so "1,234.5" is refused rather
    // than read as 1234.5. A separator may stand at either end of the digits (".5", "5."), but not
    // alone. Trailing characters spoil the whole text: "12abc" gives 0, not 12.
    const Case cases[] = {
        {"", true, 0.0},         {"1.5", true, 1.5},
        {"1,5", true, 1.5},      {"  -1,5e3 ", true, -1500.0},
        {"+2", true, 2.0},       {".5", true, 0.5},
        {"5.", true, 5.0},       {"1E-2", true, 0.01},
        {"1,234.5", false, 0.0}, // two separators
        {"1.2.3", false, 0.0},   {"abc", false, 0.0},
        {"1e", false, 0.0},      {"-", false, 0.0},
        {",", false, 0.0},       {"12abc", false, 0.0},
        {"0x10", false, 0.0},    {"1 2", false, 0.0},
        {"1e400", false, 0.0}, // beyond a double
        {"-1e400", false, 0.0},  {"1.7e308", true, 1.7e308},
    };
    for (const Case& c : cases) {
        double v = 99.0;
        EXPECT_EQ(tryStrToFloat(c.text, v), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        // strToFloat has no flag, so its caller cannot tell refused text from a real zero; "abc"
        // and "0" look the same. Code that must know has to call tryStrToFloat.
        EXPECT_EQ(strToFloat(c.text), c.value) << '"' << c.text << '"';
    }
}

// Length alone is no reason to refuse a text, but no part of it may be dropped either. If the long
// texts were cut to a fixed size before conversion, the 401-digit number could come back as a
// smaller valid one and the final "x" could go unnoticed.
TEST_F(NumberTexts, OverLongNumberTextsAreReadExactlyOrRefused) {
    // 400 digits before the separator: beyond the range of a double.
    const std::string huge = "1" + std::string(400, '0');
    double v = 1.0;
    EXPECT_FALSE(tryStrToFloat(huge, v));
    EXPECT_EQ(v, 0.0);
    // 500 decimals are fine and round correctly.
    const std::string longFraction = "0." + std::string(500, '3');
    EXPECT_TRUE(tryStrToFloat(longFraction, v));
    EXPECT_DOUBLE_EQ(v, 1.0 / 3.0);
    // A long text with garbage at the very end is still refused as a whole.
    EXPECT_EQ(strToFloat(std::string(1000, '7') + "x"), 0.0);
    // An exponent too long for any integer type.
    EXPECT_FALSE(tryStrToFloat("1e99999999999999999999999", v));
}

// The tolerance is relative, 1e-14 of the value, because the writer drops digits beyond the
// fifteenth. For 1/7 the text is "0.142857142857143", about 1.4e-16 away from the value, with
// about 1.4e-15 allowed.
TEST_F(NumberTexts, WrittenTextsReadBackToFifteenDigits) {
    for (double x : {0.1, -123.456, 1e-5, 98765.4321, 1.0 / 7.0, 6.02214076e23}) {
        for (const char* layout : {"7000", "8000"}) {
            selectCardFileLayout(layout);
            // 15 significant digits: the round trip is exact to that precision.
            EXPECT_NEAR(strToFloat(floatToStr(x, 15)), x, std::fabs(x) * 1e-14) << x << ' ' << layout;
        }
    }
}

// Only one mark is removed: "!!1" leaves "!1", which is no number and gives 0. Dropping the plus
// joins the digits, so "0+012,5" becomes "0012,5" and reads as 12.5, and the leading zeros of the
// metres do no harm.
TEST_F(NumberTexts, MarkAndPlusVariants) {
    EXPECT_EQ(strToFloatSkipMark("!12.5"), 12.5);
    EXPECT_EQ(strToFloatSkipMark("12.5"), 12.5);
    EXPECT_EQ(strToFloatSkipMark("!!1"), 0.0);
    EXPECT_EQ(strToFloatNoPlus("1+234.5"), 1234.5);
    double v = 0;
    EXPECT_TRUE(tryStrToFloatNoPlus("0+012,5", v));
    EXPECT_EQ(v, 12.5);
    EXPECT_FALSE(tryStrToFloatNoPlus("1+a", v));
}

TEST_F(NumberTexts, IntegerTexts) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    };
    // Decimal and hexadecimal texts have different ranges. Decimals must fit the signed type, so
    // 2147483648 is refused, while hexadecimal digits are taken as a 32-bit pattern and
    // "$FFFFFFFF" is -1. A ninth significant digit, as in "$100000000", is out of range. The sign
    // stands before the "$", and a prefix without digits is invalid.
    const Case cases[] = {
        {"", true, 0},
        {" 42 ", true, 42},
        {"-17", true, -17},
        {"+5", true, 5},
        {"$FF", true, 255},
        {"$ff", true, 255},
        {"0x1A", true, 26},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"$100000000", false, 0},
        {"1.5", false, 0},
        {"--1", false, 0},
        {"$", false, 0},
        {"12a", false, 0},
        {"99999999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        int32_t v = 99;
        EXPECT_EQ(tryStrToInt(c.text, v), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        EXPECT_EQ(strToInt(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST_F(NumberTexts, SixtyFourBitIntegerTexts) {
    struct Case {
        const char* text;
        bool ok;
        int64_t value;
    };
    // "$FFFFFFFF" is 4294967295 here but -1 for tryStrToInt. A text written by intToHex from a
    // negative number must therefore be read back by the 32-bit reader; the 64-bit one would
    // return a large positive number.
    const Case cases[] = {
        {"", true, 0},
        {" -17 ", true, -17},
        {"4294967295", true, 4294967295LL}, // beyond 32 bits
        {"$FFFFFFFF", true, 4294967295LL},  // 32-bit hexadecimal does not wrap here
        {"$FFFFFFFFFFFFFFFF", true, -1},
        {"-$10", true, -16},
        {"9223372036854775807", true, INT64_MAX},
        {"-9223372036854775808", true, INT64_MIN},
        {"9223372036854775808", false, 0},
        {"$10000000000000000", false, 0},
        {"1e3", false, 0},
        {"+-1", false, 0},
        {"0x", false, 0},
    };
    for (const Case& c : cases) {
        int64_t v = 99;
        EXPECT_EQ(tryStrToInt64(c.text, v), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    }
    // What the hexadecimal writer gives reads back.
    for (int64_t i : {int64_t{0}, int64_t{-2}, INT64_MIN, INT64_MAX, int64_t{0x1234ABCDEF0}}) {
        // The digit count of 1 is only a minimum, so negative numbers still get all 16 digits. The
        // reader depends on that: a shortened pattern would come back positive.
        int64_t v = 0;
        EXPECT_TRUE(tryStrToInt64(int64ToHex(i, 1), v));
        EXPECT_EQ(v, i);
    }
}

// Widths pad but never cut: 123456 padded to three places stays whole, and -1 with two hexadecimal
// digits still gives all eight.
TEST_F(NumberTexts, IntegerAndBooleanFormatting) {
    EXPECT_EQ(intToStr(-1234567890123LL), "-1234567890123");
    EXPECT_EQ(int32ToStr(INT32_MIN), "-2147483648");
    EXPECT_EQ(intToStrPadded(42, 5, '0'), "00042");
    EXPECT_EQ(intToStrPadded(123456, 3, '0'), "123456");
    EXPECT_EQ(intToHex(255, 4), "$00FF");
    EXPECT_EQ(intToHex(-1, 2), "$FFFFFFFF");
    EXPECT_EQ(int64ToHex(0x1234ABCDEF0LL, 0), "$1234ABCDEF0");
    EXPECT_EQ(int64ToHex(-2, 1), "$FFFFFFFFFFFFFFFE");
    // Hexadecimal texts read back.
    for (int32_t i : {0, 1, -1, 123456, INT32_MIN, INT32_MAX})
        EXPECT_EQ(strToInt(intToHex(i, 8)), i);
    EXPECT_EQ(boolToStr(true), "true");
    EXPECT_EQ(boolToStr(false), "false");
    for (const char* t : {"true", "TRUE", "ja", "JA", "X"})
        EXPECT_TRUE(strToBool(t)) << t;
    // The match is exact, without trimming or folding case, so "True", "x" and " true" count as
    // false even though close spellings count as true.
    for (const char* t : {"True", "x", "1", "yes", "", " true"})
        EXPECT_FALSE(strToBool(t)) << t;
}

TEST_F(NumberTexts, StationTexts) {
    struct Case {
        double x;
        bool mark;
        int digits;
        const char* text;
    };
    // With no decimals the kilometres take at least two digits ("01+234"), otherwise at least one.
    // The sign is decided after rounding: -0.0004 to three decimals is zero and gives "0+000",
    // while -0.0006 rounds to -0.001 and keeps its minus, placed after the mark and before the
    // kilometres.
    const Case cases[] = {
        {1234.5, false, 3, "1+234.500"},
        {-12.5, true, 2, "@-0+012.50"},
        {1234.0, false, 0, "01+234"},
        {12.0, false, 0, "00+012"},
        {12.0, false, 3, "0+012"}, // whole metres drop the decimals
        {12.0, false, 2, "0+012"},
        {12.0, false, 1, "0+012.0"}, // only two and three decimals are cut
        {12.005, false, 3, "0+012.005"},
        {123456.789, false, 3, "123+456.789"},
        {0.0, false, 0, "00+000"},
        // A value that rounds to zero loses its sign with it.
        {-0.0004, false, 3, "0+000"},
        {-0.4, false, 0, "00+000"},
        {-1e-12, true, 2, "@0+000"},
        {-0.0006, true, 3, "@-0+000.001"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stationToStr(c.x, c.mark, c.digits), c.text) << c.x;
    // Values in exponent form keep their digits: "1.00...E+16" must not shrink to "1".
    EXPECT_EQ(stationToStr(1e16, false, 2), "1.00000000000000E+16");
    // With no decimals asked the exponent text is the trimmed one, unlike the line before, where
    // all 14 mantissa decimals stay.
    EXPECT_EQ(stationToStr(1e16, false, 0), "1E+16");
    selectCardFileLayout("8000");
    EXPECT_EQ(stationToStr(1234.5, false, 3), "1+234,500");
    // The reader drops the plus, leaving "1234,500", and accepts the comma, so station texts read
    // back in either layout.
    EXPECT_EQ(strToFloatNoPlus(stationToStr(1234.5, false, 3)), 1234.5);
}

// Groups are counted leftwards from the active decimal separator, or from the end of the text when
// it has none. The minus sign is not counted as a digit, so -123 does not turn into "- 123". With
// "." active, "-100000,5" has no separator and its last group is "0,5", which is why the text must
// be written under the same layout as it is grouped.
TEST_F(NumberTexts, GroupedThousands) {
    EXPECT_EQ(floatToStrGrouped(1234567.891, "m"), "1 234 567.89 m");
    EXPECT_EQ(floatToStrGrouped(-1234.5, "\xE2\x82\xAC"), "-1 234.50 \xE2\x82\xAC");
    EXPECT_EQ(floatToStrGrouped(-123.0, "m"), "-123.00 m");
    EXPECT_EQ(floatToStrGrouped(999.0, "m"), "999.00 m");
    std::string t = "1000000";
    insertThousandsBlanks(t);
    EXPECT_EQ(t, "1 000 000");
    t = "-100000,5";
    insertThousandsBlanks(t); // the separator is "." here, so "," is no separator
    EXPECT_EQ(t, "-10 000 0,5");
    selectCardFileLayout("8000");
    t = "-100000,5";
    insertThousandsBlanks(t);
    EXPECT_EQ(t, "-100 000,5");
    t = "";
    insertThousandsBlanks(t);
    EXPECT_EQ(t, "");
}

TEST_F(NumberTexts, SumsWithFactorsAndBrackets) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // In "-3+1" the first cut yields an empty term and the sign "-". An empty term counts as 0, so
    // the sum is 0 - 3 + 1 = -2. In "1e308*9-1e308*9" both products overflow to infinity and their
    // difference is not a number, so the result has to be checked for being finite, not just for
    // being too large. In "1e300*1+1" the 1 is lost in rounding, which is fine.
    const Case cases[] = {
        {"", true, 0.0},
        {"2*1.5+4", true, 7.0},
        {"-3+1", true, -2.0},
        {"+3-1", true, 2.0},
        {"10-2-3", true, 5.0},
        {"1,5+1.5", true, 3.0},
        {"2*3*4", false, 0.0}, // at most one factor per term
        {"abc", false, 0.0},
        {"1+abc", false, 0.0},
        {"(1+2)", true, 3.0},
        {"2*(1+2)-1", true, 5.0},
        {"((4))", true, 4.0},
        {"(1*2)+3", true, 5.0},
        {"(1)(2)", false, 0.0}, // not reducible: must end, not loop
        {"[1+2]", false, 0.0},
        {"(", false, 0.0},
        {"'1+2'", false, 0.0},
        {"x*2", false, 0.0}, // no sign or bracket: not a sum
        // Sums that leave the range of a double are no numbers.
        {"0+1e308*9", false, 0.0},
        {"1e308*9-1e308*9", false, 0.0},
        {"1e300*1+1", true, 1e300},
    };
    for (const Case& c : cases) {
        double v = 99.0;
        EXPECT_EQ(tryEvaluate(c.text, v), c.ok) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(v, c.value) << '"' << c.text << '"';
    }
    // tryEvaluateSum is more lenient than tryEvaluate: it takes "x*2" as 0*2, where the table
    // above expects a refusal. The filtering of such texts therefore belongs to tryEvaluate.
    double v = 1.0;
    EXPECT_TRUE(tryEvaluateSum("", v));
    EXPECT_EQ(v, 0.0);
    EXPECT_TRUE(tryEvaluateSum("2*3", v));
    EXPECT_EQ(v, 6.0);
    EXPECT_TRUE(tryEvaluateSum("x*2", v)); // an unreadable factor counts as 0
    EXPECT_EQ(v, 0.0);
}

// Brackets are evaluated as sums of their own, so each level may cost a level of recursion. Ten
// levels must work and ten thousand must be refused with 0; the exact limit between them is left
// open here.
TEST_F(NumberTexts, DeeplyNestedBracketsEndWithoutExhaustingTheStack) {
    const std::string deep = std::string(10000, '(') + "1" + std::string(10000, ')');
    double v = 5.0;
    EXPECT_FALSE(tryEvaluate(deep, v));
    EXPECT_EQ(v, 0.0);
    const std::string shallow = std::string(10, '(') + "1+1" + std::string(10, ')');
    EXPECT_TRUE(tryEvaluate(shallow, v));
    EXPECT_EQ(v, 2.0);
    // A long flat sum, with a bracketed term and a factor at its far end.
    std::string flat;
    // Any limit has to count nesting, not terms: 100000 ones plus 2*(3-1) give 100004, although
    // the text is far longer than the refused one.
    for (int i = 0; i < 100000; ++i)
        flat += "1+";
    flat += "2*(3-1)";
    EXPECT_TRUE(tryEvaluate(flat, v));
    EXPECT_EQ(v, 100004.0);
}

// Each call removes the term and its sign from param, so repeated calls walk through the sum until
// the symbol is 0. Signs inside round or square brackets and inside quotes do not end a term.
// Starting sym at 'x' shows that the final 0 is really written.
TEST_F(NumberTexts, CutSumTermKeepsSignsInsideQuotesAndBrackets) {
    std::string param = "a(b+c) + 'd-e' - [f+g]";
    std::string part;
    char sym = 'x';
    cutSumTerm(param, part, sym);
    EXPECT_EQ(part, "a(b+c)");
    EXPECT_EQ(sym, '+');
    cutSumTerm(param, part, sym);
    EXPECT_EQ(part, "'d-e'");
    EXPECT_EQ(sym, '-');
    cutSumTerm(param, part, sym);
    EXPECT_EQ(part, "[f+g]");
    EXPECT_EQ(sym, 0);
    EXPECT_EQ(param, "");

    // The factor is read like any other number, so "2,5" works while "." is active, and the blanks
    // around the rest are removed. The second call must set f back to 1; otherwise the 2.5 of the
    // previous term would carry over.
    double f = 0;
    std::string term = " 2,5 * x ";
    cutFactor(term, f);
    EXPECT_EQ(f, 2.5);
    EXPECT_EQ(term, "x");
    term = "x";
    cutFactor(term, f);
    EXPECT_EQ(f, 1.0);
    EXPECT_EQ(term, "x");
}

// The worker starts after this thread has chosen "8000", so it would show the comma if new threads
// inherited the setting. Code that moves formatting to a worker must select the layout there
// again.
TEST_F(NumberTexts, SeparatorsArePerThreadWithTheSameDefault) {
    selectCardFileLayout("8000");
    char otherDecimal = 0;
    char otherColumn = 0;
    std::string otherText;
    std::thread worker([&] {
        otherDecimal = getDecimalSeparator();
        otherColumn = getColumnSeparator();
        otherText = floatToStr(2.5, 2);
    });
    // The worker writes the captured variables without a lock; joining first makes them ready to
    // be read here and keeps them alive while it runs.
    worker.join();
    EXPECT_EQ(otherDecimal, '.');
    EXPECT_EQ(otherColumn, ',');
    EXPECT_EQ(otherText, "2.5");
    EXPECT_EQ(floatToStr(2.5, 2), "2,5"); // this thread keeps its own choice
}

TEST_F(NumberTexts, PointsAndStationRanges) {
    TFloat2d p{};
    p.x = 1.5;
    p.y = -2.0;
    EXPECT_EQ(float2dToStr(p, 8), "1.5, -2");
    TFloat3d q{};
    q.x = 0.125;
    q.y = 1e16;
    q.z = 3.0;
    EXPECT_EQ(float3dToStr(q, 2), "0.13, 1E+16, 3");
    TFloat2d r{};
    r.x = 1234.5;
    r.y = 2000.0;
    EXPECT_EQ(rangeToStr(r), "1+234.500 - 2+000");
    EXPECT_EQ(rangeToStr2(12.25, 99.0), "0+012.250 - 0+099");
    EXPECT_EQ(rangeToStr2(-12.5, -3.0), "-0+012.500 - -0+003");
    // Ranges read back, negative ends included; texts without " - " split at "-".
    struct Case {
        std::string text;
        double a;
        double b;
    };
    // The order of the two splits matters. "-0+012.500 - 0+099" starts with a "-", so splitting at
    // the first one would leave an empty start; looking for " - " first keeps the sign.
    // "1+000-2+500" has no such blanks and falls back to the plain "-". A missing end, as in "5",
    // reads as 0 and does not repeat the start.
    const Case cases[] = {
        {rangeToStr(r), 1234.5, 2000.0},
        {rangeToStr2(-12.5, 99.0), -12.5, 99.0},
        {rangeToStr2(-12.5, -3.0), -12.5, -3.0},
        {"1+000-2+500", 1000.0, 2500.0},
        {"abc - 1+000", 0.0, 1000.0},
        {"5", 5.0, 0.0},
        {"", 0.0, 0.0},
    };
    for (const Case& c : cases) {
        const TFloat2d back = strToRange(c.text);
        EXPECT_EQ(back.x, c.a) << c.text;
        EXPECT_EQ(back.y, c.b) << c.text;
    }
}

// --- dates -----------------------------------------------------------------------------

// Python's datetime, which knows nothing of this code, gives for every day around the
// century and leap-year boundaries its day number since 1899-12-30, its text, a time of
// day with milliseconds, and (from the epoch on) the date-time as a fraction of days.
TEST_F(NumberTexts, DatesAgreeWithPythonDatetimeOverLeapYears) {
    // The time of day is derived from the day number, so it varies from row to row but is the same
    // in every run. For days before the epoch the script prints "-" instead of a serial, because
    // Python's difference is linear and the program's count is not: 1899-12-29 06:00 is -0.75
    // there but -1.25 here.
    const std::string out = runPython(R"(
from datetime import date, datetime, timedelta
epoch = datetime(1899, 12, 30)
days = [date(1, 1, 1), date(9999, 12, 31)]
for a, b in [(date(1599, 12, 1), date(1600, 4, 1)), (date(1899, 11, 1), date(1901, 4, 1)),
             (date(1999, 12, 1), date(2001, 4, 1)), (date(2019, 12, 1), date(2025, 1, 1)),
             (date(2099, 12, 1), date(2101, 4, 1))]:
    d = a
    while d < b:
        days.append(d)
        d += timedelta(days=1)
for d in days:
    n = (d - epoch.date()).days
    ms = (abs(n) * 7919007) % 86400000
    dt = datetime(d.year, d.month, d.day) + timedelta(milliseconds=ms)
    serial = repr((dt - epoch) / timedelta(days=1)) if n >= 0 else "-"
    print(n, f"{d.year:04d}.{d.month:02d}.{d.day:02d}", dt.hour, dt.minute, dt.second,
          dt.microsecond // 1000, serial)
)");
    ASSERT_FALSE(out.empty()) << "/usr/bin/python3 gave no output";
    std::istringstream lines(out);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        long n;
        std::string text, serialText;
        int h, mi, sec, ms;
        in >> n >> text >> h >> mi >> sec >> ms >> serialText;
        ASSERT_FALSE(in.fail()) << line;
        ++count;
        const int y = std::stoi(text.substr(0, 4));
        const int m = std::stoi(text.substr(5, 2));
        const int d = std::stoi(text.substr(8, 2));

        double date = -1.0;
        ASSERT_TRUE(tryEncodeDate(y, m, d, date)) << text;
        EXPECT_EQ(date, static_cast<double>(n)) << text;
        EXPECT_EQ(dateToStr(date), text);
        // Texts of the years 1 to 99 read as 2001 to 2099.
        double readBack = date;
        // Of the listed days only 0001.01.01 is affected. It is written with year 1 but reads back
        // as 2001, so the expected value is built from the shifted year.
        if (y < 100) {
            ASSERT_TRUE(tryEncodeDate(y + 2000, m, d, readBack));
        }
        EXPECT_EQ(strToDate(text), readBack) << text;
        const std::string dmy = text.substr(8, 2) + "/" + text.substr(5, 2) + "/" + text.substr(0, 4);
        EXPECT_EQ(dateToStrDMY(date, '/'), dmy);
        EXPECT_EQ(strToDateDMY(dmy), readBack) << dmy;

        double time = 0.0;
        ASSERT_TRUE(tryEncodeTime(h, mi, sec, ms, time));
        const double dt = combineDateTime(date, time);
        if (serialText != "-") {
            // 1e-9 days is about 0.09 milliseconds, well below the step that the program decodes
            // to.
            EXPECT_NEAR(dt, std::stod(serialText), 1e-9) << line;
        }
        // Python's own value, where it has one, must decode to Python's parts.
        const double decodeFrom = serialText != "-" ? std::stod(serialText) : dt;
        int y2, m2, d2, h2, mi2, s2, ms2;
        ASSERT_TRUE(decodeDateTime(decodeFrom, y2, m2, d2, h2, mi2, s2, ms2)) << line;
        EXPECT_EQ((std::vector<int>{y2, m2, d2, h2, mi2, s2, ms2}),
                  (std::vector<int>{y, m, d, h, mi, sec, ms}))
            << line;
        // Code 3 is the delimiter that is a single blank, matching the text joined here. The time
        // carries its milliseconds, so the sum has to come back exactly.
        EXPECT_EQ(strToDateTime(dateToStr(date) + " " + timeToStr(dt, true, true), 3),
                  combineDateTime(readBack, time))
            << line;
    }
    // The day ranges in the script give 3471 rows, so this bound catches output that breaks off
    // early.
    EXPECT_GT(count, 2000); // the whole table came through
}

TEST_F(NumberTexts, DateTextsOfTheCommonForms) {
    double d2023 = 0;
    ASSERT_TRUE(tryEncodeDate(2023, 5, 17, d2023));
    double d2000 = 0;
    ASSERT_TRUE(tryEncodeDate(2000, 1, 1, d2000));
    double d2017 = 0;
    ASSERT_TRUE(tryEncodeDate(2017, 5, 23, d2017));
    EXPECT_EQ(dateToStr(d2023), "2023.05.17");
    EXPECT_EQ(dateToStr(d2023, '-'), "2023-05-17");
    EXPECT_EQ(dateToStrDMY(d2023), "17.05.2023");
    struct Case {
        const char* text;
        double expected;
    };
    // An impossible day is not moved to the next month: 30 February gives the fallback date. Year
    // 0 lies outside the two-digit rule and is invalid, while 17 becomes 2017. The year with
    // fourteen digits does not fit 32 bits and must be refused, not wrapped into some valid year.
    const Case cases[] = {
        {"17.5.23", d2017},
        {"2017/05/23", d2017},
        {" 2017 . 5 . 23 ", d2017},
        {"2023/02/30", d2000},
        {"", d2000},
        {"abc", d2000},
        {"0.5.23", d2000},
        {"2017.13.1", d2000},
        {"10000.1.1", d2000},
        {"99999999999999.1.1", d2000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(strToDate(c.text), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(strToDateDMY("23.5.17"), d2017);
}

TEST_F(NumberTexts, TimeTexts) {
    double t = 0;
    ASSERT_TRUE(tryEncodeTime(9, 5, 7, 45, t));
    EXPECT_EQ(timeToStr(t, false, false, ':'), "09:05");
    EXPECT_EQ(timeToStr(t, true, false, ':'), "09:05.07");
    EXPECT_EQ(timeToStr(t, true, true, ':'), "09:05.07,45");
    EXPECT_EQ(timeToStr(t, false, true, 'h'), "09h05"); // milliseconds only after seconds
    // The digits after the comma are a count of milliseconds, not a decimal fraction: ",45" means
    // 45 ms, not 450.
    EXPECT_DOUBLE_EQ(strToTime("09:05.07,45"), t);
    double t2 = 0;
    ASSERT_TRUE(tryEncodeTime(10, 30, 0, 0, t2));
    EXPECT_DOUBLE_EQ(strToTime("10:30"), t2);
    EXPECT_DOUBLE_EQ(strToTime(" 10 : 30 "), t2);
    for (const char* bad : {"24:00", "10:60", "10:30.60", "10:30.10,1000", "ab:cd", "-1:00"})
        EXPECT_EQ(strToTime(bad), 0.0) << bad;
    EXPECT_EQ(strToTime(""), 0.0);
    // 23:59:59.9996 rounds to the next midnight and takes the date with it.
    double d = 0;
    ASSERT_TRUE(tryEncodeDate(2024, 2, 28, d));
    // This is 0.4 ms before midnight. Date and time texts must both start from the value rounded
    // to the millisecond; if only the time were rounded, the result would be 00:00 on the old day,
    // a full day too early.
    const double almost = d + (86400000.0 - 0.4) / 86400000.0;
    EXPECT_EQ(dateToStr(almost), "2024.02.29");
    EXPECT_EQ(timeToStr(almost, true, true), "00:00.00,00");
}

TEST_F(NumberTexts, DateTimeTextsAndRanges) {
    double day = 0;
    ASSERT_TRUE(tryEncodeDate(2023, 5, 17, day));
    double t = 0;
    ASSERT_TRUE(tryEncodeTime(10, 30, 0, 0, t));
    EXPECT_EQ(dateTimeToStr(day, 1), "2023.05.17");
    // 0.0009 days are about 78 seconds and the threshold of 0.001 days is 86.4 seconds, so a time
    // just after midnight is dropped from the text and does not survive reading back.
    EXPECT_EQ(dateTimeToStr(day + 0.0009, 1), "2023.05.17"); // below the shown threshold
    EXPECT_EQ(dateTimeToStr(day + t, 1), "2023.05.17, 10:30");
    EXPECT_EQ(dateTimeToStr(day + t, 3), "2023.05.17 10:30");
    EXPECT_EQ(dateTimeToStr(day + t, 4), "2023.05.17; 10:30");
    EXPECT_EQ(dateTimeToStrDMY(day + t, 1), "17.05.2023, 10:30");
    EXPECT_DOUBLE_EQ(strToDateTime("2023.05.17, 10:30", 1), day + t);
    EXPECT_DOUBLE_EQ(strToDateTime("2023.05.17 10:30", 3), day + t);
    EXPECT_DOUBLE_EQ(strToDateTimeDMY("17.05.2023; 10:30", 4), day + t);
    EXPECT_DOUBLE_EQ(strToDateTime("2023.05.17", 1), day);

    TFloat2d r{};
    r.x = day + t;
    // The end is midnight of the next day, so it is written without a time and must still read
    // back to the same value.
    r.y = day + 1.0;
    EXPECT_EQ(dateTimeRangeToStr(r, 1), "2023.05.17, 10:30 - 2023.05.18");
    EXPECT_EQ(dateTimeRangeToStrDMY(r, 1), "17.05.2023, 10:30 - 18.05.2023");
    const TFloat2d back = strToDateTimeRange(dateTimeRangeToStr(r, 1));
    EXPECT_DOUBLE_EQ(back.x, r.x);
    EXPECT_DOUBLE_EQ(back.y, r.y);
    const TFloat2d backDmy = strToDateTimeRangeDMY(dateTimeRangeToStrDMY(r, 1));
    EXPECT_DOUBLE_EQ(backDmy.y, r.y);
    r.y = r.x;
    EXPECT_EQ(dateTimeRangeToStr(r, 1), "2023.05.17, 10:30");
    // Unlike in strToRange, where a missing end becomes 0, an empty end here repeats the start,
    // since 0 would be a date in 1899.
    const TFloat2d single = strToDateTimeRange("2023.05.17, 10:30 - ");
    EXPECT_DOUBLE_EQ(single.x, day + t);
    EXPECT_DOUBLE_EQ(single.y, day + t);

    EXPECT_EQ(dateTimeToFileText(day + t), "20230517_1030");
}

TEST_F(NumberTexts, DatesBeforeTheEpochKeepTheirTimeOnTheSameDay) {
    double day = 0;
    ASSERT_TRUE(tryEncodeDate(1899, 12, 29, day));
    EXPECT_EQ(day, -1.0);
    double t = 0;
    ASSERT_TRUE(tryEncodeTime(6, 0, 0, 0, t));
    const double dt = combineDateTime(day, t);
    // Plain addition would give -1 + 0.25 = -0.75, which decodes as 18:00 on 1899-12-30. Before
    // the epoch the time has to be subtracted instead. All these values are exact in binary, so
    // the comparison can be exact.
    EXPECT_EQ(dt, -1.25);
    EXPECT_EQ(dateTimeToStr(dt, 3), "1899.12.29 06:00");
    EXPECT_EQ(strToDateTime("1899.12.29 06:00", 3), dt);
}

// The last two values are the first day after 9999-12-31 and the last day before 0001-01-01. The
// range has to be tested before any conversion to an integer, because 1e300 and not-a-number have
// no integer value.
TEST_F(NumberTexts, InvalidDateTimesGiveEmptyTexts) {
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       1e300, -1e300, 2958466.0, -693594.0}) {
        EXPECT_EQ(dateToStr(bad), "") << bad;
        EXPECT_EQ(dateTimeToStr(bad, 1), "") << bad;
        EXPECT_EQ(timeToStr(bad, true, true), "") << bad;
        EXPECT_EQ(dateTimeToFileText(bad), "") << bad;
        int y, m, d, h, mi, s, ms;
        EXPECT_FALSE(decodeDateTime(bad, y, m, d, h, mi, s, ms));
    }
    // The outermost valid days, one step inside the refused values above, so that the limits
    // cannot shift by a day unnoticed.
    EXPECT_EQ(dateToStr(2958465.0), "9999.12.31");
    EXPECT_EQ(dateToStr(-693593.0), "0001.01.01");
}

} // namespace
} // namespace vx
