/*
 * Keeps trees in a list with a bounding box computed on demand, and offers them as a tree source.
 * Edits go through the source's virtual methods into the list, which marks its box stale when
 * positions may have changed; the next request for the extent computes it again. The source with a
 * name overrides the same edits to mark itself as changed as well. Its load fills the list
 * directly, past those overrides, so reading trees does not count as editing them.
 */
#include "buildings_trees/trees/UvxPMTrees2d.h"

#include <algorithm>
#include <cmath>

#include "core/UXMLTag.h"
#include "project/UvxPMProjectMember.h"

namespace vx {

VX_REGISTER_CLASS(TvxPMTreesDB2d, TDBAbstract)
VX_REGISTER_ABSTRACT_CLASS(TvxPMTrees2d, TvxPMTreesAbstract)
VX_REGISTER_CLASS(TvxPMTreesConstruct, TvxPMTrees2d)

namespace {

constexpr const char* TREES_CONTAINER = "treedatas";

} // namespace

TvxPMTreesDB2d::TvxPMTreesDB2d(int32_t Aautoinc) : TDBAbstract(sizeof(TvxPMTreesDB2dData), Aautoinc) {}

// Passing true also puts both corners at the origin, the agreed box of an empty list, which is why
// reset and clear need no later computation.
void TvxPMTreesDB2d::setBox(bool Avalid) {
    m_valid = Avalid;
    if (Avalid) {
        m_min.init(0.0, 0.0);
        m_max.init(0.0, 0.0);
    }
}

void TvxPMTreesDB2d::reset() {
    TDBAbstract::reset();
    setBox(true);
}

void TvxPMTreesDB2d::clear() {
    TDBAbstract::clear();
    setBox(true);
}

void TvxPMTreesDB2d::deleteItem(int32_t Aind) {
    TDBAbstract::deleteItem(Aind);
    // Whether the removed tree lay on the edge of the box is not examined; a deletion simply makes
    // it stale.
    m_valid = false;
}

void TvxPMTreesDB2d::add(std::string_view Atyp, double Ax, double Ay, double Ahgt, double Ahgtend,
                         bool Aactive, int32_t Apolyid, int32_t Atag) {
    TvxPMTreesDB2dData data{};
    data.polyid = Apolyid;
    data.typ.set(Atyp);
    data.geometry.active = Aactive;
    data.geometry.pos.init(Ax, Ay);
    data.geometry.hgt = Ahgt;
    // An end height of 0, which load passes when "he" is missing, is stored as 25, and so is a
    // negative one; 3.5 stays 3.5. A later save writes the replaced value.
    data.geometry.hgtend = Ahgtend > TREE_HEIGHT_EPS ? Ahgtend : TREE_DEFAULT_END_HEIGHT;
    data.geometry.tag = Atag;
    addItem(&data);
    m_valid = false;
}

void TvxPMTreesDB2d::getMinMax(TFloat2d& min, TFloat2d& max) {
    if (!m_valid) {
        setBox(true);
        for (int32_t i = 1; i <= maxind(); ++i) {
            const TFloat2d& p = getItemData(i)->geometry.pos;
            // The first tree sets both corners. Starting from the origin box instead would pull
            // (0, 0) into the result: a single tree at (100, 200) must give that point for both
            // corners.
            if (i == 1) {
                m_min = m_max = p;
                continue;
            }
            m_min.init(std::min(m_min.x, p.x), std::min(m_min.y, p.y));
            m_max.init(std::max(m_max.x, p.x), std::max(m_max.y, p.y));
        }
    }
    min = m_min;
    max = m_max;
}

// Walks from the end and removes each run of neighbouring matches with one call, so the indices
// still to be visited stay valid. With polygon ids 7, 3, 3, 5 and Apolyid 3, i goes from 4 to 3,
// last becomes 3, i drops to 2, items 2 to 3 are removed and the walk goes on at 1.
void TvxPMTreesDB2d::deleteTrees(int32_t Apolyid) {
    int32_t i = maxind();
    while (i >= 1) {
        if (getItemData(i)->polyid != Apolyid) {
            --i;
            continue;
        }
        const int32_t last = i;
        while (i > 1 && getItemData(i - 1)->polyid == Apolyid)
            --i;
        deleteItems(i, last);
        --i;
    }
    m_valid = false;
}

// Polygon id and tag are not written; load gives 0 for both.
void TvxPMTreesDB2d::save(TXMLTag& Axmltag) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TvxPMTreesDB2dData& tree = *getItemData(i);
        TXMLTag& d = *Axmltag.newChild("d");
        d.setParam("type", tree.typ.get());
        d.setParamFloat("x", tree.geometry.pos.x);
        d.setParamFloat("y", tree.geometry.pos.y);
        d.setParamFloat("h", tree.geometry.hgt);
        d.setParamFloat("he", tree.geometry.hgtend);
        if (!tree.geometry.active)
            d.setParamBool("active", false);
    }
}

