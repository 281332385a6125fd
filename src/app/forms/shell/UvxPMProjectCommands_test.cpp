/*
 * Drives the main window's project commands as a user would and checks the project, tree, caption,
 * sectors, messages and saved files afterwards. Each test prepares the answers first, in m_files
 * for file dialogs, in m_messages for message and input boxes, and as scripts for modal forms, and
 * then fires the command through frmButtonsAction or the button bar. The scripts are matched to
 * the windows by order, so they have to follow the order in which a command opens its dialogs.
 * Most tests walk a table of cases, and the recorded requests and message kinds are cleared
 * between steps so that a check sees one command's traces.
 */
#include "app/forms/shell/UvxProjectMakerForm.h"

#include <gtest/gtest.h>

#include "EnvironmentTestSupport.h"
#include "GeoTestCatalogue.h"
#include "MainWindowTestSupport.h"
#include "UiTestSupport.h"
#include "app/forms/dialogs/UvxPMAreaPropertyForms.h"
#include "app/forms/dialogs/UvxPMOutlineNewForm.h"
#include "app/forms/dialogs/UvxPMProjectSetupForm.h"
#include "app/forms/dialogs/UvxPMSetupForm.h"
#include "app/forms/shell/UAboutForm.h"
#include "app/forms/shell/UvxPMProjectTree.h"
#include "buildings_trees/buildings/UvxPMBuildings.h"
#include "buildings_trees/buildings/UvxPMBuildingsGroup.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyConstruct.h"
#include "buildings_trees/buildings/UvxPMPolyBuilding.h"
#include "buildings_trees/forms/UvxPMBuildingsNewForm.h"
#include "buildings_trees/forms/UvxPMTreesNewForm.h"
#include "buildings_trees/trees/UvxPMTrees.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "core/UResultCodes.h"
#include "core/UTrustee.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/forms/UvxPMEnvironmentNewForm.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "geodesy/transform/UvxPMTransformDataServer.h"
#include "geometry/UDBPolygon.h"
#include "pictures/UvxPMPictureNew.h"
#include "pictures/UvxPMPictures.h"
#include "project/UvxPMTransform.h"
#include "project/UvxPMVertices.h"
#include "project/forms/UvxPMFormControls.h"
#include "project/forms/UvxPMVertexNewForm.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UButtonOwn.h"
#include "ui/UMenuBarViewOwn.h"
#include "ui/UMsgDlgForm.h"
#include "ui/UStatusBarViewOwn.h"
#include "ui/paramview/UFileNameControl.h"
#include "ui/trees/UTreeViewEntry.h"
#include "ui/trees/UTreeViewOwn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <filesystem>
#include <optional>

using namespace vx;
namespace fs = std::filesystem;

namespace {

// The main window with the geodetic catalogue that the transformation dialogs list.
class ProjectCommands : public test::MainWindowTest {
protected:
    test::TGeoCatalogueScope m_catalogue;

