#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/UTrustee.h"
#include "core/UUtils3d.h"
#include "platform/UInputTypes.h"

namespace vx {

class TDBObject;
class ToglEngineClientInterface;
class ToglPerspectiveProject;
struct TBIMElementLoadParameter;
struct TBIMElementSetParameter;
struct ToglPickRay;
class TInteractivesInterface;

// What handles over a 3-D view and their collection share: the viewport's perspective and
// construction mode, and a lock of their own (the viewport takes it for every call).
class TInteractive : public TTrustee {
    VX_CLASS(TInteractive)
public:
    virtual ToglPerspectiveProject* getPerspective() = 0;
    // Which kind of view hosts the handles (1 orbit, 2 plan, 4 height plan), so a handle can
    // offer only the actions that make sense there.
    virtual int32_t getConstructionMode() = 0;
};

// An on-screen grip, e.g. of an element being built, that takes mouse and key input. The
// default bodies describe a grip that ignores input and offers nothing, so a concrete grip
// overrides only what it supports.
class TInteractiveInterface : public TInteractive {
    VX_CLASS(TInteractiveInterface)
public:
    virtual std::string getCaption();
    virtual void draw(bool Ahot) = 0;
    // Whether this handle belongs to the data object Adata.
    virtual bool isInteractive(const TObject* Adata) = 0;
    // Projects the handle's origin, or a world point, to the screen.
    virtual bool project() = 0;
    virtual void project(double Ax, double Ay, double Az) = 0;
    void project(const TFloat3d& Apoint) { project(Apoint.x, Apoint.y, Apoint.z); }
    virtual TFloat3d* getOrigin() = 0;
    // The projected screen point (y from the bottom).
    virtual TFloat3d* getProjection() = 0;
    virtual bool isValid() = 0;
    virtual void setActive(bool Aactive) = 0;
    virtual bool isActive() = 0;
    virtual void setSelected(bool Aselected) = 0;
    virtual bool isSelected() = 0;
    virtual void setTag(int32_t Atag) = 0;
    virtual int32_t getTag() = 0;

    virtual int32_t getAllowedConstructionActions();
    virtual bool canHandleMove();
    virtual bool canHandleClick();
    virtual bool canHandleKeypress();
    virtual bool isMovedAllowed(TInteractiveInterface* AinteractiveHot);
    virtual bool isClickedAllowed(TInteractiveInterface* AinteractiveHot);
    virtual bool isKeyPressedAllowed(TInteractiveInterface* AinteractiveHot);
    virtual void resetMouseAction();
    // How far a drag by (Adx, Ady) pixels along ApickRay moves the handle in the world.
    virtual TFloat3d getMovedDelta(const ToglPickRay& ApickRay, int32_t Adx, int32_t Ady, TShiftState Ashift);
    virtual bool moved(const TFloat3d& Adelta, TShiftState Ashift);
    virtual bool clicked(TShiftState Ashift);
    virtual bool keypressed(uint16_t Akey, TShiftState Ashift);

    virtual void loadParameters(const TBIMElementLoadParameter& Aparameter);
    virtual void setParameters(const TBIMElementLoadParameter& Aparameter);
    virtual void setParametersLogic(const TBIMElementLoadParameter& Aparameter);
    virtual bool setParameter(TBIMElementSetParameter& parameter);
    virtual bool setParameterReturn(TBIMElementSetParameter& parameter);
    virtual bool setParameterExtend(TBIMElementSetParameter& parameter);
    virtual bool setParameterDraged(const TObject* Adata, TBIMElementSetParameter& parameter);

    virtual int32_t getActionCount();
    virtual int32_t getActionId(int32_t Aind);
    virtual std::string getActionText(int32_t Aid);
    virtual bool executeAction(int32_t Aid);

    // Projects the handle for a view of Awidth × Aheight pixels: it is active only when its
    // projection lies strictly inside the view. Tags it 1.
    void update(int32_t Awidth, int32_t Aheight);
};

// A class of handles, for search.
using TInteractiveClass = TObjectClass;

using TInteractivesNotifyEvent = std::function<void(TInteractivesInterface* Asender)>;
using TInteractiveNotifyEvent = std::function<void(TObject* Asender)>;

// The handles of one viewport, which routes mouse and key input to them before the camera.
// Indices are 1-based.
class TInteractivesInterface : public TInteractive {
    VX_CLASS(TInteractivesInterface)
public:
    // Acontext: any object the concrete collection works on; not owned.
    explicit TInteractivesInterface(TObject* Acontext);

