#pragma once

// One tile of a generated terrain as the tile table handles it: loaded from and written to
// its own resource entry, asked for heights in tile-local coordinates (the tile's lower-left
// corner at the origin), unloaded again when the table no longer needs its data.

#include <cstdint>
#include <string_view>

#include "core/ClassRegistry.h"
#include "core/UUtils2d.h"

namespace vx {

class TResourceWrite;

class TGridObjectInterface : public TObject {
    VX_CLASS(TGridObjectInterface)
public:
    virtual bool hasData() const = 0;
    virtual double getHeight(double Ax, double Ay) const = 0;
    virtual bool isDefined(double Ax, double Ay) const = 0;
    virtual bool hasUndefinedHeight() const = 0;
    virtual bool hasDefinedHeight() const = 0;
    virtual void tryFillGaps() = 0;
    virtual bool getMinMaxZ(TFloat2d& minmax) const = 0;
    virtual void load(std::string_view Arid) = 0;
    // Writes the tile as the entry Arid; 0 or the writer's error code, so that a run whose
    // output did not reach the disk cannot pass for complete.
    virtual int32_t write(TResourceWrite& Awriter, std::string_view Arid) const = 0;
    virtual void unload() = 0;
};

} // namespace vx
