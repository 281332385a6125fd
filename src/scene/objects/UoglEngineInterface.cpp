#include "scene/objects/UoglEngineInterface.h"

#include "scene/objects/UoglMaterials.h"

namespace vx {

namespace {
// Used from the main thread only, as the model and the engines are.
ToglEngineInterface* g_oglEngine = nullptr;
} // namespace

ToglMaterial* ToglEngineInterface::getColorMaterial(const ToglColor& Acolor, uint16_t Aflags,
                                                    float Alinewidth) {
    return oglMaterials ? oglMaterials->addC(Acolor, Aflags, 1, Alinewidth) : nullptr;
}

ToglMaterial* ToglEngineInterface::getTextMaterial(const ToglColor& Acolor, uint16_t Aflags) {
    return getColorMaterial(Acolor, Aflags, 1.0f);
}

ToglMaterial* ToglEngineInterface::getReColoredMaterial(ToglMaterial* Amaterial, const ToglColor& Acolor) {
    return Amaterial && oglMaterials ? oglMaterials->add(*Amaterial, Acolor) : nullptr;
}

ToglEngineInterface* getOglEngine() {
    return g_oglEngine;
}

void setOglEngine(ToglEngineInterface* Aengine) {
    g_oglEngine = Aengine;
}

} // namespace vx
