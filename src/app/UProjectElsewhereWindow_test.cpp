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
    // The project "demo.vxpm": seeded height points in two tiles, one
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
};

// Opened from its folder, the project is saved as "gk.vxpm" into a sibling folder, with yes to
// the question, and generated with F5: the outputs appear beside the saved file, and the first
// project's outputs keep their bytes. Closed and opened again in a new process from the saved
// file, every source is found: F5 generates again, beside it.
TEST_F(ProjectElsewhereTest, SavedIntoASiblingFolderItKeepsItsSourcesAndGeneratesBesideItself) {
    ASSERT_EQ(run("CONSOLE EXPORT demo.vxpm DGM").exitCode, BATCH_EXIT_DONE);
    const std::map<std::string, std::string> firstOutputs = outputs("project");
    ASSERT_EQ(firstOutputs.count("modell.res"), 1u);
    fs::create_directories(m_dir.file("p3"));
    const std::string saved = m_dir.file("p3/gk.vxpm");
    const std::string first = runWindow(saveAs(saved) + generate() + closeRequest("w"));
    ASSERT_NE(first.find("WINDOW"), std::string::npos) << first;
    EXPECT_NE(first.find("REOPENED"), std::string::npos) << first;
    EXPECT_NE(first.find("PREVIEW"), std::string::npos) << first;
    EXPECT_NE(first.find("EXIT 0"), std::string::npos) << first;
    EXPECT_EQ(outputs("project"), firstOutputs) << "the first project's outputs keep their bytes";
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
    EXPECT_EQ(outputs("project"), firstOutputs);
}

// Saved through the window from one folder into the next, in one session: into a deeper folder,
// then into that folder's parent, into a folder elsewhere whose names hold blanks, and below the
// folder of a source. Each saved file opens in a new process, started as the program starts,
// with every source it had.
TEST_F(ProjectElsewhereTest, SavedIntoAnyOtherFolderItReopensWithEverySource) {
    const struct {
        const char* name;
        const char* folder; // below the test's folder
        const char* file;
    } cases[] = {
        {"deeper", "project/deeper/still", "gk1.vxpm"},
        {"the parent", "project/deeper", "gk2.vxpm"},
        {"elsewhere with blanks", "my projects", "gk plan.vxpm"},
        {"below the source's folder", "third/sub", "gk4.vxpm"},
    };
    std::string script;
    for (const auto& c : cases) {
        fs::create_directories(m_dir.file(c.folder));
        script += saveAs(m_dir.file(std::string(c.folder) + "/" + c.file));
    }
    const std::string output = runWindow(script + closeRequest("w"));
    ASSERT_NE(output.find("WINDOW"), std::string::npos) << output;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string saved = m_dir.file(std::string(c.folder) + "/" + c.file);
        ASSERT_TRUE(fs::exists(saved)) << output;
        expectSourcesFound(saved);
        const std::string reopened =
            inProgramWithProject(c.folder, c.file, [](TvxPMProject&) { return std::string(); });
        EXPECT_EQ(reopened, "") << "opened with no error";
    }
    size_t reopenedCaptions = 0;
    for (size_t at = output.find("REOPENED"); at != std::string::npos; at = output.find("REOPENED", at + 1))
        ++reopenedCaptions;
    EXPECT_EQ(reopenedCaptions, std::size(cases)) << output;
}

} // namespace
