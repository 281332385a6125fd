#pragma once

// The program's console mode run as a child process by the tests of the start-up: a private
// folder with the project, the program's settings, its runtime folder (and so its
// single-instance lock) and its home, and the projects of seeded height points the tests
// export. Header only: it needs the path of the built program, which only the start-up's
// test executable is given (VX_VIREOMODEL).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "FaultInjection.h"
#include "TestSupport.h"
#include "app/UStartup.h"

namespace vx::test {

class ConsoleTest : public ::testing::Test {
protected:
    ConsoleTest() {
        std::filesystem::create_directories(m_dir.file("project"));
        std::filesystem::create_directories(m_dir.file("run"));
    }

    std::string command(const std::string& Aargs) const {
        return "cd " + shellQuote(m_dir.file("project")) + " && exec env HOME=" + shellQuote(m_dir.path()) +
               " XDG_CONFIG_HOME=" + shellQuote(m_dir.file("config")) +
               " XDG_RUNTIME_DIR=" + shellQuote(m_dir.file("run")) + " " + VX_VIREOMODEL + " " + Aargs +
               " 2>&1";
    }
    TChildResult run(const std::string& Aargs) const {
        TChildResult result;
        result.output = runCommand(command(Aargs), &result.exitCode);
        return result;
    }
    std::string lockFile() const { return m_dir.file("run/") + CONSOLE_LOCK_NAME; }
    std::set<std::string> listing(const std::string& Afolder = "project") const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.file(Afolder)))
            names.insert(entry.path().filename().string());
        return names;
    }

    TTempDir m_dir;
};

// Writes a project of seeded height points into the project folder (options of
// tests/fixtures/project/make_project.py).
inline void makeProject(const TTempDir& Adir, const std::string& Aoptions) {
    runCommand("/usr/bin/python3 " + shellQuote(std::string(VX_FIXTURES_DIR) + "/project/make_project.py") +
               " " + shellQuote(Adir.file("project")) + " " + Aoptions);
}

// The bytes of every file of the folder by name (hidden folders show as empty entries).
inline std::map<std::string, std::string> contents(const std::string& Afolder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(Afolder))
        files[entry.path().filename().string()] =
            entry.is_regular_file() ? readFile(entry.path().string()) : "";
    return files;
}

} // namespace vx::test
