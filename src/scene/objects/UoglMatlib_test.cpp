/*
 * Checks the material library format in both directions: the lines ToglMaterials::writeMtl
 * produces, and the records ToglMatlib builds from library files and material codes. The tests
 * share a fixture whose helpers turn a registered material into text and a text into a loaded
 * library. Records then go through makeMaterial, which yields materials of the shared registry, so
 * tests can compare pointers. External programs confirm that another reader sees the same colour,
 * opacity and texture. Several tests also read the log, where replaced textures, unknown code
 * items and unknown names are reported.
 */
#include "scene/objects/UoglMatlib.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "OglRegistriesTest.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UTextOutput.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/textures/UoglTexture.h"
#include "scene/objects/textures/UoglTexturesStored.h"

namespace vx {
namespace {

// Hands out a registered texture for every definition and keeps what it was asked.
class TRecordingGenerator : public ToglImportTextureGeneratorInterface {
public:
    ToglTexture* searchAndGenerateTexture(const ToglImportTextureGeneratorDefinition& Adefinition) override {
        // The request is kept as text, so a test can still search it after the definition object
        // is gone.
        asked.push_back(Adefinition.getDefinition());
        // The same id gives the same texture again, so MakingMaterials can fetch TEX_B itself and
        // compare pointers.
        return oglTextures->addRes("TEX_B");
    }
    ToglTexture* searchAndGenerateTexture(const std::string&, int32_t, int32_t, TBitmapBuffer) override {
        return nullptr;
    }
    void generateTextureTo(const ToglImportTextureGeneratorDefinition&, ToglTexture&) override {}
    std::vector<std::string> asked;
};

// m_lib owns the library that loaded() returns, so a reference or record taken from it ends when
// loaded() is called again or the test is over.
class Matlib : public test::OglRegistriesTest {
protected:
    std::string mtlLines(const ToglMaterial& Amaterial, const std::string& Aname,
                         const std::string& Atex = "") {
        TDataStreamHeap stream(0);
        {
            // The writer has its own block, so that it is finished before the bytes of the stream
            // are copied; text it still held back would be absent from the result.
            TTextOutput out(&stream, DECODING_UTF8, false);
            ToglMaterials::writeMtl(Amaterial, out, Aname, Atex);
        }
        return std::string(reinterpret_cast<const char*>(stream.stream()),
                           static_cast<size_t>(stream.getSize()));
    }
    std::string write(const std::string& Aname, const std::string& Atext) { return dir.write(Aname, Atext); }
    ToglMatlib& loaded(const std::string& Atext) {
        m_lib = std::make_unique<ToglMatlib>();
        // The name matters to TextureLines, which puts a lib.xml beside this file for the library
        // to take resource names from.
        m_lib->load(write("lib.mtl", Atext));
        return *m_lib;
    }
    std::unique_ptr<ToglMatlib> m_lib;
};

TEST_F(Matlib, WrittenLines) {
    // 417 is 929, the flags a fresh record has in ReadingTheDialect, less 512. That one departure
    // is why the text ends with the culling line and names no other switch.
    ToglMaterial* plain = oglMaterials->add(nullptr, ToglColor{0.5f, 0.25f, 0.125f, 1}, 417, 1, 1.0f);
    EXPECT_EQ(mtlLines(*plain, "plain"),
              "newmtl plain\r\n  Ns 0\r\n  Ni 1.5\r\n  d 1\r\n  Tr 0\r\n  Tf 1 1 1\r\n"
              "  illum 2\r\n  Kd 0.5 0.25 0.125 1\r\n  #backfaceculling off\r\n\r\n");

    // These flags leave out interpolation, depth test, depth write and culling, so each gets its
    // off line. The alpha of 0.25 appears as d 0.25 and, as 1 - 0.25, as Tr 0.75.
    ToglMaterial* glass =
        oglMaterials->add(oglTextures->addRes("TEX_A"), ToglColor{1, 1, 1, 0.25f},
                          MATERIAL_LIGHTING | MATERIAL_BLEND | MATERIAL_TWOSIDED | MATERIAL_CLAMP, 1, 1.0f);
    const std::string lines = mtlLines(*glass, "glass", "glass.png");
    for (const char* expected :
         {"  d 0.25\r\n", "  Tr 0.75\r\n", "  map_Kd glass.png\r\n", "  #blend on alpha\r\n",
          "  map_d glass.png\r\n", "  #twosidelightning on\r\n", "  #clamp on\r\n", "  #interpolate off\r\n",
          "  #ztest off\r\n", "  #zwrite off\r\n", "  #backfaceculling off\r\n"})
        EXPECT_NE(lines.find(expected), std::string::npos) << expected << " in\n" << lines;

    // Without lighting the block shrinks to illum 0 and the colour. The alpha test is the one
    // other switch that departs from the defaults, hence the single # line.
    ToglMaterial* unlit = oglMaterials->add(nullptr, ToglColor{0, 1, 0, 1},
                                            MATERIAL_ALPHATEST | MATERIAL_INTERPOLATE | MATERIAL_ZTEST |
                                                MATERIAL_ZWRITE | MATERIAL_CULLBACK,
                                            0, 1.0f);
    EXPECT_EQ(mtlLines(*unlit, "u"), "newmtl u\r\n  illum 0\r\n  Kd 0 1 0 1\r\n  #alpha on\r\n\r\n");
}

// Other programs read what the exporter writes as it is meant: colour, opacity, texture.
TEST_F(Matlib, AssimpReadsWrittenMaterials) {
    ToglMaterial* glass = oglMaterials->add(oglTextures->addRes("TEX_A"), ToglColor{0.2f, 0.4f, 0.6f, 0.25f},
                                            MATERIAL_DEFAULT_FLAGS | MATERIAL_BLEND, 1, 1.0f);
    ToglMaterial* solid =
        oglMaterials->add(nullptr, ToglColor{1, 0.5f, 0, 1}, MATERIAL_DEFAULT_FLAGS, 1, 1.0f);
    // Both files go into one folder, as the mtllib line names m.mtl without a path.
    write("m.mtl", mtlLines(*glass, "glass", "glass.png") + mtlLines(*solid, "solid"));
    const std::string obj = write("m.obj", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n"
                                           "usemtl glass\nf 1 2 3\nusemtl solid\nf 2 4 3\n");
    const std::string dump = dir.file("dump.xml");
    test::runCommand("assimp dump " + obj + " " + dump + " -x");
    // The script prints one line per material: name, three diffuse values, opacity, and the
    // texture file or '-' without one. The opacity is thus the fourth number, 0.250000 for glass.
    const std::string report = test::runPython(R"PY(
import sys, xml.etree.ElementTree as ET
for material in ET.parse(sys.argv[1]).getroot().iter('Material'):
    props = {p.get('key'): [w.strip('"') for w in (p.text or '').split()] for p in material.iter('MatProperty')}
    name = props.get('?mat.name', [''])[0]
    if name in ('glass', 'solid'):
        print(name, *props['$clr.diffuse'], *props['$mat.opacity'], *props.get('$tex.file', ['-']))
)PY",
                                               {dump});
    EXPECT_NE(report.find("glass 0.200000 0.400000 0.600000 0.250000 glass.png"), std::string::npos)
        << report;
    EXPECT_NE(report.find("solid 1.000000 0.500000 0.000000 1.000000 -"), std::string::npos) << report;
}

TEST_F(Matlib, ReadingTheDialect) {
    struct Case {
        const char* what;
        const char* text;
        int32_t flags;
        int32_t blend;
        ToglColor color;
        float linewidth;
    };
    const ToglColor white{1, 1, 1, 1};
    // Flags start at 929 = 512 + 256 + 128 + 32 + 1. The "flag words" row adds 8 and 64 and takes
    // off 128, 256 and 512, which gives 105. Two-sided lighting adds 2 (931), blending adds 4
    // (933).
    const Case cases[] = {
        {"three-number Kd has no alpha", "newmtl m\nKd 0.5 0.5 0.5\n", 929, 1, {0.5f, 0.5f, 0.5f, 0}, 1},
        {"four-number Kd", "newmtl m\n\tKd 0.5 0.25 1e-1 1\n", 929, 1, {0.5f, 0.25f, 0.1f, 1}, 1},
        {"two-sided before lighting has no effect", "newmtl m\nillum 0\n#twosidelightning on\nillum 2\n", 929,
         1, white, 1},
        {"two-sided after lighting", "newmtl m\nillum 2\n#twosidelightning on\n", 931, 1, white, 1},
        {"blend on alpha", "newmtl m\n#blend on alpha\n", 933, 1, white, 1},
        {"blend on alone", "newmtl m\n#blend on\n", 933, 0, white, 1},
        {"blend off keeps the mode", "newmtl m\n#blend on\n#blend off alpha\n", 929, 0, white, 1},
        {"flag words", "newmtl m\n#alpha on\n#clamp on\n#ztest off\n#zwrite no\n#backfaceculling off\n", 105,
         1, white, 1},
        {"illum 0 clears lighting", "newmtl m\nillum 0\n", 928, 1, white, 1},
        {"a second newmtl continues the record",
         "newmtl m\nKd 0 0 1 1\nnewmtl x\nnewmtl m\n#linewidth 0.05\n",
         929,
         1,
         {0, 0, 1, 1},
         0.05f},
        {"keywords are case-sensitive, others skipped", "newmtl m\nkd 0 0 0 0\nKa 1 1 1\n# plain comment\n",
         929, 1, white, 1},
        {"lines before newmtl are ignored", "Kd 0 0 0 0\nnewmtl m\n", 929, 1, white, 1},
        {"a key colour makes a clear colour opaque",
         "newmtl m\nKd 1 0 0\n#alpha_color_key 0 1 0 0\n",
         929,
         1,
         {1, 0, 0, 1},
         1},
    };
    for (const Case& test : cases) {
        ToglMatlib& lib = loaded(test.text);
        // The library is replaced for every row, so m holds for this pass only. A missing record
        // ends the whole test, since the checks below dereference m.
        const ToglMatlibData* m = lib.getMaterial("m");
        ASSERT_NE(m, nullptr) << test.what;
        EXPECT_EQ(m->flags, test.flags) << test.what;
        EXPECT_EQ(m->blend, test.blend) << test.what;
        EXPECT_TRUE(m->color.isColorRGBA(test.color, 1e-6)) << test.what;
        EXPECT_FLOAT_EQ(m->linewidth, test.linewidth) << test.what;
    }
    // A key colour turns the alpha calculation on, and the image alpha line turns it off again.
    // The key's written alpha of 0 comes back as 1.
    ToglMatlib& lib = loaded("newmtl key\n#alpha_color_key 0.5 0.5 0.5 0\n#alpha_color_delta 0.1 0.2 0.3\n"
                             "newmtl image\n#alpha_color_key 1 1 1 1\n#alpha_use_image_alpha\n");
    EXPECT_TRUE(lib.getMaterial("key")->alphacalc);
    EXPECT_TRUE(lib.getMaterial("key")->alphakey.isColorRGBA({0.5f, 0.5f, 0.5f, 1}, 1e-6));
    EXPECT_TRUE(lib.getMaterial("key")->alphadelta.isColorRGBA({0.1f, 0.2f, 0.3f, 0}, 1e-6));
    EXPECT_FALSE(lib.getMaterial("image")->alphacalc);
    EXPECT_EQ(lib.path(), dir.path() + "/");
}

TEST_F(Matlib, TextureLines) {
    // wall.dds must exist before the library is read, since the twin is looked for at that moment.
    // plain.png has no twin and keeps its name.
    write("wall.png", "png");
    write("wall.dds", "dds");
    write("plain.png", "png");
    // An entry is matched without its folder: out/tex_a.bmp serves the line map_Kd tex_a.bmp,
    // which then becomes the resource TEX_A.
    write("lib.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<root><textures>
<texture name="res" file="out/tex_a.bmp" construction="TR TEX_A"/>
<texture name="missing" file="tex_q.bmp" construction="TR NO_SUCH_ID"/>
</textures></root>)");
    ToglMatlib& lib =
        loaded("newmtl twin\nmap_Kd wall.png\nnewmtl plain\nmap_Kd \"plain.png\"\nmap_d plain.png\n"
               "newmtl res\nmap_Kd tex_a.bmp\nnewmtl missing\nmap_Kd tex_q.bmp\n"
               "newmtl blank\nmap_Kd my wall.png\n");
    EXPECT_STREQ(lib.getMaterial("twin")->tex, "wall.dds");
    EXPECT_EQ(lib.getMaterial("twin")->texMode, MATLIB_TEX_FILE);
    // Only the exchange of wall.png for wall.dds is reported; the lacking resource NO_SUCH_ID adds
    // no line.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].second.find("wall.dds"), std::string::npos);
    EXPECT_STREQ(lib.getMaterial("plain")->tex, "plain.png");
    EXPECT_STREQ(lib.getMaterial("plain")->texAlpha, "plain.png");
    EXPECT_EQ(lib.getMaterial("plain")->texModeAlpha, MATLIB_TEX_FILE);
    EXPECT_STREQ(lib.getMaterial("res")->tex, "TEX_A");
    EXPECT_EQ(lib.getMaterial("res")->texMode, MATLIB_TEX_RESOURCE);
    EXPECT_STREQ(lib.getMaterial("missing")->tex, "tex_q.bmp")
        << "a resource the program lacks keeps the file";
    EXPECT_EQ(lib.getMaterial("missing")->texMode, MATLIB_TEX_FILE);
    EXPECT_STREQ(lib.getMaterial("blank")->tex, "my wall.png");

    lib.setTexture(lib.searchIndex("plain"), "", MATLIB_TEX_FILE);
    EXPECT_EQ(lib.getMaterial("plain")->tex, nullptr);
}

TEST_F(Matlib, ImportingMaterialCodes) {
    ToglMatlib lib;
    // The name is the code in capitals and parentheses, yet the texture keeps its case: ROOF in
    // the name, roof.bmp as the file.
    const std::string name = lib.import("L I Z W U CC 255,0,0 AA 128 LW 0.01 TB roof BA");
    EXPECT_EQ(name, "(L I Z W U CC 255,0,0 AA 128 LW 0.01 TB ROOF BA)");
    EXPECT_EQ(lib.import("L I Z W U CC 255,0,0 AA 128 LW 0.01 TB roof BA"), name);
    // The second import found the record by its derived name, so the count stays at 1.
    EXPECT_EQ(lib.maxind(), 1);
    const ToglMatlibData& m = *lib.getMaterial(name);
    // The sum is 933, the same flags as a library record with blending on.
    EXPECT_EQ(m.flags, 1 | 32 | 128 | 256 | 512 | 4);
    EXPECT_EQ(m.blend, 1);
    EXPECT_TRUE(m.color.isColorRGBA({1, 0, 0, 128 / 255.0f}, 1e-6));
    EXPECT_FLOAT_EQ(m.linewidth, 0.1f);
    EXPECT_STREQ(m.tex, "roof.bmp");
    EXPECT_TRUE(m.invertv);
    EXPECT_TRUE(log.lines.empty());

    const std::string ral = lib.import("CC RAL 3020 CA 1,2,3 ?");
    const ToglMatlibData& r = *lib.getMaterial(ral);
    // A code without flag items ends with no flags at all, whereas a record read from a library
    // starts at 929.
    EXPECT_EQ(r.flags, 0);
    EXPECT_TRUE(r.color.isColorRGBA({1, 1, 1, 1}, 1e-6)) << "the colour text is only \"RAL\"";
    std::string all;
    for (const auto& line : log.lines)
        all += line.second + "\n";
    EXPECT_NE(all.find("3020"), std::string::npos) << all;     // the number counts as an unknown item
    EXPECT_NE(all.find("CA 1,2,3"), std::string::npos) << all; // a second colour
    EXPECT_NE(log.lines.back().second.find("?"), std::string::npos) << all;
}

TEST_F(Matlib, MakingMaterials) {
    ToglMatlib& lib = loaded("newmtl file\nKd 1 0 0 1\nmap_Kd wall.png\n#alpha_color_key 0 0 0 1\n"
                             "newmtl res\nmap_Kd x.bmp\nnewmtl plain\n#backfaceculling on\n");
    lib.setTexture(lib.searchIndex("res"), "DDS_A", MATLIB_TEX_RESOURCE);
    TRecordingGenerator generator;
    ToglMaterial* file = lib.makeMaterial("file", -1, &generator);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->texture(), oglTextures->addRes("TEX_B"));
    ASSERT_EQ(generator.asked.size(), 1u);
    EXPECT_NE(generator.asked[0].find("wall.png,,true"), std::string::npos) << generator.asked[0];
    // A resource texture does not come from the generator, so its class differs from what a file
    // texture would get here.
    ToglMaterial* dds = lib.makeMaterial("res", -1, &generator);
    ASSERT_TRUE(dds->hasTexture());
    EXPECT_EQ(dds->texture()->classType(), ToglTextureDDSRes::classInfo());

