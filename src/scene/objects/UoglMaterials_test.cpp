/*
 * Checks the material registry through its public calls: find-or-create, use counts, removal,
 * changes to registered materials, the stream form and the shutdown order. The fixture tests work
 * on the process-wide oglMaterials and oglTextures, and expectHashTableInStep() is called after
 * changes to show that the hash table still matches the registry. Where freeing matters, a
 * recording engine is created first, and its notices tell which objects were freed and in what
 * order.
 */
#include "scene/objects/UoglMaterials.h"

#include <gtest/gtest.h>

#include "OglRegistriesTest.h"
#include "RecordingOglEngine.h"
#include "core/UDataStream.h"
#include "scene/objects/textures/UoglTexture.h"
#include "scene/objects/textures/UoglTexturesStored.h"

namespace vx {
namespace {

using MaterialRegistry = test::OglRegistriesTest;

ToglColor color(float Ar, float Ag, float Ab, float Aa) {
    return ToglColor{Ar, Ag, Ab, Aa};
}

// Every registered material has exactly one hash entry, under the hash of its values.
void expectHashTableInStep(const ToglMaterials& Amaterials) {
    const TDBoglMaterialsHash& hashs = Amaterials.hashs();
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_EQ(hashs.maxind(), Amaterials.maxind());
    for (int32_t i = 1; i <= hashs.maxind(); ++i) {
        const ToglMaterial* material = hashs.getMaterial(i);
        EXPECT_EQ(hashs.keyAt(i), material->getHash());
        EXPECT_EQ(Amaterials.getMaterialFromId(material->mid()), material);
        // Ascending keys keep equal hashes side by side, which a search through a hash run relies
        // on.
        if (i > 1) {
            EXPECT_LE(hashs.keyAt(i - 1), hashs.keyAt(i));
        }
    }
}

TEST_F(MaterialRegistry, OneMaterialPerDefinitionWithIdsFromOne) {
    ToglMaterials& materials = *oglMaterials;
    ToglMaterial* red = materials.addC(color(1, 0, 0, 1), 417, 1, 1);
    ToglMaterial* green = materials.addC(color(0, 1, 0, 1), 417, 1, 1);
    EXPECT_EQ(red->mid(), 1);
    EXPECT_EQ(green->mid(), 2);
    EXPECT_EQ(materials.addC(color(1, 0, 0, 1), 417, 1, 1), red);
    // 0xFF00FF00 splits into alpha FF, red 00, green FF and blue 00, the same values as color(0,
    // 1, 0, 1).
    EXPECT_EQ(materials.addC(0xFF00FF00u, 417, 1, 1), green) << "a colour word with alpha in its top byte";
    EXPECT_EQ(materials.add(*red, color(0, 1, 0, 1)), green);
    EXPECT_EQ(materials.maxind(), 2);
    EXPECT_EQ(materials.lastmid(), 2);
    EXPECT_EQ(red->usecount(), 0) << "find-or-create takes no use";
    EXPECT_EQ(materials.search(*red), red);
    // Built directly and never registered, so the registry holds nothing equal to it.
    ToglMaterial stranger(nullptr, color(0, 0, 1, 1), 417, 1, 1);
    EXPECT_EQ(materials.search(stranger), nullptr);
    expectHashTableInStep(materials);

    // The hash table has to be emptied along with the registry, or its entries would point to
    // freed materials.
    materials.reset();
    EXPECT_EQ(materials.maxind(), 0);
    EXPECT_EQ(materials.hashs().maxind(), 0);
    EXPECT_EQ(materials.addC(color(0, 0, 1, 1), 417, 1, 1)->mid(), 1);
}

TEST_F(MaterialRegistry, ConvenienceRequests) {
    ToglMaterials& materials = *oglMaterials;
    ToglMaterial* fallback = materials.getDefaultMat();
    EXPECT_TRUE(fallback->color().isColorRGBA(color(1, 0, 0, 0), 1e-9));
    EXPECT_EQ(fallback->flags(), 417);
    EXPECT_EQ(fallback->blendmode(), 1);
    EXPECT_EQ(fallback->linewidth(), 1.0f);
    EXPECT_EQ(materials.getDefaultMat(), fallback);

    ToglMaterial* textured = materials.addR("TEX_A", 1, 0, 1);
    ASSERT_TRUE(textured->hasTexture());
    EXPECT_EQ(textured->texture()->getConstruction(' '), "TR TEX_A");
    EXPECT_TRUE(textured->color().isWhite(1e-9));
    // addR() registered white with this texture, so asking with the texture itself gives equal
    // values and the same material.
    EXPECT_EQ(materials.addT(textured->texture(), 1, 0, 1), textured);
    ToglMaterial* missing = materials.addR("NOPE", 1, 0, 1);
    EXPECT_FALSE(missing->hasTexture());
    EXPECT_TRUE(missing->color().isWhite(1e-9));

    EXPECT_EQ(materials.makeMaterial("", 417), nullptr);
    EXPECT_EQ(materials.makeMaterialAndUse("", 417), nullptr);
    // Default flags 0 plus the L of the definition give flags 1.
    ToglMaterial* used = materials.makeMaterialAndUse("L CC $00FF00", 0);
    EXPECT_EQ(used->usecount(), 1);
    EXPECT_EQ(used->flags(), 1);

    TDBSortInt mids;
    mids.add(textured->mid());
    mids.add(used->mid());
    // No material has this id, so it is passed over; the untextured material adds nothing either,
    // and a single texture id comes out.
    mids.add(999);
    TDBSortInt tids;
    materials.getTextures(mids, tids);
    ASSERT_EQ(tids.maxind(), 1);
    EXPECT_EQ(tids.getItemData(1), textured->texture()->tid);
}

TEST_F(MaterialRegistry, UseCountsById) {
    ToglMaterials& materials = *oglMaterials;
    ToglMaterial* material = materials.addC(color(1, 1, 0, 1), 417, 1, 1);
    // Two uses less one leave 1. Id 42 is not registered, and using it must change nothing.
    materials.use(material->mid());
    materials.use(material->mid());
    materials.unuse(material->mid());
    materials.use(42);
    EXPECT_EQ(material->usecount(), 1);
}

TEST_F(MaterialRegistry, UnusedMaterialsAreFreedInOnePass) {
    test::TRecordingOglEngine engine;
    ToglMaterials& materials = *oglMaterials;
    std::vector<ToglMaterial*> all;
    // Ids are the index plus 1, so the nine materials get ids 1 to 9.
    for (int i = 0; i < 9; ++i)
        all.push_back(materials.addC(color(i / 10.0f, 0, 0, 1), 417, 1, 1));
    for (int i : {1, 4, 5, 8})
        all[static_cast<size_t>(i)]->use();
    all[7]->unuse(); // below 0 counts as used
    // Indices 0, 2, 3 and 6 have count 0 and go. Index 7 stands at -1, which is not 0, and stays
    // with the four used ones.
    materials.deleteUnusedMaterials();
    ASSERT_EQ(materials.maxind(), 5);
    const int kept[] = {1, 4, 5, 7, 8};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(materials.getMaterial(i + 1), all[static_cast<size_t>(kept[i])]);
        EXPECT_EQ(materials.getMaterial(i + 1)->mid(), kept[i] + 1);
    }
    for (int i : {0, 2, 3, 6})
        EXPECT_EQ(engine.count("material", all[static_cast<size_t>(i)]), 1) << i;
    EXPECT_EQ(engine.notices.size(), 4u);
    EXPECT_EQ(materials.getMaterialFromId(1), nullptr);
    EXPECT_EQ(materials.getMaterialFromId(2), all[1]);
    expectHashTableInStep(materials);
    // A freed definition is made anew under the next id.
    EXPECT_EQ(materials.addC(color(0, 0, 0, 1), 417, 1, 1)->mid(), 10);
    expectHashTableInStep(materials);
}

TEST_F(MaterialRegistry, DeleteItemTakesTheHashEntryAlong) {
    ToglMaterials& materials = *oglMaterials;
    ToglMaterial* a = materials.addC(color(1, 0, 0, 1), 417, 1, 1);
    materials.addC(color(0, 1, 0, 1), 417, 1, 1);
    // Has to be a copy, because deleteItem() frees the material that a points to.
    const ToglMaterialValues values = a->values();
    materials.deleteItem(1);
    EXPECT_EQ(materials.maxind(), 1);
    expectHashTableInStep(materials);
    // Id 1 is not given out again; ids go on from the last one, 2.
    EXPECT_EQ(materials.add(values)->mid(), 3);
}

TEST_F(MaterialRegistry, ChangedMaterialsAreFoundUnderTheirNewValues) {
    ToglMaterials& materials = *oglMaterials;
    ToglMaterial* a = materials.addC(color(1, 0, 0, 1), 417, 1, 1);
    ToglMaterial* b = materials.addC(color(0, 1, 0, 1), 417, 1, 1);
    TDBSortInt mids;
    mids.add(a->mid());
    mids.add(b->mid());
    // Clears bits 1 and 256: 417 - 257 = 160. The materials stay the same objects, but their
    // entries must move to the hash of the new values.
    materials.setFlags(mids, 1 | 256, true);
    EXPECT_EQ(a->flags(), 416 - 256);
    EXPECT_EQ(materials.addC(color(1, 0, 0, 1), 160, 1, 1), a);
    // Setting bit 4 turns 160 into 164 in both materials.
    materials.setFlags(mids, 4, false);
    EXPECT_EQ(b->flags(), 164);
    EXPECT_EQ(materials.addC(color(0, 1, 0, 1), 164, 1, 1), b);
    EXPECT_EQ(materials.maxind(), 2);
    // The old values are free again: asking for them makes a new material.
    EXPECT_EQ(materials.addC(color(0, 1, 0, 1), 417, 1, 1)->mid(), 3);
    expectHashTableInStep(materials);

    TDBSortInt onlyA;
    onlyA.add(a->mid());
    // Clearing the mark first shows that the integer form of setColor() does not set it, while the
    // ToglColor form further down does.
    a->setUnChanged();
    materials.setColor(onlyA, 0x0000FF);
    EXPECT_TRUE(a->color().isColorRGBA(color(0, 0, 1, 0), 1e-9)) << "the integer form leaves alpha 0";
    EXPECT_FALSE(a->changed());
    EXPECT_EQ(materials.add(nullptr, color(0, 0, 1, 0), 164, 1, 1), a);
    materials.setColor(onlyA, color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_TRUE(a->changed());
    EXPECT_EQ(materials.addC(color(0.5f, 0.5f, 0.5f, 1), 164, 1, 1), a);
    expectHashTableInStep(materials);
}

// The hash is exact while the identity has tolerances: values within the tolerance but not
// bit for bit equal usually hash apart and then make a second material.
TEST_F(MaterialRegistry, NearColoursLiveUnderTheirOwnHash) {
    ToglMaterials& materials = *oglMaterials;
    ToglMaterial* a = materials.addC(color(0.5f, 0.5f, 0.5f, 1), 417, 1, 1);
    ToglMaterial* b = materials.addC(color(0.5004f, 0.5f, 0.5f, 1), 417, 1, 1);
    // The reds differ by 0.0004, near enough for isEqual(), but find-or-create compares only
    // inside a run of equal hashes, so b is never compared with a.
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_NE(a->getHash(), b->getHash());
    EXPECT_NE(a, b);
}

TEST_F(MaterialRegistry, StreamReadsFindOrCreate) {
    ToglMaterials& materials = *oglMaterials;
    ToglMaterial* textured = materials.addR("TEX_B", 417, 1, 2);
    TDataStreamHeap stream;
    ToglMaterials::writeMatToStream(*textured, stream);
    // This material is a temporary outside the registry. Only its values reach the stream, and
    // reading them back registers a new material with id 2.
    ToglMaterials::writeMatToStream(ToglMaterial(nullptr, color(0.1f, 0.2f, 0.3f, 1), 1, 0, 1), stream);
    stream.setPosition(0);
    EXPECT_EQ(materials.loadMatFromStream(stream), textured);
    ToglMaterial* plain = materials.loadMatFromStream(stream);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->mid(), 2);
    // The colour is written blue, green, red, each times 255 and cut to a whole number: 0.3 gives
    // 76 = 4C, 0.2 gives 51 = 33, 0.1 gives 25 = 19. The L comes from flags 1.
    EXPECT_EQ(plain->getConstruction(' '), "L CC $4C3319");
    EXPECT_EQ(stream.error(), 0);
}

TEST_F(MaterialRegistry, TexturesOutliveTheMaterialsThatUseThem) {
    ToglMaterials& materials = *oglMaterials;
    ToglMaterial* material = materials.addR("TEX_A", 417, 1, 1);
    material->use();
    ToglTexture* texture = material->texture();
    // The material itself holds this one use of its texture, whatever its own use count is, so
    // deleteUnusedTextures() must leave the texture alone.
    EXPECT_EQ(texture->usecount(), 1);
    oglTextures->deleteUnusedTextures();
    EXPECT_EQ(oglTextures->getTextureFromId(texture->tid), texture);
    EXPECT_FALSE(materials.hasInvalidTextures());
    material->unuse();
    materials.deleteUnusedMaterials();
    // Freeing the material gives back its use but leaves the texture to oglTextures, so the count
    // can still be read here.
    EXPECT_EQ(texture->usecount(), 0);
    oglTextures->deleteUnusedTextures();
    EXPECT_EQ(oglTextures->maxind(), 0);
}

TEST_F(MaterialRegistry, InvalidTexturesAreReported) {
    ToglMaterials& materials = *oglMaterials;
    ToglTexture* unregistered = new ToglTextureRes("TEX_A");
    // The texture is owned here and not by oglTextures, which is what makes it invalid for the
    // registry.
    std::unique_ptr<ToglTexture> owner(unregistered);
    materials.addT(unregistered, 417, 1, 1)->use();
    EXPECT_TRUE(materials.hasInvalidTextures());
    // The material must go before owner frees the texture at the end of the test, because freeing
    // a material lowers the use count of its texture.
    materials.reset();
}

// Shutdown frees the materials first and the textures after them, each telling the engine
// once while still whole.
TEST_F(MaterialRegistry, ShutdownFreesMaterialsBeforeTextures) {
    test::TRecordingOglEngine engine;
    int texturesStillThere = 0;
    // Called while the object is being freed: oglTextures must still have its texture, and the
    // material must still hold its use of it.
    engine.onNotice = [&](const std::string& Akind, const void* Aobject) {
        if (Akind == "material" && oglTextures && oglTextures->maxind() == 1)
            ++texturesStillThere;
        if (Akind == "material") {
            EXPECT_EQ(static_cast<const ToglMaterial*>(Aobject)->texture()->usecount(), 1);
        }
    };
    ToglMaterial* material = oglMaterials->addR("TEX_A", 417, 1, 1);
    const ToglTexture* texture = material->texture();
    freeOglRegistries();
    EXPECT_EQ(oglMaterials, nullptr);
    EXPECT_EQ(oglTextures, nullptr);
    ASSERT_EQ(engine.notices.size(), 2u);
    // Both objects are gone by now, so only their addresses are compared.
    EXPECT_EQ(engine.notices[0], std::make_pair(std::string("material"), static_cast<const void*>(material)));
    EXPECT_EQ(engine.notices[1], std::make_pair(std::string("texture"), static_cast<const void*>(texture)));
    EXPECT_EQ(texturesStillThere, 1);
}

TEST(MaterialRegistryWithoutEngine, EmptySlotHearsNothing) {
    // This test has no fixture, so it makes and frees the registries itself. Freeing a material
    // must work with no engine to tell.
    ASSERT_EQ(getOglEngine(), nullptr);
    createOglRegistries();
    oglMaterials->addC(color(1, 0, 0, 1), 417, 1, 1);
    oglMaterials->deleteUnusedMaterials();
    EXPECT_EQ(oglMaterials->maxind(), 0);
    freeOglRegistries();
}

} // namespace
} // namespace vx

