/*
 * Turns outline and 3-D buildings into meshes and, in the resource variant, writes them with their
 * source data to files. The current list, the current building and the modeller's zero points are
 * shared state: setBuildings and setBuilding fill it, and the generate methods, createMetadata and
 * finishBuildings read it, so the setters must run first. A mesh goes from the modeller through
 * generateBuildingContent into the object registry, and the scene node goes to finishBuildings.
 * Terrain, default textures and data sources are fetched on first need and given back at the end.
 * The resource variant collects data sources over the whole run and writes them in close().
 */
#include "buildings_trees/buildings/UvxPMBuildingsGenerate.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "buildings_trees/buildings/UDBBuildingsSource.h"
#include "buildings_trees/buildings/USkewTexModeller.h"
#include "buildings_trees/buildings/UvxPMBuildings3DImport.h"
#include "buildings_trees/buildings/UvxPMBuildings3d.h"
#include "buildings_trees/buildings/UvxPMBuildingsMeta.h"
#include "buildings_trees/buildings/UvxPMBuildingsPoly.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyImportAbstract.h"
#include "buildings_trees/buildings/UvxPMImportTextureGenerator.h"
#include "buildings_trees/buildings/UvxPMPolyBuilding.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UResultCodes.h"
#include "core/UStrUtils.h"
#include "core/UThreadOwn.h"
#include "core/UTrustee.h"
#include "engine/UApplicationStartup.h"
#include "engine/bim/UMorvexBIM.h"
#include "engine/bimelements/UBIMDatabaseManager.h"
#include "engine/binding/buildings.h"
#include "engine/binding/polygons.h"
#include "geometry/UDBOutline3d.h"
#include "geometry/UDBOutlines.h"
#include "geometry/UDBPolygon.h"
#include "geometry/UDBPolygons.h"
#include "geometry/UEngineOutlineConversions.h"
#include "project/UvxPMGenerate.h"
#include "project/UvxPMProjectInterface.h"
#include "project/UvxPMProjectResourceManager.h"
#include "resources/UResforgeInventory.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceWrite.h"
#include "resources/UResourceWriterManager.h"
#include "scene/graph/UGridInterface.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/graph/UoglMetadataKinds.h"
#include "scene/graph/UoglMetadataSource.h"
#include "scene/graph/UoglMetadataSourceManager.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglPlacedContents.h"
#include "scene/graph/UoglSceneNodeInterface.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/textures/UoglImportTextureGeneratorRes.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMBuildingsGenerateAbstract, TObject)
VX_REGISTER_ABSTRACT_CLASS(TvxPMBuildingsGenerate, TvxPMBuildingsGenerateAbstract)
VX_REGISTER_ABSTRACT_CLASS(TvxPMBuildingsGenerateRes, TvxPMBuildingsGenerateAbstract)

namespace fs = std::filesystem;

namespace {

// The tag of every entry the resource generator writes.
constexpr int32_t BUILDINGS_RES_TAG = 100;
// Growth step of the roof outlines and their lists.
constexpr int32_t ROOF_OUTLINE_AUTOINC = 64;

// An outline corner and its point flag; bit 0 makes the height relative to the base.
struct TPolyVertex {
    // In the list's own coordinates as stored; nothing is subtracted before generatePolyBuilding
    // converts it.
    TFloat3d point;
    int32_t flag;
};
using TPolyVertices = std::vector<TPolyVertex>;

// The polygons of the ids in the list, in id order; ids that name no polygon count for
// nothing. With Aclose a polygon whose last vertex does not repeat its first gets the
// repetition, so that no corner and no closing wall is lost.
std::vector<TPolyVertices> readPolygons(const TvxPMBuildingsPoly& Alist, const TDBInt& Aids, bool Aclose) {
    // Engine lists count from 1, the vectors made here from 0. With Aclose a square A B C D comes
    // out as A B C D A: five entries whose neighbouring pairs are its four edges. The loops over
    // ground outlines rely on that form.
    std::vector<TPolyVertices> polygons;
    for (int32_t i = 1; i <= Aids.maxind(); ++i) {
        const TDBPolygon3d* polygon = Alist.getPoly(Aids.getItemData(i));
        if (!polygon)
            continue;
        // A polygon without vertices still leaves an empty entry, so a caller must cope with size
        // 0.
        TPolyVertices& vertices = polygons.emplace_back();
        for (int32_t k = 1; k <= polygon->maxind(); ++k)
            vertices.push_back({polygon->item3d(k), polygon->getItemFlagData(k)});
        // Only the plan position decides: a last vertex above the first at another height already
        // counts as the repetition. A single vertex is left alone, since it has no edge to close.
        if (Aclose && vertices.size() >= 2 &&
            (vertices.front().point.x != vertices.back().point.x ||
             vertices.front().point.y != vertices.back().point.y))
            vertices.push_back(vertices.front());
    }
    return polygons;
}

std::unique_ptr<TPolygon3D> newFace() {
    return TPolygon3D::Factory::Get();
}

} // namespace

