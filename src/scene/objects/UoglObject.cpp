/*
 * Implements a mesh object: one vertex table and a list of items, each with a face type, a counted
 * material and a list of vertex entries. Entries count from 0 while vertices and items are
 * numbered from 1, so an entry passed to the vertex table as a number gets 1 added. Adding methods
 * append vertices first and then shift the copied entries by the former vertex count. Geometry
 * edits drop the mesh that tryGetMesh builds on demand, while addMesh and the plain addObject
 * calls leave the bounds to a later calcBounding. Loading reads the vertices before the items,
 * because entries are checked against them.
 */
#include "scene/objects/UoglObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/UDBSort.h"
#include "core/UDataStream.h"
#include "core/UProcessLogInterface.h"
#include "core/UResultCodes.h"
#include "engine/UApplicationStartup.h"
#include "engine/binding/meshes.h"
#include "formats/dgm/UDBDGM.h"
#include "resources/UResource.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "scene/objects/UoglEngineConversions.h"
#include "scene/objects/UoglEngineInterface.h"
#include "scene/objects/UoglImportInterface.h"
#include "scene/objects/UoglInstanzStatic.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObjectAdd.h"
#include "scene/objects/UoglObjectHelper.h"
#include "scene/objects/UoglObjectOutlines.h"
#include "scene/objects/UoglVerticesSort.h"

namespace vx {

VX_REGISTER_CLASS(ToglObject, TDBAbstract)

namespace {

// Loads refuse content of the wrong form with the readers' common code.

// The first character of a stream's version tag orders the versions.
int32_t versionLetter(const TDataStreamInterface& Astream) {
    return static_cast<int32_t>(Astream.version() & 0xFF);
}

bool isTranslucent(float Aalpha) {
    // Fully clear (0) and opaque (1) both count as not translucent, 0.5 does. recolor and
    // retransparency switch blending on only for values in between.
    return 1e-8 < Aalpha && Aalpha + 1e-8 < 1;
}

void logError(const char* Akey, const std::string& Aparameter) {
    if (TProcessLogInterface* log = resourceProcessLog())
        log->addError(resourceText(Akey, {Aparameter}));
}

// Every entry names one of Avertices vertices.
bool namesVerticesOnly(const ToglObjectIndices& Aindices, int32_t Avertices) {
    // Entries count from 0: with 4 vertices, 0 to 3 pass and 4 fails. An empty list passes.
    const int32_t* entries = Aindices.getItems();
    for (int32_t i = 0; i < Aindices.maxind(); ++i)
        if (entries[i] < 0 || entries[i] >= Avertices)
            return false;
    return true;
}

} // namespace

// The item's pointer stands for one counted use, which resetItem gives back. Passing null just
// releases the old material.
void ToglObjectData::setMaterial(ToglMaterial* Amaterial) {
    // The new use first, so that giving an item its own material again never passes 0.
    if (Amaterial)
        Amaterial->use();
    if (material)
        material->unuse();
    material = Amaterial;
}

ToglObject::ToglObject(int32_t Aautoinc)
    : TDBAbstract(sizeof(ToglObjectData), Aautoinc), m_vertices(std::make_unique<ToglVertices>(128)) {
    m_boundbox.zero();
}

// The delegated constructor leaves an empty object, so addObject works with offset 0 and the
// result holds just the transformed copy. Adding does not touch the bounds, hence the explicit
// calcBounding.
ToglObject::ToglObject(const ToglObject& Aobject, const TMatrix& Amatrix, int32_t Aautoinc)
    : ToglObject(Aautoinc) {
    addObject(Aobject, Amatrix);
    calcBounding();
}

ToglObject::~ToglObject() {
    // Emptied here and not left to the base destructor: by then virtual calls no longer reach this
    // class's resetItem, which releases materials and lists.
    reset();
    if (ToglEngineInterface* engine = getOglEngine())
        engine->event_deleteObjects(this);
    m_metadata.reset();
    m_vertices.reset();
}

// Clears geometry and bounds but keeps the metadata and the tag, so meshOptimize can empty and
// refill an object without losing them.
void ToglObject::reset() {
    releaseMesh();
    m_vertices->reset();
    m_boundsphere.zero();
    m_boundbox.zero();
    TDBAbstract::reset();
}

// Gives back what an item owns: one use of its material and its index list. The pointers are
// cleared, so a second call on the same item does nothing.
void ToglObject::resetItem(void* Aitem) {
    auto* item = static_cast<ToglObjectData*>(Aitem);
    if (item->material)
        item->material->unuse();
    delete item->indices;
    item->material = nullptr;
    item->indices = nullptr;
}

void ToglObject::assign(const TDBAbstract& Asource) {
    // A source of another class ends here with std::bad_cast, before this object is cleared.
    // Assigning an object to itself must return early, as reset would empty the source.
    const auto& source = dynamic_cast<const ToglObject&>(Asource);
    if (&source == this)
        return;
    // Items already here would otherwise be overwritten without releasing their
    // materials and lists.
    reset();
    m_vertices->assign(*source.m_vertices);
    checkDimension(source.maxind());
    // One new item per source item, without joining equal ones, so that the copy keeps the item
    // numbers. Each index list is copied; the material is shared and gets one more use.
    for (int32_t i = 1; i <= source.maxind(); ++i) {
        const ToglObjectData& item = *source.getItemData(i);
        getItemIndices(addAndUse(item.typ, item.material)).assign(*item.indices);
    }
    m_boundsphere = source.m_boundsphere;
    m_boundbox = source.m_boundbox;
    m_metadata = source.m_metadata ? source.m_metadata->clone() : nullptr;
}

std::unique_ptr<ToglObject> ToglObject::clone() const {
    auto copy = std::make_unique<ToglObject>(8);
    copy->assign(*this);
    return copy;
}

void ToglObject::dump() const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        const ToglObjectData& item = *getItemData(i);
        const std::string material = item.material ? item.material->getInfo() : std::string();
        std::printf("%d: %d m: %s\n", i, item.indices->maxind(), material.c_str());
    }
}

