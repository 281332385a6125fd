// A project saved through the window into another folder than the one it was opened from: it
// keeps the files it uses, in this session and when it is opened again in a new process, and its
// generation writes beside it, never into the folder (and over the outputs) of the project it
// came from.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "TestSupport.h"
#include "WindowProgramTest.h"
#include "project/UvxPMApplicationBatch.h"

using namespace vx;
namespace fs = std::filesystem;

namespace {

class ProjectElsewhereTest : public test::WindowProgramTest {
protected:
    // The project "demo.vxpm", exported by the console: seeded height points in two tiles, one
    // beside the project, the other inserted from the folder "third" beside it; an orthophoto and
    // a land-use shape file beside the project.
    void SetUp() override {
        makeProject("--points 500 --width 500 --height 250 --sector 250 --tiles 2x1");
        test::runCommand("/usr/bin/python3 " +
                         test::shellQuote(std::string(VX_FIXTURES_DIR) + "/project/all_kinds.py") + " make " +
                         test::shellQuote(file("")) + " demo.vxpm picture landuse");
        fs::create_directories(m_dir.file("third"));
        fs::rename(file("demo-1-0.xyz"), m_dir.file("third/demo-1-0.xyz"));
        std::string project = test::readFile(file("demo.vxpm"));
        for (const auto& [made, inserted] :
             {std::pair<std::string, std::string>{"demo-1-0.xyz", "../third/demo-1-0.xyz"},
              {file("landuse.shp"), "landuse.shp"}}) {
            const std::string name = "name=\"" + made + "\"";
            ASSERT_NE(project.find(name), std::string::npos) << project;
            for (size_t at = project.find(name); at != std::string::npos; at = project.find(name, at))
                project.replace(at, name.size(), "name=\"" + inserted + "\"");
        }
        m_dir.write("project/demo.vxpm", project);
        ASSERT_EQ(run("CONSOLE EXPORT demo.vxpm DGM").exitCode, BATCH_EXIT_DONE);
        m_firstOutputs = outputs("project");
        ASSERT_EQ(m_firstOutputs.count("modell.res"), 1u);
    }
    // The outputs of a generation in Afolder (below the test's folder), by name with their bytes.
    std::map<std::string, std::string> outputs(const std::string& Afolder) const {
        std::map<std::string, std::string> bytes;
        for (const auto& [name, content] : test::contents(m_dir.file(Afolder)))
            if (name.rfind("modell", 0) == 0 || name.rfind(".modell", 0) == 0 || name == "VireoModellog.txt")
                bytes[name] = content;
        return bytes;
    }
    // Save as from the keyboard: Ctrl+Shift+S, Apath typed into the file dialog, the question
    // about saving outside the work folder answered with Enter (yes), and then a wait until the
    // caption names the saved file as the window names a project it opened; prints "REOPENED"
    // then.
    static std::string saveAs(const std::string& Apath) {
        return "xdotool mousemove --window $w 520 300 click 1; sleep 0.3; xdotool key ctrl+shift+s; " +
               waitFor("Save as", "s") + waitMapped("s") + "xdotool windowfocus --sync $s; sleep 0.3; " +
               "xdotool type --delay 5 " + test::shellQuote(Apath) + "; xdotool key Return; " +
               waitFor("Question", "q") + waitMapped("q") + keys("q", "Return") + waitGone("q") +
               "c=" + test::shellQuote("[ " + fs::path(Apath).filename().string() + " ]") +
               "; i=0; while [ $i -lt 600 ] && ! xwininfo -id $w | grep -qF \"$c\"; do sleep 0.1; "
               "i=$((i+1)); done; xwininfo -id $w | grep -qF \"$c\" && echo REOPENED; ";
    }
    // F5 confirmed with Enter; prints "PREVIEW" when the generation's preview comes up, then
    // closes it.
    static std::string generate() {
        return "xdotool mousemove --window $w 520 300 click 1; sleep 0.3; xdotool key F5; " +
               waitFor("Question", "q") + waitMapped("q") + keys("q", "Return") + waitFor("Preview", "p") +
               "[ -n \"$p\" ] && echo PREVIEW; " + waitMapped("p") + closeRequest("p") + "; " + waitGone("p");
    }
    // Every file the saved project Aproject names (xmllint reads the names) is found from its
    // folder under a relative name, and is the file the project used before.
    void expectSourcesFound(const std::string& Aproject) const {
        const struct {
            const char* name; // an XPath expression
            std::string used;
        } sources[] = {
            {"(//container[@name='vertices']/d)[1]/@name", file("demo-0-0.xyz")},
            {"(//container[@name='vertices']/d)[2]/@name", m_dir.file("third/demo-1-0.xyz")},
            {"//container[@name='pictures']/d/@name", file("ortho.png")},
            {"//environment[@type='TvxPMEnvironmentGroupImportShape']/@name", file("landuse.shp")},
            {"//environment[@type='TvxPMEnvironmentImportShape']/@name", file("landuse.shp")},
        };
        const fs::path folder = fs::path(Aproject).parent_path();
        for (const auto& source : sources) {
            const std::string name = test::savedValue(Aproject, source.name);
            SCOPED_TRACE(std::string(source.name) + ": " + name);
            ASSERT_FALSE(name.empty()) << test::readFile(Aproject);
            EXPECT_NE(name.front(), '/') << "kept relative, so that the folders can move together";
            std::error_code error;
            EXPECT_TRUE(fs::equivalent(folder / name, source.used, error)) << error.message();
        }
    }

