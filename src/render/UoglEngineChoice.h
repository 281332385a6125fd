#pragma once

namespace vx {

class ToglEngineInterface;

// The process's one render engine. The first view that needs 3-D drawing makes it: the
// OpenGL engine when the setting "enginevr" (default "ogl") passes isEngineUsable, else the
// engine library's renderer. It then sits in the current-engine slot; later calls answer
// the same engine.
ToglEngineInterface* createOglEngine(double Atextscale = 1);

// Shutdown, once every view has freed its contexts: the material and texture registries go
// first, while the engine still hears of their deletions and drops its copies, then the
// engine itself. Called explicitly, never left to static destruction, whose order knows
// nothing of the registries.
void freeOglEngine();

} // namespace vx
