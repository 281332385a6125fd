#pragma once

// The 3-D preview of the object-choice dialog: a viewport with the factory's orbit camera
// that shows the dialog's preview node.

#include <memory>

#include <QPointer>

#include "ui/trees/UObjChoiceForm.h"

namespace vx {

class ToglVPControlSingleCam;

class ToglObjChoicePreview : public TObjChoicePreviewInterface {
public:
    explicit ToglObjChoicePreview(QWidget* Aparent);
    ~ToglObjChoicePreview() override;

    QWidget* widget() override;
    void initContext() override;
    void doneContext() override;
    void setRoot(ToglSceneNode* Aroot) override;
    bool hasOrbitCamera() override;
    void setOrbit(const TFloat3d& Aposition, double Adistance) override;
    void repaint() override;

    ToglVPControlSingleCam* control() const;

private:
    class TControl;
    // The widget belongs to its parent as well; whichever goes first takes it.
    QPointer<TControl> m_control;
};

// Makes the object-choice dialogs show their preview in this viewport.
void registerObjChoicePreview();

} // namespace vx
