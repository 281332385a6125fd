/*
 * Cuts outlines into the triangle items of objects and removes what lies inside them (mode 0) or
 * outside them (mode 2). Calls run from a scene through its nodes' contents to the single object,
 * where the outlines are closed, the triangles near them are collected and TModellerCut splits and
 * deletes. On the way back the changed object is registered and the bounds are renewed. The worker
 * list is shared scratch space refilled per item, and height errors gather over all cuts of one
 * cutter. Combining also puts pieces of another object into the place that was cut out.
 */
#include "exchange/cut/UModellerCutter.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cstdio>
#include <vector>

#include "core/UDBSort.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrNumbers.h"
#include "core/UTextOutput.h"
#include "exchange/cut/UModellerCut.h"
#include "exchange/cut/UModellerCutOutlineIndex.h"
#include "exchange/cut/UModellerIsleCut.h"
#include "geometry/UDBFloat3d.h"
#include "geometry/UDBOutlines.h"
#include "scene/graph/UoglContentRefObjInterface.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/graph/UoglSceneNodeIterator.h"
#include "scene/objects/UoglObject.h"

namespace vx {

namespace {

constexpr int32_t WORKER_AUTOINC = 2048;
// Heights that differ from the mesh by no more than this are not reported.
constexpr double HEIGHT_ERROR_LIMIT = 0.01;

// The outlines are tested in plan, so the height of the box is dropped.
TFloat2d planMin(const TBBox3d& Abox) {
    return makeFloat2d(Abox.min.x, Abox.min.y);
}

TFloat2d planMax(const TBBox3d& Abox) {
    return makeFloat2d(Abox.max.x, Abox.max.y);
}

// Fills Aworker with the triangles of Atries whose plan box the outlines do not put
// outside; the tests run on every core, the list is filled in ascending order.
void fillWorkerList(const ToglVertices& Avertices, const ToglObjectIndices& Atries,
                    const TModellerCutOutlineIndex& Aindex, TDBSortInt& Aworker) {
    // One byte per triangle, because the parallel loop writes neighbouring entries from different
    // threads; the packed bits of vector<bool> would race.
    std::vector<uint8_t> near(static_cast<size_t>(Atries.maxind() / 3), 0);
    const int32_t* entries = Atries.getItems();
    const ToglVertexData* v = Avertices.getItems();
    tbb::parallel_for(tbb::blocked_range<size_t>(0, near.size(), 2048),
                      [&](const tbb::blocked_range<size_t>& Ar) {
                          for (size_t t = Ar.begin(); t != Ar.end(); ++t) {
                              // Index entries are used as 0-based vertex numbers here, unlike the
                              // 1-based triangle positions put in the worker list.
                              const int32_t* e = entries + t * 3;
                              TFloat2d mn = makeFloat2d(v[e[0]].x, v[e[0]].y), mx = mn;
                              for (int32_t k = 1; k < 3; ++k) {
                                  mn.x = std::min<double>(mn.x, v[e[k]].x);
                                  mn.y = std::min<double>(mn.y, v[e[k]].y);
                                  mx.x = std::max<double>(mx.x, v[e[k]].x);
                                  mx.y = std::max<double>(mx.y, v[e[k]].y);
                              }
                              // Triangles wholly inside an outline are marked as well: no line
                              // splits them, but the deletion has to see them.
                              near[t] = Aindex.checkRect(mn, mx) != RECT_APART;
                          }
                      });
    Aworker.clear();
    // Turns the triangle number into the 1-based position of its first index: triangle 0 gives 1,
    // triangle 2 gives 7.
    for (size_t t = 0; t < near.size(); ++t)
        if (near[t])
            Aworker.add(static_cast<int32_t>(t * 3 + 1));
}

} // namespace

// Builds a list in which open outlines of two or more points are replaced by closed copies. The
// others are borrowed, so Aoutlines and its outlines must outlive this object.
TClosedOutlines::TClosedOutlines(const TDBOutlines& Aoutlines) : m_list(std::make_unique<TDBOutlines>()) {
    // The list must not delete its entries: they belong to the caller or to m_copies.
    m_list->setFree(false);
    for (int32_t i = 1; i <= Aoutlines.maxind(); ++i) {
        TDBOutlineAbstract* outline = Aoutlines.getOutline(i);
        if (!outline)
            continue;
        if (outline->count() >= 2 && !outline->isClosed(OUTLINE_EPS)) {
            // If no outline of this type can be created, the open original goes into the list.
            if (std::unique_ptr<TDBOutlineAbstract> copy =
                    TDBOutlines::createOutlineFromType(outline->className())) {
                copy->assign(*outline);
                copy->setId(outline->id());
                copy->close();
                // The pointer stays valid after the move below, which hands over ownership without
                // moving the outline itself.
                outline = copy.get();
                m_copies.push_back(std::move(copy));
            }
        }
        m_list->add(outline);
    }
}

// Runs before the members are destroyed, so the list lets go of its borrowed pointers while the
// copies still exist.
TClosedOutlines::~TClosedOutlines() {
    m_list->clear();
}

TModellerCutter::TModellerCutter(ToglObjects* Aobjects, int32_t Apriority, int32_t Adeletemode,
                                 double AtinyTriangles)
    : m_objects(Aobjects), m_priority(Apriority), m_deletemode(Adeletemode), m_tinyTriangles(AtinyTriangles),
      m_workerTrees(std::make_unique<TDBSortInt>(WORKER_AUTOINC)) {}

TModellerCutter::~TModellerCutter() = default;

// Switches on the height check of later cuts. A second call keeps the errors found so far.
void TModellerCutter::setEvalErrors() {
    if (!m_errors)
        m_errors = std::make_unique<TDBFloat3d>(WORKER_AUTOINC);
}

// Works on Aobject in place, or with Anew on a new object that the caller then owns. Null means
// there was nothing to do or, with Anew, that no new object remains; Achanged tells these apart
// and is set only when triangles or an item were deleted.
ToglObject* TModellerCutter::cut(ToglObject* Aobject, TDBOutlines* Aoutlines, bool Anew, bool& Achanged) {
    Achanged = false;
    if (!Aobject || !Aoutlines)
        return nullptr;
    const TClosedOutlines closed(*Aoutlines);
    const TModellerCutOutlineIndex index(closed.list());
    // An object apart from all outlines is left alone even in mode 2. Dropping it is up to the
    // caller that holds the contents.
    if (index.checkRect(planMin(Aobject->getBoundBox()), planMax(Aobject->getBoundBox())) == RECT_APART)
        return nullptr;
    std::unique_ptr<ToglObject> created;
    bool nothingKept = true;
    // Runs backwards so that deleting item i does not shift the items still to be visited.
    for (int32_t i = Aobject->maxind(); i >= 1; --i) {
        const ToglObjectData& item = *Aobject->getItemData(i);
        if (item.typ != OGL_FACE_TRIANGLES) {
            nothingKept = false;
            continue;
        }
        fillWorkerList(Aobject->vertices(), *item.indices, index, *m_workerTrees);
        if (!m_workerTrees->hasData()) {
            // In mode 2 an item that no outline reaches lies wholly outside, so it goes without
            // any splitting.
            if (m_deletemode == 2 && !Anew) {
                Aobject->deleteItem(i);
                Achanged = true;
            }
            continue;
        }
        ToglObject* target = Aobject;
        int32_t ind = i;
        if (Anew) {
            if (!created)
                created = std::make_unique<ToglObject>(8);
            // The copy takes vertices one by one: room for all of them at once keeps a
            // large item from being moved again and again.
            created->vertices().checkDimension(created->vertices().maxind() + Aobject->vertices().maxind());
            target = created.get();
            // The worker list was filled from the source item and is used on the copy, so the copy
            // must keep the triangles in the same order.
            ind = created->addObject(*Aobject, i);
        }
        ToglObjectIndices& tries = target->getItemIndices(ind);
        TModellerCut cutter(&target->vertices(), &tries, m_workerTrees.get());
        cutter.setPriority(m_priority);
        cutter.setDeletemode(m_deletemode);
        cutter.setTinyTriangles(m_tinyTriangles);
        // Measured before the lines go in, because splitting with line priority would give the
        // mesh the very heights to be compared. The outlines as passed are used, so points added
        // by closing are not measured.
        if (m_errors)
            cutter.addHeightErrors(*Aoutlines, *m_errors, HEIGHT_ERROR_LIMIT);
        // The lines must become triangle edges first; only then does each triangle lie on one side
        // of an outline and can be kept or deleted as a whole.
        cutter.addLines(closed.list());
        if (cutter.deleteTriangles(&closed.list()))
            Achanged = true;
        // Three indices are one triangle, the least that counts as something left.
        if (tries.maxind() >= 3)
            nothingKept = false;
    }
    ToglObject* result = Aobject;
    if (Anew) {
        // A null result together with Achanged tells the caller that everything was cut away.
        if (nothingKept)
            created.reset();
        result = created.release();
    }
    if (result) {
        result->calcNormals(false, true, 60.0);
        result->optimize();
        result->calcBounding();
    }
    return result;
}

// Cuts the object behind one content and returns true only if something was deleted. Anew needs
// m_objects, since the new object is handed over to it.
bool TModellerCutter::cut(ToglContentInterface* Acontent, TDBOutlines* Aoutlines, bool Anew, bool AreId) {
    auto* content = dynamic_cast<ToglContentRefObjInterface*>(Acontent);
    if (!content || !content->refobj() || (Anew && !m_objects))
        return false;
    ToglObject* object = content->refobj();
    bool changed = false;
    std::unique_ptr<ToglObject> fresh;
    ToglObject* result = cut(object, Aoutlines, Anew, changed);
    // Takes ownership at once, so the early return below frees a copy that was split but lost no
    // triangle. In place, the result is the content's own object and must not be owned here.
    if (Anew)
        fresh.reset(result);
    if (!changed)
        return false;
    if (Anew && !fresh) {
        // Cut away completely: an empty object keeps the first item's look.
        fresh = std::make_unique<ToglObject>(8);
        if (object->maxind() > 0)
            fresh->addAndUse(object->getItemData(1)->typ, object->getItemData(1)->material);
    }
    ToglObject* target = Anew ? fresh.get() : object;
    if (!Anew && m_objects)
        m_objects->beforeUpdate(object);
    // The target gets metadata generated from that of the source object; if none is generated, the
    // target is left as it is.
    if (object->hasMetadata())
        if (std::unique_ptr<ToglMetadataInterface> metadata =
                ToglObjects::createGeneratedMetadata(*object->metadata()))
            target->setMetadata(std::move(metadata));
    if (Anew) {
        // Ownership passes to m_objects, and the content refers to whatever add() returns.
        content->setRefObj(m_objects->add(std::move(fresh)));
    } else if (m_objects) {
        m_objects->updated(object);
    }
    content->calcBound();
    if (AreId)
        content->setReId();
    return true;
}

void TModellerCutter::cut(ToglContents* Acontents, TDBOutlines* Aoutlines, bool Anew, bool AdeleteUntouched,
                          bool AreId) {
    if (!Acontents || !Aoutlines)
        return;
    const TClosedOutlines closed(*Aoutlines);
    // Goes from last to first because contents may be deleted on the way.
    for (int32_t i = Acontents->getContentCount(); i >= 1; --i) {
        ToglContentInterface* content = Acontents->getContent(i);
        // Only contents the cut left unchanged go on to the test below, and only when
        // AdeleteUntouched is set.
        if (!content || cut(content, Aoutlines, Anew, AreId) || !AdeleteUntouched)
            continue;
        const TBBox3d& box = *content->getBoundBox();
        // The centre of the box decides for the whole content. With a crop outline from 0 to 10, a
        // box from 20 to 30 has its centre at 25 and is deleted, while an unchanged content
        // centred at 5 stays.
        const bool inside =
            closed.list().checkPoint((box.min.x + box.max.x) / 2.0, (box.min.y + box.max.y) / 2.0);
        if ((!inside && m_deletemode == 2) || (inside && m_deletemode == 0))
            Acontents->deleteContent(content);
    }
    Acontents->setInvalidBound();
}

std::string TModellerCutter::heightErrorFileName(const std::tm& Atime) {
    char name[64];
    // tm_year counts from 1900 and tm_mon from 0, so a tm_mon of 2 is written as 03. The name
    // stops at minutes: two files written within the same minute get the same name.
    std::snprintf(name, sizeof name, "%04d%02d%02d_%02d%02d_heighterrors.txt", Atime.tm_year + 1900,
                  Atime.tm_mon + 1, Atime.tm_mday, Atime.tm_hour, Atime.tm_min);
    return name;
}

bool TModellerCutter::writeHeightErrors(const std::string& Afilename) const {
    // Without setEvalErrors() there is nothing to write, which counts as success and creates no
    // file.
    if (!m_errors)
        return true;
    TTextOutputFile file(Afilename, DECODING_CODEPAGE, false, false);
    for (int32_t i = 1; i <= m_errors->maxind(); ++i) {
        const TFloat3d& p = *m_errors->getItemData(i);
        file.writeln(floatToStr(p.x) + "\t" + floatToStr(p.y) + "\t" + floatToStr(p.z));
    }
    return file.close();
}

bool TModellerCutter::writeHeightErrors() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return writeHeightErrors(heightErrorFileName(local));
}

