/*
 * Pins down the observable behaviour of a single material: its defaults, its texture uses, its
 * text code, its hash and its stream form. Most tests walk a table of cases and name the failing
 * one in the message. Where bytes or checksums matter, Python computes the expected value, so the
 * C++ code is not judged by itself. The fixture supplies the texture and material registries and a
 * log whose warnings are counted, which is why a test that counts them clears the log before each
 * case.
 */
#include "scene/objects/UoglMaterial.h"

#include <gtest/gtest.h>

#include <sstream>

#include "OglRegistriesTest.h"
#include "RecordingOglEngine.h"
#include "core/UDataStream.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/textures/UoglTexture.h"
#include "scene/objects/types/UUtilsRALColors.h"

namespace vx {
namespace {

using Materials = test::OglRegistriesTest;

// Copies the whole buffer, wherever the stream's position stands. The explicit length matters
// because the stream form contains zero bytes, which would otherwise end the string early.
std::string bytesOf(TDataStreamHeap& Astream) {
    return std::string(reinterpret_cast<const char*>(Astream.stream()), Astream.getSize());
}

ToglColor color(float Ar, float Ag, float Ab, float Aa) {
    return ToglColor{Ar, Ag, Ab, Aa};
}

// Needs no registry, as none of these materials has a texture.
TEST(ToglMaterial, DefaultsAndSetters) {
    ToglMaterial material;
    EXPECT_EQ(material.mid(), 0);
    EXPECT_EQ(material.usecount(), 0);
    EXPECT_FALSE(material.hasTexture());
    EXPECT_TRUE(material.color().isColorRGBA(color(1, 1, 1, 1), 1e-9));
    EXPECT_EQ(material.flags(), 417);
    EXPECT_EQ(material.blendmode(), 1);
    EXPECT_EQ(material.linewidth(), 1.0f);

    // The mark is cleared before each setter, so the check after it proves that this setter alone
    // set it again.
    material.setUnChanged();
    material.setLinewidth(0);
    EXPECT_EQ(material.linewidth(), 1.0f) << "a width of 0 is stored as 1";
    EXPECT_TRUE(material.changed());
    material.setUnChanged();
    material.setColorAlpha(0.5f);
    EXPECT_TRUE(material.changed());
    EXPECT_EQ(material.color().a, 0.5f);
    // The alpha of 0.5 set above does not show: the description holds only the three colour
    // channels.
    EXPECT_EQ(material.getInfo(), "COLOR $FFFFFF");
    // A line width of 4 times 0.05 model units gives 0.2.
    EXPECT_DOUBLE_EQ(ToglMaterial(nullptr, color(1, 0, 0, 1), 0, 0, 4).getLineWidthModel(), 0.2);
    // Red comes out as $0000FF because the text is written blue first, then green, then red.
    EXPECT_EQ(ToglMaterial(nullptr, color(1, 0, 0, 1), 0, 0, 4).getInfo(), "COLOR $0000FF");
    EXPECT_EQ(ToglMaterial::getMaterialId(nullptr), 0);
}

TEST_F(Materials, TextureUsesFollowTheMaterial) {
    // Declared before the material so that it is still there when the material's destructor
    // reports to the current render engine.
    test::TRecordingOglEngine engine;
    ToglTexture* a = oglTextures->addBmpRes("TEX_A");
    ToglTexture* b = oglTextures->addBmpRes("TEX_B");
    auto material = std::make_unique<ToglMaterial>(a, color(1, 1, 1, 1), 417, 1, 1);
    EXPECT_EQ(a->usecount(), 1);
    EXPECT_TRUE(material->changed());
    // Replacing the texture has to give back the use of the old one and take one on the new one,
    // so the count moves from a to b.
    material->setTexture(b);
    EXPECT_EQ(a->usecount(), 0);
    EXPECT_EQ(b->usecount(), 1);
    ToglMaterial copy;
    // Gives the copy an id of its own, so that the check after assign can tell a kept id from one
    // overwritten with the source's 0.
    copy.setMid(7);
    copy.assign(*material);
    EXPECT_EQ(copy.mid(), 7);
    EXPECT_EQ(copy.texture(), b);
    // Two materials now show the same texture and each holds one use of it.
    EXPECT_EQ(b->usecount(), 2);
    // An entry without an inventory description is described by its id.
    EXPECT_EQ(copy.getInfo(), "TEX_B") << "a textured material describes its texture";
    // The address is kept because reset() clears the pointer. It serves only as a key into the
    // engine's record and is not dereferenced after the deletion.
    ToglMaterial* raw = material.get();
    material.reset();
    EXPECT_EQ(engine.count("material", raw), 1);
    // Only the destroyed material's use is gone; the copy still holds its own.
    EXPECT_EQ(b->usecount(), 1);
}

TEST_F(Materials, CodesWritten) {
    ToglTexture* tex = oglTextures->addBmpRes("TEX_A");
    struct Case {
        ToglMaterialValues values;
        char spacer;
        const char* code;
    };
    // The order of the items is fixed. Flags 417 are 1 + 32 + 128 + 256 and give L, I, Z and W,
    // while a line width of 1 and the alpha are left out. Flag 2 gives LL with or without flag 1.
    // A width of 0.1234 is cut to three decimals, and blending with mode 2 writes neither BT nor
    // BA, so that code is just the colour.
    const Case cases[] = {
        {{}, ' ', "L I Z W CC $FFFFFF"},
        {{}, '_', "L_I_Z_W_CC_$FFFFFF"},
        {{nullptr, color(1, 0, 0, 0.5f), 2, 0, 1}, ' ', "LL CC $0000FF"},
        {{nullptr, color(0, 0, 1, 1), 3 | 4, 0, 2.5f}, ' ', "LL BT LW 2.5 CC $FF0000"},
        {{nullptr, color(0, 1, 0, 1), 4 | 8 | 64 | 512, 1, 0.1234f}, ' ', "BA A C U LW 0.123 CC $00FF00"},
        {{nullptr, color(0, 0, 0, 1), 4 | 1024, 2, 1}, ' ', "CC $000000"},
        {{tex, color(1, 1, 1, 1), 1, 1, 1}, '_', "L_CC_$FFFFFF_TR_TEX_A"},
    };
    for (const Case& test : cases) {
        // Goes through the constructor, as the code is written from a material and not from plain
        // values.
        const ToglMaterial material(test.values.texture, test.values.color, test.values.flags,
                                    test.values.blendmode, test.values.linewidth);
        EXPECT_EQ(material.getConstruction(test.spacer), test.code);
    }
}

TEST_F(Materials, CodesRead) {
    struct Case {
        const char* code;
        uint16_t defaultflags;
        ToglColor color;
        uint16_t flags;
        uint16_t blendmode;
        float linewidth;
        const char* texture; // construction of the texture, or null
        int warnings;
    };
    const ToglColor white = color(1, 1, 1, 1);
    // The rows fix the reader's rules. Default flags stay unless N clears them: "N L" turns 417
    // into 1, while "L" alone leaves 417. The blend mode becomes 0 unless BA is given, although a
    // fresh value struct starts with 1. Widths end at 0.1 or more, and text that is no number also
    // gives 0.1 without a warning. A colour sets alpha to 1, so AA counts only after it. The first
    // colour wins and a second one is warned about.
    const Case cases[] = {
        {" ", 417, white, 417, 0, 1, nullptr, 1},
        {"LW 0.05", 0, white, 0, 0, 0.1f, nullptr, 0},
        {"LW wide", 0, white, 0, 0, 0.1f, nullptr, 0},
        {"LW 2.5", 0, white, 0, 0, 2.5f, nullptr, 0},
        {"CC $FF0000 CC $00FF00", 0, color(1, 0, 0, 1), 0, 0, 1, nullptr, 1},
        {"AA 128 CC $FFFFFF", 0, white, 0, 0, 1, nullptr, 0},
        {"CC $FFFFFF AA 128", 0, color(1, 1, 1, 128 / 255.0f), 0, 0, 1, nullptr, 0},
        {"COL 255 CA $00FF00", 0, color(0, 0, 1, 1), 0, 0, 1, nullptr, 1},
        {"N L", 417, white, 1, 0, 1, nullptr, 0},
        {"L", 417, white, 417, 0, 1, nullptr, 0},
        {"LL BT A I C Z W U", 0, white, 3 | 4 | 8 | 32 | 64 | 128 | 256 | 512, 0, 1, nullptr, 0},
        {"BA", 0, white, 4, 1, 1, nullptr, 0},
        {"l x  Z", 0, white, 128, 0, 1, nullptr, 3}, // "l", "x" and the empty token
        {"TR TEX_A L", 0, white, 1, 0, 1, "TR TEX_A", 0},
        {"TR DDS_A", 0, white, 0, 0, 1, "TR DDS_A", 0},
        {"TR NOPE", 0, white, 0, 0, 1, nullptr, 1},
        {"TR XML_X", 0, white, 0, 0, 1, nullptr, 1},
        {"TB /nonexistent.bmp", 0, white, 0, 0, 1, nullptr, 2}, // the texture registry warns too
        {"CC", 0, color(0, 0, 0, 1), 0, 0, 1, nullptr, 0},      // a missing value reads as 0
    };
    for (const Case& test : cases) {
        // Without this the warnings of earlier cases would be counted again.
        log.clear();
        ToglMaterialValues values;
        ASSERT_TRUE(ToglMaterial::getMaterialDef(test.code, values, test.defaultflags)) << test.code;
        EXPECT_TRUE(values.color.isColorRGBA(test.color, 1e-6)) << test.code;
        EXPECT_EQ(values.flags, test.flags) << test.code;
        EXPECT_EQ(values.blendmode, test.blendmode) << test.code;
        EXPECT_FLOAT_EQ(values.linewidth, test.linewidth) << test.code;
        // Textures are compared by their code, since the reader itself registers them and the
        // table cannot know their addresses. No texture compares as an empty string.
        EXPECT_EQ(values.texture ? values.texture->getConstruction(' ') : "",
                  test.texture ? test.texture : "")
            << test.code;
        EXPECT_EQ(warnings(), test.warnings) << test.code;
    }
    // The second colour's warning names the command and what followed its value.
    log.clear();
    // The same two colours as in the table, this time to look at the text of the warning and not
    // only at the count.
    ToglMaterialValues values;
    ToglMaterial::getMaterialDef("CC $FF0000 CC $00FF00", values, 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].second.find("CC "), std::string::npos);

