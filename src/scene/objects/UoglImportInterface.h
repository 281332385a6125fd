#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/UBBox.h"
#include "core/UDBAbstract.h"
#include "core/UUtils3d.h"
#include "core/UoglColor.h"
#include "platform/Guid.h"
#include "resources/UFormatRegistry.h"

namespace vx {

class TBIMStorageManager;
class TDBSortGuid;
class THeightTransformerInterface;
class TTransformerInterface;
class ToglImportTextureGeneratorInterface;
class ToglMaterial;
class ToglMatlib;
class ToglNode;
class ToglObject;
class ToglSceneNode;

// Hooks by which a caller adjusts what an import makes: the random colour of an untextured
// item, and the material chosen for an item (which the hook may replace).
using ToglMakeColorFunc = std::function<void(ToglColor& color)>;
using ToglMakeMaterialFunc = std::function<void(ToglMaterial*& material)>;
// One of the importer's point transforms, changing the point in place; false when it failed.
using ToglTransformVertexFunc = std::function<bool(TFloat3d& vertex)>;

// Flags of imported materials: opaque ones, translucent ones, and untextured import colours.
inline constexpr int32_t IMPORT_MATERIAL_FLAGS = 0x1A1;
inline constexpr int32_t IMPORT_MATERIAL_BLEND_FLAGS = 0x84;
inline constexpr int32_t IMPORT_MATERIAL_COLOR_FLAGS = 0x3A1;
inline constexpr int32_t IMPORT_MATERIAL_CULL = 0x200;

// One object an importer can deliver alone: its id, name and extent.
struct ToglImporterObjectsData {
    TGUID m_id;
    char* m_name;
    TBBox3d m_bounding;
};

class ToglImporterObjects : public TDBAbstract {
    VX_CLASS(ToglImporterObjects)
public:
    explicit ToglImporterObjects(int32_t Aautoinc = 64);
    ~ToglImporterObjects() override;
    void resetItem(void* Aitem) override;
    const ToglImporterObjectsData& getItemData(int32_t Aind) const {
        return *static_cast<const ToglImporterObjectsData*>(getItem(Aind));
    }
    int32_t add(const TGUID& Aid, std::string_view Aname, const TBBox3d& Abounding);
};

// An importer of one 3-D model file: the options every importer honours, the one vertex
// transformation every imported coordinate passes, the random colours of untextured
// imports, the hooks, and the switch that sends BIM data of an import to a storage of its
// own. The importers hold the file's data; the option accessors are theirs to store.
class ToglImportInterface : public TObject {
    VX_CLASS(ToglImportInterface)
public:
    explicit ToglImportInterface(ToglImportTextureGeneratorInterface* Atexturegen);
    // Restores the default BIM storage this import replaced, then frees owned transformers.
    ~ToglImportInterface() override;
    ToglImportInterface(const ToglImportInterface&) = delete;
    ToglImportInterface& operator=(const ToglImportInterface&) = delete;

    // Axis order: 0 XYZ, 1 XZY, other YXZ.
    virtual int32_t sequence() const = 0;
    virtual void setSequence(int32_t Avalue) = 0;
    virtual TFloat3d importzero() const = 0;
    virtual void setImportzero(const TFloat3d& Avalue) = 0;
    virtual TFloat3d importpan() const = 0;
    virtual void setImportpan(const TFloat3d& Avalue) = 0;
    virtual TFloat3d importscale() const = 0;
    virtual void setImportscale(const TFloat3d& Avalue) = 0;
    // Rotation in plan, radians, counter-clockwise.
    virtual double importalphaxy() const = 0;
    virtual void setImportalphaxy(double Avalue) = 0;
    // Face orientation: 1 by plan area, 2 as read, other reversed.
    virtual int32_t dirfaces() const = 0;
    // Orientation by plan area (1) switches normal negation off.
    virtual void setDirfaces(int32_t Avalue);
    virtual bool dirnormals() const = 0;
    virtual void setDirnormals(bool Avalue) = 0;
    virtual bool extnormals() const = 0;
    virtual void setExtnormals(bool Avalue) = 0;
    virtual bool fullexpand() const = 0;
    virtual void setFullexpand(bool Avalue) = 0;
    virtual bool optimize() const = 0;
    virtual void setOptimize(bool Avalue) = 0;
    virtual double sharpEdges() const = 0;
    virtual void setSharpEdges(double Avalue) = 0;

    // Directs BIM data of the import into a storage beside the source file.
    virtual void setBIMSingleTarget(bool Apersistent) = 0;
    // The whole file into one mesh object.
    virtual bool load(ToglObject& object_) = 0;
    // One object of the file; only importers that report objects support it.
    virtual bool load(const TGUID& Aid, const std::string& Aname, ToglObject& object_) = 0;
    // The file's meshes as contents of one node.
    virtual bool load(ToglNode& node) = 0;
    // A tree of scene nodes under Ascene.
    virtual bool load(ToglSceneNode& scene, bool Aoptimize) = 0;
    // Extent in import coordinates (local transform) and in target coordinates.
    virtual bool getLocalBounding(TBBox3d& bounding) = 0;
    virtual bool getBounding(TBBox3d& bounding) = 0;
    // A new list for the caller; null from importers that report no objects.
    virtual std::unique_ptr<ToglImporterObjects> getObjects() { return nullptr; }
    // Owned by the importer; null without a material library.
    virtual ToglMatlib* getMatLib() { return nullptr; }

