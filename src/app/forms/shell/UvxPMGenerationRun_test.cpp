// The main window's generation on the demo project, and the splash of a project's start.

#include "app/forms/shell/UvxPMGenerationRun.h"

#include <gtest/gtest.h>

#include "MainWindowTestSupport.h"
#include "UiTestSupport.h"
#include "app/forms/shell/USplashForm.h"
#include "app/forms/shell/UvxPMPreviewForm.h"
#include "app/forms/shell/UvxPMProjectTree.h"
#include "app/forms/shell/UvxProjectMakerForm.h"
#include "platform/UKeyState.h"
#include "project/UvxPMVertexAbstract.h"
#include "project/UvxPMVertices.h"
#include "resources/UResourceWriterManager.h"
#include "scene/graph/UoglSceneNodeInterface.h"
#include "scene/objects/UoglMaterials.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UMenuBarViewOwn.h"
#include "ui/UMsgDlgForm.h"
#include "ui/UStatusBarViewOwn.h"
#include "ui/paramview/UEditorForm.h"
#include "ui/trees/UTreeViewOwn.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>

using namespace vx;
namespace fs = std::filesystem;

namespace {

// A generation of the demo project under the sanitizers takes a while.
constexpr std::chrono::seconds RUN_LIMIT{300};

// The window, watched where status texts arrive: whether the splash was up then, and which
// texts reached it on its own thread while a generation ran.
class TWatchedForm final : public TvxProjectMakerForm {
public:
    using TvxProjectMakerForm::TvxProjectMakerForm;
    bool splashSeen = false;
    std::vector<std::string> runTexts;

    QWidget* splash() const { return findChild<QWidget*>("SplashForm"); }
    // Widgets are looked at only on the window's own thread; texts reported from a run's
    // thread arrive there later.
    void frmStatusMessage(const std::string& Astr, int32_t Aindex) override {
        if (QThread::currentThread() == thread()) {
            if (const auto* shown = dynamic_cast<const TSplashForm*>(splash()))
                splashSeen = splashSeen || (shown->isVisible() && shown->resourceId() == SPLASH_PICTURE);
            if (generation().generating() && Aindex == STATUS_ACTIVITY && !Astr.empty())
                runTexts.push_back(Astr);
        }
        TvxProjectMakerForm::frmStatusMessage(Astr, Aindex);
    }
};

class GenerateTest : public test::MainWindowTest {
protected:
    GenerateTest() {
        for (const char* name : {"demo.vxpm", "demo.xyz", "demo_ortho.jpg", "demo_ortho.jgw"})
            fs::copy_file(fs::path(VX_SOURCE_DIR) / "data/demo" / name,
                          m_dir.file(std::string("work/") + name));
        // The preview's scene takes its materials from the registries the program starts with.
        createOglRegistries();
        m_previousKeys = getKeyState();
    }
    ~GenerateTest() override {
        setKeyState(m_previousKeys);
        freeOglRegistries();
    }

    // What a test timer saw of the window while the command ran.
    struct TWatch {
        int ticks = 0;
        bool disabled = true;
        bool busyCursor = true;
    };
    // Runs Acommand while a timer of the test looks at the window every 10 ms; Atick is
    // called on every tick as well.
    TWatch watch(TvxProjectMakerForm& Aform, const std::function<void()>& Acommand,
                 const std::function<void()>& Atick = {}) {
        TWatch seen;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (!Aform.generation().generating())
                return;
            ++seen.ticks;
            for (QWidget* part :
                 {static_cast<QWidget*>(Aform.menubar), static_cast<QWidget*>(Aform.buttonsApp),
                  static_cast<QWidget*>(Aform.Pleft), static_cast<QWidget*>(Aform.Pview)})
                seen.disabled = seen.disabled && !part->isEnabled();
            seen.busyCursor = seen.busyCursor && QApplication::overrideCursor() != nullptr &&
                              QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            if (Atick)
                Atick();
        });
        timer.start();
        Acommand();
        timer.stop();
        return seen;
    }
    static void expectEnabledAgain(TvxProjectMakerForm& Aform) {
        EXPECT_FALSE(Aform.generation().generating());
        for (QWidget* part : {static_cast<QWidget*>(Aform.menubar), static_cast<QWidget*>(Aform.buttonsApp),
                              static_cast<QWidget*>(Aform.Pleft), static_cast<QWidget*>(Aform.Pview)})
            EXPECT_TRUE(part->isEnabled()) << part->objectName().toStdString();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    std::string output(const std::string& Aname) const { return m_dir.file("work/" + Aname); }
    // The bytes of every file of the working folder by name.
    std::map<std::string, std::string> folderBytes() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(m_dir.file("work")))
            files[entry.path().string()] =
                entry.is_regular_file() ? test::readFile(entry.path().string()) : "";
        return files;
    }

    const TKeyStateInterface* m_previousKeys = nullptr;
};

