#include "scene/graph/UoglContentComment.h"

#include <gtest/gtest.h>

#include <cmath>

#include "RecordingOglEngine.h"
#include "SceneRegistryTest.h"
#include "SceneTestObjects.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrUtils.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/objects/UoglMaterial.h"

namespace vx {
namespace {

struct TColumns {
    double c[4][3];
};

TColumns columnsOf(const TMatrix& Am) {
    TColumns result{};
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 3; ++row)
            result.c[col][row] = Am[4 * col + row];
    return result;
}

void expectColumns(const TMatrix& Aactual, const TColumns& Aexpected, const std::string& Awhat) {
    const TColumns actual = columnsOf(Aactual);
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 3; ++row)
            EXPECT_NEAR(actual.c[col][row], Aexpected.c[col][row], 1e-5)
                << Awhat << ": column " << col << " row " << row;
}

class oglContentComment : public test::SceneRegistryTest {
protected:
    // A registered unit cube, corner at the origin, found again by its record.
    ToglObject* symbol() {
        auto cube = test::makeCube();
        cube->setMetadata(std::make_unique<ToglMetadataImport>(2, "ODGM_SIGN"));
        return objects.add(std::move(cube));
    }
    void lookOrtho() { engine.m_frustum.setOrtho({0, 0}, {100, 100}); }
    // A perspective view from the eye towards the target.
    void lookFrom(const TFloat3d& Aeye, const TFloat3d& Atarget) {
        engine.m_frustum.setAspect(800, 600);
        engine.m_frustum.setZ(1, 1000);
        engine.m_frustum.set3d(60, Aeye, Atarget);
    }

    test::TRecordingOglEngine engine;
};