// Materials are compared by id, which is also asked for null, so items without a material can be
// looked up too. The result is the item's number from 1, or 0 for none; of several matches the
// first wins.
int32_t ToglObject::searchItem(int32_t Afacetype, const ToglMaterial* Amaterial) const {
    const int32_t mid = ToglMaterial::getMaterialId(Amaterial);
    const ToglObjectData* items = getItems();
    for (int32_t i = 0; i < maxind(); ++i)
        if (items[i].typ == Afacetype && ToglMaterial::getMaterialId(items[i].material) == mid)
            return i + 1;
    return 0;
}

// Takes over a use that the caller has already counted; addAndUse is the variant that counts it.
int32_t ToglObject::newItem(int32_t Afacetype, ToglMaterial* Amaterial) {
    auto indices = std::make_unique<ToglObjectIndices>(64);
    const ToglObjectData item{Afacetype, Amaterial, indices.get()};
    const int32_t ind = addItem(&item);
    // Let go only after addItem has stored the pointer, so an exception while the item list grows
    // still frees the index list.
    indices.release();
    releaseMesh();
    return ind;
}

int32_t ToglObject::addAndUse(int32_t Afacetype, ToglMaterial* Amaterial) {
    if (Amaterial)
        Amaterial->use();
    return newItem(Afacetype, Amaterial);
}

int32_t ToglObject::addTypedAndUse(int32_t Afacetype, ToglMaterial* Amaterial) {
    const int32_t found = searchItem(Afacetype, Amaterial);
    // A found item already holds its use. Counting another would leave the material in use after
    // the item is gone.
    return found > 0 ? found : addAndUse(Afacetype, Amaterial);
}

// The argument picks the kind of count: 0 gives 1, 1 the vertices, 2 the lines, 3 the triangles
// and 4 the entries of all items. With a line item of 4 entries and a triangle item of 6, the
// answers for 2, 3 and 4 are 2, 2 and 10. Other values give 0.
int32_t ToglObject::getCount(int32_t Acount) const {
    if (Acount == 0)
        return 1;
    if (Acount == 1)
        return m_vertices->maxind();
    int32_t count = 0;
    const ToglObjectData* items = getItems();
    for (int32_t i = 0; i < maxind(); ++i) {
        const int32_t entries = items[i].indices->maxind();
        if (Acount == 2 && items[i].typ == OGL_FACE_LINES)
            count += entries / 2;
        else if (Acount == 3 && items[i].typ == OGL_FACE_TRIANGLES)
            count += entries / 3;
        else if (Acount == 4)
            count += entries;
    }
    return count;
}

std::unique_ptr<ToglObjectIndices> ToglObject::getCombinedIndices() const {
    auto combined = std::make_unique<ToglObjectIndices>(64);
    // Line entries are counted too, so this is an upper bound. The lists are joined with offset 0,
    // since all items share one vertex table.
    combined->checkDimension(getCount(4));
    const ToglObjectData* items = getItems();
    for (int32_t i = 0; i < maxind(); ++i)
        if (items[i].typ == OGL_FACE_TRIANGLES)
            combined->add(*items[i].indices, 0);
    return combined;
}

std::unique_ptr<TDBSortInt> ToglObject::getVertexEdgeIndices(int32_t Aind) const {
    std::unique_ptr<TDBSortInt> knots;
    const ToglObjectData* items = getItems();
    for (int32_t i = 0; i < maxind(); ++i) {
        if (items[i].typ == OGL_FACE_LINES)
            items[i].indices->getVertexEdgeIndicesLine(Aind, knots);
        else if (items[i].typ == OGL_FACE_TRIANGLES)
            items[i].indices->getVertexEdgeIndicesTriangle(Aind, knots);
    }
    return knots;
}

bool ToglObject::hasMaterial(const ToglMaterial* Amaterial) const {
    const int32_t mid = ToglMaterial::getMaterialId(Amaterial);
    const ToglObjectData* items = getItems();
    for (int32_t i = 0; i < maxind(); ++i)
        if (ToglMaterial::getMaterialId(items[i].material) == mid)
            return true;
    return false;
}

void ToglObject::getMaterialsTo(TDBSortInt& mids) const {
    const ToglObjectData* items = getItems();
    for (int32_t i = 0; i < maxind(); ++i)
        mids.add(ToglMaterial::getMaterialId(items[i].material));
}

int32_t ToglObject::getDefaultColor() const {
    if (maxind() == 1 && getItemData(1)->material)
        return getItemData(1)->material->color().geti(true);
    return 0xFFFFFF;
}

// Tells whether Acount copies of Aobject fit into the items they would join. An item without a
// match would start a new one and is not limited here. The product is taken in 64 bits: 1000
// copies of 3,000,000 entries are 3,000,000,000, above the int32_t limit of 2,147,483,647.
bool ToglObject::hasCapacity(const ToglObject& Aobject, int32_t Acount) const {
    const ToglObjectData* items = Aobject.getItems();
    for (int32_t i = 0; i < Aobject.maxind(); ++i) {
        const int32_t match = searchItem(items[i].typ, items[i].material);
        if (match == 0)
            continue;
        const int64_t total =
            static_cast<int64_t>(Acount) * items[i].indices->maxind() + getItemData(match)->indices->maxind();
        if (total > OGL_ITEM_CAPACITY)
            return false;
    }
    return true;
}

void ToglObject::calcBounding() {
    TFloat3d min;
    TFloat3d max;
    m_vertices->getMinMax(min, max);
    m_boundbox.init(min, max);
    m_boundsphere.init(m_boundbox);
}

TBBox3d ToglObject::getBoundBox(int32_t Aind) const {
    TBBox3d box;
    box.zero();
    const ToglObjectIndices& indices = getItemIndices(Aind);
    const ToglVertexData* vertices = m_vertices->getItems();
    const int32_t* entries = indices.getItems();
    for (int32_t i = 0; i < indices.maxind(); ++i) {
        const TFloat3d p = vertices[entries[i]].getVertex3d();
        // The first point replaces the zero box; adding it instead would pull the origin in. An
        // item without entries returns the zero box.
        if (i == 0)
            box.init(p);
        else
            box.add(p);
    }
    return box;
}

std::string ToglObject::tryGetCaption() const {
    return m_metadata ? m_metadata->getString() : std::string();
}

std::string ToglObject::tryGetCaption(const std::string& Adefault) const {
    std::string caption = tryGetCaption();
    return caption.empty() ? Adefault : caption;
}

