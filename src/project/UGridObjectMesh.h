#pragma once

// A terrain tile held by the engine as a triangle mesh, made when a sector's grid is thinned
// out. Its mesh lies in the coordinates of the table that holds the tile; queries come in
// tile-local coordinates like those of a grid tile and are moved by the tile's lower-left
// corner before the engine answers them.

#include <memory>
#include <string>

#include "core/UBBox.h"
#include "project/UGridObjectInterface.h"

namespace vx {

class TElevationSectionMesh;
class TSortedMesh;
class TStream;

class TGridObjectMesh : public TGridObjectInterface {
    VX_CLASS(TGridObjectMesh)
public:
    // A section named AresId over Abbox holding a copy of Amesh (which stays the caller's).
    TGridObjectMesh(const std::string& AresId, const TBBox2d& Abbox, const TSortedMesh* Amesh);
    ~TGridObjectMesh() override;

    bool initialized() const { return m_initialized; }
    void setMesh(const TSortedMesh* Amesh);
    // A copy of the tile's mesh; null without one.
    std::unique_ptr<TSortedMesh> getMesh() const;

    bool hasData() const override;
    double getHeight(double Ax, double Ay) const override;
    bool isDefined(double Ax, double Ay) const override;
    bool hasUndefinedHeight() const override { return false; }
    bool hasDefinedHeight() const override { return true; }
    void tryFillGaps() override {}
    bool getMinMaxZ(TFloat2d& minmax) const override;
    void load(std::string_view Arid) override;
    // The mesh as a sorted-mesh stream; 0, the writer's code, or RESULT_UNSUPPORTED when
    // the tile holds no mesh to write.
    int32_t write(TResourceWrite& Awriter, std::string_view Arid) const override;
    // The mesh stays: the engine keeps it.
    void unload() override {}

    // Reads the mesh of a sorted-mesh stream into the section; false (nothing changed) when
    // the stream does not hold one.
    bool loadFromStream(TStream& Astream);

private:
    std::unique_ptr<TElevationSectionMesh> m_section;
    TFloat2d m_origin{};
    bool m_initialized = false;
};

} // namespace vx
