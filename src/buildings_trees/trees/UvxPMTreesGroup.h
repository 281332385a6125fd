#pragma once

// A tree group: a named, switchable list of tree sources with an import range and a
// conversion table that its sources fall back to. The order of the sources is their
// priority: polygons of earlier sources decide whether later trees stand in a clearing.

#include <cstdint>
#include <memory>
#include <string>

#include "buildings_trees/trees/UvxPMTreesConvertTable.h"
#include "buildings_trees/trees/UvxPMTreesInterface.h"
#include "core/UDBObject.h"
#include "environments/range/UvxPMRange.h"
#include "project/UvxPMObject.h"

namespace vx {

class TvxPMTreesLayerGenerator;

class TvxPMProjectInterface;
class TvxPMTransform;
class TvxPMTreesGenerate;
class TXMLTag;

class TvxPMTreesGroupInterface : public TvxPMObjectBIM {
    VX_CLASS(TvxPMTreesGroupInterface)
public:
    explicit TvxPMTreesGroupInterface(const std::string& Aname = "");
    ~TvxPMTreesGroupInterface() override;

    bool getChanged() const override;
    void reset() override;

    const std::string& name() const { return m_name; }
    void setName(const std::string& Avalue) { changeValue(m_name, Avalue); }
    bool active() const { return m_active; }
    void setActive(bool Avalue) { changeValue(m_active, Avalue); }
    const TvxPMRange& range() const { return m_range; }
    // A different range is taken and the group's sources are read again within it.
    void setRange(const TvxPMRange& Avalue);
    TvxPMTreesConvertTable& table() const { return *m_table; }
    // The project the group belongs to, whose default transformation its imports start from
    // (null when it was given none).
    TvxPMProjectInterface* getProject() const { return m_project; }
    void setProject(TvxPMProjectInterface* Aproject) { m_project = Aproject; }

    // "id", "name", "active", the range and the table.
    template <class V>
    static void fields(V& Av);

    virtual void save(TXMLTag& Axmltag);
    virtual void load(const TXMLTag& Axmltag);
    virtual void setTransform(TvxPMTransform& Atransform) = 0;
    virtual void updateTransform() = 0;
    virtual void reload() = 0;
    virtual bool hasData() = 0;

protected:
    TvxPMProjectInterface* m_project = nullptr;
    std::string m_name;
    bool m_active = true;
    TvxPMRange m_range;
    std::unique_ptr<TvxPMTreesConvertTable> m_table;
};

// Drag modes of moveTrees and moveTreesGroup.
inline constexpr int32_t TREES_DRAG_BEFORE = 1;
inline constexpr int32_t TREES_DRAG_ONTO = 2;

class TvxPMTreesGroup : public TvxPMTreesGroupInterface {
    VX_CLASS(TvxPMTreesGroup)
public:
    explicit TvxPMTreesGroup(const std::string& Aname = "");
    ~TvxPMTreesGroup() override;

    bool getChanged() const override;
    void reset() override;
    // The sources in the "trees" container, each "d" with its class name as "type".
    void save(TXMLTag& Axmltag) override;
    // A source of unknown kind, or one whose data cannot be read, is reported and kept as it
    // was read, so that saving writes it back in its place.
    void load(const TXMLTag& Axmltag) override;
    void setTransform(TvxPMTransform& Atransform) override;
    void updateTransform() override;
    void reload() override;
    bool hasData() override;

    void clear() { m_trees.clear(); }
    int32_t getTreesCount() const { return m_trees.maxind(); }
    // 1-based.
    TvxPMTreesAbstract* getTrees(int32_t Aind) const {
        return static_cast<TvxPMTreesAbstract*>(m_trees.getObject(Aind));
    }
    // Takes the source and becomes its owner; its index.
    int32_t addTrees(std::unique_ptr<TvxPMTreesAbstract> Atrees);
    void deleteTrees(int32_t Aind);
    // The index of the source with the id; 0 when none.
    int32_t search(const TGUID& Aid) const;
    // Before the target (TREES_DRAG_BEFORE) or into its place (TREES_DRAG_ONTO); nothing when
    // either is no source of the group.
    void moveTrees(const TvxPMTreesAbstract* Atreesfrom, const TvxPMTreesAbstract* Atreesto,
                   int32_t Adragmode);
    // The box of the sources that have one; false and (0, 0) corners when none has.
    bool getMinmax(TFloat2d& gmin, TFloat2d& gmax);
    // Every active source raises the tree-height layer.
    void generateLayer(TvxPMTreesLayerGenerator& Agenerate);

    // Fills the group's own table from source Atreeind (all sources for 0).
    void updatetable(int32_t Atreeind);
    void updatetable(TvxPMTreesConvertTable& Atable, int32_t Aind);
    // The active flags of the trees of source Aind, or of every source for an index outside
    // the list. The caller holds the group's write lock.
    void calcTreesActive(int32_t Aind);
    // Places the trees of every forest-polygon source anew, then the active flags when any
    // source was placed.
    void calculate();
    // The forest polygons of every source as one POL file; false when it was not written.
    bool savePoly(const std::string& Afilename);
    // The trees of the active sources, in their order, into the tree file.
    void generate(TvxPMTreesGenerate& Agenerate);

private:
    void calcSourceActive(int32_t Ak);

    TDBObjectBase m_trees{10};
};

// A new tree source of kind TImport below Agroup, placed by the group's project: what the
// format registry makes for the import a user picks.
template <class TImport>
std::unique_ptr<TvxPMTreesAbstract> newTreesSource(TvxPMTreesGroup& Agroup) {
    return std::make_unique<TImport>(&Agroup);
}

} // namespace vx
