#pragma once

// What the object viewer's tests share: a started program with its registries, the program's
// own resources (texts, DXF sections), the form texts through the text table, the recording
// log as the program's process log, and a small scene: a node "house" with a unit cube and a
// child "shed" with a second cube placed twice. Only for the desktop forms' tests.

#include <memory>

#include "DialogTestSupport.h"
#include "SceneRegistryTest.h"
#include "SceneTestObjects.h"
#include "SceneTestPlacements.h"
#include "resources/UApplication.h"
#include "resources/UResourceManager.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglSceneNode.h"

namespace vx::test {

class ObjviewerTest : public SceneRegistryTest {
protected:
    void SetUp() override {
        SceneRegistryTest::SetUp();
        int32_t error = 0;
        ASSERT_GT(getResourceManager()->addWithError(VX_VIREO_RES, 0, error, true, true, 0, -1), 0) << error;
        m_previousLog = std::exchange(application().processLog, &log);
    }
    void TearDown() override {
        application().processLog = m_previousLog;
        SceneRegistryTest::TearDown();
    }

    std::unique_ptr<ToglSceneNode> makeHouse() {
        auto house = std::make_unique<ToglSceneNode>(&objects, "house");
        house->getNode()->addStaticIdent(objects.add(makeCube()));
        auto shed = std::make_unique<ToglSceneNode>(&objects, "shed");
        ToglObject* cube = objects.add(makeCube(5));
        shed->getNode()->addStaticSingle(cube, translation(0, 0, 0));
        shed->getNode()->addStaticSingle(cube, translation(0, 10, 0));
        house->addChild(std::move(shed));
        house->calcBound();
        return house;
    }

    TTextTableUiServices m_texts;
    uitest::TScopedUiServices m_scopedTexts{&m_texts};

private:
    TProcessLogInterface* m_previousLog = nullptr;
};

} // namespace vx::test
