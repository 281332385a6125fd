// Every hook through which a library takes a service from above (a setter named set…Hook,
// set…Log, set…Loader or set…Proc) has a caller in the program itself, not only in tests:
// a hook that only tests install is a service the program as started goes without.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The seams that exist only so that tests can step in, declared here and nowhere else: the
// program never sets them, and they are left out of the check.
const std::map<std::string, std::string> TEST_SEAMS = {
    // core/UFileUtils.h: stops a save that replaces a file at each of its steps, to show that
    // a process killed there leaves the old or the new file whole.
    {"setFileSaveHook", "a save interrupted at a chosen step"},
    // core/UOutputPublisher.h: stops a run's publishing between two renames.
    {"setPublishHook", "a publish interrupted at a chosen step"},
    // morvex/dgmtex/TexManager.h: lets a test watch which picture blocks the terrain texture
    // manager reads.
    {"setDgmtexReadHook", "the picture blocks read, watched by a test"},
};

bool isTestSource(const fs::path& Apath) {
    const std::string name = Apath.filename().string();
    for (const char* suffix : {"_test.cpp", "_bench.cpp", "_fuzz.cpp"})
        if (name.size() > std::string(suffix).size() &&
            name.compare(name.size() - std::string(suffix).size(), std::string::npos, suffix) == 0)
            return true;
    return false;
}

std::vector<std::string> lines(const fs::path& Apath) {
    std::ifstream in(Apath);
    std::vector<std::string> result;
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// The program's own sources below src/ (no tests, benchmarks or fuzz targets).
std::vector<fs::path> programSources() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(VX_SOURCE_DIR) / "src")) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp") &&
            !isTestSource(entry.path()))
            files.push_back(entry.path());
    }
    return files;
}

// The text in front of a name on its line tells a call from a declaration or definition: a
// call stands at the start of a statement, after a qualifier, an object, an opening
// parenthesis, an assignment or a comma; a declaration has its return type in front.
bool isCall(const std::string& Abefore) {
    static const std::regex call(R"(^\s*(?:(?:[\w:]*::)|(?:.*(?:[=(,{]|->|\.|\breturn)\s*(?:[\w:]*::)?))?$)");
    return std::regex_match(Abefore, call);
}

struct TSetter {
    std::string declaredIn;
    std::vector<std::string> callers;
};

// Every setter declared in a header of src/, with the program's places that call it.
std::map<std::string, TSetter> setters() {
    const std::regex declared(R"(\b(set\w*(?:Hook|Log|Loader|Proc))\s*\()");
    const std::vector<fs::path> files = programSources();
    std::map<std::string, TSetter> found;
    for (const fs::path& file : files) {
        if (file.extension() != ".h")
            continue;
        for (const std::string& line : lines(file)) {
            const std::string code = line.substr(0, line.find("//"));
            if (code.find("set") == std::string::npos)
                continue;
            std::smatch match;
            if (std::regex_search(code, match, declared) && !isCall(match.prefix().str()))
                found[match[1].str()].declaredIn = fs::relative(file, VX_SOURCE_DIR).string();
        }
    }
    std::map<std::string, std::regex> uses;
    for (const auto& [name, setter] : found)
        uses.emplace(name, std::regex("\\b" + name + R"(\s*\()"));
    for (const fs::path& file : files) {
        int number = 0;
        for (const std::string& line : lines(file)) {
            ++number;
            const std::string code = line.substr(0, line.find("//"));
            if (code.find("set") == std::string::npos)
                continue;
            for (auto& [name, setter] : found) {
                if (code.find(name) == std::string::npos)
                    continue;
                const std::regex& use = uses.at(name);
                for (auto it = std::sregex_iterator(code.begin(), code.end(), use);
                     it != std::sregex_iterator(); ++it)
                    if (isCall(it->prefix().str()))
                        setter.callers.push_back(fs::relative(file, VX_SOURCE_DIR).string() + ":" +
                                                 std::to_string(number));
            }
        }
    }
    return found;
}

TEST(ProgramHooks, TheCheckTellsCallsFromDeclarations) {
    for (const char* before : {"    ", "    TNTv2::", "    vx::TNTv2::", "    m_previous(",
                               "    x = ", "    return ", "    form->", "    form.", "    f(a, "})
        EXPECT_TRUE(isCall(before)) << "\"" << before << "\"";
    for (const char* before : {"void ", "    static void ", "void TNTv2::", "TFileSaveHook ",
                               "    virtual void ", "TvxPMPublishHook vx::"})
        EXPECT_FALSE(isCall(before)) << "\"" << before << "\"";
}

TEST(ProgramHooks, EverySetterHasACallerInTheProgramButTheDeclaredTestSeams) {
    const std::map<std::string, TSetter> found = setters();
    // The check sees the setters it is about (the geodesy server's loader, the grid tables'
    // loader, the seams).
    for (const char* known : {"setLoader", "setResourceLoader", "setFileSaveHook", "setPublishHook"})
        EXPECT_TRUE(found.count(known)) << known;
    std::string report;
    for (const auto& [name, setter] : found) {
        report += name + " (" + setter.declaredIn + "):";
        for (const std::string& caller : setter.callers)
            report += " " + caller;
        report += "\n";
        if (TEST_SEAMS.count(name)) {
            EXPECT_TRUE(setter.callers.empty()) << name << " is declared a test seam but the program sets it";
            continue;
        }
        EXPECT_FALSE(setter.callers.empty())
            << name << ", declared in " << setter.declaredIn << ", is set by no part of the program";
    }
    for (const auto& [name, reason] : TEST_SEAMS)
        EXPECT_TRUE(found.count(name))
            << name << " (" << reason << ") is declared a seam but no longer exists";
    std::cout << report;
}

} // namespace
