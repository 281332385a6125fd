#pragma once

#include <memory>
#include <string>

#include "exchange/import/UoglImportAbstract.h"

namespace vx {

class TBIMElementInterface;
class TDBDGM;
class TDBDGMMesh;

// The importer of ground models (LandXML, DRE, STL, the survey ground-model formats and
// CPI-XML): each named triangle mesh a coloured mesh, placed in the scene tree by the
// backslash path of its name under the model's named roots, with the model's attribute
// lists in the BIM objects of those nodes and contents.
class ToglImportDGM : public ToglImportAbstract {
    VX_CLASS(ToglImportDGM)
public:
    explicit ToglImportDGM(const ToglImportSettings& Asettings);
    ~ToglImportDGM() override;

    bool isValid() const;
    void setBIMSingleTarget(bool Apersistent) override;
    bool load(ToglObject& object_) override;
    bool load(ToglNode& node) override;
    bool load(ToglSceneNode& scene, bool Aoptimize) override;
    using ToglImportAbstract::load;
    using ToglImportAbstract::setBIMSingleTarget;
    bool getLocalBounding(TBBox3d& bounding) override;
    bool getBounding(TBBox3d& bounding) override;

    // The node of a backslash path below Ascene: every part but the last reuses a direct
    // child of its name, the last is always a new child; Ascene itself for an empty name.
    static ToglSceneNode& getNodePath(ToglSceneNode& Ascene, const std::string& Aname);

private:
    enum class TFill { failed, empty, filled };
    // A new item of the mesh's colour and its triangles; an empty result is logged.
    TFill fill(ToglObject& object_, const TDBDGMMesh& Amesh) const;
    // Writes every attribute list stored under Aid into the element's BIM object and
    // removes it; AwithBase first gives the object its base family and attributes.
    void writeParameters(TBIMElementInterface& Aelement, const TGUID& Aid, const std::string& Aname,
                         bool AwithBase);

    std::unique_ptr<TDBDGM> m_dgm;
};

} // namespace vx