void ToglObject::setExportAllowed(bool Aenable) {
    if (Aenable)
        m_tag |= OGL_TAG_EXPORT;
    else
        m_tag &= ~OGL_TAG_EXPORT;
}

template <class Make>
void ToglObject::rematerial(const Make& Amake) {
    for (int32_t i = 1; i <= maxind(); ++i) {
        ToglObjectData& item = *getItemData(i);
        // An item without a material counts as one with default values, so it gets a material from
        // Amake too.
        const ToglMaterialValues old = item.material ? item.material->values() : ToglMaterialValues{};
        item.setMaterial(Amake(old));
    }
}

void ToglObject::recolor(const ToglColor& Acolor, bool AuseTexture) {
    rematerial([&](const ToglMaterialValues& Aold) {
        ToglTexture* texture = AuseTexture ? Aold.texture : nullptr;
        // A translucent colour brings the blend flag and the alpha mode with it. With an alpha of
        // 0 or 1 the old flags and mode stay.
        if (isTranslucent(Acolor.a))
            return oglMaterials->add(texture, Acolor, Aold.flags | MATERIAL_BLEND, MATERIAL_BLEND_ALPHA,
                                     Aold.linewidth);
        return oglMaterials->add(texture, Acolor, Aold.flags, Aold.blendmode, Aold.linewidth);
    });
}

void ToglObject::retransparency(double Aalpha) {
    rematerial([&](const ToglMaterialValues& Aold) {
        ToglColor color = Aold.color;
        // The factor applies to the present alpha, so calls build on each other: 0.8 with factor
        // 0.5 gives 0.4, and a second call 0.2.
        color.a = static_cast<float>(Aold.color.a * Aalpha);
        if (isTranslucent(color.a))
            return oglMaterials->add(Aold.texture, color, Aold.flags | MATERIAL_BLEND, MATERIAL_BLEND_ALPHA,
                                     Aold.linewidth);
        return oglMaterials->add(Aold.texture, color, Aold.flags, Aold.blendmode, Aold.linewidth);
    });
}

void ToglObject::addMesh(int32_t Aind, const ToglVertices& Avertices, const ToglObjectIndices& Aindizes) {
    // The vertex count before the append is the shift for the entries: with 4 vertices present,
    // entry 0 becomes 4. Taken later, it would include the new vertices.
    const int32_t offset = m_vertices->maxind();
    m_vertices->addItems(Avertices.getDataPtr(), Avertices.maxind());
    getItemIndices(Aind).add(Aindizes, offset);
    releaseMesh();
}

void ToglObject::addItemsOf(const ToglObject& Aobject, int32_t Aoffset) {
    // Counted first: Aobject may be this object, which grows below.
    const int32_t count = Aobject.maxind();
    for (int32_t i = 1; i <= count; ++i) {
        // A copy of the record, since adding an item can move the list that getItemData points
        // into when Aobject is this object.
        const ToglObjectData source = *Aobject.getItemData(i);
        ToglObjectIndices& target = getItemIndices(addTypedAndUse(source.typ, source.material));
        // Room is made before the copy, as source and target can be the same list when an object
        // is added to itself.
        target.checkIncDimension(source.indices->maxind());
        target.add(*source.indices, Aoffset);
    }
}

void ToglObject::addObject(const ToglObject& Aobject) {
    const int32_t offset = m_vertices->maxind();
    m_vertices->addItems(Aobject.m_vertices->getDataPtr(), Aobject.m_vertices->maxind());
    addItemsOf(Aobject, offset);
    releaseMesh();
}

void ToglObject::addObject(const ToglObject& Aobject, const TMatrix& Amatrix) {
    const int32_t offset = m_vertices->maxind();
    m_vertices->add(*Aobject.m_vertices, Amatrix);
    addItemsOf(Aobject, offset);
    releaseMesh();
}

int32_t ToglObject::addObject(const ToglObject& Aobject, int32_t Aind) {
    const ToglObjectData source = *Aobject.getItemData(Aind);
    const int32_t group = source.typ == OGL_FACE_LINES ? 2 : source.typ == OGL_FACE_TRIANGLES ? 3 : 0;
    if (group == 0)
        return 0;
    // The map carries source vertices over as they are asked for, so those this item does not use
    // stay out of the target. It takes numbers from 1, hence the + 1 on each entry.
    ToglVerticesMap map(Aobject.m_vertices.get(), m_vertices.get());
    const int32_t item = addAndUse(source.typ, source.material);
    ToglObjectIndices& target = getItemIndices(item);
    const int32_t* entries = source.indices->getItems();
    const int32_t whole = source.indices->maxind() / group * group;
    target.checkIncDimension(whole);
    // The corners are mapped in order, so that new vertices follow the entries.
    for (int32_t k = 0; k < whole; k += group) {
        // Separate statements fix the order: as arguments of one call, the corners could be mapped
        // in any order the compiler likes.
        const int32_t a = map.getIndex(entries[k] + 1);
        const int32_t b = map.getIndex(entries[k + 1] + 1);
        if (group == 2)
            target.addLine(a, b);
        else
            target.addTriangle(true, a, b, map.getIndex(entries[k + 2] + 1));
    }
    releaseMesh();
    return item;
}

void ToglObject::addObject(const ToglObject& Aobject, const ToglInstanzStatic& Ainstances) {
    addObject(Aobject, Ainstances, 1, Ainstances.maxind());
}

void ToglObject::addObject(const ToglObject& Aobject, const ToglInstanzStatic& Ainstances, int32_t Astart,
                           int32_t Aend) {
    // Collected first, so that the room needed is known, and a call without a visible instance
    // returns before an item is added or the mesh dropped.
    std::vector<int32_t> visible;
    for (int32_t i = Astart; i <= Aend; ++i)
        if (Ainstances.isVisibleInd(i))
            visible.push_back(i);
    if (visible.empty())
        return;
    const int32_t offset = m_vertices->maxind();
    const int32_t count = Aobject.m_vertices->maxind();
    const auto copies = static_cast<int32_t>(visible.size());
    m_vertices->checkIncDimension(copies * count);
    for (const int32_t i : visible)
        m_vertices->add(*Aobject.m_vertices, Ainstances.getItemData(i)->m_matrix);
    const int32_t items = Aobject.maxind();
    for (int32_t i = 1; i <= items; ++i) {
        const ToglObjectData source = *Aobject.getItemData(i);
        // Each source item gets a new item here, even if one of equal type and material exists,
        // unlike in addItemsOf.
        ToglObjectIndices& target = getItemIndices(addAndUse(source.typ, source.material));
        target.checkIncDimension(copies * source.indices->maxind());
        // The vertex copies lie one after another in the order of visible, so each starts at
        // offset + copy * count. With 10 vertices present and 4 per copy, that is 10, 14 and 18.
        for (int32_t copy = 0; copy < copies; ++copy)
            target.add(*source.indices, offset + copy * count);
    }
    releaseMesh();
}

