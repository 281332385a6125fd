#pragma once

// The cut of the project extent into sectors: a base grid of cells, each kept or dropped by
// the areas' geometry actions, sized by the sectors' settings, refined under areas, and
// merged into larger sectors where an area asks for it.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/UDBSort.h"
#include "core/UUtils2d.h"
#include "project/UvxPMSectorProperties.h"

namespace vx {

class TvxPMAreaAbstract;
class TvxPMAreas;
class TvxPMDBSector;
class TvxPMProjectMember;
class TvxPMSectors;
class TvxPMVertices;

// No cut makes more sectors than this.
inline constexpr int32_t SECTOR_MAX_COUNT = 15000000;

class TvxPMSectorGenerator {
public:
    // None is owned; the areas, the height points and the pictures may be null. A cut kept
    // to pictures keeps no cell without them.
    TvxPMSectorGenerator(TvxPMSectors* Asectors, TvxPMAreas* Aareas, TvxPMVertices* Avertices,
                         const TvxPMProjectMember* Apictures = nullptr);

    void generate(const TFloat2d& Agmin, const TFloat2d& Agmax, const TvxPMSectorBaseGridProperty& Abasegrid,
                  const TvxPMCellProperty& Acell, const TvxPMTexProperty& Atex);
    // Counts the points of the active height-point sources per sector (m_pointCount) and
    // deletes the sectors that get none. A point on an edge that sectors share counts for
    // the first of them only. generate does not call it.
    void deleteEmptySectors();

    // Sizes relative to the current base.
    void getCellSize(const TvxPMCellProperty& Acell, double& rx, double& ry) const;
    void getTexSize(const TvxPMTexProperty& Atex, int32_t& tx, int32_t& ty) const;
    // The sectors the base grid over the extent holds before areas keep, drop or combine
    // any: the most a cut of it can make. Counted without making them, so that an extent
    // far too large can be refused first; infinite where the extent is no finite one.
    static double countBaseGrid(const TFloat2d& Agmin, const TFloat2d& Agmax,
                                const TvxPMSectorBaseGridProperty& Abasegrid);
    // Cells at most Ares wide across the rectangle; one for a rectangle narrower than Ares.
    static int32_t getCountX(const TFloat2d& Amin, const TFloat2d& Amax, double Ares);
    static int32_t getCountY(const TFloat2d& Amin, const TFloat2d& Amax, double Ares);

    // The key stride of the base grid (its columns plus one) and its lines.
    int32_t getGcntx() const { return m_gcntx; }
    int32_t getGcnty() const { return m_gcnty; }

private:
    bool cutBaseGrid(const TFloat2d& Agmin, const TFloat2d& Agmax,
                     const TvxPMSectorBaseGridProperty& Abasegrid);
    // Tests a cell and adds it as a sector when it stays valid; false once the cut is full.
    bool addCell(int32_t Aline, int32_t Acolumn, const TFloat2d& Amin, const TFloat2d& Amax);
    // Sectors under a height-point source with its own cell setting get at least its cells.
    void refineByVertices();
    void applyAreas();

    TvxPMSectors* m_sectors;
    TvxPMAreas* m_areas;
    TvxPMVertices* m_vertices;
    const TvxPMProjectMember* m_pictures;
    double m_baseresx = SECTOR_BASE_CELL;
    double m_baseresy = SECTOR_BASE_CELL;
    int32_t m_basetexx = SECTOR_BASE_TEX;
    int32_t m_basetexy = SECTOR_BASE_TEX;
    int32_t m_gcntx = 0;
    int32_t m_gcnty = 0;
    bool m_cutToPics = false;
};

struct TvxPMSectorGeneratorCombinerActionData {
    bool active;
    int32_t line;
    int32_t column;
    int32_t scntx;
    int32_t scnty;
    int32_t count;
};

// Blocks found in one pass, sorted by their size.
class TvxPMSectorGeneratorCombinerAction : public TDBAbstractSortInt {
    VX_CLASS(TvxPMSectorGeneratorCombinerAction)
public:
    TvxPMSectorGeneratorCombinerAction();

    const void* getItemKey(const void* Aitem) const override {
        return &static_cast<const TvxPMSectorGeneratorCombinerActionData*>(Aitem)->count;
    }
    const TvxPMSectorGeneratorCombinerActionData& getAction(int32_t Aind) const {
        return *static_cast<const TvxPMSectorGeneratorCombinerActionData*>(getItem(Aind));
    }
    void add(int32_t Aline, int32_t Acolumn, int32_t Ascntx, int32_t Ascnty);
};

// Grid key to sector index of the sectors under one area that take part in combining (0 for
// none). The block searches look cells up many times over: while the keys lie close together
// a table indexed by key answers in constant time, else a binary search over the sorted keys.
class TvxPMSectorSlots {
public:
    void build(const TDBSortIntIntMap& Aindices);
    // The index stored for the key; null when the key names no sector under the area.
    int32_t* find(int64_t Akey);
    // Every stored index in key order, zeros included.
    template <class F>
    void forEach(const F& Af) {
        if (m_dense)
            for (int32_t& index : m_table)
                Af(index);
        else
            for (auto& entry : m_sorted)
                Af(entry.second);
    }

private:
    bool m_dense = true;
    int64_t m_first = 0;
    std::vector<int32_t> m_table;
    std::vector<std::pair<int64_t, int32_t>> m_sorted;
};

// Merges blocks of neighbouring sectors under one area into single sectors.
class TvxPMSectorGeneratorCombiner {
public:
    TvxPMSectorGeneratorCombiner(TvxPMSectors* Asectors, int32_t Agcntx, const TvxPMAreaAbstract* Aarea);
    ~TvxPMSectorGeneratorCombiner();

    void combine();

    bool measureBlock(int32_t Aind, int32_t Acntx, int32_t Acnty);
    bool checkBlock(const TvxPMCombProperty& Acomb, int32_t Acntx, int32_t Acnty);
    bool findBlock(int32_t Aind, const TvxPMCombProperty& Acomb, int32_t& Acntx, int32_t& Acnty);

private:
    void resetStatistics();
    // The index of the sector at that cell of the base grid that still takes part; 0 for none.
    int32_t sectorAt(int32_t Aline, int32_t Acolumn);
    // Carries out one block, marking the sectors it swallows; false when a cell of it is gone.
    bool combineBlock(const TvxPMSectorGeneratorCombinerActionData& Aaction, std::vector<bool>& deleted);

    // The sectors under the area not yet combined.
    TvxPMSectorSlots m_slots;
    // Per block column: the largest cell count and texture width (scratch of measureBlock).
    std::vector<int32_t> m_columnMax;
    TvxPMSectorGeneratorCombinerAction m_actions;
    int32_t m_maxCellX = 0, m_maxCellY = 0, m_maxResX = 0, m_maxResY = 0;
    int32_t m_maxSumCellX = 0, m_maxSumCellY = 0, m_maxSumResX = 0, m_maxSumResY = 0;
    TFloat2d m_combMin{}, m_combMax{};
    bool m_sameCells = true, m_sameRes = true, m_texPowerOf2 = false;
    TvxPMSectors* m_sectors;
    int32_t m_gcntx;
    const TvxPMAreaAbstract* m_area;
};

} // namespace vx
