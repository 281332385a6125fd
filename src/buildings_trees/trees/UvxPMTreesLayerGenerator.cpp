/*
 * Builds a height grid over the terrain's sectors and writes it as resources. The constructor
 * opens the project's output resources and fetches the terrain grid, initLayer() lays out
 * undefined tiles, elevateLayer() raises nodes above the terrain, and save() writes the tiles that
 * were touched. The calls belong in that order: without a layer, raising does nothing and no
 * entries are written. Saving also removes untouched tiles from the layer in memory, so raising
 * afterwards reaches only the tiles that remain.
 */
#include "buildings_trees/trees/UvxPMTreesLayerGenerator.h"

#include <algorithm>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UUtils3d.h"
#include "geometry/UDBOutlineAbstract.h"
#include "project/UGridBase.h"
#include "project/UGridObject.h"
#include "project/UGridProjectSectorInterface.h"
#include "project/UvxPMProjectInterface.h"
#include "project/UvxPMProjectResourceManager.h"
#include "resources/UResforgeInventory.h"
#include "resources/UResourceWrite.h"
#include "resources/UResourceWriterManager.h"

namespace vx {

namespace {

constexpr int32_t LAYER_TABLE_TAG = 20;
constexpr int32_t LAYER_FILE_TAG = 100;

} // namespace

TvxPMTreesLayerGenerator::TvxPMTreesLayerGenerator(TvxPMProjectInterface* Aproject) : m_project(Aproject) {
    // Without a project the grid stays null, and initLayer() then creates no layer.
    if (!m_project)
        return;
    // The terrain comes from the project's own output files, registered for the generator's life.
    m_project->getResman().getWriter().initResources();
    m_grid = m_project->getResman().getGrid();
}

TvxPMTreesLayerGenerator::~TvxPMTreesLayerGenerator() {
    m_layer.reset();
    if (!m_project)
        return;
    // The grid reads from those files, so it goes first.
    m_project->getResman().freeGrid();
    // Balances initResources() in the constructor.
    m_project->getResman().getWriter().deinitResources();
}

TFloat2d TvxPMTreesLayerGenerator::zero() const {
    const TFloat3d* zero = m_project ? m_project->getZero() : nullptr;
    return zero ? makeFloat2d(zero->x, zero->y) : TFloat2d{};
}

void TvxPMTreesLayerGenerator::initLayer(const TResourceId& Aprefix) {
    // Done before the check below, so a repeated call that finds no sectors does not leave the
    // earlier layer in place.
    m_layer.reset();
    // Only a grid made of sectors tells the tiles the layer follows.
    auto* sectors = dynamic_cast<TGridProjectSectorInterface*>(m_grid);
    // The cast also gives null for a null grid, so missing terrain takes this exit too.
    if (!sectors)
        return;
    m_layer = std::make_unique<TGridBase>(64);
    m_layer->setUndefined(GRID_UNDEFINED);
    m_prefix = Aprefix;
    const int32_t count = sectors->getSectorCount();
    for (int32_t i = 1; i <= count; ++i) {
        TFloat2d min{}, max{};
        int32_t cellsX = 0, cellsY = 0;
        // A skipped sector leaves a gap in the names, not in the layer: if sector 2 of 4 is
        // skipped, the three tiles are named after 1, 3 and 4.
        if (!sectors->getSectorDefinition(i, min, max, cellsX, cellsY) || cellsX < 1 || cellsY < 1)
            continue;
        const TResourceId rid =
            cutResourceId("SDGMGRID_" + m_prefix + "_" + TResourceWriterManager::generateRId(i));
        // Heights sit on the cell corners, so 10 cells need 11 nodes in each direction.
        auto* tile = static_cast<TGridObject*>(m_layer->addGrid(min, max, cellsX + 1, cellsY + 1, rid));
        // save() tells raised tiles from untouched ones by this value, so each node must start
        // with it.
        std::fill_n(tile->hh(), static_cast<size_t>(tile->cntCol()) * tile->cntRow(), GRID_UNDEFINED);
    }
}

void TvxPMTreesLayerGenerator::elevateLayer(double Adelta, const TDBOutlineAbstract& Aoutline) {
    TFloat2d bmin{}, bmax{};
    if (!m_layer || !Aoutline.getMinMax(bmin, bmax))
        return;
    for (int32_t i = 1; i <= m_layer->maxind(); ++i) {
        const TGridBaseData* item = m_layer->getItemData(i);
        const TGridDefinition& d = item->definition;
        // Strict comparisons let tiles through that merely touch the outline's box: an outline
        // ending at x = 100 still visits a tile starting there. An outline can span several tiles,
        // so the loop goes on after a hit.
        if (d.x.max < bmin.x || bmax.x < d.x.min || d.y.max < bmin.y || bmax.y < d.y.min)
            continue;
        // m_grid cannot be null here, because a layer exists only when the cast in initLayer()
        // succeeded.
        static_cast<TGridObject*>(item->gridObject)->elevateHeights(Adelta, *m_grid, d.getMin(), Aoutline);
    }
}

void TvxPMTreesLayerGenerator::elevateLayer(double Adelta, double Ax, double Ay, double Adiam) {
    int32_t ind = 0;
    if (!m_layer || !m_layer->getSectorIndex(Ax, Ay, ind))
        return;
    const TGridBaseData* item = m_layer->getItemData(ind);
    // elevateHeight() takes half the side, measured from the centre.
    static_cast<TGridObject*>(item->gridObject)
        ->elevateHeight(Adelta, *m_grid, item->definition.getMin(), Ax, Ay, Adiam / 2);
}

int32_t TvxPMTreesLayerGenerator::save(TResourceWrite& Aresource, const std::string& AresourceInfo,
                                       const std::string& AlayerInfo) {
    if (!m_layer)
        return 0;
    // Runs backwards because a deletion moves the later tiles down: after removing tile 3, the
    // former tile 4 is 3 and has already been looked at.
    for (int32_t i = m_layer->maxind(); i >= 1; --i) {
        TGridObjectInterface* tile = m_layer->getItemData(i)->gridObject;
        if (!tile->hasDefinedHeight())
            m_layer->deleteGrid(tile);
    }
    for (int32_t i = 1; i <= m_layer->maxind(); ++i) {
        const TGridBaseData* item = m_layer->getItemData(i);
        if (const int32_t error = item->gridObject->write(Aresource, item->rid.view()))
            return error;
    }
    const TResourceId tableId = cutResourceId("SNDGMGRID_" + m_prefix);
    TDataStreamHeap stream(STREAM_FLAG_HEADER);
    // Written after the deletions, so the table lists just the tiles stored above.
    m_layer->writeToStream(stream);
    if (const int32_t error = stream.error())
        return error;
    if (const int32_t error = Aresource.write(tableId, stream, RES_TYPE_STREAMNODE, LAYER_TABLE_TAG, false))
        return error;
    TResforgeInventory inventory;
    inventory.newInventory(Aresource.filename(), AresourceInfo + " resource");
    // Only the table is listed in the inventory; the tiles are reached through it.
    inventory.addEntry(tableId, AlayerInfo + " (grid)", RES_TYPE_STREAMNODE);
    return inventory.write(Aresource, TEncodingEncoder::getDefaultEncoding());
}

int32_t TvxPMTreesLayerGenerator::save(const std::string& AresourceFilename, const std::string& AresourceInfo,
                                       const std::string& AlayerInfo) {
    TResourceWrite writer;
    writer.newFile(AresourceFilename, 0, LAYER_FILE_TAG);
    const int32_t error = save(writer, AresourceInfo, AlayerInfo);
    const int32_t closed = writer.close();
    // The file is closed whether or not writing failed. The earlier error is reported first;
    // otherwise a failure that shows up only on closing is returned.
    return error ? error : closed;
}

} // namespace vx
