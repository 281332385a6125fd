/*
 * Shows a project's settings in two property grids and writes the edited values back.
 * setParameters() fills the rows from the project, the change handler keeps dependent rows in step
 * while the user edits, and makeParameters() stores the rows and collects in results a bit for
 * each group of settings that changed. Rows are found by id, so they have to be created before
 * anything reads them. The resource list and the sector grid work differently: their changes take
 * effect at once, not through makeParameters().
 */
#include "app/forms/dialogs/UvxPMProjectSetupForm.h"

#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "core/UUtils3d.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "pictures/UvxPMPictures.h"
#include "project/UvxPMProject.h"
#include "project/forms/UvxPMFormControls.h"
#include "project/forms/UvxPMGridPropertyForm.h"
#include "resources/UResource.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UButtonOwn.h"
#include "ui/UCommonDialogs.h"
#include "ui/UMsgDlgForm.h"
#include "ui/UPages.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

// Rotation units in the order of row 143.
const std::vector<int32_t> ROTATION_UNITS = {HELMERT_ARCSECONDS, HELMERT_MILLIDEGREES, HELMERT_MILLIGON};
// Images of the resource buttons in the standard button set 1.
constexpr int32_t IMAGE_ADD_RESOURCE = 27;
constexpr int32_t IMAGE_REMOVE_RESOURCE = 28;
// The information text is kept as long as a resource id.
constexpr size_t INFO_LENGTH = 128;
// Zero points and idwR closer than this count as unchanged.
constexpr double SAME_DISTANCE = 1e-8;
// The datums a target Helmert set may lead to.
bool isGlobalDatum(const std::string& Adatum) {
    // The comparison is exact, so another spelling or case of a datum does not count as global.
    return Adatum == "WGS84" || Adatum == "ETRS89";
}

// The title starts out as the text key Akey, so the boxes have to exist before the constructor
// calls setTranslation().
QGroupBox* addGroupBox(QWidget* Aparent, const char* Aname, const char* Akey) {
    auto* box = new QGroupBox(Akey, Aparent);
    box->setObjectName(Aname);
    return box;
}

// Width and height are given unscaled and adapted to the screen's DPI here. They are minimum
// sizes, so the layout may still enlarge the grid.
TParamViewOwn* addGrid(QWidget* Aparent, const char* Aname, int32_t Awidth, int32_t Aheight) {
    auto* grid = new TParamViewOwn(Aparent);
    grid->setObjectName(Aname);
    grid->DragEnableMode = TParamViewOwnDragEnableMode::pvoDragEnableModeDisabled;
    grid->setMinimumSize(TForm_::apGetDPIScaled(Awidth), TForm_::apGetDPIScaled(Aheight));
    return grid;
}

} // namespace