// A confirmed run goes on beside a live event loop while the window is disabled and follows
// it; then the error list opens read-only and the preview shows the generated model.
TEST_F(GenerateTest, ARunKeepsTheWindowLiveAndShowsTheErrorListAndTheModel) {
    TWatchedForm form(nullptr);
    form.initProject("demo.vxpm");
    form.show();
    const std::string errors = project().getResman().getWriter().getResErrFilename();
    m_dir.write("work/" + fs::path(errors).filename().string(), "% errors\n% analyze demo.xyz\n");
    m_messages.answers = {mrYes};
    bool readOnly = false;
    std::string listed;
    bool model = false;
    const TWatch seen = watch(form, [&] {
        uitest::answerModalWindows(
            [](QWidget& Awindow) {
                return dynamic_cast<TEditorForm*>(&Awindow) || dynamic_cast<TvxPMPreviewForm*>(&Awindow);
            },
            {[&](QWidget& Awindow) {
                 auto& editor = dynamic_cast<TEditorForm&>(Awindow);
                 readOnly = editor.MText()->isReadOnly();
                 listed = editor.MText()->toPlainText().toStdString();
                 editor.done(2);
             },
             [&](QWidget& Awindow) {
                 auto& preview = dynamic_cast<TvxPMPreviewForm&>(Awindow);
                 ToglSceneNodeInterface* focus = preview.getFocusNode();
                 model = focus != nullptr && focus->getName() == "Model";
                 preview.done(0);
             }},
            [&] { form.frmMenuAction(MENU_GENERATE); }, RUN_LIMIT);
    });
    EXPECT_GT(seen.ticks, 0) << "the event loop stayed live";
    EXPECT_TRUE(seen.disabled);
    EXPECT_TRUE(seen.busyCursor);
    EXPECT_FALSE(form.runTexts.empty()) << "the status line followed the run";
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(listed, "% errors\n% analyze demo.xyz");
    EXPECT_TRUE(model);
    EXPECT_EQ(m_messages.kinds, std::vector<int32_t>{5});
    EXPECT_TRUE(fs::exists(output("modell.res")));
    expectEnabledAgain(form);
}

// Escape held in the window stops the run: the failure is reported, no preview opens, no
// data set is published, and the window is usable again.
TEST_F(GenerateTest, EscapeStopsTheRun) {
    TWatchedForm form(nullptr);
    form.initProject("demo.vxpm");
    form.show();
    TKeyStateFlags keys;
    keys.setProgramWindowActive(true);
    setKeyState(&keys);
    // Held from the start, so that however fast the run is, it sees Escape.
    keys.setEscapeDown(true);
    m_messages.answers = {mrYes, mrOk};
    const TWatch seen = watch(
        form, [&] { form.frmButtonsAction(CMD_GENERATE); },
        [] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a window opened after the stopped run";
                modal->close();
            }
        });
    // A run that sees Escape at once may end before the test's timer looks.
    EXPECT_TRUE(seen.disabled);
    EXPECT_EQ(m_messages.kinds, (std::vector<int32_t>{5, 1}));
    EXPECT_NE(m_messages.messages.back().find("could not be generated"), std::string::npos);
    EXPECT_FALSE(fs::exists(output("modell.res")));
    expectEnabledAgain(form);
}

