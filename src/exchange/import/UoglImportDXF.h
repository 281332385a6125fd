#pragma once

#include <functional>
#include <memory>
#include <string>

#include "exchange/import/UoglImportAbstract.h"

namespace vx {

class TDXFReader;
struct TDXFLayerMeshsData;
struct TDXFReaderData;

// The importer of the 3-D faces and polyface meshes of DXF drawings: each mesh a coloured
// mesh, one scene node per layer. Points, lines, polylines and texts are not imported.
class ToglImportDXF : public ToglImportAbstract {
    VX_CLASS(ToglImportDXF)
public:
    explicit ToglImportDXF(const ToglImportSettings& Asettings);
    ~ToglImportDXF() override;

    bool isValid() const;
    void setBIMSingleTarget(bool Apersistent) override;
    bool load(ToglObject& object_) override;
    bool load(ToglNode& node) override;
    bool load(ToglSceneNode& scene, bool Aoptimize) override;
    using ToglImportAbstract::load;
    using ToglImportAbstract::setBIMSingleTarget;
    bool getLocalBounding(TBBox3d& bounding) override;
    bool getBounding(TBBox3d& bounding) override;

private:
    // The meshes of a layer in order, then its face mesh when it has one.
    static void eachMesh(const TDXFReaderData& Alayer,
                         const std::function<void(const TDXFLayerMeshsData&)>& Amesh);
    // A new item of a random colour with the mesh's triangles; true when it ends with
    // vertices and indices.
    bool fill(ToglObject& object_, const TDXFLayerMeshsData& Amesh) const;
    bool boundingWith(const ToglTransformVertexFunc& Atransform, TBBox3d& bounding) const;

    std::unique_ptr<TDXFReader> m_DXF;
};

} // namespace vx
