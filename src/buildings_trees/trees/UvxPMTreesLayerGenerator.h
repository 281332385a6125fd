#pragma once

// The tree-height layer: a height grid following the project's terrain tiles that holds,
// wherever trees stand, the terrain height plus the trees' end height (the highest where
// trees overlap). Positions are local, relative to the project's zero point. Nodes start
// at the grid's undefined value; tiles without a raised node are not written.

#include <cstdint>
#include <memory>
#include <string>

#include "core/UUtils2d.h"
#include "resources/UResource.h"

namespace vx {

class TDBOutlineAbstract;
class TGridBase;
class TGridInterface;
class TResourceWrite;
class TvxPMProjectInterface;

class TvxPMTreesLayerGenerator {
public:
    // Takes Aproject's terrain grid; none without a project (null) or terrain.
    explicit TvxPMTreesLayerGenerator(TvxPMProjectInterface* Aproject);
    // Releases the project's terrain grid cache.
    ~TvxPMTreesLayerGenerator();
    TvxPMTreesLayerGenerator(const TvxPMTreesLayerGenerator&) = delete;
    TvxPMTreesLayerGenerator& operator=(const TvxPMTreesLayerGenerator&) = delete;

    // One empty tile per terrain tile, named "SDGMGRID_" + prefix + "_" + its index in
    // four hexadecimal digits; no layer without terrain.
    void initLayer(const TResourceId& Aprefix);
    // Raises every cell meeting the outline to terrain + Adelta.
    void elevateLayer(double Adelta, const TDBOutlineAbstract& Aoutline);
    // Raises the cells touching the square of side Adiam around (Ax, Ay), within the first
    // tile holding the point only.
    void elevateLayer(double Adelta, double Ax, double Ay, double Adiam);
    // Drops the tiles without a defined node, then writes the tiles, the table entry
    // "SNDGMGRID_" + prefix and the inventory. 0, or the first write error; nothing is
    // written when there is no layer.
    int32_t save(TResourceWrite& Aresource, const std::string& AresourceInfo, const std::string& AlayerInfo);
    // The same into a new resource file, complete when this returns 0.
    int32_t save(const std::string& AresourceFilename, const std::string& AresourceInfo,
                 const std::string& AlayerInfo);

    const TGridBase* layer() const { return m_layer.get(); }
    // The project's zero point in plan, which world positions lose to become the layer's;
    // (0, 0) without a project.
    TFloat2d zero() const;

private:
    TvxPMProjectInterface* m_project; // not owned
    TGridInterface* m_grid = nullptr; // the project's; null without terrain
    std::unique_ptr<TGridBase> m_layer;
    TResourceId m_prefix;
};

} // namespace vx