// Refusing the question runs nothing; a project the generator refuses reports the failure as
// an error, its reason in the log, and opens no preview.
TEST_F(GenerateTest, ARefusedQuestionRunsNothingAndARefusedProjectIsAnError) {
    struct TCase {
        const char* name;
        bool longIds;
        std::vector<int32_t> answers;
        std::vector<int32_t> kinds;
    } cases[] = {
        {"question refused", false, {mrNo}, {5}},
        {"question cancelled", false, {mrCancel}, {5}},
        {"resource ids too long", true, {mrYes, mrOk}, {5, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.kinds.clear();
        m_messages.answers.assign(c.answers.begin(), c.answers.end());
        TWatchedForm form(nullptr);
        // Every resource id of a project of this name would be cut to one and the same.
        std::string text = test::readFile(m_dir.file("work/demo.vxpm"));
        text.replace(text.find("resid=\"DEMO\""), 12, "resid=\"" + std::string(200, 'L') + "\"");
        m_dir.write("work/long.vxpm", text);
        form.initProject(c.longIds ? "long.vxpm" : "demo.vxpm");
        const size_t logged = form.processLog()->lines().maxind();
        const TWatch seen = watch(form, [&] { form.frmButtonsAction(CMD_GENERATE); });
        EXPECT_EQ(m_messages.kinds, c.kinds);
        EXPECT_TRUE(m_messages.answers.empty());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_FALSE(fs::exists(output("modell.res")));
        if (!c.longIds) {
            EXPECT_EQ(seen.ticks, 0) << "no run started";
        } else {
            EXPECT_GT(static_cast<size_t>(form.processLog()->lines().maxind()), logged)
                << "the reason is logged";
        }
        expectEnabledAgain(form);
    }
}

// A project whose height-point file is gone opens with its source marked red in the tree; F5
// is refused before anything is written, the error names the file, and the source is selected.
// Earlier outputs, and their absence beside them, stay as they were.
TEST_F(GenerateTest, AnUnreadableHeightPointFileIsRefusedAndItsSourceMarked) {
    for (const bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "with earlier outputs" : "without outputs");
        fs::remove(output("demo.xyz"));
        for (const char* name : {"modell.res", "modell.rsp", "modell_bim.db"}) {
            fs::remove(output(name));
            if (earlier)
                m_dir.write(std::string("work/") + name, std::string("earlier ") + name);
        }
        m_messages.kinds.clear();
        m_messages.messages.clear();
        m_messages.answers = {mrYes, mrCancel};
        TWatchedForm form(nullptr);
        form.initProject("demo.vxpm");
        ASSERT_EQ(project().getVertices().getVertexCount(), 1);
        TTreeViewEntry* source =
            form.TVPV->root()->search(project().getVertices().getVertex(1)->getId(), true);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->color, TREE_UNREADABLE_COLOR) << "marked in red";
        const std::map<std::string, std::string> before = folderBytes();
        watch(form, [&] { form.frmButtonsAction(CMD_GENERATE); });
        EXPECT_EQ(m_messages.kinds, (std::vector<int32_t>{5, 1}));
        ASSERT_EQ(m_messages.messages.size(), 2u);
        EXPECT_NE(m_messages.messages[1].find("could not be generated"), std::string::npos);
        EXPECT_NE(m_messages.messages[1].find("demo.xyz"), std::string::npos) << m_messages.messages[1];
        EXPECT_EQ(form.TVPV->selected(), source);
        EXPECT_EQ(form.projectTree()->selection().activetype(), 31);
        // The run's log names the file, as the console's does; nothing else is written or removed.
        std::map<std::string, std::string> after = folderBytes();
        const auto log = after.find(m_dir.file("work/VireoModellog.txt"));
        ASSERT_NE(log, after.end());
        EXPECT_NE(log->second.find("\"demo.xyz\" cannot be read"), std::string::npos) << log->second;
        after.erase(log);
        std::map<std::string, std::string> earlier = before;
        earlier.erase(m_dir.file("work/VireoModellog.txt"));
        EXPECT_EQ(after, earlier) << "nothing written, nothing removed";
        expectEnabledAgain(form);
    }
}

// While a project starts, the splash window is up; it is gone once the sectors are computed.
TEST_F(GenerateTest, TheSplashShowsWhileAProjectStarts) {
    TWatchedForm form(nullptr);
    EXPECT_EQ(form.splash(), nullptr);
    form.initProject("demo.vxpm");
    EXPECT_TRUE(form.splashSeen) << "the sector computation reported while the splash was up";
    EXPECT_EQ(form.splash(), nullptr);
    EXPECT_EQ(project().getFilename(), "demo.vxpm");
}

} // namespace
