/*
 * Shows one scene node in a viewport with an orbit camera, as the preview of a dialog. Calls are
 * forwarded to an inner control, which adds the node given to setRoot to the cull scene in place
 * of a scene holder's content. The registration function installs the factory that makes such
 * previews.
 */
#include "render/forms/UoglObjChoicePreview.h"

#include "render/UoglCameraFactory.h"
#include "render/UoglOrbitCamera.h"
#include "render/forms/UoglVPControl.h"
#include "scene/graph/UoglSceneNode.h"

namespace vx {

// The dialog keeps the node it previews, so the control culls it without a holder.
class ToglObjChoicePreview::TControl : public ToglVPControlSingleCam {
public:
    explicit TControl(QWidget* Aparent)
        : ToglVPControlSingleCam(Aparent, ToglCameraFactory::createOrbitCamera()) {}
    void addScene3dToCullScene(ToglEngineCullingInterface& Aculling) override {
        if (m_root)
            m_root->cullLayered(Aculling);
    }
    // Borrowed, never freed here; while it is null nothing is added to the cull scene.
    ToglSceneNode* m_root = nullptr;
};

ToglObjChoicePreview::ToglObjChoicePreview(QWidget* Aparent) : m_control(new TControl(Aparent)) {}

ToglObjChoicePreview::~ToglObjChoicePreview() {
    // The QPointer is null once the parent has deleted the widget, and deleting null does nothing.
    delete m_control.data();
}

QWidget* ToglObjChoicePreview::widget() {
    return m_control;
}

void ToglObjChoicePreview::initContext() {
    m_control->initContext();
}

void ToglObjChoicePreview::doneContext() {
    m_control->doneContext();
}

void ToglObjChoicePreview::setRoot(ToglSceneNode* Aroot) {
    m_control->m_root = Aroot;
}

bool ToglObjChoicePreview::hasOrbitCamera() {
    return dynamic_cast<ToglOrbitCamera*>(m_control->getCamera()) != nullptr;
}

void ToglObjChoicePreview::setOrbit(const TFloat3d& Aposition, double Adistance) {
    if (auto* camera = dynamic_cast<ToglOrbitCamera*>(m_control->getCamera())) {
        camera->setPosition(Aposition);
        camera->setDistance(Adistance);
    }
}

void ToglObjChoicePreview::repaint() {
    // setRoot schedules no paint itself, so this call has to follow it.
    m_control->update();
}

ToglVPControlSingleCam* ToglObjChoicePreview::control() const {
    return m_control;
}

void registerObjChoicePreview() {
    setObjChoicePreviewFactory(
        [](QWidget* Aparent) { return std::make_unique<ToglObjChoicePreview>(Aparent); });
}

} // namespace vx