    ToglMaterialValues untouched;
    // 77 differs from both the struct's initial 417 and the default flags 0 passed below, so any
    // write to the flags would show.
    untouched.flags = 77;
    EXPECT_FALSE(ToglMaterial::getMaterialDef("", untouched, 0));
    EXPECT_EQ(untouched.flags, 77);
}

TEST_F(Materials, CodesRoundTrip) {
    // The colours are all greys, whose red and blue are equal, so the exchange of these channels
    // between writing and reading cannot disturb the comparison.
    const char* codes[] = {"L I Z W CC $FFFFFF", "LL BT LW 2.5 CC $7F7F7F", "BA A C U CC $333333 TR TEX_B",
                           "CC $000000"};
    for (const char* code : codes) {
        ToglMaterial* material = oglMaterials->makeMaterial(code, 0);
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->getConstruction(' '), code);
        // Reading the written code again must find the registered material, not make a second one,
        // hence the comparison of pointers.
        EXPECT_EQ(oglMaterials->makeMaterial(material->getConstruction(' '), 0), material);
    }
    // Codes are written blue first but read red first: a coloured code reads back with red
    // and blue exchanged.
    ToglMaterial* blue = oglMaterials->makeMaterial("CC $0000FF", 0);
    EXPECT_TRUE(blue->color().isColorRGB(ToglColor{0, 0, 1, 1}, 1e-6));
    EXPECT_EQ(blue->getConstruction(' '), "CC $FF0000");
}