    // The sectors' zero at (1000, 2000) and a rectangle area "site" that gives the extent the
    // sectors are cut in, recalculated; the area's id.
    static TGUID addSite(TvxProjectMakerForm& Aform) {
        {
            // The automatic zero point is switched off so that the one given here counts. The lock
            // ends with this block, before the area is added and the sectors are recalculated.
            TWriteGuard guard(project().getSectors());
            project().getSectors().setAutozero(false);
            project().getSectors().setZero(makeFloat3d(1000, 2000, 0));
        }
        auto site = std::make_unique<TvxPMAreaRectangle>("site");
        // These corners are absolute. Seen from the zero point the area runs from (100, 100) to
        // (600, 350), which is why a command that works on the sectors has to add the zero point
        // again.
        site->setGmin(makeFloat2d(1100, 2100));
        site->setGmax(makeFloat2d(1600, 2350));
        site->setPropgeo(true);
        site->setGeo(AREA_GEO_EXTENT);
        // The id is read while the area is still owned here; after the move below, site is empty.
        const TGUID id = site->getId();
        TvxPMOutlineNewForm::add(project(), std::move(site));
        Aform.recalcSectors();
        return id;
    }
    // The cast to a reference throws std::bad_cast if the project holds another class, so the
    // tests need no null check. The helpers for buildings and pictures work the same way.
    static TvxPMTrees& trees() { return dynamic_cast<TvxPMTrees&>(project().getTrees()); }
    static TvxPMBuildingsGroup& buildingsRoot() {
        return dynamic_cast<TvxPMBuildings&>(project().getBuildings()).getBuildings();
    }
    static TvxPMPictures& pictures() { return dynamic_cast<TvxPMPictures&>(project().getPictures()); }
    static TvxPMAreas& areas() { return project().getAreas(); }
    // The tests use the transparency as a mark of identity: each saved project gets its own value,
    // and reading it back tells which project is open.
    static void setAlpha(int32_t Aalpha) {
        TWriteGuard guard(project());
        project().setAlpha(Aalpha);
    }
    // Both names are resolved first, so symbolic links in the temporary folder's path do not make
    // equal folders look different.
    static bool sameFolder(const fs::path& Aone, const std::string& Aother) {
        return fs::weakly_canonical(Aone) == fs::weakly_canonical(Aother);
    }
    // Saves the window's project with the transparency under the name; a name outside the
    // work folder is confirmed.
    void saveProject(TvxProjectMakerForm& Aform, int32_t Aalpha, const std::string& Afile) {
        setAlpha(Aalpha);
        fs::create_directories(fs::path(Afile).parent_path());
        m_files.choose(Afile);
        // This answers the question that comes when the name lies outside the work folder. Where
        // no question comes the answer is left over, which is why the answers are cleared below.
        m_messages.answers = {mrYes};
        ASSERT_TRUE(Aform.saveAs());
        // The traces of saving are wiped so that the calling test counts the messages and file
        // requests of its own command alone.
        m_messages.answers.clear();
        m_messages.kinds.clear();
        m_files.requests.clear();
    }
    // Selects the tree's entry of the object (none for a null id).
    static void select(TvxProjectMakerForm& Aform, const TGUID* Aid) {
        // The tree is updated first, because objects a test has just put into the project have no
        // entry before that.
        Aform.projectTree()->update();
        TTreeViewEntry* entry = Aid ? Aform.TVPV->root()->search(*Aid, true) : nullptr;
        // A null id passes with no entry, which clears the selection; a given id that the tree
        // lacks stops the helper here. The caller runs on after such a failure, since a fatal
        // assertion leaves just the function it stands in.
        ASSERT_TRUE(!Aid || entry);
        Aform.TVPV->resetSelected(entry, false, false, false);
        // The view's selection is carried over to the one the commands read through the tree's
        // selection(), which decides where new data goes.
        Aform.syncSelection();
    }
};

// A script for the next modal window, which must be of class TDialog.
template <class TDialog>
std::function<void(QWidget&)> answer(std::function<void(TDialog&)> Ascript) {
    // The script is captured by value, because the returned function is called long after this one
    // has returned.
    return [Ascript](QWidget& Awindow) {
        auto* dialog = dynamic_cast<TDialog*>(&Awindow);
        // A window of another class is reported and closed. Without the close, its modal loop
        // would keep the test waiting.
        if (!dialog) {
            ADD_FAILURE() << "another window came: " << Awindow.metaObject()->className();
            Awindow.close();
            return;
        }
        Ascript(*dialog);
    };
}

// Runs Arun, answering the modal windows it opens one after the other.
void inTurn(const std::vector<std::function<void(QWidget&)>>& Ascripts, const std::function<void()>& Arun) {
    // The filter lets every window through; whether it is the expected one is left to the check in
    // answer().
    uitest::answerModalWindows([](QWidget&) { return true; }, Ascripts, Arun);
}

// Goes first in the script list of each insert command that begins with the default
// transformation; the rectangle areas do without it.
const std::function<void(QWidget&)> transformOk =
    answer<TvxPMSetupForm>([](TvxPMSetupForm& Aform) { Aform.BOK->event(); });

// Command 3: a file of the work folder opens without a question; one elsewhere asks whether
// its folder becomes the work folder, and cancel there, or in the question about unsaved
// changes, leaves the open project as it was.
TEST_F(ProjectCommands, OpenAsksAboutTheFolderOfAFileElsewhere) {
    TvxProjectMakerForm form(nullptr);
    form.startProject(START_NEW, "");
    // Two files with different transparencies: after a command, 7 means that work/a.vxpm is open
    // and 42 that other/b.vxpm is.
    saveProject(form, 7, m_dir.file("work/a.vxpm"));
    saveProject(form, 42, m_dir.file("other/b.vxpm"));
    struct TCase {
        const char* name;
        const char* file; // null: the dialog is cancelled
        bool changed;
        std::vector<int32_t> answers;
        std::optional<int32_t> alpha; // none: the project stays as it was
        const char* workFolder;
    } cases[] = {
        {"in the work folder", "work/a.vxpm", false, {}, 7, "work"},
        {"elsewhere, yes", "other/b.vxpm", false, {mrYes}, 42, "other"},
        {"elsewhere, no", "other/b.vxpm", false, {mrNo}, 42, "work"},
        {"elsewhere, cancel", "other/b.vxpm", false, {mrCancel}, std::nullopt, "work"},
        {"changes, cancel", "work/a.vxpm", true, {mrCancel}, std::nullopt, "work"},
        {"changes, no, elsewhere, yes", "other/b.vxpm", true, {mrNo, mrYes}, 42, "other"},
        {"no file chosen", nullptr, true, {}, std::nullopt, "work"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases that answer Yes move the work folder to "other", so it is set back before each
        // case.
        setWorkDirectory("projectBuilder", m_dir.file("work") + "/");
        form.startProject(START_NEW, "");
        if (c.changed)
            change();
        // Read after change(), which alters the transparency itself, so a case that keeps the open
        // project is compared with the value it had just before the command.
        const int32_t before = project().getAlpha();
        if (c.file)
            m_files.choose(m_dir.file(c.file));
        else
            m_files.cancel();
        m_files.requests.clear();
        m_messages.kinds.clear();
        m_messages.answers.assign(c.answers.begin(), c.answers.end());
        form.frmButtonsAction(CMD_OPEN_PROJECT);
        // One request is expected in every case, even with unsaved changes, because the command
        // shows the file dialog before it asks anything.
        ASSERT_EQ(m_files.requests.size(), 1u);
        EXPECT_FALSE(m_files.requests[0].save);
        EXPECT_NE(m_files.requests[0].filter.find("*.vxpm"), std::string::npos);
        // An empty list means that each prepared answer was used, and the kinds below mean that no
        // further question came. For "changes, no, elsewhere, yes" that is two answers and two
        // messages of kind 5.
        EXPECT_TRUE(m_messages.answers.empty());
        EXPECT_EQ(m_messages.kinds, std::vector<int32_t>(c.answers.size(), 5));
        EXPECT_EQ(project().getAlpha(), c.alpha.value_or(before));
        // No expected transparency means the file was not opened, so the project must still be the
        // new one. The check on getChanged then wants its unsaved change kept, whereas an opened
        // file starts unchanged.
        EXPECT_EQ(project().getNew(), !c.alpha);
        EXPECT_EQ(project().getChanged(), !c.alpha && c.changed);
        // The process's current folder and the stored setting are checked separately, since the
        // command has to change both or neither.
        EXPECT_TRUE(sameFolder(fs::current_path(), m_dir.file(c.workFolder)));
        std::string stored;
        readWorkDirectory("projectBuilder", stored);
        EXPECT_TRUE(sameFolder(stored, m_dir.file(c.workFolder))) << stored;
    }
    // One answer of No stays ready in case the question about unsaved changes comes up again after
    // the checks.
    m_messages.answers = {mrNo};
}

// A file that cannot be read as a project is refused before the open project is touched:
// an error message gives the reason the log got (the console's line), and the project, its
// name, its unsaved change and its sectors stay. Missing, empty, cut short and foreign files.
TEST_F(ProjectCommands, OpeningAnUnreadableFileKeepsTheOpenProject) {
    TvxProjectMakerForm form(nullptr);
    form.show();
    form.startProject(START_NEW, "");
    saveProject(form, 7, m_dir.file("work/a.vxpm"));
    addSite(form);
    // change() raises the transparency from the saved 7 to 8; the 8 expected below shows that the
    // unsaved state survived and the file was not simply read again.
    change();
    const int32_t sectors = project().getSectors().getSectorCount();
    // Without sectors the comparison of their number after the failed opening would prove nothing.
    ASSERT_GT(sectors, 0);
    const std::string name = project().getFilename();
    const std::string whole = test::readFile(m_dir.file("work/a.vxpm"));
    const struct {
        const char* name;
        // As an empty text stands for a missing file, the "empty" case writes a single blank. The
        // "cut short" case holds the first half of a good project file, so it begins like one and
        // breaks off.
        std::string text; // empty: no such file
    } cases[] = {
        {"missing", ""},
        {"empty", " "},
        {"cut short", whole.substr(0, whole.size() / 2)},
        {"no project in it", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><data><other/></data>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = m_dir.file("work/broken.vxpm");
        // The file of the case before is removed, so the "missing" case really finds none, and the
        // others start from their own text.
        fs::remove(file);
        if (!c.text.empty())
            m_dir.write("work/broken.vxpm", c.text);
        m_files.choose(file);
        m_messages.kinds.clear();
        m_messages.messages.clear();
        // The change is not saved first; the error is acknowledged.
        m_messages.answers = {mrNo, mrOk};
        // Lines written by the command come after this index, so the first of them is logged + 1.
        const int32_t logged = form.processLog()->lines().maxind();
        form.frmButtonsAction(CMD_OPEN_PROJECT);
        // First the question about unsaved changes, kind 5, and then the error, kind 1. No
        // question about the folder may come, because the broken file lies in the work folder.
        EXPECT_EQ(m_messages.kinds, (std::vector<int32_t>{5, 1}));
        ASSERT_EQ(m_messages.messages.size(), 2u);
        EXPECT_NE(m_messages.messages[1].find("broken.vxpm"), std::string::npos) << m_messages.messages[1];
        ASSERT_GT(form.processLog()->lines().maxind(), logged);
        EXPECT_NE(form.processLog()->lines().getLine(logged + 1).find(m_messages.messages[1]),
                  std::string::npos)
            << "the message is the logged reason";
        EXPECT_EQ(project().getFilename(), name);
        EXPECT_EQ(project().getAlpha(), 8);
        EXPECT_TRUE(project().getChanged());
        // The caption is looked at without updateCommands(), so it must still carry the old name
        // right after the refused opening.
        EXPECT_NE(caption(form).find("[ " + name + ", "), std::string::npos) << caption(form);
        EXPECT_EQ(project().getSectors().getSectorCount(), sectors);
    }
}

// Every dialog of the Insert menu that asks for files lays out its file fields with room for
// the edit and the browse button, whose symbol shows, and the button opens the file dialog.
TEST_F(ProjectCommands, EveryInsertDialogsFileFieldShowsAndReachesTheFileDialog) {
    TvxProjectMakerForm form(nullptr);
    form.show();
    // The table holds functions rather than dialogs, so each dialog is built inside the loop and
    // destroyed before the next one. They capture form and project by reference, and both outlive
    // the table.
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> dialogs = {
        {"height points", [&] { return std::make_unique<TvxPMVertexNewForm>(&form, project()); }},
        {"outline area", [&] { return std::make_unique<TvxPMOutlineNewForm>(&form, project()); }},
        {"trees", [&] { return std::make_unique<TvxPMTreesNewForm>(&form); }},
        {"buildings", [&] { return std::make_unique<TvxPMBuildingsNewForm>(&form); }},
        {"land use", [&] { return std::make_unique<TvxPMEnvironmentNewForm>(&form); }},
    };
    // The dialog's first shown file field; null when none shows.
    const auto fileField = [](QWidget& Adialog) -> TFileNameControl* {
        // isVisibleTo tells whether a field would show once its dialog does, so the search also
        // works before show(). That is needed below, where the formats are tried on a dialog that
        // is still hidden.
        for (QWidget* child : Adialog.findChildren<QWidget*>())
            if (auto* field = dynamic_cast<TFileNameControl*>(child); field && field->isVisibleTo(&Adialog))
                return field;
        return nullptr;
    };
    for (const auto& [name, make] : dialogs) {
        SCOPED_TRACE(name);
        const std::unique_ptr<QWidget> dialog = make();
        // Some dialogs show their file field only for the formats read from files.
        if (auto* format = dialog->findChild<QComboBox*>("CBformat"))
            for (int i = 0; i < format->count() && !fileField(*dialog); ++i)
                format->setCurrentIndex(i);
        dialog->show();
        // Rendering the dialog makes Qt lay it out, so the sizes read below are the final ones.
        uitest::grabbed(*dialog);
        TFileNameControl* field = fileField(*dialog);
        ASSERT_NE(field, nullptr);
        EXPECT_GE(field->height(), field->minimumSizeHint().height());
        EXPECT_GT(field->efile()->height(), 10);
        // QRect::bottom() is the last row inside a widget: an edit placed at 0 in a field 24 high
        // ends at 23, which is height() - 1. A larger value would mean that the edit is cut off at
        // the lower edge.
        EXPECT_LE(field->efile()->geometry().bottom(), field->height() - 1);
        EXPECT_GE(field->buttons()->width(), 16) << "the browse symbol shows";
        m_files.requests.clear();
        // The prepared cancel lets the file dialog return at once; the recorded request alone
        // shows that the button reached it.
        m_files.cancel();
        field->buttonClick(1);
        EXPECT_EQ(m_files.requests.size(), 1u) << "the browse button opens the file dialog";
    }
}

// Command 2 asks about unsaved changes, starts an empty project and opens its set-up.
TEST_F(ProjectCommands, NewStartsAnEmptyProjectAndOpensItsSetUp) {
    struct TCase {
        const char* name;
        bool changed;
        std::vector<int32_t> answers;
        bool started;
        bool saved;
    } cases[] = {
        {"unchanged", false, {}, true, false},
        {"changes, yes", true, {mrYes}, true, true},
        {"changes, no", true, {mrNo}, true, false},
        {"changes, cancel", true, {mrCancel}, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TvxProjectMakerForm form(nullptr);
        form.startProject(START_NEW, "");
        saveProject(form, 7, m_dir.file("work/a.vxpm"));
        if (c.changed)
            change();
        // The file's text before the command is kept, since comparing it later is what tells
        // whether Yes really saved.
        const std::string before = test::readFile(m_dir.file("work/a.vxpm"));
        m_messages.answers.assign(c.answers.begin(), c.answers.end());
        const auto run = [&] { form.frmButtonsAction(CMD_NEW_PROJECT); };
        // The set-up dialog is expected just in the cases that start a project. After Cancel to
        // the question no modal form comes, so the command is run without a script waiting for
        // one.
        if (c.started)
            uitest::answerModal<TvxPMProjectSetupForm>(
                [](TvxPMProjectSetupForm& Asetup) { Asetup.BCancel->event(); }, run);
        else
            run();
        EXPECT_EQ(project().getNew(), c.started);
        EXPECT_EQ(project().getFilename() == m_dir.file("work/a.vxpm"), !c.started);
        // With "changes, yes" the transparency goes from 7 to 8 and is saved, so the text differs.
        // With No or Cancel it must be the same, and so it must when nothing was changed.
        EXPECT_EQ(test::readFile(m_dir.file("work/a.vxpm")) != before, c.saved);
        form.updateCommands();
        // The mark is expected in one case out of four, "changes, cancel", where the old project
        // with its change is still open. The call before it brings the caption up to date.
        EXPECT_EQ(caption(form).find(", changed ]") != std::string::npos, c.changed && !c.started);
        m_messages.answers = {mrNo};
    }
}

// Command 6 acts on the change flags the set-up dialog reports, after OK and after cancel:
// 128 and 16 drop the map previews, any of 128, 32, 16, 4 and 1 leaves the sectors to be
// cut anew (automatic calculation is off here).
TEST_F(ProjectCommands, SetUpActsOnTheReportedChangeFlags) {
    // The last row reports 181, which is 128 + 32 + 16 + 4 + 1, every sector flag at once, and
    // does so with Cancel: the flags must act without OK. The rows for the tab mode and the
    // transparency show that other flags leave the sectors alone.
    struct TCase {
        int32_t flags;
        bool ok;
        bool invalid;
        bool previewsDropped;
    } cases[] = {
        {PROJECT_SETUP_TARGET, true, true, true},
        {PROJECT_SETUP_COLORS, false, true, true},
        {PROJECT_SETUP_SECTORGRID, true, true, false},
        {PROJECT_SETUP_GENERATION, false, true, false},
        {PROJECT_SETUP_ZERO, true, true, false},
        {PROJECT_SETUP_TABMODE, true, false, false},
        {PROJECT_SETUP_TRANSPARENCY, false, false, false},
        {0, true, false, false},
        {181, false, true, true},
    };
    TvxProjectMakerForm form(nullptr);
    // With automatic calculation on, the sectors could be recalculated at once and the invalid
    // mark would be gone before the test reads it.
    form.buttonsApp->trySetDown(CMD_AUTO_SECTORS, false);
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags) + (c.ok ? " OK" : " cancel"));
        form.startProject(START_NEW, "");
        // The mark has to be clear before the command, or a row that expects it set would pass on
        // the state of the row before.
        ASSERT_FALSE(form.invalidSectors());
        {
            TWriteGuard guard(project().getSectors());
            // One preview is put in, so maxind() goes from 1 to 0 when the command drops them and
            // stays at 1 otherwise.
            project().getSectors().getPreviews().addDefault(makeFloat2d(0, 0), makeFloat2d(100, 100), 8, 8);
        }
        uitest::answerModal<TvxPMProjectSetupForm>(
            [&c](TvxPMProjectSetupForm& Asetup) {
                // The flags are written straight into the form, so the test needs no real change
                // to the fields; projectSetup reads them after exec() has returned.
                Asetup.results = c.flags;
                (c.ok ? Asetup.BOK : Asetup.BCancel)->event();
            },
            [&] { form.frmButtonsAction(CMD_PROJECT_SETUP); });
        EXPECT_EQ(form.invalidSectors(), c.invalid);
        TReadGuard guard(project().getSectors());
        EXPECT_EQ(project().getSectors().getPreviews().maxind(), c.previewsDropped ? 0 : 1);
    }
}

// Commands that add data first show the default import transformation; cancel there ends
// them before anything else is asked or added.
TEST_F(ProjectCommands, NewDataStopsWhenTheTransformationIsCancelled) {
    TvxProjectMakerForm form(nullptr);
    // These are the six commands that begin with editSourceTransform. One script is given for one
    // dialog, since nothing else may open after Cancel.
    for (const int32_t command : {CMD_NEW_VERTICES, CMD_NEW_PICTURES, CMD_NEW_OUTLINE_AREA, CMD_NEW_TREES,
                                  CMD_NEW_BUILDINGS, CMD_NEW_ENVIRONMENTS}) {
        SCOPED_TRACE(command);
        form.startProject(START_NEW, "");
        uitest::answerModal<TvxPMSetupForm>([](TvxPMSetupForm& Asetup) { Asetup.BCancel->event(); },
                                            [&] { form.frmButtonsAction(command); });
        // For the pictures this is the telling check, as their file dialog would have come next.
        EXPECT_TRUE(m_files.requests.empty());
        EXPECT_FALSE(project().hasData());
    }
}

// Command 9 reads each chosen point file into a source of its own; the project, saved, holds
// it beside the sources it had, and the caption carries the unsaved mark at once. A cancelled
// dialog adds nothing; a file without points adds nothing and says why in an error message.
// The status entry that named the file read is empty again in every case.
TEST_F(ProjectCommands, NewVerticesAddTheFilesPoints) {
    // Three points in plain text make one source, not three, so the vertex count below is 1. The
    // second file has no numbers at all and serves as the one that yields nothing.
    const std::string points = m_dir.write("work/hill.xyz", "1100 2100 300\n1200 2100 310\n1150 2200 305\n");
    const std::string empty = m_dir.write("work/nothing.xyz", "no points here\n");
    struct TCase {
        const char* name;
        const std::string* file;
        bool ok;
        bool added;
    } cases[] = {
        {"points", &points, true, true},
        {"cancelled", &points, false, false},
        {"no points in the file", &empty, true, false},
    };
    const auto status = [](TvxProjectMakerForm& Aform) {
        return Aform.statbar->getEntry(STATUS_ACTIVITY)->text();
    };
    // Each of the three cases runs with the automatic sectors on and off, six runs in all, because
    // the unsaved mark and the empty status must not depend on whether a calculation follows.
    for (const bool automatic : {true, false})
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (automatic ? ", automatic sectors" : ", sectors on demand"));
            TvxProjectMakerForm form(nullptr);
            form.startProject(START_NEW, "");
            form.buttonsApp->trySetDown(CMD_AUTO_SECTORS, automatic);
            // The project is saved first, so the caption starts without the unsaved mark and a
            // mark seen later comes from the insert.
            saveProject(form, 7, m_dir.file("work/p.vxpm"));
            form.updateCommands();
            inTurn({transformOk, answer<TvxPMVertexNewForm>([&c](TvxPMVertexNewForm& Anew) {
                        Anew.CBformat->setCurrentIndex(0);
                        Anew.Ffile->SetFileName(*c.file);
                        (c.ok ? Anew.BOK : Anew.BCancel)->event();
                    })},
                   [&] {
                       // Set right before the command so that the error message of the unreadable
                       // file finds an answer; in the other cases it is not needed and is replaced
                       // below.
                       m_messages.answers = {mrCancel};
                       form.frmButtonsAction(CMD_NEW_VERTICES);
                   });
            ASSERT_EQ(project().getVertices().getVertexCount(), c.added ? 1 : 0);
            EXPECT_EQ(caption(form).find(", changed ]") != std::string::npos, c.added) << caption(form);
            // With automatic sectors the new points are worked in at once and nothing stays
            // invalid. On demand the mark stays, but just when points were added.
            EXPECT_EQ(form.invalidSectors(), c.added && !automatic);
            EXPECT_EQ(status(form), "");
            // OK with nothing added is the one combination that must explain itself. Cancel also
            // adds nothing but has to stay silent.
            const bool refused = c.ok && !c.added;
            ASSERT_EQ(m_messages.kinds, refused ? std::vector<int32_t>{1} : std::vector<int32_t>{});
            m_messages.kinds.clear();
            if (refused) {
                EXPECT_NE(m_messages.messages.back().find("nothing.xyz\" cannot be read"), std::string::npos)
                    << m_messages.messages.back();
            }
            if (!c.added) {
                m_messages.answers = {mrNo};
                continue;
            }
            // Sources are numbered from 1, so this is the one just added; the assertion above
            // makes sure that it exists.
            TvxPMVertexAbstract* source = project().getVertices().getVertex(1);
            EXPECT_NE(form.TVPV->root()->search(source->getId(), true), nullptr) << "the tree shows it";
            m_messages.answers.clear();
            form.frmButtonsAction(CMD_SAVE);
            const std::string saved = m_dir.file("work/p.vxpm");
            // The saved file is checked as XML on its own, so the test does not rest on the
            // project's reader. One entry in the container, named after the file, is what the
            // insert must have left there.
            EXPECT_EQ(test::xpath(saved, "count(/zvdatafile/project/container[@name='vertices']/d)"), "1")
                << test::readFile(saved);
            EXPECT_EQ(test::xpath(saved, "string(/zvdatafile/project/container[@name='vertices']/d/@name)"),
                      "hill.xyz");
            // Saving takes the unsaved mark away again, which shows that the mark followed the
            // state and was not just set by the insert.
            EXPECT_EQ(caption(form).find(", changed ]"), std::string::npos) << caption(form);
        }
}

