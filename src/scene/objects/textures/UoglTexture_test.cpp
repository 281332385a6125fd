/*
 * Exercises how the texture registry hands out, finds, deletes, saves and reloads textures, and
 * what it answers when a source cannot be found. The registry tests share a fixture that supplies
 * oglTextures, a folder for files and the log whose warnings are counted. Pointer equality is the
 * main evidence: a repeated request, an XML tag or a stream record has to lead back to the texture
 * already registered, while maxind shows that nothing extra was added. The deletion tests that
 * check notices create a recording engine before they add textures.
 */
#include "scene/objects/textures/UoglTexture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "OglRegistriesTest.h"
#include "RecordingOglEngine.h"
#include "core/UDataStream.h"
#include "core/UXMLTag.h"
#include "scene/objects/textures/UoglTexturesStored.h"

namespace vx {
namespace {

using test::OglRegistriesTest;
using TextureRegistry = OglRegistriesTest;

// One counter serves all kinds in order of registration: two resources and a file get 1, 2 and 3.
// An id not handed out yet, such as 4, finds nothing.
TEST_F(TextureRegistry, IdsCountFromOneAgainAfterReset) {
    ToglTextures& textures = *oglTextures;
    // The file has to exist, since addBmp refuses a missing path, but its content is no bitmap:
    // registration does not depend on readable pixels.
    const std::string bmp = dir.write("a.bmp", "x");
    ToglTexture* a = textures.addBmpRes("TEX_A");
    ToglTexture* b = textures.addBmpRes("TEX_B");
    ToglTexture* c = textures.addBmp(bmp);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->tid, 1);
    EXPECT_EQ(b->tid, 2);
    EXPECT_EQ(c->tid, 3);
    EXPECT_TRUE(a->valid());
    EXPECT_EQ(textures.getTextureFromId(2), b);
    EXPECT_EQ(textures.getTextureFromId(4), nullptr);
    textures.reset();
    EXPECT_EQ(textures.maxind(), 0);
    // TEX_B had id 2 before. Getting 1 now shows that the counter restarted and that no old id is
    // remembered.
    EXPECT_EQ(textures.addBmpRes("TEX_B")->tid, 1);
}

TEST_F(TextureRegistry, FindOrCreateByKind) {
    ToglTextures& textures = *oglTextures;
    ToglTexture* bitmap = textures.addRes("TEX_A");
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->classType(), ToglTextureRes::classInfo());
    EXPECT_EQ(textures.addBmpRes("TEX_A"), bitmap) << "a second request registers nothing";
    ToglTexture* dds = textures.addRes("DDS_A");
    ASSERT_NE(dds, nullptr);
    EXPECT_EQ(dds->classType(), ToglTextureDDSRes::classInfo());
    ToglTexture* mip = textures.addRMIP("ROOF", 512, 512, 4);
    ASSERT_NE(mip, nullptr);
    EXPECT_EQ(textures.addRMIP("ROOF", 64, 64, 2), mip) << "mip-mapped textures are the same by base id";
    // These are still the values of the first request; 64, 64 and 2 were dropped. The text puts
    // the last argument of addRMIP, 4, ahead of the two sizes.
    EXPECT_EQ(mip->getConstruction(' '), "TRMIP ROOF,4,512,512");
    // Five requests gave three textures, because the repeated TEX_A and ROOF were answered with
    // existing ones.
    EXPECT_EQ(textures.maxind(), 3);
    EXPECT_EQ(warnings(), 0);

    // The same id as a bitmap and as a DDS image are two textures: a search for the bitmap
    // kind does not find the DDS kind.
    const TResourceId rid = "DDS_A";
    EXPECT_EQ(textures.search(&rid, ToglTextureRes::classInfo()), nullptr);
    EXPECT_EQ(textures.search(&rid, ToglTextureDDS::classInfo()), dds) << "a base kind finds derived kinds";
}

