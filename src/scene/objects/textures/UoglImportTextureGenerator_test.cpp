#include "scene/objects/textures/UoglImportTextureGenerator.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(ToglImportTextureGeneratorDefinition, FreshRecordText) {
    ToglImportTextureGeneratorDefinition definition;
    definition.init();
    EXPECT_EQ(definition.getDefinition(), ",,false,0|0|0|0,0|0|0|0");
    ToglImportTextureGeneratorDefinition back;
    back.init();
    back.setDefinition(definition.getDefinition());
    EXPECT_FALSE(back.hasTex());
    EXPECT_FALSE(back.hasTexAlpha());
    EXPECT_FALSE(back.m_alphaCalc);
}

TEST(ToglImportTextureGeneratorDefinition, TextRoundTrip) {
    ToglImportTextureGeneratorDefinition definition;
    definition.init();
    definition.defineTexAlphaCalc("/models/roof tiles.png", "/models/mask.png",
                                  ToglColor{1, 0.5f, 0.333f, 0.25f}, ToglColor{0.02f, 0.02f, 0.02f, 0});
    const std::string text = definition.getDefinition();
    EXPECT_EQ(text, "/models/roof tiles.png,/models/mask.png,true,1|0.5|0.33|0.25,0.02|0.02|0.02|0");
    ToglImportTextureGeneratorDefinition back;
    back.init();
    back.setDefinition(text);
    EXPECT_EQ(back.m_tex, "/models/roof tiles.png");
    EXPECT_EQ(back.m_texAlpha, "/models/mask.png");
    EXPECT_TRUE(back.m_alphaCalc);
    EXPECT_NEAR(back.m_alphaKey.b, 0.33f, 1e-6);
    EXPECT_NEAR(back.m_alphaKey.a, 0.25f, 1e-6);
    EXPECT_NEAR(back.m_alphaDelta.r, 0.02f, 1e-6);
    EXPECT_EQ(back.getDefinition(), text);
}

TEST(ToglImportTextureGeneratorDefinition, ReadingTable) {
    struct Case {
        const char* text;
        const char* tex;
        const char* texAlpha;
        bool calc;
    };
    const Case cases[] = {
        {" a.png , b.png ,X,1|1|1|1,0|0|0|0", "a.png", "b.png", true},
        {"a,b.png,x.png,true", "a", "b.png", false}, // a comma in a path ends the field
        {"a.png,,1", "a.png", "", false},
        {"a.png,,JA", "a.png", "", true},
        {"", "", "", false},
    };
    for (const Case& test : cases) {
        ToglImportTextureGeneratorDefinition definition;
        definition.init();
        definition.setAlphaCalc(true);
        definition.setDefinition(test.text);
        EXPECT_EQ(definition.m_tex, test.tex) << test.text;
        EXPECT_EQ(definition.m_texAlpha, test.texAlpha) << test.text;
        EXPECT_EQ(definition.m_alphaCalc, test.calc) << test.text;
    }
}

TEST(ToglImportTextureGeneratorDefinition, DefineTexAlphaKeepsTheCalculation) {
    ToglImportTextureGeneratorDefinition definition;
    definition.init();
    definition.setAlphaCalc(true);
    definition.setAlphaKey(ToglColor{1, 0, 0, 0.5f});
    definition.defineTexAlpha("i.png", "a.png");
    EXPECT_TRUE(definition.m_alphaCalc);
    EXPECT_EQ(definition.m_alphaKey.r, 1.0f);
    EXPECT_TRUE(definition.hasTexAlpha());
    definition.done();
    EXPECT_FALSE(definition.hasTex());
    EXPECT_FALSE(definition.hasTexAlpha());
}

} // namespace
} // namespace vx