// --- TvxPMBuildingsGenerateAbstract -----------------------------------------------------

TvxPMBuildingsGenerateAbstract::TvxPMBuildingsGenerateAbstract(
    TvxPMProjectInterface* Aproject, ToglObjects* Aobjects, bool AownObjects,
    std::unique_ptr<ToglImportTextureGenerator> Atexturegen)
    : m_project(Aproject), m_texturegenerator(std::move(Atexturegen)),
      m_imagemanager(std::make_unique<TSkewTexImageManager>()) {
    // The modeller gets plain pointers to the image manager and the texture generator, so both
    // must exist before it and outlive it. The callback captures this generator and asks for the
    // terrain only when a height is wanted.
    m_modeller = std::make_unique<TSkewTexModeller>(
        m_imagemanager.get(), Aobjects, AownObjects, m_texturegenerator.get(),
        [this](const TFloat2d& Avertex) { return terrainHeight(Avertex); });
}

// The order matters: the modeller goes before the image manager and texture generator it points
// to, and the unused scene data is swept once these have let go of theirs. finishDefaultTextures
// and freeGrid run only if setBuilding or terrainHeight made the matching request.
TvxPMBuildingsGenerateAbstract::~TvxPMBuildingsGenerateAbstract() {
    if (m_defaultTexturing && m_project)
        m_project->finishDefaultTextures();
    m_modeller.reset();
    m_imagemanager.reset();
    m_texturegenerator.reset();
    m_meta.reset();
    deleteUnusedSceneData();
    if (m_gridAsked && m_project)
        m_project->getResman().freeGrid();
}

ToglObjects* TvxPMBuildingsGenerateAbstract::objects() const {
    return m_modeller->objects();
}

// Without a cancel object the run counts as not cancelled.
bool TvxPMBuildingsGenerateAbstract::canceled() const {
    return m_cancel && m_cancel->cancel();
}

double TvxPMBuildingsGenerateAbstract::terrainHeight(const TFloat2d& Apoint) {
    if (!m_gridAsked && m_project) {
        // Set before the answer is known, so a project without terrain is asked once and not again
        // for every vertex. It also tells the destructor to call freeGrid.
        m_gridAsked = true;
        m_grid = m_project->getResman().getGrid();
    }
    return m_grid ? m_grid->getHeightExtended(Apoint) : 0.0;
}

// Added to a point relative to the source zero, this makes it relative to the target zero. With a
// source zero of x 5000 and a target zero of x 4000 the offset is 1000, and a corner at x 20 moves
// to 1020. After setBuilding has met an outline building both zeros are 0, and so is the offset.
TFloat2d TvxPMBuildingsGenerateAbstract::zeroOffset() const {
    return makeFloat2d(m_modeller->sourcezero().x - m_modeller->targetZero().x,
                       m_modeller->sourcezero().y - m_modeller->targetZero().y);
}

void TvxPMBuildingsGenerateAbstract::setBuildings(TvxPMBuildingInterface* Abuildings) {
    m_buildings = Abuildings;
    // Cleared first, so that a list of neither file kind, or null, does not keep the folder of the
    // list before it.
    m_sourcepath.clear();
    if (const auto* pol = dynamic_cast<const TvxPMBuildingsPolyImportAbstract*>(Abuildings))
        m_sourcepath = getFilePath(pol->getFilename());
    else if (const auto* imported = dynamic_cast<const TvxPMBuildings3DImport*>(Abuildings))
        m_sourcepath = getFilePath(imported->getFilename());
    // Replaces the previous list's links; with null there are none and createMetadata copies
    // nothing.
    m_meta = Abuildings ? TvxPMBuildingsMeta::getMetaMap(Abuildings) : nullptr;
}

