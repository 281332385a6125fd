/*
 * Fills property-grid rows from the geodetic catalogue and from a Helmert set, and turns the
 * Helmert rows back into a shared set. Both classes keep a list parallel to the lines of a choice
 * row, so a line number leads back to its catalogue element. For the Helmert rows, offerPresets
 * has to run before show, which looks up the set's preset in that list. Afterwards presetChosen
 * decides both whether the parameter rows are hidden and whether make reads them.
 */
#include "app/forms/dialogs/UvxPMTransformRows.h"

#include "core/UXMLTag.h"
#include "geodesy/transform/UvxPMTransformDataServer.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/paramview/UParamViewEntry.h"

#include <memory>

namespace vx {

namespace {

// Kinds of Helmert set the kind row offers: rotation first with position vector or
// coordinate frame.
constexpr int32_t HELMERT_MODE_POSITION = HELMERT_ROTATE_FIRST | HELMERT_POSITION_VECTOR;
constexpr int32_t HELMERT_MODE_FRAME = HELMERT_ROTATE_FIRST | HELMERT_COORDINATE_FRAME;
// The mode a preset is loaded into before it replaces it with its own.
constexpr int32_t HELMERT_PRESET_MODE = HELMERT_MODE_POSITION | HELMERT_ARCSECONDS;
// All unit bits together, so that show can clear whichever is set before it puts in the unit
// shown.
constexpr int32_t HELMERT_UNIT_BITS =
    HELMERT_ARCSECONDS | HELMERT_MILLIDEGREES | HELMERT_MILLIGON | HELMERT_GON;

} // namespace

// --- TvxPMPlanSystemChoices ------------------------------------------------------------------

void TvxPMPlanSystemChoices::offer(TParamViewEntry& Arow) {
    std::string choices;
    m_entries.clear();
    if (const TGeoKoordsServer* koords = TGeoKoordsServer::getGeoKoordsServer())
        koords->addPlanSystemsTo(choices, m_entries, m_targetsOnly);
    if (!m_kept.empty()) {
        // The separator is added only when offered systems follow, so a kept system alone gives
        // exactly one line.
        choices = m_entries.empty() ? m_kept : m_kept + '\n' + choices;
        m_entries.insert(m_entries.begin(), nullptr);
    }
    Arow.setChoices(choices, nullptr, false, false, false, 0, '\n');
}

int32_t TvxPMPlanSystemChoices::show(TParamViewEntry& Arow, const std::string& Aplansystem) {
    // Forgets a system kept by an earlier call; otherwise name could return it in the comparison
    // below.
    m_kept.clear();
    offer(Arow);
    int32_t chosen = TGeoKoordsServer::getPlanSystemIndex(m_entries, Aplansystem);
    if (!Aplansystem.empty() && name(chosen) != Aplansystem) {
        m_kept = Aplansystem;
        offer(Arow);
        chosen = 0;
    }
    Arow.setDataChoice(chosen, true);
    return chosen;
}

const TXMLTag* TvxPMPlanSystemChoices::entry(int32_t Aindex) const {
    return Aindex >= 0 && Aindex < static_cast<int32_t>(m_entries.size())
               ? m_entries[static_cast<size_t>(Aindex)]
               : nullptr;
}

std::string TvxPMPlanSystemChoices::name(int32_t Aindex) const {
    const TXMLTag* system = entry(Aindex);
    // A null entry means the kept line or an index outside the list; the result is empty when no
    // system is kept.
    return system ? system->getParam("name") : m_kept;
}

// A row changes only if the system has a default for it. On the kept line there is no element, so
// both rows stay as they are.
void TvxPMPlanSystemChoices::takeDefaults(int32_t Aindex, TParamViewEntry& Alh, TParamViewEntry& Abh) const {
    const TXMLTag* system = entry(Aindex);
    if (!system)
        return;
    if (system->hasParam("lh_default"))
        Alh.setDataFloat(system->getParamFloat("lh_default", 0), TRANSFORM_ROW_DIGITS);
    if (system->hasParam("bh_default"))
        Abh.setDataFloat(system->getParamFloat("bh_default", 0), TRANSFORM_ROW_DIGITS);
}

// --- TvxPMHelmertRows ---------------------------------------------------------------------------

TvxPMHelmertRows::TvxPMHelmertRows(TRowOf ArowOf, int32_t ApresetRow, std::vector<int32_t> Aunits,
                                   int32_t AownText)
    : m_rowOf(std::move(ArowOf)), m_presetRow(ApresetRow), m_units(std::move(Aunits)), m_ownText(AownText) {}

void TvxPMHelmertRows::offerPresets(const std::string& Adatum,
                                    const std::function<bool(const std::string&)>& Atarget) {
    m_presets.clear();
    std::string choices = resourceText(m_ownText);
    const TGeoKoordsServer* koords = TGeoKoordsServer::getGeoKoordsServer();
    const TXMLTag* presets = koords ? koords->getHelmertPresets() : nullptr;
    // Each accepted preset adds one line and one element in the same pass, which keeps choice i at
    // element i - 1. An empty datum offers no presets.
    for (int32_t i = 0; presets && !Adatum.empty() && i < presets->getChildCount(); ++i) {
        TXMLTag* preset = presets->getChildAt(i);
        if (preset->m_tagid != "helmert" || preset->getParam("datumsource") != Adatum ||
            !Atarget(preset->getParam("datumtarget")))
            continue;
        choices += '\n';
        choices += resourceText(TEXT_HELMERT_CHOICE,
                                {koords->getHelmertPresetInfo(preset), preset->getParam("accuracy")});
        m_presets.push_back(preset);
    }
    TParamViewEntry* row = m_rowOf(m_presetRow);
    row->setChoices(choices, nullptr, false, false, false, 0, '\n');
    // The old choice number could mean a different preset in the new list.
    row->setDataChoice(0, true);
}

void TvxPMHelmertRows::show(const THelmert& Ahelmert) {
    int32_t unit = 0;
    // The last matching unit wins, and without a match the first one stays. m_units must not be
    // empty, since its element is read in either case.
    for (size_t i = 0; i < m_units.size(); ++i)
        if ((Ahelmert.m_mode & m_units[i]) != 0)
            unit = static_cast<int32_t>(i);
    // The rotations in the unit shown, which is the set's own whenever the rows offer it.
    const int32_t shownMode = (Ahelmert.m_mode & ~HELMERT_UNIT_BITS) | m_units[static_cast<size_t>(unit)];
    // Compares with the whole mask, because the rotate-first bit belongs to both kinds and testing
    // for any common bit would not tell them apart.
    m_rowOf(kindRow())->setDataChoice((Ahelmert.m_mode & HELMERT_MODE_FRAME) == HELMERT_MODE_FRAME, true);
    m_rowOf(unitRow())->setDataChoice(unit, true);
    m_rowOf(inverseRow())->setDataBool(Ahelmert.m_inverse);
    const double values[] = {Ahelmert.m_dx,
                             Ahelmert.m_dy,
                             Ahelmert.m_dz,
                             THelmert::toUnit(shownMode, Ahelmert.m_ex),
                             THelmert::toUnit(shownMode, Ahelmert.m_ey),
                             THelmert::toUnit(shownMode, Ahelmert.m_ez),
                             Ahelmert.m_m};
    // The array order must follow the row order: with preset row 30, dx goes to row 34 and the
    // scale to row 40.
    for (int32_t i = 0; i < 7; ++i)
        m_rowOf(firstValueRow() + i)->setDataFloat(values[i], TRANSFORM_ROW_DIGITS);
    m_rowOf(m_presetRow)
        ->setDataChoice(TGeoKoordsServer::getHelmertPresetIndex(m_presets, Ahelmert.m_preset), true);
}

bool TvxPMHelmertRows::presetChosen() const {
    const int32_t preset = m_rowOf(m_presetRow)->getDataChoice(true);
    // The upper bound protects the index in make: with two presets only choices 1 and 2 count, and
    // choice 0 or a negative one means own parameters.
    return preset > 0 && preset <= static_cast<int32_t>(m_presets.size());
}

void TvxPMHelmertRows::applyVisibility() {
    const bool preset = presetChosen();
    for (int32_t id = kindRow(); id <= scaleRow(); ++id)
        m_rowOf(id)->setHide(preset);
}

TvxPMHelmert* TvxPMHelmertRows::make() const {
    TvxPMTransformDataServer& server = TvxPMTransformDataServer::global();
    if (presetChosen()) {
        THelmert loaded(HELMERT_PRESET_MODE, false);
        // Choice 2 is element 1; presetChosen has already made sure that the choice is at least 1.
        const size_t preset = static_cast<size_t>(m_rowOf(m_presetRow)->getDataChoice(true) - 1);
        loaded.loadPreset(m_presets[preset]->getParam("name"));
        // The inverse flag comes from the loaded preset, not from the hidden inverse row.
        return server.getHelmert(loaded, loaded.m_inverse);
    }
    // A unit choice outside the list falls back to arcseconds, and any kind other than 1 to
    // position vector.
    const int32_t unit = m_rowOf(unitRow())->getDataChoice(true);
    const int32_t mode =
        (m_rowOf(kindRow())->getDataChoice(true) == 1 ? HELMERT_MODE_FRAME : HELMERT_MODE_POSITION) |
        (unit >= 0 && unit < static_cast<int32_t>(m_units.size()) ? m_units[static_cast<size_t>(unit)]
                                                                  : HELMERT_ARCSECONDS);
    auto value = [this](int32_t Aoffset) { return m_rowOf(firstValueRow() + Aoffset)->getDataFloat(); };
    // The rotations, values 3 to 5, are passed as shown, without conversion, because mode carries
    // their unit.
    return server.getHelmert(mode, value(0), value(1), value(2), value(3), value(4), value(5), value(6),
                             m_rowOf(inverseRow())->getDataBool());
}

} // namespace vx
