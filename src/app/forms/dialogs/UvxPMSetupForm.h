#pragma once

// The dialog that edits one transformation of imported data: the file's plan system, the
// datum change by a grid shift table or a Helmert set, the identical-point map and the
// height shift. Filled by setParameters, read back by makeParameters after OK.

#include "app/forms/dialogs/UvxPMTransformRows.h"
#include "ui/UFormIni.h"

#include <string>

class QGroupBox;

namespace vx {

class TButtonOwn;
class TParamViewEntry;
class TParamViewOwn;
class TResourceManager;
class TvxPMTransform;

// Rows of the grid.
inline constexpr int32_t SETUP_ROW_MODE = 1;
inline constexpr int32_t SETUP_ROW_SOURCE = 2;
inline constexpr int32_t SETUP_ROW_HELMERT = 3;
inline constexpr int32_t SETUP_ROW_GRID = 4;
inline constexpr int32_t SETUP_ROW_MAPMODE = 5;
inline constexpr int32_t SETUP_ROW_POINTS = 6;
inline constexpr int32_t SETUP_ROW_HEIGHTMODE = 7;
inline constexpr int32_t SETUP_ROW_HEIGHT = 8;
inline constexpr int32_t SETUP_ROW_PLANSYSTEM = 21;
inline constexpr int32_t SETUP_ROW_LH = 22;
inline constexpr int32_t SETUP_ROW_BH = 23;
inline constexpr int32_t SETUP_ROW_PRESET = 30;
inline constexpr int32_t SETUP_ROW_HELMERTMODE = 31;
inline constexpr int32_t SETUP_ROW_ROTATIONUNIT = 32;
inline constexpr int32_t SETUP_ROW_HELMERTINVERSE = 33;
// dx, dy, dz, ex, ey, ez and m on rows 34 to 40.
inline constexpr int32_t SETUP_ROW_DX = 34;
inline constexpr int32_t SETUP_ROW_SCALE = 40;
inline constexpr int32_t SETUP_ROW_GRIDTABLE = 41;
inline constexpr int32_t SETUP_ROW_GRIDINVERSE = 42;
// Point groups Q1, Q2, Q3, Z1, Z2, Z3 on rows 62 to 67; x and y of group g on g × 10 + 1 and + 2.
inline constexpr int32_t SETUP_ROW_Q1 = 62;
inline constexpr int32_t SETUP_ROW_Z1 = 65;
inline constexpr int32_t SETUP_ROW_HEIGHTDELTA = 81;

class TvxPMSetupForm : public TFormIni {
public:
    // Grid shift tables are chosen from Amanager, the program's resources when null.
    explicit TvxPMSetupForm(QWidget* Aowner, TResourceManager* Amanager = nullptr);
    ~TvxPMSetupForm() override;

    QGroupBox* Pout;
    TParamViewOwn* PV;
    TButtonOwn* BOK;
    TButtonOwn* BCancel;

    // Under the transformation's read lock. A plan system the catalogue does not offer is
    // shown as a choice of its own ahead of the offered ones, so that OK keeps it.
    void setParameters(TvxPMTransform& Atransform);
    // Under the transformation's write lock.
    void makeParameters(TvxPMTransform& Atransform);

    TParamViewEntry* row(int32_t Aid) const;
    const std::string& sourceNTv2RId() const { return m_sourceNTv2RId; }

    // A row's value changed: a new plan system brings its defaults and presets, then the
    // rows are shown for the chosen modes.
    void frmPVChangedData();
    // The ellipsis button of the grid table row: lets the user choose the table.
    void frmActions();

private:
    TResourceManager* m_manager;
    // Row 21's systems, keeping one the catalogue does not offer.
    TvxPMPlanSystemChoices m_lpsystems{false};
    // Row 30's presets and the rows of the own parameters.
    TvxPMHelmertRows m_helmerts;
    // The datum of the target system of the project the shown transformation belongs to.
    std::string m_targetDatum;
    std::string m_sourceNTv2RId;
    int32_t m_shownPlansystem = 0;
    bool m_inhibitupdate = false;

    void offerPresets(int32_t Aplansystem);
    void showGridTable();
    void applyVisibility();
};

} // namespace vx
