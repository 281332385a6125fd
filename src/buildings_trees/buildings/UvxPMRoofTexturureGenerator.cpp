/*
 * Loads a scene file, gives its objects a roof material with matching texture coordinates, and
 * writes the result through a writer registered from outside. The constructor loads, generate
 * changes the loaded objects in place, and write exports the scene, so they have to run in that
 * order. A failed load leaves the scene null, which the later steps test for. The registered
 * writer is shared by all generators and guarded by a mutex.
 */
#include "buildings_trees/buildings/UvxPMRoofTexturureGenerator.h"

#include <mutex>
#include <utility>

#include "buildings_trees/buildings/USkewTexModeller.h"
#include "core/UDBSort.h"
#include "core/UFileUtils.h"
#include "core/UProcessLogInterface.h"
#include "core/UResultCodes.h"
#include "core/UStrUtils.h"
#include "core/UUtils.h"
#include "project/UvxPMGenerate.h"
#include "project/UvxPMObject.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "scene/graph/UoglExportStructure.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneFileLoader.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/textures/UoglImportTextureGenerator.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMRoofTexturureGenerator, TObject)

namespace {

std::mutex g_writerLock;
TvxPMRoofTextureObjWriter g_writer;

TvxPMRoofTextureObjWriter registeredWriter() {
    // Returns a copy made under the lock, so the export itself runs without holding it and a
    // writer replaced meanwhile does not disturb it.
    std::lock_guard lock(g_writerLock);
    return g_writer;
}

} // namespace

void setRoofTextureObjWriter(TvxPMRoofTextureObjWriter Awriter) {
    std::lock_guard lock(g_writerLock);
    g_writer = std::move(Awriter);
}

TvxPMRoofTexturureGenerator::TvxPMRoofTexturureGenerator(const std::string& Afilename)
    : m_objects(std::make_unique<ToglObjects>(true)) {
    const ToglSceneFileLoader loader = sceneFileLoader();
    const TFloat3d zero{};
    if (loader)
        m_scene = loader(Afilename, m_objects.get(), zero, zero, zero, makeFloat3d(1, 1, 1), 0, 0, false);
    if (m_scene)
        return;
    // The reasons are tested in order: no loader at all, then a file that exists but gave no
    // scene, and last a file that is not there.
    const int32_t reason = !loader                 ? RESULT_UNSUPPORTED
                           : fileExists(Afilename) ? RESULT_DAMAGED
                                                   : RESULT_CANNOT_OPEN;
    logProjectLine(PROCESSLOG_ERROR, resourceText(TEXT_INPUT_UNREADABLE, {Afilename, getErrorText(reason)}));
}

TvxPMRoofTexturureGenerator::~TvxPMRoofTexturureGenerator() = default;

void TvxPMRoofTexturureGenerator::generate() {
    if (!m_scene)
        return;
    TDBSortInt oids(64);
    m_scene->getRefObjsTo(oids, true, true);
    ToglImportTextureGeneratorLog generator(true);
    for (int32_t i = 1; i <= oids.maxind(); ++i) {
        ToglObject* object = m_objects->getObjectFromId(oids.getItemData(i));
        // An object without items is passed over, because item 1 is needed below to take the
        // material.
        if (!object || object->maxind() == 0)
            continue;
        // The bounds must be fresh here, as both the material and the texture coordinates are
        // derived from their x and y range.
        object->calcBounding();
        const TBBox3d& box = object->getBoundBox();
        const TFloat2d min = makeFloat2d(box.min.x, box.min.y);
        const TFloat2d max = makeFloat2d(box.max.x, box.max.y);
        // A name of its own for every object, even where two rectangles are equal.
        generator.reset(newGuid());
        ToglMaterial* material = TSkewTexModeller::getRoofMaterial(generator, min, max);
        // Without a material the object keeps its present one, and its texture coordinates stay as
        // they are too.
        if (!material)
            continue;
        object->getItemData(1)->setMaterial(material);
        // Uses the same rectangle as the material, so that picture and coordinates cover the same
        // ground.
        object->vertices().calcUV(min, max);
    }
}

bool TvxPMRoofTexturureGenerator::write(const std::string& Afilename) {
    const TvxPMRoofTextureObjWriter writer = registeredWriter();
    if (!m_scene || !writer)
        return false;
    ToglExportStructure structure(false, 64);
    m_scene->writeToFile(structure, 0, true, nullptr, false);
    const int32_t error = writer(structure, Afilename);
    if (error != 0)
        logProjectLine(PROCESSLOG_ERROR,
                       resourceText("IDS_generate_write_failed", {Afilename, getErrorText(error)}));
    return error == 0;
}

bool TvxPMRoofTexturureGenerator::generate(const std::string& AfilenameIn, const std::string& AfilenameOut) {
    TvxPMRoofTexturureGenerator generator(AfilenameIn);
    // After a failed load this does nothing and write returns false, so the result covers all
    // three steps.
    generator.generate();
    return generator.write(AfilenameOut);
}

std::string TvxPMRoofTexturureGenerator::outputFilename(const std::string& AfilenameIn) {
    return changeFileExt(AfilenameIn, "_new.obj");
}

} // namespace vx
