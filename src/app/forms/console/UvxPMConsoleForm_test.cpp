#include "app/forms/console/UvxPMConsoleForm.h"

#include <gtest/gtest.h>

#include "ContractTest.h"
#include "UiTestSupport.h"
#include "app/forms/UApplicationUiServices.h"
#include "engine/UApplicationStartup.h"
#include "engine/UStringResourceLoca.h"
#include "forms/resources/UProcessLogDBView.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "resources/UTextNumbers.h"
#include "ui/UPalette.h"
#include "ui/UStatusBarViewOwn.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>

using namespace vx;
using nlohmann::json;

namespace {

// Pixels of exactly Acolor ("#RRGGBB") within the rows Atop to Abottom (exclusive).
int32_t countColor(const QImage& Aimage, const char* Acolor, int32_t Atop, int32_t Abottom) {
    const QRgb wanted = QColor(Acolor).rgb();
    int32_t count = 0;
    for (int32_t y = std::max(Atop, 0); y < std::min(Abottom, Aimage.height()); ++y)
        for (int32_t x = 0; x < Aimage.width(); ++x)
            count += (Aimage.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF);
    return count;
}

// The program as the console starts it: its resource file (texts and bitmaps) in the resource
// manager, the text table and the program's interface services; the project is the form's.
class ConsoleFormTest : public test::ContractSenderTest {
protected:
    ConsoleFormTest() {
        initColors(true);
        application().stringResource = &m_table;
        getResourceManager()->add(VX_VIREO_RES, 1, true, true, 0, -1);
    }
    ~ConsoleFormTest() override { application().stringResource = nullptr; }

    // The window shown as the user sees it after choosing "Show".
    static void showShown(TvxPMConsoleForm& Aform) {
        Aform.MITrayShow->trigger();
        QApplication::processEvents();
    }

    TStringResourceLoca m_table;
    TApplicationUiServices m_services;
    uitest::TScopedUiServices m_installed{&m_services};
};

// Made, the window sets up the project with its contract channel, takes the process log and
// the status texts; with a notification area it starts hidden behind its icon, without one
// minimised. Destroyed, it ends all of it.
TEST_F(ConsoleFormTest, ItSetsUpTheProjectAndStartsHiddenOrMinimised) {
    for (const bool trayArea : {true, false}) {
        SCOPED_TRACE(trayArea);
        {
            TvxPMConsoleForm form(nullptr, trayArea);
            EXPECT_NE(vxPMProject, nullptr);
            EXPECT_TRUE(TvxPMProject::contractsOpen());
            EXPECT_TRUE(std::filesystem::is_socket(socketPath()));
            EXPECT_EQ(application().processLog, form.processLog());
            EXPECT_EQ(form.LogProcessView->log(), form.processLog());
            EXPECT_EQ(TApplicationStatusbar::getForm(), &form);
            EXPECT_EQ(form.windowTitle(), "Vireo builder Console");
            EXPECT_EQ(form.isVisible(), !trayArea);
            EXPECT_EQ(form.isMinimized(), !trayArea);
            EXPECT_EQ(form.TrayIcon->isVisible(), trayArea);
            // The menu in its order, in English from the text table.
            const QList<QAction*> items = form.TrayPopup->actions();
            ASSERT_EQ(items.size(), 4);
            EXPECT_EQ(items[0], form.MITrayShow);
            EXPECT_EQ(items[1], form.MIBatcher);
            EXPECT_TRUE(items[2]->isSeparator());
            EXPECT_EQ(items[3], form.MITrayClose);
            EXPECT_EQ(form.MITrayShow->text(), "Show");
            EXPECT_EQ(form.MITrayClose->text(), "Close");
        }
        EXPECT_EQ(vxPMProject, nullptr);
        EXPECT_FALSE(TvxPMProject::contractsOpen());
        EXPECT_EQ(application().processLog, nullptr);
        EXPECT_EQ(TApplicationStatusbar::getForm(), nullptr);
    }
}

// The icon is the program's own bitmap, its ground cut away.
TEST_F(ConsoleFormTest, TheTrayIconIsTheProgramsBitmap) {
    TvxPMConsoleForm form(nullptr, true);
    ASSERT_FALSE(form.TrayIcon->icon().isNull());
    const QImage icon = form.TrayIcon->icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(icon.size(), QSize(32, 32));
    EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(icon.pixelColor(16, 25).name(), "#3c9a46");
    EXPECT_EQ(form.TrayIcon->toolTip(), "Vireo builder Console");
}

// Every status text, of whatever entry, goes into the one status line, which paints the
// heading and the text; an empty text clears the line to what it was.
TEST_F(ConsoleFormTest, StatusTextsOfAnyEntryShowInTheOneStatusLine) {
    TvxPMConsoleForm form(nullptr, false);
    showShown(form);
    const QImage empty = uitest::grabbed(*form.statbar);
    EXPECT_TRUE(form.statbar->regions().empty());
    TApplicationStatusbar::status("Loading gk.vxpm", 2);
    TStatusBarViewEntry* line = form.statbar->getEntry(0);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->head(), "Status");
    EXPECT_EQ(line->text(), "Loading gk.vxpm");
    const QImage shown = uitest::grabbed(*form.statbar);
    ASSERT_EQ(form.statbar->regions().size(), 1u);
    const TRect region = form.statbar->regions().front().rect;
    int32_t changed = 0;
    for (int32_t y = region.Top; y < region.Bottom; ++y)
        for (int32_t x = region.Left; x < region.Right; ++x)
            changed += shown.pixel(x, y) != empty.pixel(x, y);
    EXPECT_GT(changed, 50);
    // Wider text, wider panel: the text itself is painted.
    TApplicationStatusbar::status("Loading a project file with a much longer name.vxpm", 0);
    uitest::grabbed(*form.statbar);
    ASSERT_EQ(form.statbar->regions().size(), 1u);
    EXPECT_GT(form.statbar->regions().front().rect.width(), region.width());
    TApplicationStatusbar::status("Saving", 5);
    EXPECT_EQ(line->text(), "Saving");
    TApplicationStatusbar::status("", 2);
    EXPECT_EQ(uitest::grabbed(*form.statbar), empty);
    EXPECT_TRUE(form.statbar->regions().empty());
}

