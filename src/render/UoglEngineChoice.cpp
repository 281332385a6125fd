/*
 * Creates the process's render engine on first demand, publishes it in the current-engine slot,
 * and tears it down at shutdown.
 */
#include "render/UoglEngineChoice.h"

#include <memory>
#include <string>

#include "platform/URegistry.h"
#include "render/UoglEngine.h"
#include "render/UoglProbe.h"
#include "render/UvreEngine.h"
#include "scene/objects/UoglMaterials.h"

namespace vx {

namespace {
// The engine createOglEngine made; owned here and freed by freeOglEngine alone.
ToglEngineInterface* s_engine = nullptr;
} // namespace

ToglEngineInterface* createOglEngine(double Atextscale) {
    // Once an engine exists, Atextscale is ignored.
    if (s_engine)
        return s_engine;
    std::string choice;
    // A failed read and an empty setting both end up as "ogl".
    if (!accessApplicationRegistry("", "enginevr", choice, REG_MODE_READ) || choice.empty())
        choice = "ogl";
    std::unique_ptr<ToglEngineInterface> engine;
    if (isEngineUsable(choice))
        engine = std::make_unique<ToglEngine>(Atextscale);
    else
        engine = std::make_unique<TvreEngine>(Atextscale);
    s_engine = engine.release();
    setOglEngine(s_engine);
    return s_engine;
}

void freeOglEngine() {
    freeOglRegistries();
    // Takes ownership back, so the engine is destroyed on return, after both pointers to it are
    // cleared. The slot is emptied only if it still holds this engine.
    std::unique_ptr<ToglEngineInterface> engine(s_engine);
    s_engine = nullptr;
    if (getOglEngine() == engine.get())
        setOglEngine(nullptr);
}

} // namespace vx
