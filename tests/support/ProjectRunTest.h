#pragma once

// The frame of tests that run the process's project the way the program does (generation,
// exports): the program started with its project, in a private folder that is the current
// one for the test's length. Header only, so the shared test-support library needs nothing
// of the project.

#include <gtest/gtest.h>

#include <filesystem>

#include "ProjectTestSupport.h"
#include "StartedProgram.h"
#include "TestSupport.h"
#include "project/UvxPMProject.h"
#include "scene/objects/UoglMaterials.h"

namespace vx::test {

class TProjectRunTest : public ::testing::Test {
protected:
    TProjectRunTest() : m_cwd(std::filesystem::current_path()), m_program(m_dir) {
        std::filesystem::current_path(m_dir.path());
        createOglRegistries();
        TvxPMProject::setup();
    }
    ~TProjectRunTest() override {
        TvxPMProject::done();
        freeOglRegistries();
        std::filesystem::current_path(m_cwd);
    }

    TvxPMProject& project() { return *static_cast<TvxPMProject*>(vxPMProject); }

    TEngineLogScope m_log;
    TTempDir m_dir;

private:
    std::filesystem::path m_cwd;
    TStartedProgram m_program;
};

} // namespace vx::test