void ToglObject::addObject(const ToglObject& Aobject, const TBBox3d& Aboundbox) {
    ToglObjectAdd(&Aobject, this, Aboundbox).add(true);
}

void ToglObject::addObject(const ToglObject& Aobject, const TMatrix& Amatrix, const TBBox3d& Aboundbox) {
    ToglObjectAdd(&Aobject, this, Aboundbox).add(Amatrix, true);
}

void ToglObject::addObject(const ToglObject& Aobject, const ToglInstanzStatic& Ainstances,
                           const TBBox3d& Aboundbox) {
    ToglObjectAdd adder(&Aobject, this, Aboundbox);
    for (int32_t i = 1; i <= Ainstances.maxind(); ++i)
        if (Ainstances.isVisibleInd(i))
            adder.add(Ainstances.getItemData(i)->m_matrix, false);
}

void ToglObject::addToOutlines(TDBOutlines& outlines, TDBOutlineClass AoutlineClass) const {
    addFusedOutlines(*this, outlines, AoutlineClass);
}

void ToglObject::addToOutlines(const TMatrix& Amatrix, TDBOutlines& outlines,
                               TDBOutlineClass AoutlineClass) const {
    addFusedOutlinesTransformed(*this, Amatrix, outlines, AoutlineClass);
}

void ToglObject::addToLines(TDBOutlines& outlines, TDBOutlineClass AoutlineClass) const {
    addLineOutlines(*this, outlines, AoutlineClass);
}

void ToglObject::addToLines(const TMatrix& Amatrix, TDBOutlines& outlines,
                            TDBOutlineClass AoutlineClass) const {
    addLineOutlinesTransformed(*this, Amatrix, outlines, AoutlineClass);
}

double ToglObject::getCoverage() const {
    return getFusedCoverage(*this);
}

double ToglObject::getCoverage(const TMatrix& Amatrix) const {
    return getFusedCoverageTransformed(*this, Amatrix);
}

double ToglObject::getArea() const {
    return getFusedArea(*this);
}

double ToglObject::getArea(const TMatrix& Amatrix) const {
    return getFusedAreaTransformed(*this, Amatrix);
}

void ToglObject::deleteVertexIndex(int32_t Aind) {
    ToglObjectData* items = getItems();
    for (int32_t i = 0; i < maxind(); ++i) {
        // The lists are adapted while the vertex is still in the table. deleteItem then closes the
        // gap, so entries and table agree only after both steps.
        if (items[i].typ == OGL_FACE_LINES)
            items[i].indices->deleteVertexIndexLine(Aind);
        else if (items[i].typ == OGL_FACE_TRIANGLES)
            items[i].indices->deleteVertexIndexTriangle(Aind);
    }
    m_vertices->deleteItem(Aind);
    releaseMesh();
}

// --- geometry --------------------------------------------------------------------------