// addRes returns null silently for an id it cannot turn into a texture, while the calls for one
// definite kind log a single warning. No failed request leaves an entry behind.
TEST_F(TextureRegistry, MissingSourcesWarnAndGiveNull) {
    ToglTextures& textures = *oglTextures;
    struct Case {
        const char* what;
        // A captureless lambda converts to this plain function pointer, so a case receives the
        // registry as an argument and cannot capture the local reference.
        ToglTexture* (*add)(ToglTextures&);
        int warnings;
    };
    const Case cases[] = {
        {"XML entry through addRes", [](ToglTextures& t) { return t.addRes("XML_X"); }, 0},
        {"unknown id through addRes", [](ToglTextures& t) { return t.addRes("NOPE"); }, 0},
        {"unknown bitmap resource", [](ToglTextures& t) { return t.addBmpRes("NOPE"); }, 1},
        {"unknown DDS resource", [](ToglTextures& t) { return t.addDDSRes("NOPE"); }, 1},
        {"mip levels without level 0", [](ToglTextures& t) { return t.addRMIP("TEX", 8, 8, 1); }, 1},
        {"missing file", [](ToglTextures& t) { return t.addBmp("/nonexistent/x.bmp"); }, 1},
    };
    for (const Case& test : cases) {
        // Clearing here keeps the counts of the cases apart. It also leaves just the last case's
        // lines for the path check below, so the missing file must stay last in the table.
        log.clear();
        EXPECT_EQ(test.add(textures), nullptr) << test.what;
        EXPECT_EQ(warnings(), test.warnings) << test.what;
    }
    EXPECT_EQ(textures.maxind(), 0);
    // An empty log yields npos, which fails the expectation instead of calling back() on an empty
    // container.
    EXPECT_NE(log.lines.empty() ? std::string::npos : log.lines.back().second.find("/nonexistent/x.bmp"),
              std::string::npos);
}

// At the sweep the use counts for ids 1 to 4 are 0, 1, 0 and -1, so ids 1 and 3 go.
TEST_F(TextureRegistry, UnusedTexturesGoAtUseCountExactlyZero) {
    test::TRecordingOglEngine engine;
    ToglTextures& textures = *oglTextures;
    const std::string bmp = dir.write("b.bmp", "x");
    ToglTexture* first = textures.addBmpRes("TEX_A");
    ToglTexture* second = textures.addBmpRes("TEX_B");
    ToglTexture* third = textures.addDDSRes("DDS_A");
    ToglTexture* negative = textures.addBmp(bmp);
    second->use();
    negative->unuse();
    textures.deleteUnusedTextures();
    ASSERT_EQ(textures.maxind(), 2);
    // getTexture goes by position, counted from 1, and getTextureFromId by id. The survivors close
    // up to positions 1 and 2 but keep ids 2 and 4, so the two lookups differ after a deletion.
    EXPECT_EQ(textures.getTexture(1), second);
    EXPECT_EQ(textures.getTexture(2), negative) << "a count below 0 is kept";
    EXPECT_EQ(textures.getTextureFromId(2), second);
    EXPECT_EQ(textures.getTextureFromId(4), negative);
    // The textures behind first and third are gone by now. The pointers serve only as addresses to
    // match against the recorded notices and must not be dereferenced.
    EXPECT_EQ(engine.count("texture", first), 1);
    EXPECT_EQ(engine.count("texture", third), 1);
    EXPECT_EQ(engine.notices.size(), 2u);
    // Ids keep growing after a deletion.
    EXPECT_EQ(textures.addBmpRes("TEX_A")->tid, 5);
}

// getConstruction is virtual and needs the resource id of the derived kind. Called from a base
// class destructor it would no longer reach that override, so the full text proves that the notice
// comes earlier.
TEST_F(TextureRegistry, DeletionNoticeComesWhileTheTextureIsWhole) {
    test::TRecordingOglEngine engine;
    std::string seen;
    // The text is copied out during the notice because the object cannot be asked afterwards. The
    // cast is valid only while the notices in this test carry texture addresses.
    engine.onNotice = [&](const std::string&, const void* Aobject) {
        seen = static_cast<const ToglTexture*>(Aobject)->getConstruction(' ');
    };
    oglTextures->addBmpRes("TEX_A");
    oglTextures->reset();
    EXPECT_EQ(seen, "TR TEX_A");
}

