/*
 * Sets up the importer that matches a model file and runs it to produce one mesh, a scene tree or
 * a parameter list. The object and scene loads share one template that logs the file, creates the
 * importer, applies the options and then calls a small function that builds the target. Options
 * have to be set before that call, because the importer fills the target during it. The parameter
 * functions bypass this path and use the IFC importer directly.
 */
#include "exchange/import/UoglImporter.h"

#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "exchange/import/UoglImportIFC.h"
#include "geometry/UOLibraryObjectParameters.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "scene/graph/UoglSceneFileLoader.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/textures/UoglImportTextureGenerator.h"

namespace vx {

// Atomic because loads on several threads may read it while another thread switches it.
std::atomic<bool> ToglImporter::singleBIMTarget{false};

namespace {

// The windows open model files through this selection.
const bool registeredSceneLoader = (registerSceneFileLoader(&ToglImporter::loadScene), true);

// The loads share everything but what is loaded into.
template <class Target, class Make>
std::unique_ptr<Target> loadWith(const std::string& Afilename, const TFloat3d& AimportZero,
                                 const TFloat3d& AtargetZero, const TFloat3d& Apan, const TFloat3d& Ascale,
                                 double Aalphaxy, int32_t Aorientate, bool Acull, const Make& Amake) {
    // The importer receives a bare pointer to this generator. Declared first, it is destroyed
    // after the importer, so the pointer stays good for the importer's whole life.
    ToglImportTextureGeneratorLog generator(true);
    if (TProcessLogInterface* log = resourceProcessLog())
        log->addMessage(resourceText(TEXT_FILE_READ) + " " + Afilename);
    std::unique_ptr<ToglImportInterface> importer =
        ToglImporter::getImporter(Afilename, AimportZero, Apan, Ascale, Aalphaxy, &generator);
    // An unsupported extension ends here with null, after the read message has already been
    // logged.
    if (!importer)
        return nullptr;
    if (Acull)
        importer->setCull();
    if (ToglImporter::singleBIMTarget)
        importer->setBIMSingleTarget(true);
    importer->setZero(AtargetZero);
    if (Aorientate != 0)
        importer->setDirfaces(Aorientate);
    return Amake(*importer);
}

} // namespace

std::unique_ptr<ToglImportInterface>
ToglImporter::getImporter(const std::string& Afilename, const TFloat3d& AimportZero, const TFloat3d& Apan,
                          const TFloat3d& Ascale, double Aalphaxy,
                          ToglImportTextureGeneratorInterface* AtextureGenerator) {
    ToglImportSettings settings;
    settings.filename = Afilename;
    settings.importZero = AimportZero;
    settings.pan = Apan;
    settings.scale = Ascale;
    settings.alphaxy = Aalphaxy;
    settings.textureGenerator = AtextureGenerator;
    return getOglImporter(settings);
}

std::unique_ptr<ToglObject> ToglImporter::loadObject(const std::string& Afilename,
                                                     const TFloat3d& AimportZero, const TFloat3d& AtargetZero,
                                                     const TFloat3d& Apan, const TFloat3d& Ascale,
                                                     double Aalphaxy, int32_t Aorientate, bool Acull) {
    return loadWith<ToglObject>(Afilename, AimportZero, AtargetZero, Apan, Ascale, Aalphaxy, Aorientate,
                                Acull, [](ToglImportInterface& Aimporter) {
                                    auto object = std::make_unique<ToglObject>(8);
                                    // The object belongs to this function until the load succeeds;
                                    // on failure it is destroyed with whatever was filled in, and
                                    // the caller gets null.
                                    return Aimporter.load(*object) ? std::move(object) : nullptr;
                                });
}

std::unique_ptr<ToglSceneNode> ToglImporter::loadScene(const std::string& Afilename, ToglObjects* Aobjects,
                                                       const TFloat3d& AimportZero,
                                                       const TFloat3d& AtargetZero, const TFloat3d& Apan,
                                                       const TFloat3d& Ascale, double Aalphaxy,
                                                       int32_t Aorientate, bool Acull) {
    return loadWith<ToglSceneNode>(Afilename, AimportZero, AtargetZero, Apan, Ascale, Aalphaxy, Aorientate,
                                   Acull, [Aobjects](ToglImportInterface& Aimporter) {
                                       auto scene =
                                           std::make_unique<ToglSceneNode>(Aobjects, std::string(), 0);
                                       // As with the mesh, a tree whose load fails is discarded
                                       // whole and never handed out half built.
                                       return Aimporter.load(*scene, false) ? std::move(scene) : nullptr;
                                   });
}

void ToglImporter::loadParameters(const std::string& Afilename, TOLibraryObjectParameters& parms) {
    // The extension is put in upper case before comparing, so "model.ifc" and "MODEL.IFC" are
    // treated alike.
    if (upperCaseText(getFileExt(Afilename)) != ".IFC")
        return;
    // Neutral placement: no offsets, unit scale, zero angle and no texture generator, since only
    // parameters are collected here.
    ToglImportIFC importer(Afilename, TFloat3d{}, TFloat3d{}, TFloat3d{1.0, 1.0, 1.0}, 0.0, nullptr);
    importer.getParameters(parms);
}

std::unique_ptr<TOLibraryObjectParameters> ToglImporter::loadParameters(const std::string& Afilename) {
    // The caller always gets a list, which stays empty for a file that is not IFC.
    auto parms = std::make_unique<TOLibraryObjectParameters>();
    loadParameters(Afilename, *parms);
    return parms;
}

} // namespace vx
