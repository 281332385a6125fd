/*
 * Drives the project set-up dialog through its rows, buttons and modal runs, and checks what
 * reaches the project, the resource manager and the saved file. Most tests seed a project with
 * known values, fill a form with setParameters, change rows, and read back with makeParameters,
 * comparing both the stored values and the bits in results. A scripted dialog service stands in
 * for message, file and folder dialogs, so a test sets the answers before it presses a button and
 * looks at the recorded requests afterwards. The resource and sector grid tests also cancel the
 * form, because those two act at once. The last tests compare a saved and reloaded project with
 * PROJ and press F4 against real folder dialogs.
 */
#include "app/forms/dialogs/UvxPMProjectSetupForm.h"

#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "RecordingProcessLog.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "geodesy/transform/UTransformer.h"
#include "geodesy/transform/UvxPMTransformDataServer.h"
#include "pictures/UvxPMPictures.h"
#include "project/UvxPMSectors.h"
#include "project/UvxPMTransform.h"
#include "project/forms/UvxPMFormControls.h"
#include "project/forms/UvxPMGridPropertyForm.h"
#include "resources/UApplication.h"
#include "resources/UResforgeInventory.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UButtonOwn.h"
#include "ui/UPages.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <functional>
#include <numbers>
#include <unistd.h>

using namespace vx;

namespace {

// Source of the systems and Helmert sets given to the projects. What it returns is held by the
// project as a pointer, and several tests compare that pointer before and after the dialog, not
// just the values behind it.
TvxPMTransformDataServer& server() {
    return TvxPMTransformDataServer::global();
}

// A project that may not be carried into another coordinate system.
class TFixedProject : public TvxPMProject {
public:
    // This answer alone makes the difference to an ordinary project: the same seed is used for
    // both, so rows that vanish in the form do so because of it.
    bool getAllowTransform() const override { return false; }
};

// The resource manager's reports recorded for one scope.
struct TResourceLogScope {
    test::TRecordingProcessLog log;
    // Members are initialised before the constructor's body runs, so the earlier log is read
    // before the recording one takes its place. The destructor's body puts it back while log still
    // exists, since members are destroyed after that body.
    TProcessLogInterface* previous = resourceProcessLog();
    TResourceLogScope() { application().processLog = &log; }
    ~TResourceLogScope() { application().processLog = previous; }
};

// Records the questions and file requests and answers them as the test set up.
class TScriptedDialogs final : public TDialogServiceInterface, public TCommonDialogServiceInterface {
public:
    // One entry for each question, as the kind's number, a colon and the message, so that a test
    // can check both with one string comparison.
    std::vector<std::string> m_asked;
    int32_t m_answer = mrYes;
    // Shared by both path dialogs: a file request leaves its filter here, a folder request the
    // folder it was to start in. Tests look at the last entry, which belongs to the latest dialog.
    std::vector<std::string> m_starts;
    bool m_ok = true;
    std::string m_chosen;

    int32_t showMessageDialog(QWidget*, const std::string& Amessage, int32_t Akind, int32_t) override {
        m_asked.push_back(std::to_string(Akind) + ":" + Amessage);
        return m_answer;
    }
    bool inputQueryDialog(QWidget*, const std::string&, const std::string&, std::string&) override {
        // A text request would be a change in the dialog's behaviour, so it fails the running test
        // and answers as if cancelled.
        ADD_FAILURE() << "no text request expected";
        return false;
    }
    bool fileDialog(QWidget*, const TFileDialogRequest& Arequest, std::vector<std::string>& Afiles) override {
        m_starts.push_back(Arequest.filter);
        // The chosen file is handed over even when m_ok is false. A form that looked at the list
        // and not at the return value would therefore act on a cancelled dialog, and the test
        // would see it.
        Afiles = {m_chosen};
        return m_ok;
    }
    bool folderDialog(QWidget*, const std::string&, std::string& Afolder) override {
        // The folder passed in is recorded before it is overwritten, as the same parameter carries
        // the start folder in and the choice out.
        m_starts.push_back(Afolder);
        Afolder = m_chosen;
        return m_ok;
    }
    bool colorDialog(QWidget*, TColor&, TCustomColors&) override { return false; }
};

// The scripted service is declared before the two scopes that install it. Members are destroyed in
// reverse order, so both scopes end while the object they point to still exists.
class ProjectSetupFormTest : public test::TDialogTest {
protected:
    TScriptedDialogs m_dialogs;
    uitest::TScopedDialogService m_scopedQuestions{&m_dialogs};
    uitest::TScopedCommonDialogService m_scopedFiles{&m_dialogs};

    ProjectSetupFormTest() { seed(*m_project); }

    // A project whose settings all differ from the defaults, in a target system the
    // catalogue offers, with its own Helmert set in milli-degrees.
    static void seed(TvxPMProject& Aproject) {
        // Locks are taken from the outside in: the project first, then its resource manager, then
        // its sectors. All three are held to the end of the function, so callers must not hold
        // them in another order, and a test that seeds further takes its own guard after this one
        // is gone.
        TWriteGuard guard(Aproject);
        Aproject.setTargetSystem(server().getSystem("DHDN GK3", 9.0, 0.0));
        // The arguments run as mode, three shifts, three rotations, scale and the inverse flag.
        // The shift 598.1 differs from the 612.4 of the preset used further down, so a stored
        // 612.4 proves that the preset's values replaced these.
        Aproject.setTargetHelmert(
            server().getHelmert(HELMERT_ROTATE_FIRST | HELMERT_COORDINATE_FRAME | HELMERT_MILLIDEGREES, 598.1,
                                73.7, 418.2, 0.125, -0.0625, 0.5, 6.7, true));
        Aproject.setTrnsprnt(true);
        Aproject.setColtrs(0x123456);
        Aproject.setColtrstol(12);
        Aproject.setEnvgrid(true);
        Aproject.setColdef(0x00FF00);
        Aproject.setColdgm(0x808080);
        Aproject.setAlphablend(true);
        Aproject.setAlpha(100);
        Aproject.setDefalpha(200);
        Aproject.setOversampling(true);
        Aproject.setOptimize(PROJECT_OPTIMIZE_MESH);
        // Tests build on this exact number: one changes it to 0.1250001 to see that a tiny
        // difference counts, another deletes its last two digits and types 75 to get 0.175.
        Aproject.setOptimizeDeviation(0.125);
        Aproject.setHeighterMode(1);
        Aproject.setIdwR(25.5);
        Aproject.setIdwP(3);
        TvxPMProjectResourceManager& resman = Aproject.getResman();
        TWriteGuard resources(resman);
        resman.setInfo("Harbour line");
        resman.setRid("HARBOUR");
        resman.getWriter().setPath("out/");
        resman.getWriter().setFilename("harbour.res");
        resman.getWriter().setPart(2);
        resman.getWriter().setMaxpart(3);
        TvxPMSectors& sectors = Aproject.getSectors();
        TWriteGuard locked(sectors);
        sectors.setAutozero(false);
        // The fractions .125, .25 and .5 are exact in binary, so comparing a coordinate with ==
        // after a round trip does not fail through rounding.
        sectors.setZero(makeFloat3d(3500000.125, 5500000.25, 100.5));
    }

