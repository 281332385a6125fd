#pragma once

// The 2-D map control: a stack of layers over a zoomable, pannable map. The slow layers draw
// into a cached image that is rendered again only when the view, the selection, the
// appearance, the pick or the size changed; the cheap ones and the interactive layers that
// follow the mouse draw over it on every repaint.

#include "app/forms/map/UPainterMap.h"
#include "platform/Guid.h"
#include "ui/UPanel.h"

#include <QImage>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace vx {

class TObject;
class TPainterPrinterServer;
class TXMLTag;

// The view the host asked for, local: a corner and the vectors of the bottom and left edge.
// Autozoom asks for a fit to the content at the next paint.
struct TPainterControlMapProperty {
    TFloat2d mapzero{};
    TFloat2d mapxx{};
    TFloat2d mapyy{};
    bool autozoom = true;

    void zero() {
        mapzero.zero();
        mapxx.zero();
        mapyy.zero();
        autozoom = true;
    }
};

// What a pick found: an object of the project (not owned) and the element within it (tree,
// polygon), 0 for none.
struct TPainterPickingData {
    TObject* obj = nullptr;
    int32_t index = 0;

    void zero() {
        obj = nullptr;
        index = 0;
    }
};

// What a snap found: the point (local) and the point list with the point's id.
struct TPainterSnapData {
    TFloat2d point{};
    TPainterPickingData source;

    void zero() {
        point.zero();
        source.zero();
    }
};

class TPainterServer;

// A panel with a paint hook, a print hook and a frame in the palette's accent colour.
class TPaintBoxControl : public TEmptyPanelDoubleBuffered {
public:
    explicit TPaintBoxControl(QWidget* Aowner) : TEmptyPanelDoubleBuffered(Aowner) {}

    std::function<void(TPaintBoxControl*)> OnPaint;

    // Prints through the hook, then closes the job.
    void Print(TPainterPrinterServer& AprinterServer);

protected:
    void Paint() override;
    // Fires OnPaint.
    virtual void paintContent();
    virtual void printContent(TPainterPrinterServer&) {}
};

// A layer of the map. The control hands it the map, the appearance, the selected id and the
// picked record when it is added.
class TPainterInterface {
public:
    virtual ~TPainterInterface() = default;

    TPainterMap* m_map = nullptr;
    uint32_t m_appearance = 0;
    TGUID m_selected = GUID_NULL;
    TPainterPickingData* m_picked = nullptr;

    virtual void setData(TObject*) {}
    // Recomputes what the layer needs for the current view; runs under the hourglass.
    virtual void updateview() {}
    // Into the cached image, without and with clipping to the map rectangle.
    virtual void paintBufferBeforeClipping(TCanvas&) {}
    virtual void paintBuffer(TCanvas&) {}
    // Over the cached image on every repaint, clipped.
    virtual void paint(TCanvas&) {}
    virtual bool pick(int32_t, int32_t, TPainterPickingData&) { return false; }
    virtual bool snap(int32_t, int32_t, TPainterSnapData&) { return false; }
    // Adds a shift of the map the layer wants to Adelta.
    virtual void clipMap(TFloat2d&) {}
};

// A layer that follows the mouse.
class TPainterInteractiveInterface {
public:
    virtual ~TPainterInteractiveInterface() = default;

    TPainterMap* m_map = nullptr;
    uint32_t m_appearance = 0;

    virtual void setData(TObject*) {}
    // Forgets the position.
    virtual void release() = 0;
    // True when the layer has something to show at the pixel.
    virtual bool setPosition(int32_t Ax, int32_t Ay) = 0;
    virtual void paint(TCanvas& Acanvas) = 0;
};

// The crosshair: a dotted inverting line across the map through the mouse in each direction.
class TPainterInteractiveCoursor : public TPainterInteractiveInterface {
public:
    TPainterInteractiveCoursor(TPainterMap* Amap, uint32_t Aappearance);

    void release() override { m_valid = false; }
    bool setPosition(int32_t Ax, int32_t Ay) override;
    void paint(TCanvas& Acanvas) override;

    bool valid() const { return m_valid; }
    // The mouse, global.
    const TFloat2d& point() const { return m_point; }

private:
    bool m_valid = false;
    TFloat2d m_point{};
};

// A square outline of half-size Ahalfsize around Apixel with the current pen.
void drawMarker(TCanvas& Acanvas, QPoint Apixel, int32_t Ahalfsize);

class TPainterControl : public TPaintBoxControl {
public:
    explicit TPainterControl(QWidget* Aowner);
    ~TPainterControl() override;

    TPainterMap& map() { return *m_map; }
    TPainterControlMapProperty& maporigin() { return m_maporigin; }
    const TPainterPickingData& picked() const { return m_picked; }
    const TGUID& selected() const { return m_selected; }
    uint32_t appearance() const { return m_appearance; }
    void setAppearance(uint32_t Avalue);
    void setSelected(const TGUID& Aselected);
    // Bit 1 allows horizontal, bit 2 vertical panning, bit 4 wheel zoom without Ctrl.
    uint32_t movements() const { return m_movements; }

    std::function<void(TPainterControl*)> onNewView;
    std::function<void(TPainterControl*)> onCursorChange;
    std::function<void(TPainterControl*)> onPick;
    std::function<void(TPainterControl*)> onPickDbl;

