#include "scene/objects/UoglEngineInterface.h"

namespace vx {

namespace {
// Used from the main thread only, as the model and the engines are.
ToglEngineInterface* g_oglEngine = nullptr;
} // namespace

ToglEngineInterface* getOglEngine() {
    return g_oglEngine;
}

void setOglEngine(ToglEngineInterface* Aengine) {
    g_oglEngine = Aengine;
}

} // namespace vx
