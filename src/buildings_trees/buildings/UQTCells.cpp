/*
 * Sorts the contents of a scene into a quadtree by the plan centre of their bounding boxes and
 * builds a new scene from it, with a child node for each quarter that holds anything. Conversion
 * makes a root cell over the scene's box, adds the contents node by node, then copies the cells
 * into scene nodes from the top down. A cell splits only when an item reaches it and finds it too
 * large or too full. The tree keeps plain pointers, so the contents must outlive it.
 */
#include "buildings_trees/buildings/UQTCells.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "core/UDBObject.h"
#include "core/UProcessLogInterface.h"
#include "project/UvxPMObject.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "scene/graph/UoglContentInterface.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglSceneNode.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TQTCell, TObject)
VX_REGISTER_ABSTRACT_CLASS(TQTContents, TQTCell)

namespace {

// The longest side in plan a cell may have without being split; exactly 100 is still allowed. A
// side of 250 is halved twice, to 125 and then 62.5.
constexpr double CELL_SIZE = 100.0;

std::string pointText(const TFloat2d& Apoint) {
    char text[96];
    std::snprintf(text, sizeof text, "%.2f, %.2f", Apoint.x, Apoint.y);
    return text;
}

// How far the point lies from the rectangle; 0 inside, infinite for a point that is not a
// number.
double distanceTo(const TBBox2d& Abox, const TFloat2d& Apoint) {
    const double dx = std::max({Abox.min.x - Apoint.x, 0.0, Apoint.x - Abox.max.x});
    const double dy = std::max({Abox.min.y - Apoint.y, 0.0, Apoint.y - Abox.max.y});
    const double d = std::hypot(dx, dy);
    // Infinity is not less than infinity, so for such a point insert stays with quarter 0.
    return std::isnan(d) ? std::numeric_limits<double>::infinity() : d;
}

} // namespace

// --- TQTCell ---------------------------------------------------------------------------------

TQTCell::TQTCell(const TBBox2d& Aboundbox, int32_t Alevel) : m_level(Alevel), m_boundbox(Aboundbox) {}

TQTCell::~TQTCell() = default;

bool TQTCell::needsSplit() const {
    return m_boundbox.max.x - m_boundbox.min.x > CELL_SIZE || m_boundbox.max.y - m_boundbox.min.y > CELL_SIZE;
}

void TQTCell::split() {
    const double w = (m_boundbox.max.x - m_boundbox.min.x) / 2;
    const double h = (m_boundbox.max.y - m_boundbox.min.y) / 2;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            TBBox2d box;
            box.init(m_boundbox.min.x + i * w, m_boundbox.min.y + j * h, m_boundbox.min.x + (i + 1) * w,
                     m_boundbox.min.y + (j + 1) * h);
            // Bit 0 of the index is the half in x and bit 1 the half in y, so quarter 3 has the
            // higher x and y. The virtual createCell makes the quarters of the derived type.
            m_subs[size_t(i + 2 * j)] = createCell(box, m_level + 1);
        }
    // Set last, as findSub and hasData use all four quarters once this is true.
    m_hasSubs = true;
}

bool TQTCell::hasData() const {
    if (hasItems())
        return true;
    if (!m_hasSubs)
        return false;
    for (const auto& sub : m_subs)
        if (sub->hasData())
            return true;
    return false;
}

// Edges count as inside, so a point on a shared edge goes to the quarter with the lowest index:
// (50, 50) in a cell from 0 to 100 goes to quarter 0. The result is null without quarters, for a
// point outside and for one that is not a number.
TQTCell* TQTCell::findSub(const TFloat2d& Apoint) const {
    if (!m_hasSubs)
        return nullptr;
    for (const auto& sub : m_subs) {
        const TBBox2d& box = sub->m_boundbox;
        if (box.min.x <= Apoint.x && Apoint.x <= box.max.x && box.min.y <= Apoint.y && Apoint.y <= box.max.y)
            return sub.get();
    }
    return nullptr;
}

void TQTCell::insert(const TFloat2d& Apoint, ToglContentInterface* Aitem) {
    TQTCell* cell = this;
    for (;;) {
        if (cell->m_hasSubs) {
            TQTCell* sub = cell->findSub(Apoint);
            if (!sub) {
                // Dropping it would lose a building from the model: the nearest quarter keeps it.
                logProjectLine(PROCESSLOG_WARNING, resourceText(TEXT_QT_OUTSIDE_CELLS, {pointText(Apoint)}));
                sub = cell->m_subs[0].get();
                for (const auto& other : cell->m_subs)
                    if (distanceTo(other->m_boundbox, Apoint) < distanceTo(sub->m_boundbox, Apoint))
                        sub = other.get();
            }
            cell = sub;
            continue;
        }
        if (cell->needsSplit()) {
            // Contents with the same centre stay together however often their cell is split, so
            // this limit is what ends the splitting. A cell at the limit takes the item all the
            // same and warns once.
            if (cell->m_level < MAX_LEVEL) {
                cell->split();
                continue;
            }
            if (!cell->m_depthReported) {
                cell->m_depthReported = true;
                logProjectLine(PROCESSLOG_WARNING, resourceText(TEXT_QT_TOO_DEEP, {pointText(Apoint)}));
            }
        }
        cell->addItem(Aitem);
        return;
    }
}

