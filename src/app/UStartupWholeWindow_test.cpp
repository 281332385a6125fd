// The whole window of the built program on an X server of its own: a seeded project exported
// by the console and then opened, generated from the keyboard, and closed as a window
// manager asks a window to close.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "GeoTestCatalogue.h"
#include "TestSupport.h"
#include "WindowProgramTest.h"
#include "core/UVersion.h"
#include "project/UvxPMApplicationBatch.h"

using namespace vx;
namespace fs = std::filesystem;

namespace {

constexpr const char* PROJECT = "--points 500 --width 500 --height 250 --sector 250";

class WholeWindowTest : public test::WindowProgramTest {
protected:
    // Prints "CAPTION" and the main window's caption.
    static std::string printCaption() {
        return "echo CAPTION $(xwininfo -id $w | grep -o '\"VireoModel [^\"]*\"'); ";
    }
    // Makes the project and exports it by the console; the bytes of its outputs.
    std::map<std::string, std::string> exported() const {
        makeProject(PROJECT);
        EXPECT_EQ(run("CONSOLE EXPORT demo.vxpm DGM").exitCode, BATCH_EXIT_DONE);
        return outputs();
    }
    // The bytes of the outputs of the console's export.
    std::map<std::string, std::string> outputs() const {
        std::map<std::string, std::string> bytes;
        for (const auto& [name, content] : test::contents(m_dir.file("project")))
            if (name.rfind("modell", 0) == 0 || name.rfind(".modell", 0) == 0)
                bytes[name] = content;
        return bytes;
    }
    // Runs the Python snippet Acode on the first of Aimages (sys.argv[1], its pixels in a, its
    // size in w and h) with numpy as np; the others follow in sys.argv.
    static std::string judgeImage(const std::string& Acode, const std::vector<std::string>& Aimages) {
        std::string images;
        for (const std::string& image : Aimages)
            images += " " + test::shellQuote(image);
        return test::runCommand(
            "/usr/bin/python3 -c " +
            test::shellQuote("import sys, subprocess, numpy as np\n"
                             "raw = subprocess.run(['convert', sys.argv[1], '-depth', '8', "
                             "'rgb:-'], capture_output=True).stdout\n"
                             "size = subprocess.run(['identify', '-format', '%w %h', "
                             "sys.argv[1]], capture_output=True, text=True).stdout\n"
                             "w, h = (int(v) for v in size.split())\n"
                             "a = np.frombuffer(raw, np.uint8).reshape(h, w, 3).astype(int)\n" +
                             Acode) +
            images + " 2>&1");
    }
};

// The exported project opens in the window; F5 with the question confirmed generates it and
// the preview window comes up.
TEST_F(WholeWindowTest, TheExportedProjectOpensAndF5GeneratesItIntoThePreview) {
    makeProject(PROJECT);
    ASSERT_EQ(run("CONSOLE EXPORT demo.vxpm DGM").exitCode, BATCH_EXIT_DONE);
    // The run stored its sectors as BIM objects.
    const std::string sectors = test::runCommand("sqlite3 " + test::shellQuote(file("modell_bim.db")) +
                                                 " 'select count(*) from object'");
    EXPECT_GT(std::stoi(sectors), 0) << sectors;
    // Counts the distinct shades of green in a screenshot's rectangle: the lit terrain gives many,
    // neither a blank viewport nor the map's flat green behind it does.
    const std::string greens =
        "/usr/bin/python3 -c " +
        test::shellQuote("import sys, subprocess, numpy as np\n"
                         "raw = subprocess.run(['convert', sys.argv[1], '-crop', "
                         "sys.argv[2], '+repage', 'rgb:-'], capture_output=True).stdout\n"
                         "a = np.frombuffer(raw, np.uint8).reshape(-1, 3).astype(int)\n"
                         "g = a[(a[:, 1] > a[:, 0] + 60) & (a[:, 1] > a[:, 2] + 60)]\n"
                         "print(len(np.unique(g, axis=0)))\n");
    const std::string preview = test::shellQuote(file("preview.png"));
    const std::string output =
        runWindow("import -window root " + test::shellQuote(file("window.png")) +
                  // A click on the map gives the window the keys (there is no window manager to do it).
                  "; xdotool mousemove --window $w 520 300 click 1; sleep 0.3; xdotool key F5; " +
                  waitFor("Question", "q") +
                  // The question's first button is yes.
                  "xdotool mousemove --window $q 59 89 click 1; " + waitFor("Preview", "p") +
                  "[ -n \"$p\" ] && echo PREVIEW; " + waitMapped("p") +
                  // The window's place on the screen; then screenshots until the software renderer
                  // has drawn the model, which on a loaded machine takes a while.
                  "g=$(xwininfo -id $p | awk '/Absolute upper-left X/ {x = $4} "
                  "/Absolute upper-left Y/ {y = $4} /Width/ {w = $2} /Height/ {h = $2} "
                  "END {print w \"x\" h \"+\" x \"+\" y}'); echo \"GEOMETRY $g\"; n=0; i=0; "
                  "while [ $i -lt 60 ]; do sleep 1; import -window root " +
                  preview + "; n=$(" + greens + " " + preview +
                  " \"$g\"); [ \"$n\" -gt 16 ] && break; i=$((i+1)); done; echo \"SHADES $n\"");
    ASSERT_NE(output.find("WINDOW"), std::string::npos) << output;
    // The window painted more than a plain screen: numpy counts the screenshot's colours.
    const std::string colours =
        test::runCommand("/usr/bin/python3 -c " +
                         test::shellQuote("import sys, subprocess, numpy as np\n"
                                          "raw = subprocess.run(['convert', sys.argv[1], 'rgb:-'], "
                                          "capture_output=True).stdout\n"
                                          "a = np.frombuffer(raw, np.uint8).reshape(-1, 3)\n"
                                          "print(len(np.unique(a, axis=0)))\n") +
                         " " + test::shellQuote(file("window.png")));
    EXPECT_GT(std::stoi(colours), 8) << colours;
    ASSERT_NE(output.find("PREVIEW"), std::string::npos) << output;
    // The preview shows the model where it stands on the screen.
    const size_t at = output.find("SHADES ");
    ASSERT_NE(at, std::string::npos) << output;
    EXPECT_GT(std::stoi(output.substr(at + 7)), 16) << output;
}

// F5 on a project, confirmed with Enter: the preview opens beside the main window where the
// screen has room for it, and else where it leaves the map's centre visible, also when the
// layout an earlier session stored puts it over the map.
TEST_F(WholeWindowTest, ThePreviewOpensBesideTheMainWindowOrLeavesTheMapsCentreVisible) {
    const struct {
        const char* name;
        const char* layout; // the stored form state, none when empty
        bool beside;        // the screen (1024 pixels wide) has room beside the main window
    } cases[] = {
        {"the first start", "", false},
        {"a narrow main window",
         "<form name=\"vxProjectMakerForm\" left=\"0\" top=\"0\" width=\"440\" "
         "height=\"600\" pleftwidth=\"160\"/>",
         true},
        {"a preview stored over the map",
         "<form name=\"vxProjectMakerForm\" left=\"10\" top=\"10\" width=\"865\" height=\"526\"/><form "
         "name=\"vxPMPreviewForm\" left=\"152\" top=\"19\" width=\"577\" height=\"347\"/>",
         false},
    };
    makeProject(PROJECT);
    for (const auto& c : cases) {
        fs::remove_all(m_dir.file("config"));
        if (*c.layout != 0) {
            fs::create_directories(m_dir.file("config/vireo"));
            m_dir.write("config/vireo/dlgparam.xml",
                        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zvdatafile>") + c.layout +
                            "</zvdatafile>\n");
        }
        const std::string output = runWindow(
            printMap(file("main.png")) + printGeometry("w", "MAIN") +
            // A click on the map gives the window the keys (there is no window manager).
            "xdotool mousemove $mx $my click 1; sleep 0.3; xdotool key F5; " + waitFor("Question", "q") +
            waitMapped("q") + keys("q", "Return") + waitFor("Preview", "p") + waitMapped("p") +
            printGeometry("p", "PREVIEW") + "kill $pid");
        ASSERT_NE(output.find("WINDOW"), std::string::npos) << c.name << "\n" << output;
        const std::optional<test::TScreenRect> map = test::screenRect(output, "MAP");
        const std::optional<test::TScreenRect> main = test::screenRect(output, "MAIN");
        const std::optional<test::TScreenRect> preview = test::screenRect(output, "PREVIEW");
        ASSERT_TRUE(map && main && preview) << c.name << "\n" << output;
        EXPECT_TRUE(main->contains(map->left, map->top)) << c.name << "\n" << output;
        EXPECT_FALSE(preview->contains(map->left + map->width / 2, map->top + map->height / 2))
            << c.name << ": the preview hides the map's centre\n"
            << output;
        EXPECT_TRUE(preview->left >= 0 && preview->top >= 0 && preview->left + preview->width <= 1024 &&
                    preview->top + preview->height <= 768)
            << c.name << ": the preview leaves the screen\n"
            << output;
        if (c.beside)
            EXPECT_FALSE(preview->meets(*main)) << c.name << ": the preview covers the main window\n"
                                                << output;
    }
}

// The preview after F5, once closed, hands the keys back to the main window: a shortcut
// pressed next, with no click on the main window and the pointer outside it, opens its dialog
// (Shift+F7 inserts buildings, and asks for the default transformation first).
TEST_F(WholeWindowTest, AfterThePreviewClosesTheMainWindowTakesTheKeys) {
    makeProject(PROJECT);
    const std::string output = runWindow(
        printMap(file("main.png")) + printGeometry("w", "MAIN") +
        // A click on the map gives the window the keys (there is no window manager).
        "xdotool mousemove $mx $my click 1; sleep 0.3; xdotool key F5; " + waitFor("Question", "q") +
        waitMapped("q") + keys("q", "Return") + waitFor("Preview", "p") + waitMapped("p") +
        // The preview is closed as its close box does; the keys then go where the focus is,
        // not to the window under the pointer. The main window is waited for to hold the
        // focus; the shortcut is pressed again while its dialog has not shown, as a user
        // presses it again on a slow machine, for a minute at most.
        closeRequest("p") + "; " + waitGone("p") + "echo CLOSED; xdotool mousemove 1023 767; " +
        "f=; i=0; while [ $i -lt 600 ] && [ \"$f\" != \"$(($w))\" ]; do f=$(xdotool getwindowfocus); "
        "sleep 0.1; i=$((i+1)); done; echo \"FOCUS $f\"; t=; j=0; while [ $j -lt 30 ] && [ -z \"$t\" ]; do "
        "xdotool key shift+F7; " +
        waitFor("Default transformation", "t", 20) +
        "j=$((j+1)); done; [ -n \"$t\" ] && echo SHORTCUT; kill $pid");
    const std::optional<test::TScreenRect> main = test::screenRect(output, "MAIN");
    ASSERT_TRUE(main && output.find("CLOSED") != std::string::npos) << output;
    ASSERT_FALSE(main->contains(1023, 767)) << "the pointer must leave the main window\n" << output;
    EXPECT_NE(output.find("SHORTCUT"), std::string::npos) << "Shift+F7 did nothing\n" << output;
}

// The frames and the palette the user keeps in the settings apply from the start: forms draw
// their own frame unless the window style is exactly "windows", and the palette is the light
// one only for the colour scheme exactly "light". Judged by the frame hints the window gives
// the X server, by the colour of the main window's top rows (its caption, or its menu bar) and
// by that of the project tree, whose texts take the palette's text colour.
TEST_F(WholeWindowTest, TheFramesAndThePaletteFollowTheUsersSettings) {
    makeProject(PROJECT);
    // A line of the settings file: the application key's backslash is written escaped.
    auto setting = [](const std::string& Aname, const std::string& Avalue) {
        return "s\tSoftware\\\\Q+T\t" + Aname + "\t" + Avalue + "\n";
    };
    struct TCase {
        std::string settings;
        bool ownFrame;
        const char* top;
        const char* tree;
    } cases[] = {
        {"", true, "6 6 7", "21 21 24"},
        {setting("colorsheme", "light"), true, "237 237 237", "255 255 255"},
        {setting("colorsheme", "Light"), true, "6 6 7", "21 21 24"},
        {setting("windowstyle", "windows") + setting("colorsheme", "light"), false, nullptr, "255 255 255"},
        {setting("windowstyle", "Windows"), true, "6 6 7", "21 21 24"},
    };
    // The most frequent colour of the rectangle from the corner (sys.argv[2], [3]) to the one
    // before ([4], [5]) in the screenshot.
    auto mostFrequent = [](const std::string& Ashot, int Aleft, int Atop, int Aright, int Abottom) {
        return judgeImage(
            "l, t, r, b = (int(v) for v in sys.argv[2:6])\n"
            "colours, counts = np.unique(a[t:b, l:r].reshape(-1, 3), axis=0, return_counts=True)\n"
            "print(*colours[counts.argmax()])\n",
            {Ashot, std::to_string(Aleft), std::to_string(Atop), std::to_string(Aright),
             std::to_string(Abottom)});
    };
    for (const TCase& c : cases) {
        fs::remove_all(m_dir.file("config"));
        fs::create_directories(m_dir.file("config/vireomodel"));
        m_dir.write("config/vireomodel/settings.conf", c.settings);
        const std::string shot = file("appearance.png");
        const std::string output = runWindow(printMap(shot) + printGeometry("w", "MAIN") +
                                             "echo HINTS $(xprop -id $w _MOTIF_WM_HINTS); kill $pid");
        const std::optional<test::TScreenRect> main = test::screenRect(output, "MAIN");
        const std::optional<test::TScreenRect> map = test::screenRect(output, "MAP");
        ASSERT_TRUE(main && map) << c.settings << output;
        // The tree: left of the map, below its bars.
        EXPECT_EQ(
            mostFrequent(shot, main->left + 10, map->top + 40, map->left - 10, map->top + map->height - 10),
            std::string(c.tree) + "\n")
            << c.settings << output;
        // The flags say the decorations are given, and none are: the form draws its own.
        const bool frameless =
            std::regex_search(output, std::regex("HINTS .*= 0x[0-9a-f]*[2367abef], 0x[0-9a-f]+, 0x0,"));
        EXPECT_EQ(frameless, c.ownFrame) << c.settings << output;
        if (!c.top)
            continue;
        // The main window's first rows, below its border.
        EXPECT_EQ(
            mostFrequent(shot, main->left + 2, main->top + 2, main->left + main->width - 2, main->top + 6),
            std::string(c.top) + "\n")
            << c.settings << output;
    }
}

// A close request from outside (no window manager: python3-xlib sends WM_DELETE_WINDOW) on an
// unchanged project ends the program with 0 and keeps the window's layout.
TEST_F(WholeWindowTest, ACloseRequestOnAnUnchangedProjectExitsWithZeroAndKeepsTheLayout) {
    makeProject(PROJECT);
    const std::string output = runWindow(closeRequest("w"));
    ASSERT_NE(output.find("WINDOW"), std::string::npos) << output;
    EXPECT_NE(output.find("EXIT 0"), std::string::npos) << output;
    const std::string layout = m_dir.file("config/vireo/dlgparam.xml");
    ASSERT_TRUE(fs::exists(layout)) << output;
    EXPECT_EQ(test::runCommand("xmllint --xpath 'count(//form[@name=\"vxProjectMakerForm\"])' " +
                               test::shellQuote(layout)),
              "1\n");
}

// The dialogs of the menus, opened from their shortcuts on the 1024x768 screen, each lie wholly
// on it: at the first start (centred on the main window with the size their layout gives them,
// not the small one they had while they were built) and when the form state of an earlier
// session stored them where they no longer fit, off a larger screen and smaller than their
// controls need.
TEST_F(WholeWindowTest, EveryDialogOfTheMenusOpensWhollyOnTheScreen) {
    const struct {
        const char* keys;
        const char* caption;
        const char* form; // its element in the form state
    } dialogs[] = {
        {"F2", "Project set-up", "vxPMProjectSetupForm"},
        {"shift+F1", "Default transformation", "vxPMSetupForm"},
        {"ctrl+F2", "Options", "vxPMAnpassenForm"},
        {"F12", "Batch editor", "vxPMBatcherForm"},
        {"shift+F9", "Rules", "vxPMEnvironmentRulesForm"},
        {"alt+F1", "About VireoModel", "About"},
    };
    const struct {
        const char* name;
        const char* place; // the stored place of every dialog; none when empty
    } layouts[] = {
        {"the first start", ""},
        {"stored off a larger screen", "left=\"1800\" top=\"1000\" width=\"200\" height=\"120\""},
        {"stored in the corner, too small", "left=\"900\" top=\"650\" width=\"60\" height=\"40\""},
    };
    makeProject(PROJECT);
    for (const auto& layout : layouts) {
        fs::remove_all(m_dir.file("config"));
        std::string script;
        std::string stored;
        for (const auto& d : dialogs) {
            stored += std::string("<form name=\"") + d.form + "\" " + layout.place + "/>";
            // A click on the map gives the main window the keys (there is no window manager).
            script += std::string("xdotool mousemove --window $w 520 300 click 1; sleep 0.3; xdotool key ") +
                      d.keys + "; " + waitFor(d.caption, "d", 200) + "if [ -n \"$d\" ]; then " +
                      waitMapped("d") + "sleep 0.5; " + printGeometry("d", std::string("DIALOG ") + d.form) +
                      closeRequest("d") + "; " + waitGone("d") + "fi; ";
        }
        if (*layout.place != 0) {
            fs::create_directories(m_dir.file("config/vireo"));
            m_dir.write("config/vireo/dlgparam.xml",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zvdatafile>" + stored +
                            "</zvdatafile>\n");
        }
        const std::string output = runWindow(script + "kill $pid");
        ASSERT_NE(output.find("WINDOW"), std::string::npos) << layout.name << "\n" << output;
        for (const auto& d : dialogs) {
            const std::optional<test::TScreenRect> shown =
                test::screenRect(output, std::string("DIALOG ") + d.form);
            ASSERT_TRUE(shown) << layout.name << ": " << d.caption << " did not open\n" << output;
            EXPECT_TRUE(shown->left >= 0 && shown->top >= 0 && shown->left + shown->width <= 1024 &&
                        shown->top + shown->height <= 768)
                << layout.name << ": " << d.caption << " at " << shown->left << "," << shown->top << " "
                << shown->width << "x" << shown->height << " leaves the screen\n"
                << output;
        }
    }
}

// The opened project as a user sees it, judged by numpy on an ImageMagick screenshot: the
// sectors that sqlite3 reads from the export's storage are those of the project's size and
// extent, every sector's frame and cell grid lies where an independent evaluation of the
// map's fit puts them, and the tree shows the check boxes of its two height-point sources, one
// ticked and one empty. The cell grid is switched on through the saved form state, as a
// user's earlier session leaves it.
TEST_F(WholeWindowTest, TheOpenedProjectShowsEverySectorAndTheTreeCheckBoxes) {
    makeProject(std::string(PROJECT) + " --inactive");
    ASSERT_EQ(run("CONSOLE EXPORT demo.vxpm DGM").exitCode, BATCH_EXIT_DONE);
    fs::create_directories(m_dir.file("config/vireo"));
    m_dir.write("config/vireo/dlgparam.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zvdatafile><form name=\"vxProjectMakerForm\" "
                "left=\"0\" top=\"0\" width=\"1000\" height=\"740\" pleftwidth=\"260\" plogheight=\"90\" "
                "view=\"2\"/></zvdatafile>\n");
    const std::string judge =
        "/usr/bin/python3 " + test::shellQuote(std::string(VX_FIXTURES_DIR) + "/project/judge_window.py") +
        " " + test::shellQuote(file("window.png")) + " " + test::shellQuote(file("modell_bim.db")) + " " +
        test::shellQuote(file("demo.xyz")) + " 250,10 1,1";
    // The map paints once the window is shown and its previews come in: screenshots until one
    // passes, for twenty seconds at most (none without a window); the last one is judged below.
    // Nothing more is asked of the window, so it is ended at once.
    const std::string output =
        runWindow("i=0; while [ -n \"$w\" ] && [ $i -lt 20 ]; do sleep 1; import -window root " +
                  test::shellQuote(file("window.png")) + "; " + judge +
                  " >/dev/null 2>&1 && break; i=$((i+1)); done; kill $pid");
    ASSERT_NE(output.find("WINDOW"), std::string::npos) << output;
    int exit = -1;
    const std::string verdict = test::runCommand(judge + " 2>&1", &exit);
    EXPECT_EQ(exit, 0) << verdict;
    EXPECT_NE(verdict.find("\nok\n"), std::string::npos) << verdict;
    // The judge tells a map drawn a few pixels off or scaled by a little from the right one.
    for (const char* distortion :
         {"--shift=3,0", "--shift=0,-3", "--shift=-2,2", "--scale=1.02", "--scale=0.98"}) {
        const std::string wrong = test::runCommand(judge + " " + distortion + " 2>&1", &exit);
        EXPECT_EQ(exit, 1) << distortion << "\n" << wrong;
        EXPECT_NE(wrong.find("of it drawn"), std::string::npos) << distortion << "\n" << wrong;
    }
}

// A height-point file gone since the export: the window opens the project with the source's
// entry in red, and F5, confirmed with Enter (the question's default), is refused with an
// error before anything is written; the console's outputs keep their bytes. Then File › Open
// on a project file cut short shows an error and keeps the open project.
TEST_F(WholeWindowTest, AMissingHeightPointFileAndADamagedProjectKeepTheUsersWork) {
    const std::map<std::string, std::string> before = exported();
    ASSERT_EQ(before.count("modell.res"), 1u);
    fs::remove(file("demo.xyz"));
    const std::string whole = test::readFile(file("demo.vxpm"));
    m_dir.write("project/damaged.vxpm", whole.substr(0, whole.size() / 2));
    // A click on the map gives the window the keys (there is no window manager to do it).
    const std::string click = "xdotool mousemove --window $w 520 300 click 1; sleep 0.3; ";
    const std::string output = runWindow(
        "import -window root " + test::shellQuote(file("opened.png")) + "; " + click + "xdotool key F5; " +
        waitFor("Question", "q") + waitMapped("q") + keys("q", "Return") + waitFor("Error", "e") +
        "[ -n \"$e\" ] && echo REFUSED; " + waitMapped("e") + keys("e", "Escape") + waitGone("e") +
        "xdotool windowfocus --sync $w; " + click + "xdotool key ctrl+shift+o; " + waitFor("Open", "o") +
        waitMapped("o") + "xdotool windowfocus --sync $o; sleep 0.3; xdotool type --delay 5 " +
        test::shellQuote(file("damaged.vxpm")) + "; xdotool key Return; " + waitFor("Error", "e") +
        "[ -n \"$e\" ] && echo DAMAGED; " + waitMapped("e") + keys("e", "Escape") + waitGone("e") +
        printCaption() + "kill $pid");
    ASSERT_NE(output.find("WINDOW"), std::string::npos) << output;
    EXPECT_NE(output.find("REFUSED"), std::string::npos) << output;
    EXPECT_EQ(outputs(), before) << "the earlier outputs keep their bytes";
    // The source's entry is the only red text left of the map: a row of it, a text high.
    const std::string red = judgeImage("r = (a[:, :, 0] > a[:, :, 1] + 90) & (a[:, :, 0] > a[:, :, 2] + 90)\n"
                                       "r[:, 300:] = False\n"
                                       "ys = np.nonzero(r.any(axis=1))[0]\n"
                                       "print(len(ys) and ys[-1] - ys[0] + 1, r.sum())\n",
                                       {file("opened.png")});
    int rows = 0, pixels = 0;
    std::istringstream(red) >> rows >> pixels;
    EXPECT_GT(pixels, 20) << red;
    EXPECT_LE(rows, 16) << red;
    EXPECT_NE(output.find("DAMAGED"), std::string::npos) << output;
    EXPECT_NE(output.find("[ demo.vxpm ]"), std::string::npos) << "the open project stays\n" << output;
}

// A project written by a newer program version, chosen in File › Open: the question's No
// refuses it with a message and the open project stays; Yes opens it, and the log the user
// saves from the log panel's menu holds the warning that it came from a newer version.
TEST_F(WholeWindowTest, AProjectOfANewerVersionOpensOnlyOnYesAndLeavesAWarningInTheLog) {
    makeProject(PROJECT);
    // The same project with the header a much newer program writes.
    std::string text = test::readFile(file("demo.vxpm"));
    const size_t at = text.find("<data>");
    ASSERT_NE(at, std::string::npos) << text;
    text.insert(at + 6,
                "<description><content type=\"application\" name=\"VireoModel\" version=\"999.1.2.3\"/>"
                "</description>");
    m_dir.write("project/newer.vxpm", text);
    // The log panel shown, as the user left it last time, in a window of a known size.
    fs::create_directories(m_dir.file("config/vireo"));
    m_dir.write("config/vireo/dlgparam.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zvdatafile><form name=\"vxProjectMakerForm\" "
                "left=\"0\" top=\"0\" width=\"1000\" height=\"760\" view=\"8\"/></zvdatafile>\n");
    const std::string click = "xdotool mousemove --window $w 520 300 click 1; sleep 0.3; ";
    const std::string open = "xdotool windowfocus --sync $w; " + click + "xdotool key ctrl+shift+o; " +
                             waitFor("Open", "o") + waitMapped("o") +
                             "xdotool windowfocus --sync $o; sleep 0.3; xdotool type --delay 5 " +
                             test::shellQuote(file("newer.vxpm")) + "; xdotool key Return; " +
                             waitFor("Question", "q") + waitMapped("q") + "[ -n \"$q\" ] && echo ASKED; ";
    // A right click into the log panel at the window's foot opens its menu, which the screen's
    // lower edge pushes up: its entry "Save the log..." lies 44 pixels above that edge.
    const std::string saveLog =
        "xdotool mousemove --window $w 500 720; sleep 0.3; xdotool mousedown 3; sleep 0.2; "
        "xdotool mouseup 3; sleep 0.8; xdotool mousemove 555 724 click 1; ";
    const std::string log = file("saved log.txt");
    const std::string output =
        runWindow(open + keys("q", "alt+n") + waitGone("q") + waitFor("Error", "e") +
                  "[ -n \"$e\" ] && echo REFUSED; " + waitMapped("e") + keys("e", "Escape") + waitGone("e") +
                  "echo AFTER NO; " + printCaption() + open + keys("q", "Return") + waitGone("q") +
                  waitFor("VireoModel [0-9.]* \\[ newer.vxpm \\]", "n") + "echo AFTER YES; " +
                  printCaption() + saveLog + waitFor("Save as", "s") + waitMapped("s") +
                  "xdotool windowfocus --sync $s; sleep 0.3; xdotool type --delay 5 " +
                  test::shellQuote(log) + "; xdotool key Return; i=0; while [ $i -lt 300 ] && [ ! -s " +
                  test::shellQuote(log) + " ]; do sleep 0.1; i=$((i+1)); done; kill $pid");
    const auto count = [](const std::string& Atext, const std::string& Apart) {
        size_t found = 0;
        for (size_t at = Atext.find(Apart); at != std::string::npos; at = Atext.find(Apart, at + 1))
            ++found;
        return found;
    };
    ASSERT_NE(output.find("WINDOW"), std::string::npos) << output;
    EXPECT_EQ(count(output, "ASKED"), 2u) << output;
    EXPECT_NE(output.find("REFUSED"), std::string::npos) << output;
    const size_t no = output.find("AFTER NO"), yes = output.find("AFTER YES");
    ASSERT_NE(no, std::string::npos) << output;
    ASSERT_NE(yes, std::string::npos) << output;
    EXPECT_NE(output.substr(no, yes - no).find("[ demo.vxpm ]"), std::string::npos)
        << "the open project stays\n"
        << output;
    EXPECT_NE(output.substr(yes).find("[ newer.vxpm ]"), std::string::npos) << output;
    const std::string saved = test::readFile(log);
    EXPECT_NE(saved.find("A file written by program version 999.1.2.3, newer than this one (" +
                         programVersion(true) + "), was read"),
              std::string::npos)
        << saved;
}

// Every Insert command from the keyboard, in turn: the default transformation confirmed with
// Enter, the new-member dialog's format chosen with the arrow keys, its browse button and the
// file dialog with a typed name (the pictures go to the file dialog at once), and what the
// kind asks after OK confirmed with Enter. The map shows each member over its own rectangle
// (judged on screenshots before and after it), and saved with Ctrl+S the project file holds
// each with the file chosen. First a real right click on a tree entry, pressed and released:
// its menu stays open until Escape.
TEST_F(WholeWindowTest, TheInsertCommandsReachTheirFileDialogsAndAddWhatWasChosen) {
    const struct {
        const char* kind;    // the map judge's kind, none where the map shows nothing new
        const char* keys;    // the menu entry's shortcut
        const char* dialog;  // the new-member dialog's caption; none for the file dialog at once
        int downs;           // arrow keys down to the format in the dialog's list
        int browse;          // the browse button's distance from the dialog's right edge
        const char* file;    // the file chosen in the file dialog
        const char* after;   // the caption of the question after OK, answered with Enter
        const char* members; // XPath of the project's members of the kind
    } cases[] = {
        {"", "shift+F1", "New height points", 1, 30, "more.xyz", "", "//container[@name='vertices']/d"},
        {"picture", "shift+F2", "", 0, 0, "ortho.png", "", "//container[@name='pictures']/d"},
        {"outline", "shift+F5", "New outline area", 1, 52, "outline.txt", "Outline area outline.txt",
         "//container[@name='areas']/d"},
        {"trees", "shift+F6", "New trees", 1, 30, "trees.xyht", "New tree group",
         "//container[@name='treesgroups']/d/container[@name='trees']/d"},
        {"buildings", "shift+F7", "New buildings", 3, 30, "city.gml", "",
         "//container[@name='buildingsgroups']//*"},
        {"landuse", "shift+F10", "New environment", 3, 30, "landuse.shp", "",
         "//container[@name='environments']//*"},
    };
    makeProject(PROJECT);
    fs::copy_file(file("demo.xyz"), file("more.xyz"));
    // A picture over the points, placed by its world file.
    test::runCommand("convert -size 100x50 xc:'#3c8c3c' " + test::shellQuote(file("ortho.png")));
    m_dir.write("project/ortho.pgw", "5\n0\n0\n-5\n500002.5\n5400247.5\n");
    const std::string members =
        "/usr/bin/python3 " + test::shellQuote(std::string(VX_FIXTURES_DIR) + "/project/insert_members.py") +
        " ";
    test::runCommand(members + "make " + test::shellQuote(file("")));
    const std::string transformation =
        waitFor("Default transformation", "t") + waitMapped("t") + keys("t", "Return") + waitGone("t");
    const auto downs = [](int Acount) {
        std::string pressed;
        for (int i = 0; i < Acount; ++i)
            pressed += " Down";
        return pressed;
    };
    const auto chooseFile = [](const std::string& Aname) {
        return waitMapped("o") + "xdotool windowfocus --sync $o; sleep 0.3; xdotool type --delay 5 " + Aname +
               "; xdotool key Return; " + waitGone("o");
    };
    // First a real right click on the source's entry, pressed and released: its menu stays
    // open until Escape.
    std::string script =
        "xdotool mousemove --window $w 110 158; sleep 0.3; import -window root " +
        test::shellQuote(file("before.png")) +
        "; xdotool mousedown 3; sleep 0.3; xdotool mouseup 3; sleep 0.5; import -window root " +
        test::shellQuote(file("menu.png")) + "; xdotool key Escape; sleep 0.5; import -window root " +
        test::shellQuote(file("closed.png")) + "; import -window root " +
        test::shellQuote(file("shown.png")) + "; ";
    for (const auto& c : cases) {
        const std::string shot = test::shellQuote(file(std::string(c.keys) + ".png"));
        script += keys("w", c.keys) + transformation;
        if (*c.dialog != 0) {
            script +=
                waitFor(c.dialog, "n") + waitMapped("n") + keys("n", downs(c.downs)) +
                // The browse button at the right end of the file field, below the format list.
                "bw=$(xwininfo -id $n | awk '/Width/ {print $2}'); xdotool mousemove --window $n $((bw - " +
                std::to_string(c.browse) + ")) 99 click 1; ";
        }
        script += waitFor("Open", "o") + "[ -n \"$o\" ] && echo 'REACHED " + c.keys + "'; " +
                  chooseFile(test::shellQuote(file(c.file)));
        if (*c.dialog != 0)
            script += keys("n", "Return") + waitGone("n");
        if (*c.after != 0)
            script += waitFor(c.after, "a") + waitMapped("a") + keys("a", "Return") + waitGone("a");
        // Screenshots until the map shows the new member, for half a minute at most.
        if (*c.kind != 0)
            script += "i=0; while [ $i -lt 30 ]; do sleep 1; import -window root " + shot + "; v=$(" +
                      members + "judge " + test::shellQuote(file("")) + " " + c.kind + " " +
                      test::shellQuote(file("shown.png")) + " " + shot +
                      ") && break; "
                      "i=$((i+1)); done; echo \"JUDGED $v\"; cp " +
                      shot + " " + test::shellQuote(file("shown.png")) + "; ";
    }
    // Saved with Ctrl+S: the file is polled until it holds the last member.
    script += keys("w", "ctrl+s") + "i=0; while [ $i -lt 600 ] && ! grep -q landuse.shp " +
              test::shellQuote(file("demo.vxpm")) + "; do sleep 0.1; i=$((i+1)); done; kill $pid";
    const std::string output = runWindow(script);
    ASSERT_NE(output.find("WINDOW"), std::string::npos) << output;
    const std::string project = test::shellQuote(file("demo.vxpm"));
    for (const auto& c : cases) {
        EXPECT_NE(output.find(std::string("REACHED ") + c.keys), std::string::npos)
            << c.keys << ": no file dialog\n"
            << output;
        // The member of the kind named after the file chosen.
        const std::string named = test::runCommand(
            "xmllint --xpath " +
            test::shellQuote("count(" + std::string(c.members) + "[contains(@name, '" + c.file + "')])") +
            " " + project + " 2>&1");
        EXPECT_EQ(named, "1\n") << c.keys << " adds " << c.file << "\n" << test::readFile(file("demo.vxpm"));
        if (*c.kind == 0)
            continue;
        const size_t judged = output.find(std::string("JUDGED ") + c.kind + ":");
        ASSERT_NE(judged, std::string::npos) << output;
        const std::string verdict = output.substr(judged, output.find('\n', judged) - judged);
        EXPECT_EQ(verdict.substr(verdict.size() - 3), " ok") << verdict;
    }
    // The judge tells a member drawn elsewhere: the screenshots around the trees show neither the
    // outline area nor the land use appearing.
    for (const char* other : {"outline", "landuse"}) {
        int exit = -1;
        const std::string wrong = test::runCommand(members + "judge " + test::shellQuote(file("")) + " " +
                                                       other + " " + test::shellQuote(file("shift+F5.png")) +
                                                       " " + test::shellQuote(file("shift+F6.png")) + " 2>&1",
                                                   &exit);
        EXPECT_EQ(exit, 1) << other << "\n" << wrong;
    }
    // Below and right of the click the menu shows after the release, and Escape takes it away.
    const std::string changed =
        "def region(p):\n"
        "    raw = subprocess.run(['convert', p, '-depth', '8', 'rgb:-'], capture_output=True).stdout\n"
        "    return np.frombuffer(raw, np.uint8).reshape(h, w, 3).astype(int)[290:330, 190:330]\n"
        "b, m, c = a[290:330, 190:330], region(sys.argv[2]), region(sys.argv[3])\n"
        "print(int((np.abs(m - b).sum(axis=2) > 30).sum()), int((np.abs(c - m).sum(axis=2) > 30).sum()))\n";
    const std::string differences =
        judgeImage(changed, {file("before.png"), file("menu.png"), file("closed.png")});
    int open = 0, closed = 0;
    std::istringstream(differences) >> open >> closed;
    EXPECT_GT(open, 500) << "the menu stays open after the release: " << differences;
    EXPECT_GT(closed, 500) << "Escape takes it away: " << differences;
}

// The status bar's strip (the main window's bottom STATUS_HEIGHT pixels) of two screenshots:
// the number of its pixels that differ.
constexpr const char* STATUS_STRIP_CHANGES =
    "def read(p):\n"
    "    raw = subprocess.run(['convert', p, '-depth', '8', 'rgb:-'], capture_output=True).stdout\n"
    "    return np.frombuffer(raw, np.uint8).reshape(h, w, 3).astype(int)\n"
    "x, y, mw, mh = (int(v) for v in sys.argv[3].split())\n"
    "strip = lambda i: i[y + mh - 24:y + mh, x:x + mw]\n"
    "print(int((np.abs(strip(a) - strip(read(sys.argv[2]))).sum(axis=2) > 30).sum()))\n";

// Each Insert command whose file adds nothing, from the keyboard as a user gives it:
// height points and a picture in DHDN Gauss-Krueger zone 3 for a project in ETRS89 UTM 32N
// with neither datum change set, a text file chosen as a picture, and in a project without a
// datum change a GeoTIFF chosen as height points. Each shows an error window at once, which
// Enter closes; the error of a transformation is several lines high, as it carries the
// reasons. Afterwards the status bar paints what it painted before the command, so no
// "Loading" is left in it, and the project holds nothing new.
TEST_F(WholeWindowTest, InsertsThatAddNothingShowWhyAndEndTheStatus) {
    struct TInsert {
        const char* file;
        bool points;   // Insert > Height points (the format list's second entry); else a picture
        int32_t lines; // the least number of text lines of the error
    };
    const struct {
        const char* name;
        bool gk3; // the project's default transformation from DHDN GK3 without a datum change
        std::vector<TInsert> inserts;
    } runs[] = {
        {"GK3 without a datum change",
         true,
         {{"hill_gk3.xyz", true, 4}, {"ortho_gk3.png", false, 4}, {"notes.txt", false, 2}}},
        {"the project's own system", false, {{"terrain.tif", true, 2}}},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        fs::remove_all(m_dir.file("project"));
        fs::remove_all(m_dir.file("config"));
        makeProject(std::string(PROJECT) + " --target 'ETRS89 UTM32,9'");
        if (r.gk3) {
            std::string project = test::readFile(file("demo.vxpm"));
            const std::string own = "<sourcedef><sourcesystem plansystem=\"ETRS89 UTM32\"";
            const size_t at = project.find(own);
            ASSERT_NE(at, std::string::npos) << project;
            project.replace(at, own.size(), "<sourcedef><sourcesystem plansystem=\"DHDN GK3\"");
            m_dir.write("project/demo.vxpm", project);
        }
        m_dir.write("project/hill_gk3.xyz",
                    "3500002 5400003 300\n3500102 5400003 310\n3500052 5400103 305\n");
        test::runCommand("convert -size 100x50 xc:'#3c8c3c' " + test::shellQuote(file("ortho_gk3.png")));
        m_dir.write("project/ortho_gk3.pgw", "5\n0\n0\n-5\n3500002.5\n5400247.5\n");
        m_dir.write("project/notes.txt", "not a picture\n");
        test::runCommand("gdal_translate -q -a_srs EPSG:25832 -a_ullr 500000 5400250 500500 5400000 " +
                         test::shellQuote(file("ortho_gk3.png")) + " " +
                         test::shellQuote(file("terrain.tif")));
        const std::string before = test::readFile(file("demo.vxpm"));
        // The pointer rests over the tree's empty part, away from the map, whose position would
        // show in the status bar; a click there gives the window the keys (there is no window
        // manager to do it).
        const std::string park = "xdotool mousemove --window $w 60 330 click 1; sleep 1; ";
        std::string script = printGeometry("w", "MAIN") + park + "import -window root " +
                             test::shellQuote(file("before.png")) + "; ";
        for (const TInsert& insert : r.inserts) {
            const std::string label = insert.file;
            script += keys("w", insert.points ? "shift+F1" : "shift+F2") +
                      waitFor("Default transformation", "t") + waitMapped("t") + keys("t", "Return") +
                      waitGone("t");
            if (insert.points)
                script += waitFor("New height points", "n") + waitMapped("n") + keys("n", "Down") +
                          "bw=$(xwininfo -id $n | awk '/Width/ {print $2}'); "
                          "xdotool mousemove --window $n $((bw - 30)) 99 click 1; ";
            script += waitFor("Open", "o") + waitMapped("o") + "xdotool windowfocus --sync $o; sleep 0.3; " +
                      "xdotool type --delay 120 " + test::shellQuote(file(insert.file)) +
                      "; xdotool key Return; " + waitGone("o");
            if (insert.points)
                script += keys("n", "Return") + waitGone("n");
            // The error comes at once; a quarter of a minute is plenty.
            script += waitFor("Error", "e", 150) + "if [ -n \"$e\" ]; then " + waitMapped("e") +
                      printGeometry("e", "ERROR " + label) + keys("e", "Return") + waitGone("e") +
                      "xwininfo -id $e 2>/dev/null | grep -q IsViewable && echo 'STAYS " + label + "' && " +
                      keys("e", "Escape") + "true; fi; " + park + "import -window root " +
                      test::shellQuote(file(label + ".png")) + "; ";
        }
        const std::string output = runWindow(script + "kill $pid");
        ASSERT_NE(output.find("WINDOW"), std::string::npos) << output;
        const std::optional<test::TScreenRect> main = test::screenRect(output, "MAIN");
        ASSERT_TRUE(main) << output;
        const std::string mainRect = std::to_string(main->left) + " " + std::to_string(main->top) + " " +
                                     std::to_string(main->width) + " " + std::to_string(main->height);
        for (const TInsert& insert : r.inserts) {
            const std::string label = insert.file;
            const std::optional<test::TScreenRect> error = test::screenRect(output, "ERROR " + label);
            EXPECT_TRUE(error) << label << ": no error window\n" << output;
            EXPECT_EQ(output.find("STAYS " + label), std::string::npos) << label << ": Enter leaves it open";
            // A line of the message is about 16 pixels; the window adds 5 margins of 8 and a
            // button of 25 to its text.
            if (error)
                EXPECT_GE(error->height, 65 + 14 * insert.lines) << label << "\n" << output;
            const std::string changed =
                judgeImage(STATUS_STRIP_CHANGES, {file("before.png"), file(label + ".png"), mainRect});
            EXPECT_EQ(changed, "0\n") << label << ": the status bar paints more than before";
        }
        EXPECT_EQ(test::readFile(file("demo.vxpm")), before);
    }
}

// F5 on a project whose second tile of height points is gone: the generation is refused in
// an error window whose one button Enter presses, and the map keeps painting the orthophoto
// over the sectors of the first tile, as it did before F5 (its colour counted on screenshots
// inside the map).
TEST_F(WholeWindowTest, F5RefusedForAMissingInputKeepsTheMapPainted) {
    makeProject(std::string(PROJECT) + " --tiles 2x1");
    test::runCommand("/usr/bin/python3 " +
                     test::shellQuote(std::string(VX_FIXTURES_DIR) + "/project/all_kinds.py") + " make " +
                     test::shellQuote(file("")) + " demo.vxpm picture");
    fs::remove(file("demo-1-0.xyz"));
    // The orthophoto's colour inside the map of a screenshot: the map's rectangle is sys.argv[2].
    const std::string picture = "x, y, mw, mh = (int(v) for v in sys.argv[2].split())\n"
                                "m = a[y:y + mh, x:x + mw]\n"
                                "print(int((np.abs(m - np.array([200, 40, 200])).sum(axis=2) < 30).sum()))\n";
    const std::string output =
        runWindow(printMap(file("opened.png")) +
                  // The previews of the sectors come in after the map's frame: screenshots until the
                  // orthophoto shows, for half a minute at most.
                  "i=0; while [ $i -lt 30 ]; do sleep 1; import -window root " +
                  test::shellQuote(file("before.png")) + "; n=$(" + "/usr/bin/python3 -c " +
                  test::shellQuote("import sys, subprocess, numpy as np\n"
                                   "raw = subprocess.run(['convert', sys.argv[1], '-depth', '8', 'rgb:-'], "
                                   "capture_output=True).stdout\n"
                                   "size = subprocess.run(['identify', '-format', '%w %h', sys.argv[1]], "
                                   "capture_output=True, text=True).stdout\n"
                                   "w, h = (int(v) for v in size.split())\n"
                                   "a = np.frombuffer(raw, np.uint8).reshape(h, w, 3).astype(int)\n" +
                                   picture) +
                  " " + test::shellQuote(file("before.png")) +
                  " \"$m\"); [ \"$n\" -gt 1000 ] && break; i=$((i+1)); done; " +
                  "xdotool mousemove $mx $my click 1; sleep 0.3; xdotool key F5; " +
                  waitFor("Question", "q") + waitMapped("q") + keys("q", "Return") + waitFor("Error", "e") +
                  "[ -n \"$e\" ] && echo REFUSED; " + waitMapped("e") + keys("e", "Return") + waitGone("e") +
                  "xwininfo -id $e 2>/dev/null | grep -q IsViewable && echo STAYS && " + keys("e", "Escape") +
                  "sleep 3; import -window root " + test::shellQuote(file("after.png")) + "; kill $pid");
    ASSERT_NE(output.find("WINDOW"), std::string::npos) << output;
    EXPECT_NE(output.find("REFUSED"), std::string::npos) << output;
    EXPECT_EQ(output.find("STAYS"), std::string::npos) << "Enter leaves the error open\n" << output;
    const std::optional<test::TScreenRect> map = test::screenRect(output, "MAP");
    ASSERT_TRUE(map) << output;
    const std::string rect = std::to_string(map->left) + " " + std::to_string(map->top) + " " +
                             std::to_string(map->width) + " " + std::to_string(map->height);
    const std::string shown = judgeImage(picture, {file("before.png"), rect});
    const std::string kept = judgeImage(picture, {file("after.png"), rect});
    EXPECT_GT(std::stoi(shown), 1000) << "the orthophoto before F5: " << shown;
    EXPECT_GT(std::stoi(kept), std::stoi(shown) * 9 / 10) << "after the refusal: " << kept << " of " << shown;
}

// F5 on a project whose only height-point source is switched off, so that it makes no sector:
// the generation is refused in an error window before anything is written. The console's
// earlier outputs keep their bytes, the run's log beside them says why, and the window keeps
// the project and its map as they were before F5 (compared on screenshots).
TEST_F(WholeWindowTest, F5OnAProjectWithoutSectorsIsRefusedAndKeepsTheEarlierModel) {
    const std::map<std::string, std::string> before = exported();
    ASSERT_EQ(before.count("modell.res"), 1u);
    fs::remove(file("VireoModellog.txt"));
    m_dir.write("project/demo.vxpm", std::regex_replace(test::readFile(file("demo.vxpm")),
                                                        std::regex("active=\"true\""), "active=\"false\""));
    const std::string output = runWindow(
        printMap(file("before.png")) + "xdotool mousemove $mx $my click 1; " + keys("w", "F5") +
        waitFor("Question", "q") + waitMapped("q") + keys("q", "Return") + waitFor("Error", "e") +
        "[ -n \"$e\" ] && echo REFUSED; " + waitMapped("e") + keys("e", "Return") + waitGone("e") +
        "import -window root " + test::shellQuote(file("after.png")) + "; " + printCaption() + "kill $pid");
    ASSERT_NE(output.find("WINDOW"), std::string::npos) << output;
    EXPECT_NE(output.find("REFUSED"), std::string::npos) << output;
    EXPECT_EQ(outputs(), before) << "the earlier outputs keep their bytes";
    EXPECT_NE(test::readFile(file("VireoModellog.txt"))
                  .find("demo.vxpm\" cannot be generated: its active height points and areas make no sector"),
              std::string::npos)
        << test::readFile(file("VireoModellog.txt"));
    EXPECT_NE(output.find("[ demo.vxpm ]"), std::string::npos) << "the open project stays\n" << output;
    const std::optional<test::TScreenRect> map = test::screenRect(output, "MAP");
    ASSERT_TRUE(map) << output;
    const std::string rect = std::to_string(map->left) + " " + std::to_string(map->top) + " " +
                             std::to_string(map->width) + " " + std::to_string(map->height);
    // The pixels of the map that changed, and those that are not its background.
    const std::string changed =
        judgeImage("x, y, mw, mh = (int(v) for v in sys.argv[3].split())\n"
                   "b = subprocess.run(['convert', sys.argv[2], '-depth', '8', 'rgb:-'], "
                   "capture_output=True).stdout\n"
                   "b = np.frombuffer(b, np.uint8).reshape(h, w, 3).astype(int)\n"
                   "m, n = a[y:y + mh, x:x + mw], b[y:y + mh, x:x + mw]\n"
                   "print(int((np.abs(m - n).sum(axis=2) > 30).sum()), "
                   "int((np.abs(m - m[1, 1]).sum(axis=2) > 30).sum()))\n",
                   {file("before.png"), file("after.png"), rect});
    int differing = -1, drawn = 0;
    std::istringstream(changed) >> differing >> drawn;
    EXPECT_EQ(differing, 0) << changed;
    EXPECT_GT(drawn, 100) << "the map shows the project before F5: " << changed;
}

// A real right click, pressed and released, on each entry of a project with a member of every
// kind: the menu shows the entries the tree's kind has (the closing entry among them), and
// none for the project, a picture, the areas and an area, a single-tree source, the buildings'
// branch and a building. Counted on screenshots with the menu open and after Escape.
TEST_F(WholeWindowTest, ARightClickOnEachTreeEntryOpensTheMenuOfItsKind) {
    makeProject(PROJECT);
    const std::string kinds =
        "/usr/bin/python3 " + test::shellQuote(std::string(VX_FIXTURES_DIR) + "/project/all_kinds.py") + " ";
    test::runCommand(kinds + "make " + test::shellQuote(file("")) + " demo.vxpm");
    // A tall window, so that every entry is in view.
    fs::create_directories(m_dir.file("config/vireo"));
    m_dir.write("config/vireo/dlgparam.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zvdatafile><form name=\"vxProjectMakerForm\" "
                "left=\"0\" top=\"0\" width=\"1000\" height=\"760\" pleftwidth=\"260\"/></zvdatafile>\n");
    // Each row of the tree from the top (18 pixels apart, the first at 121 in the window), its
    // level (a level's caption begins 14 pixels right of the one above; the click lands on the
    // caption's first letters, as a click beside a short caption hits no entry) and the number
    // of entries of its kind's menu, 0 for none.
    const struct {
        const char* entry;
        int32_t level;
        int32_t entries;
    } rows[] = {
        {"Project", 0, 0},
        {"Pictures", 1, 3},
        {"ortho.png", 2, 0},
        {"Height points", 1, 3},
        {"demo.xyz", 2, 2},
        {"Areas", 1, 0},
        {"site", 2, 0},
        {"Trees", 0, 2},
        {"Allee", 1, 4},
        {"drawn (single trees)", 2, 0},
        {"glade (forest polygon)", 2, 2},
        {"Buildings", 0, 0},
        {"Town", 1, 4},
        {"Drawn (building list of outlines)", 2, 5},
        {"flat (a building)", 3, 0},
        {"Land use", 0, 3},
        {"Nutzung (a group)", 1, 3},
        {"landuse.shp (an imported group)", 2, 4},
        {"Wald (an environment)", 3, 3},
        {"See (an environment)", 3, 3},
        {"landuse.shp (an environment)", 1, 3},
    };
    std::string script;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const std::string shot = file("menu" + std::to_string(i));
        script += "xdotool mousemove --window $w " + std::to_string(62 + 14 * rows[i].level) + " " +
                  std::to_string(121 + 18 * i) +
                  "; sleep 0.3; xdotool mousedown 3; sleep 0.2; xdotool mouseup 3; sleep 0.8; import -window "
                  "root " +
                  test::shellQuote(shot + "-open.png") +
                  "; xdotool key Escape; sleep 0.8; import -window root " +
                  test::shellQuote(shot + "-closed.png") + "; ";
    }
    const std::string output = runWindow(script + "kill $pid");
    ASSERT_NE(output.find("WINDOW"), std::string::npos) << output;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const std::string shot = file("menu" + std::to_string(i));
        const std::string menu = test::runCommand(kinds + "menu " + test::shellQuote(shot + "-open.png") +
                                                  " " + test::shellQuote(shot + "-closed.png") + " 2>&1");
        EXPECT_EQ(std::atoi(menu.c_str()), rows[i].entries) << rows[i].entry << ": " << menu;
    }
}

} // namespace

