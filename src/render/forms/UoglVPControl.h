#pragma once

// A 3-D view as a widget. Input arrives on the UI thread while frames may be drawn from
// elsewhere, so camera moves, picks, measurement and handle edits each go through the lock
// of what they touch, and the owner hears of them through events.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include <QImage>

#include "core/ClassRegistry.h"
#include "core/UUtils2d.h"
#include "engine/binding/renderer.h"
#include "platform/UInputTypes.h"
#include "render/UoglEngineClientInterface.h"
#include "scene/objects/types/UoglRay.h"
#include "ui/UPanel.h"

class QTimer;

namespace vx {

class TDBObjectBase;
class TInteractivesInterface;
class ToglCameraInterface;
class ToglMeasurementInterface;
class ToglPerspectiveProject;
class ToglPickersAbstract;
class ToglPickersResult;
class ToglSceneInterface;
class ToglVPControlInteractivePositionBuffer;

using ToglNotifyEvent = std::function<void(QObject* Asender)>;
using ToglChoosedEvent = std::function<void(QObject* Asender, const ToglRay& Aray)>;
using ToglMouseActionEvent = std::function<void(QObject* Asender, const ToglRay& Aray)>;

// Construction modes: the kind of camera the control navigates.
inline constexpr int32_t CONSTRUCTION_NONE = 0;
inline constexpr int32_t CONSTRUCTION_ORBIT = 1;
inline constexpr int32_t CONSTRUCTION_PLAN = 2;
inline constexpr int32_t CONSTRUCTION_HEIGHTPLAN = 4;

// A drag starts after the mouse moved more than this many pixels with a button held.
inline constexpr int32_t VP_DRAG_THRESHOLD = 3;
// Buffered moves are worked off at most once in this many milliseconds.
inline constexpr int32_t VP_CALC_INTERVAL = 50;

class ToglVPControlAbstract : public TEmptyPanel, public TObject, public ToglEngineClientInterface {
    VX_CLASS(ToglVPControlAbstract)
public:
    explicit ToglVPControlAbstract(QWidget* Aowner);
    ~ToglVPControlAbstract() override;

    // The view the engine draws.
    ToglSetup* getSetup() override { return m_setup.get(); }
    ToglContextInterface* getContext() override { return m_context.get(); }
    ToglPerspectiveProject* getPerspective() override { return m_perspective.get(); }
    ToglCameraInterface* getCamera() override { return m_camera.get(); }
    int32_t getWidth() override { return width(); }
    int32_t getHeight() override { return height(); }
    bool isFocused() override { return hasFocus(); }
    void updateInteractives() override;
    void* getWindowHandle() override;
    void fireOnDraw() override;
    void fireOnNeedRedraw() override;

    // The context: made by the current engine for this control once it has a window.
    void initContext();
    void doneContext();
    void freeContext();

    // Frees the camera the control had; sets the construction mode from Acamera's kind.
    virtual void setCamera(std::unique_ptr<ToglCameraInterface> Acamera);
    bool hasCamera() const { return m_camera != nullptr; }
    int32_t getConstructionMode() const { return m_constructionmode; }
    // The camera's aspect from the control's size; nothing while either is 0.
    virtual void updateAspect();
    // The plan point the view is centred on; (0, 0) for the height plan.
    TFloat2d getMiddle() const;

    // The ray under window point (Ax, Ay), y down, from the near to the far plane.
    bool getPickRay(int32_t Ax, int32_t Ay, ToglPickRay& pickray);
    bool getMiddlePickRay(ToglPickRay& pickray);
    // The start of the pick ray under the cursor.
    bool getMousePosition(TFloat3d& position);

    void setPickers(std::unique_ptr<ToglPickersAbstract> Apickers);
    ToglPickersAbstract* pickers() const { return m_pickers.get(); }
    bool isPickers() const { return m_pickers != nullptr; }
    bool isPicking() const { return m_pickers && onPicked; }
    ToglPickersResult* getPickerResults() const;
    bool hasPicked() const;
    void pick(TObject* Acontent, bool Aevent);
    void picks(const TDBObjectBase& Acontents, bool Aevent);

    void setMeasurement(std::unique_ptr<ToglMeasurementInterface> Ameasurement);
    ToglMeasurementInterface* measurement() const { return m_measurement.get(); }
    bool isMeasurement() const { return m_measurement != nullptr; }

    void setInteractives(std::unique_ptr<TInteractivesInterface> Ainteractives);
    TInteractivesInterface* interactives() const { return m_interactives.get(); }
    bool isInteractives() const { return m_interactives != nullptr; }
    bool isInteractivesHot() const;
    void deselectInteractives();
    void validateInteractives(bool& deleted);

    void setSetup(std::unique_ptr<ToglSetup> Asetup);
    // Counted: while any lock is held the control neither paints the scene nor takes the mouse.
    void setLock(bool Alock);
    bool isLocked() const { return m_lock.load() != 0; }
    bool isDropbox() const { return m_dropbox; }
    void setDropbox(bool Adropbox) { m_dropbox = Adropbox; }
    const TPoint& mousepoint() const { return m_mousepoint; }
    bool isDraging() const { return m_draging; }

    // Set-up and perspective to their defaults, picks cleared, measurement tool and
    // interactives removed, drop-box mode off.
    virtual void reset();
    // The render settings of Asource.
    virtual void assign(ToglVPControlAbstract& Asource);
    // The holder of the scene shown; null for none.
    virtual ToglSceneInterface* getSceneHolder() = 0;

