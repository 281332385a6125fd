// The terrain step of a generation run: every sector's node grid sampled from the height
// evaluator into a tile, the gaps filled, one terrain object per sector, and the tiles,
// their table, the objects, the model node and the inventory written into the output.

#include <oneapi/tbb/enumerable_thread_specific.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/parallel_pipeline.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UProcessLogInterface.h"
#include "engine/bim/UMorvexBIM.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "engine/binding/meshes.h"
#include "project/UGridBase.h"
#include "project/UGridObject.h"
#include "project/UvxPMGenerate.h"
#include "project/UvxPMHeightEvaler.h"
#include "project/UvxPMProject.h"
#include "resources/UApplication.h"
#include "resources/UResforgeInventory.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceWrite.h"
#include "resources/UResourceWriterManager.h"
#include "resources/UTextNumbers.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglPlacedContents.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/UoglObjectHelper.h"
#include "scene/objects/textures/UoglTexture.h"

namespace vx {

namespace {

// Material flags of the terrain objects: lit, or blended with the project's alphablend
// setting; the depth test and write with its zwrite setting, back faces culled with its
// culling setting.
constexpr uint16_t TERRAIN_FLAGS =
    MATERIAL_OWNAMBIENT | MATERIAL_CLAMP | MATERIAL_INTERPOLATE | MATERIAL_LIGHTING;
constexpr uint16_t TERRAIN_FLAGS_BLENDED =
    MATERIAL_OWNAMBIENT | MATERIAL_CLAMP | MATERIAL_INTERPOLATE | MATERIAL_BLEND;
constexpr uint16_t TERRAIN_FLAG_ZWRITE = MATERIAL_ZTEST | MATERIAL_ZWRITE;
constexpr uint16_t TERRAIN_FLAG_CULLING = MATERIAL_CULLBACK;
// The stored values the viewer knows.
static_assert(TERRAIN_FLAGS == 1121 && TERRAIN_FLAGS_BLENDED == 1124 && TERRAIN_FLAG_ZWRITE == 384 &&
              TERRAIN_FLAG_CULLING == 512);
// Growth steps of the tile table and of a terrain object's lists.
constexpr int32_t TABLE_GROWTH = 64;
constexpr int32_t OBJECT_GROWTH = 8;
// The smoothing angle (degrees) of the normals; only their extended mode reads it.
constexpr double NORMALS_SMOOTHING_ANGLE = 60;
// Resource tags of the entries the step writes.
constexpr int32_t OBJECT_TAG = 9;
constexpr int32_t TABLE_TAG = 20;

// The global read lock over all height-point sources, for one scope.
class TGlobalReadGuard {
public:
    explicit TGlobalReadGuard(TvxPMVertices& Avertices) : m_vertices(Avertices) {
        m_vertices.getGlobalRead();
    }
    ~TGlobalReadGuard() { m_vertices.doneGlobalRead(); }
    TGlobalReadGuard(const TGlobalReadGuard&) = delete;
    TGlobalReadGuard& operator=(const TGlobalReadGuard&) = delete;

private:
    TvxPMVertices& m_vertices;
};

// The threads of the terrain step: VX_THREADS when it holds a positive number, otherwise
// one per core.
int32_t threadCount() {
    const char* text = std::getenv("VX_THREADS");
    int32_t count = 0;
    if (text && std::from_chars(text, text + std::strlen(text), count).ec == std::errc() && count > 0)
        return count;
    return tbb::info::default_concurrency();
}

// Sectors built ahead of the writer, per thread: enough to keep every thread busy while the
// writer takes one, few enough that memory stays near a single thread's.
constexpr size_t SECTORS_IN_FLIGHT_PER_THREAD = 2;

// Samples every node of the sector's tile; false when a node got no height and holds
// Aundefined. A cancelled run stops after the row.
bool sampleSector(TvxPMHeightEvalerInterface& Aheighter, const TvxPMDBSector& Asector, TGridObject& Atile,
                  double Aundefined, const TCancelThread& Acancel) {
    bool allDefined = true;
    Aheighter.setSector(Asector.m_min, Asector.m_max);
    double* node = Atile.hh();
    const double width = Asector.m_max.x - Asector.m_min.x, height = Asector.m_max.y - Asector.m_min.y;
    for (int32_t r = 0; r <= Asector.m_county && !Acancel.cancel(); ++r) {
        const double y = Asector.m_min.y + r * height / Asector.m_county;
        for (int32_t c = 0; c <= Asector.m_countx; ++c, ++node)
            if (!Aheighter.getHeight(Asector.m_min.x + c * width / Asector.m_countx, y, *node)) {
                *node = Aundefined;
                allDefined = false;
            }
    }
    return allDefined;
}

// Two triangles per cell of the tile whose corners are all defined, each node one vertex;
// with Asteer a cell is split along the diagonal whose heights differ less. The corners go
// round the cell clockwise seen from above and every triangle is stored reversed, so that
// the faces turn counter-clockwise and look up: the renderers cull the other side, and
// height look-ups find a point only in counter-clockwise triangles.
void triangulateTile(const TGridObject& Atile, const TvxPMDBSector& Asector, bool Asteer,
                     ToglVertices& Avertices, ToglObjectIndices& Aindices) {
    const int32_t countx = Asector.m_countx, county = Asector.m_county;
    const int32_t cols = countx + 1;
    // Node (r, c) to its vertex number; 0 for an undefined node, -1 before it is asked.
    std::vector<int32_t> vertexOf(static_cast<size_t>(cols) * (county + 1), -1);
    auto nodeVertex = [&](int32_t Acol, int32_t Arow) {
        int32_t& vertex = vertexOf[Acol + static_cast<size_t>(Arow) * cols];
        if (vertex < 0)
            vertex = Atile.isCellDefined(Arow, Acol)
                         ? Avertices.add(Asector.m_min.x + Acol * Atile.dCol(),
                                         Asector.m_min.y + Arow * Atile.dRow(), Atile.node(Arow, Acol), 0, 0,
                                         0, static_cast<double>(Acol) / countx,
                                         1.0 - static_cast<double>(Arow) / county)
                         : 0;
        return vertex;
    };
    for (int32_t r = 0; r < county; ++r)
        for (int32_t c = 0; c < countx; ++c) {
            const int32_t a = nodeVertex(c, r + 1), b = nodeVertex(c + 1, r + 1);
            const int32_t e = nodeVertex(c + 1, r), d = nodeVertex(c, r);
            if (a == 0 || b == 0 || e == 0 || d == 0)
                continue;
            if (Asteer && std::abs(Atile.node(r + 1, c) - Atile.node(r, c + 1)) <
                              std::abs(Atile.node(r + 1, c + 1) - Atile.node(r, c)))
                Aindices.addQuad(false, a, b, e, d);
            else
                Aindices.addQuad(false, d, a, b, e);
        }
}

} // namespace

bool TvxPMGenerator::checkWrite(int32_t Aerror) {
    if (Aerror == 0)
        return true;
    fail(m_res ? m_res->filename() : m_writer.getResFilename(0), getErrorText(Aerror));
    return false;
}

void TvxPMGenerator::writeStreamEntry(const TResourceId& Aid, TDataStreamHeap& Astream, uint16_t Atype,
                                      int32_t Atag) {
    m_writer.getResourceWriter(m_res);
    checkWrite(Astream.error());
    checkWrite(m_res->write(Aid, Astream, Atype, Atag, false));
}

void TvxPMGenerator::generateDGM(const TIndex2d& Arange) {
    if (canceled())
        return;
    TGridBase table(TABLE_GROWTH);
    table.checkDimension(std::max(Arange.b - Arange.a + 1, 0));
    std::unique_ptr<ToglNode> node;
    tbb::task_arena(threadCount()).execute([&] {
        const bool allDefined = sampleSectors(table, Arange);
        if (canceled())
            return;
        if (!allDefined)
            fillGaps(table);
        if (buildObjects(table, Arange, node) && writeTiles(table, Arange))
            writeTableNodeAndInventory(table, node.get());
    });
    // The tiles go with the table: no sector may keep pointing at one.
    node.reset();
    oglMaterials->deleteUnusedMaterials();
    oglTextures->deleteUnusedTextures();
    for (int32_t i = Arange.a; i <= Arange.b; ++i)
        m_project.getSectors().getSector(i)->m_gridobject = nullptr;
}

bool TvxPMGenerator::sampleSectors(TGridBase& Atable, const TIndex2d& Arange) {
    TvxPMSectors& sectors = m_project.getSectors();
    TGlobalReadGuard heights(m_project.getVertices());
    std::unique_ptr<TvxPMHeightEvalerInterface> heighter = m_project.getHeighter();
    for (int32_t i = Arange.a; i <= Arange.b; ++i)
        sectors.getSector(i)->m_gridobject = nullptr;
    // Every tile first, in sector order, which is the table's.
    for (int32_t i = Arange.a; i <= Arange.b; ++i) {
        TvxPMDBSector& sector = *sectors.getSector(i);
        const TResourceId rid = cutResourceId("SDGMGRID_" + getSectorRId(sector.m_line, sector.m_column));
        sector.m_gridobject =
            Atable.addGrid(sector.m_min, sector.m_max, sector.m_countx + 1, sector.m_county + 1, rid);
    }
    std::atomic<bool> allDefined = true;
    auto sample = [&](TvxPMHeightEvalerInterface& Aheighter, int32_t Aind) {
        TvxPMDBSector& sector = *sectors.getSector(Aind);
        if (!sampleSector(Aheighter, sector, *static_cast<TGridObject*>(sector.m_gridobject),
                          Atable.undefined(), *m_cancel))
            allDefined = false;
        sector.m_status |= SECTOR_STATUS_GRID;
    };
    if (!heighter->share()) {
        for (int32_t i = Arange.a; i <= Arange.b && !canceled(); ++i) {
            sample(*heighter, i);
            reportSector(GENERATE_STAGE_GRIDS, Arange, i);
        }
        return allDefined;
    }
    m_sectorsFinished = 0;
    tbb::enumerable_thread_specific<std::unique_ptr<TvxPMHeightEvalerInterface>> heighters(
        [&] { return heighter->share(); });
    tbb::parallel_for(Arange.a, Arange.b + 1, [&](int32_t Aind) {
        if (canceled())
            return;
        sample(*heighters.local(), Aind);
        reportFinished(GENERATE_STAGE_GRIDS, Arange);
    });
    return allDefined;
}

void TvxPMGenerator::fillGaps(TGridBase& Atable) {
    Atable.tryFillGaps();
    if (Atable.hasUndefinedHeight())
        logProjectLine(PROCESSLOG_DUMP, resourceText(TEXT_GENERATE_UNDEFINED_NODES));
}

bool TvxPMGenerator::buildObjects(TGridBase& Atable, const TIndex2d& Arange,
                                  std::unique_ptr<ToglNode>& Anode) {
    if (m_project.getNomodel())
        return true;
    Anode = std::make_unique<ToglNode>(m_objects.get());
    Anode->contents()->checkDimension(std::max(Arange.b - Arange.a + 1, 0));
    // A sector on its way from the reader of the sectors through a worker to the writer.
    struct TSectorWork {
        int32_t index = 0;
        TvxPMDBSector* sector = nullptr;
        ToglMaterial* material = nullptr;
        std::unique_ptr<ToglObject> object;
        std::unique_ptr<TSortedMesh> mesh;
    };
    using TWork = std::unique_ptr<TSectorWork>;
    TvxPMSectors& sectors = m_project.getSectors();
    int32_t next = Arange.a;
    // Set by the writer when a write failed: the reader then hands out no more sectors.
    std::atomic<bool> failed = false;
    // The materials come from the shared registry, so the reader, one sector at a time, finds
    // them.
    auto read = [&](tbb::flow_control& Acontrol) -> TWork {
        while (next <= Arange.b && !sectors.getSector(next)->m_gridobject)
            ++next;
        if (next > Arange.b || canceled() || failed) {
            Acontrol.stop();
            return nullptr;
        }
        auto work = std::make_unique<TSectorWork>();
        work->index = next;
        work->sector = sectors.getSector(next++);
        work->material = getTerrainMaterial(*work->sector);
        return work;
    };
    auto build = [&](TWork Awork) {
        if (!canceled())
            Awork->object = buildSectorObject(*Awork->sector, Awork->material, Awork->mesh);
        return Awork;
    };
    auto write = [&](TWork Awork) {
        if (!Awork->object || failed || canceled())
            return;
        TvxPMDBSector& sector = *Awork->sector;
        if (Awork->mesh)
            replaceTileByMesh(Atable, sector, *Awork->mesh);
        sector.m_status |= SECTOR_STATUS_OBJECT;
        std::unique_ptr<ToglContentInterface> content = writeSectorObject(std::move(Awork->object), sector);
        Anode->contents()->addContentCheck(content);
        failed = m_result == TvxPMGenerateResult::writeFailed;
        reportSector(GENERATE_STAGE_OBJECTS, Arange, Awork->index);
    };
    tbb::parallel_pipeline(SECTORS_IN_FLIGHT_PER_THREAD * tbb::this_task_arena::max_concurrency(),
                           tbb::make_filter<void, TWork>(tbb::filter_mode::serial_in_order, read) &
                               tbb::make_filter<TWork, TWork>(tbb::filter_mode::parallel, build) &
                               tbb::make_filter<TWork, void>(tbb::filter_mode::serial_in_order, write));
    return !canceled();
}

bool TvxPMGenerator::writeTiles(const TGridBase& Atable, const TIndex2d& Arange) {
    for (int32_t i = Arange.a; i <= Arange.b; ++i) {
        const TGridObjectInterface* tile = m_project.getSectors().getSector(i)->m_gridobject;
        if (!tile)
            continue;
        if (canceled())
            return false;
        m_writer.getResourceWriter(m_res);
        checkWrite(tile->write(*m_res, Atable.getRID(tile)));
    }
    return true;
}

void TvxPMGenerator::writeTableNodeAndInventory(const TGridBase& Atable, ToglNode* Anode) {
    TvxPMProjectResourceManager& names = m_project.getResman();
    const TResourceId modelId = names.getComposedRID();
    TResforgeInventory inventory;
    inventory.newInventory(m_writer.getComposedFilename(), names.getComposedInfo() + " resource");
    const TResourceId tableId = cutResourceId("SNDGMGRID_" + modelId);
    {
        TDataStreamHeap stream(STREAM_FLAG_HEADER);
        Atable.writeToStream(stream);
        writeStreamEntry(tableId, stream, RES_TYPE_STREAMNODE, TABLE_TAG);
        TXMLTag* entry =
            inventory.addEntry(tableId, names.getComposedInfo() + " (grid)", RES_TYPE_STREAMNODE);
        if (m_writer.isPartial()) {
            entry->setParamBool("partial", true);
            entry->setParam("group", names.getRid());
        }
    }
    if (Anode) {
        const TResourceId nodeId = cutResourceId("ONDGM_" + modelId);
        TDataStreamHeap stream(STREAM_FLAG_HEADER);
        Anode->writeToStream(stream, nullptr);
        writeStreamEntry(nodeId, stream, RES_TYPE_OBJECTNODE, OBJECT_TAG);
        inventory.addEntry(nodeId, names.getComposedInfo(), RES_TYPE_OBJECTNODE);
    }
    checkWrite(inventory.write(*m_res, TEncodingEncoder::getDefaultEncoding()));
}

ToglMaterial* TvxPMGenerator::getTerrainMaterial(const TvxPMDBSector& Asector) {
    uint16_t flags = m_project.getAlphablend() ? TERRAIN_FLAGS_BLENDED : TERRAIN_FLAGS;
    if (m_project.getZwrite())
        flags |= TERRAIN_FLAG_ZWRITE;
    if (m_project.getCulling())
        flags |= TERRAIN_FLAG_CULLING;
    // Only a sector whose texture entry was written gets it; the others take the colour.
    if (m_project.getPictures().hasData() && (Asector.m_status & SECTOR_STATUS_TEXTURE) != 0) {
        if (ToglTexture* texture = oglTextures->addRes(
                cutResourceId("TDGM_" + getSectorRId(Asector.m_line, Asector.m_column)))) {
            ToglColor color;
            color.seti(m_project.getColdgm(), true);
            color.a = 1.0f;
            return oglMaterials->add(texture, color, flags, MATERIAL_BLEND_ALPHA, 1.0f);
        }
    }
    ToglColor color;
    color.seti(m_project.getColdef(), true);
    color.a = static_cast<float>((100 - m_project.getDefalpha()) / 100.0);
    return oglMaterials->addC(color, flags, MATERIAL_BLEND_ALPHA, 1.0f);
}

std::unique_ptr<ToglObject> TvxPMGenerator::buildSectorObject(const TvxPMDBSector& Asector,
                                                              ToglMaterial* Amaterial,
                                                              std::unique_ptr<TSortedMesh>& Amesh) {
    const int32_t countx = Asector.m_countx, county = Asector.m_county;
    auto object = std::make_unique<ToglObject>(OBJECT_GROWTH);
    object->vertices().checkDimension((countx + 1) * (county + 1));
    ToglObjectIndices& indices = object->getItemIndices(object->addAndUse(OGL_FACE_TRIANGLES, Amaterial));
    indices.checkDimension(countx * county * 6);
    triangulateTile(*static_cast<const TGridObject*>(Asector.m_gridobject), Asector,
                    m_project.getOptimize() != PROJECT_OPTIMIZE_NONE, object->vertices(), indices);
    if (m_project.getOptimize() == PROJECT_OPTIMIZE_MESH) {
        object->meshOptimize(m_project.getOptimizeDeviation());
        object->optimize();
        object->vertices().calcUV(Asector.m_min, Asector.m_max);
        Amesh = createSortedMesh(*object);
    }
    object->calcNormals(false, false, NORMALS_SMOOTHING_ANGLE);
    object->calcBounding();
    const std::string source = "ODGM_" + getSectorRId(Asector.m_line, Asector.m_column);
    object->setMetadata(std::make_unique<ToglMetadataImport>(OGL_SOURCE_RESOURCE, source));
    return object;
}

void TvxPMGenerator::replaceTileByMesh(TGridBase& Atable, TvxPMDBSector& Asector, const TSortedMesh& Amesh) {
    TGridObjectInterface* tile = Asector.m_gridobject;
    TGridObjectInterface* meshTile =
        Atable.addMesh(Asector.m_min, Asector.m_max, &Amesh, Atable.getRID(tile));
    Atable.deleteGrid(tile);
    Asector.m_gridobject = meshTile;
}

std::unique_ptr<ToglContentInterface> TvxPMGenerator::writeSectorObject(std::unique_ptr<ToglObject> Aobject,
                                                                        const TvxPMDBSector& Asector) {
    // Straight into the file: a copy in memory first would be the largest copy of the
    // whole export.
    m_writer.getResourceWriter(m_res);
    checkWrite(m_res->write(cutResourceId("ODGM_" + getSectorRId(Asector.m_line, Asector.m_column)),
                            STREAM_FLAG_HEADER, RES_TYPE_OBJECT, OBJECT_TAG,
                            [&](TDataStreamInterface& Astream) { Aobject->writeToStream(Astream); }));
    auto content = std::make_unique<ToglContentIdent>(m_objects->add(std::move(Aobject)));
    content->setId(Asector.m_id);
    if (std::unique_ptr<TBIMObject> bim = Asector.writeToBIMObject(
            *m_project.getZero(), &m_project.getVertices(), &m_project.getPictures())) {
        std::unique_ptr<TBIMObject> owner = m_project.getSectors().getBIMObject();
        bim->SetOrRemoveIfDefault_Reference(TBIM_ATTRIBUTE_SECTOR_SECTORS, owner.get());
        bimAddParentFamily(*bim);
        std::unique_ptr<TBIMObject> parent = m_project.getBIMObject();
        bimSetParent(*bim, parent.get());
    }
    return content;
}

} // namespace vx