using test::savedValue;

// The project set-up dialog, dragged into view (there is no window manager: xdotool moves it
// as a user's drag would), worked at a person's pace: the search radius typed key by key over
// the old value is saved whole, and the output folder's button opens the folder chooser by a
// click on it and by Enter on the row, where a typed folder is taken; the sector grid's button
// opens its dialog both ways, and each choice is saved.
TEST_F(WholeWindowTest, TheProjectSetUpTakesTypedNumbersAndOpensItsChoosers) {
    makeProject(PROJECT);
    // Places in the dialog moved to (100, 100): the page tabs, OK, and the rows of the grids
    // (the generation page's scrolled to its end), each with the x of its caption, its value and
    // the button that a click on the value shows at the value's right end.
    const std::string generation =
        "xdotool mousemove --window $d 59 114 click 1; sleep 0.5; xdotool mousemove "
        "--window $d 400 300; for k in 1 2 3 4 5; do xdotool click 5; sleep 0.1; "
        "done; sleep 0.3; ";
    const auto at = [](int Ax, int Ay, const std::string& Aclicks = "click 1") {
        return "xdotool mousemove --window $d " + std::to_string(Ax) + " " + std::to_string(Ay) + " " +
               Aclicks + "; sleep 0.4; ";
    };
    const int folderRow = 248, folderValue = 400, gridRow = 204, gridValue = 520, radiusRow = 384;
    const auto choose = [&](const std::string& Away, int Avalue, int Arow) {
        if (Away == "click")
            return at(Avalue, Arow) + at(573, Arow);
        if (Away == "double")
            return at(Avalue, Arow, "click --repeat 2 --delay 80 1");
        return at(200, Arow) + keys("d", Away);
    };
    const struct {
        const char* way;
        const char* sectors; // keys in the sector grid dialog's list of kinds, then its OK
        int kind;            // the kind of sector grid they leave
    } cases[] = {{"click", "Up", 1}, {"Return", "Down", 2}};
    std::string script;
    for (const auto& c : cases) {
        // Typed with its closing slash, so that no completion list takes the Enter.
        const std::string folder = std::string("out_") + c.way;
        fs::create_directories(file(folder));
        script += "xdotool windowfocus --sync $w; xdotool mousemove --window $w 520 300 click 1; sleep 0.3; "
                  "xdotool key F2; " +
                  waitFor("Project set-up", "d") + waitMapped("d") +
                  "xdotool windowmove $d 100 100; sleep 0.5; " + choose(c.way, folderValue, folderRow) +
                  waitFor("Choose a folder", "c") + "[ -n \"$c\" ] && echo 'FOLDER " + c.way + "'; " +
                  waitMapped("c") + "xdotool windowfocus --sync $c; sleep 0.3; xdotool type --delay 20 " +
                  test::shellQuote(file(folder) + "/") + "; xdotool key Return; " + waitGone("c") +
                  "sleep 0.5; " + generation + choose(c.way, gridValue, gridRow) +
                  waitFor("Sector grid", "g") + "[ -n \"$g\" ] && echo 'GRID " + c.way + "'; " +
                  waitMapped("g") + keys("g", std::string(c.sectors) + " Return") + waitGone("g");
        if (std::string(c.way) == "click")
            script += at(gridValue, radiusRow) + keys("d", "ctrl+a") +
                      "xdotool type --delay 120 30; xdotool key Return; sleep 0.3; ";
        // OK, then Ctrl+S in the main window; the saved file is kept for each way.
        script +=
            at(464, 440) + waitGone("d") + keys("w", "ctrl+s") + "i=0; while [ $i -lt 600 ] && ! grep -q " +
            test::shellQuote("outpath=\"" + folder + "/\"") + " " + test::shellQuote(file("demo.vxpm")) +
            "; do sleep 0.1; i=$((i+1)); done; cp " + test::shellQuote(file("demo.vxpm")) + " " +
            test::shellQuote(file(std::string(c.way) + ".vxpm")) + "; ";
    }
    const std::string output = runWindow(script + "kill $pid");
    ASSERT_NE(output.find("WINDOW"), std::string::npos) << output;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        EXPECT_NE(output.find(std::string("FOLDER ") + c.way), std::string::npos) << "no folder chooser\n"
                                                                                  << output;
        EXPECT_NE(output.find(std::string("GRID ") + c.way), std::string::npos) << "no sector grid dialog\n"
                                                                                << output;
        const std::string saved = file(std::string(c.way) + ".vxpm");
        const auto read = [&](const std::string& Aexpression) { return savedValue(saved, Aexpression); };
        EXPECT_EQ(read("//project/@outpath"), std::string("out_") + c.way + "/") << test::readFile(saved);
        EXPECT_EQ(read("//basegrid/sector/@type"), std::to_string(c.kind)) << test::readFile(saved);
        EXPECT_EQ(read("//create/@idwr"), "30") << test::readFile(saved);
    }
}