// Amanager may be null; manager() then falls back on the process's own. The function given to
// m_helmerts looks rows up only when called, which matters because no row exists yet at this
// point.
TvxPMProjectSetupForm::TvxPMProjectSetupForm(QWidget* Aowner, TResourceManager* Amanager)
    : TFormIni(Aowner), m_manager(Amanager),
      m_helmerts([this](int32_t Aid) { return row(Aid); }, PS_ROW_PRESET, ROTATION_UNITS,
                 TEXT_PS_OWN_PARAMETERS) {
    setObjectName("vxPMProjectSetupForm");
    setWindowTitle("IDS_FvxPMPS_C");
    m_inifile = dialogStateFile();
    auto* grid = new QGridLayout(this);
    pages = new TPages(this);
    pages->setObjectName("pages");
    pages->setFixedWidth(TForm_::apGetDPIScaled(120));
    P2 = new QWidget(this);
    P2->setObjectName("P2");
    P3 = new QWidget(this);
    P3->setObjectName("P3");
    grid->addWidget(pages, 0, 0);
    // Both panels lie in the same cell of the layout, as they are two pages of which the page list
    // shows the active one.
    grid->addWidget(P2, 0, 1);
    grid->addWidget(P3, 0, 1);

    auto* p2 = new QGridLayout(P2);
    PRes = addGroupBox(P2, "PRes", "IDS_FvxPMPS_HRes_C");
    auto* resources = new QHBoxLayout(PRes);
    CBRes = addList(PRes, "CBRes", nullptr);
    buttonsres = new TButtonBarOwn(PRes);
    buttonsres->setObjectName("buttonsres");
    buttonsres->setFixedWidth(TForm_::apGetDPIScaled(64));
    resources->addWidget(CBRes, 1);
    resources->addWidget(buttonsres);
    GTarget = addGroupBox(P2, "GTarget", "IDS_FvxPMPS_GTarget_C");
    PVProject = addGrid(GTarget, "PVProject", 420, 200);
    (new QGridLayout(GTarget))->addWidget(PVProject, 0, 0);
    p2->addWidget(PRes, 0, 0);
    p2->addWidget(GTarget, 1, 0);
    // A taller dialog lengthens the grid, not the resource list.
    p2->setRowStretch(1, 1);
    PV = addGrid(P3, "PV", 420, 360);
    (new QGridLayout(P3))->addWidget(PV, 0, 0);
    addOkCancel(this, grid, BOK, BCancel, "IDS_FvxPMPS_BOK_C", "IDS_FvxPMPS_BCancel_C");
    setTranslation();

    // The images have to be loaded before the bar gets the list. The bar is given only its
    // address, so IL1 is a member and lives as long as the form.
    loadSymbols(IL1, 1, true);
    buttonsres->SetImages(&IL1);
    buttonsres->buttons().add(
        std::make_unique<TButtonBarViewEntryButton>(PROJECT_SETUP_REMOVE_RESOURCE, IMAGE_REMOVE_RESOURCE,
                                                    resourceText(TEXT_PS_REMOVE_RESOURCE), "", "", 0, -1, 0));
    buttonsres->buttons().add(
        std::make_unique<TButtonBarViewEntryButton>(PROJECT_SETUP_ADD_RESOURCE, IMAGE_ADD_RESOURCE,
                                                    resourceText(TEXT_PS_ADD_RESOURCE), "", "", 0, -1, 0));
    buttonsres->OnButtonclick = [this](QObject*, int32_t Acommand, TObject*) { frmButtonClick(Acommand); };
    // Both sets of rows come before the handlers are attached and before applyVisibility(), which
    // reads rows without checking that they exist.
    createProjectRows();
    createRows();
    fillResources();
    // Attached after the rows are built, so that building them cannot run the change handler on a
    // half-filled grid.
    PV->OnChangedData = [this](QObject*) { frmChangedData(); };
    PV->OnExtendedClick = [this](QObject*) { frmExtendedClick(PV); };
    PVProject->OnExtendedClick = [this](QObject*) { frmExtendedClick(PVProject); };

    // The form owns the page entries and the page list gets plain pointers, so the entries are
    // kept in members.
    m_pageProject = std::make_unique<TPageEntry>(resourceText(TEXT_PS_PAGE_PROJECT), P2);
    m_pageGeneration = std::make_unique<TPageEntry>(resourceText(TEXT_PS_PAGE_GENERATION), P3);
    pages->addPage(m_pageProject.get());
    pages->addPage(m_pageGeneration.get());
    pages->setActive(1);
    // Hides the dependent rows to match the initial values, before any project is shown.
    applyVisibility();
    // Only the window's position and size are remembered. The settings themselves come from the
    // project through setParameters().
    iniFormAction(INI_LOAD, INI_POSITION | INI_SIZE);
}

TvxPMProjectSetupForm::~TvxPMProjectSetupForm() {
    iniFormAction(INI_SAVE, INI_POSITION | INI_SIZE);
}

// Finds rows inside groups too, starting from the root. Callers use the result unchecked, so an id
// has to be added in createRows() before it is asked for here.
TParamViewEntry* TvxPMProjectSetupForm::row(int32_t Aid) const {
    return PV->root()->search(Aid, true);
}

TParamViewEntry* TvxPMProjectSetupForm::projectRow(int32_t Aid) const {
    return PVProject->root()->search(Aid, true);
}

// Looked up at each call instead of being stored. The result can be null, which fillResources()
// and frmButtonClick() check for.
TResourceManager* TvxPMProjectSetupForm::manager() const {
    return m_manager ? m_manager : getResourceManager();
}

void TvxPMProjectSetupForm::createProjectRows() {
    TParamViewEntry* root = PVProject->root();
    // This list and texts run in parallel: entry i of one belongs to entry i of the other.
    // PS_ROW_PATH, for example, is the sixth here and TEXT_PS_PATH the sixth below.
    const std::pair<int32_t, int32_t> rows[] = {{PS_ROW_FILENAME, pveText}, {PS_ROW_INFO, pveText},
                                                {PS_ROW_RID, pveText},      {PS_ROW_DGMRID, pveText},
                                                {PS_ROW_OUTPUT, pveText},   {PS_ROW_PATH, pveExtend},
                                                {PS_ROW_PART, pveInt},      {PS_ROW_MAXPART, pveInt}};
    const int32_t texts[] = {TEXT_PS_FILENAME, TEXT_PS_INFO, TEXT_PS_RID,  TEXT_PS_DGMRID,
                             TEXT_PS_OUTPUT,   TEXT_PS_PATH, TEXT_PS_PART, TEXT_PS_MAXPART};
    // The loop is bounded by rows alone, so a new row needs its text at the same place in texts.
    for (size_t i = 0; i < std::size(rows); ++i)
        addTypedRow(root, rows[i].first, rows[i].second, texts[i]);
    // Shown for information only; makeParameters() does not read it back.
    projectRow(PS_ROW_FILENAME)->enable = false;
}