    // Shows Aproject, lets Aedit change the rows, ends the modal run with OK and writes the
    // rows back.
    static void throughOk(TvxPMProjectSetupForm& Aform, TvxPMProject& Aproject,
                          const std::function<void(TvxPMProjectSetupForm&)>& Aedit = {}) {
        // The order is that of the program: fill the rows, let them change, end the modal run with
        // OK, then write back. results is complete only after makeParameters, so callers check it
        // after this helper.
        Aform.setParameters(Aproject);
        if (Aedit) {
            Aedit(Aform);
            // The edits set rows from code, so the change notice is given here by hand, once for
            // the whole group. What depends on it, such as the rows a preset hides, is up to date
            // before OK.
            Aform.frmChangedData();
        }
        int32_t result = 0;
        // The first function presses OK inside the running dialog, the second starts the run. exec
        // blocks until the dialog ends, which is why the answer has to be handed over beforehand.
        uitest::answerModal<TvxPMProjectSetupForm>([](TvxPMProjectSetupForm& Ashown) { Ashown.BOK->event(); },
                                                   [&] { result = Aform.exec(); });
        // A failed ASSERT leaves this helper but not the test that called it. The caller then goes
        // on with a project that makeParameters has not touched, so look at this failure first
        // when several are reported.
        ASSERT_EQ(result, DIALOG_OK);
        Aform.makeParameters(Aproject);
    }
    static void choose(TvxPMProjectSetupForm& Aform, int32_t Arow, int32_t Achoice) {
        Aform.row(Arow)->setDataChoice(Achoice, true);
    }
    static void choosePlanSystem(TvxPMProjectSetupForm& Aform, const std::string& Aname) {
        // The row lists the catalogue's display texts, not the system names, so the name is
        // translated before it is looked up.
        const TGeoKoordsServer* koords = TGeoKoordsServer::getGeoKoordsServer();
        Aform.row(PS_ROW_PLANSYSTEM)->setDataChoiceText(koords->getPlanSystemInfo(Aname));
        // Reading the choice back catches a name the list does not offer, which would otherwise
        // show up later as a puzzling wrong default. Only after that is the form told of the
        // change, so that it can fetch the new system's defaults and presets.
        ASSERT_EQ(Aform.row(PS_ROW_PLANSYSTEM)->getDataChoiceText(), koords->getPlanSystemInfo(Aname))
            << Aname;
        Aform.frmChangedData();
    }
    static std::vector<std::string> presets(TvxPMProjectSetupForm& Aform) {
        return Aform.row(PS_ROW_PRESET)->getChoiceList();
    }