// Insert › Height points asks for the default transformation first; its dialog, dragged into
// view, worked at a person's pace: a Helmert shift typed key by key is saved whole, and the grid
// shift table's button opens the object choice by a click on it, by Enter, by F4 and by a double
// click on the row, where the program's own BETA2007 table is found and taken into the project.
TEST_F(WholeWindowTest, TheDefaultTransformationTakesATypedShiftAndTheBeta2007Table) {
    makeProject(PROJECT);
    const auto at = [](const std::string& Awindow, int Ax, int Ay, const std::string& Aclicks = "click 1") {
        return "xdotool mousemove --window $" + Awindow + " " + std::to_string(Ax) + " " +
               std::to_string(Ay) + " " + Aclicks + "; sleep 0.4; ";
    };
    // The dialog moved to (100, 100): the datum transformation's value, OK, the first Helmert
    // shift's value and the table row (caption, value and the button a click shows).
    const int datumRow = 66, shiftRow = 282, tableRow = 210;
    const auto datum = [&](const std::string& Akeys) {
        return at("t", 300, datumRow) + keys("t", "F4") + "sleep 0.3; xdotool key " + Akeys +
               " Return; sleep 0.5; ";
    };
    const std::string open = keys("w", "shift+F1") + waitFor("Default transformation", "t") +
                             waitMapped("t") + "xdotool windowmove $t 100 100; sleep 0.5; ";
    // OK, the new height points' dialog cancelled, and Ctrl+S until the saved file holds Aexpected.
    const auto confirm = [&](const std::string& Aexpected, const std::string& Acopy) {
        return at("t", 260, 407) + waitGone("t") + waitFor("New height points", "n") + waitMapped("n") +
               keys("n", "Escape") + waitGone("n") + keys("w", "ctrl+s") +
               "i=0; while [ $i -lt 600 ] && ! grep -q " + test::shellQuote(Aexpected) + " " +
               test::shellQuote(file("demo.vxpm")) + "; do sleep 0.1; i=$((i+1)); done; cp " +
               test::shellQuote(file("demo.vxpm")) + " " + test::shellQuote(file(Acopy)) + "; ";
    };
    std::string script = "xdotool mousemove --window $w 520 300 click 1; sleep 0.3; " + open +
                         datum("Down Down") + at("t", 200, shiftRow) + keys("t", "ctrl+a") +
                         "xdotool type --delay 120 598.1; xdotool key Tab; "
                         "sleep 0.3; " +
                         confirm("dx=\"598.1\"", "helmert.vxpm");
    const char* const ways[] = {"click", "Return", "F4", "double"};
    for (const std::string way : ways) {
        script += open;
        if (way == "click")
            script += datum("Up");
        script += way == "click"    ? at("t", 200, tableRow) + at("t", 373, tableRow)
                  : way == "double" ? at("t", 200, tableRow, "click --repeat 2 --delay 80 1")
                                    : at("t", 60, tableRow) + keys("t", way);
        script += waitFor("Choose an object", "o") + "[ -n \"$o\" ] && echo 'TABLE " + way + "'; " +
                  waitMapped("o") + "xdotool windowfocus --sync $o; sleep 0.2; " +
                  "xdotool type --delay 60 BETA2007; xdotool key Return; sleep 0.5; " + at("o", 200, 447) +
                  waitGone("o") + confirm("source=\"BETA2007\"", way + ".vxpm");
    }
    const std::string output = runWindow(script + "kill $pid");
    ASSERT_NE(output.find("WINDOW"), std::string::npos) << output;
    const auto read = [&](const std::string& Acopy, const std::string& Aexpression) {
        return savedValue(file(Acopy), Aexpression);
    };
    EXPECT_EQ(read("helmert.vxpm", "//sourcedef/sourcehelmert/@dx"), "598.1")
        << test::readFile(file("helmert.vxpm"));
    for (const std::string way : ways) {
        EXPECT_NE(output.find("TABLE " + way), std::string::npos) << way << " opens no object choice\n"
                                                                  << output;
        EXPECT_EQ(read(way + ".vxpm", "//sourcedef/ntv2/@source"), "BETA2007") << way;
        EXPECT_EQ(read(way + ".vxpm", "//sourcedef/@mode"), "1") << way;
    }
}

