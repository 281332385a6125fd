#pragma once

// The generators that make the 3-D objects of environments: one scene node per leaf with
// one object per shape, each object's metadata naming the shape it came from.

#include <cstdint>
#include <functional>
#include <memory>

#include "core/UDBSort.h"
#include "environments/generate/UvxPMEnvironmentMaterials.h"
#include "environments/objects/UvxPMEnvironmentTesselator.h"
#include "environments/tree/UvxPMEnvironmentObjectGeneratorAbstract.h"

namespace vx {

class ToglMetadataInterface;
class ToglMetadataSourceShapes;
class ToglObject;

class TvxPMEnvironmentObjectGeneratorBase : public TvxPMEnvironmentObjectGeneratorAbstract {
    VX_CLASS(TvxPMEnvironmentObjectGeneratorBase)
public:
    // The materials come from Atexturegen; Aproject (may be null) gives the zero point, the
    // terrain and the envgrid setting, read under its read lock.
    TvxPMEnvironmentObjectGeneratorBase(TvxPMProjectInterface* Aproject, ToglObjects* Aobjects,
                                        ToglImportTextureGenerator* Atexturegen, bool AfreeObjects,
                                        bool AfreeTexturgen);
    // Frees the project's terrain grid and the materials cache.
    ~TvxPMEnvironmentObjectGeneratorBase() override;

    TvxPMEnvironmentMaterials& materials() const { return *m_materials; }

    // Under the leaf's read lock a node named after its export name, with the leaf's GUID,
    // holding one object per shape that makes one; null when none does.
    std::unique_ptr<ToglSceneNodeInterface> generateEnvironment() override;
    // The metadata data source of the current environment's objects.
    virtual ToglMetadataSourceShapes* getShapeDataSource() = 0;
    // The metadata of a new object; none here.
    virtual std::unique_ptr<ToglMetadataInterface>
    createObjectMetadata(int32_t AshapeId, ToglMetadataSourceShapes* AdataSource);
    // Welds the vertices, smooths the normals within 60 degrees and computes the bounds.
    virtual void finishObject(int32_t AshapeId, ToglObject& Aobject);

protected:
    // An empty object of growth step 1 with the metadata of createObjectMetadata.
    std::unique_ptr<ToglObject> createObject(int32_t AshapeId, ToglMetadataSourceShapes* AdataSource);

    std::unique_ptr<TvxPMEnvironmentMaterials> m_materials;
    TvxPMEnvironmentTesselator m_tesselator;
};

// Every object's metadata refers to a data source of the shapes it came from: one per
// shape source, shared by the environments that show the same source.
class TvxPMEnvironmentObjectGeneratorSource : public TvxPMEnvironmentObjectGeneratorBase {
    VX_CLASS(TvxPMEnvironmentObjectGeneratorSource)
public:
    TvxPMEnvironmentObjectGeneratorSource(TvxPMProjectInterface* Aproject, ToglObjects* Aobjects,
                                          ToglImportTextureGenerator* Atexturegen, bool AfreeObjects,
                                          bool AfreeTexturgen);
    // Gives back the use it holds of each data source.
    ~TvxPMEnvironmentObjectGeneratorSource() override;

    // Made by createDataSource on first need, added to the process-wide source manager
    // and used once by this generator.
    ToglMetadataSourceShapes* getShapeDataSource() override;
    // Generate-shape metadata naming this generator's class, shape 0, over the data source.
    std::unique_ptr<ToglMetadataInterface>
    createObjectMetadata(int32_t AshapeId, ToglMetadataSourceShapes* AdataSource) override;
    // Stores the shape id in the object's metadata, then finishes as the base does.
    void finishObject(int32_t AshapeId, ToglObject& Aobject) override;
    // A data source over the environment's own shape source, which it only looks at.
    virtual std::unique_ptr<ToglMetadataSourceShapes> createDataSource();

    int32_t getDataSourceCount() const { return m_sourcesMap.maxind(); }

protected:
    // Shape source to its data source; the manager owns the data sources.
    TDBSortObjectObjectMap m_sourcesMap{false, 64};
};

// Makes the texture generator of the preview windows. The buildings register theirs, which
// also warns of pictures whose sides are not powers of two; until then a logging one.
using TvxPMPreviewTextureGeneratorFactory = std::function<std::unique_ptr<ToglImportTextureGenerator>()>;
void setPreviewTextureGeneratorFactory(TvxPMPreviewTextureGeneratorFactory Afactory);
std::unique_ptr<ToglImportTextureGenerator> createPreviewTextureGenerator();

// The preview window's generator: objects into the preview scene's registry, textures made
// in memory, and data sources that hold copies of the shown shapes.
class TvxPMEnvironmentObjectGenerator : public TvxPMEnvironmentObjectGeneratorSource {
    VX_CLASS(TvxPMEnvironmentObjectGenerator)
public:
    TvxPMEnvironmentObjectGenerator(TvxPMProjectInterface* Aproject, ToglObjects* Aobjects);

    // An empty data source with a store of its own.
    std::unique_ptr<ToglMetadataSourceShapes> createDataSource() override;
};

} // namespace vx
