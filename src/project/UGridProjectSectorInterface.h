#pragma once

// A project grid made of sectors: their rectangles and meshes, and cut-outs and profiles of
// the terrain.

#include <memory>

#include "core/UUtils2d.h"
#include "project/UGridProjectInterface.h"

namespace vx {

class TDBOutlineAbstract;
class TDBOutlines;
class ToglMaterial;
class ToglObject;

class TGridProjectSectorInterface : public TGridProjectInterface {
    VX_CLASS(TGridProjectSectorInterface)
public:
    using TGridProjectInterface::TGridProjectInterface;

    virtual int32_t getSectorCount() const = 0;
    // Sector Aind (from 1): its corners, and its cell counts when it is a loaded grid.
    virtual bool getSectorDefinition(int32_t Aind, TFloat2d& min, TFloat2d& max, int32_t& cellsX,
                                     int32_t& cellsY) = 0;
    // Adds the triangles of grid sector Aind to item Afind of mesh.
    virtual bool getSectorMesh(int32_t Aind, const TFloat2d& Adiamz, int32_t Afind, ToglObject& mesh) = 0;
    // The terrain inside the outlines as an object of one item; null when nothing lies there.
    virtual std::unique_ptr<ToglObject> getPartialGrid(const TDBOutlines& Aoutlines, ToglMaterial* Amaterial,
                                                       const TGetUVProc& AgetUV, double AdeltaZ) = 0;
    virtual std::unique_ptr<ToglObject> getPartialGrid(const TDBOutlineAbstract& Aoutline,
                                                       ToglMaterial* Amaterial, const TGetUVProc& AgetUV,
                                                       double AdeltaZ) = 0;
    // The terrain's profile between two points, points closer than Atolerance erased.
    virtual std::unique_ptr<TDBOutlineAbstract>
    createGridPolyline(const TFloat2d& Astart, const TFloat2d& Aend, double Atolerance) = 0;
    // The terrain's profile along the outline.
    virtual std::unique_ptr<TDBOutlineAbstract> createGridPolyline(const TDBOutlineAbstract& Aoutline) = 0;
};

} // namespace vx
