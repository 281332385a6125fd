#pragma once

// Re-textures the roofs of an existing 3-D model with the project's orthophotos: every object
// of the model gets a texture rendered from the pictures under its plan rectangle, with
// planar texture coordinates, and the model is written again as Wavefront OBJ with its MTL.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/ClassRegistry.h"

namespace vx {

class ToglExportStructure;
class ToglObjects;
class ToglSceneNode;

// Writes an export structure as a Wavefront OBJ file with its MTL and texture images: 0 when
// every file arrived whole, else the writer's error code. The 3-D export lies above this
// library, so the program registers its writer at start-up; without one nothing is written.
// The model is read through the scene loader the 3-D import registers (UoglSceneFileLoader.h).
using TvxPMRoofTextureObjWriter =
    std::function<int32_t(ToglExportStructure& Astructure, const std::string& Afilename)>;
void setRoofTextureObjWriter(TvxPMRoofTextureObjWriter Awriter);

class TvxPMRoofTexturureGenerator : public TObject {
    VX_CLASS(TvxPMRoofTexturureGenerator)
public:
    // Imports the file into a scene over a registry of its own, unmoved and unscaled; a file
    // that cannot be imported leaves no scene (and a line in the process log).
    explicit TvxPMRoofTexturureGenerator(const std::string& Afilename);
    ~TvxPMRoofTexturureGenerator() override;

    ToglObjects& objects() const { return *m_objects; }
    // Null when the file could not be imported.
    ToglSceneNode* scene() const { return m_scene.get(); }

    // Gives each object of the model, in ascending id order, a roof texture of its own over
    // its plan rectangle: the first item takes its material, every vertex texture
    // coordinates from its plan position. An object whose texture cannot be rendered, or
    // that has no items, keeps what it had. Nothing happens without a scene.
    void generate();
    // The model as Wavefront OBJ with MTL; true when every file was written whole. Without
    // a scene or a registered writer nothing is written (false); a failed write is logged.
    bool write(const std::string& Afilename);

    // Imports AfilenameIn, textures its roofs and writes AfilenameOut; true when written.
    static bool generate(const std::string& AfilenameIn, const std::string& AfilenameOut);
    // Where the result of a model goes: beside it, its extension replaced by "_new.obj".
    static std::string outputFilename(const std::string& AfilenameIn);

private:
    // Declared first so that the scene, which refers to it, goes first.
    std::unique_ptr<ToglObjects> m_objects;
    std::unique_ptr<ToglSceneNode> m_scene;
};

} // namespace vx