// --- TQTContents -----------------------------------------------------------------------------

TQTContents::TQTContents(const TBBox2d& Aboundbox, int32_t Alevel) : TQTCell(Aboundbox, Alevel) {}

TQTContents::TQTContents(const TBBox3d& Aboundbox)
    : TQTCell(
          [&] {
              TBBox2d box;
              box.init(Aboundbox.min.x, Aboundbox.min.y, Aboundbox.max.x, Aboundbox.max.y);
              return box;
          }(),
          0) {}

// The count is tested before the new item is added, so a cell can hold MAX_CONTENTS + 1 items
// until the next one arrives.
bool TQTContents::needsSplit() const {
    return TQTCell::needsSplit() || m_contents.size() > MAX_CONTENTS;
}

void TQTContents::split() {
    // The quarters must exist before the items are added again: add starts at this cell, and
    // insert passes an item down only when there are quarters.
    TQTCell::split();
    std::vector<ToglContentInterface*> contents;
    contents.swap(m_contents);
    for (ToglContentInterface* content : contents)
        add(content);
}

std::unique_ptr<TQTCell> TQTContents::createCell(const TBBox2d& Aboundbox, int32_t Alevel) const {
    return std::make_unique<TQTContents>(Aboundbox, Alevel);
}

void TQTContents::addItem(ToglContentInterface* Aitem) {
    m_contents.push_back(Aitem);
}

// An item goes whole into the cell of its centre, even where its box reaches into other cells.
void TQTContents::add(ToglContentInterface* Acontent) {
    const TBBox3d& box = *Acontent->getBoundBox();
    insert(makeFloat2d((box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2), Acontent);
}

void TQTContents::add(const TDBObjectBase& Acontents) {
    for (int32_t i = 1; i <= Acontents.maxind(); ++i)
        if (auto* content = dynamic_cast<ToglContentInterface*>(Acontents.getObject(i)))
            add(content);
}

void TQTContents::add(int32_t Atag, const ToglContents& Acontents) {
    for (int32_t i = 1; i <= Acontents.maxind(); ++i)
        if (ToglContentInterface* content = Acontents.getContent(i); content->tag() == Atag)
            add(content);
}

void TQTContents::add(ToglSceneNodeInterface& Ascene) {
    // A node of another type adds no contents itself, but its children are still visited.
    if (auto* node = dynamic_cast<ToglSceneNode*>(&Ascene))
        add(*node->getNode()->contents());
    for (int32_t i = 1; i <= Ascene.getChildCount(); ++i)
        add(*Ascene.getChild(i));
}

void TQTContents::copyToSceneNode(const TQTContents& Acell, ToglSceneNode& Ascene) {
    ToglContents& target = *Ascene.getNode()->contents();
    for (ToglContentInterface* content : Acell.m_contents)
        target.copyFrom(Ascene.getObjects(), content, true, 0, nullptr);
    if (!Acell.hasSubs())
        return;
    for (int32_t i = 0; i < 4; ++i) {
        const auto& sub = static_cast<const TQTContents&>(*Acell.sub(i));
        if (!sub.hasData())
            continue;
        // The name grows by one digit per level: quarter 1 of quarter 2 of "town" becomes
        // "town21".
        auto child =
            std::make_unique<ToglSceneNode>(Ascene.getObjects(), Ascene.name() + std::to_string(i), 0);
        child->getNode()->setHide(true);
        // Taken before the move, which leaves child empty.
        ToglSceneNode& made = *child;
        Ascene.addChild(std::move(child));
        copyToSceneNode(sub, made);
    }
}

void TQTContents::copyToSceneNode(ToglSceneNode& Ascene) const {
    copyToSceneNode(*this, Ascene);
    Ascene.optimize(0);
    Ascene.validateBound();
}

std::unique_ptr<ToglSceneNode> TQTContents::convertScene(ToglSceneNodeInterface& Ascene) {
    // The root cell is built from this box, so the box has to be brought up to date first.
    Ascene.validateBound();
    TBBox3d box = *Ascene.getBoundBox();
    box.m_state = BBOX_DEFINED;
    TQTContents root(box);
    root.add(Ascene);
    auto node = std::make_unique<ToglSceneNode>(Ascene.getObjects(), Ascene.getName(), Ascene.tag());
    node->setId(Ascene.id());
    root.copyToSceneNode(*node);
    return node;
}

} // namespace vx
