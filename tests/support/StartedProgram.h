#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "TestSupport.h"
#include "engine/UApplicationStartup.h"
#include "platform/USettingsStore.h"

namespace vx::test {

// The program started as it runs, for as long as the object lives: the engine runs, its
// resource manager and text table exist, and its settings and configuration folder lie
// inside the test's temporary folder, never in the user's; so does its runtime folder, where
// the contract channel makes its socket. Only for test programs that
// link the engine layer.
class TStartedProgram {
public:
    explicit TStartedProgram(const TTempDir& Adir) : m_store(Adir.file("settings")) {
        m_previousStore = setSettingsStore(&m_store);
        if (const char* config = std::getenv("XDG_CONFIG_HOME"))
            m_savedConfig = config;
        setenv("XDG_CONFIG_HOME", Adir.file("config").c_str(), 1);
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
            m_savedRuntime = runtime;
        std::filesystem::create_directories(Adir.file("run"));
        setenv("XDG_RUNTIME_DIR", Adir.file("run").c_str(), 1);
        initApplication(true, "", "vireo");
    }
    ~TStartedProgram() {
        finalizeApplication();
        if (m_savedConfig)
            setenv("XDG_CONFIG_HOME", m_savedConfig->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        if (m_savedRuntime)
            setenv("XDG_RUNTIME_DIR", m_savedRuntime->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        setSettingsStore(m_previousStore);
    }
    TStartedProgram(const TStartedProgram&) = delete;
    TStartedProgram& operator=(const TStartedProgram&) = delete;

private:
    TSettingsStore m_store;
    TSettingsStore* m_previousStore = nullptr;
    std::optional<std::string> m_savedConfig;
    std::optional<std::string> m_savedRuntime;
};

} // namespace vx::test
