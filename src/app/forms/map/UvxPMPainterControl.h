#pragma once

// The project's map in the main window. It shows the project's layers in a fixed order, fits
// its view to the sectors until the user moves it, and collects clicked points for the host
// to build shapes from, snapping them to existing outline points where a layer offers one.
// The crosshair reports the position under the mouse and the sector layer on top describes
// the sector there, both in the status bar.

#include "app/forms/map/UPainterControl.h"
#include "core/UUtils3d.h"
#include "project/UvxPMSectors.h"

#include <functional>
#include <vector>

namespace vx {

class TvxPMProject;

// One construction point: local x and y (z 0), a flag (0), and the point list and point id it
// snapped to (none and 0 otherwise).
struct TvxPMPainterCnstrctData {
    TFloat3d point{};
    int32_t flag = 0;
    TPainterPickingData source;
};
using TvxPMPainterCnstrctDataArray = std::vector<TvxPMPainterCnstrctData>;

// Construction modes.
// The share of the sectors' larger side left free around them when the view fits them, so
// that the outer sector frames show inside the map's border, as map programs leave a margin.
inline constexpr double MAP_FIT_MARGIN = 0.03;

inline constexpr int32_t CNSTR_NONE = 0;
inline constexpr int32_t CNSTR_POINT = 1;
inline constexpr int32_t CNSTR_LINE = 2;
inline constexpr int32_t CNSTR_POLYGON = 3;
inline constexpr int32_t CNSTR_RECTANGLE = 4;

class TvxPMPainterControl : public TPainterControl, public TvxPMSectorsMapView {
public:
    // Registers itself as the sectors' map view; its layers draw Aproject (nothing while it is
    // null).
    TvxPMPainterControl(QWidget* Aowner, TvxPMProject* Aproject);
    ~TvxPMPainterControl() override;

    int32_t cnstrmode() const { return m_cnstrmode; }
    const TvxPMPainterCnstrctData& cnstrctdata() const { return m_cnstrctdata; }
    const TvxPMPainterCnstrctDataArray& cnstrctdatas() const { return m_cnstrctdatas; }
    // The host fixes height and flag of a point as it is clicked.
    TvxPMPainterCnstrctDataArray& cnstrctdatas() { return m_cnstrctdatas; }

    std::function<void(TvxPMPainterControl*)> onCnstrctnPoint;
    std::function<void(TvxPMPainterControl*)> onCnstrctnFinish;
    std::function<void(TvxPMPainterControl*)> onCnstrctnAbort;

    // Sets the mode and forgets the points collected so far.
    void setConstructmode(int32_t Aconstructmode);
    // Tells the host the shape is complete, then starts the next one in the same mode.
    void finishConstruction();
    // The layers draw the project again at the next paint; the view stays where it is.
    void redraw() { invalidateBuffer(); }
    // Fits the view to the sectors, with MAP_FIT_MARGIN around them, about the project's zero
    // point; the view then keeps following them until the user pans or zooms.
    void autozoom() override;
    // Shows the view the project's file keeps, once the project is loaded; the map keeps its
    // own when the file keeps none or one that is not finite.
    void showStoredView();

    void getOrthoKS(TFloat2d& Amin, TFloat2d& Amax, TFloat2d& Azero, bool& Aautozoom) const override {
        TPainterControl::getOrthoKS(Amin, Amax, Azero, Aautozoom);
    }

    void mouseMove(int32_t Ax, int32_t Ay, Qt::KeyboardModifiers Ashift) override;
    void mouseLeftDown(int32_t Ax, int32_t Ay) override;
    void mouseUp(int32_t Ax, int32_t Ay) override;
    void mouseRightDown(int32_t Ax, int32_t Ay) override;
    // Escape first drops the collected points, then asks the host to leave the mode.
    void keyDown(int Akey);

protected:
    void paintContent() override;
    void keyPressEvent(QKeyEvent* Aevent) override;

private:
    TvxPMProject* m_project; // not owned; may be null
    int32_t m_cnstrmode = CNSTR_NONE;
    TvxPMPainterCnstrctData m_cnstrctdata;
    TvxPMPainterCnstrctDataArray m_cnstrctdatas;
};

// The crosshair, which also shows the global position in status entry 1.
class TvxPMPainterInteractiveCoursor : public TPainterInteractiveCoursor {
public:
    using TPainterInteractiveCoursor::TPainterInteractiveCoursor;
    bool setPosition(int32_t Ax, int32_t Ay) override;
};

// The sector under the mouse while appearance bit 1 is on: highlighted, and described in
// status entry 2.
class TvxPMPainterInteractiveSectors : public TPainterInteractiveInterface {
public:
    TvxPMPainterInteractiveSectors(TPainterMap* Amap, uint32_t Aappearance, TvxPMProject* Aproject);

    void release() override { m_valid = false; }
    bool setPosition(int32_t Ax, int32_t Ay) override;
    void paint(TCanvas& Acanvas) override;

    bool valid() const { return m_valid; }
    int32_t sectorind() const { return m_sectorind; }

private:
    TvxPMProject* m_project; // not owned; may be null
    bool m_valid = false;
    int32_t m_sectorind = 0;
};

} // namespace vx