// The RAL numbers of material codes come from the program's own "RALCOLORS" resource.
class MaterialsWithRAL : public Materials {
protected:
    void SetUp() override {
        // The base fixture comes first, as it prepares what the tests run on before the colour
        // table is added. A fatal failure in SetUp keeps gtest from running the test body, so the
        // cases do not run without the table.
        Materials::SetUp();
        int32_t error = 0;
        ASSERT_GT(getResourceManager()->addWithError(VX_VIREO_RES, 0, error, true, true, 0, -1), 0) << error;
    }
};

TEST_F(MaterialsWithRAL, CodesWithRALNumbers) {
    struct Case {
        const char* code;
        const char* written; // null: the colour was not set
        int warnings;
    };
    // Alpha is not part of a written code, so "AA 0" leaves no trace in the third row. In the
    // second, L is written before the colour although it was read after it. The last row has one
    // warning, not two: the unknown number is reported, but the colour that follows it is accepted
    // as the first one.
    const Case cases[] = {
        {"CC RAL 1000", "CC $7FBDBE", 0},             // green beige BE BD 7F, written blue first
        {"COL RAL 3020 L", "L CC $0506CC", 0},        // traffic red CC 06 05
        {"CA RAL 9005 AA 0", "CC $0A0A0A", 0},        // jet black
        {"CC RAL 9999", "CC $FFFFFF", 1},             // not in the table: white stays
        {"CC RAL 9999 CC RAL 6018", "CC $39A657", 1}, // the mark stays clear after a miss
    };
    for (const Case& test : cases) {
        log.clear();
        // With default flags 0 the written code holds only what the case itself sets.
        ToglMaterial* material = oglMaterials->makeMaterial(test.code, 0);
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->getConstruction(' '), test.written) << test.code;
        EXPECT_EQ(warnings(), test.warnings) << test.code;
    }
    // The warning has to name the number that was not found, so that the faulty item can be
    // spotted in a longer code.
    log.clear();
    ToglMaterialValues values;
    ToglMaterial::getMaterialDef("CC RAL 9999", values, 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].second.find("9999"), std::string::npos);
    EXPECT_NE(log.lines[0].second.find("RAL"), std::string::npos);
}

