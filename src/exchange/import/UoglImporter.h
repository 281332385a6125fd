#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "scene/objects/UoglImportInterface.h"

namespace vx {

class TOLibraryObjectParameters;
class ToglObject;
class ToglObjects;
class ToglSceneNode;

// The one entry through which the program imports a 3-D file: the importer chosen by the
// file's extension, and ready-made imports of one mesh and of a scene tree. The file's
// folder is never made the process's working folder: importers resolve the files a model
// names against the model's own folder, so loads on several threads do not disturb one
// another.
class ToglImporter {
public:
    ToglImporter() = delete;

    // A new importer of the file, or null for an extension no importer reads.
    static std::unique_ptr<ToglImportInterface>
    getImporter(const std::string& Afilename, const TFloat3d& AimportZero, const TFloat3d& Apan,
                const TFloat3d& Ascale, double Aalphaxy,
                ToglImportTextureGeneratorInterface* AtextureGenerator);
    // The whole file as one mesh; null when no importer reads it or the load fails.
    // Aorientate 0 keeps the importer's face orientation.
    static std::unique_ptr<ToglObject> loadObject(const std::string& Afilename, const TFloat3d& AimportZero,
                                                  const TFloat3d& AtargetZero, const TFloat3d& Apan,
                                                  const TFloat3d& Ascale, double Aalphaxy, int32_t Aorientate,
                                                  bool Acull);
    // The file as a scene tree on the registry Aobjects.
    static std::unique_ptr<ToglSceneNode> loadScene(const std::string& Afilename, ToglObjects* Aobjects,
                                                    const TFloat3d& AimportZero, const TFloat3d& AtargetZero,
                                                    const TFloat3d& Apan, const TFloat3d& Ascale,
                                                    double Aalphaxy, int32_t Aorientate, bool Acull);

    // Adds the parameter sets of every object of an IFC file to parms; files of other kinds
    // add nothing.
    static void loadParameters(const std::string& Afilename, TOLibraryObjectParameters& parms);
    // The same into a new list.
    static std::unique_ptr<TOLibraryObjectParameters> loadParameters(const std::string& Afilename);

    // Imports then write their BIM data into a storage beside the source file.
    static std::atomic<bool> singleBIMTarget;
};

} // namespace vx