// --- class functions ------------------------------------------------------------------------

void TModellerCutter::stamp(ToglObjects* Aobjects, ToglObject*& object_, TDBOutlines* Aoutlines,
                            int32_t Apriority, double AtinyTriangles) {
    TModellerCutter cutter(Aobjects, Apriority, 0, AtinyTriangles);
    bool changed = false;
    ToglObject* result = cutter.cut(object_, Aoutlines, false, changed);
    if (!changed)
        return;
    if (Aobjects) {
        Aobjects->beforeUpdate(object_);
        Aobjects->updated(object_);
    }
    if (!result) {
        delete object_;
        object_ = nullptr;
    }
}

void TModellerCutter::stamp(ToglObjects* Aobjects, ToglContents* Acontents, TDBOutlines* Aoutlines,
                            int32_t Apriority, double AtinyTriangles, bool AreId) {
    // Mode 0 with new objects: other contents that refer to the same object keep it uncut.
    // Untouched contents stay.
    TModellerCutter cutter(Aobjects, Apriority, 0, AtinyTriangles);
    cutter.cut(Acontents, Aoutlines, true, false, AreId);
}

void TModellerCutter::crop(ToglObjects* Aobjects, ToglContents* Acontents, TDBOutlines* Aoutlines,
                           int32_t Apriority, double AtinyTriangles, bool AreId) {
    // Mode 2 also has to remove contents the outlines never reach, hence the flag for deleting
    // untouched ones.
    TModellerCutter cutter(Aobjects, Apriority, 2, AtinyTriangles);
    cutter.cut(Acontents, Aoutlines, true, true, AreId);
}

