#pragma once

// What the project's map layers share: the project they draw, which the map control that
// owns them hands on. Without a project a layer draws, picks and snaps nothing.

#include "app/forms/map/UPainterControl.h"

namespace vx {

class TvxPMProject;

class TvxPMPainterProject : public TPainterInterface {
public:
    explicit TvxPMPainterProject(TvxPMProject* Aproject) : m_project(Aproject) {}

protected:
    TvxPMProject* m_project; // not owned; may be null
};

} // namespace vx