// The program's log lines appear in the view, each with the symbol of its class from the
// program's bitmaps (the light scheme's: blue for a message, red for an error).
TEST_F(ConsoleFormTest, TheProgramsLogLinesAreShownWithTheirSymbols) {
    TvxPMConsoleForm form(nullptr, false);
    showShown(form);
    ASSERT_EQ(form.LogProcessView->images().getCount(), 5);
    application().processLog->addMessage("Loading gk.vxpm");
    application().processLog->addError("gk.xyz cannot be read");
    ASSERT_EQ(form.processLog()->lines().maxind(), 2);
    EXPECT_NE(form.processLog()->lines().getLine(2).find("gk.xyz cannot be read"), std::string::npos);
    const QImage view = uitest::grabbed(*form.LogProcessView);
    const int32_t height = form.LogProcessView->lineheight();
    EXPECT_GT(countColor(view, "#1F64C8", 0, height), 40);
    EXPECT_EQ(countColor(view, "#C81E1E", 0, height), 0);
    EXPECT_GT(countColor(view, "#C81E1E", height, 2 * height), 40);
    EXPECT_EQ(countColor(view, "#1F64C8", height, 2 * height), 0);
}

// The tray menu's items, from the hidden window: "Show" shows it and hides the icon, the
// batch editor's item does the same and then opens the editor with the window as its owner,
// "Close" closes the window and ends a serving loop.
TEST_F(ConsoleFormTest, TheTrayItemsShowOpenTheEditorOrEndTheProgram) {
    struct TCase {
        const char* item;
        bool shown;
        int32_t editors;
    } cases[] = {{"show", true, 0}, {"batcher", true, 1}, {"close", false, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.item);
        TvxPMConsoleForm form(nullptr, true);
        struct TOpened {
            TFormIni* owner;
            bool windowShown;
        };
        std::vector<TOpened> opened;
        form.OnBatcher = [&](TFormIni* Aowner) { opened.push_back({Aowner, form.isVisible()}); };
        QAction* item = std::string(c.item) == "show"      ? form.MITrayShow
                        : std::string(c.item) == "batcher" ? form.MIBatcher
                                                           : form.MITrayClose;
        ASSERT_FALSE(form.isVisible());
        // Chosen while the window serves, as it does for the whole run.
        const auto started = std::chrono::steady_clock::now();
        const auto limit = std::chrono::seconds(c.shown ? 1 : 30);
        QTimer::singleShot(0, item, &QAction::trigger);
        form.serve([&] { return std::chrono::steady_clock::now() - started > limit; });
        EXPECT_EQ(std::chrono::steady_clock::now() - started < limit, !c.shown) << "the loop ended by itself";
        EXPECT_EQ(form.isVisible(), c.shown);
        EXPECT_FALSE(form.isMinimized());
        EXPECT_FALSE(form.TrayIcon->isVisible());
        ASSERT_EQ(static_cast<int32_t>(opened.size()), c.editors);
        for (const TOpened& one : opened) {
            EXPECT_EQ(one.owner, &form);
            EXPECT_TRUE(one.windowShown);
        }
        // A closed window serves no more.
        if (!c.shown)
            form.serve([] { return false; });
    }
}