// Builds the tree of the generation page. A row's place under its group matters to
// applyVisibility(), which hides whole groups through their group row.
void TvxPMProjectSetupForm::createRows() {
    TParamViewEntry* root = PV->root();
    TParamViewEntry* target = addGroupRow(root, PS_ROW_TARGET, TEXT_PS_TARGET);
    // Starts without choices; the list of plan systems is filled in at the end of this method.
    addChoiceRow(target, PS_ROW_PLANSYSTEM, TEXT_PS_PLANSYSTEM, {});
    addTypedRow(target, PS_ROW_LH, pveFloat, TEXT_PS_LH);
    addTypedRow(target, PS_ROW_BH, pveFloat, TEXT_PS_BH);
    addTypedRow(target, PS_ROW_USE_HELMERT, pveBool, TEXT_PS_USE_HELMERT);
    TParamViewEntry* helmert = addGroupRow(target, PS_ROW_HELMERT, TEXT_PS_HELMERT);
    // The presets depend on the datum of the chosen plan system, so offerPresets() supplies them
    // later.
    addChoiceRow(helmert, PS_ROW_PRESET, TEXT_PS_PRESET, {});
    addChoiceRow(helmert, PS_ROW_HELMERT_MODE, TEXT_PS_HELMERT_MODE,
                 resourceText(TEXT_PS_HELMERT_MODE_CHOICES));
    addChoiceRow(helmert, PS_ROW_ROTATION_UNIT, TEXT_PS_ROTATION_UNIT,
                 resourceText(TEXT_PS_ROTATION_UNIT_CHOICES));
    addTypedRow(helmert, PS_ROW_HELMERT_INVERSE, pveBool, TEXT_PS_HELMERT_INVERSE);
    // Relies on the row ids from PS_ROW_DX to PS_ROW_SCALE being consecutive and on their texts
    // having the same order: the row PS_ROW_DX + 2 gets the text TEXT_PS_DX + 2.
    for (int32_t id = PS_ROW_DX; id <= PS_ROW_SCALE; ++id)
        addTypedRow(helmert, id, pveFloat, TEXT_PS_DX + id - PS_ROW_DX);
    addTypedRow(target, PS_ROW_AUTOZERO, pveBool, TEXT_PS_AUTOZERO);
    TParamViewEntry* zero = addGroupRow(target, PS_ROW_ZERO, TEXT_PS_ZERO);
    // The ids and texts for x, y and z have to be consecutive here too. setParameters() and
    // makeParameters() count on the same order.
    for (int32_t i = 0; i < 3; ++i)
        addTypedRow(zero, PS_ROW_ZERO_X + i, pveFloat, TEXT_PS_ZERO_X + i);

    TParamViewEntry* pictures = addGroupRow(root, PS_ROW_PICTURES, TEXT_PS_PICTURES);
    addChoiceRow(pictures, PS_ROW_TABMODE, TEXT_PS_TABMODE, resourceText(TEXT_PS_TABMODE_CHOICES));
    addTypedRow(pictures, PS_ROW_TRNSPRNT, pveBool, TEXT_PS_TRNSPRNT);
    addTypedRow(pictures, PS_ROW_COLTRS, pveColor, TEXT_PS_COLTRS);
    // The tolerance is a percentage: the texture writer scales it to one byte.
    TParamViewEntry* tolerance = addTypedRow(pictures, PS_ROW_COLTRSTOL, pveInt, TEXT_PS_COLTRSTOL);
    tolerance->minimum = 0;
    tolerance->maximum = 100;

    TParamViewEntry* environments = addGroupRow(root, PS_ROW_ENVIRONMENTS, TEXT_PS_ENVIRONMENTS);
    addTypedRow(environments, PS_ROW_ENVGRID, pveBool, TEXT_PS_ENVGRID);
    addTypedRow(environments, PS_ROW_ENVDGM, pveBool, TEXT_PS_ENVDGM);

    TParamViewEntry* generation = addGroupRow(root, PS_ROW_GENERATION, TEXT_PS_GENERATION);
    // This row holds no value of its own. Its button opens the grid dialog in frmExtendedClick().
    addTypedRow(generation, PS_ROW_SECTORGRID, pveExtend, TEXT_PS_SECTORGRID);
    addTypedRow(generation, PS_ROW_COLDEF, pveColor, TEXT_PS_COLDEF);
    addTypedRow(generation, PS_ROW_ALPHABLEND, pveBool, TEXT_PS_ALPHABLEND);
    // The transparencies are percentages.
    for (TParamViewEntry* percent : {addTypedRow(generation, PS_ROW_ALPHA, pveInt, TEXT_PS_ALPHA),
                                     addTypedRow(generation, PS_ROW_DEFALPHA, pveInt, TEXT_PS_DEFALPHA)}) {
        percent->minimum = 0;
        percent->maximum = 100;
    }
    addTypedRow(generation, PS_ROW_COLDGM, pveColor, TEXT_PS_COLDGM);
    addTypedRow(generation, PS_ROW_OVERSAMPLING, pveBool, TEXT_PS_OVERSAMPLING);
    addTypedRow(generation, PS_ROW_NOMODEL, pveBool, TEXT_PS_NOMODEL);
    addChoiceRow(generation, PS_ROW_OPTIMIZE, TEXT_PS_OPTIMIZE, resourceText(TEXT_PS_OPTIMIZE_CHOICES));
    addTypedRow(generation, PS_ROW_OPTIMIZE_DEVIATION, pveFloat, TEXT_PS_OPTIMIZE_DEVIATION);
    TParamViewEntry* heights = addGroupRow(generation, PS_ROW_HEIGHTS, TEXT_PS_HEIGHTS);
    addChoiceRow(heights, PS_ROW_HEIGHTER, TEXT_PS_HEIGHTER, resourceText(TEXT_PS_HEIGHTER_CHOICES));
    addTypedRow(heights, PS_ROW_IDWR, pveFloat, TEXT_PS_IDWR);
    addChoiceRow(heights, PS_ROW_IDWP, TEXT_PS_IDWP, resourceText(TEXT_PS_IDWP_CHOICES));

    // An empty name stands for no system yet. The returned index is remembered so that
    // frmChangedData() can tell a new choice from other edits.
    m_shownPlansystem = m_lpsystems.show(*row(PS_ROW_PLANSYSTEM), {});
    offerPresets(m_shownPlansystem);
}

