#pragma once

#include <memory>
#include <string>

#include "exchange/import/UoglImportAbstract.h"

namespace vx {

class TDBREB;

// The importer of REB and GEL survey files: their points and the one triangle mesh of
// their D58 cards, as one coloured mesh.
class ToglImportREB : public ToglImportAbstract {
    VX_CLASS(ToglImportREB)
public:
    // Reads ".REB" and ".GEL" files (either case); any other extension reads nothing.
    explicit ToglImportREB(const ToglImportSettings& Asettings);
    ~ToglImportREB() override;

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
    bool boundingWith(const ToglTransformVertexFunc& Atransform, TBBox3d& bounding) const;

    std::unique_ptr<TDBREB> m_reb;
};

} // namespace vx
