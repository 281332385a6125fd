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

constexpr int32_t FLOAT_DIGITS = 5;
// Helmert modes of row 31: rotation first with position vector or coordinate frame.
constexpr int32_t HELMERT_MODE_POSITION = HELMERT_ROTATE_FIRST | HELMERT_POSITION_VECTOR;
constexpr int32_t HELMERT_MODE_FRAME = HELMERT_ROTATE_FIRST | HELMERT_COORDINATE_FRAME;
// The mode a preset is loaded into before it replaces it with its own.
constexpr int32_t HELMERT_PRESET_MODE = HELMERT_MODE_POSITION | HELMERT_ARCSECONDS;
// Rotation units in the order of row 32.
constexpr int32_t ROTATION_UNITS[] = {HELMERT_ARCSECONDS, HELMERT_GON, HELMERT_MILLIDEGREES,
                                      HELMERT_MILLIGON};
// Grid shift tables are offered from the files with these tags.
constexpr int32_t GRID_TAG_PROGRAM = 0;
constexpr int32_t GRID_TAG_USER = 100;
// Background of the grid table row while mode 1 lacks a table (light red).
constexpr TColor MISSING_GRID_COLOR = 0x8080FF;

TParamViewEntry* addRow(TParamViewEntry* Aparent, std::unique_ptr<TParamViewEntry> Arow) {
    return Aparent->addChild(std::move(Arow));
}

TParamViewEntry* addGroup(TParamViewEntry* Aparent, int32_t Aid, int32_t Atext) {
    auto group = std::make_unique<TParamViewEntry>(Aid, pveGroup, resourceText(Atext), nullptr);
    group->expanded = true;
    return addRow(Aparent, std::move(group));
}

void addChoice(TParamViewEntry* Aparent, int32_t Aid, int32_t Atext, const std::string& Achoices) {
    addRow(Aparent,
           TParamViewEntry::createchoice(Aid, resourceText(Atext), Achoices, 0, nullptr, false, '\n'));
}

void addTyped(TParamViewEntry* Aparent, int32_t Aid, int32_t Atyp, int32_t Atext) {
    TParamViewEntry* row =
        addRow(Aparent, std::make_unique<TParamViewEntry>(Aid, Atyp, resourceText(Atext), nullptr));
    if (Atyp == pveFloat)
        row->setDataFloat(0.0, FLOAT_DIGITS);
}

int32_t rotationUnitChoice(int32_t Amode) {
    return (Amode & HELMERT_GON) != 0            ? 1
           : (Amode & HELMERT_MILLIDEGREES) != 0 ? 2
           : (Amode & HELMERT_MILLIGON) != 0     ? 3
                                                 : 0;
}

} // namespace

