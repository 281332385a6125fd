#pragma once

// The generators the building tree hands itself to when it becomes 3-D objects. Groups and
// lists make one scene node each, every building one mesh made by the building modeller;
// the generator decides where the result goes: into a preview scene (TvxPMBuildingsGenerate)
// or into the viewer's resource files (TvxPMBuildingsGenerateRes).

#include <cstdint>
#include <memory>
#include <string>

#include "core/ClassRegistry.h"
#include "core/UDBSort.h"
#include "core/UOutputPublisher.h"
#include "core/UUtils2d.h"

namespace vx {

class TBuilding;
class TCancelThread;
class TGridInterface;
class TResforgeInventory;
class TResourceWrite;
class TResourceWriterManager;
class TSkewTexImageManager;
class TSkewTexModeller;
class ToglContentInterface;
class ToglImportTextureGenerator;
class ToglMetadataInterface;
class ToglMetadataSourceBuildings;
class ToglObject;
class ToglObjects;
class ToglSceneNodeInterface;
class TvxPMBuildingInterface;
class TvxPMProjectInterface;

class TvxPMBuildingsGenerateAbstract : public TObject {
    VX_CLASS(TvxPMBuildingsGenerateAbstract)
public:
    // The modeller works on Aobjects (freed by it when AownObjects) and makes its textures
    // through Atexturegen, which this generator keeps. Aproject (may be null) gives the zero
    // point, the terrain, the default textures and the BIM storage.
    TvxPMBuildingsGenerateAbstract(TvxPMProjectInterface* Aproject, ToglObjects* Aobjects, bool AownObjects,
                                   std::unique_ptr<ToglImportTextureGenerator> Atexturegen);
    // Frees the default textures it prepared, the modeller and what the run left unused in
    // the process-wide registries, and the project's terrain grid.
    ~TvxPMBuildingsGenerateAbstract() override;

    TvxPMBuildingInterface* buildings() const { return m_buildings; }
    TvxPMBuildingInterface* building() const { return m_building; }
    // The folder of the current list's file for a list read from a file; else empty.
    const std::string& sourcepath() const { return m_sourcepath; }
    ToglObjects* objects() const;
    TSkewTexModeller& modeller() const { return *m_modeller; }

    // A list or group becomes current, with the links of its buildings to land-use shapes.
    void setBuildings(TvxPMBuildingInterface* Abuildings);
    // A building becomes current; outline buildings need the project's default textures,
    // the buildings of a 3-D list that list's zero point.
    void setBuilding(TvxPMBuildingInterface* Abuilding);

    // The metadata a building's mesh takes; none here.
    virtual std::unique_ptr<ToglMetadataInterface> createMetadata(TBuilding& Abuilding);
    // The mesh of the current outline building, standing on the terrain; null when it is none.
    virtual std::unique_ptr<ToglObject> generatePolyBuilding();
    // The node in its quadtree form.
    virtual void finishBuildings(std::unique_ptr<ToglSceneNodeInterface>& scene);
    virtual void finishBuilding(ToglObject&) {}
    // The mesh of the current 3-D building; null when it is none.
    std::unique_ptr<ToglObject> generate3DBuilding();
    // Registers the mesh and places it by a content that carries the current building's
    // GUID; makes the building's BIM object while a BIM storage is open.
    std::unique_ptr<ToglContentInterface> generateBuildingContent(std::unique_ptr<ToglObject> Aobject);

    // Acancel (not owned, may be null) stops the run between two buildings.
    void setCancel(const TCancelThread* Acancel) { m_cancel = Acancel; }
    bool canceled() const;

protected:
    // The height of the project's terrain under a plan point relative to the project's zero
    // point; 0 without terrain.
    double terrainHeight(const TFloat2d& Apoint);
    // The modeller's source zero less its target zero, in plan.
    TFloat2d zeroOffset() const;
    // The links of the current list; null when it has none.
    const TDBSortGuidGuidMap* meta() const { return m_meta.get(); }

    TvxPMProjectInterface* m_project; // not owned; may be null

private:
    TvxPMBuildingInterface* m_buildings = nullptr;
    TvxPMBuildingInterface* m_building = nullptr;
    std::unique_ptr<TDBSortGuidGuidMap> m_meta;
    std::string m_sourcepath;
    bool m_defaultTexturing = false;
    std::unique_ptr<ToglImportTextureGenerator> m_texturegenerator;
    std::unique_ptr<TSkewTexImageManager> m_imagemanager;
    std::unique_ptr<TSkewTexModeller> m_modeller;
    TGridInterface* m_grid = nullptr;
    bool m_gridAsked = false;
    const TCancelThread* m_cancel = nullptr;
};

// The preview window's generator: meshes into the preview scene's registry, textures made
// in memory, no metadata, nothing written.
class TvxPMBuildingsGenerate : public TvxPMBuildingsGenerateAbstract {
    VX_CLASS(TvxPMBuildingsGenerate)
public:
    // Aobjects stays the caller's.
    TvxPMBuildingsGenerate(TvxPMProjectInterface* Aproject, ToglObjects* Aobjects);
};

// Writes the scene node of every generated list and group, the buildings' source data and
// the textures into the resource file, with an inventory and the project's BIM storage
// beside it. The files are made in a folder of their own beside the output and replace the
// earlier ones only when every one of them is complete.
class TvxPMBuildingsGenerateRes : public TvxPMBuildingsGenerateAbstract {
    VX_CLASS(TvxPMBuildingsGenerateRes)
public:
    TvxPMBuildingsGenerateRes(TvxPMProjectInterface* Aproject, const std::string& Aresfilename);
    // Completes the run as close() does, unless close() or discard() ran.
    ~TvxPMBuildingsGenerateRes() override;

    // A buildings data source of the current list holding the building's plan outlines,
    // links and land-use function; generate metadata over it.
    std::unique_ptr<ToglMetadataInterface> createMetadata(TBuilding& Abuilding) override;
    // Writes the node, when it holds data, as "OSB_" entry of the current list or group.
    void finishBuildings(std::unique_ptr<ToglSceneNodeInterface>& scene) override;

    // Writes the data sources and the inventory, closes the files and the BIM storage and
    // puts them in place of the earlier ones. 0, or the first error; after an error the
    // earlier files are left as they were.
    int32_t close();
    // Ends the run without completing it (a cancelled run): the earlier files stay.
    void discard();

    const std::string& filename() const { return m_filename; }
    // Whether the run has its folder to write into; otherwise it writes nothing and fails.
    bool ready() const;

private:
    TvxPMBuildingsGenerateRes(TvxPMProjectInterface* Aproject, const std::string& Aresfilename,
                              std::unique_ptr<TResforgeInventory> Ainv,
                              std::unique_ptr<TResourceWriterManager> Awriter);
    // The writer of the current output file.
    TResourceWrite* resWriter();
    ToglMetadataSourceBuildings* getDataSource();
    void keep(int32_t Aresult);
    // Closes the BIM storage; with Asave it must first be written whole into its file.
    void closeStorage(bool Asave);

    std::string m_filename;
    std::unique_ptr<TOutputPublisher> m_publisher;
    std::unique_ptr<TResourceWriterManager> m_writer;
    TResourceWrite* m_reswriter = nullptr;
    std::unique_ptr<TResforgeInventory> m_inv;
    TDBSortObjectObjectMap m_sourcesMap{false, 64};
    bool m_storageOpen = false;
    int32_t m_result = 0;
};

} // namespace vx