    // Input in the control's terms; true when the view changed and must be painted again.
    virtual bool doMouseDown(int32_t X, int32_t Y, TShiftState Shift);
    virtual bool doMouseUp(int32_t X, int32_t Y, TShiftState Shift);
    virtual bool doMouseMove(int32_t X, int32_t Y, TShiftState Shift);
    virtual bool doMouseWheel(int32_t AwheelDelta, TShiftState Shift);
    virtual bool doKeyDown(uint16_t Akey, TShiftState Shift);
    // Works off the buffered moves (the 50 ms timer calls it).
    virtual bool processMoves();
    virtual bool wantsFocusOnMove(TShiftState Shift);

    ToglNotifyEvent onFocused, onNewView, onNewMousePos, onEscape, onPicked, onDraw, onNeedRedraw;
    ToglChoosedEvent onNothingPicked;
    ToglMouseActionEvent onEmptySelectionMouseDownAction;
    // What a click does on a control without the focus; empty: it takes the focus.
    ToglNotifyEvent onClick;

protected:
    // The camera's update, then the current engine draws the control.
    virtual void paint_s_();
    virtual void freeCamera();

    // The steps the platform's messages lead to, in the order the control handles them.
    void mouseDown(TShiftState Shift, int32_t X, int32_t Y);
    void mouseMove(TShiftState Shift, int32_t X, int32_t Y);
    void mouseUp(TShiftState Shift, int32_t X, int32_t Y);
    void mouseWheel(int32_t AwheelDelta, const TPoint& AmousePos, TShiftState Shift);
    void keyDown(uint16_t& Akey, TShiftState Shift);

    void Paint() override;
    QPaintEngine* paintEngine() const override;
    void paintEvent(QPaintEvent* Aevent) override;
    void resizeEvent(QResizeEvent* Aevent) override;
    void focusInEvent(QFocusEvent* Aevent) override;
    void focusOutEvent(QFocusEvent* Aevent) override;
    void leaveEvent(QEvent* Aevent) override;
    void mousePressEvent(QMouseEvent* Aevent) override;
    void mouseDoubleClickEvent(QMouseEvent* Aevent) override;
    void mouseMoveEvent(QMouseEvent* Aevent) override;
    void mouseReleaseEvent(QMouseEvent* Aevent) override;
    void wheelEvent(QWheelEvent* Aevent) override;
    void keyPressEvent(QKeyEvent* Aevent) override;
    bool focusNextPrevChild(bool Anext) override;

private:
    // Apick on the pickers under their read lock, then onPicked when Aevent asks for it.
    void pickWith(const std::function<void(ToglPickersAbstract&)>& Apick, bool Aevent);
    // The software engine's present target: keeps a copy of the frame to paint.
    static void presentFrame(void* Acontrol, const uint8_t* Apixels, int32_t Awidth, int32_t Aheight);
    bool navigate(int32_t X, int32_t Y, TShiftState Shift);
    void bufferMove(const TPoint& Apoint, TShiftState Shift);
    void clearDrag();

    std::unique_ptr<ToglContextInterface> m_context;
    std::unique_ptr<ToglSetup> m_setup;
    std::unique_ptr<ToglCameraInterface> m_camera;
    std::unique_ptr<ToglPerspectiveProject> m_perspective;
    std::unique_ptr<ToglVPControlInteractivePositionBuffer> m_positions;
    int32_t m_constructionmode = CONSTRUCTION_NONE;
    TPoint m_mousepoint;
    bool m_draging = false;
    bool m_dragpicked = false;
    TPoint m_dragstart;
    TShiftState m_dragstartshift = 0;
    std::atomic<int32_t> m_lock{0};
    std::unique_ptr<ToglPickersAbstract> m_pickers;
    std::unique_ptr<ToglMeasurementInterface> m_measurement;
    std::unique_ptr<TInteractivesInterface> m_interactives;
    bool m_dropbox = false;
    QTimer* m_calcTimer;
    // With the software engine the frames come through m_presentTarget into m_frame;
    // m_painting tells a frame drawn by paintEvent, which paints it at once.
    MvxPresentTarget m_presentTarget{this, &ToglVPControlAbstract::presentFrame};
    QImage m_frame;
    bool m_painting = false;
};

// The control with one camera and one scene holder, as the preview, the object viewer and
// the object-choice forms place it.
class ToglVPControlSingleCam : public ToglVPControlAbstract {
    VX_CLASS(ToglVPControlSingleCam)
public:
    ToglVPControlSingleCam(QWidget* Aowner, std::unique_ptr<ToglCameraInterface> Acamera);

    void setScene(ToglSceneInterface* Ascene) { m_scene = Ascene; }
    ToglSceneInterface* scene() const { return m_scene; }
    ToglSceneInterface* getSceneHolder() override { return m_scene; }
    // Pickers for the holder's root node.
    void setPicker();
    void assign(ToglVPControlAbstract& Asource) override;
    void addScene3dToCullScene(ToglEngineCullingInterface& Aculling) override;
    void addSceneHPToCullScene(ToglEngineCullingInterface&) override {}

private:
    ToglSceneInterface* m_scene = nullptr;
};

} // namespace vx
