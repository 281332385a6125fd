// Every process-wide callback a library takes from above has a caller in the program itself,
// not only in tests: a hook that only tests install is a service the program as started goes
// without. A process-wide callback is installed by a free or static function named set…,
// install… or register… that takes a callback (a std::function, a function pointer or a
// pointer to an interface with pure virtual functions), or by an install…/register… function
// without parameters that installs one itself.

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

#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The seams that exist only so that tests can step in, declared here and nowhere else: the
// program never sets them (what it uses without them is the real thing), and they are left
// out of the check.
const std::map<std::string, std::string> TEST_SEAMS = {
    // core/UFileUtils.h: stops a save that replaces a file at each of its steps, to show that
    // a process killed there leaves the old or the new file whole.
    {"setFileSaveHook", "a save interrupted at a chosen step"},
    // core/UFileUtils.h: the pause between two tries of a busy file, shortened by tests.
    {"setFileRetryPause", "no real waiting between the tries of a busy file"},
    // core/UOutputPublisher.h: stops a run's publishing between two renames.
    {"setPublishHook", "a publish interrupted at a chosen step"},
    // morvex/dgmtex/TexManager.h: lets a test watch which picture blocks the terrain texture
    // manager reads.
    {"setDgmtexReadHook", "the picture blocks read, watched by a test"},
    // platform/UTickClock.h and morvex/contracts/ContractChannel.h: clocks a test moves on.
    {"setTickClock", "a tick clock a test moves on"},
    {"setContractClock", "a contract clock a test moves on"},
    // scene/objects/types/UoglSun.h: a fixed summer-time rule in place of the machine's.
    {"setDaylightBiasFunction", "a summer-time rule that does not depend on the machine"},
    // project/UvxPMTransform.h: a height transformer that refuses chosen heights.
    {"setHeightTransformerMaker", "height transformers that fail where a test wants"},
    // ui/UMsgDlgForm.h and ui/UCommonDialogs.h: answers in place of the real dialogs.
    {"setDialogService", "message dialogs answered by a test"},
    {"setCommonDialogService", "file, colour and font dialogs answered by a test"},
    // environments/forms/UvxPMEnvironmentEditors.h: the nested editors answered by a test.
    {"setPropertyGroupsEditor", "the property-group editor answered by a test"},
    {"setRulesEditor", "the rules editor answered by a test"},
    // forms/resources/USecretStore.h: a store that keeps secrets in memory.
    {"setSecretStore", "secrets kept in the test's memory"},
    // render/UoglOrbitCamera.h: the ground walking cameras keep their eye above. The program
    // has none to give, so they move as the plain orbit camera; tests give one.
    {"setWalkerGroundSource", "a ground for walking cameras"},
};

bool isTestSource(const fs::path& Apath) {
    const std::string name = Apath.filename().string();
    for (const std::string suffix : {"_test.cpp", "_bench.cpp", "_fuzz.cpp"})
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), std::string::npos, suffix) == 0)
            return true;
    return false;
}

// The lines of a file without their // comments.
std::vector<std::string> codeLines(const fs::path& Apath) {
    std::ifstream in(Apath);
    std::vector<std::string> result;
    for (std::string line; std::getline(in, line);)
        result.push_back(line.substr(0, line.find("//")));
    return result;
}

