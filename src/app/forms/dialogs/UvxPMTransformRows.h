#pragma once

// What the dialogs that edit a coordinate system share in their property grids: building
// rows, the plan-system choice and the rows of a Helmert set with its presets.

#include "geodesy/projections/UGeoKoordsServer.h"
#include "project/forms/UvxPMFormControls.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vx {

class THelmert;
class TParamViewEntry;
class TvxPMHelmert;

// Float rows of these dialogs show 5 decimals.
inline constexpr int32_t TRANSFORM_ROW_DIGITS = FORM_ROW_DIGITS;

// The plan systems a choice row offers, lines from 0. A system the catalogue does not offer
// is shown as a line of its own ahead of the offered ones, so that an untouched OK keeps it
// instead of switching to the first offered system.
class TvxPMPlanSystemChoices {
public:
    // With AtargetsOnly only the systems whose "target" attribute is true (or absent).
    explicit TvxPMPlanSystemChoices(bool AtargetsOnly) : m_targetsOnly(AtargetsOnly) {}

    // Fills Arow with the systems and chooses Aplansystem; the chosen line.
    int32_t show(TParamViewEntry& Arow, const std::string& Aplansystem);
    // The catalogue element of line Aindex; null for the kept system and outside the list.
    const TXMLTag* entry(int32_t Aindex) const;
    // The system's name on line Aindex; the kept system's outside the list.
    std::string name(int32_t Aindex) const;
    // The defaults of the system on line Aindex into the rows that it has one for.
    void takeDefaults(int32_t Aindex, TParamViewEntry& Alh, TParamViewEntry& Abh) const;

private:
    bool m_targetsOnly;
    TGeoKoordsEntries m_entries;
    std::string m_kept;

    void offer(TParamViewEntry& Arow);
};

// The rows of a Helmert set, ids from the preset row on: the preset choice, the kind (0
// position vector, 1 coordinate frame), the rotation unit, the inverse flag, then dx, dy,
// dz, ex, ey, ez and the scale.
class TvxPMHelmertRows {
public:
    using TRowOf = std::function<TParamViewEntry*(int32_t Aid)>;
    // Aunits: the rotation-unit bits in the order of the unit row's choices; AownText: the
    // text of the preset row's first choice.
    TvxPMHelmertRows(TRowOf ArowOf, int32_t ApresetRow, std::vector<int32_t> Aunits, int32_t AownText);

    int32_t presetRow() const { return m_presetRow; }
    int32_t kindRow() const { return m_presetRow + 1; }
    int32_t unitRow() const { return m_presetRow + 2; }
    int32_t inverseRow() const { return m_presetRow + 3; }
    int32_t firstValueRow() const { return m_presetRow + 4; }
    int32_t scaleRow() const { return m_presetRow + 10; }

    // The presets from Adatum to a datum that Atarget accepts; the preset row back to 0.
    void offerPresets(const std::string& Adatum, const std::function<bool(const std::string&)>& Atarget);
    // A set's values into the rows; a unit the rows do not offer is shown in the first one.
    void show(const THelmert& Ahelmert);
    bool presetChosen() const;
    // Hides the parameter rows while a preset is chosen.
    void applyVisibility();
    // The shared set the rows describe.
    TvxPMHelmert* make() const;

private:
    TRowOf m_rowOf;
    int32_t m_presetRow;
    std::vector<int32_t> m_units;
    int32_t m_ownText;
    // The preset of choice i is element i - 1 (choice 0 is the own parameters).
    TGeoKoordsEntries m_presets;
};

} // namespace vx
