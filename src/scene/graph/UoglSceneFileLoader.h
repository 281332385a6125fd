#pragma once

// How the program's windows turn a 3-D model file into a scene tree without linking the
// import layer: the import layer registers its loader here at start-up, and the object
// viewer and the tree ask for it. Without a registered loader no file gives a tree.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/UUtils3d.h"

namespace vx {

class ToglObjects;
class ToglSceneNode;

// A new scene tree of the file on the registry Aobjects, or null; the arguments place the
// model as the import frame does (Aorientate 0 keeps the importer's face orientation).
using ToglSceneFileLoader = std::function<std::unique_ptr<ToglSceneNode>(
    const std::string& Afilename, ToglObjects* Aobjects, const TFloat3d& AimportZero,
    const TFloat3d& AtargetZero, const TFloat3d& Apan, const TFloat3d& Ascale, double Aalphaxy,
    int32_t Aorientate, bool Acull)>;

// Replaces the registered loader (an empty function takes it away).
void registerSceneFileLoader(ToglSceneFileLoader Aloader);
// The registered loader; an empty function when there is none.
ToglSceneFileLoader sceneFileLoader();

} // namespace vx