// Rebuilds the list and m_resfiles together: line i of the list belongs to the id m_resfiles[i].
// Both are cleared first, so the method can be called again after each change, and without a
// manager both stay empty.
void TvxPMProjectSetupForm::fillResources() {
    CBRes->clear();
    m_resfiles.clear();
    if (TResourceManager* resources = manager())
        for (int32_t i = 1; i <= resources->getResourceCount(); ++i) {
            // The manager counts its files from 1. Those opened for other purposes carry another
            // tag and are left out.
            TResourceManagerResource* file = resources->getResource(i);
            if (file->tag() != PROJECT_RESOURCE_TAG)
                continue;
            CBRes->addItem(QString::fromStdString(file->getInfo() + " (" +
                                                  getFileName(file->resource().filename()) + ")"));
            // The id is kept, not the pointer, so a file closed elsewhere in the meantime is
            // simply not found when it is looked up again.
            m_resfiles.push_back(file->id());
        }
    // An empty list has no line to choose, and frmButtonClick() relies on the -1 to do nothing.
    CBRes->setCurrentIndex(m_resfiles.empty() ? -1 : 0);
}

// An index without a system gives an empty datum, which is passed on as it is.
void TvxPMProjectSetupForm::offerPresets(int32_t Aplansystem) {
    const TXMLTag* system = m_lpsystems.entry(Aplansystem);
    m_helmerts.offerPresets(system ? system->getParam("datum") : std::string(), isGlobalDatum);
}

void TvxPMProjectSetupForm::chooseIdwP(int32_t AidwP) {
    // A power the list does not offer is offered too, so that an untouched OK keeps it.
    const std::string power = std::to_string(AidwP);
    std::string choices = resourceText(TEXT_PS_IDWP_CHOICES);
    TParamViewEntry* idwP = row(PS_ROW_IDWP);
    // The standard list is set first each time, which drops a power added for a project shown
    // earlier.
    idwP->setChoices(choices, nullptr, false, false, false, 0, '\n');
    const std::vector<std::string> offered = idwP->getChoiceList();
    // If the list offered 1, 2 and 3, a project with power 5 would get a fourth line "5", while
    // power 2 would leave the list alone.
    if (std::find(offered.begin(), offered.end(), power) == offered.end())
        idwP->setChoices(choices + '\n' + power, nullptr, false, false, false, 0, '\n');
    idwP->setDataChoiceText(power);
}