// The sources below Aroot/src (no tests, benchmarks or fuzz targets).
std::vector<fs::path> programSources(const fs::path& Aroot) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(Aroot / "src")) {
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

// The text from the opening parenthesis at Aline[Aat] to its closing one, read on across the
// following lines; without the parentheses.
std::string parenthesised(const std::vector<std::string>& Alines, size_t Aline, size_t Aat) {
    int depth = 0;
    std::string inside;
    for (size_t i = Aline; i < Alines.size(); ++i, Aat = 0)
        for (size_t j = Aat; j < Alines[i].size(); ++j) {
            const char c = Alines[i][j];
            depth += c == '(' ? 1 : c == ')' ? -1 : 0;
            if (depth == 0)
                return inside;
            if (depth > 1 || c != '(')
                inside += c;
        }
    return inside;
}

// The names of the callback types declared in the headers: aliases of std::function and of
// function pointers, and classes with a pure virtual function (an interface an object of the
// program implements); the classes in Ainterfaces.
std::set<std::string> callbackTypes(const std::vector<fs::path>& Aheaders,
                                    std::set<std::string>& Ainterfaces) {
    static const std::regex alias(R"(\busing\s+(\w+)\s*=\s*(?:std::function<|[^;]*\(\s*\*\s*\)\s*\())");
    static const std::regex pointer(R"(\btypedef\b[^;]*\(\s*\*\s*(\w+)\s*\)\s*\()");
    static const std::regex type(
        R"(^\s*(?:template\s*<[^>]*>\s*)?(?:class|struct)\s+(\w+)(?:\s+final)?\s*(?::[^;{]*)?(\{)?\s*$)");
    static const std::regex pure(R"(\)\s*(?:const\s*)?(?:override\s*)?=\s*0\s*;)");
    std::set<std::string> types;
    for (const fs::path& file : Aheaders) {
        const std::vector<std::string> lines = codeLines(file);
        // Declarations are joined up to their semicolon, so that one spread over lines reads whole.
        std::string statement;
        for (const std::string& line : lines) {
            statement += line + " ";
            if (line.find(';') == std::string::npos)
                continue;
            std::smatch match;
            // (A declaration of a type is short; long runs are tables and bodies.)
            const bool isShort = statement.size() < 1000;
            if (isShort && ((statement.find("using") != std::string::npos &&
                             std::regex_search(statement, match, alias)) ||
                            (statement.find("typedef") != std::string::npos &&
                             std::regex_search(statement, match, pointer))))
                types.insert(match[1].str());
            statement.clear();
        }
        // A class's body runs to the brace that closes the one after its name.
        for (size_t i = 0; i < lines.size(); ++i) {
            std::smatch match;
            if ((lines[i].find("class") == std::string::npos &&
                 lines[i].find("struct") == std::string::npos) ||
                !std::regex_match(lines[i], match, type))
                continue;
            int depth = 0;
            bool opened = false;
            for (size_t j = i; j < lines.size() && (!opened || depth > 0); ++j) {
                for (const char c : lines[j]) {
                    depth += c == '{' ? 1 : c == '}' ? -1 : 0;
                    opened = opened || c == '{';
                }
                if (opened && lines[j].find('0') != std::string::npos && std::regex_search(lines[j], pure)) {
                    Ainterfaces.insert(match[1].str());
                    break;
                }
            }
        }
    }
    types.insert(Ainterfaces.begin(), Ainterfaces.end());
    return types;
}

struct TInstaller {
    std::string declaredIn;
    std::vector<std::string> callers;
};

// Every installer of a process-wide callback declared in a header below Aroot/src, with the
// places of the program that call it.
std::map<std::string, TInstaller> installers(const fs::path& Aroot) {
    static const std::regex declared(R"(\b((?:\w+_)?(?:[Ss]et|[Ii]nstall|[Rr]egister)(?:[A-Z_]\w*)?)\s*\()");
    static const std::regex installer(R"(^(?:\w+_)?(?:[Ii]nstall|[Rr]egister))");
    const std::vector<fs::path> files = programSources(Aroot);
    std::vector<fs::path> headers;
    for (const fs::path& file : files)
        if (file.extension() == ".h")
            headers.push_back(file);
    std::set<std::string> interfaces;
    const std::set<std::string> types = callbackTypes(headers, interfaces);
    // A callback type among the parameters: an alias may be passed as it is; an interface
    // counts when a pointer to it is passed, not a reference to an object to work on.
    const auto takesCallback = [&](const std::string& Aparameters) {
        if (Aparameters.find("std::function<") != std::string::npos ||
            Aparameters.find("(*") != std::string::npos)
            return true;
        for (const std::string& type : types) {
            if (Aparameters.find(type) == std::string::npos)
                continue;
            const std::regex use("\\b" + type +
                                 (interfaces.count(type) ? R"(\b\s*(?:const\s*)?[*>])" : R"(\b)"));
            if (std::regex_search(Aparameters, use))
                return true;
        }
        return false;
    };
    std::map<std::string, TInstaller> found;
    for (const fs::path& file : headers) {
        const std::vector<std::string> lines = codeLines(file);
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string& code = lines[i];
            std::smatch match;
            if ((code.find("et") == std::string::npos && code.find("nstall") == std::string::npos &&
                 code.find("egister") == std::string::npos) ||
                !std::regex_search(code, match, declared))
                continue;
            const std::string before = match.prefix().str();
            // At namespace scope (not indented) or a class's static function; a member of an
            // object sets something of that object only.
            const bool free =
                !code.empty() && !std::isspace(static_cast<unsigned char>(code[0])) && code[0] != '#';
            if ((!free && before.find("static ") == std::string::npos) ||
                before.find_first_not_of(" \t") == std::string::npos || isCall(before))
                continue;
            const std::string name = match[1].str();
            const std::string parameters =
                parenthesised(lines, i, static_cast<size_t>(match.position(0) + match.length(0) - 1));
            // An install… function is an installer whatever it takes (the owner of a dialog, say);
            // a register… function without a callback only when it takes nothing.
            const bool installsItself = std::regex_search(name, installer) &&
                                        (name.find("nstall") != std::string::npos ||
                                         parameters.find_first_not_of(" \tvoid") == std::string::npos);
            if (installsItself || takesCallback(parameters))
                found[name].declaredIn = fs::relative(file, Aroot).string();
        }
    }
    for (const fs::path& file : files) {
        const std::vector<std::string> lines = codeLines(file);
        for (size_t i = 0; i < lines.size(); ++i)
            for (auto& [name, entry] : found) {
                if (lines[i].find('(') == std::string::npos)
                    break;
                if (lines[i].find(name) == std::string::npos)
                    continue;
                const std::regex use("\\b" + name + R"(\s*\()");
                for (auto it = std::sregex_iterator(lines[i].begin(), lines[i].end(), use);
                     it != std::sregex_iterator(); ++it)
                    if (isCall(it->prefix().str()))
                        entry.callers.push_back(fs::relative(file, Aroot).string() + ":" +
                                                std::to_string(i + 1));
            }
    }
    return found;
}