// A surveyor's height points in DHDN Gauss-Krüger zone 3 put into an ETRS89 UTM32 project
// through the window alone: Shift+F1, the grid shift table chosen as the datum transformation and
// BETA2007 taken by the row's button, the point file typed into the file dialog, Ctrl+S. The
// console's export of the saved project puts the terrain where PROJ's pipeline through Debian's
// BETA2007 grid puts the points: its edges and every node's height within a millimetre (the
// "DHDN-WGS84 West" Helmert set instead of the grid is some 0.7 m off at the edges).
TEST_F(WholeWindowTest, GaussKruegerPointsInsertedThroughTheBeta2007TableLandWherePROJPutsThem) {
    makeProject("--points 300 --x0 3456000 --y0 5430000 --width 500 --height 250 --sector 250 "
                "--heighter delaunay --target 'ETRS89 UTM32,9' --source 'DHDN GK3,9'");
    // The project starts without height points; its default transformation comes from DHDN GK3
    // without a datum change, and the seeded points are the survey to insert.
    fs::rename(file("demo.xyz"), file("hill_gk3.xyz"));
    const std::string seeded = test::readFile(file("demo.vxpm"));
    const std::string empty =
        std::regex_replace(seeded, std::regex("<container name=\"vertices\">.*?</container>"),
                           "<container name=\"vertices\"></container>");
    ASSERT_NE(empty, seeded);
    m_dir.write("project/demo.vxpm", empty);
    const auto at = [](const std::string& Awindow, int Ax, int Ay) {
        return "xdotool mousemove --window $" + Awindow + " " + std::to_string(Ax) + " " +
               std::to_string(Ay) + " click 1; sleep 0.4; ";
    };
    // The dialog moved to (100, 100) as in the test above: the datum transformation's value
    // (its list's second entry is the grid shift table), the table row's button and OK.
    const std::string script =
        "xdotool mousemove --window $w 520 300 click 1; sleep 0.3; " + keys("w", "shift+F1") +
        waitFor("Default transformation", "t") + waitMapped("t") +
        "xdotool windowmove $t 100 100; sleep 0.5; " + at("t", 300, 66) + keys("t", "F4") +
        "sleep 0.3; xdotool key Down Return; sleep 0.5; " + at("t", 200, 210) + at("t", 373, 210) +
        waitFor("Choose an object", "o") + waitMapped("o") +
        "xdotool windowfocus --sync $o; sleep 0.2; xdotool type --delay 120 BETA2007; xdotool key Return; "
        "sleep 0.5; " +
        at("o", 200, 447) + waitGone("o") + at("t", 260, 407) + waitGone("t") +
        waitFor("New height points", "n") + waitMapped("n") + keys("n", "Down") +
        "bw=$(xwininfo -id $n | awk '/Width/ {print $2}'); xdotool mousemove --window $n $((bw - 30)) 99 "
        "click 1; " +
        waitFor("Open", "o") + waitMapped("o") +
        "xdotool windowfocus --sync $o; sleep 0.3; xdotool type --delay 120 " +
        test::shellQuote(file("hill_gk3.xyz")) + "; xdotool key Return; " + waitGone("o") +
        keys("n", "Return") + waitGone("n") + keys("w", "ctrl+s") +
        "i=0; while [ $i -lt 600 ] && ! grep -q hill_gk3.xyz " + test::shellQuote(file("demo.vxpm")) +
        "; do sleep 0.1; i=$((i+1)); done; sleep 0.5; kill $pid";
    const std::string output = runWindow(script);
    ASSERT_NE(output.find("WINDOW"), std::string::npos) << output;
    const std::string saved = file("demo.vxpm");
    ASSERT_EQ(savedValue(saved, "//container[@name='vertices']/d/@name"), "hill_gk3.xyz")
        << output << test::readFile(saved);
    EXPECT_EQ(savedValue(saved, "//container[@name='vertices']/d/transform/ntv2/@source"), "BETA2007")
        << test::readFile(saved);

    const test::TChildResult result = run("CONSOLE EXPORT demo.vxpm DGM");
    ASSERT_EQ(result.exitCode, BATCH_EXIT_DONE) << result.output;
    int exit = -1;
    const std::string verdict = test::runCommand(
        "/usr/bin/python3 " +
            test::shellQuote(std::string(VX_FIXTURES_DIR) + "/project/judge_datum_shift.py") + " " +
            test::shellQuote(m_dir.file("project")) + " hill_gk3.xyz modell.res " +
            test::shellQuote("+proj=pipeline +step +inv " + test::projDefinition(31467) +
                             " +step +proj=hgridshift +grids=BETA2007.gsb +step " +
                             test::projDefinition(25832)),
        &exit);
    EXPECT_EQ(exit, 0) << verdict;
    EXPECT_EQ(verdict.rfind("extent ", 0), 0u) << verdict;
}
