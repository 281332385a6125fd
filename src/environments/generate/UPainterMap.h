#pragma once

// The little the environment painter needs of the program's 2-D map and of the map layer
// that paints with it. The desktop program's map (TPainterMap) implements the map side and
// its land-use layer fills the layer state; local map coordinates are global ones minus the
// map's zero point.

#include <QPoint>

#include <cstdint>

#include "core/UUtils2d.h"
#include "platform/Guid.h"

namespace vx {

class TPainterMapInterface {
public:
    virtual ~TPainterMapInterface() = default;

    // The drawable size in pixels (margins left out) and the pixel where it starts.
    virtual int32_t getWidthWithoutMargins() const = 0;
    virtual int32_t getHeightWithoutMargins() const = 0;
    virtual QPoint getMarginLeftTop() const = 0;
    // The visible bounds, local.
    virtual TFloat2d getBoundMin() const = 0;
    virtual TFloat2d getBoundMax() const = 0;
    // False only when the local rectangle lies wholly outside the visible bounds.
    virtual bool isLocalRectVisible(const TFloat2d& Amin, const TFloat2d& Amax) const = 0;
    // The pixel of a position in the map's coordinate system.
    virtual QPoint getPixel(const TFloat2d& Apos) const = 0;
    // Global to local and back (the map's zero point), and local into the map's
    // coordinate system.
    virtual TFloat2d makeLocal(const TFloat2d& Aglobal) const = 0;
    virtual TFloat2d makeGlobal(const TFloat2d& Alocal) const = 0;
    virtual TFloat2d makeLocalKS(const TFloat2d& Alocal) const = 0;
};

// What the user picked on the map: an object and the 1-based index of its polygon.
struct TPainterPicked {
    const void* obj = nullptr;
    int32_t index = 0;
};

// A map layer that paints: its map, the GUID of the selected object and the picked data
// (null when nothing is picked).
struct TPainterLayerState {
    TPainterMapInterface* m_map = nullptr;
    TGUID m_selected{};
    const TPainterPicked* m_picked = nullptr;
};

} // namespace vx