// Names must match exactly, including case. Base kinds and the generated internal bitmap kind give
// null although those classes exist, because only the first four names can be created from a
// stream.
TEST(ToglTextures, CreateTextureKnowsExactlyTheStreamedKinds) {
    struct Case {
        const char* name;
        TObjectClass expected;
    };
    const Case cases[] = {
        {"ToglTextureRes", ToglTextureRes::classInfo()},
        {"ToglTextureDDSRes", ToglTextureDDSRes::classInfo()},
        {"ToglTextureResmip", ToglTextureResmip::classInfo()},
        {"ToglTextureBmp", ToglTextureBmp::classInfo()},
        {"togltextureres", nullptr},
        {"ToglTextureDDS", nullptr},
        {"ToglTexture", nullptr},
        {"ToglTextureBMPInternalGenerated", nullptr},
        {"ToglMaterial", nullptr},
        {"", nullptr},
    };
    for (const Case& test : cases) {
        std::unique_ptr<ToglTexture> texture = ToglTextures::createTexture(test.name);
        EXPECT_EQ(texture ? texture->classType() : nullptr, test.expected) << test.name;
    }
}

// The last extension is replaced, or .bmp is appended where there is none. A dot in the folder
// part stays as it is.
TEST(ToglTextures, ExportFilenameIsAlwaysBmp) {
    EXPECT_EQ(ToglTexture::getExportFilename("roof.dds"), "roof.bmp");
    EXPECT_EQ(ToglTexture::getExportFilename("roof"), "roof.bmp");
    EXPECT_EQ(ToglTexture::getExportFilename("a.b/roof.png"), "a.b/roof.bmp");
}

TEST_F(TextureRegistry, XmlOfOneTextureFindsTheRegisteredOne) {
    ToglTextures& textures = *oglTextures;
    ToglTexture* mip = textures.addRMIP("ROOF", 256, 128, 3);
    TXMLTag tag("texture");
    ToglTextures::saveTex(*mip, tag);
    EXPECT_EQ(tag.getParam("type"), "ToglTextureResmip");
    EXPECT_EQ(tag.getParam("baserid"), "ROOF");
    // The vertical size is the third argument of addRMIP. The default of 0 makes a missing
    // parameter fail the check.
    EXPECT_EQ(tag.getParamInt("level0pxy", 0), 128);
    EXPECT_EQ(textures.loadTex(tag), mip);
    EXPECT_EQ(textures.maxind(), 1);

    // A tag built by hand needs only the type and the resource id to register a new texture, which
    // gets id 2 after the mip texture.
    TXMLTag other("texture");
    other.setParam("type", "ToglTextureRes");
    other.setParam("rid", "TEX_B");
    ToglTexture* loaded = textures.loadTex(other);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->tid, 2);
    EXPECT_EQ(loaded->getConstruction('_'), "TR_TEX_B");

    // Both failures, a known type with an unknown resource and an unknown type, return null and
    // leave the count at 2.
    TXMLTag missing("texture");
    missing.setParam("type", "ToglTextureRes");
    missing.setParam("rid", "NOPE");
    EXPECT_EQ(textures.loadTex(missing), nullptr);
    TXMLTag unknown("texture");
    unknown.setParam("type", "ToglTextureNone");
    EXPECT_EQ(textures.loadTex(unknown), nullptr);
    EXPECT_EQ(textures.maxind(), 2);
}