// Fills every row from Aproject under its read lock, taking further locks for its resources,
// sectors and pictures only while those are read. The address is kept for the sector grid dialog,
// so the project has to outlive the form's use.
void TvxPMProjectSetupForm::setParameters(TvxPMProject& Aproject) {
    m_project = &Aproject;
    TReadGuard guard(Aproject);
    // Setting rows must not run frmChangedData(): it could take the new plan system for a choice
    // of the user and replace the project's own LH and BH with defaults.
    m_inhibitupdate = true;
    m_allowTransform = Aproject.getAllowTransform();
    projectRow(PS_ROW_FILENAME)->setDataText(Aproject.getFilename());
    {
        TvxPMProjectResourceManager& resman = Aproject.getResman();
        TReadGuard resources(resman);
        const TResourceWriterManager& writer = resman.getWriter();
        projectRow(PS_ROW_INFO)->setDataText(resman.getInfo());
        projectRow(PS_ROW_RID)->setDataText(resman.getRid());
        projectRow(PS_ROW_DGMRID)->setDataText(resman.getDgmrid());
        projectRow(PS_ROW_OUTPUT)->setDataText(writer.filename());
        projectRow(PS_ROW_PATH)->setDataExtendText(writer.path());
        projectRow(PS_ROW_PART)->setDataInt(writer.part());
        projectRow(PS_ROW_MAXPART)->setDataInt(writer.maxpart());
    }

    // A project without a target system shows an empty name and 0 for both numbers.
    const TvxPMSystem* system = Aproject.getTargetSystem();
    m_shownPlansystem =
        m_lpsystems.show(*row(PS_ROW_PLANSYSTEM), system ? system->m_plansystem : std::string());
    // The presets have to fit the new system before m_helmerts shows the project's set among them.
    offerPresets(m_shownPlansystem);
    row(PS_ROW_LH)->setDataFloat(system ? system->m_lh : 0.0, TRANSFORM_ROW_DIGITS);
    row(PS_ROW_BH)->setDataFloat(system ? system->m_bh : 0.0, TRANSFORM_ROW_DIGITS);
    const TvxPMHelmert* helmert = Aproject.getTargetHelmert();
    // The switch mirrors whether a set exists. Without one, the set's own rows are not filled, as
    // applyVisibility() hides them.
    row(PS_ROW_USE_HELMERT)->setDataBool(helmert != nullptr);
    if (helmert)
        m_helmerts.show(*helmert);

    {
        TvxPMSectors& sectors = Aproject.getSectors();
        TReadGuard locked(sectors);
        row(PS_ROW_AUTOZERO)->setDataBool(sectors.getAutozero());
        const TFloat3d& zero = sectors.getZero();
        for (int32_t i = 0; i < 3; ++i)
            row(PS_ROW_ZERO_X + i)
                ->setDataFloat(i == 0   ? zero.x
                               : i == 1 ? zero.y
                                        : zero.z,
                               TRANSFORM_ROW_DIGITS);
    }
    // Only this kind of picture list has a default tab mode. With any other, the row stays as it
    // is, and makeParameters() skips it by the same cast.
    if (auto* pictures = dynamic_cast<TvxPMPictures*>(&Aproject.getPictures())) {
        TReadGuard locked(*pictures);
        row(PS_ROW_TABMODE)->setDataChoice(pictures->getDefaulttabmode(), true);
    }

    row(PS_ROW_TRNSPRNT)->setDataBool(Aproject.getTrnsprnt());
    row(PS_ROW_COLTRS)->setDataColor(Aproject.getColtrs());
    row(PS_ROW_COLTRSTOL)->setDataInt(Aproject.getColtrstol());
    row(PS_ROW_ENVGRID)->setDataBool(Aproject.getEnvgrid());
    row(PS_ROW_ENVDGM)->setDataBool(Aproject.getEnvdgm());
    // A fixed text, since the grid's values are edited in a dialog of their own.
    row(PS_ROW_SECTORGRID)->setDataExtendText(resourceText(TEXT_PS_SECTORGRID_VALUE));
    row(PS_ROW_COLDEF)->setDataColor(Aproject.getColdef());
    row(PS_ROW_ALPHABLEND)->setDataBool(Aproject.getAlphablend());
    row(PS_ROW_ALPHA)->setDataInt(Aproject.getAlpha());
    row(PS_ROW_DEFALPHA)->setDataInt(Aproject.getDefalpha());
    row(PS_ROW_COLDGM)->setDataColor(Aproject.getColdgm());
    row(PS_ROW_OVERSAMPLING)->setDataBool(Aproject.getOversampling());
    row(PS_ROW_NOMODEL)->setDataBool(Aproject.getNomodel());
    row(PS_ROW_OPTIMIZE)->setDataChoice(Aproject.getOptimize(), true);
    row(PS_ROW_OPTIMIZE_DEVIATION)->setDataFloat(Aproject.getOptimizeDeviation(), TRANSFORM_ROW_DIGITS);
    // The row knows two choices: mode 1 gives choice 1, and any other mode gives choice 0.
    row(PS_ROW_HEIGHTER)->setDataChoice(Aproject.getHeighterMode() == 1 ? 1 : 0, true);
    row(PS_ROW_IDWR)->setDataFloat(Aproject.getIdwR(), TRANSFORM_ROW_DIGITS);
    chooseIdwP(Aproject.getIdwP());
    // Edits by the user count again from here on. The visibility is worked out once now, because
    // the handler did not do it while the rows were being filled.
    m_inhibitupdate = false;
    applyVisibility();
}