void TvxPMTreesDB2d::load(const TXMLTag& Axmltag) {
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag& d = *Axmltag.getChildAt(i);
        if (d.m_tagid != "d")
            continue;
        // A missing "active" has to read as true, because save leaves it out for active trees.
        add(d.getParam("type"), d.getParamFloat("x", 0.0), d.getParamFloat("y", 0.0),
            d.getParamFloat("h", 0.0), d.getParamFloat("he", 0.0), d.getParamBool("active", true), 0, 0);
    }
}

// --- TvxPMTrees2d --------------------------------------------------------------------------------

bool TvxPMTrees2d::getMinmax(TFloat2d& gmin, TFloat2d& gmax) {
    // For an empty list the corners are still filled, with the origin; the return value tells the
    // caller whether they describe trees.
    m_trees.getMinMax(gmin, gmax);
    return m_trees.hasData();
}

void TvxPMTrees2d::addTree(std::string_view Atyp, double Ax, double Ay, double Ahgt, double Ahgtend,
                           bool Aactive, int32_t Apolyid, int32_t Atag) {
    m_trees.add(Atyp, Ax, Ay, Ahgt, Ahgtend, Aactive, Apolyid, Atag);
}

void TvxPMTrees2d::deleteTree(int32_t Aind) {
    if (m_trees.checkIndex(Aind))
        m_trees.deleteItem(Aind);
}

void TvxPMTrees2d::deleteTrees(int32_t Apolyid) {
    m_trees.deleteTrees(Apolyid);
}

void TvxPMTrees2d::clear() {
    m_trees.clear();
}

// Aind must be a valid index. The whole geometry is replaced, active flag and tag included, and
// the end height is taken as given, without the default that add puts in. Writing through the item
// pointer bypasses the list, so it has to be told that its box is stale.
void TvxPMTrees2d::setTree(int32_t Aind, const TvxPMTreeGeometryData& Atree) {
    m_trees.getItemData(Aind)->geometry = Atree;
    m_trees.positionsChanged();
}

// The box stays valid, since a type has no bearing on positions.
void TvxPMTrees2d::setTreeType(int32_t Aind, std::string_view Atree) {
    m_trees.getItemData(Aind)->typ.set(Atree);
}

// --- TvxPMTreesConstruct -------------------------------------------------------------------------

void TvxPMTreesConstruct::reset() {
    TvxPMTreesInterface::reset();
    m_name.clear();
}

// The container is created only when there are trees, so load has to accept its absence.
void TvxPMTreesConstruct::save(TXMLTag& Axmltag) {
    TvxPMTreesInterface::save(Axmltag);
    if (m_trees.hasData())
        m_trees.save(*Axmltag.getChild("container", "name", TREES_CONTAINER, true));
}

int32_t TvxPMTreesConstruct::load(const TXMLTag& Axmltag) {
    // The code is passed on to the caller, but name and trees are read whatever it says.
    const int32_t code = TvxPMTreesInterface::load(Axmltag);
    m_name = Axmltag.getParam("name");
    if (const TXMLTag* trees = findContainer(Axmltag, TREES_CONTAINER))
        m_trees.load(*trees);
    return code;
}

void TvxPMTreesConstruct::addTree(std::string_view Atyp, double Ax, double Ay, double Ahgt, double Ahgtend,
                                  bool Aactive, int32_t Apolyid, int32_t Atag) {
    TvxPMTrees2d::addTree(Atyp, Ax, Ay, Ahgt, Ahgtend, Aactive, Apolyid, Atag);
    setChanged();
}

void TvxPMTreesConstruct::deleteTree(int32_t Aind) {
    TvxPMTrees2d::deleteTree(Aind);
    setChanged();
}

void TvxPMTreesConstruct::deleteTrees(int32_t Apolyid) {
    TvxPMTrees2d::deleteTrees(Apolyid);
    setChanged();
}

void TvxPMTreesConstruct::clear() {
    TvxPMTrees2d::clear();
    setChanged();
}

void TvxPMTreesConstruct::setTree(int32_t Aind, const TvxPMTreeGeometryData& Atree) {
    TvxPMTrees2d::setTree(Aind, Atree);
    setChanged();
}

void TvxPMTreesConstruct::setTreeType(int32_t Aind, std::string_view Atree) {
    TvxPMTrees2d::setTreeType(Aind, Atree);
    setChanged();
}

} // namespace vx