// Inserts that add nothing say why in one error message, with the texts the process log got,
// and leave the status entry empty: height points and a picture in DHDN Gauss-Krueger zone 3
// for a project in ETRS89 UTM 32N with neither datum change set (refused for the
// transformation, never as files that do not fit their format), a GeoTIFF chosen as height
// points and a text file chosen as a picture.
TEST_F(ProjectCommands, InsertsThatAddNothingSayWhyAndEndTheStatus) {
    const std::string points = m_dir.write("work/hill_gk3.xyz", "3475000 5550000 300\n3475100 5550000 310\n"
                                                                "3475050 5550100 305\n");
    const std::string ortho = m_dir.file("work/ortho_gk3.png");
    test::runCommand("/usr/bin/convert -size 40x20 xc:gray PNG24:" + test::shellQuote(ortho));
    // The world file gives a pixel size of 5 and the centre of the upper left pixel. The picture's
    // edge therefore starts half a pixel away, at 3475000 and 5550100, and its 40 by 20 pixels
    // cover 200 by 100 units, the same ground as the points above.
    m_dir.write("work/ortho_gk3.pgw", "5\n0\n0\n-5\n3475002.5\n5550097.5\n");
    const std::string tiff = m_dir.file("work/terrain.tif");
    // The corners give a pixel size of 1: 40 units across 40 pixels and 20 units across 20. The
    // result is a proper raster file, so reading it as points fails for its form and not because
    // it is damaged.
    test::runCommand("gdal_translate -q -a_ullr 500000 5600020 500040 5600000 " + test::shellQuote(ortho) +
                     " " + test::shellQuote(tiff));
    const std::string text = m_dir.write("work/notes.txt", "not a picture\n");
    const std::string noOutline = m_dir.write("work/plain.txt", "no outline here\n");
    // The expected texts come from the same resources the program uses, so the test follows their
    // wording and checks which reasons appear.
    const std::string transformFailed = getErrorText(RESULT_TRANSFORM_FAILED);
    const std::string reasons[] = {resourceText(TEXT_TRANSFORM_NO_SOURCE_DATUM),
                                   resourceText(TEXT_TRANSFORM_NO_TARGET_HELMERT)};
    struct TCase {
        const char* name;
        bool gk3;        // the default transformation from DHDN GK3 without a datum change
        int32_t command; // CMD_NEW_VERTICES, CMD_NEW_PICTURES or CMD_NEW_OUTLINE_AREA
        std::string file;
        std::vector<std::string> said; // in the message, in this order
    } cases[] = {
        {"height points in GK3",
         true,
         CMD_NEW_VERTICES,
         points,
         {reasons[0], reasons[1], "hill_gk3.xyz\" cannot be read: " + transformFailed}},
        {"a picture in GK3",
         true,
         CMD_NEW_PICTURES,
         ortho,
         {reasons[0], reasons[1], "ortho_gk3.png\" cannot be read: " + transformFailed}},
        {"a GeoTIFF as height points", false, CMD_NEW_VERTICES, tiff, {"terrain.tif\" cannot be read"}},
        {"a text file as a picture", false, CMD_NEW_PICTURES, text, {"notes.txt"}},
        {"a text file without an outline as an outline area",
         false,
         CMD_NEW_OUTLINE_AREA,
         noOutline,
         {"plain.txt\" cannot be read: " + getErrorText(RESULT_NO_DATA)}},
    };
    TvxPMTransformDataServer& server = TvxPMTransformDataServer::global();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TvxProjectMakerForm form(nullptr);
        form.startProject(START_NEW, "");
        // The target is the same in all cases. The source below equals it unless gk3 is set, so
        // the files that fail without gk3 cannot fail for the transformation.
        project().setTargetSystem(server.getSystem("ETRS89 UTM32", 9, 0));
        {
            TvxPMTransform& source = project().getSourceDefTransform();
            TWriteGuard guard(source);
            source.setSourceSystem(server.getSystem(c.gk3 ? "DHDN GK3" : "ETRS89 UTM32", 9, 0));
        }
        m_messages.kinds.clear();
        m_messages.messages.clear();
        m_messages.answers = {mrCancel};
        // Points and outlines name their file in a form of their own, so their script fills it in.
        // Pictures use the file dialog, whose answer is prepared in m_files, and need just the
        // transformation's script.
        if (c.command == CMD_NEW_VERTICES) {
            inTurn({transformOk, answer<TvxPMVertexNewForm>([&c](TvxPMVertexNewForm& Anew) {
                        Anew.CBformat->setCurrentIndex(0);
                        Anew.Ffile->SetFileName(c.file);
                        Anew.BOK->event();
                    })},
                   [&] { form.frmButtonsAction(c.command); });
        } else if (c.command == CMD_NEW_OUTLINE_AREA) {
            inTurn({transformOk, answer<TvxPMOutlineNewForm>([&c](TvxPMOutlineNewForm& Anew) {
                        Anew.CBformat->setCurrentIndex(0);
                        Anew.Ffile->SetFileName(c.file);
                        Anew.BOK->event();
                    })},
                   [&] { form.frmButtonsAction(c.command); });
        } else {
            m_files.choose(c.file);
            inTurn({transformOk}, [&] { form.frmButtonsAction(c.command); });
        }
        // All three counts are checked whatever the command was, so data that landed in the wrong
        // place would show as well.
        EXPECT_EQ(project().getVertices().getVertexCount(), 0);
        EXPECT_EQ(pictures().getPictureCount(), 0);
        EXPECT_EQ(project().getAreas().getAreasCount(), 0);
        EXPECT_EQ(form.statbar->getEntry(STATUS_ACTIVITY)->text(), "");
        // One message, although the GK3 cases log several errors: insert() gathers them into a
        // single box.
        ASSERT_EQ(m_messages.kinds, std::vector<int32_t>{1}) << test::logText(*form.processLog());
        const std::string& message = m_messages.messages.front();
        size_t at = 0;
        for (const std::string& part : c.said) {
            // Each search starts where the part before was found, so the parts have to appear in
            // the order of the list. A part found nowhere after that point stops the test and
            // prints the message.
            at = message.find(part, at);
            ASSERT_NE(at, std::string::npos) << part << " in\n" << message;
        }
        // The text about a wrong form may appear for the GeoTIFF alone. In the GK3 cases the files
        // are well formed, and blaming their format would hide the transformation as the real
        // cause.
        EXPECT_EQ(message.find(getErrorText(RESULT_BAD_FORM)) != std::string::npos,
                  c.name == std::string("a GeoTIFF as height points"))
            << message;
        m_messages.answers = {mrNo};
    }
}