    // A resource file with an inventory whose information text is Ainfo.
    std::string writeResourceFile(const std::string& Aname, const std::string& Ainfo) {
        // The information text goes into the inventory and not into the file name, because the
        // form's list shows both, as in "First set (first.res)". The entry is written to the file
        // and also registered in the inventory before the inventory itself is written.
        const std::string file = m_dir.file(Aname);
        TResourceWrite writer;
        writer.newFile(file, 0, 0);
        TResforgeInventory inventory;
        inventory.newInventory(Aname, Ainfo);
        // EXPECT is used and not ASSERT, because ASSERT returns without a value and so does not
        // compile in a function that returns a string.
        EXPECT_EQ(writer.write("ENTRY", "data", 4, RES_TYPE_NTV2TABLE, 0, false), 0);
        inventory.addEntry("ENTRY", "Entry", RES_TYPE_NTV2TABLE);
        EXPECT_EQ(inventory.write(writer, TEncodingEncoder::getDefaultEncoding()), 0);
        return file;
    }
};

TEST_F(ProjectSetupFormTest, AnUntouchedOkChangesNothing) {
    struct TCase {
        const char* name;
        std::function<void(TvxPMProject&)> seed;
        // Expected length of the plan system list: the 17 systems the catalogue offers as targets,
        // or 18 when the project's own system is not among them and gets an extra line.
        size_t systems;
    } cases[] = {
        {"own Helmert set", [](TvxPMProject&) {}, 17},
        {"no Helmert set", [](TvxPMProject& Aproject) { Aproject.setTargetHelmert(nullptr); }, 17},
        {"preset",
         [](TvxPMProject& Aproject) {
             // A preset is a case of its own because the form has to recognise it by name and must
             // not turn it into own parameters with the same numbers.
             THelmert preset;
             preset.loadPreset("DHDN-WGS84 East");
             Aproject.setTargetHelmert(server().getHelmert(preset, false));
         },
         17},
        // The catalogue does not offer it: it is shown as a line of its own and kept.
        {"unoffered system",
         [](TvxPMProject& Aproject) {
             Aproject.setTargetSystem(server().getSystem("Lunar Grid 7", 1.25, 0.5));
         },
         18},
        // A power the list does not offer (a file without one reads 0) is kept too.
        {"unoffered power", [](TvxPMProject& Aproject) { Aproject.setIdwP(0); }, 17},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto project = std::make_unique<TvxPMProject>();
        seed(*project);
        {
            TWriteGuard guard(*project);
            c.seed(*project);
        }
        // Saving clears the changed flag that the seeding set. Without it the check at the end of
        // the loop could not tell the dialog's doing from the seed's.
        ASSERT_TRUE(project->save(m_dir.file("untouched.vxpm")));
        ASSERT_FALSE(project->getChanged());
        // The pointers are kept, not copies of the values. A form that replaced a set by another
        // object with equal numbers would pass a comparison of values but fail this one.
        TvxPMSystem* system = project->getTargetSystem();
        TvxPMHelmert* helmert = project->getTargetHelmert();
        const int32_t idwP = project->getIdwP();
        // A null manager makes the form use the program's resource manager.
        TvxPMProjectSetupForm form(nullptr, nullptr);
        throughOk(form, *project);
        EXPECT_EQ(form.results, 0);
        EXPECT_EQ(form.row(PS_ROW_PLANSYSTEM)->getChoiceList().size(), c.systems);
        EXPECT_EQ(project->getTargetSystem(), system);
        EXPECT_EQ(project->getTargetHelmert(), helmert);
        EXPECT_EQ(project->getIdwP(), idwP);
        EXPECT_FALSE(project->getChanged());
        // The resource manager keeps a changed flag of its own for information text, identity and
        // output names, so it is checked apart from the project's.
        EXPECT_FALSE(project->getResman().getChanged());
    }
}

// Each case starts from a fresh project and form, changes one setting and expects exactly one bit,
// so a change that also set a second bit would fail as surely as one that set none.
TEST_F(ProjectSetupFormTest, EveryRowChangeSetsItsBit) {
    using P = TvxPMProject;
    struct TCase {
        int32_t row;
        std::function<void(TvxPMProjectSetupForm&)> edit;
        // Written as plain numbers and not as the PROJECT_SETUP_ constants, so renumbering a
        // constant in the header shows up here. For example 4 is expected for a generation row and
        // 128 for the target system or its Helmert set.
        int32_t bit;
        // A bit alone would not prove that the value arrived, so each case also looks into the
        // project for it.
        std::function<bool(const P&)> stored;
    } cases[] = {
        {PS_ROW_AUTOZERO, [](auto& Aform) { Aform.row(PS_ROW_AUTOZERO)->setDataBool(true); }, 1,
         [](const P& Ap) { return Ap.getSectors().getAutozero(); }},
        {PS_ROW_ZERO_X + 2, [](auto& Aform) { Aform.row(PS_ROW_ZERO_X + 2)->setDataFloat(99.0, 5); }, 1,
         [](const P& Ap) { return Ap.getSectors().getZero().z == 99.0; }},
        {PS_ROW_TABMODE, [](auto& Aform) { choose(Aform, PS_ROW_TABMODE, 3); }, 2,
         [](const P& Ap) {
             // The cast is to a reference, so it throws std::bad_cast if the project's pictures
             // are of another class, where a pointer cast would give null.
             return dynamic_cast<const TvxPMPictures&>(Ap.getPictures()).getDefaulttabmode() == 3;
         }},
        {PS_ROW_ENVGRID, [](auto& Aform) { Aform.row(PS_ROW_ENVGRID)->setDataBool(false); }, 4,
         [](const P& Ap) { return !Ap.getEnvgrid(); }},
        {PS_ROW_ENVDGM, [](auto& Aform) { Aform.row(PS_ROW_ENVDGM)->setDataBool(true); }, 4,
         [](const P& Ap) { return Ap.getEnvdgm(); }},
        {PS_ROW_ALPHABLEND, [](auto& Aform) { Aform.row(PS_ROW_ALPHABLEND)->setDataBool(false); }, 4,
         [](const P& Ap) { return !Ap.getAlphablend(); }},
        {PS_ROW_ALPHA, [](auto& Aform) { Aform.row(PS_ROW_ALPHA)->setDataInt(7); }, 4,
         [](const P& Ap) { return Ap.getAlpha() == 7; }},
        {PS_ROW_DEFALPHA, [](auto& Aform) { Aform.row(PS_ROW_DEFALPHA)->setDataInt(8); }, 4,
         [](const P& Ap) { return Ap.getDefalpha() == 8; }},
        {PS_ROW_OVERSAMPLING, [](auto& Aform) { Aform.row(PS_ROW_OVERSAMPLING)->setDataBool(false); }, 4,
         [](const P& Ap) { return !Ap.getOversampling(); }},
        {PS_ROW_NOMODEL, [](auto& Aform) { Aform.row(PS_ROW_NOMODEL)->setDataBool(true); }, 4,
         [](const P& Ap) { return Ap.getNomodel(); }},
        {PS_ROW_OPTIMIZE, [](auto& Aform) { choose(Aform, PS_ROW_OPTIMIZE, 1); }, 4,
         [](const P& Ap) { return Ap.getOptimize() == PROJECT_OPTIMIZE_DIAGONALS; }},
        {PS_ROW_OPTIMIZE_DEVIATION,
         [](auto& Aform) { Aform.row(PS_ROW_OPTIMIZE_DEVIATION)->setDataFloat(0.1250001, 5); }, 4,
         [](const P& Ap) { return Ap.getOptimizeDeviation() == 0.1250001; }},
        {PS_ROW_IDWR, [](auto& Aform) { Aform.row(PS_ROW_IDWR)->setDataFloat(30.0, 5); }, 4,
         [](const P& Ap) { return Ap.getIdwR() == 30.0; }},
        {PS_ROW_IDWP, [](auto& Aform) { Aform.row(PS_ROW_IDWP)->setDataChoiceText("5"); }, 4,
         [](const P& Ap) { return Ap.getIdwP() == 5; }},
        {PS_ROW_COLDEF, [](auto& Aform) { Aform.row(PS_ROW_COLDEF)->setDataColor(0x0000FF); }, 16,
         [](const P& Ap) { return Ap.getColdef() == 0x0000FF; }},
        {PS_ROW_COLDGM, [](auto& Aform) { Aform.row(PS_ROW_COLDGM)->setDataColor(0x0000FF); }, 16,
         [](const P& Ap) { return Ap.getColdgm() == 0x0000FF; }},
        {PS_ROW_TRNSPRNT, [](auto& Aform) { Aform.row(PS_ROW_TRNSPRNT)->setDataBool(false); }, 64,
         [](const P& Ap) { return !Ap.getTrnsprnt(); }},
        {PS_ROW_COLTRS, [](auto& Aform) { Aform.row(PS_ROW_COLTRS)->setDataColor(0xABCDEF); }, 64,
         [](const P& Ap) { return Ap.getColtrs() == 0xABCDEF; }},
        {PS_ROW_COLTRSTOL, [](auto& Aform) { Aform.row(PS_ROW_COLTRSTOL)->setDataInt(13); }, 64,
         [](const P& Ap) { return Ap.getColtrstol() == 13; }},
        {PS_ROW_PLANSYSTEM, [](auto& Aform) { choosePlanSystem(Aform, "DHDN GK4"); }, 128,
         [](const P& Ap) { return Ap.getTargetSystem()->m_plansystem == "DHDN GK4"; }},
        {PS_ROW_LH, [](auto& Aform) { Aform.row(PS_ROW_LH)->setDataFloat(10.0, 5); }, 128,
         [](const P& Ap) { return Ap.getTargetSystem()->m_lh == 10.0; }},
        {PS_ROW_USE_HELMERT, [](auto& Aform) { Aform.row(PS_ROW_USE_HELMERT)->setDataBool(false); }, 128,
         [](const P& Ap) { return Ap.getTargetHelmert() == nullptr; }},
        {PS_ROW_DX, [](auto& Aform) { Aform.row(PS_ROW_DX)->setDataFloat(600.0, 5); }, 128,
         [](const P& Ap) { return Ap.getTargetHelmert()->m_dx == 600.0; }},
        // The evaluation method is stored without a bit.
        {PS_ROW_HEIGHTER, [](auto& Aform) { choose(Aform, PS_ROW_HEIGHTER, 0); }, 0,
         [](const P& Ap) { return Ap.getHeighterMode() == 0; }},
    };
    // Row ids with an offset point into a run of consecutive rows: PS_ROW_ZERO_X + 2 is 163, the z
    // of the zero point. The deviation case moves 0.125 by one in the seventh decimal place and
    // must still count as a change. The colours swap in values that differ from the seed, since an
    // equal value would set no bit.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.row);
        auto project = std::make_unique<TvxPMProject>();
        seed(*project);
        TvxPMProjectSetupForm form(nullptr);
        throughOk(form, *project, c.edit);
        EXPECT_EQ(form.results, c.bit);
        EXPECT_TRUE(c.stored(*project));
    }
}

