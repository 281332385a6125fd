// The terrain step of a generation run: every sector's node grid sampled from the height
// evaluator into a tile, the gaps filled, one terrain object per sector, and the tiles,
// their table, the objects, the model node and the inventory written into the output.

#include <algorithm>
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
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/UoglObjectHelper.h"
#include "scene/objects/textures/UoglTexture.h"

namespace vx {

namespace {

// Material flags of the terrain objects.
constexpr uint16_t TERRAIN_FLAGS = 1121;
constexpr uint16_t TERRAIN_FLAGS_BLENDED = 1124;
constexpr uint16_t TERRAIN_FLAG_ZWRITE = 384;
constexpr uint16_t TERRAIN_FLAG_CULLING = 512;
constexpr uint16_t TERRAIN_BLEND_MODE = 1;
constexpr int32_t TERRAIN_FACE_TYPE = 1;
// Resource kinds and tags of the entries the step writes.
constexpr int32_t OBJECT_TAG = 9;
constexpr int32_t TABLE_TAG = 20;
// Source kind of import metadata naming a resource entry.
constexpr int32_t METADATA_SOURCE_RESOURCE = 1;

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

double percentOf(const TIndex2d& Arange, int32_t Aind) {
    return (Aind - Arange.a + 1) * 100.0 / (Arange.b - Arange.a + 1);
}

} // namespace

bool TvxPMGenerator::checkWrite(int32_t Aerror) {
    if (Aerror == 0)
        return true;
    fail(m_res ? m_res->filename() : generatedWriter().getResFilename(0), getErrorText(Aerror));
    return false;
}

void TvxPMGenerator::generateDGM(const TIndex2d& Arange) {
    if (canceled())
        return;
    TvxPMProject& proj = generatedProject();
    TvxPMSectors& sectors = proj.getSectors();
    const int32_t count = std::max(Arange.b - Arange.a + 1, 0);
    TGridBase table(64);
    table.checkDimension(count);
    std::unique_ptr<ToglNode> node;
    // The tiles go with the table: no sector may keep pointing at one. A cancelled step ends
    // at once, between two sectors, writing nothing more.
    const auto endStep = [&] {
        node.reset();
        oglMaterials->deleteUnusedMaterials();
        oglTextures->deleteUnusedTextures();
        for (int32_t i = Arange.a; i <= Arange.b; ++i)
            sectors.getSector(i)->m_gridobject = nullptr;
    };
    bool allDefined = true;
    {
        TGlobalReadGuard heights(proj.getVertices());
        std::unique_ptr<TvxPMHeightEvalerInterface> heighter = proj.getHeighter();
        for (int32_t i = Arange.a; i <= Arange.b; ++i)
            sectors.getSector(i)->m_gridobject = nullptr;
        for (int32_t i = Arange.a; i <= Arange.b; ++i) {
            TvxPMDBSector& sector = *sectors.getSector(i);
            heighter->setSector(sector.m_min, sector.m_max);
            const TResourceId rid = cutResourceId("SDGMGRID_" + getSectorRId(sector.m_line, sector.m_column));
            const int32_t cols = sector.m_countx + 1, rows = sector.m_county + 1;
            auto* tile =
                static_cast<TGridObject*>(table.addGrid(sector.m_min, sector.m_max, cols, rows, rid));
            sector.m_gridobject = tile;
            double* node = tile->hh();
            const double width = sector.m_max.x - sector.m_min.x, height = sector.m_max.y - sector.m_min.y;
            for (int32_t r = 0; r < rows; ++r) {
                const double y = sector.m_min.y + r * height / sector.m_county;
                for (int32_t c = 0; c < cols; ++c, ++node)
                    if (!heighter->getHeight(sector.m_min.x + c * width / sector.m_countx, y, *node)) {
                        *node = table.undefined();
                        allDefined = false;
                    }
            }
            sector.m_status = SECTOR_STATUS_GRID;
            if (count > 1)
                setStatus(GENERATE_STAGE_GRIDS, percentOf(Arange, i));
            if (canceled())
                break;
        }
    }
    if (canceled())
        return endStep();
    if (!allDefined) {
        table.tryFillGaps();
        if (table.hasUndefinedHeight())
            logProjectLine(PROCESSLOG_DUMP, resourceText(TEXT_GENERATE_UNDEFINED_NODES));
    }

    TvxPMProjectResourceManager& names = proj.getResman();
    const TResourceId modelId = names.getComposedRID();
    TResforgeInventory inventory;
    inventory.newInventory(generatedWriter().getComposedFilename(), names.getComposedInfo() + " resource");
    if (!proj.getNomodel()) {
        node = std::make_unique<ToglNode>(m_objects.get());
        node->contents()->checkDimension(count);
        for (int32_t i = Arange.a; i <= Arange.b; ++i) {
            TvxPMDBSector& sector = *sectors.getSector(i);
            if (!sector.m_gridobject)
                continue;
            std::unique_ptr<ToglContentInterface> content = generateSectorObject(table, sector);
            node->contents()->addContentCheck(content);
            if (count > 1)
                setStatus(GENERATE_STAGE_OBJECTS, percentOf(Arange, i));
            if (canceled())
                return endStep();
        }
    }

    for (int32_t i = Arange.a; i <= Arange.b; ++i) {
        const TGridObjectInterface* tile = sectors.getSector(i)->m_gridobject;
        if (!tile)
            continue;
        if (canceled())
            return endStep();
        generatedWriter().getResourceWriter(m_res);
        checkWrite(tile->write(*m_res, table.getRID(tile)));
    }

    const TResourceId tableId = cutResourceId("SNDGMGRID_" + modelId);
    {
        TDataStreamHeap stream(STREAM_FLAG_HEADER);
        table.writeToStream(stream);
        generatedWriter().getResourceWriter(m_res);
        checkWrite(stream.error());
        checkWrite(m_res->write(tableId, stream, RES_TYPE_STREAMNODE, TABLE_TAG, false));
        TXMLTag* entry =
            inventory.addEntry(tableId, names.getComposedInfo() + " (grid)", RES_TYPE_STREAMNODE);
        if (generatedWriter().isPartial()) {
            entry->setParamBool("partial", true);
            entry->setParam("group", names.getRid());
        }
    }
    if (node) {
        const TResourceId nodeId = cutResourceId("ONDGM_" + modelId);
        TDataStreamHeap stream(STREAM_FLAG_HEADER);
        node->writeToStream(stream, nullptr);
        generatedWriter().getResourceWriter(m_res);
        checkWrite(stream.error());
        checkWrite(m_res->write(nodeId, stream, RES_TYPE_OBJECTNODE, OBJECT_TAG, false));
        inventory.addEntry(nodeId, names.getComposedInfo(), RES_TYPE_OBJECTNODE);
    }
    checkWrite(inventory.write(*m_res, TEncodingEncoder::getDefaultEncoding()));
    endStep();
}

ToglMaterial* TvxPMGenerator::getTerrainMaterial(const TvxPMDBSector& Asector) {
    TvxPMProject& proj = generatedProject();
    uint16_t flags = proj.getAlphablend() ? TERRAIN_FLAGS_BLENDED : TERRAIN_FLAGS;
    if (proj.getZwrite())
        flags |= TERRAIN_FLAG_ZWRITE;
    if (proj.getCulling())
        flags |= TERRAIN_FLAG_CULLING;
    // Only a sector whose texture entry was written gets it; the others take the colour.
    if (proj.getPictures().hasData() && Asector.m_status == SECTOR_STATUS_TEXTURE) {
        if (ToglTexture* texture = oglTextures->addRes(
                cutResourceId("TDGM_" + getSectorRId(Asector.m_line, Asector.m_column)))) {
            ToglColor color;
            color.seti(proj.getColdgm(), true);
            color.a = 1.0f;
            return oglMaterials->add(texture, color, flags, TERRAIN_BLEND_MODE, 1.0f);
        }
    }
    ToglColor color;
    color.seti(proj.getColdef(), true);
    color.a = static_cast<float>((100 - proj.getDefalpha()) / 100.0);
    return oglMaterials->addC(color, flags, TERRAIN_BLEND_MODE, 1.0f);
}

std::unique_ptr<ToglContentInterface> TvxPMGenerator::generateSectorObject(TGridBase& Atable,
                                                                           TvxPMDBSector& Asector) {
    TvxPMProject& proj = generatedProject();
    const int32_t countx = Asector.m_countx, county = Asector.m_county;
    const int32_t cols = countx + 1;
    auto* tile = static_cast<TGridObject*>(Asector.m_gridobject);
    const TResourceId sectorId = getSectorRId(Asector.m_line, Asector.m_column);

    auto object = std::make_unique<ToglObject>(8);
    ToglVertices& vertices = object->vertices();
    vertices.checkDimension(cols * (county + 1));
    // Node (r, c) to its vertex number; 0 for an undefined node, -1 before it is asked.
    std::vector<int32_t> vertexOf(static_cast<size_t>(cols) * (county + 1), -1);
    ToglObjectIndices& indices =
        object->getItemIndices(object->addAndUse(TERRAIN_FACE_TYPE, getTerrainMaterial(Asector)));
    indices.checkDimension(countx * county * 6);
    auto nodeVertex = [&](int32_t Acol, int32_t Arow) {
        int32_t& vertex = vertexOf[Acol + static_cast<size_t>(Arow) * cols];
        if (vertex < 0)
            vertex = tile->isCellDefined(Arow, Acol)
                         ? vertices.add(Asector.m_min.x + Acol * tile->dCol(),
                                        Asector.m_min.y + Arow * tile->dRow(), tile->node(Arow, Acol), 0, 0,
                                        0, static_cast<double>(Acol) / countx,
                                        1.0 - static_cast<double>(Arow) / county)
                         : 0;
        return vertex;
    };
    const bool steer = proj.getOptimize() != 0;
    for (int32_t r = 0; r < county; ++r)
        for (int32_t c = 0; c < countx; ++c) {
            const int32_t a = nodeVertex(c, r + 1), b = nodeVertex(c + 1, r + 1);
            const int32_t e = nodeVertex(c + 1, r), d = nodeVertex(c, r);
            if (a == 0 || b == 0 || e == 0 || d == 0)
                continue;
            // The diagonal along which the heights differ less, when asked for.
            if (steer && std::abs(tile->node(r + 1, c) - tile->node(r, c + 1)) <
                             std::abs(tile->node(r + 1, c + 1) - tile->node(r, c)))
                indices.addQuad(true, a, b, e, d);
            else
                indices.addQuad(true, d, a, b, e);
        }
    vertexOf = {};

    if (proj.getOptimize() == 2) {
        object->meshOptimize(proj.getOptimizeDeviation());
        object->optimize();
        vertices.calcUV(Asector.m_min, Asector.m_max);
        std::unique_ptr<TSortedMesh> mesh = createSortedMesh(*object);
        TGridObjectInterface* meshTile =
            Atable.addMesh(Asector.m_min, Asector.m_max, mesh.get(), Atable.getRID(tile));
        Atable.deleteGrid(tile);
        Asector.m_gridobject = meshTile;
    }
    Asector.m_status = SECTOR_STATUS_OBJECT;
    object->calcNormals(false, false, 60);
    object->calcBounding();
    object->setMetadata(std::make_unique<ToglMetadataImport>(METADATA_SOURCE_RESOURCE, "ODGM_" + sectorId));
    {
        TDataStreamHeap stream(STREAM_FLAG_HEADER);
        object->writeToStream(stream);
        generatedWriter().getResourceWriter(m_res);
        checkWrite(stream.error());
        checkWrite(
            m_res->write(cutResourceId("ODGM_" + sectorId), stream, RES_TYPE_OBJECT, OBJECT_TAG, false));
    }
    ToglObject* registered = m_objects->add(std::move(object));
    auto content = std::make_unique<ToglContentIdent>(registered);
    content->setId(Asector.m_id);

    if (std::unique_ptr<TBIMObject> bim = Asector.writeToBIMObject(*proj.getZero(), &proj.getVertices())) {
        std::unique_ptr<TBIMObject> owner = proj.getSectors().getBIMObject();
        bim->SetOrRemoveIfDefault_Reference(TBIM_ATTRIBUTE_SECTOR_SECTORS, owner.get());
        bimAddParentFamily(*bim);
        std::unique_ptr<TBIMObject> parent = proj.getBIMObject();
        bimSetParent(*bim, parent.get());
    }
    return content;
}

} // namespace vx