namespace {

// The unit normal of the triangle at Acorners (stored entries), or the short vector as it
// came out for a triangle without area.
TFloat3d faceNormal(const ToglVertexData* Avertices, const int32_t* Acorners) {
    return getTriangleNormal3d(Avertices[Acorners[0]].getVertex3d(), Avertices[Acorners[1]].getVertex3d(),
                               Avertices[Acorners[2]].getVertex3d());
}

// Calls Aaction with the index list of every triangle item.
template <class Object, class Action>
void forTriangleItems(Object& Aobject, const Action& Aaction) {
    // The item pointer is taken once, so Aaction must not add or remove items. Changing the index
    // lists themselves is allowed.
    auto* items = Aobject.getItems();
    for (int32_t i = 0; i < Aobject.maxind(); ++i)
        if (items[i].typ == OGL_FACE_TRIANGLES)
            Aaction(*items[i].indices);
}

// Calls Aaction with the first stored entry of every whole triangle of the list.
template <class Action>
void forTriangles(const ToglObjectIndices& Aindices, const Action& Aaction) {
    const int32_t* entries = Aindices.getItems();
    const int32_t whole = Aindices.maxind() / 3 * 3;
    for (int32_t t = 0; t < whole; t += 3)
        Aaction(entries + t);
}

// Adds, to each vertex of the item, the faces around its place that lie within the angle
// (cosine Acos, either orientation) of the vertex's first face, each face once. Alocal
// has an entry of -1 per vertex of the mesh and is left that way.
void smoothItem(ToglVertices& Avertices, const ToglObjectIndices& Aindices, double Acos, double Asign,
                std::vector<int32_t>& Alocal) {
    const ToglVertexData* data = Avertices.getItems();
    std::vector<TFloat3d> faces;
    faces.reserve(Aindices.maxind() / 3);
    // The item's vertices (numbers from 1) by local number, and each one's faces in
    // triangle order, so that the first is the vertex's first face: counted in one pass
    // over the triangles, placed in a second.
    std::vector<int32_t> vertices;
    std::vector<int32_t> faceOf; // per triangle, -1 for one without area
    faceOf.reserve(Aindices.maxind() / 3);
    // Ends up as running totals: the faces of local vertex v lie in facesOf from start[v] up to,
    // but not including, start[v + 1]. For triangles 0,1,2 and 2,1,3 the counts are 1, 2, 2, 1 and
    // the starts become 0, 1, 3, 5, 6.
    std::vector<int32_t> start(1, 0);
    forTriangles(Aindices, [&](const int32_t* Acorners) {
        const TFloat3d n = faceNormal(data, Acorners);
        if (n.isZero()) {
            faceOf.push_back(-1);
            return;
        }
        faceOf.push_back(static_cast<int32_t>(faces.size()));
        faces.push_back(n);
        for (int k = 0; k < 3; ++k) {
            int32_t& local = Alocal[Acorners[k]];
            if (local < 0) {
                local = static_cast<int32_t>(vertices.size());
                vertices.push_back(Acorners[k] + 1);
                start.push_back(0);
            }
            ++start[local + 1];
        }
    });
    for (size_t v = 1; v < start.size(); ++v)
        start[v] += start[v - 1];
    std::vector<int32_t> facesOf(static_cast<size_t>(start.back()));
    // A moving copy of the starts: each face goes to its vertex's next free place, while start
    // itself stays intact for the reads below.
    std::vector<int32_t> fill(start.begin(), start.end() - 1);
    size_t triangle = 0;
    forTriangles(Aindices, [&](const int32_t* Acorners) {
        const int32_t face = faceOf[triangle++];
        if (face >= 0)
            for (int k = 0; k < 3; ++k)
                facesOf[fill[Alocal[Acorners[k]]]++] = face;
    });

    // Only vertices of this item that have a face go in, so each neighbour found below has a valid
    // local number and smoothing does not cross into other items.
    ToglVerticesSortHash places(&Avertices);
    places.setDimension(static_cast<int32_t>(vertices.size()));
    for (const int32_t vertex : vertices)
        places.add(vertex);
    places.finish();
    TVerticesSortIterator around(&places);

    // The vertex that last considered each face, so that a vertex takes every face once.
    std::vector<int32_t> takenBy(faces.size(), 0);
    for (const int32_t vertex : vertices) {
        const int32_t firstFace = facesOf[start[Alocal[vertex - 1]]];
        const TFloat3d first = faces[firstFace];
        // Marked without being added, as calcNormals has already counted this face at the vertex.
        // A 0 in takenBy means no vertex yet, since numbers start at 1.
        takenBy[firstFace] = vertex;
        for (bool more = around.setFirst(vertex); more; more = around.getNext()) {
            const int32_t other = Alocal[around.vertexInd() - 1];
            for (int32_t k = start[other]; k < start[other + 1]; ++k) {
                const int32_t face = facesOf[k];
                if (takenBy[face] == vertex)
                    continue;
                takenBy[face] = vertex;
                // Both normals have unit length, so the product is the cosine of their angle. With
                // 60 degrees Acos is 0.5: faces 45 degrees apart (0.707) join, faces at right
                // angles (0) do not.
                if (std::fabs(getDotProduct3d(first, faces[face])) >= Acos) {
                    TFloat3d n;
                    scale3d(faces[face], Asign, n);
                    Avertices.setNormal(vertex, n, true);
                }
            }
        }
    }
    // Only the touched entries are restored, which keeps the cost tied to the item and not to the
    // whole mesh.
    for (const int32_t vertex : vertices)
        Alocal[vertex - 1] = -1;
}

// Sorts the plain records of a map with distinct keys by key.
void sortByKey(TDBSortIntIntMap& Amap) {
    auto* first = static_cast<TDBSortIntIntMapData*>(Amap.getDataPtr());
    std::sort(first, first + Amap.maxind(),
              [](const TDBSortIntIntMapData& Aa, const TDBSortIntIntMapData& Ab) { return Aa.id < Ab.id; });
    Amap.setManualsort(false);
}

// Merges every vertex into the first one equal to it (position, normal and texture
// coordinates), renumbering every item.
void weldDuplicates(ToglObject& Aobject) {
    ToglVertices& vertices = Aobject.vertices();
    const int32_t count = vertices.maxind();
    ToglVerticesSortActive sort(&vertices);
    sort.setDimension(count);
    for (int32_t v = 1; v <= count; ++v)
        sort.add(v);
    sort.finish();
    std::unique_ptr<ToglVerticesSortIteratorNT> equal = sort.getIteratorNT();
    // duplicate -> the vertex it merges into
    TDBSortIntIntMap duplicates(1024);
    duplicates.setManualsort(true);
    duplicates.checkDimension(count / 3 * 2);
    for (int32_t v = 1; v <= count; ++v) {
        // Vertices run upwards, so the first of each equal group is kept. A merged vertex is
        // inactive and never becomes a target itself, so a target is a vertex that stays.
        if (!sort.getActive(v))
            continue;
        for (bool more = equal->setFirst(v); more; more = equal->getNext()) {
            const int32_t g = equal->vertexInd();
            if (g == v || !sort.getActive(g))
                continue;
            duplicates.add(g, v);
            sort.setActive(g, false);
        }
    }
    if (!duplicates.hasData())
        return;
    sortByKey(duplicates);

    // The vertices stay in order, without the duplicates, in one pass: removing them one
    // by one would move the rest of the array once per duplicate.
    auto* entries = static_cast<TDBSortIntIntMapData*>(duplicates.getDataPtr());
    const int32_t removed = duplicates.maxind();
    ToglVertexData* data = vertices.getItems();
    int32_t kept = 0;
    for (int32_t v = 1, next = 0; v <= count; ++v) {
        // Both sequences ascend, so a look at the next removed number is enough. kept never passes
        // v - 1, so no vertex is overwritten before it is read.
        if (next < removed && entries[next].id == v)
            ++next;
        else
            data[kept++] = data[v - 1];
    }
    vertices.deleteItems(kept + 1, count);

    // Kept vertices move down by the removed ones below them; then all numbers 0-based as
    // the index lists store them.
    for (int32_t i = 0; i < removed; ++i) {
        // With 2 merged into 1 and 4 into 3, target 3 has one removed vertex below it and becomes
        // 3 - 1 - 1 = 1, counted from 0.
        const int32_t target = entries[i].data;
        const auto below =
            std::lower_bound(entries, entries + removed, target,
                             [](const TDBSortIntIntMapData& Ae, int32_t Av) { return Ae.id < Av; });
        entries[i].data = target - static_cast<int32_t>(below - entries) - 1;
        // Lowering ids inside the loop does not disturb the later searches: a target is a kept
        // vertex, so it equals no removed id, and an id less one stays on the same side of it.
        entries[i].id -= 1;
    }
    ToglObjectData* items = Aobject.getItems();
    for (int32_t i = 0; i < Aobject.maxind(); ++i)
        items[i].indices->checkDeleteIndex(duplicates);
}

// Drops the vertices that no item refers to and renumbers the entries.
void deleteUnusedVertices(ToglObject& Aobject) {
    ToglVertices& vertices = Aobject.vertices();
    const int32_t count = vertices.maxind();
    // -1 marks an unused vertex, 0 a used one until the second pass puts its new number there.
    // With entries 0, 2 and 3 of 4 vertices the table becomes 0, -1, 1, 2. Entries must lie within
    // the vertices, as they serve as subscripts unchecked.
    std::vector<int32_t> renumbered(count, -1);
    ToglObjectData* items = Aobject.getItems();
    for (int32_t i = 0; i < Aobject.maxind(); ++i) {
        const int32_t* entries = items[i].indices->getItems();
        for (int32_t k = 0; k < items[i].indices->maxind(); ++k)
            renumbered[entries[k]] = 0;
    }
    ToglVertexData* data = vertices.getItems();
    int32_t kept = 0;
    for (int32_t v = 0; v < count; ++v) {
        if (renumbered[v] < 0)
            continue;
        renumbered[v] = kept;
        data[kept++] = data[v];
    }
    if (kept == count)
        return;
    vertices.deleteItems(kept + 1, count);
    for (int32_t i = 0; i < Aobject.maxind(); ++i) {
        ToglObjectIndices& indices = *items[i].indices;
        int32_t* entries = indices.getItems();
        for (int32_t k = 0; k < indices.maxind(); ++k)
            entries[k] = renumbered[entries[k]];
        indices.setChanged();
    }
}

} // namespace