    ToglMaterial* culled = lib.makeMaterial("plain", -1, nullptr);
    EXPECT_EQ(culled->flags(), 929);
    // Culling given as 0 overrides the record: 929 - 512 = 417. With -1 the record decides and 929
    // stays.
    EXPECT_EQ(lib.makeMaterial("plain", 0, nullptr)->flags(), 929 & ~512);
    EXPECT_EQ(lib.makeMaterial("plain", -1, nullptr), culled) << "registered once";
    EXPECT_EQ(lib.makeMaterial("nothing", -1, nullptr), nullptr);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.lines.back().second.find("nothing"), std::string::npos);
    lib.addGlobalFlags(512);
    EXPECT_EQ(lib.getMaterial("plain")->flags & 512, 512);
}

// What the exporter writes comes back as the same registered material.
TEST_F(Matlib, WrittenMaterialsReadBack) {
    // The combinations differ on purpose: 417 | 4 | 2 | 64 is 487 with blend mode 0, and 8 | 32 |
    // 512 is 552, without lighting, depth test or depth write.
    std::vector<ToglMaterial*> materials = {
        oglMaterials->add(nullptr, ToglColor{0.5f, 0.25f, 0.125f, 1}, 417, 1, 1.0f),
        oglMaterials->add(nullptr, ToglColor{0.2f, 0.4f, 0.6f, 0.5f}, 417 | 4 | 2 | 64, 0, 1.0f),
        oglMaterials->add(nullptr, ToglColor{0, 1, 0, 1}, 8 | 32 | 512, 1, 1.0f),
    };
    std::string text;
    for (size_t i = 0; i < materials.size(); ++i)
        text += mtlLines(*materials[i], "m" + std::to_string(i));
    ToglMatlib& lib = loaded(text);
    // The pointers are equal only if every value survives the text, as a changed one would
    // register another material.
    for (size_t i = 0; i < materials.size(); ++i)
        EXPECT_EQ(lib.makeMaterial("m" + std::to_string(i), -1, nullptr), materials[i]) << i;
}

} // namespace
} // namespace vx