// Command 13 reads the chosen outline file and then shows the new area's properties; only OK
// there adds the area, with what was set in the dialog, and the caption carries the unsaved
// mark at once. A file without an outline says so in an error message.
TEST_F(ProjectCommands, NewOutlineAreaKeepsWhatItsDialogSet) {
    // Three corners without a repeated first point are enough for an outline here.
    const std::string ring = m_dir.write("work/ring.txt", "1100 2100\n1300 2100\n1200 2300\n");
    const std::string empty = m_dir.write("work/nothing.txt", "no numbers here\n");
    struct TCase {
        const char* name;
        const std::string* file;
        bool fileOk;
        // Three states are needed: OK, Cancel, and no property dialog at all. The last applies
        // when the file dialog was cancelled or the file gave no outline.
        std::optional<bool> propertiesOk; // none: no property dialog
        bool partial;                     // partial sectors ticked in the property dialog
        bool added;
    } cases[] = {
        {"OK", &ring, true, true, false, true},
        {"OK, partial sectors", &ring, true, true, true, true},
        {"properties cancelled", &ring, true, false, true, false},
        {"file dialog cancelled", &ring, false, std::nullopt, false, false},
        {"no outline in the file", &empty, true, std::nullopt, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TvxProjectMakerForm form(nullptr);
        form.startProject(START_NEW, "");
        form.buttonsApp->trySetDown(CMD_AUTO_SECTORS, false);
        saveProject(form, 7, m_dir.file("work/p.vxpm"));
        form.updateCommands();
        std::vector<std::function<void(QWidget&)>> scripts = {
            transformOk, answer<TvxPMOutlineNewForm>([&c](TvxPMOutlineNewForm& Anew) {
                Anew.CBformat->setCurrentIndex(0);
                Anew.Ffile->SetFileName(*c.file);
                (c.fileOk ? Anew.BOK : Anew.BCancel)->event();
            })};
        // The third script is added just when the property dialog is expected, as a script for a
        // window that does not come would belong to no step of the command.
        if (c.propertiesOk)
            scripts.push_back(answer<TvxPMOutlinePropertyForm>([&c](TvxPMOutlinePropertyForm& Aarea) {
                Aarea.CBRPPartial->setChecked(c.partial);
                (*c.propertiesOk ? Aarea.BOK : Aarea.BCancel)->event();
            }));
        // The addresses are compared: the case points at one of the two strings above, so this
        // tells which file it uses.
        const bool unread = c.file == &empty;
        m_messages.kinds.clear();
        if (unread)
            m_messages.answers = {mrOk};
        inTurn(scripts, [&] { form.frmButtonsAction(CMD_NEW_OUTLINE_AREA); });
        EXPECT_EQ(m_messages.kinds, unread ? std::vector<int32_t>{1} : std::vector<int32_t>{});
        ASSERT_EQ(areas().getAreasCount(), c.added ? 1 : 0);
        EXPECT_EQ(caption(form).find(", changed ]") != std::string::npos, c.added) << caption(form);
        // Cancelling the properties must leave the sectors valid too, even though the outline had
        // already been read from its file by then.
        EXPECT_EQ(form.invalidSectors(), c.added);
        if (!c.added) {
            m_messages.answers = {mrNo};
            continue;
        }
        EXPECT_NE(form.TVPV->root()->search(areas().getArea(1)->getId(), true), nullptr)
            << "the tree shows it";
        form.frmButtonsAction(CMD_SAVE);
        const std::string saved = m_dir.file("work/p.vxpm");
        const std::string area = "/zvdatafile/project/container[@name='areas']/d";
        EXPECT_EQ(test::xpath(saved, "count(" + area + ")"), "1") << test::readFile(saved);
        EXPECT_EQ(test::xpath(saved, "string(" + area + "/@name)"), "ring.txt");
        // The stored attribute is the opposite of the box: with partial sectors ticked, complete
        // is "false". Both values are tried, so a setting that never reached the area would show
        // in one of the two rows.
        EXPECT_EQ(test::xpath(saved, "string(" + area + "/@complete)"), c.partial ? "false" : "true");
        EXPECT_EQ(caption(form).find(", changed ]"), std::string::npos) << caption(form);
    }
}

// Command 10 adds the chosen pictures in the dialog's order after the transformation was
// confirmed.
TEST_F(ProjectCommands, NewPicturesComeInTheDialogsOrder) {
    const std::string png = m_dir.file("grey.png");
    test::runCommand("/usr/bin/convert -size 40x20 xc:gray PNG24:" + test::shellQuote(png));
    test::runCommand("gdal_translate -q -a_ullr 500000 5600020 500040 5600000 " + test::shellQuote(png) +
                     " " + test::shellQuote(m_dir.file("work/east.tif")));
    // The two pictures differ in their place alone: this one spans 499900 to 499940, the other
    // 500000 to 500040, so they do not overlap.
    test::runCommand("gdal_translate -q -a_ullr 499900 5600020 499940 5600000 " + test::shellQuote(png) +
                     " " + test::shellQuote(m_dir.file("work/west.tif")));
    TvxProjectMakerForm form(nullptr);
    form.startProject(START_NEW, "");
    form.buttonsApp->trySetDown(CMD_AUTO_SECTORS, false);
    // West is listed before east, against the alphabet, so a command that sorted the names would
    // fail the checks on the order.
    m_files.files = std::vector<std::string>{m_dir.file("work/west.tif"), m_dir.file("work/east.tif")};
    inTurn({transformOk}, [&] { form.frmButtonsAction(CMD_NEW_PICTURES); });
    ASSERT_EQ(m_files.requests.size(), 1u);
    EXPECT_NE(m_files.requests[0].filter.find(TvxPMPictureNew::getExtanders()), std::string::npos);
    // The log is printed when a picture is missing, as the reason for a refused file is found
    // there.
    ASSERT_EQ(pictures().getPictureCount(), 2) << test::logText(*form.processLog());
    EXPECT_EQ(pictures().getPicture(1)->getName(), "west.tif");
    EXPECT_EQ(pictures().getPicture(2)->getName(), "east.tif");
    EXPECT_TRUE(form.invalidSectors());
    const TTreeViewEntry* west = form.TVPV->root()->search(pictures().getPicture(1)->getId(), true);
    ASSERT_NE(west, nullptr) << "the tree shows the new pictures";
    EXPECT_EQ(west->tag, PT_PICTURE);
    form.updateCommands();
    EXPECT_NE(caption(form).find(", changed ]"), std::string::npos);
    m_messages.answers = {mrNo};
}

// Commands 11 and 12: a rectangle area over the sectors (local extent plus the zero point)
// or over the selection, named after it; cancel in the area dialog adds nothing.
TEST_F(ProjectCommands, RectangleAreasCoverTheSectorsOrTheSelection) {
    TvxProjectMakerForm form(nullptr);
    form.startProject(START_NEW, "");
    const TGUID siteId = addSite(form);
    TFloat2d smin{}, smax{};
    {
        TReadGuard guard(project().getSectors());
        // Taken from the sectors themselves, relative to the zero point, because the cut sectors
        // need not end exactly at the site's edges.
        ASSERT_TRUE(project().getSectors().getMinMax(smin, smax));
    }
    const TFloat3d zero = *project().getZero();
    ASSERT_GT(zero.x, 0) << "the zero point is added to the sectors' extent";
    // The two scripts are shared by the rows of the table, and a row without one expects that no
    // dialog opens at all.
    const auto ok =
        answer<TvxPMRectanglePropertyForm>([](TvxPMRectanglePropertyForm& Aarea) { Aarea.BOK->event(); });
    const auto cancel =
        answer<TvxPMRectanglePropertyForm>([](TvxPMRectanglePropertyForm& Aarea) { Aarea.BCancel->event(); });
    struct TCase {
        const char* name;
        int32_t command;
        bool selected;
        std::optional<std::function<void(QWidget&)>> script; // none: no dialog
        const char* areaName;                                // null: nothing added
        // The sectors' row expects the local extent plus the zero point. The selection's row
        // expects the site's own corners unchanged, so adding the zero point there by mistake
        // would give 2100 instead of 1100.
        TFloat2d gmin, gmax;
    } cases[] = {
        {"sectors, cancel", CMD_NEW_SECTORS_AREA, false, cancel, nullptr, {}, {}},
        {"sectors", CMD_NEW_SECTORS_AREA, false, ok, "Sector extent",
         makeFloat2d(smin.x + zero.x, smin.y + zero.y), makeFloat2d(smax.x + zero.x, smax.y + zero.y)},
        {"selection", CMD_NEW_SELECTION_AREA, true, ok, "Extent of site", makeFloat2d(1100, 2100),
         makeFloat2d(1600, 2350)},
        {"selection, cancel", CMD_NEW_SELECTION_AREA, true, cancel, nullptr, {}, {}},
        {"nothing selected", CMD_NEW_SELECTION_AREA, false, std::nullopt, nullptr, {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        select(form, c.selected ? &siteId : nullptr);
        // The window and its project serve all rows, so areas add up from row to row and the count
        // is compared with the one just before the command.
        const int32_t before = areas().getAreasCount();
        if (c.script)
            inTurn({*c.script}, [&] { form.frmButtonsAction(c.command); });
        else
            form.frmButtonsAction(c.command);
        if (!c.areaName) {
            EXPECT_EQ(areas().getAreasCount(), before);
            continue;
        }
        ASSERT_EQ(areas().getAreasCount(), before + 1);
        // The new area is the last one and numbering starts at 1, so its number is the old count
        // plus one.
        const auto* added = dynamic_cast<const TvxPMAreaRectangle*>(areas().getArea(before + 1));
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->getName(), c.areaName);
        EXPECT_NEAR(added->getGmin().x, c.gmin.x, 1e-3);
        EXPECT_NEAR(added->getGmin().y, c.gmin.y, 1e-3);
        EXPECT_NEAR(added->getGmax().x, c.gmax.x, 1e-3);
        EXPECT_NEAR(added->getGmax().y, c.gmax.y, 1e-3);
        EXPECT_NE(form.TVPV->root()->search(added->getId(), true), nullptr) << "the tree shows it";
    }
    m_messages.answers = {mrNo};
}

// Command 14 adds a drawn source to the selected group, to the group of the selected source,
// or else to a new group named in the input dialog; cancelled there, nothing is added.
TEST_F(ProjectCommands, NewTreesGoToTheTargetGroup) {
    struct TCase {
        const char* name;
        int32_t selected; // 0: none, else the entry type
        // The outer optional says whether the input dialog is expected, the inner one what it
        // answers: a name, or nothing when it is cancelled.
        std::optional<std::optional<std::string>> input;
        int32_t parkSources;
        int32_t groups;
    } cases[] = {
        {"group", PT_TREESGROUP, std::nullopt, 2, 1},
        {"source", PT_TREESSOURCE, std::nullopt, 2, 1},
        {"nothing, named", 0, std::optional<std::string>("wood"), 1, 2},
        {"nothing, cancelled", 0, std::optional<std::string>(), 1, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TvxProjectMakerForm form(nullptr);
        form.startProject(START_NEW, "");
        TvxPMTreesGroup* park =
            trees().getTreesGroup(trees().addTreesGroup(std::make_unique<TvxPMTreesGroup>("park")));
        {
            // A dialog that is not shown builds the first source, "alley", so park starts with
            // one. The 2 expected in the first two rows is this one plus the new one.
            TvxPMTreesNewForm drawn(nullptr);
            drawn.CBformat->setCurrentIndex(3);
            drawn.Sname->setText("alley");
            drawn.generateNewTrees(*park);
        }
        // The group comes first and its source second, matching the index chosen from the entry
        // type in the next line.
        const TGUID ids[] = {park->getId(), park->getTrees(1)->getId()};
        select(form, c.selected == 0 ? nullptr : &ids[c.selected == PT_TREESGROUP ? 0 : 1]);
        m_messages.prompts.clear();
        if (c.input)
            m_messages.inputs = {*c.input};
        inTurn({transformOk, answer<TvxPMTreesNewForm>([](TvxPMTreesNewForm& Anew) {
                    Anew.CBformat->setCurrentIndex(3);
                    Anew.Sname->setText("drawn");
                    Anew.BOK->event();
                })},
               [&] { form.frmButtonsAction(CMD_NEW_TREES); });
        EXPECT_EQ(park->getTreesCount(), c.parkSources);
        ASSERT_EQ(trees().getTreesGroupCount(), c.groups);
        // The prompt must appear exactly when nothing suitable was selected. With a group or a
        // source selected the command has a target and asks nothing.
        EXPECT_EQ(m_messages.prompts,
                  c.input ? std::vector<std::string>{resourceText(TEXT_MAIN_TREES_GROUP_PROMPT)}
                          : std::vector<std::string>{});
        // An answer left over would mean that the input dialog never came.
        EXPECT_TRUE(m_messages.inputs.empty());
        TvxPMTreesGroup* target = c.groups == 2 ? trees().getTreesGroup(2) : park;
        if (c.groups == 2) {
            EXPECT_EQ(target->name(), "wood");
            ASSERT_EQ(target->getTreesCount(), 1);
        }
        // The row with the cancelled input added nothing, so it has no new source to look for in
        // the tree.
        if (c.groups == 2 || c.parkSources == 2) {
            const TTreeViewEntry* group = form.TVPV->root()->search(target->getId(), true);
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(group->childCount(), target->getTreesCount()) << "the tree shows the new source";
        }
        m_messages.answers = {mrNo};
    }
}

// Command 15 adds a drawn list to the selected group, the group holding the selected list or
// the list of the selected building, or else to the root group.
TEST_F(ProjectCommands, NewBuildingsGoToTheTargetGroup) {
    struct TCase {
        const char* name;
        int32_t selected; // 0: none
        bool intoEast;
    } cases[] = {
        {"group", PT_BUILDINGSGROUP, true},
        {"list", PT_BUILDINGSLIST, true},
        {"building", PT_BUILDING, true},
        {"nothing", 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TvxProjectMakerForm form(nullptr);
        form.startProject(START_NEW, "");
        TvxPMBuildingsGroup& root = buildingsRoot();
        auto group = std::make_unique<TvxPMBuildingsGroup>(&root, "east");
        // The reference is taken before the move below gives the group to the root; the object
        // itself stays where it is, so the reference remains good. The list "street" is handled
        // the same way.
        TvxPMBuildingsGroup& east = *group;
        root.addBuildings(std::move(group));
        auto list = std::make_unique<TvxPMBuildingsPolyConstruct>(&east, "street");
        TvxPMBuildingsPolyConstruct& street = *list;
        east.addBuildings(std::move(list));
        auto line = std::make_unique<TDBPolygon3d>(street.getPolygons().points(), false);
        // The first corner is repeated at the end, which closes the ring: (0, 0), (10, 0), (10,
        // 10) and back to (0, 0), all at height 3.
        for (const TFloat2d& p :
             {makeFloat2d(0, 0), makeFloat2d(10, 0), makeFloat2d(10, 10), makeFloat2d(0, 0)})
            line->add(p.x, p.y, 3.0, 0);
        auto building = std::make_unique<TvxPMPolyBuilding>(&street, "house");
        building->ground().add(street.addPoly(std::move(line)));
        const TGUID houseId = street.addBuilding(std::move(building))->getId();
        // Group, list and building lie one inside the other, so the three ids let each row select
        // another level while the expected target remains the group "east".
        const TGUID ids[] = {east.getId(), street.getId(), houseId};
        const TGUID* chosen = nullptr;
        if (c.selected != 0)
            chosen = &ids[c.selected == PT_BUILDINGSGROUP ? 0 : c.selected == PT_BUILDINGSLIST ? 1 : 2];
        select(form, chosen);
        inTurn({transformOk, answer<TvxPMBuildingsNewForm>([](TvxPMBuildingsNewForm& Anew) {
                    Anew.CBformat->setCurrentIndex(2);
                    Anew.Sname->setText("drawn");
                    Anew.BOK->event();
                })},
               [&] { form.frmButtonsAction(CMD_NEW_BUILDINGS); });
        // Both groups start with one member: east holds street and root holds east. The new list
        // raises exactly one of them to 2, and checking both shows that it was not added twice.
        EXPECT_EQ(east.getBuildingsCount(), c.intoEast ? 2 : 1);
        EXPECT_EQ(root.getBuildingsCount(), c.intoEast ? 1 : 2);
        TvxPMBuildingsGroup& target = c.intoEast ? east : root;
        // New lists go to the end, so the last one must be the drawn one.
        EXPECT_EQ(target.getBuildings(target.getBuildingsCount())->getName(), "drawn");
        const TTreeViewEntry* added =
            form.TVPV->root()->search(target.getBuildings(target.getBuildingsCount())->getId(), true);
        ASSERT_NE(added, nullptr) << "the tree shows the new list";
        EXPECT_EQ(added->tag, PT_BUILDINGSLIST);
        m_messages.answers = {mrNo};
    }
}

// Command 20 adds a user group below the selected group, the group of the selected
// environment, or else the root; the tree follows the project after either answer.
TEST_F(ProjectCommands, NewEnvironmentsGoBelowTheTargetGroup) {
    struct TCase {
        const char* name;
        int32_t selected; // 0: none
        bool ok;
        bool intoTown;
    } cases[] = {
        {"group", PT_ENVIRONMENTGROUP, true, true},
        {"environment", PT_ENVIRONMENT, true, true},
        {"nothing", 0, true, false},
        {"cancelled", PT_ENVIRONMENTGROUP, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TvxProjectMakerForm form(nullptr);
        form.startProject(START_NEW, "");
        auto& environments = dynamic_cast<TvxPMEnvironments&>(project().getEnvironments());
        TvxPMEnvironmentGroup& root = environments.getRoot();
        auto group = std::make_unique<TvxPMEnvironmentGroup>(&root, "town");
        TvxPMEnvironmentGroup& town = *group;
        environments.addEnvironment(std::move(group));
        auto leaf = std::make_unique<test::TTestLeaf>("meadow");
        // The owner is set before the leaf is added, and that places it below town; town therefore
        // starts with one member.
        leaf->setOwner(&town);
        const TGUID leafId = leaf->getId();
        environments.addEnvironment(std::move(leaf));
        const TGUID ids[] = {town.getId(), leafId};
        select(form, c.selected == 0 ? nullptr : &ids[c.selected == PT_ENVIRONMENTGROUP ? 0 : 1]);
        // Added behind the tree's back: only the command's update shows it.
        auto late = std::make_unique<TvxPMEnvironmentGroup>(&root, "late");
        const TGUID lateId = late->getId();
        environments.addEnvironment(std::move(late));
        ASSERT_EQ(form.TVPV->root()->search(lateId, true), nullptr);
        inTurn({transformOk, answer<TvxPMEnvironmentNewForm>([&c](TvxPMEnvironmentNewForm& Anew) {
                    // The index is taken from the dialog's own list of formats, so the test does
                    // not depend on where the entry stands in the box.
                    Anew.CBformat->setCurrentIndex(Anew.formats()[0].itemindex);
                    Anew.Sname->setText("quarter");
                    (c.ok ? Anew.BOK : Anew.BCancel)->event();
                })},
               [&] { form.frmButtonsAction(CMD_NEW_ENVIRONMENTS); });
        EXPECT_EQ(town.getEnvironmentCount(), c.intoTown ? 2 : 1);
        // The root starts with two members, town and late. It reaches 3 just when the dialog was
        // confirmed with nothing selected; after Cancel it stays at 2.
        EXPECT_EQ(root.getEnvironmentCount(), c.ok && !c.intoTown ? 3 : 2);
        // Checked after Cancel as well, since the command updates the tree in both cases.
        EXPECT_NE(form.TVPV->root()->search(lateId, true), nullptr);
        m_messages.answers = {mrNo};
    }
}

// Command 32 shows the sectors' four totals in one message that only informs.
TEST_F(ProjectCommands, SectorStatisticsShowTheFourTotals) {
    TvxProjectMakerForm form(nullptr);
    form.startProject(START_NEW, "");
    addSite(form);
    int32_t count = 0;
    int64_t cells = 0, triangles = 0, points = 0;
    {
        // The expected numbers are read from the sectors directly and not through sectorTotals(),
        // so a mix-up of the four values in the command would show.
        TReadGuard guard(project().getSectors());
        project().getSectors().getSectorInfo(count, cells, triangles, points);
    }
    // With no sectors the totals could all be zero, and swapped values would go unnoticed.
    ASSERT_GT(count, 0);
    m_messages.answers = {mrOk};
    form.frmButtonsAction(CMD_SECTOR_STATISTICS);
    EXPECT_EQ(m_messages.kinds, std::vector<int32_t>{2});
    EXPECT_EQ(m_messages.messages, std::vector<std::string>{"Sectors: " + std::to_string(count) +
                                                            ", cells: " + std::to_string(cells) +
                                                            ", triangles: " + std::to_string(triangles) +
                                                            ", grid points: " + std::to_string(points)});
    m_messages.answers = {mrNo};
}

// Command 1: after the question about unsaved changes the last project is recorded, the
// chosen folder becomes the work folder and the project last used there is opened (a new
// one where none is recorded).
TEST_F(ProjectCommands, AWorkFolderOpensItsLastProject) {
    {
        // This window is closed at the end of the block, before the record of the last project is
        // written by hand below, so closing it cannot overwrite that record.
        TvxProjectMakerForm form(nullptr);
        form.startProject(START_NEW, "");
        saveProject(form, 42, m_dir.file("recorded/b.vxpm"));
    }
    test::writeText(m_dir.file("recorded/" + std::string(LAST_PROJECT_FILENAME)),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VireoModel><applications>"
                    "<app name=\"VireoModel\" lastproject=\"b.vxpm\"/></applications></VireoModel>");
    fs::create_directories(m_dir.file("empty"));
    struct TCase {
        const char* name;
        bool changed;
        std::vector<int32_t> answers;
        const char* folder; // null: the folder dialog is cancelled
        bool asked;
        // The value tells which project is open at the end: 42 is the recorded one, 7 the saved
        // one left alone, and 8 the same one with its unsaved change.
        std::optional<int32_t> alpha; // none: a new project
        const char* workFolder;
    } cases[] = {
        {"recorded", false, {}, "recorded", true, 42, "recorded"},
        {"none recorded", false, {}, "empty", true, std::nullopt, "empty"},
        {"cancelled", false, {}, nullptr, true, 7, "work"},
        {"changes, cancel", true, {mrCancel}, "recorded", false, 8, "work"},
        {"changes, no", true, {mrNo}, "recorded", true, 42, "recorded"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        setWorkDirectory("projectBuilder", m_dir.file("work") + "/");
        TvxProjectMakerForm form(nullptr);
        form.startProject(START_NEW, "");
        saveProject(form, 7, m_dir.file("work/a.vxpm"));
        // An existing record is removed, so the one looked for at the end must come from this
        // command.
        fs::remove(m_dir.file("work/" + std::string(LAST_PROJECT_FILENAME)));
        if (c.changed)
            change();
        m_files.folder = c.folder ? std::optional<std::string>(m_dir.file(c.folder) + "/") : std::nullopt;
        m_files.foldersAsked = 0;
        m_messages.answers.assign(c.answers.begin(), c.answers.end());
        form.frmButtonsAction(CMD_WORK_FOLDER);
        // Cancel in the question about unsaved changes ends the command before the folder dialog,
        // so that row expects no request for a folder.
        EXPECT_EQ(m_files.foldersAsked, c.asked ? 1 : 0);
        EXPECT_TRUE(sameFolder(fs::current_path(), m_dir.file(c.workFolder)));
        EXPECT_EQ(project().getNew(), !c.alpha);
        if (c.alpha) {
            EXPECT_EQ(project().getAlpha(), *c.alpha);
        }
        // This includes the row where the folder dialog is cancelled, as the project is recorded
        // before the folder is asked for. After Cancel to the question nothing is recorded, and so
        // nothing is checked.
        if (c.asked) {
            const std::string last = m_dir.file("work/" + std::string(LAST_PROJECT_FILENAME));
            EXPECT_NE(test::xpath(last, "string(//app[@name='VireoModel']/@lastproject)").find("a.vxpm"),
                      std::string::npos)
                << "the project left is recorded in its folder";
        }
        m_messages.answers = {mrNo};
    }
}

// Command 19 is the menu's rules editor; command 33 the About window.
TEST_F(ProjectCommands, RulesEditorAndAboutWindow) {
    TvxProjectMakerForm form(nullptr);
    std::vector<int32_t> fired;
    // The menu's handler is replaced by one that notes the command, so the rules editor itself
    // does not open and the test sees which menu entry the button leads to.
    form.menubar->onMenuclick = [&fired](const void*, int32_t Acommand, TMenuBarViewEntry*) {
        fired.push_back(Acommand);
    };
    form.buttonsApp->event(CMD_RULES_EDITOR);
    EXPECT_EQ(fired, std::vector<int32_t>{MENU_ENVIRONMENT_RULES});
    bool shown = false;
    uitest::answerModal<TAboutForm>(
        [&shown](TAboutForm& Aabout) {
            // The modal state is read while the window is open, since it can no longer be asked
            // afterwards; the flag also stays false if the window never came.
            shown = Aabout.isModal();
            Aabout.done(0);
        },
        [&] { form.frmButtonsAction(CMD_ABOUT); });
    EXPECT_TRUE(shown);
}

} // namespace
