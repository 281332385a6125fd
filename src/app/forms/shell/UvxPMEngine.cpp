#include "app/forms/shell/UvxPMEngine.h"

#include "core/UTrustee.h"
#include "render/UoglPickers.h"
#include "render/forms/UoglVPControl.h"

namespace vx {

TvxPMEngine::TvxPMEngine(double Atextscale) : ToglEngine(Atextscale) {
    // The scene pass of this engine goes through the same slot: the markers follow it.
    m_drawScene3d = [this, scene = m_drawScene3d](bool Aoverlay) {
        if (scene)
            scene(Aoverlay);
        drawPickMarkers(Aoverlay);
    };
}

void TvxPMEngine::drawPickMarkers(bool Aoverlay) {
    auto* control = dynamic_cast<ToglVPControlAbstract*>(getClient());
    if (Aoverlay || !control || !control->isPickers())
        return;
    ToglPickersResult* results = control->getPickerResults();
    if (!results)
        return;
    // The markers keep the picked material while material changes are held off.
    if (hasContext())
        setMaterial(getPickedMaterial(), 0, -1);
    setAllowMaterialChange(false);
    {
        TReadGuard guard(*results);
        for (int32_t i = 1; i <= results->getCount(); ++i)
            results->getData(i)->render();
    }
    setAllowMaterialChange(true);
}

} // namespace vx