namespace {

// Calls Avisit for each scene node that has contents and passes over the rest.
template <class Visit>
void visitNodeContents(ToglSceneNodeInterface* Ascene, const Visit& Avisit) {
    ToglSceneNodeIterator it;
    sceneNodeIteratorInit(it, Ascene);
    for (bool more = sceneNodeIteratorFirst(it); more; more = sceneNodeIteratorNext(it)) {
        auto* node = dynamic_cast<ToglSceneNode*>(it.current);
        if (node && node->getNode() && node->getNode()->contents())
            Avisit(*node, node->getNode()->contents());
    }
    sceneNodeIteratorDone(it);
}

// Bounds are only marked invalid per node and worked out once for the whole scene at the end.
template <class Cut>
void forEachNodeContents(ToglSceneNodeInterface* Ascene, const Cut& Acut) {
    visitNodeContents(Ascene, [&](ToglSceneNode& Anode, ToglContents* Acontents) {
        Acut(Acontents);
        Anode.setInvalidBound();
    });
    if (Ascene)
        Ascene->validateBound();
}

} // namespace

void TModellerCutter::stamp(ToglObjects* Aobjects, ToglSceneNodeInterface* Ascene, TDBOutlines* Aoutlines,
                            int32_t Apriority, double AtinyTriangles, bool AreId) {
    forEachNodeContents(Ascene, [&](ToglContents* Acontents) {
        stamp(Aobjects, Acontents, Aoutlines, Apriority, AtinyTriangles, AreId);
    });
}