// Gives each vertex of a triangle the normalized sum of face normals. These have unit length, so a
// small face weighs as much as a large one. In extended mode faces of other vertices at the same
// place join in, if they lie within Aalpha degrees. Vertices that no triangle item names keep
// their normals.
void ToglObject::calcNormals(bool AnormalNegation, bool AextendedMode, double Aalpha) {
    if (!m_vertices->hasData())
        return;
    ToglVertices& vertices = *m_vertices;
    const double sign = AnormalNegation ? -1.0 : 1.0;
    std::vector<char> used(vertices.maxind(), 0);
    forTriangleItems(*this, [&](const ToglObjectIndices& Aindices) {
        const int32_t* entries = Aindices.getItems();
        for (int32_t k = 0; k < Aindices.maxind(); ++k) {
            used[entries[k]] = 1;
            // Cleared for all items before a face is added: items can share vertices, and clearing
            // item by item would wipe sums already begun.
            vertices.setNormal(entries[k] + 1, 0.0, 0.0, 0.0, false);
        }
    });
    const ToglVertexData* data = vertices.getItems();
    forTriangleItems(*this, [&](const ToglObjectIndices& Aindices) {
        forTriangles(Aindices, [&](const int32_t* Acorners) {
            TFloat3d n = faceNormal(data, Acorners);
            scale3d(n, sign, n);
            for (int k = 0; k < 3; ++k)
                vertices.setNormal(Acorners[k] + 1, n, true);
        });
    });
    if (AextendedMode) {
        // 60 degrees give 0.5. Above 90 the cosine is negative, and every face at the place passes
        // the test in smoothItem.
        const double cosine = std::cos(Aalpha * M_PI / 180.0);
        std::vector<int32_t> local(vertices.maxind(), -1);
        forTriangleItems(*this, [&](const ToglObjectIndices& Aindices) {
            smoothItem(vertices, Aindices, cosine, sign, local);
        });
    }
    // Only now, since a sum scaled to length 1 too early would give faces added later a different
    // weight.
    for (int32_t v = 0; v < vertices.maxind(); ++v)
        if (used[v])
            vertices.normalize(v + 1);
    releaseMesh();
}

bool ToglObject::writeToDGM(TDBDGM& Adgm, const TMatrix* Amatrix) const {
    // The distinct vertices of one item in ascending order; reused for every item.
    std::vector<int32_t> distinct;
    forTriangleItems(*this, [&](const ToglObjectIndices& Aindices) {
        const int32_t* entries = Aindices.getItems();
        const int32_t whole = Aindices.maxind() / 3 * 3;
        distinct.assign(entries, entries + whole);
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        std::unique_ptr<TDBDGMMesh> mesh = TDBDGM::createMesh(DGM_MESH_TRIANGLES);
        TDBDGMVertices& table = Adgm.vertices();
        // Ids continue after the vertices already in the table. With 10 present and a triangle 7,
        // 2, 5, distinct is 2, 5, 7 with ids 11, 12, 13, and the corners become 13, 11, 12. A
        // vertex shared by two items is written for each.
        const int32_t base = table.maxind();
        table.checkDimension(base + static_cast<int32_t>(distinct.size()));
        for (size_t i = 0; i < distinct.size(); ++i) {
            TFloat3d position;
            if (Amatrix)
                m_vertices->getVertex(distinct[i] + 1, *Amatrix, position);
            else
                m_vertices->getVertex(distinct[i] + 1, position);
            table.add(base + static_cast<int32_t>(i) + 1, position);
        }
        const auto idOf = [&](int32_t Aentry) {
            return base + 1 +
                   static_cast<int32_t>(std::lower_bound(distinct.begin(), distinct.end(), Aentry) -
                                        distinct.begin());
        };
        mesh->checkDimension(whole);
        forTriangles(Aindices, [&](const int32_t* Acorners) {
            mesh->add(idOf(Acorners[0]), idOf(Acorners[1]), idOf(Acorners[2]));
        });
        // An item without a whole triangle leaves no empty mesh behind.
        Adgm.addMeshIfFilled(std::move(mesh));
    });
    return true;
}

void ToglObject::negation() {
    forTriangleItems(*this, [](ToglObjectIndices& Aindices) {
        int32_t* entries = Aindices.getItems();
        const int32_t whole = Aindices.maxind() / 3 * 3;
        // Exchanging the first and third corner reverses the winding: 1, 2, 3 becomes 3, 2, 1. The
        // vertex normals are turned below, so that both keep describing the same side.
        for (int32_t t = 0; t < whole; t += 3)
            std::swap(entries[t], entries[t + 2]);
        Aindices.setChanged();
    });
    m_vertices->invertNormals();
    releaseMesh();
}

void ToglObject::optimize() {
    if (!m_vertices->hasData())
        return;
    // Welding comes first: an unused vertex can be the first of its equals and take over their
    // entries. Only afterwards is it clear which vertices no item needs.
    weldDuplicates(*this);
    deleteUnusedVertices(*this);
    releaseMesh();
}