    // The control owns the layers from here on.
    virtual void addPainter(std::unique_ptr<TPainterInterface> Apainter);
    virtual void addInteractive(std::unique_ptr<TPainterInteractiveInterface> Ainteractive);
    // 1-based, in drawing order.
    int32_t getPainterCount() const { return static_cast<int32_t>(m_painter.size()); }
    TPainterInterface* getPainterAt(int32_t Aind) const { return m_painter.at(Aind - 1).get(); }
    int32_t getInteractiveCount() const { return static_cast<int32_t>(m_interactive.size()); }
    TPainterInteractiveInterface* getInteractiveAt(int32_t Aind) const {
        return m_interactive.at(Aind - 1).get();
    }
    // The first layer of the class or derived from it; null when none.
    template <class T>
    T* getPainter() const {
        for (const auto& painter : m_painter)
            if (auto* found = dynamic_cast<T*>(painter.get()))
                return found;
        return nullptr;
    }
    template <class T>
    T* getPainterInteractive() const {
        for (const auto& interactive : m_interactive)
            if (auto* found = dynamic_cast<T*>(interactive.get()))
                return found;
        return nullptr;
    }

    void deletepicking();
    // Repaints nothing by itself.
    void setMapMode(TPainterMapMode Amapmode, TPainterMapScale Amapscale, uint32_t Amovements);
    void setMargin(QPoint AmarginLeftTop, QPoint AmarginRightBottom);
    // False, and nothing changes, when the zero point moves by less than 1e-8 in both
    // coordinates or is not finite.
    bool setZero(const TFloat2d& Azero);
    TFloat2d getZero() const { return m_map->globloc().zero; }
    // Two opposite corners, local, in any order.
    bool setRect(const TFloat2d& Amin, const TFloat2d& Amax);
    // Requests a map; false when it is the one requested already (within 1e-8) or not
    // finite. Callers follow it with updateview.
    bool setMap(const TFloat2d& Azero, const TFloat2d& Axx, const TFloat2d& Ayy);
    // Lets the layers shift the map.
    void clipMap();
    // The requested rectangle, the zero point and autozoom, as a project stores its view.
    void getOrthoKS(TFloat2d& Amin, TFloat2d& Amax, TFloat2d& Azero, bool& Aautozoom) const;
    void setOrthoKS(const TFloat2d& Amin, const TFloat2d& Amax, const TFloat2d& Azero, bool Aautozoom);
    // A new zero point showing the same world area.
    void moveZero(const TFloat2d& Azero);
    virtual void updateview();
    // Here only sets autozoom; a derived control refits the map.
    virtual void autozoom() { m_maporigin.autozoom = true; }
    bool pick(int32_t Axx, int32_t Ayy);
    // The attributes "mapzero", "mapxx", "mapyy" and "autozoom".
    void loadMap(const TXMLTag& Atag);
    void saveMap(TXMLTag& Atag) const;

    virtual void mouseMove(int32_t Ax, int32_t Ay, Qt::KeyboardModifiers Ashift);
    virtual void mouseLeftDown(int32_t Ax, int32_t Ay);
    virtual bool mouseLeftDoubleClick(int32_t Ax, int32_t Ay);
    virtual void mouseUp(int32_t Ax, int32_t Ay);
    virtual void mouseRightDown(int32_t Ax, int32_t Ay);
    // AwheelDelta in eighths of a degree, 120 a notch, positive away from the user.
    virtual void mouseWheel(int32_t Ax, int32_t Ay, Qt::KeyboardModifiers Ashift, int32_t AwheelDelta);

    // While frozen (calls nest) the map shows the picture it rendered last and reads nothing of
    // the project: a window painted at once in the middle of a change must not wait for the
    // locks of the change. Thawed, it paints anew.
    void freeze(bool Afreeze);

protected:
    void paintContent() override;
    void printContent(TPainterPrinterServer& AprinterServer) override;
    // The buffer is rendered again at the next paint, which is asked for.
    void invalidateBuffer();
    bool hasMouse() const { return m_hasmouse; }
    // Ends a press without a drag or a pick.
    void endDrag() {
        m_draging = false;
        m_dragpicked = false;
    }

    void mousePressEvent(QMouseEvent* Aevent) override;
    void mouseDoubleClickEvent(QMouseEvent* Aevent) override;
    void mouseReleaseEvent(QMouseEvent* Aevent) override;
    void mouseMoveEvent(QMouseEvent* Aevent) override;
    void wheelEvent(QWheelEvent* Aevent) override;
    void leaveEvent(QEvent* Aevent) override;
    void resizeEvent(QResizeEvent* Aevent) override;

private:
    std::unique_ptr<TPainterMap> m_map;
    uint32_t m_movements = 7;
    TPainterControlMapProperty m_maporigin;
    std::vector<std::unique_ptr<TPainterInterface>> m_painter;
    std::vector<std::unique_ptr<TPainterInteractiveInterface>> m_interactive;
    uint32_t m_appearance = 0;
    QPoint m_dragstart;
    QImage m_buffer;
    bool m_invalidbuffer = true;
    int32_t m_frozen = 0;
    bool m_hasmouse = false;
    bool m_draging = false;
    bool m_dragpicked = false;
    TGUID m_selected = GUID_NULL;
    TPainterPickingData m_picked;

    void renderBuffer();
    void fitToClient();
    void takeFocus();
};

} // namespace vx
