/*
 * Turns the shapes of the current environment into objects under one scene node. The base class
 * runs the loop: for each shape it creates an object, has the tesselator fill it, finishes it and
 * hands it to the node. Subclasses steer that loop through virtual methods that choose the data
 * source, the metadata and the finishing. The shape id goes into the metadata only after
 * tesselation, so creating and finishing an object belong together. Data sources are cached per
 * shape source and stay in use until the generator is destroyed.
 */
#include "environments/objects/UvxPMEnvironmentObjectGenerator.h"

#include <mutex>
#include <utility>

#include "core/UTrustee.h"
#include "environments/tree/UvxPMEnvironment.h"
#include "geometry/UDBShapeSource.h"
#include "geometry/UDBShapes.h"
#include "project/UvxPMProjectInterface.h"
#include "scene/graph/UoglMetadataKinds.h"
#include "scene/graph/UoglMetadataSource.h"
#include "scene/graph/UoglMetadataSourceManager.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/textures/UoglImportTextureGenerator.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMEnvironmentObjectGeneratorBase, TvxPMEnvironmentObjectGeneratorAbstract)
VX_REGISTER_ABSTRACT_CLASS(TvxPMEnvironmentObjectGeneratorSource, TvxPMEnvironmentObjectGeneratorBase)
VX_REGISTER_ABSTRACT_CLASS(TvxPMEnvironmentObjectGenerator, TvxPMEnvironmentObjectGeneratorSource)

namespace {

// Normals of faces within this angle (degrees) are smoothed together.
constexpr double NORMALS_SMOOTHING_ANGLE = 60.0;

} // namespace

// --- TvxPMEnvironmentObjectGeneratorBase ---------------------------------------------------

TvxPMEnvironmentObjectGeneratorBase::TvxPMEnvironmentObjectGeneratorBase(
    TvxPMProjectInterface* Aproject, ToglObjects* Aobjects, ToglImportTextureGenerator* Atexturegen,
    bool AfreeObjects, bool AfreeTexturgen)
    : TvxPMEnvironmentObjectGeneratorAbstract(Aobjects, Atexturegen, AfreeObjects, AfreeTexturgen),
      m_materials(std::make_unique<TvxPMEnvironmentMaterials>(Atexturegen)) {
    bool gridenv = false;
    // Without a project the grid setting stays false and the tesselator is started with a null
    // project. The read lock covers only the fetch of the setting and is released before init.
    if (Aproject) {
        TReadGuard<TvxPMProjectInterface> guard(*Aproject);
        gridenv = Aproject->getEnvgrid();
    }
    m_tesselator.init(Aproject, m_materials.get(), gridenv);
}

// done() runs while the materials handed to init still exist. Afterwards the members go in reverse
// order of declaration, the tesselator before the materials it points to.
TvxPMEnvironmentObjectGeneratorBase::~TvxPMEnvironmentObjectGeneratorBase() {
    m_tesselator.done();
}

std::unique_ptr<ToglSceneNodeInterface> TvxPMEnvironmentObjectGeneratorBase::generateEnvironment() {
    auto* environment = dynamic_cast<TvxPMEnvironmentAbstract*>(m_environment);
    if (!environment)
        return nullptr;
    // Held until the method returns, because shapes below is a reference into the environment and
    // not a copy.
    TReadGuard<TvxPMEnvironmentAbstract> guard(*environment);
    if (environment->getPolygonCount() < 1)
        return nullptr;
    auto node = std::make_unique<ToglSceneNode>(m_objects, environment->getExportName(), 0);
    node->setId(environment->getId());
    m_tesselator.setEnvironment(environment);
    ToglMetadataSourceShapes* dataSource = getShapeDataSource();
    const TDBShapes& shapes = environment->getShapes();
    int32_t i = 1;
    // Nothing in the loop body increments i itself, so the tesselator has to move it on, also when
    // tesselate returns false; otherwise only a cancel would end the loop. A cancel keeps the
    // objects added so far, and the node is still finished and returned with them.
    while (i <= shapes.maxind() && !canceled()) {
        m_tesselator.setShape(i);
        std::unique_ptr<ToglObject> object = createObject(m_tesselator.m_shapeId, dataSource);
        if (m_tesselator.tesselate(i, *object)) {
            finishObject(m_tesselator.m_generatedShapeId, *object);
            node->getNode()->addObjectStaticIdent(std::move(object));
        }
    }
    if (!node->hasData())
        return nullptr;
    finishNode(*node);
    return node;
}

std::unique_ptr<ToglMetadataInterface>
TvxPMEnvironmentObjectGeneratorBase::createObjectMetadata(int32_t /*AshapeId*/,
                                                          ToglMetadataSourceShapes* /*AdataSource*/) {
    return nullptr;
}

void TvxPMEnvironmentObjectGeneratorBase::finishObject(int32_t /*AshapeId*/, ToglObject& Aobject) {
    // Welding comes first so that normals and bounds are computed from the reduced vertices. With
    // the limit of 60, faces 45 degrees apart are smoothed together, while faces at 90 degrees
    // keep a hard edge.
    Aobject.optimize();
    Aobject.calcNormals(false, false, NORMALS_SMOOTHING_ANGLE);
    Aobject.calcBounding();
}

std::unique_ptr<ToglObject>
TvxPMEnvironmentObjectGeneratorBase::createObject(int32_t AshapeId, ToglMetadataSourceShapes* AdataSource) {
    auto object = std::make_unique<ToglObject>(1);
    object->setMetadata(createObjectMetadata(AshapeId, AdataSource));
    return object;
}

// --- TvxPMEnvironmentObjectGeneratorSource -------------------------------------------------