// The names of the installers below Aroot that nothing of the program calls.
std::set<std::string> unconnected(const std::map<std::string, TInstaller>& Afound) {
    std::set<std::string> names;
    for (const auto& [name, entry] : Afound)
        if (entry.callers.empty())
            names.insert(name);
    return names;
}

TEST(ProgramHooks, TheCheckTellsCallsFromDeclarations) {
    for (const char* before : {"    ", "    TNTv2::", "    vx::TNTv2::", "    m_previous(",
                               "    x = ", "    return ", "    form->", "    form.", "    f(a, "})
        EXPECT_TRUE(isCall(before)) << "\"" << before << "\"";
    for (const char* before : {"void ", "    static void ", "void TNTv2::", "TFileSaveHook ",
                               "    virtual void ", "TvxPMPublishHook vx::"})
        EXPECT_FALSE(isCall(before)) << "\"" << before << "\"";
}

// A small program with every kind of installer, each once with and once without a caller,
// and setters that install no process-wide callback: exactly the installers nobody calls are
// found wanting.
TEST(ProgramHooks, TheCheckFindsEveryKindOfInstallerThatNothingCalls) {
    vx::test::TTempDir dir;
    fs::create_directories(dir.file("src/lib"));
    fs::create_directories(dir.file("src/app"));
    dir.write("src/lib/Hooks.h", "#pragma once\n"
                                 "#include <functional>\n"
                                 "namespace vx {\n"
                                 "using TLookup = std::function<int(const char* Aname,\n"
                                 "                                  double Ameridian)>;\n"
                                 "typedef int (*TPlainLookup)(int);\n"
                                 "using TRawLookup = int (*)(int);\n"
                                 "class TQuestion {\n"
                                 "public:\n"
                                 "    virtual ~TQuestion() = default;\n"
                                 "    virtual bool ask(const std::string& Atext,\n"
                                 "                     int Akind) const = 0;\n"
                                 "};\n"
                                 "class TPlain {\n"
                                 "public:\n"
                                 "    int value = 0;\n"
                                 "};\n"
                                 "void setLookupA(TLookup Alookup);\n"
                                 "void setLookupB(TLookup Alookup);\n"
                                 "TPlainLookup setPlainA(TPlainLookup Alookup);\n"
                                 "void setRawB(TRawLookup Alookup);\n"
                                 "TQuestion* setQuestionA(TQuestion* Aquestion);\n"
                                 "void setQuestionB(std::unique_ptr<TQuestion> Aquestion);\n"
                                 "void setInlineB(std::function<void()> Ahook);\n"
                                 "void installA();\n"
                                 "void installB(void);\n"
                                 "void registerB();\n"
                                 "void installOwnedB(QWidget* Aowner);\n"
                                 "void mvx_SetB(TPlainLookup Alookup);\n"
                                 "class TServer {\n"
                                 "public:\n"
                                 "    static void setLoaderA(TLookup Aloader);\n"
                                 "    static void setLoaderB(TLookup Aloader);\n"
                                 "    // An object's own callback is no process-wide one.\n"
                                 "    void setOnChange(TLookup Aevent);\n"
                                 "};\n"
                                 "// Not callbacks: plain values, an object worked on, a call in a header.\n"
                                 "void setSeparator(char Asep);\n"
                                 "void setDefaults(const TQuestion& Aquestion, TPlain* Aplain);\n"
                                 "void registerItem(int Aid);\n"
                                 "inline void useA() { installA(); }\n"
                                 "} // namespace vx\n");
    dir.write("src/app/Start.cpp", "#include \"lib/Hooks.h\"\n"
                                   "namespace vx {\n"
                                   "void start(TQuestion* Aquestion) {\n"
                                   "    setLookupA([](const char*, double) { return 0; });\n"
                                   "    setPlainA(nullptr);\n"
                                   "    TServer::setLoaderA(nullptr);\n"
                                   "    TQuestion* previous = setQuestionA(Aquestion);\n"
                                   "}\n"
                                   "// setLookupB(nullptr) in a comment is no call.\n"
                                   "} // namespace vx\n");
    dir.write("src/app/Start_test.cpp", "void test() { vx::setLookupB(nullptr); vx::installB(); }\n");
    const std::map<std::string, TInstaller> found = installers(dir.path());
    std::set<std::string> names;
    for (const auto& [name, entry] : found)
        names.insert(name);
    EXPECT_EQ(names,
              (std::set<std::string>{"installA", "installB", "installOwnedB", "mvx_SetB", "registerB",
                                     "setInlineB", "setLoaderA", "setLoaderB", "setLookupA", "setLookupB",
                                     "setPlainA", "setQuestionA", "setQuestionB", "setRawB"}));
    EXPECT_EQ(unconnected(found),
              (std::set<std::string>{"installB", "installOwnedB", "mvx_SetB", "registerB", "setInlineB",
                                     "setLoaderB", "setLookupB", "setQuestionB", "setRawB"}));
}