void ToglObject::meshOptimize(double Adeviation) {
    if (!m_vertices->hasData())
        return;
    // The items are replaced by what comes back from triangle meshes, so an object with another
    // face type is left as it is.
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getItemData(i)->typ != OGL_FACE_TRIANGLES)
            return;
    std::vector<std::unique_ptr<ToglObject>> simplified;
    for (int32_t i = 1; i <= maxind(); ++i) {
        const ToglObjectData& item = *getItemData(i);
        std::unique_ptr<TMesh> mesh = createMesh(*this, *item.indices);
        mesh->Optimize(Adeviation);
        // A mesh simplified away to nothing leaves nothing of its item.
        if (std::unique_ptr<ToglObject> object = meshToObject(*mesh, item.material, false))
            simplified.push_back(std::move(object));
    }
    reset();
    // addObject joins parts of equal type and material, so the object can end up with fewer items
    // than before.
    for (const auto& object : simplified)
        addObject(*object);
    simplified.clear();
    optimize();
    // With the extended mode off, the 60 has no effect. The bounds follow because reset has zeroed
    // them.
    calcNormals(false, false, 60);
    calcBounding();
    releaseMesh();
}

bool ToglObject::deleteNegativeTriangles() {
    const ToglVertexData* data = m_vertices->getItems();
    bool deleted = false;
    forTriangleItems(*this, [&](ToglObjectIndices& Aindices) {
        int32_t* entries = Aindices.getItems();
        const int32_t count = Aindices.maxind();
        const int32_t whole = count / 3 * 3;
        int32_t kept = 0;
        for (int32_t t = 0; t < whole; t += 3) {
            const ToglVertexData& a = data[entries[t]];
            const ToglVertexData& b = data[entries[t + 1]];
            const ToglVertexData& c = data[entries[t + 2]];
            // Signed area in the x-y plane, positive for counterclockwise corners. (0,0), (0,1),
            // (1,0) give (0 * 0 - 1 * 1) / 2 = -0.5, and the triangle goes. Upright triangles and
            // those without area are near 0 and stay. Converting before subtracting keeps the
            // differences in double.
            const double area =
                ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y)) / 2;
            if (area < -1e-8)
                continue;
            for (int k = 0; k < 3; ++k)
                entries[kept + k] = entries[t + k];
            kept += 3;
        }
        if (kept == whole)
            return;
        // The entries of an incomplete last triangle stay behind the kept ones; one
        // compaction instead of moving the tail once per removed triangle.
        for (int32_t k = whole; k < count; ++k)
            entries[kept++] = entries[k];
        // With 8 entries and one of the two triangles removed, kept is 3 plus the 2 left-over
        // entries, so 6 to 8 are deleted. The vertices stay.
        Aindices.deleteItems(kept + 1, count);
        deleted = true;
    });
    releaseMesh();
    return deleted;
}

bool ToglObject::calcHeight(const TFloat2d& App, double& height) const {
    const ToglVertexData* data = m_vertices->getItems();
    const ToglObjectData* items = getItems();
    for (int32_t i = 0; i < maxind(); ++i) {
        if (items[i].typ != OGL_FACE_TRIANGLES)
            continue;
        const int32_t* entries = items[i].indices->getItems();
        const int32_t whole = items[i].indices->maxind() / 3 * 3;
        for (int32_t t = 0; t < whole; t += 3) {
            const TFloat3d a = data[entries[t]].getVertex3d();
            const TFloat3d b = data[entries[t + 1]].getVertex3d();
            const TFloat3d c = data[entries[t + 2]].getVertex3d();
            if (isInTriangle2d(App, a, b, c)) {
                // The first triangle containing the point decides. height is read as well as
                // written: a larger value passed in is kept, so the caller must set it beforehand.
                // Without a hit it becomes -1.7e308.
                height = std::max(height, getHeightInTriangle(App, a, b, c));
                return true;
            }
        }
    }
    height = -1.7e308;
    return false;
}

double ToglObject::getVolume() const {
    const ToglVertexData* data = m_vertices->getItems();
    double volume = 0.0;
    forTriangleItems(*this, [&](const ToglObjectIndices& Aindices) {
        forTriangles(Aindices, [&](const int32_t* Acorners) {
            TFloat3d bc;
            getCrossProduct3d(data[Acorners[1]].getVertex3d(), data[Acorners[2]].getVertex3d(), bc);
            // Signed volume of the pyramid from the origin to the triangle: corners (1,0,0),
            // (0,1,0), (0,0,1) give 1/6. Over a closed surface the parts outside cancel; for an
            // open one the result depends on where the origin lies.
            volume += getDotProduct3d(data[Acorners[0]].getVertex3d(), bc) / 6.0;
        });
    });
    return volume;
}

double ToglObject::getVolume(const TMatrix& Amatrix) const {
    // The determinant is the volume factor: doubling all three axes gives 8 times the volume, and
    // a mirroring matrix changes the sign.
    return getVolume() * TMatrixHelper::getDet3D(Amatrix);
}

TMesh* ToglObject::tryGetMesh() {
    // Built on the first request and kept. The object owns the mesh, so the returned pointer ends
    // with the next releaseMesh; without items it is null.
    if (!m_mesh && hasData())
        m_mesh = createMesh(*this);
    return m_mesh.get();
}

void ToglObject::releaseMesh() {
    m_mesh.reset();
}

// The order must match loadFromStream and loadItems for the newest layout: bounds, tag, vertices,
// then the item list, whose entries are checked against the vertices.
void ToglObject::writeToStream(TDataStreamInterface& Astream) const {
    Astream.writeFloat(m_boundsphere.center);
    Astream.writeFloat(m_boundsphere.radius);
    Astream.writeFloat(m_boundbox.min);
    Astream.writeFloat(m_boundbox.max);
    Astream.writeInt(m_tag);
    m_vertices->writeToStream(Astream);
    writeToStreamBase(Astream);
    for (int32_t i = 1; i <= maxind(); ++i) {
        const ToglObjectData& item = *getItemData(i);
        Astream.writeInt(item.typ);
        // An item without a material is stored with the default one and comes back with that, not
        // with null.
        ToglMaterials::writeMatToStream(item.material ? *item.material : *oglMaterials->getDefaultMat(),
                                        Astream);
        item.indices->writeToStream(Astream);
    }
}