    std::map<std::string, std::string> m_firstOutputs;
};

// Opened from its folder, the project is saved as "gk.vxpm" into a sibling folder, with yes to
// the question, and generated with F5: the outputs appear beside the saved file, and the first
// project's outputs keep their bytes. Closed and opened again in a new process from the saved
// file, every source is found: F5 generates again, beside it.
TEST_F(ProjectElsewhereTest, SavedIntoASiblingFolderItKeepsItsSourcesAndGeneratesBesideItself) {
    fs::create_directories(m_dir.file("p3"));
    const std::string saved = m_dir.file("p3/gk.vxpm");
    const std::string first = runWindow(saveAs(saved) + generate() + closeRequest("w"));
    ASSERT_NE(first.find("WINDOW"), std::string::npos) << first;
    EXPECT_NE(first.find("REOPENED"), std::string::npos) << first;
    EXPECT_NE(first.find("PREVIEW"), std::string::npos) << first;
    EXPECT_NE(first.find("EXIT 0"), std::string::npos) << first;
    EXPECT_EQ(outputs("project"), m_firstOutputs) << "the first project's outputs keep their bytes";
    const std::map<std::string, std::string> generated = outputs("p3");
    for (const char* name : {"modell.res", "modell.rsp", "modell_bim.db", "VireoModellog.txt"})
        EXPECT_EQ(generated.count(name), 1u) << name << " beside the saved project\n" << first;
    expectSourcesFound(saved);
    // Closing recorded the saved project as the last one of its folder, as an opened one is.
    EXPECT_EQ(test::savedValue(m_dir.file("p3/vireo.project.xml"), "//app/@lastproject"), "gk.vxpm");

    const std::string again = runWindow(generate() + closeRequest("w"), "gk.vxpm", "p3");
    ASSERT_NE(again.find("WINDOW"), std::string::npos) << again;
    EXPECT_NE(again.find("PREVIEW"), std::string::npos) << "every source found\n" << again;
    EXPECT_NE(outputs("p3").at("modell.res"), generated.at("modell.res")) << "generated anew";
    EXPECT_EQ(outputs("project"), m_firstOutputs);
}

// Saved through the window into a deeper folder, its parent folder and folders whose names
// hold blanks, the project opens in a new process (the console's export, which refuses a
// source it cannot read) with every source it had, and writes its outputs beside itself.
TEST_F(ProjectElsewhereTest, SavedIntoAnyOtherFolderItReopensWithEverySource) {
    const struct {
        const char* name;
        const char* folder; // below the test's folder
        const char* file;
    } cases[] = {
        {"deeper", "project/deeper/still", "gk.vxpm"},
        {"parent", ".", "gk.vxpm"},
        {"sibling with blanks", "my projects", "gk plan.vxpm"},
        {"below the source's folder", "third/sub", "gk.vxpm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(m_dir.file(c.folder));
        const std::string saved = m_dir.file(std::string(c.folder) + "/" + c.file);
        const std::string output = runWindow(saveAs(saved) + closeRequest("w"));
        ASSERT_NE(output.find("WINDOW"), std::string::npos) << output;
        ASSERT_TRUE(fs::exists(saved)) << output;
        EXPECT_NE(output.find("REOPENED"), std::string::npos) << output;
        expectSourcesFound(saved);
        const test::TChildResult reopened =
            run("CONSOLE EXPORT " + test::shellQuote(c.file) + " DGM", c.folder);
        EXPECT_EQ(reopened.exitCode, BATCH_EXIT_DONE) << reopened.output;
        EXPECT_EQ(outputs(c.folder).count("modell.res"), 1u);
        EXPECT_EQ(outputs("project"), m_firstOutputs);
    }
}

} // namespace