    // Back-face culling for every material of the import.
    void setCull();
    void setBIMSingleTarget(const std::string& Afilename, bool Apersistent);
    // Takes the pair only when both are given and valid; a pair the importer owned is freed
    // unless it is the one taken again, and an owned pair that is not taken is freed too.
    void setTransform(TTransformerInterface* Atransformer, THeightTransformerInterface* Aheighttransformer,
                      const TFloat3d& Azero, bool AownTransformer);
    bool hasMatLib() { return getMatLib() != nullptr; }

    const TFloat3d& zero() const { return m_zero; }
    void setZero(const TFloat3d& Azero) { m_zero = Azero; }
    bool generateNewIds() const { return m_generateNewIds; }
    void setGenerateNewIds(bool Avalue) { m_generateNewIds = Avalue; }
    TDBSortGuid* idpool() const { return m_idpool; }
    void setIdpool(TDBSortGuid* Aidpool) { m_idpool = Aidpool; }
    int32_t defaultMaterialFlags() const { return m_defaultMaterialFlags; }
    int32_t defaultMaterialBlendFlags() const { return m_defaultMaterialBlendFlags; }
    void setOnMakeColor(ToglMakeColorFunc Ahook) { m_onMakeColor = std::move(Ahook); }
    void setOnMakeMaterial(ToglMakeMaterialFunc Ahook) { m_onMakeMaterial = std::move(Ahook); }
    bool bim() const { return m_bim; }
    bool BIMSingleTargetExists() const { return m_BIMSingleTargetExists; }

    // The transforms, public so that tests and callers can place points as an import does.
    // Local, then the plan and height transformers (both or none), then minus the target
    // zero; false when a transformer failed (the point then keeps its local value).
    bool transformVertex(TFloat3d& vertex) const;
    // Axis order with scale and pan of the source axis, rotation in plan, plus import zero.
    bool transformVertexLocal(TFloat3d& vertex) const;
    // Only the axis order.
    bool transformAxisOrder(TFloat3d& vertex) const;
    // The point transforms as callbacks for mesh-building code.
    ToglTransformVertexFunc globalTransform() const {
        return [this](TFloat3d& Avertex) { return transformVertex(Avertex); };
    }
    ToglTransformVertexFunc localTransform() const {
        return [this](TFloat3d& Avertex) { return transformVertexLocal(Avertex); };
    }
    ToglTransformVertexFunc axisOrderTransform() const {
        return [this](TFloat3d& Avertex) { return transformAxisOrder(Avertex); };
    }

protected:
    // The given placement and the defaults of every other option, stored through the
    // accessors; an importer calls it once its storage exists.
    void initOptions(const TFloat3d& AimportZero, const TFloat3d& AimportPan, const TFloat3d& AimportScale,
                     double AimportAlphaXY);
    // One of the palette's twelve colours at random (alpha 0), then the colour hook.
    ToglColor makeColor() const;
    void applyMakeMaterial(ToglMaterial*& material) const;
    const ToglMakeMaterialFunc& onMakeMaterial() const { return m_onMakeMaterial; }

    ToglImportTextureGeneratorInterface* m_texturegen;
    TTransformerInterface* m_transformer = nullptr;
    THeightTransformerInterface* m_heighttransformer = nullptr;
    TFloat3d m_zero{};
    bool m_ownTransformer = false;
    bool m_generateNewIds = false;
    TDBSortGuid* m_idpool = nullptr;
    int32_t m_defaultMaterialFlags = IMPORT_MATERIAL_FLAGS;
    int32_t m_defaultMaterialBlendFlags = IMPORT_MATERIAL_BLEND_FLAGS;
    ToglMakeColorFunc m_onMakeColor;
    ToglMakeMaterialFunc m_onMakeMaterial;
    bool m_bim = false;
    bool m_BIMSingleTarget = false;
    bool m_BIMSingleTargetExists = false;
    TBIMStorageManager* m_BIMDefaultBackup = nullptr;
};

// What an importer is made with: the file and how its coordinates are placed.
struct ToglImportSettings {
    std::string filename;
    TFloat3d importZero{};
    TFloat3d pan{};
    TFloat3d scale{};
    double alphaxy = 0.0;
    ToglImportTextureGeneratorInterface* textureGenerator = nullptr;
};

// The import layer registers one importer factory (a ToglImporterFactory) per model format
// in the format registry, as kind TFormatKind::mesh.

// A new importer for Asettings.filename chosen by its extension; null when no registered
// format takes it, or when the file's content fails the format's check (which is logged).
std::unique_ptr<ToglImportInterface> getOglImporter(const ToglImportSettings& Asettings);

} // namespace vx