void TvxPMBuildingsGenerateAbstract::setBuilding(TvxPMBuildingInterface* Abuilding) {
    m_building = Abuilding;
    // Done once for the generator's lifetime, at the first outline building; the flag makes the
    // destructor call finishDefaultTextures exactly when this ran.
    if (dynamic_cast<TvxPMPolyBuilding*>(Abuilding) && !m_defaultTexturing && m_project) {
        m_project->prepareDefaultTextures();
        m_defaultTexturing = true;
    }
    const auto* list = Abuilding ? dynamic_cast<const TvxPMBuildings3d*>(Abuilding->getOwner()) : nullptr;
    if (list) {
        const TFloat3d* projectZero = m_project ? m_project->getZero() : nullptr;
        m_modeller->setZeros(list->getZero(), projectZero ? *projectZero : TFloat3d{});
    } else {
        // Outline buildings reach the modeller already relative to the project's zero point. Zeros
        // left over from an earlier 3-D list would shift them a second time.
        m_modeller->setZeros(TFloat3d{}, TFloat3d{});
    }
}

std::unique_ptr<ToglMetadataInterface> TvxPMBuildingsGenerateAbstract::createMetadata(TBuilding&) {
    return nullptr;
}

// Builds a temporary engine building from the outlines: ground faces first, which also fix the
// base height, then walls and, without ridges, a flat copy of the outline as roof. The modeller
// then makes the mesh from it. Needs setBuilding to have run for this building.
std::unique_ptr<ToglObject> TvxPMBuildingsGenerateAbstract::generatePolyBuilding() {
    auto* building = dynamic_cast<TvxPMPolyBuilding*>(m_building);
    const auto* list = building ? dynamic_cast<const TvxPMBuildingsPoly*>(building->getOwner()) : nullptr;
    if (!list)
        return nullptr;
    // Only the grounds are closed here, because walls are made per pair of neighbouring vertices.
    // Ridges are open lines, and eaves are closed later as outlines.
    const std::vector<TPolyVertices> grounds = readPolygons(*list, building->ground(), true);
    const std::vector<TPolyVertices> ridges = readPolygons(*list, building->roofridge(), false);
    const std::vector<TPolyVertices> eaves = readPolygons(*list, building->roofeaves(), false);

    bool roofFromDGM = false;
    if (TvxPMBuildingsMaterial* material = building->getMaterial()) {
        // The lock covers just the reading of the flag and is released before the long work of
        // building the mesh. A building without material keeps false.
        TReadGuard guard(*material);
        roofFromDGM = material->getRoofFromPictures();
    }

    const TFloat3d* projectZero = m_project ? m_project->getZero() : nullptr;
    const TFloat3d zero = projectZero ? *projectZero : TFloat3d{};
    double base = 0.0;
    // Into coordinates relative to the project's zero point: on the terrain, or at the
    // vertex's own height (relative ones above the base).
    const auto convert = [&](const TPolyVertex& Avertex, bool AonTerrain, int32_t Aflag) {
        // Example with a zero point of (1000, 2000, 100) and a base of 15: a vertex at (1010,
        // 2005) lies at (10, 5) in plan. With height 6 and bit 0 set it comes to 21; with height
        // 130 and the bit clear it comes to 30. On the terrain neither the vertex's height nor its
        // flag counts.
        const TFloat2d plan = makeFloat2d(Avertex.point.x - zero.x, Avertex.point.y - zero.y);
        const double z = AonTerrain         ? terrainHeight(plan)
                         : (Aflag & 1) != 0 ? base + Avertex.point.z
                                            : Avertex.point.z - zero.z;
        return makeFloat3d(plan.x, plan.y, z);
    };

    const std::unique_ptr<TBuilding> engine = TBuilding::Factory::Get(building->getId());
    // Ground faces turn the other way round; the base is the highest terrain under them.
    bool hasBase = false;
    // Must finish for all outlines before any wall or roof is made, since relative heights read
    // the base. Terrain heights of 12 and 15 under the corners give a base of 15, shared by every
    // outline of the building.
    for (const TPolyVertices& ground : grounds) {
        const std::unique_ptr<TPolygon3D> face = newFace();
        for (size_t k = ground.size(); k-- > 1;) {
            // For the five entries A B C D A the index runs 3, 2, 1, 0, giving D C B A without the
            // repetition. The test before the decrement also ends the loop at once for an empty
            // outline.
            const TFloat3d point = convert(ground[k - 1], true, ground[k - 1].flag);
            face->Add(point);
            base = hasBase ? std::max(base, point.z) : point.z;
            hasBase = true;
        }
        engine->AppendGroundFace(face.get());
    }
    // A quad per edge: down to the ground at both corners, so walls follow sloping terrain.
    for (const TPolyVertices& ground : grounds)
        for (size_t k = ground.size(); k >= 2; --k) {
            // For A B C D A the pairs are A-D, D-C, C-B and B-A, so the closing wall comes first.
            // Each quad runs along the top from a to b, then back along the terrain from b to a.
            const TPolyVertex& a = ground[k - 1];
            const TPolyVertex& b = ground[k - 2];
            const std::unique_ptr<TPolygon3D> face = newFace();
            face->Add(convert(a, false, a.flag));
            face->Add(convert(b, false, b.flag));
            face->Add(convert(b, true, b.flag));
            face->Add(convert(a, true, a.flag));
            engine->AppendWallFace(face.get());
        }
    // With ridges the engine building gets no roof face at all; its roof is modelled straight into
    // the mesh further down.
    if (ridges.empty())
        for (const TPolyVertices& ground : grounds) {
            // Runs A B C D, the reverse of the ground face, and also leaves out the repeated
            // vertex.
            const std::unique_ptr<TPolygon3D> face = newFace();
            for (size_t k = 1; k < ground.size(); ++k)
                face->Add(convert(ground[k - 1], false, ground[k - 1].flag));
            engine->AppendRoofFace(face.get());
        }
    // The choice between the two roof variants below is read back from this flag.
    engine->SetIsRoofTextureCreatedByDOP(roofFromDGM);
    engine->FinalizeBuilding();
    if (TBuildingTextureContainer* textures = m_project ? m_project->getDefaultBuildingTextures() : nullptr)
        textures->SetDefaultTextures(engine.get());

    // From here on the mesh is filled step by step: walls, then the roof, then finishBuilding. The
    // engine building must already hold its faces and default textures.
    m_modeller->initBuilding(*engine);
    std::unique_ptr<ToglObject> mesh = m_modeller->createBuildingObject(*engine);
    m_modeller->calcWalls(*engine, *mesh);
    if (ridges.empty()) {
        if (engine->GetIsRoofTextureCreatedByDOP())
            m_modeller->calcRoofFromDGM(*engine, *mesh);
        else
            m_modeller->calcRoof(*engine, *mesh);
    } else {
        // The roof spans the eaves lines, else the ground outlines, with the ridges cut in.
        TDBOutlines outlines(ROOF_OUTLINE_AUTOINC);
        // Without eaves the roof ends flush with the walls, as it then uses the same ground
        // vertices at the same heights as the wall tops.
        for (const TPolyVertices& outline : eaves.empty() ? grounds : eaves) {
            auto roof = std::make_unique<TDBOutline3d>(ROOF_OUTLINE_AUTOINC);
            for (const TPolyVertex& vertex : outline)
                roof->add(convert(vertex, false, vertex.flag), 0);
            // Eaves were read without the repetition of their first vertex, so the outline is
            // closed here; the ridge lines below stay open.
            roof->close();
            outlines.add(roof.release());
        }
        TDBOutlines lines(ROOF_OUTLINE_AUTOINC);
        for (const TPolyVertices& ridge : ridges) {
            auto line = std::make_unique<TDBOutline3d>(ROOF_OUTLINE_AUTOINC);
            for (const TPolyVertex& vertex : ridge)
                line->add(convert(vertex, false, vertex.flag), 0);
            lines.add(line.release());
        }
        if (engine->GetIsRoofTextureCreatedByDOP())
            m_modeller->calcRoofModelFromDGM(outlines, lines, *mesh);
        else
            m_modeller->calcRoofModel(outlines, lines, *mesh);
    }
    m_modeller->finishBuilding(*mesh);
    // Must happen while the temporary engine building lives, because createMetadata reads its id
    // and ground faces. The preview generator sets null here.
    mesh->setMetadata(createMetadata(*engine));
    return mesh;
}

