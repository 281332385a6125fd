#pragma once

// The program's console run as a user would run it, for the tests of the console export: in
// a private folder whose settings, runtime folder (and so single-instance lock) and home are
// the test's own. Only the test executable of src/app, which knows the program's path as
// VX_VIREOMODEL, includes it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FaultInjection.h"
#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "app/UStartup.h"
#include "core/UProcessLogInterface.h"
#include "core/UTrustee.h"
#include "project/UvxPMProject.h"

namespace vx::test {

class ConsoleTest : public ::testing::Test {
protected:
    ConsoleTest() {
        std::filesystem::create_directories(m_dir.file("project"));
        std::filesystem::create_directories(m_dir.file("run"));
    }

    // Runs the program with Aargs in Afolder (below the test's folder), output and errors merged;
    // without a display, whatever the test's environment has, so that it is the text console.
    std::string command(const std::string& Aargs, const std::string& Afolder = "project") const {
        return programCommand("-u DISPLAY -u WAYLAND_DISPLAY", Aargs, Afolder);
    }
    // The same on an X server of its own (Xvfb), where the console shows its window. Qt's X11
    // platform leaves libdbus's connection data to the end of the process, which the leak
    // check would report; the window's own leaks are checked by the headless tests.
    std::string windowCommand(const std::string& Aargs, const std::string& Afolder = "project") const {
        return xvfbRun() + "sh -c " +
               shellQuote(programCommand("ASAN_OPTIONS=detect_leaks=0", Aargs, Afolder)) + " 2>&1";
    }
    // xvfb-run with a server of its own. Started side by side, several "xvfb-run -a" search from
    // the same display number and can take the same one; a random start keeps them apart.
    // The tests look for windows with xwininfo while the program starts, and an X server resets
    // each time its last client leaves: a program connecting during such a reset is refused and
    // Qt aborts. "-noreset" keeps the server up for the whole run.
    static std::string xvfbRun() {
        static std::mt19937 numbers{std::random_device{}()};
        return "xvfb-run -a -n " + std::to_string(std::uniform_int_distribution<int>(100, 30000)(numbers)) +
               " -s '-noreset -screen 0 1024x768x24' ";
    }
    TChildResult run(const std::string& Aargs, const std::string& Afolder = "project") const {
        TChildResult result;
        result.output = runCommand(command(Aargs, Afolder), &result.exitCode);
        return result;
    }
    std::string lockFile() const { return m_dir.file("run/") + CONSOLE_LOCK_NAME; }
    std::set<std::string> listing(const std::string& Afolder = "project") const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.file(Afolder)))
            names.insert(entry.path().filename().string());
        return names;
    }
    // Runs the program with Aargs as the unprivileged user in the project folder, which that
    // user may read but not write into: the output "exit code|output", or NOBODY_REFUSED.
    TChildResult runInReadOnlyFolder(const std::string& Aargs) const {
        setMode(m_dir.path(), 0777);
        setMode(m_dir.file("run"), 0777);
        if (std::filesystem::exists(lockFile()))
            setMode(lockFile(), 0666);
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.file("project")))
            setMode(entry.path().string(), 0644);
        setMode(m_dir.file("project"), 0555);
        TChildResult child = runAsNobody([&] {
            int exit = -1;
            const std::string out = runCommand(command(Aargs), &exit);
            return std::to_string(exit) + "|" + out;
        });
        setMode(m_dir.file("project"), 0755);
        return child;
    }
    // Writes a project of seeded height points into Afolder.
    void makeProject(const std::string& Aoptions, const std::string& Afolder = "project") const {
        runCommand("/usr/bin/python3 " +
                   shellQuote(std::string(VX_FIXTURES_DIR) + "/project/make_project.py") + " " +
                   shellQuote(m_dir.file(Afolder)) + " " + Aoptions);
    }

    TTempDir m_dir;

    // In a child of runForked: the program's start-up as the program runs it, with the test's
    // folders, then Abody in Afolder (below the test's folder); what Abody gives, or why it
    // did not run.
    std::string asProgramIn(const std::string& Afolder, const std::function<std::string()>& Abody) const {
        setenv("HOME", m_dir.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", m_dir.file("config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", m_dir.file("run").c_str(), 1);
        // The program finds its resource file beside itself; the start-up runs in the
        // program's folder to find the same file, and the body in the project's.
        const std::string program = std::filesystem::path(VX_VIREOMODEL).parent_path().string();
        if (::chdir(program.c_str()) != 0)
            return "no program folder";
        TProgramServices services;
        if (::chdir(m_dir.file(Afolder).c_str()) != 0)
            return "no folder";
        return Abody();
    }

    // In a new process started as the program starts, in Afolder: opens Aproject as the
    // program opens it, its lazily loaded members included, and gives what Abody makes of it,
    // after "not loaded" when the opening failed and followed by a line "error: ..." for each
    // error logged meanwhile.
    std::string inProgramWithProject(const std::string& Afolder, const std::string& Aproject,
                                     const std::function<std::string(TvxPMProject&)>& Abody) const {
        const TChildResult child = runForked([&] {
            return asProgramIn(Afolder, [&] {
                TApplicationLogScope log;
                TvxPMProject::setup();
                auto& project = *static_cast<TvxPMProject*>(vxPMProject);
                std::string answer;
                {
                    TWriteGuard guard(project);
                    if (!project.load(Aproject))
                        answer += "not loaded\n";
                }
                TvxPMProject::waitLazy();
                answer += Abody(project);
                for (const auto& [flag, line] : log.log.lines)
                    if (flag == PROCESSLOG_ERROR)
                        answer += "error: " + line + "\n";
                TvxPMProject::done();
                return answer;
            });
        });
        EXPECT_EQ(child.exitCode, 0) << child.output;
        return child.output;
    }

    // The program's command line in Afolder with the test's folders and Aenvironment.
    std::string programCommand(const std::string& Aenvironment, const std::string& Aargs,
                               const std::string& Afolder) const {
        return "cd " + shellQuote(m_dir.file(Afolder)) + " && exec env " + Aenvironment +
               " HOME=" + shellQuote(m_dir.path()) + " XDG_CONFIG_HOME=" + shellQuote(m_dir.file("config")) +
               " XDG_RUNTIME_DIR=" + shellQuote(m_dir.file("run")) + " " + VX_VIREOMODEL + " " + Aargs +
               " 2>&1";
    }
};

// An empty project as the program's project files begin.
inline constexpr const char* EMPTY_PROJECT =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><data><project/></data>";

// The bytes of every file of the folder by name (folders and links show as empty entries).
inline std::map<std::string, std::string> contents(const std::string& Afolder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(Afolder))
        files[entry.path().filename().string()] =
            entry.is_regular_file() && !entry.is_symlink() ? readFile(entry.path().string()) : std::string();
    return files;
}

// The texts of a process log file in their order: its lines without the time in front, the
// byte-order mark and the line ends.
inline std::vector<std::string> logLines(const std::string& Afile) {
    std::string text = readFile(Afile);
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    std::vector<std::string> texts;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // "hh:mm.ss,m: " in front (the milliseconds without leading zeros).
        static const std::regex stamp(R"(^\d\d:\d\d\.\d\d,\d{1,3}: )");
        texts.push_back(std::regex_replace(line, stamp, ""));
    }
    return texts;
}
inline std::set<std::string> logTexts(const std::string& Afile) {
    const std::vector<std::string> lines = logLines(Afile);
    return {lines.begin(), lines.end()};
}

} // namespace vx::test