TEST_F(TextureRegistry, StreamOfOneTexture) {
    ToglTextures& textures = *oglTextures;
    ToglTexture* res = textures.addBmpRes("TEX_A");
    TDataStreamHeap stream;
    // This writes 21 bytes: 0x0e is 14, the length of ToglTextureRes, and 5 is the length of
    // TEX_A. The hex escapes in the expected text end at the T, which is no hex digit.
    ToglTextures::writeTexToStream(*res, stream);
    // Class name and id, each as a length byte and the characters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.stream()), stream.getSize()),
              std::string("\x0eToglTextureRes\x05TEX_A"));
    stream.setPosition(0);
    EXPECT_EQ(textures.loadTexFromStream(stream), res) << "an equal registered texture is reused";

    TDataStreamHeap fresh;
    // This texture is a local that was never registered, so reading its record has to create a new
    // entry instead of finding one.
    ToglTextureResmip mip(ToglTextureResmip::makeParams("ROOF", 2, 64, 32));
    ToglTextures::writeTexToStream(mip, fresh);
    fresh.setPosition(0);
    ToglTexture* read = textures.loadTexFromStream(fresh);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->tid, 2);
    EXPECT_EQ(read->getConstruction(' '), "TRMIP ROOF,2,64,32");
    EXPECT_EQ(fresh.error(), 0);
    // Ending exactly at the size shows that the reader consumes what the writer wrote, so a
    // following record would start at the right byte.
    EXPECT_EQ(fresh.getPosition(), fresh.getSize());
}

// A class name that names no kind leaves the rest of the stream unreadable: the read stops
// with error 13 instead of taking the texture's bytes for what follows.
TEST_F(TextureRegistry, UnknownClassNameStopsTheStream) {
    // The names cover an unknown class, a wrong case and an existing class that is not a streamed
    // kind.
    const char* names[] = {"ToglTextureNone", "togltextureres", "ToglTextureBMPInternalGenerated"};
    for (const char* name : names) {
        TDataStreamHeap stream;
        stream.writeShortStr(name);
        stream.writeShortStr("TEX_A");
        stream.setPosition(0);
        EXPECT_EQ(oglTextures->loadTexFromStream(stream), nullptr) << name;
        EXPECT_EQ(stream.error(), RESULT_BAD_FORM) << name;
    }
    // Here the class name is valid but the record ends after one number, where a complete one
    // holds three. The error is therefore a short read and not a bad form.
    TDataStreamHeap cut;
    cut.writeShortStr("ToglTextureResmip");
    cut.writeShortStr("ROOF");
    cut.writeInt(1);
    cut.setPosition(0);
    EXPECT_EQ(oglTextures->loadTexFromStream(cut), nullptr);
    EXPECT_EQ(cut.error(), RESULT_READ_SHORT);
    EXPECT_EQ(oglTextures->maxind(), 0);
}

TEST_F(TextureRegistry, ExportAppendsTheTextureElement) {
    ToglTexture* texture = oglTextures->addBmpRes("TEX_A");
    TXMLTag textures("textures");
    oglTextures->exportTexture(*texture, textures, "L_I_Z_W_CC_$FFFFFF_TR_TEX_A", "tex_a.bmp",
                               dir.path() + "/", false, false);
    ASSERT_EQ(textures.getChildCount(), 1);
    const TXMLTag* element = textures.getChildAt(0);
    EXPECT_EQ(element->m_tagid, "texture");
    // The position matters as well as the value: type has to be the first parameter of the
    // element.
    EXPECT_EQ(element->getParamIdAt(0), "type");
    EXPECT_EQ(element->getParam("type"), "ToglTextureRes");
    EXPECT_EQ(element->getParam("name"), "L_I_Z_W_CC_$FFFFFF_TR_TEX_A");
    EXPECT_EQ(element->getParam("file"), "tex_a.bmp");
    EXPECT_EQ(element->getParam("construction"), "TR TEX_A");
    // With both flags false the element names the file, but the call writes none.
    EXPECT_FALSE(std::filesystem::exists(dir.file("tex_a.bmp")));
}

} // namespace
} // namespace vx