void ToglObject::loadBounds(TDataStreamInterface& Astream) {
    TBoundingSphere sphere;
    TFloat3d min;
    TFloat3d max;
    Astream.readFloat(sphere.center);
    Astream.readFloat(sphere.radius);
    Astream.readFloat(min);
    Astream.readFloat(max);
    // The values are taken over only when all were read, so a broken stream leaves the old bounds.
    if (Astream.error() != 0)
        return;
    m_boundsphere = sphere;
    m_boundbox.min = min;
    m_boundbox.max = max;
}

void ToglObject::loadItems(TDataStreamInterface& Astream) {
    // The growth step and count guard: a count cannot exceed the bytes left.
    const int32_t count = loadFromStreamBase(Astream);
    const bool oldest = versionLetter(Astream) < 'U';
    // Streams before 'U' carry the bounds here, behind the item count, and not at their start.
    if (oldest) {
        uint16_t skipped = 0;
        Astream.readWord(skipped);
        loadBounds(Astream);
    }
    for (int32_t k = 0; k < count && Astream.error() == 0; ++k) {
        int32_t typ = 0;
        Astream.readInt(typ);
        if (Astream.error() != 0)
            break;
        // Read before the item is added, so an error up to here leaves nothing to take back.
        ToglMaterial* material = oglMaterials->loadMatFromStream(Astream);
        if (Astream.error() != 0)
            break;
        if (!material)
            material = oglMaterials->getDefaultMat();
        const int32_t ind = addAndUse(typ, material);
        ToglObjectIndices& indices = getItemIndices(ind);
        indices.loadFromStream(Astream);
        // The error set here also ends the loop: items loaded earlier remain, this one is deleted
        // below and later ones are not read.
        if (Astream.error() == 0 && !namesVerticesOnly(indices, m_vertices->maxind()))
            Astream.setError(RESULT_BAD_FORM);
        // Only whole, valid items stay: a renderer or exporter would read past the
        // vertices through a bad entry.
        if (Astream.error() != 0)
            deleteItem(ind);
    }
    // An old stream can hold a radius of 0; the bounds are then calculated from the vertices.
    if (oldest && Astream.error() == 0 && std::fabs(m_boundsphere.radius) < 1e-8)
        calcBounding();
}

void ToglObject::loadFromStream(TDataStreamInterface& Astream) {
    // In character order '[' comes right after 'Z'. Streams below 'U' start with a word that is
    // skipped, 'U' to 'Z' with the bounds alone, and from '[' on the tag follows the bounds. For
    // 'U' to 'Z' the tag is set so that export is allowed.
    if (versionLetter(Astream) >= 'U') {
        loadBounds(Astream);
        if (versionLetter(Astream) >= '[')
            Astream.readInt(m_tag);
        else
            m_tag = OGL_TAG_EXPORT;
    } else {
        uint16_t skipped = 0;
        Astream.readWord(skipped);
    }
    if (Astream.error() != 0)
        return;
    m_vertices->loadFromStream(Astream);
    if (Astream.error() != 0)
        return;
    loadItems(Astream);
}

bool ToglObject::loadFromResource(const std::string& AresourceId) {
    return loadFromResourceEntry(AresourceId, RES_TYPE_OBJECT,
                                 [this](TDataStreamInterface& Astream) { loadFromStream(Astream); });
}

bool loadFromResourceEntry(const std::string& AresourceId, uint16_t Atype,
                           const std::function<void(TDataStreamInterface&)>& Aload) {
    TResourceManager* manager = getResourceManager();
    std::unique_ptr<TResourceDataStream> stream =
        manager ? manager->getDataStream(AresourceId, Atype, STREAM_FLAG_HEADER) : nullptr;
    if (stream) {
        Aload(*stream);
        // Aload reports failure through the stream's error. What it has stored by then is not
        // undone here.
        if (stream->error() == 0)
            return true;
    }
    if (!AresourceId.empty())
        logError("IDS_app_streamload_obj_res", AresourceId);
    return false;
}

bool ToglObject::loadFromStreamFile(const std::string& Astreamfile) {
    TDataStreamFile stream(Astreamfile, STREAM_MODE_READ, STREAM_FLAG_HEADER);
    if (stream.error() == 0) {
        loadFromStream(stream);
        if (stream.error() == 0)
            return true;
    }
    logError("IDS_app_streamload_obj_stream", Astreamfile);
    return false;
}

bool ToglObject::loadFromFile(const std::string& Afilename,
                              ToglImportTextureGeneratorInterface* AtextureGenerator) {
    ToglImportSettings settings;
    settings.filename = Afilename;
    settings.scale = makeFloat3d(1, 1, 1);
    settings.textureGenerator = AtextureGenerator;
    bool loaded = false;
    if (std::unique_ptr<ToglImportInterface> importer = getOglImporter(settings)) {
        loaded = importer->load(*this);
        // Runs after a failed load too, so the bounds fit whatever the importer has added until
        // then.
        calcBounding();
    }
    if (!loaded)
        logError("IDS_app_streamload_obj_file", Afilename);
    return loaded;
}

bool ToglObject::getSizeFromResource(const std::string& AresourceId, double& sizex, double& sizey,
                                     double& sizez) {
    // Zeroed first: a missing parameter ends the search, leaving the sizes already found and 0 for
    // the rest.
    sizex = sizey = sizez = 0.0;
    TResourceManager* manager = getResourceManager();
    if (!manager)
        return false;
    for (auto [name, size] :
         {std::pair<const char*, double*>{"Length X", &sizex}, {"Length Y", &sizey}, {"Length Z", &sizez}})
        if (!manager->getObjectParameter(AresourceId, "Geometry", name, *size))
            return false;
    return true;
}

bool ToglObject::getSizeFromResource(const std::string& AresourceId, TBBox3d& bounding) {
    double sx = 0.0;
    double sy = 0.0;
    double sz = 0.0;
    const bool found = getSizeFromResource(AresourceId, sx, sy, sz);
    // The box is centred on the origin: sizes 4, 2, 6 give -2, -1, -3 to 2, 1, 3. It is set even
    // when a size is missing, so the caller has to look at the result.
    bounding.init(-sx / 2, -sy / 2, -sz / 2, sx / 2, sy / 2, sz / 2);
    return found;
}

} // namespace vx
