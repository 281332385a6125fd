/*
 * Supplies the neutral default answers of a single handle and the logic that handle collections
 * share. Concrete collections provide storage through getInteractiveCount and getInteractive; on
 * top of these, one private walk over the selected handles serves both the multiselection test and
 * the selection list. The hot handle is a plain pointer that is cleared before its item goes away.
 * Notifications go out through optional callbacks, and an unassigned one is skipped.
 */
#include "render/UoglInteractives.h"

#include "core/UDBObject.h"
#include "engine/bimelements/UParameters.h"
#include "scene/objects/types/UoglRay.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TInteractive, TTrustee)
VX_REGISTER_ABSTRACT_CLASS(TInteractiveInterface, TInteractive)
VX_REGISTER_ABSTRACT_CLASS(TInteractivesInterface, TInteractive)

std::string TInteractiveInterface::getCaption() {
    return "?";
}
int32_t TInteractiveInterface::getAllowedConstructionActions() {
    return 0;
}
bool TInteractiveInterface::canHandleMove() {
    return false;
}
bool TInteractiveInterface::canHandleClick() {
    return false;
}
bool TInteractiveInterface::canHandleKeypress() {
    return false;
}
// Unlike the canHandle methods, the three isAllowed methods answer true by default: a handle
// objects to nothing unless it overrides them.
bool TInteractiveInterface::isMovedAllowed(TInteractiveInterface*) {
    return true;
}
bool TInteractiveInterface::isClickedAllowed(TInteractiveInterface*) {
    return true;
}
bool TInteractiveInterface::isKeyPressedAllowed(TInteractiveInterface*) {
    return true;
}
void TInteractiveInterface::resetMouseAction() {}
TFloat3d TInteractiveInterface::getMovedDelta(const ToglPickRay&, int32_t, int32_t, TShiftState) {
    return {0, 0, 0};
}
bool TInteractiveInterface::moved(const TFloat3d&, TShiftState) {
    return false;
}
bool TInteractiveInterface::clicked(TShiftState) {
    return false;
}
bool TInteractiveInterface::keypressed(uint16_t, TShiftState) {
    return false;
}
void TInteractiveInterface::loadParameters(const TBIMElementLoadParameter&) {}
void TInteractiveInterface::setParameters(const TBIMElementLoadParameter&) {}
void TInteractiveInterface::setParametersLogic(const TBIMElementLoadParameter&) {}
bool TInteractiveInterface::setParameter(TBIMElementSetParameter&) {
    return false;
}
bool TInteractiveInterface::setParameterReturn(TBIMElementSetParameter&) {
    return false;
}
bool TInteractiveInterface::setParameterExtend(TBIMElementSetParameter&) {
    return false;
}
bool TInteractiveInterface::setParameterDraged(const TObject*, TBIMElementSetParameter&) {
    return false;
}
int32_t TInteractiveInterface::getActionCount() {
    return 0;
}
int32_t TInteractiveInterface::getActionId(int32_t) {
    return 0;
}
std::string TInteractiveInterface::getActionText(int32_t) {
    return {};
}
bool TInteractiveInterface::executeAction(int32_t) {
    return false;
}

// The projection is read only after project() has run, and getProjection must not give null.
// Points on the border count as outside: at a width of 800, x = 0 and x = 800 are inactive, x =
// 799 is active.
void TInteractiveInterface::update(int32_t Awidth, int32_t Aheight) {
    project();
    const TFloat3d& p = *getProjection();
    setActive(p.x > 0 && p.y > 0 && p.x < Awidth && p.y < Aheight);
    setTag(1);
}

TInteractivesInterface::TInteractivesInterface(TObject* Acontext) : m_context(Acontext) {}

void TInteractivesInterface::setHotInteractive(TInteractiveInterface* Ainteractive) {
    m_hotInteractive = Ainteractive;
}

void TInteractivesInterface::changed() {
    if (m_onChanged)
        m_onChanged(this);
}

// An override must call this while the item is still at Aind, because after the removal the index
// would name another handle. The change goes through the virtual setter, so a subclass that
// overrides it notices.
void TInteractivesInterface::deleteInteractive(int32_t Aind) {
    if (m_hotInteractive != nullptr && getInteractive(Aind) == m_hotInteractive)
        setHotInteractive(nullptr);
}

// The position found is dropped; callers that want to continue from it use the overload with an
// index.
TInteractiveInterface* TInteractivesInterface::search(TInteractiveClass AinteractiveClass,
                                                      const TObject* Adata) {
    int32_t index = 1;
    return search(AinteractiveClass, Adata, index);
}

// Aind is the last index visited, so a walk starts at 0. With handles 2 and 3 of 3 selected,
// successive calls stop at 2, then at 3, then give null. Empty slots are skipped.
TInteractiveInterface* TInteractivesInterface::nextSelected(int32_t& Aind) {
    const int32_t count = getInteractiveCount();
    while (Aind < count) {
        ++Aind;
        TInteractiveInterface* interactive = getInteractive(Aind);
        if (interactive == nullptr)
            continue;
        // The handle's lock is held just for the selection test; the handle is returned unlocked.
        TReadGuard<TTrustee> guard(*interactive);
        if (interactive->isSelected())
            return interactive;
    }
    return nullptr;
}

bool TInteractivesInterface::hasMultiselection() {
    int32_t index = 0;
    // Both calls share the index, so the second goes on where the first stopped, and it is not
    // made when the first finds nothing.
    return nextSelected(index) != nullptr && nextSelected(index) != nullptr;
}

// With nothing selected the list is empty, not null. Its entries are valid only as long as the
// handles themselves live.
std::unique_ptr<TDBObject> TInteractivesInterface::getSelectedInteractives() {
    auto selected = std::make_unique<TDBObject>(false, 64);
    int32_t index = 0;
    while (TInteractiveInterface* interactive = nextSelected(index))
        selected->add(interactive);
    return selected;
}

int32_t TInteractivesInterface::getSelectedAllowedConstructionActions() {
    return getSelectedAllowedConstructionActions(getConstructionMode());
}

namespace {
// Calling an empty std::function would throw, hence the test.
void fire(const TInteractiveNotifyEvent& Aevent, TObject* Asender) {
    if (Aevent)
        Aevent(Asender);
}
} // namespace

void TInteractivesInterface::updateInteractivesSelectEvent() {
    fire(m_onUpdateInteractivesSelect, this);
}
void TInteractivesInterface::interactiveActionEvent() {
    fire(m_onInteractiveAction, this);
}
void TInteractivesInterface::afterInteractivesEvent() {
    fire(m_onAfterInteractives, this);
}
void TInteractivesInterface::afterInteractivesMouseUpEvent() {
    fire(m_onAfterInteractivesMouseUp, this);
}

// Passes on the caller's sender, where the other events send the collection itself. The result
// says that a handler is assigned, not what it did.
bool TInteractivesInterface::popupEvent(TObject* Asender) {
    fire(m_onPopupEvent, Asender);
    return static_cast<bool>(m_onPopupEvent);
}

} // namespace vx