// Minimised, the window goes behind its icon where there is a notification area and comes
// back by "Show"; without one it stays minimised, still reachable, and comes back restored.
TEST_F(ConsoleFormTest, MinimisingHidesTheWindowBehindItsIcon) {
    {
        TvxPMConsoleForm form(nullptr, true);
        showShown(form);
        ASSERT_TRUE(form.isVisible());
        ASSERT_FALSE(form.TrayIcon->isVisible());
        form.setWindowState(Qt::WindowMinimized);
        // The platform's answer to the change comes as an event of its own.
        QApplication::processEvents();
        EXPECT_FALSE(form.isVisible());
        EXPECT_TRUE(form.TrayIcon->isVisible());
        showShown(form);
        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(form.isMinimized());
        EXPECT_FALSE(form.TrayIcon->isVisible());
    }
    TvxPMConsoleForm form(nullptr, false);
    showShown(form);
    form.setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.isMinimized());
    EXPECT_FALSE(form.TrayIcon->isVisible());
    form.setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isMinimized());
    EXPECT_FALSE(form.TrayIcon->isVisible());
}

// The window's size and place are kept in "dlgparam.xml" in the settings folder, as xmllint
// reads it, and the next window takes them.
TEST_F(ConsoleFormTest, TheWindowsStateIsKeptInTheFormStateFile) {
    const std::string state = dialogStateFile();
    ASSERT_EQ(state.rfind(m_dir.path(), 0), 0u) << state;
    {
        TvxPMConsoleForm form(nullptr, true);
        form.resize(520, 380);
    }
    EXPECT_EQ(test::xmlXPath(state, "string(//form[@name='vxPMConsoleForm']/@width)"), "520");
    EXPECT_EQ(test::xmlXPath(state, "string(//form[@name='vxPMConsoleForm']/@height)"), "380");
    EXPECT_EQ(test::xmlXPath(state, "count(//form[@name='vxPMConsoleForm'][@left][@top])"), "1");
    TvxPMConsoleForm again(nullptr, true);
    EXPECT_EQ(again.size(), QSize(520, 380));
}

// While the window's loop runs, its idle handler serves the channel: a contract sent meanwhile
// fills the project, and its loading lines reach the window's log.
TEST_F(ConsoleFormTest, ItsIdleHandlerServesContractsWhileTheLoopRuns) {
    TvxPMConsoleForm form(nullptr, true);
    auto sent = std::async(std::launch::async, [this] {
        int exit = 0;
        return test::runCommand(sender(contract(), socketPath()), &exit);
    });
    const auto started = std::chrono::steady_clock::now();
    form.serve([&] {
        return sent.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready ||
               std::chrono::steady_clock::now() - started > std::chrono::seconds(120);
    });
    const std::vector<json> answers = answersOf(sent.get());
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.back()["kind"], "handled") << answers.back();
    auto& project = *static_cast<TvxPMProject*>(vxPMProject);
    EXPECT_EQ(project.getResman().getInfo(), "Trasse Nord");
    EXPECT_GT(project.getSectors().getSectorCount(), 0);
    EXPECT_GT(form.processLog()->lines().maxind(), 0);
}

} // namespace
