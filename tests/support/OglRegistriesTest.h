#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RecordingProcessLog.h"
#include "StartedProgram.h"
#include "TestSupport.h"
#include "engine/UResourceImageServices.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/textures/UoglTexture.h"

namespace vx::test {

// A started program with fresh material and texture registries, a recording process log,
// and one resource file of texture entries opened: bitmaps "TEX_A", "TEX_B", "ROOF_L0"
// (level 0 of a mip-mapped texture), a DDS image "DDS_A" and an XML entry "XML_X". Only
// for test programs that link the scene objects library.
class OglRegistriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_program = std::make_unique<TStartedProgram>(dir);
        log.next = application().processLog;
        application().processLog = &log;
        createOglRegistries();
        const std::string file = dir.file("textures.res");
        TResourceWrite writer;
        writer.newFile(file, 0, 0);
        const std::vector<std::pair<const char*, uint16_t>> entries = {{"TEX_A", RES_TYPE_BMP32},
                                                                       {"TEX_B", RES_TYPE_BMP32},
                                                                       {"ROOF_L0", RES_TYPE_BMP32},
                                                                       {"DDS_A", RES_TYPE_DDS},
                                                                       {"XML_X", RES_TYPE_XML}};
        for (const auto& [id, type] : entries) {
            const std::string bytes = std::string("content of ") + id;
            ASSERT_EQ(writer.write(id, bytes.data(), static_cast<int32_t>(bytes.size()), type, 0, false), 0);
        }
        ASSERT_EQ(writer.close(), 0);
        int32_t error = 0;
        ASSERT_GT(getResourceManager()->addWithError(file, 0, error, true, true, 0, -1), 0) << error;
    }
    void TearDown() override {
        freeOglRegistries();
        application().processLog = log.next;
        m_program.reset();
    }

    int warnings() const {
        int n = 0;
        for (const auto& line : log.lines)
            n += line.first == PROCESSLOG_WARNING;
        return n;
    }

    TTempDir dir;
    // The program's process log while the test runs; it passes its lines on to the log in
    // place before (a test's own scope).
    TPassingProcessLog log;

private:
    std::unique_ptr<TStartedProgram> m_program;
};

// The same with DDS entries compressed by the engine's image services, as in the started
// program.
class OglRegistriesImageTest : public OglRegistriesTest {
protected:
    void SetUp() override {
        OglRegistriesTest::SetUp();
        setResourceImageServices(&m_services);
    }
    void TearDown() override {
        setResourceImageServices(nullptr);
        OglRegistriesTest::TearDown();
    }

private:
    TEngineResourceImageServices m_services;
};

} // namespace vx::test