// Values typed into the grids key by key, as a user types them, land whole: the editor stays
// open while the number is typed, and Enter, Tab or Escape end it as usual.
TEST_F(ProjectSetupFormTest, ValuesTypedKeyByKeyLandWhole) {
    using P = TvxPMProject;
    struct TCase {
        const char* name;
        bool project; // a row of the project grid, else of the generation grid
        int32_t row;
        // Plain characters are typed one at a time and names in braces are single keys. In the
        // deviation case "{End}{Backspace}{Backspace}75" turns 0.125 into 0.1 and then into 0.175,
        // which works only if the editor stays open between the keys.
        const char* script;
        std::function<bool(const P&)> stored;
    } cases[] = {
        {"search radius", false, PS_ROW_IDWR, "{Ctrl+A}30{enter}",
         [](const P& Ap) { return Ap.getIdwR() == 30; }},
        {"Helmert shift", false, PS_ROW_DX, "{Ctrl+A}612.4{Tab}",
         [](const P& Ap) { return Ap.getTargetHelmert()->m_dx == 612.4; }},
        {"deviation edited", false, PS_ROW_OPTIMIZE_DEVIATION, "{End}{Backspace}{Backspace}75{enter}",
         [](const P& Ap) { return Ap.getOptimizeDeviation() == 0.175; }},
        {"tolerance", false, PS_ROW_COLTRSTOL, "{Ctrl+A}25{enter}",
         [](const P& Ap) { return Ap.getColtrstol() == 25; }},
        {"zero point cancelled", false, PS_ROW_ZERO_X + 2, "{Ctrl+A}7{Esc}",
         [](const P& Ap) { return Ap.getSectors().getZero().z == 100.5; }},
        {"information", true, PS_ROW_INFO, "{End} east{enter}",
         [](const P& Ap) { return Ap.getResman().getInfo() == "Harbour line east"; }},
        {"part number", true, PS_ROW_PART, "{Ctrl+A}12{enter}",
         [](const P& Ap) { return Ap.getResman().getWriter().part() == 12; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto project = std::make_unique<TvxPMProject>();
        seed(*project);
        TvxPMProjectSetupForm form(nullptr);
        form.setParameters(*project);
        // Pages count from 1: the project grid is on page 1, the generation grid on page 2. The
        // right page has to be in front before keys can reach its grid.
        form.pages->setActive(c.project ? 1 : 2);
        ASSERT_TRUE(uitest::showActive(form));
        TParamViewOwn& grid = c.project ? *form.PVProject : *form.PV;
        uitest::typeIntoRow(grid, c.project ? *form.projectRow(c.row) : *form.row(c.row), c.script);
        // Either no editor is open, or the selection has moved to another row. The second case
        // allows for a key such as Tab that may go on to the next row and open an editor there.
        // What must not remain is an editor on the row just typed into.
        EXPECT_TRUE(grid.control() == nullptr || grid.selected() != grid.root()->search(c.row, true))
            << "the row's editor is closed";
        // Enter and Escape would also press the form's OK or Cancel if the grid let them through,
        // and the form would close.
        EXPECT_TRUE(form.isVisible()) << "the keys stayed in the grid";
        // The values are written back without a modal run, since the keys alone are under test
        // here. In the Escape case this must store the old height of 100.5 and not the typed 7.
        form.makeParameters(*project);
        EXPECT_TRUE(c.stored(*project));
    }
}

// A number outside a row's range, pasted into it, is refused as letters are: the project keeps
// its value. The transparencies and the colour tolerance are percentages; rows without a range
// of their own refuse what no single-precision coordinate holds, but take a generous value
// that still fits (a search radius wider than any project). The numbers are pasted whole: the
// grid takes each key's text as it is typed, and the refusal is of the whole number.
TEST_F(ProjectSetupFormTest, NumbersNoOutputHoldsAreRefusedAsLettersAre) {
    using P = TvxPMProject;
    // The largest single-precision number is about 3.4e38. The cases lie beyond it in different
    // ways: 1e300 far above, -1e39 below the negative limit, 4e38 just above, and a product of
    // 1e20 and 1e20 whose factors fit while the result, 1e40, does not. The three percentage rows
    // get 101, -1 and 8500000, values that any integer holds but the range 0 to 100 does not.
    const struct {
        const char* name;
        int32_t row;
        std::string number; // digits: the rows read sums, not exponents
        // Returns a double for every row, so that integer percentages and floating-point lengths
        // go through the same comparison.
        std::function<double(const P&)> stored;
    } cases[] = {
        {"search radius", PS_ROW_IDWR, "1" + std::string(300, '0'), [](const P& Ap) { return Ap.getIdwR(); }},
        {"Helmert shift", PS_ROW_DX, "-1" + std::string(39, '0'),
         [](const P& Ap) { return Ap.getTargetHelmert()->m_dx; }},
        {"zero point height", PS_ROW_ZERO_X + 2, "4" + std::string(38, '0'),
         [](const P& Ap) { return Ap.getSectors().getZero().z; }},
        {"deviation", PS_ROW_OPTIMIZE_DEVIATION, "1" + std::string(20, '0') + "*1" + std::string(20, '0'),
         [](const P& Ap) { return Ap.getOptimizeDeviation(); }},
        {"picture transparency", PS_ROW_ALPHA, "101", [](const P& Ap) { return double(Ap.getAlpha()); }},
        {"fill transparency", PS_ROW_DEFALPHA, "-1", [](const P& Ap) { return double(Ap.getDefalpha()); }},
        {"colour tolerance", PS_ROW_COLTRSTOL, "8500000",
         [](const P& Ap) { return double(Ap.getColtrstol()); }},
    };
    // Runs one paste on a project of its own and returns that project for inspection, so one
    // refused number cannot influence the next. The form is local to the call, and the caller gets
    // the project after makeParameters has run.
    const auto typed = [](int32_t Arow, const std::string& Atext) {
        auto project = std::make_unique<TvxPMProject>();
        seed(*project);
        TvxPMProjectSetupForm form(nullptr);
        form.setParameters(*project);
        form.pages->setActive(2);
        EXPECT_TRUE(uitest::showActive(form));
        // The text goes in through the clipboard because the row should judge the whole number.
        // Typed key by key, 101 would pass through the valid values 1 and 10 first.
        QApplication::clipboard()->setText(QString::fromStdString(Atext));
        uitest::typeIntoRow(*form.PV, *form.row(Arow), "{Ctrl+A}{Ctrl+V}{enter}");
        form.makeParameters(*project);
        return project;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto seeded = std::make_unique<TvxPMProject>();
        // Gives the expected value from an untouched seed, so the table need not repeat the seeded
        // numbers.
        seed(*seeded);
        // Letters come first as the known kind of refusal; the number outside the range must then
        // leave the same stored value.
        for (const std::string& text : {std::string("abc"), c.number})
            EXPECT_EQ(c.stored(*typed(c.row, text)), c.stored(*seeded)) << text;
    }
    // The counterpart to the refusals: 1e20 is absurd as a search radius but below the
    // single-precision limit, so it is taken. The comparison can be exact because a double holds
    // 1e20 without rounding.
    EXPECT_EQ(typed(PS_ROW_IDWR, "1" + std::string(20, '0'))->getIdwR(), 1e20);
    // Both ends of the percentage range belong to it: 0 and 100 are accepted, while -1 and 101 are
    // refused above.
    EXPECT_EQ(typed(PS_ROW_ALPHA, "0")->getAlpha(), 0);
    EXPECT_EQ(typed(PS_ROW_COLTRSTOL, "100")->getColtrstol(), 100);
}

TEST_F(ProjectSetupFormTest, ACancelAfterAConfirmedSectorGridKeepsTheGridAndBit32) {
    TvxPMProjectSetupForm form(nullptr);
    form.setParameters(*m_project);
    // The extended action works on the selected row, so the sector grid's row is chosen first.
    // This has the same effect as its ellipsis button.
    form.PV->setSelected(form.row(PS_ROW_SECTORGRID), false, false);
    uitest::answerModal<TvxPMGridPropertyForm>(
        [](TvxPMGridPropertyForm& Agrid) {
            Agrid.RGPSecSize->setCurrentIndex(1);
            Agrid.SGPSecSizeCX->setText("5");
            Agrid.SGPSecSizeCY->setText("6");
            Agrid.BOK->event();
        },
        [&] { form.PV->extendedAction(); });
    // The bit is there as soon as the sector grid dialog is confirmed, before the form itself has
    // ended and without makeParameters.
    EXPECT_EQ(form.results, PROJECT_SETUP_SECTORGRID);
    int32_t result = 0;
    uitest::answerModal<TvxPMProjectSetupForm>([](TvxPMProjectSetupForm& Ashown) { Ashown.BCancel->event(); },
                                               [&] { result = form.exec(); });
    EXPECT_EQ(result, DIALOG_CANCEL);
    // Cancel must leave the bit alone: the grid in the project has already changed, and the main
    // window learns of it only through results.
    EXPECT_EQ(form.results, PROJECT_SETUP_SECTORGRID);
    EXPECT_EQ(m_project->getSectors().getBaseGrid().typ, 1);
    EXPECT_EQ(m_project->getSectors().getBaseGrid().scntx, 5);
    EXPECT_EQ(m_project->getSectors().getBaseGrid().scnty, 6);

    // A cancelled sector grid dialog changes nothing.
    TvxPMProjectSetupForm again(nullptr);
    again.setParameters(*m_project);
    again.PV->setSelected(again.row(PS_ROW_SECTORGRID), false, false);
    uitest::answerModal<TvxPMGridPropertyForm>(
        [](TvxPMGridPropertyForm& Agrid) {
            // A value that differs from the stored 5 is entered before Cancel, so a dialog that
            // wrote its fields despite the cancellation would be noticed.
            Agrid.SGPSecSizeCX->setText("9");
            Agrid.BCancel->event();
        },
        [&] { again.PV->extendedAction(); });
    EXPECT_EQ(again.results, 0);
    EXPECT_EQ(m_project->getSectors().getBaseGrid().scntx, 5);
}

TEST_F(ProjectSetupFormTest, AnotherPlanSystemTakesItsDefaultsAndOnlyPresetsToTheGlobalDatums) {
    TvxPMProjectSetupForm form(nullptr);
    form.setParameters(*m_project);
    // Seven lines: one for the own parameters, two presets to WGS84 and four to ETRS89.
    EXPECT_EQ(presets(form).size(), 7u)
        << "own parameters, the two DHDN presets to WGS84 and the four to ETRS89";
    // Puts a value other than zero into the row. GK4 has a default of 0 here, and without this
    // step a row that was simply left alone would look the same as one that was reset.
    form.row(PS_ROW_BH)->setDataFloat(1.5, 5);
    choosePlanSystem(form, "DHDN GK4");
    // The Gauss-Krüger zone number times three degrees gives the central meridian: zone 4 yields
    // 12, where the seeded zone 3 had 9.
    EXPECT_EQ(form.row(PS_ROW_LH)->getDataFloat(), 12.0);
    EXPECT_EQ(form.row(PS_ROW_BH)->getDataFloat(), 0.0);
    choosePlanSystem(form, "CH1903+ LV95");
    // The Swiss system brings both an origin longitude and an origin latitude: 7° 26' 22.5" is
    // 7.4395833 degrees, and 46° 57' 8.66" is 46.9524056. The values pass through arithmetic or
    // text, so a comparison within a few units of the last place is used.
    EXPECT_DOUBLE_EQ(form.row(PS_ROW_LH)->getDataFloat(), 7.439583333333333);
    EXPECT_DOUBLE_EQ(form.row(PS_ROW_BH)->getDataFloat(), 46.95240555555556);
    ASSERT_EQ(presets(form).size(), 3u) << "to WGS84 and to ETRS89";
    EXPECT_EQ(presets(form)[0], resourceText(TEXT_PS_OWN_PARAMETERS));
    // The datum of this system is itself one of the two global ones, which leaves one preset
    // besides the own parameters.
    choosePlanSystem(form, "ETRS89 UTM32");
    EXPECT_EQ(presets(form).size(), 2u);

    // A catalogue with a preset into another datum and a system that is no target.
    test::TGeoCatalogueScope small(R"(<geokoords>
  <datums><datum name="DHDN" translation="T_DHDN" ellipsoid="Bessel"/></datums>
  <plansystems>
    <plansystem name="A" translation="T_A" datum="DHDN" projection="P" lh_default="9"/>
    <plansystem name="S" translation="T_S" datum="DHDN" projection="P" target="false"/>
    <plansystem name="B" translation="T_B" datum="DHDN" projection="P" target="true" bh_default="2"/>
  </plansystems>
  <helmerts>
    <helmert name="toWGS" translation="T_toWGS" datumsource="DHDN" datumtarget="WGS84" accuracy="3 m"/>
    <helmert name="toMGI" translation="T_toMGI" datumsource="DHDN" datumtarget="MGI" accuracy="1 m"/>
    <helmert name="toETRS" translation="T_toETRS" datumsource="DHDN" datumtarget="ETRS89" accuracy="1 m"/>
  </helmerts>
</geokoords>)");
    // Built while the small catalogue is in force, so its lists come from there. System S is
    // marked as no target and must be missing; A says nothing about being a target and is offered
    // all the same. The preset to MGI must be missing too, because that datum is not global.
    TvxPMProjectSetupForm limited(nullptr);
    // A number found in neither system. B defines no default longitude, so it has to survive the
    // change to B, whereas the 2 that B does define for the other row must arrive.
    limited.row(PS_ROW_LH)->setDataFloat(4.0, 5);
    // The catalogue's keys go through the program's text table, which has none of these.
    EXPECT_EQ(limited.row(PS_ROW_PLANSYSTEM)->getChoiceList(),
              (std::vector<std::string>{resourceText("T_A"), resourceText("T_B")}));
    // Choice 1 is B and not S, because the list counts only the offered systems.
    choose(limited, PS_ROW_PLANSYSTEM, 1);
    limited.frmChangedData();
    EXPECT_EQ(limited.row(PS_ROW_LH)->getDataFloat(), 4.0) << "B has no central meridian of its own";
    EXPECT_EQ(limited.row(PS_ROW_BH)->getDataFloat(), 2.0);
    // Besides the selection this checks the order and the wording: the lines follow the catalogue,
    // and each preset's text is put together from its name and its accuracy.
    EXPECT_EQ(presets(limited),
              (std::vector<std::string>{resourceText(TEXT_PS_OWN_PARAMETERS),
                                        resourceText(205258930, {resourceText("T_toWGS"), "3 m"}),
                                        resourceText(205258930, {resourceText("T_toETRS"), "1 m"})}));
}

TEST_F(ProjectSetupFormTest, APresetHidesTheParameterRows) {
    TvxPMProjectSetupForm form(nullptr);
    // Choice 0 is the own parameters, so choice 2 is the second preset in the list, the one for
    // the eastern part.
    throughOk(form, *m_project, [](TvxPMProjectSetupForm& Aform) { choose(Aform, PS_ROW_PRESET, 2); });
    // Ids 142 to 151 are consecutive, from the kind of rotation through shifts and rotations to
    // the scale, so the loop covers ten rows. A new row of the set has to keep this run unbroken.
    // The preset's own row, 141, must stay visible, or there would be no way back.
    for (int32_t id = PS_ROW_HELMERT_MODE; id <= PS_ROW_SCALE; ++id)
        EXPECT_TRUE(form.row(id)->hide) << id;
    EXPECT_FALSE(form.row(PS_ROW_PRESET)->hide);
    EXPECT_EQ(form.results, PROJECT_SETUP_TARGET);
    ASSERT_NE(m_project->getTargetHelmert(), nullptr);
    // The set is stored under the preset's name together with its numbers, 612.4 in place of the
    // seeded 598.1. The name is what lets the second form show the preset again.
    EXPECT_EQ(m_project->getTargetHelmert()->m_preset, "DHDN-WGS84 East");
    EXPECT_EQ(m_project->getTargetHelmert()->m_dx, 612.4);

    TvxPMProjectSetupForm again(nullptr);
    again.setParameters(*m_project);
    EXPECT_EQ(again.row(PS_ROW_PRESET)->getDataChoice(true), 2);
    EXPECT_TRUE(again.row(PS_ROW_DX)->hide);
    // Going back to the own parameters needs the change notice as well, since that is where the
    // ten rows become visible again.
    choose(again, PS_ROW_PRESET, 0);
    again.frmChangedData();
    for (int32_t id = PS_ROW_HELMERT_MODE; id <= PS_ROW_SCALE; ++id)
        EXPECT_FALSE(again.row(id)->hide) << id;
    // Without the Helmert set the whole group goes.
    again.row(PS_ROW_USE_HELMERT)->setDataBool(false);
    again.frmChangedData();
    // Hiding works down the tree: with the check box off, the group's heading and the rows beneath
    // it are hidden, even though the chosen line alone would show them.
    EXPECT_TRUE(again.row(PS_ROW_HELMERT)->hide);
    EXPECT_TRUE(again.row(PS_ROW_DX)->hide);
}

TEST_F(ProjectSetupFormTest, HelmertModeAndRotationUnitRoundTrip) {
    // The order is that of the row's choices, so the loop index doubles as the expected choice
    // number: position vector is 0, coordinate frame 1.
    const int32_t kinds[] = {HELMERT_ROTATE_FIRST | HELMERT_POSITION_VECTOR,
                             HELMERT_ROTATE_FIRST | HELMERT_COORDINATE_FRAME};
    // These too stand in the order of the choices: arc seconds 0, milli-degrees 1, milligon 2.
    const int32_t units[] = {HELMERT_ARCSECONDS, HELMERT_MILLIDEGREES, HELMERT_MILLIGON};
    for (size_t k = 0; k < std::size(kinds); ++k)
        for (size_t u = 0; u < std::size(units); ++u) {
            SCOPED_TRACE(testing::Message() << kinds[k] << " " << units[u]);
            {
                TWriteGuard guard(*m_project);
                // The inverse flag is set for odd u, which here means milli-degrees alone, so both
                // states of the flag are met without a third loop.
                m_project->setTargetHelmert(server().getHelmert(kinds[k] | units[u], 1.5, -2.5, 3.5, 0.202,
                                                                0.045, -2.455, 6.7, u % 2 == 1));
            }
            TvxPMHelmert* helmert = m_project->getTargetHelmert();
            TvxPMProjectSetupForm form(nullptr);
            throughOk(form, *m_project);
            EXPECT_EQ(form.row(PS_ROW_HELMERT_MODE)->getDataChoice(true), static_cast<int32_t>(k));
            EXPECT_EQ(form.row(PS_ROW_ROTATION_UNIT)->getDataChoice(true), static_cast<int32_t>(u));
            EXPECT_EQ(form.row(PS_ROW_HELMERT_INVERSE)->getDataBool(), u % 2 == 1);
            // The set keeps its rotations in radians and the row shows them in the chosen unit.
            // Thus 0.202 must come back for each of the three units, and converting there and back
            // must not count as a change, which the zero results and the same pointer confirm.
            EXPECT_DOUBLE_EQ(form.row(PS_ROW_DX + 3)->getDataFloat(), 0.202) << "rotations in the set's unit";
            EXPECT_EQ(form.results, 0);
            EXPECT_EQ(m_project->getTargetHelmert(), helmert);
            EXPECT_EQ(m_project->getTargetHelmert()->m_mode, kinds[k] | units[u]);
        }
    // Gon is no unit of the target set: its rotations are shown and kept in arc seconds.
    {
        TWriteGuard guard(*m_project);
        m_project->setTargetHelmert(server().getHelmert(
            HELMERT_ROTATE_FIRST | HELMERT_POSITION_VECTOR | HELMERT_GON, 1, 2, 3, 0.001, 0, 0, 0, false));
    }
    // Kept in radians before the dialog runs: 0.001 gon is about 1.57e-5 rad. The comparison
    // afterwards allows 1e-15 for the detour through arc seconds.
    const double ex = m_project->getTargetHelmert()->m_ex;
    TvxPMProjectSetupForm gon(nullptr);
    throughOk(gon, *m_project);
    EXPECT_EQ(gon.row(PS_ROW_ROTATION_UNIT)->getDataChoice(true), 0);
    // A gon is 0.9 degrees, so 0.001 gon is 0.0009 degrees, and times 3600 that makes 3.24 arc
    // seconds.
    EXPECT_NEAR(gon.row(PS_ROW_DX + 3)->getDataFloat(), 3.24, 1e-9) << "0.001 gon in arc seconds";
    EXPECT_NEAR(m_project->getTargetHelmert()->m_ex, ex, 1e-15);

    // A unit chosen anew reads the rotations in that unit.
    TvxPMProjectSetupForm form(nullptr);
    // The unit is chosen before the number is entered. The offset 5 from the first shift leads to
    // row 150, the rotation about z, whose 1000 milli-degrees are one degree, or pi / 180 in
    // radians.
    throughOk(form, *m_project, [](TvxPMProjectSetupForm& Aform) {
        choose(Aform, PS_ROW_HELMERT_MODE, 0);
        choose(Aform, PS_ROW_ROTATION_UNIT, 1);
        Aform.row(PS_ROW_DX + 5)->setDataFloat(1000.0, 5);
    });
    EXPECT_EQ(form.results, PROJECT_SETUP_TARGET);
    EXPECT_EQ(m_project->getTargetHelmert()->m_mode,
              HELMERT_ROTATE_FIRST | HELMERT_POSITION_VECTOR | HELMERT_MILLIDEGREES);
    EXPECT_DOUBLE_EQ(m_project->getTargetHelmert()->m_ez, std::numbers::pi / 180.0) << "1000 milli-degrees";
}

TEST_F(ProjectSetupFormTest, ResourceButtonsChangeTheManagerAtOnce) {
    // Has to come before the manager is used, so that a report from any of the steps below lands
    // in the recording log.
    TResourceLogScope scope;
    test::TRecordingProcessLog& log = scope.log;
    TResourceManager manager;
    const std::string first = writeResourceFile("first.res", "First set");
    const std::string other = writeResourceFile("other.res", "Program set");
    const std::string added = writeResourceFile("added.res", "Added set");
    // add returns the file's number, counted from 1. The two files differ in their tag: the form
    // is to list the one with the project's tag and pass over the one with tag 0.
    ASSERT_EQ(manager.add(first, 0, true, true, PROJECT_RESOURCE_TAG, -1), 1);
    ASSERT_EQ(manager.add(other, 0, true, true, 0, -1), 2);
    TvxPMProjectSetupForm form(nullptr, &manager);
    form.setParameters(*m_project);
    ASSERT_EQ(form.CBRes->count(), 1) << "only the project's files";
    EXPECT_EQ(form.CBRes->itemText(0).toStdString(), "First set (first.res)");
    EXPECT_EQ(form.CBRes->currentIndex(), 0);

    // No file chosen: nothing.
    m_dialogs.m_ok = false;
    // The script still names a chosen file or an empty string here while returning false, so an
    // unchanged count shows that the form obeys the cancellation.
    form.buttonsres->event(PROJECT_SETUP_ADD_RESOURCE);
    EXPECT_EQ(manager.getResourceCount(), 2);
    m_dialogs.m_ok = true;
    m_dialogs.m_chosen = added;
    form.buttonsres->event(PROJECT_SETUP_ADD_RESOURCE);
    EXPECT_EQ(m_dialogs.m_starts.back(), "*.res|*.res");
    ASSERT_EQ(manager.getResourceCount(), 3);
    EXPECT_EQ(manager.getResource(3)->tag(), PROJECT_RESOURCE_TAG);
    // The manager's own spelling of the path is noted, because the question before removal quotes
    // it and the later search by name uses it.
    const std::string addedName = manager.getResource(3)->resource().filename();
    ASSERT_EQ(form.CBRes->count(), 2);
    EXPECT_EQ(form.CBRes->itemText(1).toStdString(), "Added set (added.res)");
    // The same file again is reported by the manager; the list is filled again all the same.
    form.CBRes->setCurrentIndex(1);
    // The second line is chosen beforehand on purpose. If the list were not filled again after the
    // failed addition, the choice would stay at 1 and not return to 0.
    form.buttonsres->event(PROJECT_SETUP_ADD_RESOURCE);
    EXPECT_EQ(manager.getResourceCount(), 3);
    // Exactly one report in all: the successful additions before this one must have left none.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].second.find("added.res"), std::string::npos) << log.lines[0].second;
    EXPECT_EQ(form.CBRes->count(), 2);
    EXPECT_EQ(form.CBRes->currentIndex(), 0);

    // Removal asks first; no keeps the file.
    form.CBRes->setCurrentIndex(1);
    m_dialogs.m_answer = mrNo;
    form.buttonsres->event(PROJECT_SETUP_REMOVE_RESOURCE);
    ASSERT_EQ(m_dialogs.m_asked.size(), 1u);
    // The kind and the whole text are compared, so the question has to name the file that is
    // chosen, not merely any file.
    EXPECT_EQ(m_dialogs.m_asked[0], "6:" + resourceText(TEXT_PS_REMOVE_QUESTION, {addedName}));
    EXPECT_EQ(manager.getResourceCount(), 3);
    m_dialogs.m_answer = mrYes;
    form.buttonsres->event(PROJECT_SETUP_REMOVE_RESOURCE);
    EXPECT_EQ(manager.getResourceCount(), 2);
    // Numbers start at 1, so 0 means not found. The next check makes sure that the right file went
    // and the first one is still in its place.
    EXPECT_EQ(manager.findResourceFilenamePath(addedName), 0);
    EXPECT_EQ(manager.getResource(1)->resource().filename(), first);
    EXPECT_EQ(form.CBRes->count(), 1);
    // Cancelling the dialog afterwards undoes nothing.
    int32_t result = 0;
    // The form has written nothing to the project by now, and results stays 0: changes to the
    // resource list are no concern of its bits.
    uitest::answerModal<TvxPMProjectSetupForm>([](TvxPMProjectSetupForm& Ashown) { Ashown.BCancel->event(); },
                                               [&] { result = form.exec(); });
    EXPECT_EQ(result, DIALOG_CANCEL);
    EXPECT_EQ(manager.getResourceCount(), 2);
    EXPECT_EQ(form.results, 0);

    // An empty list: removal does nothing.
    manager.deleteResources(PROJECT_RESOURCE_TAG);
    form.fillResources();
    EXPECT_EQ(form.CBRes->currentIndex(), -1);
    form.buttonsres->event(PROJECT_SETUP_REMOVE_RESOURCE);
    // Still the two questions from before: with nothing chosen, the button does not even ask.
    EXPECT_EQ(m_dialogs.m_asked.size(), 2u);
}

TEST_F(ProjectSetupFormTest, TheOutputFolderIsStoredRelativeWithATrailingSlash) {
    // The path is resolved through symbolic links, because the working folder is reported in that
    // form. A temporary folder reached through a link would otherwise not match the expected start
    // folders.
    const std::string work = std::filesystem::canonical(m_dir.path()).string() + "/";
    std::filesystem::create_directories(work + "out/sub");
    const std::string previous = getCurrentFolder();
    // The working folder belongs to the whole process, so the earlier one is kept and put back at
    // the end; later tests would otherwise run inside a temporary folder.
    ASSERT_EQ(chdir(work.c_str()), 0);
    // Each case gives the row's text, the folder chosen, the folder the dialog must start in and
    // the text that must result. A row with "out/" starts in the absolute out folder, and choosing
    // out/sub there gives "out/sub/". An empty row starts in the working folder, and choosing that
    // gives "./".
    struct TCase {
        const char* shown;
        std::string chosen;
        std::string start;
        const char* stored;
    } cases[] = {
        {"out/", work + "out/sub", work + "out/", "out/sub/"},
        {"", work, work, "./"},
        {"out/sub/", "/", work + "out/sub/", nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.shown);
        TvxPMProjectSetupForm form(nullptr);
        form.setParameters(*m_project);
        TParamViewEntry* path = form.projectRow(PS_ROW_PATH);
        path->setDataExtendText(c.shown);
        form.PVProject->setSelected(path, false, false);
        m_dialogs.m_chosen = c.chosen;
        form.PVProject->extendedAction();
        EXPECT_EQ(m_dialogs.m_starts.back(), c.start);
        // For the root folder the relative path depends on how deep the temporary folder lies, so
        // a null entry in the table means that the expected text is worked out at run time.
        const std::string expected = c.stored ? c.stored : includeBackslash(getRelativeFileName("/"));
        EXPECT_EQ(path->getDataExtendText(), expected);
        form.makeParameters(*m_project);
        EXPECT_EQ(m_project->getResman().getWriter().path(), expected);
    }
    // A cancelled folder dialog keeps the row.
    TvxPMProjectSetupForm form(nullptr);
    form.setParameters(*m_project);
    form.PVProject->setSelected(form.projectRow(PS_ROW_PATH), false, false);
    // The script still holds the folder of the last case, so a row that took it over despite the
    // cancellation would differ from the project's path.
    m_dialogs.m_ok = false;
    form.PVProject->extendedAction();
    EXPECT_EQ(form.projectRow(PS_ROW_PATH)->getDataExtendText(), m_project->getResman().getWriter().path());
    ASSERT_EQ(chdir(previous.c_str()), 0);
}

TEST_F(ProjectSetupFormTest, RowsOfAProjectThatMayNotTransformAreHidden) {
    // Gets the same seed as the ordinary project, including an own Helmert set, so its Helmert
    // rows are hidden for lack of permission and not for lack of data.
    TFixedProject fixed;
    seed(fixed);
    TvxPMProjectSetupForm form(nullptr);
    // The project page first, the generation page behind it.
    ASSERT_NE(form.pages->active(), nullptr);
    EXPECT_EQ(form.pages->active()->panel(), form.P2);
    EXPECT_TRUE(form.P3->isHidden());
    // Exactly one of the two panels may be visible, so both are checked after the switch as well
    // as before it.
    form.pages->setActive(2);
    EXPECT_TRUE(form.P2->isHidden());
    EXPECT_FALSE(form.P3->isHidden());
    form.setParameters(fixed);
    EXPECT_TRUE(form.row(PS_ROW_USE_HELMERT)->hide);
    EXPECT_TRUE(form.row(PS_ROW_TABMODE)->hide);
    EXPECT_TRUE(form.row(PS_ROW_HELMERT)->hide);
    EXPECT_TRUE(form.row(PS_ROW_DX)->hide);
    // The target system itself stays selectable; it is the Helmert set and the picture mode that
    // depend on the permission.
    EXPECT_FALSE(form.row(PS_ROW_PLANSYSTEM)->hide);
    // The same form is filled a second time, which shows that hiding is worked out afresh for each
    // project and does not stick.
    form.setParameters(*m_project);
    EXPECT_FALSE(form.row(PS_ROW_USE_HELMERT)->hide);
    EXPECT_FALSE(form.row(PS_ROW_TABMODE)->hide);
    EXPECT_FALSE(form.row(PS_ROW_DX)->hide);
    // Zero point and the boxes that depend on a check box.
    form.row(PS_ROW_AUTOZERO)->setDataBool(true);
    form.row(PS_ROW_TRNSPRNT)->setDataBool(false);
    form.row(PS_ROW_ALPHABLEND)->setDataBool(false);
    // One notice for three boxes: the automatic zero point hides the zero point's group, switching
    // off transparency hides its colour and tolerance, and switching off blending hides both
    // percentages.
    form.frmChangedData();
    for (int32_t id :
         {PS_ROW_ZERO, PS_ROW_ZERO_X, PS_ROW_COLTRS, PS_ROW_COLTRSTOL, PS_ROW_ALPHA, PS_ROW_DEFALPHA})
        EXPECT_TRUE(form.row(id)->hide) << id;
}

TEST_F(ProjectSetupFormTest, TheSavedProjectHoldsTheValuesAndProjectsLikePROJ) {
    TvxPMProjectSetupForm form(nullptr);
    // GK3 is already the target, so the TARGET bit comes from the preset and GENERATION from the
    // changed power. The information text and the output file are changed too, but they set no
    // bit.
    throughOk(form, *m_project, [](TvxPMProjectSetupForm& Aform) {
        choosePlanSystem(Aform, "DHDN GK3");
        choose(Aform, PS_ROW_PRESET, 2);
        Aform.projectRow(PS_ROW_INFO)->setDataText(std::string(130, 'i'));
        Aform.projectRow(PS_ROW_OUTPUT)->setDataText("quay.res");
        Aform.row(PS_ROW_IDWP)->setDataChoiceText("4");
    });
    EXPECT_EQ(form.results, PROJECT_SETUP_TARGET | PROJECT_SETUP_GENERATION);
    const std::string file = m_dir.file("saved.vxpm");
    ASSERT_TRUE(m_project->save(file));
    EXPECT_EQ(test::xmlXPath(file, "string(//transform/targetsystem/@plansystem)"), "DHDN GK3");
    EXPECT_EQ(test::xmlXPath(file, "string(//transform/targethelmert/@preset)"), "DHDN-WGS84 East");
    EXPECT_EQ(test::xmlXPath(file, "string(//create/@idwp)"), "4");
    // 130 characters were entered and 128 are saved, so the text is cut to that length on its way
    // from the row to the file.
    EXPECT_EQ(test::xmlXPath(file, "string-length(//*[@resid='HARBOUR']/@info)"), "128");
    EXPECT_EQ(test::xmlXPath(file, "string(//*[@resid='HARBOUR']/@file)"), "quay.res");
    EXPECT_EQ(test::xmlXPath(file, "string(//*[@resid='HARBOUR']/@outpath)"), "out/");

    TvxPMProject loaded;
    // The comparison runs on a project read from the file and not on the one in memory, so an
    // error in saving or loading the target system or its Helmert set would shift the points.
    ASSERT_TRUE(loaded.load(file));
    // The program's global project pointer is switched to the loaded project for the
    // transformation.
    vxPMProject = &loaded;
    TvxPMTransform fromUtm(&loaded);
    {
        TWriteGuard guard(fromUtm);
        // The longitude 9 is the central meridian of UTM zone 32, which matches the zone in the
        // PROJ pipeline below.
        fromUtm.setSourceSystem(server().getSystem("WGS84", 9.0, 0.0));
    }
    std::unique_ptr<TTransformerInterface> transformer;
    ASSERT_TRUE(fromUtm.getTransformer(transformer));
    const std::vector<TFloat2d> points = test::planeGrid(makeFloat2d(500000, 5550000), 60000, 4);
    // PROJ takes the same way step by step: from UTM back to geographic, on to geocentric
    // coordinates, through the Helmert shift, back to geographic on the Bessel ellipsoid, and into
    // Gauss-Krüger zone 3. The shift carries +inv because the preset leads from DHDN to WGS84 and
    // the points go the other way.
    const std::vector<TFloat2d> theirs = test::runCct(
        "+proj=pipeline +step +inv +proj=utm +zone=32 +ellps=WGS84 +step +proj=cart +ellps=WGS84"
        " +step +inv +proj=helmert +x=612.4 +y=77 +z=440.2 +rx=-0.054 +ry=0.057 +rz=-2.797 +s=2.55"
        " +convention=position_vector +step +inv +proj=cart +ellps=bessel +step " +
            test::projDefinition(31467),
        points, false);
    ASSERT_EQ(theirs.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        TFloat2d ours{};
        ASSERT_TRUE(transformer->transformxyxy(points[i], ours)) << i;
        // Coordinates are in metres, so ours and theirs must agree to within a millimetre at each
        // point.
        EXPECT_LT(getDistance2d(ours, theirs[i]), 0.001) << i;
    }
    // The loaded project ends with this test, so the pointer returns to the fixture's project
    // before that.
    vxPMProject = m_project.get();
}

// F4 on the output folder's row opens the folder dialog each time it is pressed, with the
// row chosen by a click on its caption (the grid keeps the keys) or on its value (the row's
// button takes them); each dialog, a real one, is left with Escape, and the form gets the
// keys back as the window system gives them back.
TEST_F(ProjectSetupFormTest, F4OnTheOutputFolderOpensItsDialogEveryTime) {
    // Replaces the fixture's scripted service for this test, so that a real folder dialog opens
    // and takes the keys away from the form, as it does for a user.
    uitest::TScopedCommonDialogService shown(nullptr);
    for (const bool onValue : {false, true}) {
        SCOPED_TRACE(onValue ? "value" : "caption");
        TvxPMProjectSetupForm form(nullptr);
        form.setParameters(*m_project);
        ASSERT_TRUE(uitest::showActive(form));
        TParamViewOwn& grid = *form.PVProject;
        TParamViewEntry* path = form.projectRow(PS_ROW_PATH);
        grid.repaint();
        // The split is the border between the two columns: half of it lies within the captions,
        // five pixels beyond it lies within the values.
        const int32_t x = onValue ? grid.split() + 5 : grid.split() / 2;
        uitest::click(&grid, QPoint(x, grid.getEntryTop(path) + grid.lineheight() / 2));
        ASSERT_EQ(grid.selected(), path);
        // A form that lost the keyboard after the first dialog would still open that one, so the
        // fault would show from the second round on.
        for (int i = 1; i <= 4; ++i) {
            SCOPED_TRACE(i);
            // The first function picks out the window to answer, the second closes it with Escape,
            // and the third presses F4 to open it. If no folder dialog appears, nothing matches
            // the first function.
            uitest::answerModalWindow(
                [](QWidget& Awindow) { return qobject_cast<QFileDialog*>(&Awindow) != nullptr; },
                [](QWidget& Awindow) { QTest::keyClick(&Awindow, Qt::Key_Escape); },
                [] { uitest::typeKeys("{F4}"); });
            // The form is made active again before the next F4, standing in for the window system,
            // which does so after a dialog closes.
            ASSERT_TRUE(uitest::showActive(form));
        }
        EXPECT_EQ(path->getDataExtendText(), m_project->getResman().getWriter().path());
    }
}

} // namespace
