#pragma once

#include <gtest/gtest.h>

#include "OglRegistriesTest.h"
#include "scene/graph/UoglObjects.h"
#include "scene/objects/UoglObject.h"

namespace vx::test {

// A started program with fresh material and texture registries and one object registry.
// When a test ends, every content it made is gone, so no object may still be in use; the
// registry is then emptied, giving back every material use. Only for test programs that
// link the scene graph library.
class SceneRegistryTest : public OglRegistriesTest {
protected:
    void TearDown() override {
        for (int32_t i = 1; i <= objects.maxind(); ++i)
            EXPECT_EQ(objects.getObject(i)->usecount(), 0) << "object " << i;
        objects.reset();
        EXPECT_EQ(objects.hashs().maxind(), 0);
        OglRegistriesTest::TearDown();
    }

    ToglObjects objects;
};

} // namespace vx::test