// The hash is the standard CRC-32 over texture id, r, g, b, a, flags, blend mode and line
// width packed little-endian without gaps; Python's zlib judges it.
TEST_F(Materials, HashIsTheCrcOfThePackedFields) {
    ToglTexture* a = oglTextures->addBmpRes("TEX_A");
    ToglTexture* b = oglTextures->addBmpRes("TEX_B");
    // Besides the defaults, the rows use real texture ids, channels outside 0 to 1, an unknown
    // blend mode and all sixteen flag bits. The hash takes the fields as they are, without
    // clamping or masking.
    const ToglMaterialValues cases[] = {
        {},
        {nullptr, color(1, 0, 0, 0), 417, 1, 1},
        {a, color(0.25f, 0.5f, 0.75f, 0.125f), 0, 0, 0.1f},
        {b, color(-1, 2, 0.333f, 1), 65535, 7, 123.456f},
    };
    // One line per case: texture id, four channels, line width, flags, blend mode. The width
    // stands before the two words here, and the script moves it to the end when it packs.
    std::ostringstream arguments;
    for (const ToglMaterialValues& values : cases) {
        arguments << ToglTexture::getTextureId(values.texture);
        // Hexadecimal floats carry the exact value. A rounded decimal could end in another last
        // bit, and with that in a completely different checksum.
        for (float f : {values.color.r, values.color.g, values.color.b, values.color.a, values.linewidth})
            arguments << ' ' << std::hexfloat << static_cast<double>(f) << std::defaultfloat;
        arguments << ' ' << values.flags << ' ' << values.blendmode << '\n';
    }
    // The packed record has 4 + 4 * 4 + 2 + 2 + 4 = 28 bytes. The "<" in the format switches off
    // padding and fixes the byte order.
    const std::string output =
        test::runPython("import struct, sys, zlib\n"
                        "for line in sys.argv[1].splitlines():\n"
                        "    t, r, g, b, a, w, f, m = line.split()\n"
                        "    c = [float.fromhex(x) for x in (r, g, b, a, w)]\n"
                        "    packed = struct.pack('<iffffHHf', int(t), *c[:4], int(f), "
                        "int(m), c[4])\n"
                        "    print(zlib.crc32(packed))\n",
                        {arguments.str()});
    std::istringstream expected(output);
    // The script prints one checksum per input line, so the results are read in the order of the
    // cases.
    for (const ToglMaterialValues& values : cases) {
        uint32_t crc = 0;
        ASSERT_TRUE(expected >> crc);
        EXPECT_EQ(ToglMaterial::getHash(values), crc);
        const ToglMaterial material(values.texture, values.color, values.flags, values.blendmode,
                                    values.linewidth);
        // The hash of a material and that of its plain values must agree, as the registry files
        // materials by the first and looks them up by the second.
        EXPECT_EQ(material.getHash(), crc);
    }
}