// The symbol is sized to twice the camera's text size and stands upright towards the
// viewer; the text starts beside it, two fifths of its size, reading left to right.
TEST_F(oglContentComment, PlacementFollowsTheViewAndTheCamerasTextSize) {
    ToglObject* sign = symbol();
    struct TCase {
        const char* name;
        bool ortho;
        TFloat3d eye, target;
        TColumns symbol, text;
    };
    const double third = 4.0 / 3.0;
    const TCase cases[] = {
        // Seen from above: the symbol is mirrored in x and stands up along y; its text lies
        // flat, along +x, beside it and half its height further north.
        {"orthographic",
         true,
         {},
         {},
         {{{-2, 0, 0}, {0, 0, 2}, {0, 2, 0}, {10, 20, 30}}},
         {{{0.8, 0, 0}, {0, 0.8, 0}, {0, 0, -0.8}, {10 + third, 21, 30}}}},
        // Looking north: the symbol faces south, the text stands upright, reading east.
        {"perspective north",
         false,
         {10, -50, 30},
         {10, 20, 30},
         {{{-2, 0, 0}, {0, -2, 0}, {0, 0, 2}, {10, 20, 30}}},
         {{{0.8, 0, 0}, {0, 0, 0.8}, {0, 0.8, 0}, {10 + third, 20, 31}}}},
        // Looking east (and down): the symbol turns a quarter about the vertical, the text reads
        // towards the south.
        {"perspective east",
         false,
         {-40, 20, 60},
         {10, 20, 30},
         {{{0, 2, 0}, {-2, 0, 0}, {0, 0, 2}, {10, 20, 30}}},
         {{{0, -0.8, 0}, {0, 0, 0.8}, {0.8, 0, 0}, {10, 20 - third, 31}}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ortho)
            lookOrtho();
        else
            lookFrom(c.eye, c.target);
        ToglContentComment comment("check the drainage", {10, 20, 30}, sign);
        engine.draws.clear();
        engine.primitiveText.draws.clear();
        comment.render(3);
        ASSERT_EQ(engine.draws.size(), 1u);
        EXPECT_EQ(engine.draws[0].layer, 3);
        EXPECT_EQ(engine.draws[0].object, sign);
        expectColumns(engine.draws[0].matrix, c.symbol, "symbol");
        ASSERT_EQ(engine.primitiveText.draws.size(), 1u);
        const auto& text = engine.primitiveText.draws[0];
        EXPECT_EQ(text.text, "check the drainage");
        EXPECT_EQ(text.layer, 3);
        EXPECT_FALSE(text.background);
        EXPECT_FALSE(text.rect);
        expectColumns(text.matrix, c.text, "text");
        expectColumns(*comment.getMatrix(), c.symbol, "kept placement");
    }
}

TEST_F(oglContentComment, ACameraFartherAwayGrowsTheSymbolAndItsBounds) {
    lookFrom({0, -100, 0}, {0, 0, 0});
    ToglContentComment comment("", {0, 0, 0}, symbol());
    engine.textSize = 0.5;
    // The unit cube, placed at size 1 and turned to face south, spans x from -1 to 0.
    EXPECT_NEAR(comment.getBoundBox()->diamZ(), 1, 1e-6);
    EXPECT_NEAR(comment.getBoundBox()->min.x, -1, 1e-6);
    EXPECT_NEAR(comment.getBoundSphere()->radius, std::sqrt(3.0) / 2, 1e-6);

    engine.textSize = 4;
    comment.render(0);
    ASSERT_EQ(engine.draws.size(), 1u);
    EXPECT_NEAR(engine.draws[0].matrix[10], 8, 1e-6);
    // Drawing placed it anew, and the bounds went with it.
    EXPECT_NEAR(comment.getBoundBox()->diamZ(), 8, 1e-6);
    EXPECT_NEAR(comment.getBoundBox()->min.x, -8, 1e-6);
    // A change of the comment places it again when its bounds are asked for.
    engine.textSize = 1;
    comment.setPosition({5, 5, 5});
    EXPECT_NEAR(comment.getBoundBox()->min.z, 5, 1e-6);
    EXPECT_NEAR(comment.getBoundBox()->diamZ(), 2, 1e-6);
}

TEST_F(oglContentComment, ColoursAndWhatIsDrawn) {
    lookOrtho();
    ToglObject* sign = symbol();
    ToglContentComment comment("", {1, 2, 3}, sign);
    // The default is the light green 0x99DD99 without alpha.
    EXPECT_NEAR(comment.color().r, 0x99 / 255.0, 1e-6);
    EXPECT_NEAR(comment.color().g, 0xDD / 255.0, 1e-6);
    EXPECT_NEAR(comment.color().b, 0x99 / 255.0, 1e-6);
    EXPECT_EQ(comment.color().a, 0);
    comment.setColor(0x0000FF); // red in the low byte
    EXPECT_EQ(comment.color().r, 1);
    EXPECT_EQ(comment.color().b, 0);

    // Without text only the symbol, in a recoloured copy of its own material.
    comment.render(1);
    ASSERT_EQ(engine.draws.size(), 1u);
    ToglMaterial* own = sign->getItemData(1)->material;
    ASSERT_NE(engine.draws[0].material, nullptr);
    EXPECT_NE(engine.draws[0].material, own);
    EXPECT_TRUE(engine.draws[0].material->color().isColorRGB(comment.color(), 1e-6));
    EXPECT_TRUE(engine.primitiveText.draws.empty());

    // The text is written in the comment's colour.
    comment.setText("here");
    comment.render(1);
    ASSERT_EQ(engine.primitiveText.draws.size(), 1u);
    ASSERT_NE(engine.primitiveText.draws[0].material, nullptr);
    EXPECT_TRUE(engine.primitiveText.draws[0].material->color().isColorRGB(comment.color(), 1e-6));

    // A given material draws the symbol alone.
    ToglMaterial* given = engine.primitiveText.draws[0].material;
    comment.render(2, given);
    ASSERT_EQ(engine.draws.size(), 3u);
    EXPECT_EQ(engine.draws[2].material, given);
    EXPECT_EQ(engine.primitiveText.draws.size(), 1u);
}

TEST_F(oglContentComment, StreamKeepsEverythingAndXmlOnlyTheObject) {
    ToglObject* sign = symbol();
    ToglContentComment comment("Böschung prüfen", {100.25, -3.5, 7}, sign);
    comment.setColor(0x336699);
    comment.setReId();

    TDataStreamHeap out(STREAM_FLAG_HEADER);
    ToglContents::saveContentToStream(&comment, &objects, out, nullptr);
    TDataStreamHeap in(out.stream(), out.getSize(), STREAM_FLAG_HEADER);
    std::unique_ptr<ToglContentInterface> read = ToglContents::loadContentFromStream(&objects, in, nullptr);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(in.getRemaining(), 0);
    auto* back = dynamic_cast<ToglContentComment*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->refobj(), sign);
    EXPECT_EQ(back->text(), "Böschung prüfen");
    EXPECT_TRUE(back->color().isColorRGBA(comment.color(), 1e-6));
    EXPECT_EQ(back->position().x, 100.25);
    EXPECT_EQ(back->position().y, -3.5);
    EXPECT_EQ(back->position().z, 7);
    EXPECT_TRUE(back->getId() == comment.getId());
    read.reset();

    ToglContents list;
    list.addContent(comment.clone(&objects, 0, true));
    TXMLFile file;
    file.setRoot(std::make_unique<TXMLTag>("node"));
    list.writeToXML(&objects, *file.getRoot());
    ToglContents again;
    again.loadFromXML(&objects, *file.getRoot());
    ASSERT_EQ(again.getContentCount(), 1);
    auto* fromXml = dynamic_cast<ToglContentComment*>(again.getContent(1));
    ASSERT_NE(fromXml, nullptr);
    EXPECT_EQ(fromXml->refobj(), sign);
    EXPECT_TRUE(fromXml->color().isColorRGBA(ToglContentComment().color(), 1e-6));
    EXPECT_EQ(fromXml->text(), "");
    EXPECT_TRUE(fromXml->position().x == 0 && fromXml->position().y == 0 && fromXml->position().z == 0);

    // The document names the kind and carries none of the comment's own values.
    test::TTempDir dir;
    const std::string path = dir.file("comment.xml");
    ASSERT_EQ(file.write(path, DECODING_UTF8, ENCODING_WESTERN), 0);
    int exitCode = -1;
    const std::string judged =
        test::runCommand("xmllint --xpath 'count(//content[@contenttype=\"ToglContentComment\"])' " +
                             test::shellQuote(path) + " 2>&1",
                         &exitCode);
    EXPECT_EQ(exitCode, 0) << judged;
    EXPECT_EQ(trimView(judged), "1");
    EXPECT_EQ(test::readFile(path).find("Böschung"), std::string::npos);
}

TEST_F(oglContentComment, CloneTakesTextColourAndPosition) {
    ToglObject* sign = symbol();
    ToglContentComment comment("gate", {4, 5, 6}, sign);
    comment.setColor(0x102030);
    std::unique_ptr<ToglContentInterface> copy = comment.clone(&objects, 0, false);
    auto* c = dynamic_cast<ToglContentComment*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->refobj(), sign);
    EXPECT_EQ(c->text(), "gate");
    EXPECT_TRUE(c->color().isColorRGBA(comment.color(), 1e-6));
    EXPECT_EQ(c->position().z, 6);
    EXPECT_FALSE(c->getId() == comment.getId());
}

} // namespace
} // namespace vx
