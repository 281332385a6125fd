#pragma once

// The scene of a world model that the noise calculation walks: the application behind it
// knows which contents stand for waterways, whose cuts count as water in a section.

#include "scene/graph/UoglSceneNode.h"

namespace vx {

class ToglContentInterface;

class TSonicSceneNodeInterface : public ToglSceneNode {
    VX_CLASS(TSonicSceneNodeInterface)
public:
    using ToglSceneNode::ToglSceneNode;

    // Whether Acontent, a content somewhere in this scene, stands for a waterway.
    virtual bool isElementWaterWay(ToglContentInterface* Acontent) = 0;
};

} // namespace vx