// Works on the engine building that the 3-D building itself holds, not on a temporary one. The
// shift between the list's and the project's zero point comes from the zeros setBuilding gave the
// modeller.
std::unique_ptr<ToglObject> TvxPMBuildingsGenerateAbstract::generate3DBuilding() {
    auto* building = dynamic_cast<TvxPM3DBuilding*>(m_building);
    if (!building)
        return nullptr;
    TBuilding& engine = building->getBuilding();
    bool roofFromDGM = engine.GetIsRoofTextureCreatedByDOP();
    if (TvxPMBuildingsMaterial* material = building->getMaterial()) {
        TReadGuard guard(*material);
        // Either source is enough: the engine building's own flag or the material's setting.
        roofFromDGM = roofFromDGM || material->getRoofFromPictures();
    }
    std::unique_ptr<ToglObject> mesh = m_modeller->calcBuilding(engine, roofFromDGM);
    mesh->setMetadata(createMetadata(engine));
    return mesh;
}

std::unique_ptr<ToglContentInterface>
TvxPMBuildingsGenerateAbstract::generateBuildingContent(std::unique_ptr<ToglObject> Aobject) {
    if (!Aobject)
        return nullptr;
    // The registry takes over the mesh; the content refers to it by what add() returns.
    auto content = std::make_unique<ToglContentIdent>(objects()->add(std::move(Aobject)));
    if (m_building) {
        content->setId(m_building->getId());
        // Called for its effect alone, the making of the BIM object; the result is not needed.
        if (TBIMDatabaseManager::get())
            m_building->getBIMObject();
    }
    return content;
}