TEST(ProgramHooks, EveryInstallerHasACallerInTheProgramButTheDeclaredTestSeams) {
    const std::map<std::string, TInstaller> found = installers(VX_SOURCE_DIR);
    // The check sees installers of every kind it is about: loaders, a question, services
    // behind an interface, installers of their own, and the seams.
    for (const char* known :
         {"setLoader", "setResourceLoader", "installProjectVersionQuestion", "setVersionQuestion",
          "setCoreServices", "setUiServices", "registerSceneFileLoader", "registerObjChoicePreview",
          "setAppearanceHandler", "setFileSaveHook", "setPublishHook"})
        EXPECT_TRUE(found.count(known)) << known;
    std::string report;
    for (const auto& [name, entry] : found) {
        report += name + " (" + entry.declaredIn + "):";
        for (const std::string& caller : entry.callers)
            report += " " + caller;
        report += "\n";
        if (TEST_SEAMS.count(name)) {
            EXPECT_TRUE(entry.callers.empty()) << name << " is listed as not set by the program, but it is";
            continue;
        }
        EXPECT_FALSE(entry.callers.empty())
            << name << ", declared in " << entry.declaredIn << ", is installed by no part of the program";
    }
    for (const auto& [name, reason] : TEST_SEAMS)
        EXPECT_TRUE(found.count(name)) << name << " (" << reason << ") is listed but no longer exists";
    std::cout << report;
}

} // namespace
