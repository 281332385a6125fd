// Style materials: defaults, colours, pattern tiles handed to the texture generator, sharing
// by value, and the bounds on stored widths and distances.

#include "environments/generate/UvxPMEnvironmentMaterials.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EnvironmentTestSupport.h"
#include "core/URandom.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/textures/UoglImportTextureGenerator.h"

namespace vx {
namespace {

// Keeps every tile the materials hand over.
class TRecordingTextureGenerator : public ToglImportTextureGenerator {
public:
    // Hands its arguments on to the real generator after recording them, so a test sees both the
    // tiles and the materials made from their textures.
    TRecordingTextureGenerator() : ToglImportTextureGenerator(false) {}
    struct TTile {
        std::string key;
        int32_t width, height;
        std::vector<uint8_t> pixels; // blue, green, red, alpha; rows top-down
    };
    ToglTexture* generateTexture(const std::string& Adefinition, int32_t Awidth, int32_t Aheight,
                                 TBitmapBuffer Adata) override {
        // The pixels are copied before the next statement moves the buffer away. Four bytes a
        // pixel, so a 32 x 4 tile records 512 bytes.
        m_tiles.push_back({Adefinition, Awidth, Aheight,
                           std::vector<uint8_t>(Adata.get(), Adata.get() + size_t(Awidth) * Aheight * 4)});
        return ToglImportTextureGenerator::generateTexture(Adefinition, Awidth, Aheight, std::move(Adata));
    }
    using ToglImportTextureGenerator::generateTexture;
    // One entry per call, in call order. The number of entries therefore tells how often a
    // material really asked for a texture, which the sharing tests rely on.
    std::vector<TTile> m_tiles;
};

class EnvironmentMaterials : public ::testing::Test {
protected:
    // The registries own the materials, so a material pointer is valid only until TearDown. The
    // fixture's members are built before SetUp, which works for m_materials because its
    // constructor only stores a pointer.
    void SetUp() override { createOglRegistries(); }
    void TearDown() override { freeOglRegistries(); }

    // A leaf whose own style holds the values.
    static std::unique_ptr<test::TTestLeaf> leaf(const std::vector<std::pair<int32_t, int32_t>>& Avalues) {
        auto result = std::make_unique<test::TTestLeaf>("leaf");
        // An empty list leaves the leaf without a property record, so its own style supplies no
        // values and the defaults can be checked.
        if (!Avalues.empty()) {
            auto own = std::make_unique<TvxPMEnvironmentProperty>();
            for (const auto& [definition, value] : Avalues)
                own->setValue(definition, value);
            result->setProperties(std::move(own));
        }
        return result;
    }

