#pragma once

// The dialog of a height-point source: its exception outlines (whose points are left out)
// with their coordinate mode, and the terrain cell the source asks for.
//
// The dialog changes the source at once, so once anything changed it cannot be cancelled:
// Cancel and Escape then do nothing, and closing the window ends the run as OK, so that the
// caller always learns what changed. After OK a caller reloads the source when actions has
// VERTEX_ACTION_OUTLINES, so that changed outlines take effect.

#include "ui/UFormIni.h"
#include "ui/UPalette.h"

#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;

namespace vx {

class TButtonBarOwn;
class TButtonOwn;
class TvxPMSectors;
class TvxPMVertexAbstract;

// Bits of actions.
inline constexpr int32_t VERTEX_ACTION_CELL = 1;
inline constexpr int32_t VERTEX_ACTION_OUTLINES = 2;
// Commands of the outline buttons.
inline constexpr int32_t VERTEX_OUTLINE_DELETE = 1;
inline constexpr int32_t VERTEX_OUTLINE_ADD = 2;

class TvxPMVertexPropertyForm : public TFormIni {
public:
    // Asectors: the sectors of the source's project, whose default cell size the cell
    // dialog names; null names none.
    TvxPMVertexPropertyForm(QWidget* Aowner, TvxPMSectors* Asectors);
    ~TvxPMVertexPropertyForm() override;

    TButtonOwn* BOK;
    TButtonOwn* BCancel;
    TButtonOwn* BCells;
    TImageList IL1;
    QGroupBox* Pexceptions;
    QLabel* STOutlines;
    TButtonBarOwn* buttons;
    QCheckBox* CBOLKSMode;
    QComboBox* CBOutlines;

    // What changed since setParameters: VERTEX_ACTION_CELL, VERTEX_ACTION_OUTLINES.
    int32_t actions() const { return m_actions; }
    // Shows Avertex (not owned; it must outlive the dialog's use).
    void setParameters(TvxPMVertexAbstract& Avertex);
    // Refills the outline list from the source, keeping the chosen entry where it can.
    void updateOutlines();
    // Asender is the control that changed or was clicked, null to update only.
    void frmActions(QObject* Asender);
    // Runs an outline command: VERTEX_OUTLINE_DELETE or VERTEX_OUTLINE_ADD.
    void frmButtonsClick(int32_t Acommand);

protected:
    void keyPressEvent(QKeyEvent* Aevent) override;
    void closeEvent(QCloseEvent* Aevent) override;

private:
    TvxPMSectors* m_sectors;
    TvxPMVertexAbstract* m_vertex = nullptr;
    int32_t m_actions = 0;
    int32_t m_inhibitupdate = 0;

    // Whether the run may still end without changes.
    bool cancellable() const { return m_actions == 0; }
};

} // namespace vx