TvxPMSetupForm::TvxPMSetupForm(QWidget* Aowner, TResourceManager* Amanager)
    : TFormIni(Aowner), m_manager(Amanager) {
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
    addChoice(root, SETUP_ROW_MODE, TEXT_SETUP_MODE, resourceText(TEXT_SETUP_MODE_CHOICES));
    addChoice(root, SETUP_ROW_MAPMODE, TEXT_SETUP_MAP_MODE, resourceText(TEXT_SETUP_MAP_MODE_CHOICES));
    addChoice(root, SETUP_ROW_HEIGHTMODE, TEXT_SETUP_HEIGHT_MODE,
              resourceText(TEXT_SETUP_HEIGHT_MODE_CHOICES));
    TParamViewEntry* source = addGroup(root, SETUP_ROW_SOURCE, TEXT_SETUP_SOURCE);
    addChoice(source, SETUP_ROW_PLANSYSTEM, TEXT_SETUP_PLANSYSTEM, {});
    addTyped(source, SETUP_ROW_LH, pveFloat, TEXT_SETUP_LH);
    addTyped(source, SETUP_ROW_BH, pveFloat, TEXT_SETUP_BH);
    TParamViewEntry* helmert = addGroup(root, SETUP_ROW_HELMERT, TEXT_SETUP_HELMERT);
    addChoice(helmert, SETUP_ROW_PRESET, TEXT_SETUP_PRESET, {});
    addChoice(helmert, SETUP_ROW_HELMERTMODE, TEXT_SETUP_HELMERT_MODE,
              resourceText(TEXT_SETUP_HELMERT_MODE_CHOICES));
    addChoice(helmert, SETUP_ROW_ROTATIONUNIT, TEXT_SETUP_ROTATION_UNIT,
              resourceText(TEXT_SETUP_ROTATION_UNIT_CHOICES));
    addTyped(helmert, SETUP_ROW_HELMERTINVERSE, pveBool, TEXT_SETUP_HELMERT_INVERSE);
    for (int32_t id = SETUP_ROW_DX; id <= SETUP_ROW_SCALE; ++id)
        addTyped(helmert, id, pveFloat, TEXT_SETUP_DX + id - SETUP_ROW_DX);
    TParamViewEntry* table = addGroup(root, SETUP_ROW_GRID, TEXT_SETUP_GRID);
    addTyped(table, SETUP_ROW_GRIDTABLE, pveExtend, TEXT_SETUP_GRID_TABLE);
    addTyped(table, SETUP_ROW_GRIDINVERSE, pveBool, TEXT_SETUP_GRID_INVERSE);
    TParamViewEntry* points = addGroup(root, SETUP_ROW_POINTS, TEXT_SETUP_POINTS);
    for (int32_t group = SETUP_ROW_Q1; group < SETUP_ROW_Z1 + 3; ++group) {
        TParamViewEntry* point = addGroup(points, group, TEXT_SETUP_POINT_Q1 + group - SETUP_ROW_Q1);
        addTyped(point, group * 10 + 1, pveFloat, TEXT_SETUP_POINT_X);
        addTyped(point, group * 10 + 2, pveFloat, TEXT_SETUP_POINT_Y);
    }
    addTyped(addGroup(root, SETUP_ROW_HEIGHT, TEXT_SETUP_HEIGHT), SETUP_ROW_HEIGHTDELTA, pveFloat,
             TEXT_SETUP_HEIGHT_DELTA);

    offerPlanSystems();
    offerPresets(0);
    PV->OnChangedData = [this](QObject*) { frmPVChangedData(); };
    PV->OnExtendedClick = [this](QObject*) { frmActions(); };
    applyVisibility();
    iniFormAction(INI_LOAD, INI_POSITION | INI_SIZE);
}

TvxPMSetupForm::~TvxPMSetupForm() {
    iniFormAction(INI_SAVE, INI_POSITION | INI_SIZE);
}

TParamViewEntry* TvxPMSetupForm::row(int32_t Aid) const {
    return PV->root()->search(Aid, true);
}

void TvxPMSetupForm::offerPlanSystems() {
    std::string choices;
    m_lpsystems.clear();
    if (const TGeoKoordsServer* koords = TGeoKoordsServer::getGeoKoordsServer())
        koords->addPlanSystemsTo(choices, m_lpsystems);
    if (!m_keptPlansystem.empty()) {
        choices = m_lpsystems.empty() ? m_keptPlansystem : m_keptPlansystem + '\n' + choices;
        m_lpsystems.insert(m_lpsystems.begin(), nullptr);
    }
    row(SETUP_ROW_PLANSYSTEM)->setChoices(choices, nullptr, false, false, false, 0, '\n');
}

void TvxPMSetupForm::offerPresets(int32_t Aplansystem) {
    m_helmerts.clear();
    std::string choices = resourceText(TEXT_SETUP_OWN_PARAMETERS);
    const TGeoKoordsServer* koords = TGeoKoordsServer::getGeoKoordsServer();
    const TXMLTag* presets = koords ? koords->getHelmertPresets() : nullptr;
    const TXMLTag* system = m_lpsystems.empty() ? nullptr : m_lpsystems[static_cast<size_t>(Aplansystem)];
    if (presets && system) {
        const std::string& datum = system->getParam("datum");
        const std::unique_ptr<TProjectionInterface> projection = TvxPMTransform::getTargetProjection();
        const std::string target = projection ? projection->getDatum() : std::string();
        for (int32_t i = 0; i < presets->getChildCount(); ++i) {
            TXMLTag* preset = presets->getChildAt(i);
            if (preset->m_tagid != "helmert" || preset->getParam("datumsource") != datum ||
                preset->getParam("datumtarget") != target)
                continue;
            choices += '\n';
            choices += TGeoKoordsServer::getText(
                TEXT_HELMERT_CHOICE, {koords->getHelmertPresetInfo(preset), preset->getParam("accuracy")});
            m_helmerts.push_back(preset);
        }
    }
    TParamViewEntry* presetRow = row(SETUP_ROW_PRESET);
    presetRow->setChoices(choices, nullptr, false, false, false, 0, '\n');
    presetRow->setDataChoice(0, true);
}

