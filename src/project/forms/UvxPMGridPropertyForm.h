#pragma once

// Dialogs for how coarse the terrain grid and how large the textures of the viewer data get:
// one for a grid spacing, one for a texture size in pixels, and one for the project's sector cut
// together with the project-wide spacing and texture size.
//
// A caller creates a dialog, fills it with setParameters, runs it with exec and, when it
// ends with 1 (OK), reads it back with makeParameters. The cell and texture dialogs change
// nothing themselves; the sector grid dialog writes into the sectors in makeParameters.

#include "project/UvxPMSectorProperties.h"
#include "ui/UFormIni.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace vx {

class TButtonOwn;
class TvxPMSectors;

class TvxPMCellPropertyForm : public TFormIni {
public:
    // Asectors: the sectors whose default cell size the type list names; null names none.
    TvxPMCellPropertyForm(QWidget* Aowner, TvxPMSectors* Asectors);
    ~TvxPMCellPropertyForm() override;

    QLabel* STGPType;
    QComboBox* RGPType;
    QLabel* STGPCellSize;
    QLineEdit* SGPCellSizeX;
    QLineEdit* SGPCellSizeY;
    TButtonOwn* BOK;
    TButtonOwn* BCancel;

    // Without Aallowdefault the record is shown as own sizes; a record following the
    // default then shows the size it stands for, so that an untouched OK keeps it.
    void setParameters(const TvxPMCellProperty& Acell, bool Aallowdefault);
    // Sizes not above 0.1 become 0.1.
    TvxPMCellProperty makeParameters() const;
    void frmActions();

private:
    TvxPMSectors* m_sectors;
};

class TvxPMTexPropertyForm : public TFormIni {
public:
    // Asectors: the sectors whose default texture size the type list names; null names none.
    TvxPMTexPropertyForm(QWidget* Aowner, TvxPMSectors* Asectors);
    ~TvxPMTexPropertyForm() override;

    QLabel* STTPType;
    QComboBox* RTPType;
    QLabel* STTex;
    QComboBox* CBTexX;
    QComboBox* CBTeXY;
    TButtonOwn* BOK;
    TButtonOwn* BCancel;

    void setParameters(const TvxPMTexProperty& Atex, bool AAlowDefault);
    // Sizes are kept within 1 to 8192 pixels.
    TvxPMTexProperty makeParameters() const;
    void frmActions();

private:
    TvxPMSectors* m_sectors;
};

class TvxPMGridPropertyForm : public TFormIni {
public:
    explicit TvxPMGridPropertyForm(QWidget* Aowner);
    ~TvxPMGridPropertyForm() override;

    QGroupBox* Pgrid;
    QLabel* STGPSecSize;
    QComboBox* RGPSecSize;
    QLabel* STGPSecSizeC;
    QLineEdit* SGPSecSizeCX;
    QLineEdit* SGPSecSizeCY;
    QLabel* STGPSecSizeS;
    QLineEdit* SGPSecSizeSX;
    QLineEdit* SGPSecSizeSY;
    QCheckBox* CBGPSecCutpic;
    QGroupBox* Pcelltex;
    TButtonOwn* BCell;
    TButtonOwn* BTex;
    QLabel* STInfo;
    TButtonOwn* BOK;
    TButtonOwn* BCancel;

    const TvxPMSectorBaseGridProperty& basegrid() const { return m_basegrid; }
    const TvxPMCellProperty& cell() const { return m_cell; }
    const TvxPMTexProperty& tex() const { return m_tex; }

    void setParameters(TvxPMSectors& Asectors);
    // Counts below 2 become 2, sizes not above 0.25 become 0.25.
    void makeParameters(TvxPMSectors& Asectors);
    // Asender is the control that changed or was clicked, null to update only.
    void frmActions(QObject* Asender);

private:
    TvxPMSectorBaseGridProperty m_basegrid;
    TvxPMCellProperty m_cell;
    TvxPMTexProperty m_tex;
};

// Texture sizes are kept within these bounds (pixels).
inline constexpr int32_t TEXTURE_SIZE_MIN = 1;
inline constexpr int32_t TEXTURE_SIZE_MAX = 8192;
// Smallest cell size (project units), sector count and sector size the dialogs store.
inline constexpr double CELL_SIZE_MIN = 0.1;
inline constexpr int32_t SECTOR_COUNT_MIN = 2;
inline constexpr double SECTOR_SIZE_MIN = 0.25;

} // namespace vx
