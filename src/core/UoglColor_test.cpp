/*
 * Exercises the colour type through its conversions to and from integers, texts, XML attributes
 * and a binary stream, plus its arithmetic and predicates. Several tests are tables: a fresh
 * colour with known components is changed by one row's operation, then compared with that row's
 * expectation. The starting values differ from most expected ones, so a component that was wrongly
 * left alone or wrongly overwritten shows up. The RAL test installs a process-wide look-up and has
 * to remove it before it ends.
 */
#include "core/UoglColor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/UDataStream.h"
#include "core/UXMLTag.h"

namespace vx {
namespace {

ToglColor rgba(float Ar, float Ag, float Ab, float Aa) {
    return ToglColor{Ar, Ag, Ab, Aa};
}

// Uses EXPECT rather than ASSERT so that one failure still reports the other components. Failures
// point into this helper, which is why the table loops name their row with SCOPED_TRACE. The
// default tolerance absorbs single-precision rounding.
void expectColor(const ToglColor& Aactual, const ToglColor& Aexpected, double Atolerance = 1e-6) {
    EXPECT_NEAR(Aactual.r, Aexpected.r, Atolerance);
    EXPECT_NEAR(Aactual.g, Aexpected.g, Atolerance);
    EXPECT_NEAR(Aactual.b, Aexpected.b, Atolerance);
    EXPECT_NEAR(Aactual.a, Aexpected.a, Atolerance);
}

TEST(ToglColor, IntegerLayoutsRoundTripEveryColour) {
    // Samples each seventh colour to keep the run short. Because 7 is odd, the low byte still
    // takes all 256 values, and 0xFFFFFF is 7 x 2396745, so white itself is reached.
    for (int32_t c = 0; c <= 0xFFFFFF; c += 7) {
        ToglColor color;
        color.initi(c, false);
        // geti truncates, so a byte divided down to 0..1 and scaled back must not land just below
        // its integer. ASSERT stops at the first bad colour instead of flooding the log.
        ASSERT_EQ(color.geti(false), c) << c;
        color.initi(c, true);
        // Exchanges the outer bytes and keeps green: 0x102030 becomes 0x302010. Reading with one
        // layout and writing with the other must give exactly this.
        const int32_t swapped = (c & 0x00FF00) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF);
        ASSERT_EQ(color.geti(false), swapped) << c;
        ASSERT_EQ(color.geti(true), c) << c;
    }
}

TEST(ToglColor, IntegerFormsSetAlphaAsDocumented) {
    struct Case {
        const char* what;
        void (*init)(ToglColor&);
        ToglColor expected;
    };
    // The loop starts each row at alpha 0.25, so an expected 0.25 means the operation kept alpha,
    // while other values were set by it. The lambdas capture nothing, which lets them convert to
    // the plain function pointer in Case.
    const Case cases[] = {
        {"initw keeps the top byte as alpha", [](ToglColor& c) { c.initw(0x80FF0000u, false); },
         rgba(1, 0, 0, 128 / 255.0f)},
        {"initw reversed", [](ToglColor& c) { c.initw(0x80FF0000u, true); }, rgba(0, 0, 1, 128 / 255.0f)},
        {"initi without alpha gives 0", [](ToglColor& c) { c.initi(0x00FF00, false); }, rgba(0, 1, 0, 0)},
        {"initi with alpha", [](ToglColor& c) { c.initi(0x0000FF, 0.5f, false); }, rgba(0, 0, 1, 0.5f)},
        {"seti keeps alpha", [](ToglColor& c) { c.seti(0x0000FF, true); }, rgba(1, 0, 0, 0.25f)},
        {"seti ignores the top byte", [](ToglColor& c) { c.seti(static_cast<int32_t>(0xFF000000u), false); },
         rgba(0, 0, 0, 0.25f)},
        {"initf reversed exchanges red and blue", [](ToglColor& c) { c.initf(0.1f, 0.2f, 0.3f, 0.4f, true); },
         rgba(0.3f, 0.2f, 0.1f, 0.4f)},
        {"initf does not clamp", [](ToglColor& c) { c.initf(2, -1, 0, 3, false); }, rgba(2, -1, 0, 3)},
        {"initc clamps and takes alpha", [](ToglColor& c) { c.initc(rgba(0.8f, 0.4f, 0.2f, 0.7f), 2); },
         rgba(1, 0.8f, 0.4f, 0.7f)},
    };
    for (const Case& test : cases) {
        ToglColor color = rgba(0.3f, 0.3f, 0.3f, 0.25f);
        test.init(color);
        SCOPED_TRACE(test.what);
        expectColor(color, test.expected);
    }
}

TEST(ToglColor, MakeIntegerPlacesUnmaskedComponents) {
    EXPECT_EQ(ToglColor::makeInteger(1, 2, 3, false), 3 + 2 * 256 + 1 * 65536);
    EXPECT_EQ(ToglColor::makeInteger(1, 2, 3, true), 1 + 2 * 256 + 3 * 65536);
    // A blue of 256 is not cut to a byte: it carries into bit 8, where green begins.
    EXPECT_EQ(ToglColor::makeInteger(0, 0, 256, false), 256);
}

TEST(ToglColor, ArithmeticClampsAtOneOnly) {
    struct Case {
        const char* what;
        void (*change)(ToglColor&);
        ToglColor expected;
    };
    // Rows start from (0.8, 0.4, 0.2, 0.5). Doubling with symmetricmultiply would take red to 1.6,
    // so the scale drops to 1 / 0.8 = 1.25 and gives 1, 0.5, 0.25. In the weighted add the first
    // factor scales the old colour and the second the added one: 0.8 x 0.5 + 1 x 0.25 = 0.65. Sums
    // below 0 stay negative, as 0.4 - 1 = -0.6 shows.
    const Case cases[] = {
        {"multiply", [](ToglColor& c) { c.multiply(2); }, rgba(1, 0.8f, 0.4f, 0.5f)},
        {"symmetricmultiply keeps ratios", [](ToglColor& c) { c.symmetricmultiply(2); },
         rgba(1, 0.5f, 0.25f, 0.5f)},
        {"symmetricmultiply below one", [](ToglColor& c) { c.symmetricmultiply(0.5f); },
         rgba(0.4f, 0.2f, 0.1f, 0.5f)},
        {"multiply by a negative factor is not clamped at 0", [](ToglColor& c) { c.multiply(-1); },
         rgba(-0.8f, -0.4f, -0.2f, 0.5f)},
        {"multiplyA", [](ToglColor& c) { c.multiplyA(3); }, rgba(0.8f, 0.4f, 0.2f, 1)},
        {"add", [](ToglColor& c) { c.add(rgba(0.5f, 0.5f, 0.5f, 0.9f)); }, rgba(1, 0.9f, 0.7f, 0.5f)},
        {"add weighted", [](ToglColor& c) { c.add(rgba(1, 1, 1, 0), 0.5f, 0.25f); },
         rgba(0.65f, 0.45f, 0.35f, 0.5f)},
        {"add components", [](ToglColor& c) { c.add(0, -1, 2, 1, 1); }, rgba(0.8f, -0.6f, 1, 0.5f)},
        {"swapRB", [](ToglColor& c) { c.swapRB(); }, rgba(0.2f, 0.4f, 0.8f, 0.5f)},
        {"negation", [](ToglColor& c) { c.negation(); }, rgba(0.2f, 0.6f, 0.8f, 0.5f)},
        {"setRGB keeps alpha", [](ToglColor& c) { c.setRGB(rgba(0.1f, 0.2f, 0.3f, 0.9f)); },
         rgba(0.1f, 0.2f, 0.3f, 0.5f)},
        {"zero", [](ToglColor& c) { c.zero(0.3f); }, rgba(0, 0, 0, 0.3f)},
        {"white", [](ToglColor& c) { c.white(0.3f); }, rgba(1, 1, 1, 0.3f)},
    };
    for (const Case& test : cases) {
        ToglColor color = rgba(0.8f, 0.4f, 0.2f, 0.5f);
        test.change(color);
        SCOPED_TRACE(test.what);
        expectColor(color, test.expected);
    }
}

TEST(ToglColor, RandomComponentsStayInTheUnitRangeAndVary) {
    // Reference colour for the variation check; a generator that kept repeating itself would match
    // it in all 100 rounds.
    ToglColor first;
    first.initRandom(0.5f);
    bool varied = false;
    for (int i = 0; i < 100; ++i) {
        ToglColor color;
        color.initRandom(0.75f);
        for (float c : {color.r, color.g, color.b}) {
            ASSERT_GE(c, 0.0f);
            ASSERT_LT(c, 1.0f);
        }
        // 0.75 has an exact binary form, so plain equality is right here.
        ASSERT_EQ(color.a, 0.75f);
        // One chance match with the first colour is harmless; a single differing round is enough.
        varied = varied || !color.isColorRGB(first, 1e-6);
    }
    EXPECT_TRUE(varied);
}

TEST(ToglColor, Predicates) {
    EXPECT_TRUE(rgba(-1, -1, -1, 0).isBlack(0.01));
    EXPECT_FALSE(rgba(0, 0.02f, 0, 0).isBlack(0.01));
    // The tolerance works on both sides of 1, so 1.005 still counts as white while 1.02 does not.
    EXPECT_TRUE(rgba(1.005f, 0.995f, 1, 0).isWhite(0.01));
    EXPECT_FALSE(rgba(1.02f, 1, 1, 0).isWhite(0.01));
    // The two alphas are 0 and 1, which isColorRGB ignores and isColorRGBA, in the next check,
    // rejects.
    EXPECT_TRUE(rgba(0.5f, 0.5f, 0.5f, 0).isColorRGB(rgba(0.505f, 0.5f, 0.495f, 1), 0.01));
    EXPECT_FALSE(rgba(0.5f, 0.5f, 0.5f, 0).isColorRGBA(rgba(0.505f, 0.5f, 0.495f, 1), 0.01));
    EXPECT_TRUE(rgba(0.5f, 0.5f, 0.5f, 1).isColorRGBA(rgba(0.505f, 0.5f, 0.495f, 1), 0.01));
    EXPECT_FALSE(rgba(0, 0, 0, 0).hasAlpha());
    // Fully opaque counts as having no alpha, just like 0; the value in between is what counts.
    EXPECT_FALSE(rgba(0, 0, 0, 1).hasAlpha());
    EXPECT_TRUE(rgba(0, 0, 0, 0.5f).hasAlpha());
}

TEST(ToglColor, Texts) {
    struct Case {
        ToglColor color;
        const char* rgb;
        const char* hex3;
        const char* definition;
    };
    // The third row separates rounding from truncation: 0.999 x 255 = 254.745 gives 255 in the
    // decimal text but 254, FE, in the hexadecimal one. Likewise 0.25 x 255 = 63.75 gives 64 and
    // 3F. The definition text rounds to two decimals, so 0.999 reads "1" and does not survive a
    // round trip exactly.
    const Case cases[] = {
        {rgba(1, 0, 0, 1), "255,0,0", "$0000FF", "1|0|0|1"},
        {rgba(0, 0, 1, 0), "0,0,255", "$FF0000", "0|0|1|0"},
        {rgba(0.999f, 0.5f, 0.25f, 1), "255,128,64", "$3F7FFE", "1|0.5|0.25|1"},
        {rgba(0.333f, 1, 1, 0.5f), "85,255,255", "$FFFF54", "0.33|1|1|0.5"},
        // 1.5 x 255 = 382.5 rounds to the even 382, 0.5 x 255 = 127.5 to the even 128; the
        // hexadecimal form adds the unmasked bytes, so the 382 carries into green.
        {rgba(1.5f, 0.5f, 0, 0), "382,128,0", "$00807E", "1.5|0.5|0|0"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.rgb);
        EXPECT_EQ(test.color.getRGB(','), test.rgb);
        EXPECT_EQ(test.color.getHex3(), test.hex3);
        EXPECT_EQ(test.color.getCAHex3(), std::string("CA ") + test.hex3);
        EXPECT_EQ(test.color.getDefinition(), test.definition);
    }
    EXPECT_EQ(rgba(1, 0.5f, 0, 0).getRGB(';'), "255;128;0");
}

TEST(ToglColor, DefinitionReadsBackAndMissingPartsAreZero) {
    struct Case {
        const char* text;
        ToglColor expected;
    };
    // A comma is accepted as decimal sign, blanks around a part are ignored, and a part that is no
    // number counts as 0 without disturbing the parts after it.
    const Case cases[] = {
        {"1|1|1|1", rgba(1, 1, 1, 1)},
        {"0,5|1|0", rgba(0.5f, 1, 0, 0)},
        {" 0.25 | 0.5 |0.75| 0.1 ", rgba(0.25f, 0.5f, 0.75f, 0.1f)},
        {"x|2", rgba(0, 2, 0, 0)},
        {"", rgba(0, 0, 0, 0)},
    };
    for (const Case& test : cases) {
        // Starting at 0.9 proves that missing parts are written as 0 and not merely left alone.
        ToglColor color = rgba(0.9f, 0.9f, 0.9f, 0.9f);
        color.setDefinition(test.text);
        SCOPED_TRACE(test.text);
        expectColor(color, test.expected);
    }
}

TEST(ToglColor, ColourDefinitionTexts) {
    const ToglColor orange = rgba(1, 128 / 255.0f, 0, 0.5f);
    struct Case {
        const char* text;
        bool reverse;
        ToglColor expected;
    };
    // 16744448 is 0xFF8000, so the first rows spell one colour in different ways. Components are
    // divided by 255 without a clamp, which turns 510 into 2. Text that cannot be read gives black
    // rather than an unchanged colour.
    const Case cases[] = {
        {"255,128,0", false, orange},
        {"255;128;0", false, orange},
        {"#FF8000", false, orange},
        {"#ff8000", false, orange},
        {"$FF8000", false, orange},
        {"16744448", false, orange},
        {"255,128,0 trailing words", false, orange},
        {"0,128,255", true, orange},
        {"#FF8000", true, rgba(0, 128 / 255.0f, 1, 0.5f)},
        {"510,0,0", false, rgba(2, 0, 0, 0.5f)},
        {"1,5;2", false, rgba(0, 0, 0, 0.5f)},       // one comma: falls through to the integer case
        {"255, 128, 0", false, rgba(0, 0, 0, 0.5f)}, // cut at the blanks first
        {"nonsense", false, rgba(0, 0, 0, 0.5f)},
        {"", false, rgba(0, 0, 0, 0.5f)},
    };
    for (const Case& test : cases) {
        ToglColor color = rgba(0.3f, 0.3f, 0.3f, 0.3f);
        // Alpha comes from the argument, since none of these texts carries one; even an unreadable
        // text sets it.
        color.inits(test.text, 0.5, test.reverse);
        SCOPED_TRACE(test.text);
        expectColor(color, test.expected);
    }
}

TEST(ToglColor, RALDefinitionGoesThroughTheInstalledLookup) {
    // Static, so the lambda can write to it without a capture; a capturing lambda would not
    // convert to the look-up's function pointer type.
    static int32_t asked = 0;
    setRALColorLookup([](int32_t Acode, int32_t& Acolor) {
        asked = Acode;
        if (Acode != 1000)
            return false;
        Acolor = 0x102030;
        return true;
    });
    ToglColor color = rgba(0.3f, 0.3f, 0.3f, 0.3f);
    color.inits("RAL 1000", 1, false);
    EXPECT_EQ(asked, 1000);
    expectColor(color, rgba(0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1));
    color.inits("RAL 9999", 0.5, false);
    EXPECT_EQ(asked, 9999);
    // The look-up answered false, so alpha stays 1 too, although 0.5 was passed.
    expectColor(color, rgba(0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1));
    // Case matters: "ral" is not the keyword and reads as an integer.
    color.inits("ral 1000", 0.5, false);
    expectColor(color, rgba(0, 0, 0, 0.5f));
    // Covers the state without a look-up and also keeps this one from leaking into later tests.
    setRALColorLookup(nullptr);
    color.inits("RAL 1000", 0.25, false);
    // Still the result of the "ral" text: alpha is 0.5, not the 0.25 just passed.
    expectColor(color, rgba(0, 0, 0, 0.5f));
}

TEST(ToglColor, XmlAttributes) {
    TXMLTag black("color");
    rgba(0, 0, 0, 0.5f).save(black, 0.5f);
    // Black with the default alpha needs no attributes, so loading the empty tag must be given the
    // same default alpha to restore it.
    EXPECT_EQ(black.getParamCount(), 0);
    ToglColor loaded = rgba(0.3f, 0.3f, 0.3f, 0.3f);
    loaded.load(black, 0.5f);
    expectColor(loaded, rgba(0, 0, 0, 0.5f));

    TXMLTag tag("color");
    rgba(0.25f, 0, 1, 1).save(tag, 0.5f);
    EXPECT_EQ(tag.getParamCount(), 3);
    EXPECT_FALSE(tag.hasParam("g"));
    // Green 0 was left out on saving, so this load takes the default's 0.7. Only a default with
    // black components reads a saved colour back faithfully.
    loaded.load(tag, rgba(0.1f, 0.7f, 0.1f, 0.1f));
    expectColor(loaded, rgba(0.25f, 0.7f, 1, 1));

    TXMLTag cpi("color");
    rgba(0, 0.5f, 1, 0.8f).saveCPI(cpi, 0.8f);
    EXPECT_EQ(cpi.getParam("r"), "0");
    EXPECT_EQ(cpi.getParam("g"), "128");
    EXPECT_EQ(cpi.getParam("b"), "255");
    EXPECT_FALSE(cpi.hasParam("a"));
    loaded.loadCPI(cpi);
    // Bytes lose precision: 0.5 was stored as 128 and returns as 128 / 255. Alpha was not stored
    // and becomes 0.
    expectColor(loaded, rgba(0, 128 / 255.0f, 1, 0));
}

TEST(ToglColor, StreamHoldsFourSinglesInOrder) {
    TDataStreamHeap stream;
    rgba(0.1f, 0.2f, 0.3f, 0.4f).writeToStream(stream);
    ASSERT_EQ(stream.getSize(), 16);
    const float expected[] = {0.1f, 0.2f, 0.3f, 0.4f};
    // Compares raw memory, so the order r, g, b, a and the float format are both fixed.
    EXPECT_EQ(std::memcmp(stream.stream(), expected, sizeof expected), 0);
    stream.setPosition(0);
    ToglColor back;
    back.loadFromStream(stream);
    // Tolerance 0, because the stream must return the very same values.
    expectColor(back, rgba(0.1f, 0.2f, 0.3f, 0.4f), 0);
    ToglColor shortRead;
    // Ten bytes hold two floats and half of a third. loadFromStream returns nothing, so the
    // shortage has to be read from the stream's error state.
    TDataStreamHeap tooShort(expected, 10, 0);
    shortRead.loadFromStream(tooShort);
    EXPECT_EQ(tooShort.error(), RESULT_READ_SHORT);
}

} // namespace
} // namespace vx
