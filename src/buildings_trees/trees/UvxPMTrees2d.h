#pragma once

// Tree sources that keep their trees in a list of their own: the list with its cached box
// and XML form, the source over it, and the trees the user places by hand.

#include <cstdint>
#include <string>

#include "buildings_trees/trees/UvxPMTreesInterface.h"
#include "core/UDBAbstract.h"

namespace vx {

// A tree without an end height of its own is raised this much in the tree-height layer.
inline constexpr double TREE_DEFAULT_END_HEIGHT = 25.0;

struct TvxPMTreesDB2dData {
    int32_t polyid;
    TvxPMTreeType typ;
    TvxPMTreeGeometryData geometry;
};
using PvxPMTreesDB2dData = TvxPMTreesDB2dData*;

class TvxPMTreesDB2d : public TDBAbstract {
    VX_CLASS(TvxPMTreesDB2d)
public:
    explicit TvxPMTreesDB2d(int32_t Aautoinc = 64);

    void reset() override;
    void clear() override;
    void deleteItem(int32_t Aind) override;

    // An end height of 0 (within 1e-8) becomes TREE_DEFAULT_END_HEIGHT.
    void add(std::string_view Atyp, double Ax, double Ay, double Ahgt, double Ahgtend, bool Aactive,
             int32_t Apolyid, int32_t Atag);
    // The box of the positions, (0, 0) corners for an empty list.
    void getMinMax(TFloat2d& min, TFloat2d& max);
    // Removes every tree of polygon Apolyid.
    void deleteTrees(int32_t Apolyid);
    // A position was changed in place: the box is computed again when asked.
    void positionsChanged() { m_valid = false; }
    PvxPMTreesDB2dData getItemData(int32_t Aind) { return static_cast<PvxPMTreesDB2dData>(getItem(Aind)); }
    const TvxPMTreesDB2dData* getItemData(int32_t Aind) const {
        return static_cast<const TvxPMTreesDB2dData*>(getItem(Aind));
    }

    // One "d" per tree: "type", "x", "y", "h", "he", and "active" only when off.
    void save(TXMLTag& Axmltag) const;
    void load(const TXMLTag& Axmltag);

private:
    void setBox(bool Avalid);

    bool m_valid = true;
    TFloat2d m_min{};
    TFloat2d m_max{};
};

class TvxPMTrees2d : public TvxPMTreesAbstract {
    VX_CLASS(TvxPMTrees2d)
public:
    using TvxPMTreesAbstract::TvxPMTreesAbstract;

    bool hasData() const override { return m_trees.hasData(); }
    int32_t getTreeCount() const override { return m_trees.maxind(); }
    PvxPMTreeGeometryData getTree(int32_t Aind) override { return &m_trees.getItemData(Aind)->geometry; }
    void getTreeType(int32_t Aind, TvxPMTreeType& tree) const override {
        tree = m_trees.getItemData(Aind)->typ;
    }
    int32_t getTreeSourcePolyId(int32_t Aind) const override { return m_trees.getItemData(Aind)->polyid; }
    bool getMinmax(TFloat2d& gmin, TFloat2d& gmax) override;
    void setTreeActive(int32_t Aind, bool Aactive) override {
        m_trees.getItemData(Aind)->geometry.active = Aactive;
    }

    virtual void addTree(std::string_view Atyp, double Ax, double Ay, double Ahgt, double Ahgtend,
                         bool Aactive, int32_t Apolyid, int32_t Atag);
    virtual void deleteTree(int32_t Aind);
    virtual void deleteTrees(int32_t Apolyid);
    virtual void clear();
    virtual void setTree(int32_t Aind, const TvxPMTreeGeometryData& Atree);
    virtual void setTreeType(int32_t Aind, std::string_view Atree);

protected:
    TvxPMTreesDB2d m_trees{64};
};

class TvxPMTreesConstruct : public TvxPMTrees2d {
    VX_CLASS(TvxPMTreesConstruct)
public:
    explicit TvxPMTreesConstruct(TvxPMTreesGroupInterface* Aowner = nullptr, const std::string& Aname = "")
        : TvxPMTrees2d(Aowner), m_name(Aname) {}

    // Clears the name; the trees stay.
    void reset() override;
    std::string getName() const override { return m_name; }
    void setName(const std::string& Avalue) { changeValue(m_name, Avalue); }
    using TvxPMTreesAbstract::save;
    // The source's attributes and the trees in the "treedatas" container.
    void save(TXMLTag& Axmltag) override;
    int32_t load(const TXMLTag& Axmltag) override;

    void addTree(std::string_view Atyp, double Ax, double Ay, double Ahgt, double Ahgtend, bool Aactive,
                 int32_t Apolyid, int32_t Atag) override;
    void deleteTree(int32_t Aind) override;
    void deleteTrees(int32_t Apolyid) override;
    void clear() override;
    void setTree(int32_t Aind, const TvxPMTreeGeometryData& Atree) override;
    void setTreeType(int32_t Aind, std::string_view Atree) override;

private:
    std::string m_name;
};

} // namespace vx