// Writes the rows back under the project's write lock. Bits are only added to results, so a bit
// set earlier, such as the one for the sector grid, survives.
void TvxPMProjectSetupForm::makeParameters(TvxPMProject& Aproject) {
    // Open editors in both grids are closed before any row is read.
    PV->hideControl();
    PVProject->hideControl();
    TWriteGuard guard(Aproject);
    {
        TvxPMProjectResourceManager& resman = Aproject.getResman();
        TWriteGuard resources(resman);
        // Longer texts are cut to 128 characters without a message.
        resman.setInfo(cutCharacters(projectRow(PS_ROW_INFO)->getDataText(), INFO_LENGTH));
        resman.setRid(projectRow(PS_ROW_RID)->getDataText());
        resman.setDgmrid(projectRow(PS_ROW_DGMRID)->getDataText());
        TResourceWriterManager& writer = resman.getWriter();
        const std::string& filename = projectRow(PS_ROW_OUTPUT)->getDataText();
        // The path is given its trailing separator before it is compared, so a path typed without
        // one does not count as a change when the writer already has it with one.
        const std::string path = includeBackslash(projectRow(PS_ROW_PATH)->getDataExtendText());
        const int32_t part = projectRow(PS_ROW_PART)->getDataInt();
        const int32_t maxpart = projectRow(PS_ROW_MAXPART)->getDataInt();
        // The four output settings are handled as one: a difference in any of them stores all four
        // and marks the resources as changed. If only the part number goes from 1 to 2, the other
        // three are set to the values they already had.
        if (filename != writer.filename() || path != writer.path() || part != writer.part() ||
            maxpart != writer.maxpart()) {
            writer.setFilename(filename);
            writer.setPath(path);
            writer.setPart(part);
            writer.setMaxpart(maxpart);
            resman.setChanged();
        }
    }

    TvxPMTransformDataServer& server = TvxPMTransformDataServer::global();
    const std::string plansystem = m_lpsystems.name(row(PS_ROW_PLANSYSTEM)->getDataChoice(true));
    // Without a chosen plan system, the project keeps its target system.
    if (!plansystem.empty()) {
        // The server hands out the system for a name with its two numbers, and the pointers are
        // compared, not the contents. The target counts as unchanged only if the server returns
        // the very object the project holds.
        TvxPMSystem* system =
            server.getSystem(plansystem, row(PS_ROW_LH)->getDataFloat(), row(PS_ROW_BH)->getDataFloat());
        if (system != Aproject.getTargetSystem()) {
            Aproject.setTargetSystem(system);
            results |= PROJECT_SETUP_TARGET;
        }
    }
    // With the switch off the set is null, so a project that had one loses it and the target bit
    // is set. As with the system, pointers are compared.
    TvxPMHelmert* helmert = row(PS_ROW_USE_HELMERT)->getDataBool() ? m_helmerts.make() : nullptr;
    if (helmert != Aproject.getTargetHelmert()) {
        Aproject.setTargetHelmert(helmert);
        results |= PROJECT_SETUP_TARGET;
    }

    {
        TvxPMSectors& sectors = Aproject.getSectors();
        TWriteGuard locked(sectors);
        const bool autozero = row(PS_ROW_AUTOZERO)->getDataBool();
        const TFloat3d zero =
            makeFloat3d(row(PS_ROW_ZERO_X)->getDataFloat(), row(PS_ROW_ZERO_X + 1)->getDataFloat(),
                        row(PS_ROW_ZERO_X + 2)->getDataFloat());
        // The zero point is compared by its distance from the old one, so a shift of 1e-9 is
        // ignored while one of 0.001 counts. A change of either setting stores both.
        if (autozero != sectors.getAutozero() || getDistance3d(zero, sectors.getZero()) > SAME_DISTANCE) {
            sectors.setAutozero(autozero);
            sectors.setZero(zero);
            results |= PROJECT_SETUP_ZERO;
        }
    }
    // The same cast as in setParameters(): only if the row was filled from the pictures is it
    // written back.
    if (auto* pictures = dynamic_cast<TvxPMPictures*>(&Aproject.getPictures())) {
        TWriteGuard locked(*pictures);
        const int32_t tabmode = row(PS_ROW_TABMODE)->getDataChoice(true);
        if (tabmode != pictures->getDefaulttabmode()) {
            pictures->setDefaulttabmode(tabmode);
            results |= PROJECT_SETUP_TABMODE;
        }
    }

    // Stores a setting that differs and sets its bit.
    auto store = [&](auto Aget, auto Aset, auto Avalue, int32_t Abit) {
        // Getter and setter arrive as member pointers, so one function serves settings of
        // different types. If the project has alpha 30 and the row 40, setAlpha(40) runs and the
        // generation bit is set; with 30 in both, neither happens.
        if ((Aproject.*Aget)() != Avalue) {
            (Aproject.*Aset)(Avalue);
            results |= Abit;
        }
    };
    using P = TvxPMProjectInterface;
    auto flag = [this](int32_t Aid) { return row(Aid)->getDataBool(); };
    auto number = [this](int32_t Aid) { return row(Aid)->getDataInt(); };
    auto color = [this](int32_t Aid) { return row(Aid)->getDataColor(); };
    // Settings that call for the same follow-up share a bit, so the caller learns which group
    // changed but not which setting.
    store(&P::getTrnsprnt, &P::setTrnsprnt, flag(PS_ROW_TRNSPRNT), PROJECT_SETUP_TRANSPARENCY);
    store(&P::getColtrs, &P::setColtrs, color(PS_ROW_COLTRS), PROJECT_SETUP_TRANSPARENCY);
    store(&P::getColtrstol, &P::setColtrstol, number(PS_ROW_COLTRSTOL), PROJECT_SETUP_TRANSPARENCY);
    store(&P::getEnvgrid, &P::setEnvgrid, flag(PS_ROW_ENVGRID), PROJECT_SETUP_GENERATION);
    store(&P::getEnvdgm, &P::setEnvdgm, flag(PS_ROW_ENVDGM), PROJECT_SETUP_GENERATION);
    store(&P::getColdef, &P::setColdef, color(PS_ROW_COLDEF), PROJECT_SETUP_COLORS);
    store(&P::getColdgm, &P::setColdgm, color(PS_ROW_COLDGM), PROJECT_SETUP_COLORS);
    store(&P::getAlphablend, &P::setAlphablend, flag(PS_ROW_ALPHABLEND), PROJECT_SETUP_GENERATION);
    store(&P::getAlpha, &P::setAlpha, number(PS_ROW_ALPHA), PROJECT_SETUP_GENERATION);
    store(&P::getDefalpha, &P::setDefalpha, number(PS_ROW_DEFALPHA), PROJECT_SETUP_GENERATION);
    store(&P::getOversampling, &P::setOversampling, flag(PS_ROW_OVERSAMPLING), PROJECT_SETUP_GENERATION);
    store(&P::getNomodel, &P::setNomodel, flag(PS_ROW_NOMODEL), PROJECT_SETUP_GENERATION);
    store(&P::getOptimize, &P::setOptimize, row(PS_ROW_OPTIMIZE)->getDataChoice(true),
          PROJECT_SETUP_GENERATION);
    store(&P::getOptimizeDeviation, &P::setOptimizeDeviation, row(PS_ROW_OPTIMIZE_DEVIATION)->getDataFloat(),
          PROJECT_SETUP_GENERATION);
    Aproject.setHeighterMode(row(PS_ROW_HEIGHTER)->getDataChoice(true) == 1 ? 1 : 0);
    const double idwR = row(PS_ROW_IDWR)->getDataFloat();
    // Compared with a tolerance instead of through store(), so a difference of up to 1e-8 neither
    // sets the value nor the bit.
    if (std::abs(idwR - Aproject.getIdwR()) > SAME_DISTANCE) {
        Aproject.setIdwR(idwR);
        results |= PROJECT_SETUP_GENERATION;
    }
    // The power is read from the text of the choice, not from its index, because chooseIdwP() may
    // have added a line and the index says nothing about the number.
    store(&P::getIdwP, &P::setIdwP, strToInt(row(PS_ROW_IDWP)->getDataChoiceText()),
          PROJECT_SETUP_GENERATION);
}