void TvxPMBuildingsGenerateAbstract::finishBuildings(std::unique_ptr<ToglSceneNodeInterface>& scene) {
    m_modeller->finishBuildings(scene);
}

// --- TvxPMBuildingsGenerate -------------------------------------------------------------

TvxPMBuildingsGenerate::TvxPMBuildingsGenerate(TvxPMProjectInterface* Aproject, ToglObjects* Aobjects)
    : TvxPMBuildingsGenerateAbstract(Aproject, Aobjects, false,
                                     std::make_unique<TvxPMImportTextureGenerator>(true)) {}

// --- TvxPMBuildingsGenerateRes ----------------------------------------------------------

TvxPMBuildingsGenerateRes::TvxPMBuildingsGenerateRes(TvxPMProjectInterface* Aproject,
                                                     const std::string& Aresfilename)
    : TvxPMBuildingsGenerateRes(Aproject, Aresfilename, std::make_unique<TResforgeInventory>(),
                                std::make_unique<TResourceWriterManager>(getResourceManager())) {}

// The inventory and the writer manager are made before this constructor runs, because the base
// class needs a texture generator that already points to the inventory. The base is initialised
// before the members, so Ainv.get() is read before Ainv is moved. The writer callback must not be
// called until m_writer is set.
TvxPMBuildingsGenerateRes::TvxPMBuildingsGenerateRes(TvxPMProjectInterface* Aproject,
                                                     const std::string& Aresfilename,
                                                     std::unique_ptr<TResforgeInventory> Ainv,
                                                     std::unique_ptr<TResourceWriterManager> Awriter)
    : TvxPMBuildingsGenerateAbstract(Aproject, new ToglObjects(true), true,
                                     std::make_unique<ToglImportTextureGeneratorMultiRes>(
                                         [this] { return resWriter(); }, Ainv.get(), true)),
      m_filename(Aresfilename), m_writer(std::move(Awriter)), m_inv(std::move(Ainv)) {
    // The run writes into a folder of its own beside the output; only a complete run moves
    // its files into place, so the earlier ones survive a failed, cancelled or killed run.
    const fs::path output(Aresfilename);
    m_writer->setFilename(output.filename().string());
    const TResourceWriterManager& writer = *m_writer;
    // The name test refers to the writer manager, so close() and discard() drop the publisher
    // while the manager still exists.
    m_publisher = std::make_unique<TOutputPublisher>(
        getFilePath(Aresfilename), output.filename().string(),
        [&writer](const std::string& Aname) { return isGeneratedOutput(writer, Aname); },
        fs::path(m_writer->getResDefinitionFilename()).filename().string());
    // Without its folder the run writes nothing: close() then fails it.
    if (m_publisher->prepare()) {
        // The path is set before the cleaning, so that the cleaning works in the run's own folder
        // and not on the earlier files.
        m_writer->setPath(m_publisher->stagingPath());
        m_writer->cleanResources();
    } else {
        keep(RESULT_CANNOT_CREATE);
    }
    std::string info;
    if (m_project)
        info = m_project->getResman().getInfo();
    m_inv->newInventory(Aresfilename, info + " buildings");
    if (m_project && ready()) {
        TReadGuard<TvxPMProjectInterface> guard(*m_project);
        // The storage's file name comes from the writer, which by now points into the run's
        // folder. If no storage is made the flag stays false and closeStorage does nothing.
        m_storageOpen = m_project->createBIMStorage(m_writer->getResFilename(0)) != nullptr;
    }
}