TEST_F(Materials, IdentityTolerances) {
    ToglTexture* tex = oglTextures->addBmpRes("TEX_A");
    const ToglMaterial material(tex, color(0.5f, 0.5f, 0.5f, 0.5f), 417, 1, 2);
    struct Case {
        const char* what;
        ToglMaterialValues values;
        bool equal;
    };
    // Each unequal row differs from the material in one field only, so a failure points to the
    // comparison that is wrong. A colour off by 0.0009 is still equal and one off by 0.0011 is
    // not, whereas a line width off by 0.001 already counts as different.
    const Case cases[] = {
        {"same", {tex, color(0.5f, 0.5f, 0.5f, 0.5f), 417, 1, 2}, true},
        {"colour within 0.001", {tex, color(0.5009f, 0.4991f, 0.5f, 0.5005f), 417, 1, 2}, true},
        {"colour off by 0.0011", {tex, color(0.5011f, 0.5f, 0.5f, 0.5f), 417, 1, 2}, false},
        {"alpha off", {tex, color(0.5f, 0.5f, 0.5f, 0.6f), 417, 1, 2}, false},
        {"no texture", {nullptr, color(0.5f, 0.5f, 0.5f, 0.5f), 417, 1, 2}, false},
        {"flags", {tex, color(0.5f, 0.5f, 0.5f, 0.5f), 416, 1, 2}, false},
        {"blend mode", {tex, color(0.5f, 0.5f, 0.5f, 0.5f), 417, 0, 2}, false},
        {"line width", {tex, color(0.5f, 0.5f, 0.5f, 0.5f), 417, 1, 2.001f}, false},
    };
    for (const Case& test : cases)
        EXPECT_EQ(material.isEqual(test.values), test.equal) << test.what;
}

// Writer bytes against Python's struct module: the texture byte is 255, never 1, and the
// texture's class name and id follow it.
TEST_F(Materials, StreamLayoutWritten) {
    ToglTexture* tex = oglTextures->addBmpRes("TEX_A");
    // Without a texture the form is one zero byte, five floats and two words: 1 + 20 + 4 = 25
    // bytes. Its channels differ from each other, so a swapped order would show.
    const ToglMaterial plain(nullptr, color(0.25f, 0.5f, 0.75f, 1), 417, 1, 2.5f);
    // With a texture, two strings with a length byte in front come between: 1 + 15 + 6 + 24 = 46
    // bytes. The flags 4 | 1 appear as 5 in the script.
    const ToglMaterial textured(tex, color(1, 1, 1, 0.5f), 4 | 1, 0, 1);
    TDataStreamHeap a;
    plain.writeToStream(a);
    TDataStreamHeap b;
    textured.writeToStream(b);
    const std::string expected =
        test::runPython("import struct\n"
                        "plain = b'\\x00' + struct.pack('<fffffHH', 0.25, 0.5, 0.75, 1, 2.5, 417, 1)\n"
                        "tex = b'\\xff' + b'\\x0eToglTextureRes' + b'\\x05TEX_A' + struct.pack('<fffffHH', "
                        "1, 1, 1, 0.5, 1, 5, 0)\n"
                        "print(plain.hex())\n"
                        "print(tex.hex())\n");
    // Python's print ends each line with a newline, so one is added after both hex strings.
    EXPECT_EQ(test::hex(bytesOf(a)) + "\n" + test::hex(bytesOf(b)) + "\n", expected);
}