    // Declared before m_materials, which keeps its address; members are destroyed in reverse
    // order, so the generator outlives its user.
    TRecordingTextureGenerator m_texturegen;
    TvxPMEnvironmentMaterials m_materials{&m_texturegen};
};

// With no values set, border and line still get a pattern texture, while the fill falls back to
// the registry's default material. The parameter records are checked first, then the materials
// made from the same leaf.
TEST_F(EnvironmentMaterials, EnvironmentWithoutValues) {
    auto plain = leaf({});
    TStyleBorderParams border;
    getBorderParams(*plain, border);
    EXPECT_TRUE(border.m_defined);
    EXPECT_EQ(border.m_style, 1);
    EXPECT_EQ(border.m_colorback, -1);
    TStyleFillParams fill;
    getFillParams(*plain, fill);
    // Style 0 is why the fill below makes no material, unlike the border with its style 1.
    EXPECT_EQ(fill.m_style, 0);
    EXPECT_EQ(fill.m_color, 0xFFFFFF);
    EXPECT_EQ(fill.m_distance, 1);
    EXPECT_EQ(fill.m_transparency, 128);

    // Border: a black solid pattern on a 32 x 4 tile, alpha-tested.
    ToglMaterial* material = m_materials.generateMaterialBorder(*plain, 32);
    ASSERT_NE(material, nullptr);
    ASSERT_TRUE(material->hasTexture());
    // The caller's flag is kept and the style's added: 32 | 8 = 40.
    EXPECT_EQ(material->flags(), 32 | STYLE_MATERIAL_ALPHATEST);
    ASSERT_EQ(m_texturegen.m_tiles.size(), 1u);
    // A reference into a vector that grows with each texture. It must not be used after the next
    // generate call, so all checks of this tile come before the line material is made.
    const auto& tile = m_texturegen.m_tiles[0];
    EXPECT_EQ(tile.key, border.getSource());
    EXPECT_EQ(tile.width, 32);
    EXPECT_EQ(tile.height, 4);
    for (size_t i = 0; i < tile.pixels.size(); i += 4)
        ASSERT_EQ(std::vector<uint8_t>(tile.pixels.begin() + i, tile.pixels.begin() + i + 4),
                  (std::vector<uint8_t>{0, 0, 0, 255}));
    // Fill style 0: no material of its own.
    EXPECT_EQ(m_materials.generateMaterialFill(*plain, 32), m_materials.getDefaultMaterial());
    // Line: like the border, its own text key.
    ToglMaterial* line = m_materials.generateMaterialLine(*plain, 32);
    // The line's own key shows in the prefix checked below, and in a second recorded tile instead
    // of a reuse of the border's.
    ASSERT_TRUE(line->hasTexture());
    ASSERT_EQ(m_texturegen.m_tiles.size(), 2u);
    EXPECT_EQ(m_texturegen.m_tiles[1].key.substr(0, 2), "L|");
    // Border and line only: the fill that made no material was not added to the list.
    EXPECT_EQ(m_materials.getCount(), 2);
}

// Styles that need no pattern: each case must give a plain colour with no tile handed over. Style
// colours hold red in the lowest byte, so 0x0000FF is expected as {1, 0, 0}. Alpha is (255 -
// transparency) / 255: 51 gives 204 / 255 = 0.8, and the solid fill, which sets none, gets 127 /
// 255 from the default 128. Only cases with alpha below 1 expect the blend flag.
TEST_F(EnvironmentMaterials, ColourMaterials) {
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> values;
        int kind; // 0 border, 1 fill, 2 line
        ToglColor color;
        uint16_t flags;
        float linewidth;
    } cases[] = {
        {"line style 0 without back colour is white", {{ENVPROP_LINESTYLE, 0}}, 2, {1, 1, 1, 1}, 32, 1.0f},
        {"line style 0 in its back colour, transparent",
         {{ENVPROP_LINESTYLE, 0}, {ENVPROP_LINEBACKCOLOR, 0x0000FF}, {ENVPROP_LINETRANSPARENCY, 51}},
         2,
         {1, 0, 0, 0.8f},
         32 | STYLE_MATERIAL_BLEND,
         1.0f},
        {"border style 8 keeps its width",
         {{ENVPROP_BORDERSTYLE, 8}, {ENVPROP_BORDERCOLOR, 0xFF0000}, {ENVPROP_BORDERWIDTH, 3}},
         0,
         {0, 0, 1, 1},
         32,
         3.0f},
        {"solid fill",
         {{ENVPROP_FILLSTYLE, 1}, {ENVPROP_FILLCOLOR, 0x00FF00}},
         1,
         {0, 1, 0, 127 / 255.0f},
         32 | STYLE_MATERIAL_BLEND,
         1.0f},
    };
    // All cases share one m_materials, so each needs values that differ from the earlier cases of
    // its kind; otherwise it would be given the cached material.
    for (const Case& c : cases) {
        auto environment = leaf(c.values);
        ToglMaterial* material = c.kind == 0   ? m_materials.generateMaterialBorder(*environment, 32)
                                 : c.kind == 1 ? m_materials.generateMaterialFill(*environment, 32)
                                               : m_materials.generateMaterialLine(*environment, 32);
        ASSERT_NE(material, nullptr) << c.name;
        EXPECT_FALSE(material->hasTexture()) << c.name;
        EXPECT_NEAR(material->color().r, c.color.r, 1e-6) << c.name;
        EXPECT_NEAR(material->color().g, c.color.g, 1e-6) << c.name;
        EXPECT_NEAR(material->color().b, c.color.b, 1e-6) << c.name;
        EXPECT_NEAR(material->color().a, c.color.a, 1e-6) << c.name;
        EXPECT_EQ(material->flags(), c.flags) << c.name;
        // The blend mode is 1 for opaque colours too; only the flags differ.
        EXPECT_EQ(material->blendmode(), 1) << c.name;
        EXPECT_EQ(material->linewidth(), c.linewidth) << c.name;
    }
    EXPECT_TRUE(m_texturegen.m_tiles.empty());
}

TEST_F(EnvironmentMaterials, FillPatternTiles) {
    // Fixes the random source at 0.0, so that a pattern drawing from it gives the same rows on
    // each run.
    TRandomSourceGuard random([] { return 0.0; });
    // Width 2, distance 3: a 128 tile with 4 bands of 4 rows from row 1; the space between is
    // transparent whatever the transparency.
    auto hatched = leaf({{ENVPROP_FILLSTYLE, 2},
                         {ENVPROP_FILLCOLOR, 0x0000FF},
                         {ENVPROP_FILLWIDTH, 2},
                         {ENVPROP_FILLDISTANCE, 3},
                         {ENVPROP_FILLTRANSPARENCY, 100}});
    ToglMaterial* material = m_materials.generateMaterialFill(*hatched, 32);
    ASSERT_TRUE(material->hasTexture());
    EXPECT_EQ(material->flags(), 32 | STYLE_MATERIAL_BLEND);
    ASSERT_EQ(m_texturegen.m_tiles.size(), 1u);
    const auto& tile = m_texturegen.m_tiles[0];
    ASSERT_EQ(tile.width, 128);
    ASSERT_EQ(tile.height, 128);
    // The bands repeat every 32 rows: 1 to 4, 33 to 36, 65 to 68 and 97 to 100. Inside a band
    // alpha is 255 - 100 = 155; between bands both red and alpha are 0.
    for (int32_t y = 0; y < 128; ++y) {
        const bool band = y % 32 >= 1 && y % 32 < 5;
        // The first pixel of row y; row 33 starts at byte 33 * 128 * 4 = 16896.
        const uint8_t* p = &tile.pixels[size_t(y) * 128 * 4];
        EXPECT_EQ(p[2], band ? 255 : 0) << y; // red
        EXPECT_EQ(p[3], band ? 155 : 0) << y; // alpha
    }
    // Width 7 and distance 2 need a 512 tile, made that large.
    auto wide = leaf({{ENVPROP_FILLSTYLE, 3}, {ENVPROP_FILLWIDTH, 7}, {ENVPROP_FILLDISTANCE, 2}});
    EXPECT_TRUE(m_materials.generateMaterialFill(*wide, 32)->hasTexture());
    // Looked up afresh with back(), since the second tile may have moved the vector's storage and
    // left the reference above invalid.
    EXPECT_EQ(m_texturegen.m_tiles.back().width, 512);
}

// Sharing goes by value and by class. Two leaves with property records of their own, but equal
// numbers, must get the same pointer, while a line with those numbers must not.
TEST_F(EnvironmentMaterials, EqualValuesShareOneMaterialAndTexture) {
    const std::vector<std::pair<int32_t, int32_t>> values = {{ENVPROP_BORDERSTYLE, 3},
                                                             {ENVPROP_BORDERWIDTH, 4}};
    auto first = leaf(values);
    auto second = leaf(values);
    ToglMaterial* a = m_materials.generateMaterialBorder(*first, 32);
    ToglMaterial* b = m_materials.generateMaterialBorder(*second, 32);
    EXPECT_EQ(a, b);
    EXPECT_EQ(m_materials.getCount(), 1);
    // The second request was answered from the cached material, so the texture generator was
    // called once.
    ASSERT_EQ(m_texturegen.m_tiles.size(), 1u);
    EXPECT_EQ(m_texturegen.m_tiles[0].height, 16); // width 4: 32 x 2^(4 div 2 + 2)
    // The same values as a line are another material and texture.
    auto line = leaf({{ENVPROP_LINESTYLE, 3}, {ENVPROP_LINEWIDTH, 4}});
    EXPECT_NE(m_materials.generateMaterialLine(*line, 32), a);
    EXPECT_EQ(m_materials.getCount(), 2);
    EXPECT_EQ(m_texturegen.m_tiles.size(), 2u);
}

// Values that cannot make a material must end in the registry's default material, not in null.
// Style 0 is a regular choice with the same outcome.
TEST_F(EnvironmentMaterials, OutOfBoundsValuesGiveTheDefaultMaterial) {
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> values;
        int kind;
    } cases[] = {
        {"border style 0", {{ENVPROP_BORDERSTYLE, 0}}, 0},
        {"border width beyond any tile", {{ENVPROP_BORDERWIDTH, 100000}}, 0},
        {"negative line width", {{ENVPROP_LINEWIDTH, -3}}, 2},
        {"negative fill style", {{ENVPROP_FILLSTYLE, -2}}, 1},
        {"fill period beyond any tile",
         {{ENVPROP_FILLSTYLE, 2}, {ENVPROP_FILLWIDTH, 30}, {ENVPROP_FILLDISTANCE, 30}},
         1},
        {"negative fill distance", {{ENVPROP_FILLSTYLE, 5}, {ENVPROP_FILLDISTANCE, -1}}, 1},
    };
    // Values a case leaves out take their defaults: the width cases set no style, so they reach
    // the width check through the default style.
    for (const Case& c : cases) {
        auto environment = leaf(c.values);
        ToglMaterial* material = c.kind == 0   ? m_materials.generateMaterialBorder(*environment, 32)
                                 : c.kind == 1 ? m_materials.generateMaterialFill(*environment, 32)
                                               : m_materials.generateMaterialLine(*environment, 32);
        EXPECT_EQ(material, m_materials.getDefaultMaterial()) << c.name;
    }
    // Checked after the loop, so it covers all the cases: a style that makes no material leaves
    // neither a cache entry nor a tile behind.
    EXPECT_EQ(m_materials.getCount(), 0);
    EXPECT_TRUE(m_texturegen.m_tiles.empty());
}

} // namespace
} // namespace vx