std::string TvxPMSetupForm::planSystemName(int32_t Aindex) const {
    if (Aindex < 0 || Aindex >= static_cast<int32_t>(m_lpsystems.size()))
        return m_keptPlansystem;
    const TXMLTag* entry = m_lpsystems[static_cast<size_t>(Aindex)];
    return entry ? entry->getParam("name") : m_keptPlansystem;
}

void TvxPMSetupForm::showGridTable() {
    std::string description;
    TResourceManager* manager = m_manager ? m_manager : getResourceManager();
    if (!m_sourceNTv2RId.empty())
        description = manager ? manager->getDescription(m_sourceNTv2RId, 0) : m_sourceNTv2RId;
    row(SETUP_ROW_GRIDTABLE)->setDataExtendText(description);
}

void TvxPMSetupForm::setParameters(TvxPMTransform& Atransform) {
    TReadGuard guard(Atransform);
    m_inhibitupdate = true;
    row(SETUP_ROW_MODE)->setDataChoice(Atransform.getMode(), true);
    row(SETUP_ROW_HEIGHTMODE)->setDataChoice(Atransform.getHeightmode(), true);

    const TvxPMSystem* system = Atransform.getSourceSystem();
    m_keptPlansystem.clear();
    offerPlanSystems();
    int32_t chosen = system ? TGeoKoordsServer::getPlanSystemIndex(m_lpsystems, system->m_plansystem) : 0;
    if (system && planSystemName(chosen) != system->m_plansystem) {
        m_keptPlansystem = system->m_plansystem;
        offerPlanSystems();
        chosen = 0;
    }
    row(SETUP_ROW_PLANSYSTEM)->setDataChoice(chosen, true);
    m_shownPlansystem = chosen;
    offerPresets(chosen);
    row(SETUP_ROW_LH)->setDataFloat(system ? system->m_lh : 0.0, FLOAT_DIGITS);
    row(SETUP_ROW_BH)->setDataFloat(system ? system->m_bh : 0.0, FLOAT_DIGITS);

    if (const TvxPMNTv2* table = Atransform.getNTv2()) {
        m_sourceNTv2RId = table->m_source;
        row(SETUP_ROW_GRIDINVERSE)->setDataBool(table->m_inverse);
    }
    showGridTable();

    if (const TvxPMHelmert* helmert = Atransform.getSourceHelmert()) {
        row(SETUP_ROW_HELMERTMODE)
            ->setDataChoice((helmert->m_mode & HELMERT_MODE_FRAME) == HELMERT_MODE_FRAME, true);
        row(SETUP_ROW_ROTATIONUNIT)->setDataChoice(rotationUnitChoice(helmert->m_mode), true);
        row(SETUP_ROW_HELMERTINVERSE)->setDataBool(helmert->m_inverse);
        const double values[] = {helmert->m_dx,    helmert->m_dy,    helmert->m_dz, helmert->getEx(),
                                 helmert->getEy(), helmert->getEz(), helmert->m_m};
        for (int32_t id = SETUP_ROW_DX; id <= SETUP_ROW_SCALE; ++id)
            row(id)->setDataFloat(values[id - SETUP_ROW_DX], FLOAT_DIGITS);
        row(SETUP_ROW_PRESET)
            ->setDataChoice(TGeoKoordsServer::getHelmertPresetIndex(m_helmerts, helmert->m_preset), true);
    }

    if (const TvxPMMap* map = Atransform.getMap()) {
        row(SETUP_ROW_MAPMODE)->setDataChoice(map->m_mode, true);
        for (int32_t k = 1; k <= 3; ++k) {
            const TFloat2d q = map->getQ(k);
            const TFloat2d z = map->getZ(k);
            const int32_t groupQ = SETUP_ROW_Q1 + k - 1;
            const int32_t groupZ = SETUP_ROW_Z1 + k - 1;
            row(groupQ * 10 + 1)->setDataFloat(q.x, FLOAT_DIGITS);
            row(groupQ * 10 + 2)->setDataFloat(q.y, FLOAT_DIGITS);
            row(groupZ * 10 + 1)->setDataFloat(z.x, FLOAT_DIGITS);
            row(groupZ * 10 + 2)->setDataFloat(z.y, FLOAT_DIGITS);
        }
    }
    row(SETUP_ROW_HEIGHTDELTA)->setDataFloat(Atransform.getHeightdelta(), FLOAT_DIGITS);
    m_inhibitupdate = false;
    applyVisibility();
}

