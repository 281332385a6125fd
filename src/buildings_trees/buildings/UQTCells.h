#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/ClassRegistry.h"
#include "core/UBBox.h"

namespace vx {

class TDBObjectBase;
class ToglContentInterface;
class ToglContents;
class ToglSceneNode;
class ToglSceneNodeInterface;

// A cell of a plan quadtree: a rectangle that takes items by point until it is too large
// or too full, then splits into four quarters and hands its items down. Quarters are
// numbered west to east, then south to north: 0 south-west, 1 south-east, 2 north-west,
// 3 north-east.
class TQTCell : public TObject {
    VX_CLASS(TQTCell)
public:
    // Cells grow no deeper than this: items whose points coincide cannot be told apart by
    // splitting, so a cell at this level keeps whatever it gets.
    static constexpr int32_t MAX_LEVEL = 32;

    TQTCell(const TBBox2d& Aboundbox, int32_t Alevel);
    ~TQTCell() override;

    int32_t level() const { return m_level; }
    bool hasSubs() const { return m_hasSubs; }
    const TBBox2d& boundbox() const { return m_boundbox; }
    TQTCell* sub(int32_t Aind) const { return m_subs[size_t(Aind)].get(); }

    // Wider or higher than 100 units.
    virtual bool needsSplit() const;
    virtual void split();
    virtual std::unique_ptr<TQTCell> createCell(const TBBox2d& Aboundbox, int32_t Alevel) const = 0;
    virtual void addItem(ToglContentInterface* Aitem) = 0;
    virtual bool hasItems() const = 0;

    // Items here or in any sub-cell.
    bool hasData() const;
    // The first sub-cell whose rectangle holds the point, edges included; null when none does
    // (or there are no sub-cells).
    TQTCell* findSub(const TFloat2d& Apoint) const;
    // Stores Aitem at Apoint, splitting cells on the way down as needed. A point no sub-cell
    // holds (outside the root, or not a number) goes to the nearest sub-cell, with a warning.
    void insert(const TFloat2d& Apoint, ToglContentInterface* Aitem);

private:
    int32_t m_level;
    bool m_hasSubs = false;
    // Set once the depth bound kept this cell from splitting, so that it is told once.
    bool m_depthReported = false;
    TBBox2d m_boundbox;
    std::array<std::unique_ptr<TQTCell>, 4> m_subs;
};

// A cell of scene contents, and the conversion of a scene node into a tree of hidden child
// nodes, one per non-empty cell: a large building group then loads and hides in small
// pieces. The cells only refer to the contents; the scene they come from owns them and
// must outlive the tree.
class TQTContents : public TQTCell {
    VX_CLASS(TQTContents)
public:
    // More contents than this split a cell.
    static constexpr size_t MAX_CONTENTS = 100;

    TQTContents(const TBBox2d& Aboundbox, int32_t Alevel);
    // A root over the plan extent of the box.
    explicit TQTContents(const TBBox3d& Aboundbox);

    const std::vector<ToglContentInterface*>& contents() const { return m_contents; }

    bool needsSplit() const override;
    void split() override;
    std::unique_ptr<TQTCell> createCell(const TBBox2d& Aboundbox, int32_t Alevel) const override;
    void addItem(ToglContentInterface* Aitem) override;
    bool hasItems() const override { return !m_contents.empty(); }

    // At the plan centre of the content's box.
    void add(ToglContentInterface* Acontent);
    // Every object of the list, which holds contents.
    void add(const TDBObjectBase& Acontents);
    // Every content of the list with this tag.
    void add(int32_t Atag, const ToglContents& Acontents);
    // The node's own contents, then those of its children in order, all the way down.
    void add(ToglSceneNodeInterface& Ascene);

    // Copies the cell tree below Acell into Ascene: the cell's contents into the node, each
    // sub-cell with data into a hidden child named after the node and the sub-cell's digit.
    static void copyToSceneNode(const TQTContents& Acell, ToglSceneNode& Ascene);
    // The same from this cell, then empty leaves folded away and the bounds made valid.
    void copyToSceneNode(ToglSceneNode& Ascene) const;

    // The quadtree form of a node (same name, tag and id, on the same object registry); the
    // node's contents and those of its children end up in the cells, its child nodes do
    // not carry over. The caller keeps Ascene.
    static std::unique_ptr<ToglSceneNode> convertScene(ToglSceneNodeInterface& Ascene);

private:
    std::vector<ToglContentInterface*> m_contents;
};

} // namespace vx
