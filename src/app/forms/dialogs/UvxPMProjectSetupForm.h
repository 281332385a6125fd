#pragma once

// The project set-up dialog: where and under which names the viewer data are written, the
// resource files the project uses, the target coordinate system with its Helmert set to the
// global datum, the sector zero point, and the picture, colour, texture and terrain settings.
// Filled by setParameters, read back by makeParameters after OK; results then tells the
// main window what changed. The resource list and the sector grid act at once, whatever
// becomes of the dialog afterwards.

#include "app/forms/dialogs/UvxPMTransformRows.h"
#include "platform/Guid.h"
#include "ui/UFormIni.h"
#include "ui/UPalette.h"

#include <memory>
#include <vector>

class QComboBox;
class QGroupBox;

namespace vx {

class TButtonBarOwn;
class TButtonOwn;
class TPageEntry;
class TPages;
class TParamViewEntry;
class TParamViewOwn;
class TResourceManager;
class TvxPMProject;

// Bits of results.
inline constexpr int32_t PROJECT_SETUP_ZERO = 1;
inline constexpr int32_t PROJECT_SETUP_TABMODE = 2;
inline constexpr int32_t PROJECT_SETUP_GENERATION = 4;
inline constexpr int32_t PROJECT_SETUP_COLORS = 16;
inline constexpr int32_t PROJECT_SETUP_SECTORGRID = 32;
inline constexpr int32_t PROJECT_SETUP_TRANSPARENCY = 64;
inline constexpr int32_t PROJECT_SETUP_TARGET = 128;

// Commands of the resource buttons.
inline constexpr int32_t PROJECT_SETUP_ADD_RESOURCE = 1;
inline constexpr int32_t PROJECT_SETUP_REMOVE_RESOURCE = 2;

// Rows of PVProject.
inline constexpr int32_t PS_ROW_FILENAME = 1;
inline constexpr int32_t PS_ROW_INFO = 2;
inline constexpr int32_t PS_ROW_RID = 3;
inline constexpr int32_t PS_ROW_DGMRID = 4;
inline constexpr int32_t PS_ROW_OUTPUT = 5;
inline constexpr int32_t PS_ROW_PATH = 6;
inline constexpr int32_t PS_ROW_PART = 7;
inline constexpr int32_t PS_ROW_MAXPART = 8;

// Rows of PV.
inline constexpr int32_t PS_ROW_TARGET = 1;
inline constexpr int32_t PS_ROW_PLANSYSTEM = 11;
inline constexpr int32_t PS_ROW_LH = 12;
inline constexpr int32_t PS_ROW_USE_HELMERT = 13;
inline constexpr int32_t PS_ROW_HELMERT = 14;
inline constexpr int32_t PS_ROW_AUTOZERO = 15;
inline constexpr int32_t PS_ROW_ZERO = 16;
inline constexpr int32_t PS_ROW_BH = 17;
// The Helmert set's preset, kind, unit, inverse, dx, dy, dz, ex, ey, ez and scale.
inline constexpr int32_t PS_ROW_PRESET = 141;
inline constexpr int32_t PS_ROW_HELMERT_MODE = 142;
inline constexpr int32_t PS_ROW_ROTATION_UNIT = 143;
inline constexpr int32_t PS_ROW_HELMERT_INVERSE = 144;
inline constexpr int32_t PS_ROW_DX = 145;
inline constexpr int32_t PS_ROW_SCALE = 151;
// Zero point x, y, z.
inline constexpr int32_t PS_ROW_ZERO_X = 161;
inline constexpr int32_t PS_ROW_PICTURES = 2;
inline constexpr int32_t PS_ROW_TABMODE = 21;
inline constexpr int32_t PS_ROW_TRNSPRNT = 22;
inline constexpr int32_t PS_ROW_COLTRS = 23;
inline constexpr int32_t PS_ROW_COLTRSTOL = 24;
inline constexpr int32_t PS_ROW_ENVIRONMENTS = 3;
inline constexpr int32_t PS_ROW_ENVGRID = 31;
inline constexpr int32_t PS_ROW_ENVDGM = 32;
inline constexpr int32_t PS_ROW_GENERATION = 4;
inline constexpr int32_t PS_ROW_SECTORGRID = 41;
inline constexpr int32_t PS_ROW_COLDEF = 42;
inline constexpr int32_t PS_ROW_ALPHABLEND = 43;
inline constexpr int32_t PS_ROW_ALPHA = 44;
inline constexpr int32_t PS_ROW_DEFALPHA = 45;
inline constexpr int32_t PS_ROW_COLDGM = 46;
inline constexpr int32_t PS_ROW_OVERSAMPLING = 47;
inline constexpr int32_t PS_ROW_NOMODEL = 48;
inline constexpr int32_t PS_ROW_OPTIMIZE = 481;
inline constexpr int32_t PS_ROW_OPTIMIZE_DEVIATION = 482;
inline constexpr int32_t PS_ROW_HEIGHTS = 49;
inline constexpr int32_t PS_ROW_HEIGHTER = 491;
inline constexpr int32_t PS_ROW_IDWR = 492;
inline constexpr int32_t PS_ROW_IDWP = 493;

class TvxPMProjectSetupForm : public TFormIni {
public:
    // Resource files are listed from and added to Amanager, the program's when null.
    explicit TvxPMProjectSetupForm(QWidget* Aowner, TResourceManager* Amanager = nullptr);
    ~TvxPMProjectSetupForm() override;

    TPages* pages;
    QWidget* P2;
    QWidget* P3;
    QGroupBox* PRes;
    QComboBox* CBRes;
    TButtonBarOwn* buttonsres;
    QGroupBox* GTarget;
    TParamViewOwn* PVProject;
    TParamViewOwn* PV;
    TButtonOwn* BOK;
    TButtonOwn* BCancel;
    TImageList IL1;

    // What the dialog changed: the PROJECT_SETUP_ bits.
    int32_t results = 0;

    // Under the project's read lock; the project is remembered for the sector grid dialog.
    void setParameters(TvxPMProject& Aproject);
    // Under the project's write lock; sets the bits of results.
    void makeParameters(TvxPMProject& Aproject);

    TParamViewEntry* row(int32_t Aid) const;
    TParamViewEntry* projectRow(int32_t Aid) const;

    // A row of PV changed.
    void frmChangedData();
    // The ellipsis button of a row of APV.
    void frmExtendedClick(TParamViewOwn* APV);
    // A button of buttonsres.
    void frmButtonClick(int32_t Acommand);
    // Lists the resource files of the project's tag, the first chosen.
    void fillResources();

private:
    TResourceManager* m_manager;
    TvxPMProject* m_project = nullptr;
    std::unique_ptr<TPageEntry> m_pageProject;
    std::unique_ptr<TPageEntry> m_pageGeneration;
    // Row 11's systems, keeping a target system the catalogue does not offer.
    TvxPMPlanSystemChoices m_lpsystems{true};
    // Row 141's presets and the rows of the own parameters.
    TvxPMHelmertRows m_helmerts;
    // The files of CBRes's lines, by their manager identity.
    std::vector<TGUID> m_resfiles;
    int32_t m_shownPlansystem = 0;
    bool m_allowTransform = true;
    bool m_inhibitupdate = false;

    TResourceManager* manager() const;
    void createProjectRows();
    void createRows();
    void offerPresets(int32_t Aplansystem);
    void chooseIdwP(int32_t AidwP);
    void applyVisibility();
};

} // namespace vx
