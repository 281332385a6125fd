#include "render/UoglScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SceneTestObjects.h"
#include "render/UoglEngineCulling.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/types/UoglEngineFrustum.h"

namespace vx {
namespace {

class SceneHolder : public ::testing::Test {
protected:
    void SetUp() override { createOglRegistries(); }
    void TearDown() override { freeOglRegistries(); }

    // A unit cube at x = Ax placed by the root on a layer.
    static void addCube(ToglSceneInterface& Aholder, float Ax, int32_t Alayer) {
        auto object = test::makeCube(Ax);
        auto* root = static_cast<ToglSceneNode*>(Aholder.scene());
        root->getNode()->addObjectStaticIdent(std::move(object))->setLayer(Alayer);
        root->validateBound();
    }
};

// What a holder leaves behind when it is emptied or freed, with a registry of its own or one
// it was given: its own registry goes, a given one keeps its meshes; the root empties; the
// active node is cleared; materials nothing uses any more leave the process-wide registry.
TEST_F(SceneHolder, ResetAndFreeingKeepWhatIsNotTheirs) {
    struct TCase {
        const char* name;
        bool givenRegistry;
        bool freeHolder; // else reset
    };
    for (const TCase& c : {TCase{"own, reset", false, false}, TCase{"own, freed", false, true},
                           TCase{"given, reset", true, false}, TCase{"given, freed", true, true}}) {
        SCOPED_TRACE(c.name);
        ToglObjects given(true);
        auto holder = std::make_unique<ToglScene>(c.givenRegistry ? &given : nullptr);
        ToglObjects* registry = holder->objects();
        ASSERT_NE(registry, nullptr);
        EXPECT_EQ(registry == &given, c.givenRegistry);
        EXPECT_EQ(holder->scene()->getName(), "Modell");
        EXPECT_EQ(holder->scene()->tag(), 0);
        addCube(*holder, 0, 0);
        addCube(*holder, 3, 0);
        holder->setActiveScene(holder->scene());
        EXPECT_EQ(holder->getActiveScene(), holder->scene());
        const int32_t materials = oglMaterials->maxind();

        if (c.freeHolder) {
            holder.reset();
        } else {
            holder->reset();
            EXPECT_EQ(holder->getActiveScene(), nullptr);
            EXPECT_FALSE(holder->scene()->hasData());
            EXPECT_EQ(registry->maxind(), c.givenRegistry ? 2 : 0);
        }
        // The given registry still holds the cubes, which use their material.
        EXPECT_EQ(given.maxind(), c.givenRegistry ? 2 : 0);
        EXPECT_EQ(oglMaterials->maxind(), c.givenRegistry ? materials : materials - 1);
    }
}

// The root hands its visible contents, each on its layer, to the frame's cull list.
TEST_F(SceneHolder, RootFillsTheCullList) {
    ToglScene holder;
    addCube(holder, 0, 3);
    addCube(holder, 5000, 1);
    ToglEngineFrustum frustum;
    frustum.setOrtho({-10, -10}, {10, 10});
    ToglEngineCulling list;
    list.init(&frustum);
    holder.addCullscene(list);
    ASSERT_EQ(list.maxind(), 1);
    EXPECT_EQ(list.getItemData(1).m_layer, 3);
    EXPECT_EQ(list.getItemData(1).m_typ, ToglEngineCullingData::TYP_OBJECT);
}

} // namespace
} // namespace vx