namespace vx {
namespace {

TEST_F(MaterialRegistry, EngineTextAndRecolouredMaterialsAreRegisteredOnce) {
    test::TRecordingOglEngine engine;
    const ToglColor red = color(1, 0, 0, 0.25f);
    ToglMaterial* text = engine.getTextMaterial(red, 2432);
    ASSERT_NE(text, nullptr);
    // A text material equals a colour material of line width 1, so both requests end at one
    // registered material; other flags give another one.
    EXPECT_EQ(text, engine.getColorMaterial(red, 2432, 1.0f));
    EXPECT_EQ(text, engine.getTextMaterial(red, 2432));
    EXPECT_NE(text, engine.getTextMaterial(red, 2048));
    EXPECT_EQ(text->linewidth(), 1.0f);

    // The copy keeps everything but the colour, and asking twice finds the first copy.
    ToglMaterial* textured = oglMaterials->addR("TEX_A", 300, 2, 3.0f);
    ASSERT_NE(textured->texture(), nullptr);
    const ToglColor green = color(0, 1, 0, 1);
    ToglMaterial* copy = engine.getReColoredMaterial(textured, green);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, textured);
    EXPECT_EQ(copy, engine.getReColoredMaterial(textured, green));
    EXPECT_EQ(copy->texture(), textured->texture());
    EXPECT_EQ(copy->flags(), 300);
    EXPECT_EQ(copy->blendmode(), 2);
    EXPECT_EQ(copy->linewidth(), 3.0f);
    EXPECT_TRUE(copy->color().isColorRGBA(green, 1e-6));
    // There is nothing to recolour in a null material, so the result is null.
    EXPECT_EQ(engine.getReColoredMaterial(nullptr, green), nullptr);
}

} // namespace
} // namespace vx