// Runs after each edit in the generation grid, but does nothing while setParameters() fills the
// rows.
void TvxPMProjectSetupForm::frmChangedData() {
    if (m_inhibitupdate)
        return;
    const int32_t chosen = row(PS_ROW_PLANSYSTEM)->getDataChoice(true);
    // Defaults are taken only when the system really changes. Without this test, every later edit
    // would overwrite an LH or BH the user has typed.
    if (chosen != m_shownPlansystem) {
        m_shownPlansystem = chosen;
        m_lpsystems.takeDefaults(chosen, *row(PS_ROW_LH), *row(PS_ROW_BH));
        offerPresets(chosen);
    }
    // Only the rows that show or hide others close the editor: a number being typed keeps it.
    const TParamViewEntry* changed = PV->selected();
    // The ids listed are the rows whose value decides what else is shown; a new row of that kind
    // has to be added here. An edit of the alpha number matches none of them and changes nothing
    // else. With no selected row the cause is unknown, so the visibility is refreshed to be sure.
    for (const int32_t id : {PS_ROW_PLANSYSTEM, PS_ROW_USE_HELMERT, PS_ROW_AUTOZERO, PS_ROW_TRNSPRNT,
                             PS_ROW_ALPHABLEND, PS_ROW_PRESET})
        if (changed == nullptr || changed->id == id) {
            applyVisibility();
            return;
        }
}

