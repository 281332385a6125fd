#pragma once

// What every tree source of a tree group is: a list of trees with type, position, heights,
// an active flag and a tag, its own conversion table, its XML form and its text export.
// Forest-polygon sources also expose their polygons, which decide the active flags of the
// trees after them.

#include <cstdint>
#include <memory>
#include <string>

#include "buildings_trees/trees/UvxPMTreesConvertTable.h"
#include "core/UUtils2d.h"
#include "platform/Guid.h"
#include "project/UvxPMKeptElement.h"
#include "project/UvxPMObject.h"

namespace vx {

class TDBOutlineAbstract;
class TvxPMTreesGenerate;
class TvxPMTreesGroupInterface;
class TvxPMTreesLayerGenerator;
class TvxPMProjectInterface;
class TvxPMTransform;
class TXMLTag;

struct TvxPMTreeGeometryData {
    bool active;
    TFloat2d pos;
    double hgt;
    double hgtend;
    int32_t tag;
};
using PvxPMTreeGeometryData = TvxPMTreeGeometryData*;

// A height this close to 0 is no height.
inline constexpr double TREE_HEIGHT_EPS = 1e-8;

class TvxPMTreesInterface : public TvxPMObjectBIM {
    VX_CLASS(TvxPMTreesInterface)
public:
    explicit TvxPMTreesInterface(TvxPMTreesGroupInterface* Aowner = nullptr);
    ~TvxPMTreesInterface() override;

    bool getChanged() const override;
    void reset() override;

    TvxPMTreesGroupInterface* getOwner() const { return m_owner; }
    void setOwner(TvxPMTreesGroupInterface* Aowner) { m_owner = Aowner; }
    // The project of the owning group; null without one.
    TvxPMProjectInterface* getProject() const;
    bool active() const { return m_active; }
    void setActive(bool Avalue) { changeValue(m_active, Avalue); }
    TvxPMTreesConvertTable& table() const { return *m_table; }

    // "id", "name", "active" and the table in the "converttable" container.
    template <class V>
    static void fields(V& Av);

    virtual void save(TXMLTag& Axmltag);
    // 0, or the error code of a source whose data could not be read.
    virtual int32_t load(const TXMLTag& Axmltag);
    virtual std::string getName() const = 0;
    virtual bool hasData() const = 0;

protected:
    TvxPMTreesGroupInterface* m_owner; // not owned
    bool m_active = true;
    std::unique_ptr<TvxPMTreesConvertTable> m_table;
};

class TvxPMTreesAbstract : public TvxPMTreesInterface {
    VX_CLASS(TvxPMTreesAbstract)
public:
    using TvxPMTreesInterface::save;
    using TvxPMTreesInterface::TvxPMTreesInterface;

    // The active trees as "x<TAB>y<TAB>height<TAB>type" lines, the columns the XYHT import
    // reads; false when the file could not be written whole.
    virtual bool save(const std::string& Afilename);
    virtual int32_t getTreeCount() const = 0;
    virtual PvxPMTreeGeometryData getTree(int32_t Aind) = 0;
    virtual void getTreeType(int32_t Aind, TvxPMTreeType& tree) const = 0;
    // Which polygon of a forest-polygon source grew the tree (0: a single tree), so that the
    // polygons before it decide whether it stands in a clearing.
    virtual int32_t getTreeSourcePolyId(int32_t Aind) const = 0;
    virtual bool getMinmax(TFloat2d& gmin, TFloat2d& gmax) = 0;
    virtual void setTreeActive(int32_t Aind, bool Aactive) = 0;
    // Raises the tree-height layer around every tree, active or not, to its end height
    // over a square of side end height × 2 / 3.
    virtual void generateLayer(TvxPMTreesLayerGenerator& Agenerate);

    // Imports take the project's transformation, and read their files again when it changed
    // (true when they did); drawn sources keep what they hold.
    virtual void setTransform(TvxPMTransform&) {}
    virtual bool updateTransform() { return false; }
    // A source made by its kind's name learns its project before it loads; imports start
    // their transformation afresh from the project's default one.
    virtual void setProject(TvxPMProjectInterface*) {}
    // Forest-polygon imports read their files again within the group's range.
    virtual void reload() {}
    // The file an import reads its trees or polygons from, named in the tree file; empty for
    // drawn sources.
    virtual std::string getSourceFile() const { return {}; }

    // The polygons of a forest-polygon source, in their order; single-tree sources have none.
    virtual int32_t getPolyCount() const { return 0; }
    virtual const TDBOutlineAbstract* getPoly(int32_t) const { return nullptr; }
    // 0: trees grow in the polygon; anything else: a clearing.
    virtual int32_t getPolyMode(int32_t) const { return 0; }
    // The index of the polygon with id Apid; 0 when none has it.
    virtual int32_t getPolyIndex(int32_t) const { return 0; }

    // The entry of Atype in the source's own table, else in its group's; false and null
    // when neither has one that Acheck accepts.
    bool getTableEntry(std::string_view Atype, const TvxPMTreesConvertTableEntryCheckFunction& Acheck,
                       const TvxPMTreesConvertTableData*& entry) const;
    // Gives Atable the types of this source's trees that it is missing, with the model that
    // this source's table or a resource of the same name suggests.
    void updatetable(TvxPMTreesConvertTable& Atable);
    // Hands the source's trees to the tree file.
    void generate(TvxPMTreesGenerate& Agenerate);
};

// A source as it was read, of a kind this build cannot make or whose data could not be
// read: it holds no trees and writes its element back unchanged, so saving loses nothing.
class TvxPMTreesKept : public TvxPMTreesAbstract {
    VX_CLASS(TvxPMTreesKept)
public:
    using TvxPMTreesAbstract::save;
    using TvxPMTreesAbstract::TvxPMTreesAbstract;

    void save(TXMLTag& Axmltag) override;
    int32_t load(const TXMLTag& Axmltag) override;
    std::string getName() const override;
    bool hasData() const override { return false; }
    int32_t getTreeCount() const override { return 0; }
    PvxPMTreeGeometryData getTree(int32_t) override { return nullptr; }
    void getTreeType(int32_t, TvxPMTreeType& tree) const override { tree.length = 0; }
    int32_t getTreeSourcePolyId(int32_t) const override { return 0; }
    bool getMinmax(TFloat2d& gmin, TFloat2d& gmax) override;
    void setTreeActive(int32_t, bool) override {}

private:
    TvxPMKeptElement m_element;
};

} // namespace vx