TvxPMEnvironmentObjectGeneratorSource::TvxPMEnvironmentObjectGeneratorSource(
    TvxPMProjectInterface* Aproject, ToglObjects* Aobjects, ToglImportTextureGenerator* Atexturegen,
    bool AfreeObjects, bool AfreeTexturgen)
    : TvxPMEnvironmentObjectGeneratorBase(Aproject, Aobjects, Atexturegen, AfreeObjects, AfreeTexturgen) {}

TvxPMEnvironmentObjectGeneratorSource::~TvxPMEnvironmentObjectGeneratorSource() {
    // Balances the single use() that getShapeDataSource made for each entry. The map counts from
    // 1, and its items must be read before clear() drops them.
    for (int32_t i = 1; i <= m_sourcesMap.maxind(); ++i)
        static_cast<ToglMetadataSourceShapes*>(m_sourcesMap.getItemData(i)->data)->unuse();
    m_sourcesMap.clear();
}

ToglMetadataSourceShapes* TvxPMEnvironmentObjectGeneratorSource::getShapeDataSource() {
    auto* environment = dynamic_cast<TvxPMEnvironmentAbstract*>(m_environment);
    if (!environment)
        return nullptr;
    // generateEnvironment already holds this read lock when it calls here, so the lock must allow
    // nested reads on one thread.
    TReadGuard<TvxPMEnvironmentAbstract> guard(*environment);
    TDBShapeSource* source = &environment->getSource();
    TObject* found = nullptr;
    // The key is the address of the shape source, so a second environment showing the same source
    // gets the first one's data source and adds no further use.
    if (m_sourcesMap.get(source, found))
        return static_cast<ToglMetadataSourceShapes*>(found);
    // The program makes the manager at start-up; a generator run without it makes it here.
    std::unique_ptr<ToglMetadataSourceShapes> created = createDataSource();
    // The raw pointer is taken before release() gives the ownership to the manager; the map stores
    // only this pointer.
    ToglMetadataSourceShapes* dataSource = created.get();
    createMetadataSourceManager().add(created.release());
    dataSource->use();
    m_sourcesMap.add(source, dataSource);
    return dataSource;
}

std::unique_ptr<ToglMetadataSourceShapes> TvxPMEnvironmentObjectGeneratorSource::createDataSource() {
    // The reference cast throws on a wrong type, so m_environment must be set and suitable;
    // getShapeDataSource checks that before calling.
    auto& environment = dynamic_cast<TvxPMEnvironmentAbstract&>(*m_environment);
    return std::make_unique<ToglMetadataSourceShapes>(&environment.getSource(), false);
}

std::unique_ptr<ToglMetadataInterface>
TvxPMEnvironmentObjectGeneratorSource::createObjectMetadata(int32_t /*AshapeId*/,
                                                            ToglMetadataSourceShapes* AdataSource) {
    // Shape 0 is a placeholder until finishObject stores the id known after tesselation.
    return std::make_unique<ToglMetadataGenerateShape>(className(), 0, AdataSource);
}

void TvxPMEnvironmentObjectGeneratorSource::finishObject(int32_t AshapeId, ToglObject& Aobject) {
    // Metadata that is null or of another kind matches neither cast and is left alone. The import
    // branch serves subclasses whose createObjectMetadata returns that kind.
    if (auto* generated = dynamic_cast<ToglMetadataGenerateShape*>(Aobject.metadata()))
        generated->setShapeId(AshapeId);
    else if (auto* imported = dynamic_cast<ToglMetadataImportShape*>(Aobject.metadata()))
        imported->setShapeId(AshapeId);
    TvxPMEnvironmentObjectGeneratorBase::finishObject(AshapeId, Aobject);
}

// --- TvxPMEnvironmentObjectGenerator -------------------------------------------------------

namespace {

std::mutex g_previewTexturesLock;

// Made on first use: a library registers its factory from a static initialiser, which may
// run before this file's.
TvxPMPreviewTextureGeneratorFactory& previewTextures() {
    // Starts empty. The language makes only the construction thread-safe, so callers hold
    // g_previewTexturesLock while they read or replace the value.
    static TvxPMPreviewTextureGeneratorFactory factory;
    return factory;
}

} // namespace

// Replaces the earlier factory; passing an empty one brings back the logging generator.
void setPreviewTextureGeneratorFactory(TvxPMPreviewTextureGeneratorFactory Afactory) {
    std::lock_guard lock(g_previewTexturesLock);
    previewTextures() = std::move(Afactory);
}

std::unique_ptr<ToglImportTextureGenerator> createPreviewTextureGenerator() {
    TvxPMPreviewTextureGeneratorFactory factory;
    {
        std::lock_guard lock(g_previewTexturesLock);
        // Copied under the lock but called after it is released, so a factory may itself call
        // setPreviewTextureGeneratorFactory without a deadlock.
        factory = previewTextures();
    }
    return factory ? factory() : std::make_unique<ToglImportTextureGeneratorLog>(true);
}

TvxPMEnvironmentObjectGenerator::TvxPMEnvironmentObjectGenerator(TvxPMProjectInterface* Aproject,
                                                                 ToglObjects* Aobjects)
    : TvxPMEnvironmentObjectGeneratorSource(Aproject, Aobjects, createPreviewTextureGenerator().release(),
                                            false, true) {}

// Does not refer to the environment's shape source, though the inherited map still keeps one data
// source for each.
std::unique_ptr<ToglMetadataSourceShapes> TvxPMEnvironmentObjectGenerator::createDataSource() {
    return std::make_unique<ToglMetadataSourceShapes>();
}

} // namespace vx