// Serves the extended rows of both grids. APV tells which grid was clicked, so an id is only
// compared within its own grid.
void TvxPMProjectSetupForm::frmExtendedClick(TParamViewOwn* APV) {
    TParamViewEntry* selected = APV->selected();
    if (selected == nullptr)
        return;
    if (APV == PVProject && selected->id == PS_ROW_PATH) {
        const std::string shown = selected->getDataExtendText();
        // The dialog starts in the folder already shown, made absolute, or in the current folder
        // if the row is empty.
        std::string folder = shown.empty() ? getCurrentFolder() : includeBackslash(getFullFileName(shown));
        // Cancelling leaves the row as it was.
        if (!chooseFolderDialog(this, folder, false))
            return;
        // Kept relative to the work folder; the work folder itself as "./", since an empty
        // folder means the project's own.
        const std::string relative = getRelativeFileName(folder);
        // A folder "maps" inside the work folder is kept as "maps" with its trailing separator,
        // and the work folder itself becomes "./".
        selected->setDataExtendText(relative.empty() ? "./" : includeBackslash(relative));
        PVProject->update();
    } else if (APV == PV && selected->id == PS_ROW_SECTORGRID && m_project != nullptr) {
        // Reached only after setParameters() has named a project, since the grid belongs to that
        // project's sectors.
        TvxPMGridPropertyForm grid(this);
        grid.setParameters(m_project->getSectors());
        if (grid.exec() == DIALOG_OK) {
            // OK in this dialog changes the sectors right away, before the setup form itself is
            // confirmed. The bit in results records it for the caller.
            grid.makeParameters(m_project->getSectors());
            results |= PROJECT_SETUP_SECTORGRID;
        }
    }
}

// Adds or removes a resource file directly in the manager. The list is rebuilt from the manager
// afterwards, so it shows the files the manager really has, even when an add did not succeed.
void TvxPMProjectSetupForm::frmButtonClick(int32_t Acommand) {
    TResourceManager* resources = manager();
    if (resources == nullptr)
        return;
    if (Acommand == PROJECT_SETUP_ADD_RESOURCE) {
        std::string chosen;
        // Nothing is added and the list stays as it is when the file dialog is cancelled.
        if (!openFileDialog(this, {}, "*.res", chosen, true))
            return;
        // The manager reports a missing or already opened file itself.
        resources->add(chosen, 0, true, true, PROJECT_RESOURCE_TAG, -1);
        fillResources();
    } else if (Acommand == PROJECT_SETUP_REMOVE_RESOURCE) {
        const int32_t line = CBRes->currentIndex();
        // Covers the -1 of an empty list and keeps the index within m_resfiles.
        if (line < 0 || line >= static_cast<int32_t>(m_resfiles.size()))
            return;
        // The file may have been closed since the list was filled. Then there is nothing to ask or
        // delete, and only the list is refreshed.
        TResourceManagerResource* file = resources->search(m_resfiles[static_cast<size_t>(line)]);
        if (file != nullptr &&
            showMessageDialog(this, resourceText(TEXT_PS_REMOVE_QUESTION, {file->resource().filename()}),
                              6) != mrYes)
            return;
        // Reached with a file only after the user has answered yes. The pointer is not used again
        // after this call.
        if (file != nullptr)
            resources->deleteResource(file);
        fillResources();
    }
}

// Derives from the switch rows which dependent rows are shown. It changes no values, so a hidden
// row keeps its number and shows it again when its switch is turned back.
void TvxPMProjectSetupForm::applyVisibility() {
    // The editor is closed first, as the row it belongs to may be about to disappear.
    PV->hideControl();
    // A zero point set by hand makes sense only while the automatic one is off.
    row(PS_ROW_ZERO)->setHide(row(PS_ROW_AUTOZERO)->getDataBool());
    const bool transparent = row(PS_ROW_TRNSPRNT)->getDataBool();
    row(PS_ROW_COLTRS)->setHide(!transparent);
    row(PS_ROW_COLTRSTOL)->setHide(!transparent);
    const bool blend = row(PS_ROW_ALPHABLEND)->getDataBool();
    row(PS_ROW_ALPHA)->setHide(!blend);
    row(PS_ROW_DEFALPHA)->setHide(!blend);
    row(PS_ROW_USE_HELMERT)->setHide(!m_allowTransform);
    row(PS_ROW_TABMODE)->setHide(!m_allowTransform);
    // The switch can still be on while its row is hidden, so a project that allows no
    // transformation needs the first condition to keep the group hidden too.
    const bool helmert = m_allowTransform && row(PS_ROW_USE_HELMERT)->getDataBool();
    row(PS_ROW_HELMERT)->setHide(!helmert);
    // Within the visible group, m_helmerts decides about its own rows.
    if (helmert)
        m_helmerts.applyVisibility();
    PV->update();
}

} // namespace vx