// Also false once close() or discard() has dropped the publisher.
bool TvxPMBuildingsGenerateRes::ready() const {
    return m_publisher && !m_publisher->stagingPath().empty();
}

TvxPMBuildingsGenerateRes::~TvxPMBuildingsGenerateRes() {
    close();
}

TResourceWrite* TvxPMBuildingsGenerateRes::resWriter() {
    // The manager gets m_reswriter anew on each call, so callers fetch the writer for every write
    // and do not hold on to the pointer.
    m_writer->getResourceWriter(m_reswriter);
    return m_reswriter;
}

void TvxPMBuildingsGenerateRes::keep(int32_t Aresult) {
    // The first error wins: results 0, 5, 7 in that order leave 5. Writes can therefore be passed
    // through here without a check of their own.
    if (m_result == 0)
        m_result = Aresult;
}

// One data source per list or group, found again by the current buildings() pointer. It is handed
// to the process-wide manager, and use() marks it as needed until close() or discard() calls
// unuse(). The "SB_" id set here is the name under which close() writes it.
ToglMetadataSourceBuildings* TvxPMBuildingsGenerateRes::getDataSource() {
    TObject* found = nullptr;
    if (m_sourcesMap.get(buildings(), found))
        return static_cast<ToglMetadataSourceBuildings*>(found);
    auto created = std::make_unique<ToglMetadataSourceBuildings>();
    created->setMetadata(std::make_unique<ToglMetadataImport>(
        OGL_SOURCE_RESOURCE, TResourceWriterManager::generateId("SB_", created->id())));
    ToglMetadataSourceBuildings* dataSource = created.get();
    createMetadataSourceManager().add(created.release());
    dataSource->use();
    m_sourcesMap.add(buildings(), dataSource);
    return dataSource;
}

std::unique_ptr<ToglMetadataInterface> TvxPMBuildingsGenerateRes::createMetadata(TBuilding& Abuilding) {
    ToglMetadataSourceBuildings* dataSource = getDataSource();
    const TGUID id = Abuilding.GetUniqueID();
    auto metadata = std::make_unique<ToglMetadataGenerateBuilding>(className(), id, dataSource);
    auto* source = dynamic_cast<TDBBuildingsSource*>(dataSource->source());
    auto* table = dynamic_cast<TDBBuildings*>(dataSource->buildings());
    if (!source || !table)
        return metadata;
    // The ground faces are relative to the modeller's source zero; the offset brings the stored
    // outlines to the same target zero as the mesh. A building with several ground faces gets
    // several entries under its one id.
    const TFloat2d offset = zeroOffset();
    for (int32_t i = 0; i < Abuilding.GetNumGroundFaces(); ++i) {
        const std::unique_ptr<TPolygon3D> face = Abuilding.GetGroundFaceAt(i);
        if (!face)
            continue;
        const std::unique_ptr<TDBOutlineAbstract> outline = polygon3DToOutline2d(*face);
        outline->pan(offset);
        table->add(id, source->polygons().import(*outline));
    }
    if (meta())
        meta()->copyTo(id, source->meta());
    if (Abuilding.GetHasADVFunction())
        source->ADVfunc().add(id, Abuilding.GetADVFunction());
    return metadata;
}

void TvxPMBuildingsGenerateRes::finishBuildings(std::unique_ptr<ToglSceneNodeInterface>& scene) {
    // The base class first brings the node into its final form; what is written is that result. An
    // empty node, or a call after close(), writes nothing.
    TvxPMBuildingsGenerateAbstract::finishBuildings(scene);
    if (!scene || !scene->hasData() || !buildings() || !m_inv)
        return;
    const std::string id = TResourceWriterManager::generateId("OSB_", buildings()->getId());
    TDataStreamHeap stream(STREAM_FLAG_HEADER);
    scene->writeToStream(stream, nullptr);
    keep(resWriter()->write(id, stream, RES_TYPE_SCENENODE, BUILDINGS_RES_TAG, false));
    m_inv->addEntry(id, buildings()->getNamePath(), RES_TYPE_SCENENODE);
}