void TModellerCutter::crop(ToglObjects* Aobjects, ToglSceneNodeInterface* Ascene, TDBOutlines* Aoutlines,
                           int32_t Apriority, double AtinyTriangles, bool AreId) {
    forEachNodeContents(Ascene, [&](ToglContents* Acontents) {
        crop(Aobjects, Acontents, Aoutlines, Apriority, AtinyTriangles, AreId);
    });
}

// Replaces the area inside the outlines with pieces of Aisle. The pieces are cut first, while the
// contents still have their full mesh; then the scene is stamped and each piece is added to its
// content. The pieces are found again by content pointer, which works because stamping swaps the
// objects behind the contents but deletes no content.
void TModellerCutter::combine(ToglObjects* Aobjects, ToglSceneNodeInterface* Ascene, TDBOutlines* Aoutlines,
                              ToglObject* Aisle, int32_t Apriority, double AtinyTriangles, bool AreId) {
    if (!Ascene || !Aoutlines || !Aisle)
        return;
    TDBSortObjectObjectMap pieces(true, 64);
    visitNodeContents(Ascene, [&](ToglSceneNode&, ToglContents* Acontents) {
        TModellerIsleCut::cutIsle(Acontents, Aoutlines, Aisle, pieces);
    });
    for (int32_t i = 1; i <= pieces.maxind(); ++i)
        static_cast<ToglObject*>(pieces.getItemData(i)->data)->optimize();
    // Passes false for AreId: the contents that receive a piece get their new id below, once they
    // are complete.
    stamp(Aobjects, Ascene, Aoutlines, Apriority, AtinyTriangles, false);
    // Contents are looked up node by node, so that the node holding each is known.
    visitNodeContents(Ascene, [&](ToglSceneNode& Anode, ToglContents* Acontents) {
        for (int32_t c = 1; c <= Acontents->getContentCount(); ++c) {
            ToglContentInterface* content = Acontents->getContent(c);
            const int32_t entry = pieces.searchIndex(content);
            if (!pieces.checkIndex(entry))
                continue;
            auto* island = static_cast<ToglObject*>(pieces.getItemData(entry)->data);
            ToglObject* object = ToglContents::getContentObject(content);
            // The pieces go into item 1, which must exist. An object stamped away completely still
            // has one if its source had items, because the content cut gives the empty replacement
            // the first item's type and material.
            if (object && object->maxind() > 0) {
                for (int32_t item = 1; item <= island->maxind(); ++item)
                    object->addMesh(1, island->vertices(), island->getItemIndices(item));
                object->calcBounding();
            }
            content->calcBound();
            if (AreId)
                content->setReId();
            Acontents->setInvalidBound();
            Anode.setInvalidBound();
            pieces.setData(entry, nullptr);
        }
    });
    Ascene->validateBound();
}

} // namespace vx