    virtual void setHotInteractive(TInteractiveInterface* Ainteractive);
    // Fires onChanged.
    virtual void changed();
    virtual void reset() = 0;
    // Selects at a screen point (y from the bottom): true when the selection changed;
    // newHotSelected tells whether the hot handle became selected.
    virtual bool select(int32_t Ax, int32_t Ay, bool Aunselect, bool Aadd, bool& newHotSelected) = 0;
    virtual bool select(TInteractiveInterface* Ainteractive) = 0;
    virtual bool deselect() = 0;
    virtual bool checkUniqueActions() = 0;
    virtual void addInteractive(TInteractiveInterface* Ainteractive, int32_t Aindex) = 0;
    // Lets go of the hot handle when it is the one at Aind; the concrete collection then
    // removes the item.
    virtual void deleteInteractive(int32_t Aind);
    virtual int32_t getInteractiveCount() = 0;
    virtual TInteractiveInterface* getInteractive(int32_t Aind) = 0;
    // The first handle of class AinteractiveClass for Adata from index on; index tells where.
    virtual TInteractiveInterface* search(TInteractiveClass AinteractiveClass, const TObject* Adata,
                                          int32_t& index) = 0;
    virtual bool hasSelection() = 0;
    virtual TInteractiveInterface* getSelectedInteractiveUnique() = 0;
    virtual bool validate() = 0;
    // A draw starts on a view of Awidth × Aheight with the mouse at (Ax, Ay), y from the bottom.
    virtual void update(int32_t Awidth, int32_t Aheight, int32_t Ax, int32_t Ay) = 0;
    virtual TFloat3d getUnProjection(double Ax, double Ay, double Az) = 0;
    virtual TFloat3d getProjection(double Ax, double Ay, double Az) = 0;
    virtual void draw() = 0;
    virtual void resetMouseAction() = 0;
    virtual int32_t getSelectedAllowedConstructionActions(int32_t AconstructionMode) = 0;
    virtual bool clicked(TShiftState Ashift) = 0;
    virtual bool moved(const ToglPickRay& Apickray, int32_t Adx, int32_t Ady, TShiftState Ashift) = 0;
    virtual bool keypressed(uint16_t Akey, TShiftState Ashift) = 0;
    virtual void updateEvent(TObject* Asender) = 0;
    virtual void notifySelectedEvent(TObject* Asender) = 0;
    virtual void notifyChangedEvent(TObject* Asender) = 0;

    // search from the first handle on.
    TInteractiveInterface* search(TInteractiveClass AinteractiveClass, const TObject* Adata);
    // At least two handles are selected.
    bool hasMultiselection();
    // The selected handles in index order, in a list that does not own them.
    std::unique_ptr<TDBObject> getSelectedInteractives();
    // The allowed actions of the selection in the viewport's construction mode.
    int32_t getSelectedAllowedConstructionActions();

    void updateInteractivesSelectEvent();
    void interactiveActionEvent();
    void afterInteractivesEvent();
    void afterInteractivesMouseUpEvent();
    // Fires onPopupEvent with Asender; false when none is assigned.
    bool popupEvent(TObject* Asender);

    void setVPControl(ToglEngineClientInterface* Aviewport) { m_vpControl = Aviewport; }
    ToglEngineClientInterface* getVPControl() const { return m_vpControl; }
    TObject* context() const { return m_context; }
    TInteractiveInterface* hotInteractive() const { return m_hotInteractive; }

    void setOnSelected(TInteractivesNotifyEvent Aevent) { m_onSelected = std::move(Aevent); }
    void setOnChanged(TInteractivesNotifyEvent Aevent) { m_onChanged = std::move(Aevent); }
    void setOnInteractiveAction(TInteractiveNotifyEvent Aevent) { m_onInteractiveAction = std::move(Aevent); }
    void setOnUpdateInteractivesSelect(TInteractiveNotifyEvent Aevent) {
        m_onUpdateInteractivesSelect = std::move(Aevent);
    }
    void setOnAfterInteractives(TInteractiveNotifyEvent Aevent) { m_onAfterInteractives = std::move(Aevent); }
    void setOnAfterInteractivesMouseUp(TInteractiveNotifyEvent Aevent) {
        m_onAfterInteractivesMouseUp = std::move(Aevent);
    }
    void setOnPopupEvent(TInteractiveNotifyEvent Aevent) { m_onPopupEvent = std::move(Aevent); }

protected:
    TObject* m_context;
    TInteractivesNotifyEvent m_onSelected;
    TInteractivesNotifyEvent m_onChanged;
    TInteractiveNotifyEvent m_onInteractiveAction;
    TInteractiveNotifyEvent m_onUpdateInteractivesSelect;
    TInteractiveNotifyEvent m_onAfterInteractives;
    TInteractiveNotifyEvent m_onAfterInteractivesMouseUp;
    TInteractiveNotifyEvent m_onPopupEvent;
    bool m_forceSelectHot = true;
    TInteractiveInterface* m_hotInteractive = nullptr;

private:
    // Advances Aind to the next selected handle and gives it; null once the count is reached.
    TInteractiveInterface* nextSelected(int32_t& Aind);

    ToglEngineClientInterface* m_vpControl = nullptr;
};

} // namespace vx
