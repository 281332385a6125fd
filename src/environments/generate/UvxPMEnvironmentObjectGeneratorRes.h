#pragma once

// Writes generated environments into one resource file for the viewer: each object, each
// scene node, the pattern textures and the shapes' data sources, with an inventory of the
// nodes by their place in the tree.

#include <cstdint>
#include <memory>
#include <string>

#include "core/UOutputPublisher.h"
#include "environments/objects/UvxPMEnvironmentObjectGenerator.h"

namespace vx {

class TResforgeInventory;
class TResourceWrite;
class TvxPMProjectInterface;
class TvxPMEnvironmentAbstract;
class TvxPMEnvironmentGroupAbstract;

// The file tag, and the tag of the objects, nodes and data sources in it.
inline constexpr int32_t ENVIRONMENT_RES_TAG = 8;

class TvxPMEnvironmentObjectGeneratorRes : public TvxPMEnvironmentObjectGeneratorSource {
    VX_CLASS(TvxPMEnvironmentObjectGeneratorRes)
public:
    // Starts Aresfilename anew, registered with the program's resource manager so that the
    // run reads back what it wrote. An earlier file of that name stays in place until
    // close() completes the new one.
    // Aproject (may be null) gives the inventory's information, the zero point and the terrain.
    TvxPMEnvironmentObjectGeneratorRes(TvxPMProjectInterface* Aproject, const std::string& Aresfilename);
    // Completes the file as close() does, unless close() or discard() ran.
    ~TvxPMEnvironmentObjectGeneratorRes() override;

    // Writes the node to the file and enters it in the inventory.
    void finishNode(ToglSceneNodeInterface& Anode) override;
    // The first node ever set is the base of the inventory's paths.
    void setEnvironment(TvxPMEnvironmentInterface* Aenvironment) override;
    // Writes the object to the file; its metadata then names that entry.
    void finishObject(int32_t AshapeId, ToglObject& Aobject) override;
    // An empty data source of its own, named by a resource id of this file.
    std::unique_ptr<ToglMetadataSourceShapes> createDataSource() override;

    // Generates the leaf or group (and what it holds) into the file.
    void writeEnvironment(TvxPMEnvironmentAbstract& Aenvironment);
    void writeEnvironment(TvxPMEnvironmentGroupAbstract& Agroup);

    // Writes the data sources and the inventory, then closes the file, which only now
    // replaces an earlier one. 0, or the first error of the file; after an error the
    // earlier file is left as it was.
    int32_t close();
    // Ends the file without completing it (a cancelled run): an earlier file stays.
    void discard();

    const std::string& filename() const { return m_filename; }

private:
    TvxPMEnvironmentObjectGeneratorRes(TvxPMProjectInterface* Aproject,
                                       std::unique_ptr<TResourceWrite> Awriter,
                                       const std::string& Aresfilename);
    // Keeps the first error of the file.
    void keep(int32_t Aresult);
    // Removes the file from the resource manager, which frees the writer.
    void unregister();

    std::string m_filename;
    // Puts the finished file in place of the earlier one.
    std::unique_ptr<TOutputPublisher> m_publisher;
    TResourceWrite* m_reswrite;
    // The writer while no resource manager holds it.
    std::unique_ptr<TResourceWrite> m_ownWriter;
    std::unique_ptr<TResforgeInventory> m_inv;
    TvxPMEnvironmentInterface* m_base = nullptr;
    int32_t m_result = 0;
};

} // namespace vx
