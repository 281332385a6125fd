/*
 * Runs the dialog that edits one TvxPMTransform through a tree of parameter rows. The constructor
 * builds the tree, setParameters copies a transform into it and makeParameters writes the rows
 * back. Between those two calls the rows hold most of the state, and the members keep what no row
 * can: the grid table id, the target datum and the last plan system shown. Edits arrive through
 * two callbacks, and both lead to applyVisibility, which hides the groups the current choices
 * don't use and decides whether OK is enabled.
 */
#include "app/forms/dialogs/UvxPMSetupForm.h"

#include "core/UTrustee.h"
#include "engine/UApplicationStartup.h"
#include "geodesy/projections/UProjectionInterface.h"
#include "project/UvxPMTransform.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UResource.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonOwn.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"
#include "ui/trees/UObjChoiceForm.h"

#include <QGridLayout>
#include <QGroupBox>

namespace vx {

namespace {

// Rotation units in the order of row 32: gon is offered only here.
const std::vector<int32_t> ROTATION_UNITS = {HELMERT_ARCSECONDS, HELMERT_GON, HELMERT_MILLIDEGREES,
                                             HELMERT_MILLIGON};
// Grid shift tables are offered from the files with these tags.
constexpr int32_t GRID_TAG_PROGRAM = 0;
constexpr int32_t GRID_TAG_USER = 100;
// Background of the grid table row while mode 1 lacks a table (light red).
constexpr TColor MISSING_GRID_COLOR = 0x8080FF;

} // namespace

// The row lookup given to m_helmerts runs only when called, so it may be set up here although PV
// doesn't exist until the body creates it. Nothing may use that lookup before the rows are added.
TvxPMSetupForm::TvxPMSetupForm(QWidget* Aowner, TResourceManager* Amanager)
    : TFormIni(Aowner), m_manager(Amanager),
      m_helmerts([this](int32_t Aid) { return row(Aid); }, SETUP_ROW_PRESET, ROTATION_UNITS,
                 TEXT_SETUP_OWN_PARAMETERS) {
    setObjectName("vxPMSetupForm");
    setWindowTitle("IDS_FvxPMS_C");
    m_inifile = dialogStateFile();
    auto* grid = new QGridLayout(this);
    Pout = new QGroupBox(this);
    Pout->setObjectName("Pout");
    PV = new TParamViewOwn(Pout);
    PV->setObjectName("PV");
    PV->setMinimumSize(TForm_::apGetDPIScaled(360), TForm_::apGetDPIScaled(320));
    (new QGridLayout(Pout))->addWidget(PV, 0, 0);
    grid->addWidget(Pout, 0, 0);
    addOkCancel(this, grid, BOK, BCancel, "IDS_FvxPMS_BOK_C", "IDS_FvxPMS_BCancel_C");
    setTranslation();

    TParamViewEntry* root = PV->root();
    addChoiceRow(root, SETUP_ROW_MODE, TEXT_SETUP_MODE, resourceText(TEXT_SETUP_MODE_CHOICES));
    addChoiceRow(root, SETUP_ROW_MAPMODE, TEXT_SETUP_MAP_MODE, resourceText(TEXT_SETUP_MAP_MODE_CHOICES));
    addChoiceRow(root, SETUP_ROW_HEIGHTMODE, TEXT_SETUP_HEIGHT_MODE,
                 resourceText(TEXT_SETUP_HEIGHT_MODE_CHOICES));
    TParamViewEntry* source = addGroupRow(root, SETUP_ROW_SOURCE, TEXT_SETUP_SOURCE);
    // The choices stay empty here because they depend on data: m_lpsystems.show fills this row and
    // offerPresets supplies the presets further down.
    addChoiceRow(source, SETUP_ROW_PLANSYSTEM, TEXT_SETUP_PLANSYSTEM, {});
    addTypedRow(source, SETUP_ROW_LH, pveFloat, TEXT_SETUP_LH);
    addTypedRow(source, SETUP_ROW_BH, pveFloat, TEXT_SETUP_BH);
    TParamViewEntry* helmert = addGroupRow(root, SETUP_ROW_HELMERT, TEXT_SETUP_HELMERT);
    addChoiceRow(helmert, SETUP_ROW_PRESET, TEXT_SETUP_PRESET, {});
    addChoiceRow(helmert, SETUP_ROW_HELMERTMODE, TEXT_SETUP_HELMERT_MODE,
                 resourceText(TEXT_SETUP_HELMERT_MODE_CHOICES));
    addChoiceRow(helmert, SETUP_ROW_ROTATIONUNIT, TEXT_SETUP_ROTATION_UNIT,
                 resourceText(TEXT_SETUP_ROTATION_UNIT_CHOICES));
    addTypedRow(helmert, SETUP_ROW_HELMERTINVERSE, pveBool, TEXT_SETUP_HELMERT_INVERSE);
    // Row ids and text ids advance together from DX to SCALE, so both series must stay contiguous
    // and in the same order. The row SETUP_ROW_DX + 2 takes the text TEXT_SETUP_DX + 2.
    for (int32_t id = SETUP_ROW_DX; id <= SETUP_ROW_SCALE; ++id)
        addTypedRow(helmert, id, pveFloat, TEXT_SETUP_DX + id - SETUP_ROW_DX);
    TParamViewEntry* table = addGroupRow(root, SETUP_ROW_GRID, TEXT_SETUP_GRID);
    addTypedRow(table, SETUP_ROW_GRIDTABLE, pveExtend, TEXT_SETUP_GRID_TABLE);
    addTypedRow(table, SETUP_ROW_GRIDINVERSE, pveBool, TEXT_SETUP_GRID_INVERSE);
    TParamViewEntry* points = addGroupRow(root, SETUP_ROW_POINTS, TEXT_SETUP_POINTS);
    // One loop covers the Q and Z groups, which needs the Z ids to follow the Q ids without a gap.
    // The coordinate rows derive their ids from the group: group * 10 + 1 is x and group * 10 + 2
    // is y, so a group with id 41 would own 411 and 412.
    for (int32_t group = SETUP_ROW_Q1; group < SETUP_ROW_Z1 + 3; ++group) {
        TParamViewEntry* point = addGroupRow(points, group, TEXT_SETUP_POINT_Q1 + group - SETUP_ROW_Q1);
        addTypedRow(point, group * 10 + 1, pveFloat, TEXT_SETUP_POINT_X);
        addTypedRow(point, group * 10 + 2, pveFloat, TEXT_SETUP_POINT_Y);
    }
    addTypedRow(addGroupRow(root, SETUP_ROW_HEIGHT, TEXT_SETUP_HEIGHT), SETUP_ROW_HEIGHTDELTA, pveFloat,
                TEXT_SETUP_HEIGHT_DELTA);

    m_lpsystems.show(*row(SETUP_ROW_PLANSYSTEM), {});
    offerPresets(0);
    // The callbacks are attached after the rows are built and filled, so frmPVChangedData can't
    // run on a half-built tree.
    PV->OnChangedData = [this](QObject*) { frmPVChangedData(); };
    PV->OnExtendedClick = [this](QObject*) { frmActions(); };
    applyVisibility();
    iniFormAction(INI_LOAD, INI_POSITION | INI_SIZE);
}

TvxPMSetupForm::~TvxPMSetupForm() {
    iniFormAction(INI_SAVE, INI_POSITION | INI_SIZE);
}

// Callers dereference the result at once, so an id passed here must belong to a row the
// constructor added.
TParamViewEntry* TvxPMSetupForm::row(int32_t Aid) const {
    return PV->root()->search(Aid, true);
}

// The datum of the chosen plan system and m_targetDatum together decide the presets, so
// m_targetDatum has to be current before this call. An index without an entry counts as an empty
// datum.
void TvxPMSetupForm::offerPresets(int32_t Aplansystem) {
    const TXMLTag* system = m_lpsystems.entry(Aplansystem);
    m_helmerts.offerPresets(system ? system->getParam("datum") : std::string(),
                            [this](const std::string& Adatum) { return Adatum == m_targetDatum; });
}

// Shows the table's description, or the bare id when no resource manager is available. With no
// table chosen the text is empty.
void TvxPMSetupForm::showGridTable() {
    std::string description;
    TResourceManager* manager = m_manager ? m_manager : getResourceManager();
    if (!m_sourceNTv2RId.empty())
        description = manager ? manager->getDescription(m_sourceNTv2RId, 0) : m_sourceNTv2RId;
    row(SETUP_ROW_GRIDTABLE)->setDataExtendText(description);
}

void TvxPMSetupForm::setParameters(TvxPMTransform& Atransform) {
    TReadGuard guard(Atransform);
    // While this flag is set frmPVChangedData returns at once, so filling the rows isn't mistaken
    // for user input. That is also why applyVisibility is called explicitly at the end.
    m_inhibitupdate = true;
    const std::unique_ptr<TProjectionInterface> target = Atransform.getTargetProjection();
    m_targetDatum = target ? target->getDatum() : std::string();
    row(SETUP_ROW_MODE)->setDataChoice(Atransform.getMode(), true);
    row(SETUP_ROW_HEIGHTMODE)->setDataChoice(Atransform.getHeightmode(), true);

    const TvxPMSystem* system = Atransform.getSourceSystem();
    const int32_t chosen =
        m_lpsystems.show(*row(SETUP_ROW_PLANSYSTEM), system ? system->m_plansystem : std::string());
    // Recording the index now keeps the next edit of some other row from looking like a change of
    // system, which would replace the LH and BH values loaded below with defaults.
    m_shownPlansystem = chosen;
    offerPresets(chosen);
    row(SETUP_ROW_LH)->setDataFloat(system ? system->m_lh : 0.0, TRANSFORM_ROW_DIGITS);
    row(SETUP_ROW_BH)->setDataFloat(system ? system->m_bh : 0.0, TRANSFORM_ROW_DIGITS);

    if (const TvxPMNTv2* table = Atransform.getNTv2()) {
        m_sourceNTv2RId = table->m_source;
        row(SETUP_ROW_GRIDINVERSE)->setDataBool(table->m_inverse);
    }
    showGridTable();

    if (const TvxPMHelmert* helmert = Atransform.getSourceHelmert())
        m_helmerts.show(*helmert);

    if (const TvxPMMap* map = Atransform.getMap()) {
        row(SETUP_ROW_MAPMODE)->setDataChoice(map->m_mode, true);
        // Point pairs count from 1 while the group ids start at Q1 and Z1, hence the k - 1. For k
        // = 2 the x of the second Q point goes to row (SETUP_ROW_Q1 + 1) * 10 + 1.
        for (int32_t k = 1; k <= 3; ++k) {
            const TFloat2d q = map->getQ(k);
            const TFloat2d z = map->getZ(k);
            const int32_t groupQ = SETUP_ROW_Q1 + k - 1;
            const int32_t groupZ = SETUP_ROW_Z1 + k - 1;
            row(groupQ * 10 + 1)->setDataFloat(q.x, TRANSFORM_ROW_DIGITS);
            row(groupQ * 10 + 2)->setDataFloat(q.y, TRANSFORM_ROW_DIGITS);
            row(groupZ * 10 + 1)->setDataFloat(z.x, TRANSFORM_ROW_DIGITS);
            row(groupZ * 10 + 2)->setDataFloat(z.y, TRANSFORM_ROW_DIGITS);
        }
    }
    row(SETUP_ROW_HEIGHTDELTA)->setDataFloat(Atransform.getHeightdelta(), TRANSFORM_ROW_DIGITS);
    m_inhibitupdate = false;
    applyVisibility();
}

// Closes the open editor first, then holds the write guard while all parts are set. The system,
// grid table and map objects are obtained from the global data server by their values.
void TvxPMSetupForm::makeParameters(TvxPMTransform& Atransform) {
    PV->hideControl();
    TWriteGuard guard(Atransform);
    TvxPMTransformDataServer& server = TvxPMTransformDataServer::global();
    auto value = [this](int32_t Aid) { return row(Aid)->getDataFloat(); };
    const int32_t mode = row(SETUP_ROW_MODE)->getDataChoice(true);
    Atransform.setMode(mode);
    Atransform.setSourceSystem(
        server.getSystem(m_lpsystems.name(row(SETUP_ROW_PLANSYSTEM)->getDataChoice(true)),
                         value(SETUP_ROW_LH), value(SETUP_ROW_BH)));
    // The grid table and the Helmert set are written only for their own mode; in other modes no
    // setter is called for them.
    if (mode == TRANSFORM_MODE_NTV2)
        Atransform.setNTv2(server.getNTv2(m_sourceNTv2RId, row(SETUP_ROW_GRIDINVERSE)->getDataBool()));
    if (mode == TRANSFORM_MODE_HELMERT)
        Atransform.setSourceHelmert(m_helmerts.make());
    // Every point is read, hidden or not: a map mode chosen later still finds them.
    TFloat2d points[6];
    // Indexes 0 to 2 are the Q points and 3 to 5 the Z points, which relies on SETUP_ROW_Z1 being
    // SETUP_ROW_Q1 + 3. So i = 4 reads the second Z point.
    for (int32_t i = 0; i < 6; ++i)
        points[i] = {value((SETUP_ROW_Q1 + i) * 10 + 1), value((SETUP_ROW_Q1 + i) * 10 + 2)};
    Atransform.setMap(server.getMap(row(SETUP_ROW_MAPMODE)->getDataChoice(true), points[0], points[1],
                                    points[2], points[3], points[4], points[5]));
    Atransform.setHeightmode(row(SETUP_ROW_HEIGHTMODE)->getDataChoice(true));
    Atransform.setHeightdelta(value(SETUP_ROW_HEIGHTDELTA));
}

void TvxPMSetupForm::frmPVChangedData() {
    if (m_inhibitupdate)
        return;
    const int32_t chosen = row(SETUP_ROW_PLANSYSTEM)->getDataChoice(true);
    // Defaults are taken only when the system really changed, so typed LH and BH values survive
    // edits elsewhere. The new index is stored before takeDefaults writes to the rows, so a
    // callback raised by those writes finds no difference.
    if (chosen != m_shownPlansystem) {
        m_shownPlansystem = chosen;
        m_lpsystems.takeDefaults(chosen, *row(SETUP_ROW_LH), *row(SETUP_ROW_BH));
        offerPresets(chosen);
    }
    // Only the rows that show or hide others close the editor: a number being typed keeps it.
    const TParamViewEntry* changed = PV->selected();
    // Without a selected row the source of the change is unknown, and the first pass already
    // refreshes everything.
    for (const int32_t id :
         {SETUP_ROW_MODE, SETUP_ROW_MAPMODE, SETUP_ROW_HEIGHTMODE, SETUP_ROW_PLANSYSTEM, SETUP_ROW_PRESET})
        if (changed == nullptr || changed->id == id) {
            applyVisibility();
            return;
        }
}

// The grid table is the only extended row, so the selected row needn't be identified. The chooser
// works on a copy of the id, and cancelling leaves the current table in place.
void TvxPMSetupForm::frmActions() {
    if (PV->selected() == nullptr)
        return;
    TResourceId chosen = m_sourceNTv2RId;
    if (!chooseObjectResource(this, {GRID_TAG_PROGRAM, GRID_TAG_USER}, {RES_TYPE_NTV2TABLE}, chosen, false,
                              m_manager))
        return;
    m_sourceNTv2RId = chosen;
    showGridTable();
    applyVisibility();
}

// Derives the visible rows from the current choices alone, so it can be repeated at any time, and
// must be after each change to the mode, the map mode or the table id.
void TvxPMSetupForm::applyVisibility() {
    PV->hideControl();
    const int32_t mode = row(SETUP_ROW_MODE)->getDataChoice(true);
    const int32_t pairs = row(SETUP_ROW_MAPMODE)->getDataChoice(true);
    row(SETUP_ROW_GRID)->setHide(mode != TRANSFORM_MODE_NTV2);
    row(SETUP_ROW_HELMERT)->setHide(mode != TRANSFORM_MODE_HELMERT);
    if (mode == TRANSFORM_MODE_HELMERT)
        m_helmerts.applyVisibility();
    row(SETUP_ROW_POINTS)->setHide(pairs <= 0);
    // Shows as many Q and Z groups as the map mode's number. With pairs = 2, k = 1 and 2 stay
    // visible and k = 3 is hidden; at 0 the parent group is hidden and the loop is skipped.
    for (int32_t k = 1; k <= 3 && pairs > 0; ++k) {
        row(SETUP_ROW_Q1 + k - 1)->setHide(pairs < k);
        row(SETUP_ROW_Z1 + k - 1)->setHide(pairs < k);
    }
    row(SETUP_ROW_HEIGHT)->setHide(row(SETUP_ROW_HEIGHTMODE)->getDataChoice(true) == 0);
    // A grid shift without a table would import without the datum change: OK waits for one.
    const bool missingTable = mode == TRANSFORM_MODE_NTV2 && m_sourceNTv2RId.empty();
    BOK->setEnabled(!missingTable);
    row(SETUP_ROW_GRIDTABLE)->setBackColor(missingTable ? MISSING_GRID_COLOR : -1);
    PV->update();
}

} // namespace vx