void TvxPMSetupForm::makeParameters(TvxPMTransform& Atransform) {
    TWriteGuard guard(Atransform);
    TvxPMTransformDataServer& server = TvxPMTransformDataServer::global();
    auto value = [this](int32_t Aid) { return row(Aid)->getDataFloat(); };
    const int32_t mode = row(SETUP_ROW_MODE)->getDataChoice(true);
    Atransform.setMode(mode);
    Atransform.setSourceSystem(
        server.getSystem(planSystemName(row(SETUP_ROW_PLANSYSTEM)->getDataChoice(true)), value(SETUP_ROW_LH),
                         value(SETUP_ROW_BH)));
    if (mode == TRANSFORM_MODE_NTV2)
        Atransform.setNTv2(server.getNTv2(m_sourceNTv2RId, row(SETUP_ROW_GRIDINVERSE)->getDataBool()));
    if (mode == TRANSFORM_MODE_HELMERT) {
        const int32_t preset = row(SETUP_ROW_PRESET)->getDataChoice(true);
        if (preset <= 0 || preset > static_cast<int32_t>(m_helmerts.size())) {
            const int32_t unit = row(SETUP_ROW_ROTATIONUNIT)->getDataChoice(true);
            const int32_t helmertMode =
                (row(SETUP_ROW_HELMERTMODE)->getDataChoice(true) == 1 ? HELMERT_MODE_FRAME
                                                                      : HELMERT_MODE_POSITION) |
                (unit >= 1 && unit <= 3 ? ROTATION_UNITS[unit] : HELMERT_ARCSECONDS);
            Atransform.setSourceHelmert(server.getHelmert(
                helmertMode, value(SETUP_ROW_DX), value(SETUP_ROW_DX + 1), value(SETUP_ROW_DX + 2),
                value(SETUP_ROW_DX + 3), value(SETUP_ROW_DX + 4), value(SETUP_ROW_DX + 5),
                value(SETUP_ROW_SCALE), row(SETUP_ROW_HELMERTINVERSE)->getDataBool()));
        } else {
            THelmert loaded(HELMERT_PRESET_MODE, false);
            loaded.loadPreset(m_helmerts[static_cast<size_t>(preset - 1)]->getParam("name"));
            Atransform.setSourceHelmert(server.getHelmert(loaded, loaded.m_inverse));
        }
    }
    // Every point is read, hidden or not: a map mode chosen later still finds them.
    TFloat2d points[6];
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
    if (chosen != m_shownPlansystem) {
        m_shownPlansystem = chosen;
        if (const TXMLTag* system = chosen >= 0 && chosen < static_cast<int32_t>(m_lpsystems.size())
                                        ? m_lpsystems[static_cast<size_t>(chosen)]
                                        : nullptr) {
            if (system->hasParam("lh_default"))
                row(SETUP_ROW_LH)->setDataFloat(system->getParamFloat("lh_default", 0), FLOAT_DIGITS);
            if (system->hasParam("bh_default"))
                row(SETUP_ROW_BH)->setDataFloat(system->getParamFloat("bh_default", 0), FLOAT_DIGITS);
        }
        offerPresets(chosen);
    }
    applyVisibility();
}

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

void TvxPMSetupForm::applyVisibility() {
    PV->hideControl();
    const int32_t mode = row(SETUP_ROW_MODE)->getDataChoice(true);
    const int32_t pairs = row(SETUP_ROW_MAPMODE)->getDataChoice(true);
    row(SETUP_ROW_GRID)->setHide(mode != TRANSFORM_MODE_NTV2);
    row(SETUP_ROW_HELMERT)->setHide(mode != TRANSFORM_MODE_HELMERT);
    if (mode == TRANSFORM_MODE_HELMERT) {
        const bool preset = row(SETUP_ROW_PRESET)->getDataChoice(true) > 0;
        for (int32_t id = SETUP_ROW_HELMERTMODE; id <= SETUP_ROW_SCALE; ++id)
            row(id)->setHide(preset);
    }
    row(SETUP_ROW_POINTS)->setHide(pairs <= 0);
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