void TvxPMBuildingsGenerateRes::closeStorage(bool Asave) {
    if (!m_storageOpen || !m_project)
        return;
    // Cleared first, so a second call does not touch a storage that someone else may have opened
    // since.
    m_storageOpen = false;
    TWriteGuard<TvxPMProjectInterface> guard(*m_project);
    // The storage must be whole in its file: a log beside it would not move with it.
    TBIMDatabaseManager* storages = TBIMDatabaseManager::get();
    TBIMStorageManager* storage = storages ? storages->getDefaultStorage() : nullptr;
    // A missing storage counts as a failed save, which keeps close() from publishing a set without
    // it.
    if (Asave && (!storage || !storage->TrySaveWhole()))
        keep(RESULT_WRITE_SHORT);
    // Not the project's closeBIMStorage: it resets every member under its write lock, and the
    // caller holds the buildings' read lock. BIM objects are looked up per storage anyway.
    TBIMDatabaseManager::closeBIMDatabaseManager();
}

int32_t TvxPMBuildingsGenerateRes::close() {
    // The inventory doubles as the mark of an open run: once it is gone, a repeated call, or the
    // destructor, just returns the kept result.
    if (!m_inv)
        return m_result;
    // The constructor has already kept the error for the missing folder, so this returns it.
    if (!ready()) {
        discard();
        return m_result;
    }
    // The data sources of this run, in the order the process-wide manager holds them.
    ToglMetadataSourceManager* sources = metadataSourceManager();
    // The manager may also hold data sources from elsewhere, so each is matched against this run's
    // map. They are written only now because each further building adds outlines to them.
    for (int32_t i = 1; sources && i <= sources->maxind(); ++i) {
        ToglMetadataSourceInterface* dataSource = sources->getDataSource(i);
        bool ours = false;
        for (int32_t k = 1; k <= m_sourcesMap.maxind() && !ours; ++k)
            ours = m_sourcesMap.getItemData(k)->data == dataSource;
        const auto* metadata =
            ours ? dynamic_cast<const ToglMetadataImport*>(dataSource->metadata()) : nullptr;
        if (!metadata)
            continue;
        TDataStreamHeap stream(STREAM_FLAG_HEADER);
        sources->writeDataSourceToStream(*dataSource, stream);
        keep(resWriter()->write(metadata->source(), stream, RES_TYPE_METADATA, BUILDINGS_RES_TAG, false));
    }
    // Released only after all of them have been written, since an unused data source may be swept
    // away.
    for (int32_t i = 1; i <= m_sourcesMap.maxind(); ++i)
        static_cast<ToglMetadataSourceInterface*>(m_sourcesMap.getItemData(i)->data)->unuse();
    m_sourcesMap.clear();
    // Any error so far makes the save pointless, as nothing will be published; the storage is
    // closed either way.
    closeStorage(m_result == 0);
    // Comes after the scene nodes have added their entries. The writer is closed next, so every
    // file is complete before publish() moves it.
    keep(m_inv->write(*resWriter(), TEncodingEncoder::getDefaultEncoding()));
    m_inv.reset();
    keep(m_writer->closeResourceWriter());
    m_reswriter = nullptr;
    if (m_result == 0 && !m_publisher->publish())
        keep(RESULT_CANNOT_CREATE);
    m_publisher.reset();
    return m_result;
}

// The same clean-up as close() but without writing or publishing. It keeps no error of its own, so
// close() afterwards returns 0 unless an earlier step failed.
void TvxPMBuildingsGenerateRes::discard() {
    if (!m_inv)
        return;
    for (int32_t i = 1; i <= m_sourcesMap.maxind(); ++i)
        static_cast<ToglMetadataSourceInterface*>(m_sourcesMap.getItemData(i)->data)->unuse();
    m_sourcesMap.clear();
    closeStorage(false);
    m_inv.reset();
    m_writer->closeResourceWriter();
    m_reswriter = nullptr;
    m_publisher.reset();
}

} // namespace vx