// Both layouts read from bytes that Python writes: the current one from version "UTRM" on,
// the older one (five colours, two floats, five words) before it, where an unlit material
// takes the fifth colour.
TEST_F(Materials, StreamLayoutsRead) {
    // In the older layout the five colours are greys from 0.1 to 0.5, so the value read tells
    // which one was taken. The width is the second float, and flags and blend mode are the second
    // and fourth words. The numbers 9, 11, 13 and 15 fill the other places and would surface if a
    // wrong one were read. The current layout carries a texture byte of 7 here, which shows that a
    // value other than 255 also announces a texture.
    const std::string streams =
        test::runPython("import struct\n"
                        "def colours(): return b''.join(struct.pack('<ffff', i / 10, i / 10, i / 10, 1) for "
                        "i in range(1, 6))\n"
                        "def old(version, flags, texture=b''):\n"
                        "    body = (b'\\xff' + texture) if texture else b'\\x00'\n"
                        "    return version + body + colours() + struct.pack('<ff', 9, 3.5) + "
                        "struct.pack('<HHHHH', 11, flags, 13, 1, "
                        "15)\n"
                        "new = lambda v: v + b'\\x07' + b'\\x0eToglTextureRes\\x05TEX_B' + "
                        "struct.pack('<fffffHH', 0, 1, 0, 1, 2, 417, "
                        "1)\n"
                        "for s in (old(b'TTRM', 1), old(b'TTRM', 0), old(b'STRM', 2), old(b'TTRM', 0, "
                        "b'\\x0eToglTextureRes\\x05TEX_A'),\n"
                        "          new(b'UTRM'), new(b'fTRM')):\n"
                        "    print(s.hex())\n");
    struct Case {
        const char* what;
        float grey; // the colour read: lit materials take the second colour, unlit the fifth
        uint16_t flags;
        uint16_t blendmode;
        float linewidth;
        const char* texture;
    };
    // The rows follow the order in which the script prints its streams. Flags of 2 alone count as
    // lit and take the second colour, 0.2. A grey of -1 stands for the green used by the current
    // layout.
    const Case cases[] = {
        {"older layout, lit", 0.2f, 1, 1, 3.5f, ""},
        {"older layout, unlit", 0.5f, 0, 1, 3.5f, ""},
        {"oldest version, two-sided lighting", 0.2f, 2, 1, 3.5f, ""},
        {"older layout, textured", 0.5f, 0, 1, 3.5f, "TR TEX_A"},
        {"current layout", -1, 417, 1, 2, "TR TEX_B"},
        {"newest version", -1, 417, 1, 2, "TR TEX_B"},
    };
    std::istringstream lines(streams);
    for (const Case& test : cases) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        const std::string bytes = test::fromHex(line);
        // With the header flag the stream takes its version from the first four bytes, and that
        // version selects the layout.
        TDataStreamHeap stream(bytes.data(), static_cast<int64_t>(bytes.size()), STREAM_FLAG_HEADER);
        ToglMaterialValues values;
        ToglMaterial::loadFromStream(stream, values);
        EXPECT_EQ(stream.error(), 0) << test.what;
        // Ending exactly at the last byte proves that the fields not used are skipped too;
        // otherwise whatever follows a material in a stream would be read from the wrong place.
        EXPECT_EQ(stream.getPosition(), stream.getSize()) << test.what;
        const ToglColor expected =
            test.grey < 0 ? color(0, 1, 0, 1) : color(test.grey, test.grey, test.grey, 1);
        EXPECT_TRUE(values.color.isColorRGBA(expected, 1e-6)) << test.what;
        EXPECT_EQ(values.flags, test.flags) << test.what;
        EXPECT_EQ(values.blendmode, test.blendmode) << test.what;
        EXPECT_EQ(values.linewidth, test.linewidth) << test.what;
        EXPECT_EQ(values.texture ? values.texture->getConstruction(' ') : "", test.texture) << test.what;
    }
}

TEST_F(Materials, ShortStreamsSetTheReadError) {
    const ToglMaterial material(oglTextures->addBmpRes("TEX_A"), color(1, 0, 0, 1), 417, 1, 1);
    TDataStreamHeap full;
    material.writeToStream(full);
    const std::string bytes = bytesOf(full);
    // Cuts the form at every length from 0 to one byte short, so that the end falls inside each
    // field once, including the texture's strings. The complete form is left out, since it reads
    // without an error.
    for (size_t size = 0; size < bytes.size(); ++size) {
        // No header flag: the bytes come straight from writeToStream, which puts no version in
        // front.
        TDataStreamHeap stream(bytes.data(), static_cast<int64_t>(size), 0);
        ToglMaterialValues values;
        ToglMaterial::loadFromStream(stream, values);
        EXPECT_NE(stream.error(), 0) << size;
    }
    // A full write into a stream that cannot take it records the write error.
    TDataStreamHeap readOnly(bytes.data(), 4, 0);
    material.writeToStream(readOnly);
    EXPECT_EQ(readOnly.error(), RESULT_WRITE_SHORT);
}

} // namespace
} // namespace vx
