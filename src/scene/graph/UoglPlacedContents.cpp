/*
 * Implements contents that show one mesh object, either shared through m_refobj or owned through
 * m_object, and either in its own coordinates or under a matrix. Much of the work funnels into a
 * few free helpers taking an object and an optional matrix, so the kinds differ mainly in which
 * pointers they pass. ToglContentPlaced lays the matrix over a base kind and lets the base go
 * first when assigning, loading or writing. A placed kind keeps its own bounds, which follow only
 * with calcBound, while an unplaced kind hands out those of its object. Having no object is an
 * ordinary state that draws and adds nothing.
 */
#include "scene/graph/UoglPlacedContents.h"

#include "core/UDataStream.h"
#include "core/UXMLTag.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "geometry/UProjectorInterface.h"
#include "scene/graph/UoglObjects.h"
#include "scene/objects/UoglEngineCullingInterface.h"
#include "scene/objects/UoglEngineInterface.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/UoglStoredFields.h"

namespace vx {

// For the placed kinds the second name is the Base argument of ToglContentPlaced, so the template
// layer between the two classes does not appear here.
VX_REGISTER_CLASS(ToglContentIdent, ToglContentRefObjInterface)
VX_REGISTER_CLASS(ToglContentSegmentIdent, ToglContentRefObjSegmentInterface)
VX_REGISTER_CLASS(ToglContentSingle, ToglContentRefObjInterface)
VX_REGISTER_CLASS(ToglContentObject, ToglContentInterface)
VX_REGISTER_CLASS(ToglContentObjectSingle, ToglContentObject)

namespace {

// The stored names of these kinds, with the older names readers still meet.
const detail::TContentClassRegistrar kinds[] = {
    {"ToglContentIdent", ToglContentIdent::classInfo()},
    {"ToglContentSegmentIdent", ToglContentSegmentIdent::classInfo()},
    {"ToglContentSingle", ToglContentSingle::classInfo()},
    {"ToglContentObjectSingle", ToglContentObjectSingle::classInfo()},
    {"ToglContentObject", ToglContentObject::classInfo()},
    {"ToglNodeContentIdent", ToglContentIdent::classInfo()},
    {"ToglNodeContentSingle", ToglContentSingle::classInfo()},
    {"ToglContentSegment", ToglContentSegmentIdent::classInfo()},
};

// Adds Aobject to what Atarget already holds. Matrix and box are independent options, and a null
// source or target leaves everything as it was.
void copyObject(ToglObject* Atarget, const ToglObject* Aobject, const TMatrix* Amatrix,
                const TBBox3d* Aboundbox) {
    if (!Atarget || !Aobject)
        return;
    // The case with both has to come first: tested later, a call with matrix and box would match
    // the matrix alone and lose its box.
    if (Amatrix && Aboundbox)
        Atarget->addObject(*Aobject, *Amatrix, *Aboundbox);
    else if (Amatrix)
        Atarget->addObject(*Aobject, *Amatrix);
    else if (Aboundbox)
        Atarget->addObject(*Aobject, *Aboundbox);
    else
        Atarget->addObject(*Aobject);
}

// Appends one point per vertex in the object's order, leaving earlier entries in place, so several
// contents can collect into the same vector.
void addVertices(std::vector<TFloat3d>& vertices, const ToglObject* Aobject, const TMatrix* Amatrix) {
    if (!Aobject)
        return;
    const ToglVertices& source = Aobject->vertices();
    // reserve takes a total capacity, not an increase, hence the present size is added. Items are
    // numbered from 1, which makes maxind the count as well.
    vertices.reserve(vertices.size() + source.maxind());
    for (int32_t i = 1; i <= source.maxind(); ++i) {
        const ToglVertexData& v = *source.getItemData(i);
        // p starts as the unplaced position and is overwritten when there is a matrix: under a
        // shift of 10 in x, a vertex at x = 0 is collected at x = 10.
        TFloat3d p = v.getVertex3d();
        if (Amatrix)
            TMatrixHelper::multiply(*Amatrix, v.x, v.y, v.z, p);
        vertices.push_back(p);
    }
}

} // namespace

void drawObject(int32_t Alayer, ToglObject* Aobject, const TMatrix* Amatrix, ToglMaterial* Amaterial) {
    // The engine is looked up at each draw instead of being kept, so no content holds a pointer to
    // it.
    ToglEngineInterface* engine = getOglEngine();
    if (!engine || !Aobject)
        return;
    if (Amatrix && Amaterial)
        engine->dObject(Alayer, Aobject, *Amatrix, Amaterial);
    else if (Amatrix)
        engine->dObject(Alayer, Aobject, *Amatrix);
    else if (Amaterial)
        engine->dObject(Alayer, Aobject, Amaterial);
    else
        engine->dObject(Alayer, Aobject);
}

// value is written only when the answer is true. Callers rely on that to chain this with a base
// class by || on the same reference.
bool getObjectProperty(const ToglObject* Aobject, const TMatrix* Amatrix, int32_t Aproperty, double& value) {
    if (!Aobject)
        return false;
    switch (Aproperty) {
    case BIM_PROPERTY_COVERAGE:
        value = Amatrix ? Aobject->getCoverage(*Amatrix) : Aobject->getCoverage();
        return true;
    case BIM_PROPERTY_AREA:
        value = Amatrix ? Aobject->getArea(*Amatrix) : Aobject->getArea();
        return true;
    // Measured as placed, not as modelled: a unit cube under a scale of 2, 3 and 4 answers 24.
    case BIM_PROPERTY_VOLUME:
        value = Amatrix ? Aobject->getVolume(*Amatrix) : Aobject->getVolume();
        return true;
    default:
        return false;
    }
}

// --- ident -------------------------------------------------------------------------------

TBBox3d* ToglContentIdent::getBoundBox() {
    // The pointer is never null. With an object it leads to the shared object's own box, not to a
    // copy, so writing through it would affect other contents that show the same object.
    return m_refobj ? &m_refobj->getBoundBox() : &m_nobox;
}

TBoundingSphere* ToglContentIdent::getBoundSphere() {
    return m_refobj ? &m_refobj->getBoundSphere() : &m_nosphere;
}

void ToglContentIdent::render(int32_t Alayer) {
    // No matrix is passed, because the vertices of a shared object already lie where this kind
    // shows them.
    drawObject(Alayer, m_refobj, nullptr, nullptr);
}

void ToglContentIdent::render(int32_t Alayer, ToglMaterial* Amaterial) {
    drawObject(Alayer, m_refobj, nullptr, Amaterial);
}

std::unique_ptr<ToglContentInterface> ToglContentIdent::clone(ToglObjects* Aobjects, int32_t Amode,
                                                              bool AcopyId) {
    // *this has the static type of the class that overrides, so each concrete kind brings its own
    // clone with the same body.
    return cloneOf(*this, Aobjects, Amode, AcopyId);
}

void ToglContentIdent::copyToObject(ToglObject* Aobject, const TBBox3d* Aboundbox) {
    copyObject(Aobject, m_refobj, nullptr, Aboundbox);
}

void ToglContentIdent::addToVertices(std::vector<TFloat3d>& vertices) {
    addVertices(vertices, m_refobj, nullptr);
}

void ToglContentIdent::addToEngine(ToglEngineCullingInterface& Aculling) {
    if (m_refobj)
        Aculling.add(m_refobj);
}

// --- segment ident -----------------------------------------------------------------------

TBBox3d* ToglContentSegmentIdent::getBoundBox() {
    return m_refobj ? &m_refobj->getBoundBox() : &m_nobox;
}

TBoundingSphere* ToglContentSegmentIdent::getBoundSphere() {
    return m_refobj ? &m_refobj->getBoundSphere() : &m_nosphere;
}

// Draws the whole object; the station range has no influence on it.
void ToglContentSegmentIdent::render(int32_t Alayer) {
    drawObject(Alayer, m_refobj, nullptr, nullptr);
}

void ToglContentSegmentIdent::render(int32_t Alayer, ToglMaterial* Amaterial) {
    drawObject(Alayer, m_refobj, nullptr, Amaterial);
}

std::unique_ptr<ToglContentInterface> ToglContentSegmentIdent::clone(ToglObjects* Aobjects, int32_t Amode,
                                                                     bool AcopyId) {
    return cloneOf(*this, Aobjects, Amode, AcopyId);
}

// Copies the whole object too, without cutting it to the stations, even though this kind
// contributes no points of its own to addToVertices.
void ToglContentSegmentIdent::copyToObject(ToglObject* Aobject, const TBBox3d* Aboundbox) {
    copyObject(Aobject, m_refobj, nullptr, Aboundbox);
}

void ToglContentSegmentIdent::addToEngine(ToglEngineCullingInterface& Aculling) {
    if (m_refobj)
        Aculling.add(m_refobj);
}

// --- placement ---------------------------------------------------------------------------

ToglPlacement::ToglPlacement() {
    // Identity leaves the object at its own coordinates. A placement whose matrix is absent from
    // the XML it is read from stays like this.
    TMatrixHelper::ident(m_matrix);
    // Only a placeholder: the box says nothing about the object until calcBound has run.
    m_boundbox.zero();
}

ToglPlacement::ToglPlacement(const TMatrix& Amatrix) : m_matrix(Amatrix) {
    m_boundbox.zero();
}

void ToglPlacement::calcBound(const TBBox3d& Abox) {
    // All eight corners: a rotated box reaches beyond its two placed extremes.
    m_boundbox.init(Abox, m_matrix);
    // Must follow the box, since the sphere is built from the placed box and not from the object's
    // own sphere. A unit cube moved to 10..11 in x gets its centre at 10.5 there and the radius
    // √3/2, half the diagonal of the box.
    m_boundsphere.init(m_boundbox);
}

// Elements 12, 13 and 14 of the matrix are its shift in x, y and z. Only the last one changes, so
// rotation, scale and ground position survive, but the bounds stay behind until the next
// calcBound.
void ToglPlacement::project(const TProjectorInterface& Aprojector) {
    double height = 0;
    // The answer goes into a local first, so a projector that writes a height and still returns
    // false cannot disturb the matrix. At x = 3, y = 4 a successful height of 7 replaces an old
    // 99.
    if (Aprojector.project(TFloat2d{m_matrix[12], m_matrix[13]}, height))
        m_matrix[14] = static_cast<float>(height);
}

// --- single kinds ------------------------------------------------------------------------

template <class V>
void ToglPlacement::fields(V& Av) {
    // The bounds are left out of the stored fields because calcBound derives them from matrix and
    // object. After loading or assigning they have to be calculated again.
    Av(&ToglPlacement::m_matrix, TStoredField<TMatrix>{.xml = "matrix"});
}

template <class Self, class Base>
bool ToglContentPlaced<Self, Base>::getBIMProperty(int32_t Aproperty, double& value) {
    // The placed answer has to come before the base. ToglContentObject would answer for the same
    // object without the matrix, giving volume 1 instead of 24 for a unit cube scaled by 2, 3 and
    // 4.
    return getObjectProperty(placed(), &m_placement.m_matrix, Aproperty, value) ||
           Base::getBIMProperty(Aproperty, value);
}

template <class Self, class Base>
void ToglContentPlaced<Self, Base>::render(int32_t Alayer) {
    // The matrix is passed even when it is the identity, so a single kind with an object goes
    // through the engine's placed drawing call.
    drawObject(Alayer, placed(), &m_placement.m_matrix, nullptr);
}

template <class Self, class Base>
void ToglContentPlaced<Self, Base>::render(int32_t Alayer, ToglMaterial* Amaterial) {
    drawObject(Alayer, placed(), &m_placement.m_matrix, Amaterial);
}

template <class Self, class Base>
void ToglContentPlaced<Self, Base>::assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId,
                                           int32_t Amode) {
    // Base takes the object part according to its own rules. The matrix below is handled
    // separately, so it is also taken in mode 4, in which an own object is not copied.
    Base::assign(Aobjects, Asource, AcopyId, Amode);
    // The two single kinds come from different instantiations and share no placed base class,
    // hence one cast for each. Any other source, such as an ident, matches neither and leaves the
    // present matrix alone.
    if (const auto* single = dynamic_cast<const ToglContentSingle*>(Asource))
        assignFields(m_placement, single->placement());
    else if (const auto* objectSingle = dynamic_cast<const ToglContentObjectSingle*>(Asource))
        assignFields(m_placement, objectSingle->placement());
}

template <class Self, class Base>
void ToglContentPlaced<Self, Base>::calcBound() {
    // Reads the object's box as it stands and does not recalculate it, not even for an owned
    // object, so that box must be current beforehand. Without an object the previous bounds
    // remain.
    if (ToglObject* object = placed())
        m_placement.calcBound(object->getBoundBox());
}

template <class Self, class Base>
void ToglContentPlaced<Self, Base>::addToOutlines(TDBOutlines& outlines, TDBOutlineClass AoutlineClass) {
    if (ToglObject* object = placed())
        object->addToOutlines(m_placement.m_matrix, outlines, AoutlineClass);
}

template <class Self, class Base>
void ToglContentPlaced<Self, Base>::addToLines(TDBOutlines& lines, TDBOutlineClass AoutlineClass) {
    if (ToglObject* object = placed())
        object->addToLines(m_placement.m_matrix, lines, AoutlineClass);
}

template <class Self, class Base>
void ToglContentPlaced<Self, Base>::project(TProjectorInterface* Aprojector) {
    // A null projector is accepted and changes nothing.
    if (Aprojector)
        m_placement.project(*Aprojector);
}

template <class Self, class Base>
void ToglContentPlaced<Self, Base>::copyToObject(ToglObject* Aobject, const TBBox3d* Aboundbox) {
    copyObject(Aobject, placed(), &m_placement.m_matrix, Aboundbox);
}

template <class Self, class Base>
void ToglContentPlaced<Self, Base>::addToVertices(std::vector<TFloat3d>& vertices) {
    addVertices(vertices, placed(), &m_placement.m_matrix);
}

template <class Self, class Base>
void ToglContentPlaced<Self, Base>::loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                                   TVireoContainer* Acontainer) {
    // The matrix lies behind everything Base has stored, so this order must mirror writeToStream.
    // Swapped, both parts would be read from the wrong bytes.
    Base::loadFromStream(Aobjects, Astream, Acontainer);
    readFields(m_placement, Astream);
}

template <class Self, class Base>
void ToglContentPlaced<Self, Base>::writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                                  TVireoContainer* Acontainer) {
    Base::writeToStream(Aobjects, Astream, Acontainer);
    writeFields(m_placement, Astream);
}

template <class Self, class Base>
void ToglContentPlaced<Self, Base>::loadFromXML(ToglObjects* Aobjects, TXMLTag& Axmltag) {
    Base::loadFromXML(Aobjects, Axmltag);
    readFieldsXML(m_placement, Axmltag);
}

template <class Self, class Base>
void ToglContentPlaced<Self, Base>::writeToXML(ToglObjects* Aobjects, TXMLTag& Axmltag) {
    Base::writeToXML(Aobjects, Axmltag);
    // Reading a tag without the matrix leaves the reader's matrix as it was, which is the identity
    // for a new content.
    if (ToglObject* object = placed(); object && object->isExportAllowed())
        writeFieldsXML(m_placement, Axmltag);
}

template <class Self, class Base>
void ToglContentPlaced<Self, Base>::addToEngine(ToglEngineCullingInterface& Aculling) {
    if (ToglObject* object = placed())
        Aculling.add(object, m_placement.m_matrix);
}

// The member bodies of the template live in this source file, so other files can only link to the
// instantiations named here. A further placed kind needs a line of its own.
template class ToglContentPlaced<ToglContentSingle, ToglContentRefObjInterface>;
template class ToglContentPlaced<ToglContentObjectSingle, ToglContentObject>;

std::unique_ptr<ToglContentInterface> ToglContentSingle::clone(ToglObjects* Aobjects, int32_t Amode,
                                                               bool AcopyId) {
    return cloneOf(*this, Aobjects, Amode, AcopyId);
}

// --- own object --------------------------------------------------------------------------

ToglContentObject::ToglContentObject(std::unique_ptr<ToglObject> Aobject) : m_object(std::move(Aobject)) {}

// Defined here, where UoglObject.h is included, because unique_ptr needs the complete ToglObject
// to delete it.
ToglContentObject::~ToglContentObject() = default;

// The former object is destroyed at once, so pointers obtained earlier from getObject become
// invalid.
void ToglContentObject::setObject(std::unique_ptr<ToglObject> Aobject) {
    m_object = std::move(Aobject);
}

bool ToglContentObject::getBIMProperty(int32_t Aproperty, double& value) {
    return getObjectProperty(m_object.get(), nullptr, Aproperty, value) ||
           ToglContentInterface::getBIMProperty(Aproperty, value);
}

TBBox3d* ToglContentObject::getBoundBox() {
    return m_object ? &m_object->getBoundBox() : &m_nobox;
}

TBoundingSphere* ToglContentObject::getBoundSphere() {
    return m_object ? &m_object->getBoundSphere() : &m_nosphere;
}

void ToglContentObject::render(int32_t Alayer) {
    drawObject(Alayer, m_object.get(), nullptr, nullptr);
}

void ToglContentObject::render(int32_t Alayer, ToglMaterial* Amaterial) {
    drawObject(Alayer, m_object.get(), nullptr, Amaterial);
}

void ToglContentObject::assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId,
                               int32_t Amode) {
    ToglContentInterface::assign(Aobjects, Asource, AcopyId, Amode);
    auto* source = dynamic_cast<ToglContentObject*>(Asource);
    // Without an own-object source, or in mode 4, the present object is kept. An own-object source
    // that is empty passes this test and clears the object below.
    if (!source || Amode == 4)
        return;
    std::unique_ptr<ToglObject> copy;
    if (source->m_object) {
        copy = std::make_unique<ToglObject>(8);
        copy->assign(*source->m_object);
    }
    // The copy is finished before the old object goes, so assigning a content to itself still
    // reads a living source.
    m_object = std::move(copy);
}

std::unique_ptr<ToglContentInterface> ToglContentObject::clone(ToglObjects* Aobjects, int32_t Amode,
                                                               bool AcopyId) {
    return cloneOf(*this, Aobjects, Amode, AcopyId);
}

void ToglContentObject::calcBound() {
    // Recalculates the bounds in the object itself, which are the ones getBoundBox and
    // getBoundSphere hand out.
    if (m_object)
        m_object->calcBounding();
}

bool ToglContentObject::hasData() {
    return m_object && m_object->hasData();
}

void ToglContentObject::addToOutlines(TDBOutlines& outlines, TDBOutlineClass AoutlineClass) {
    if (m_object)
        m_object->addToOutlines(outlines, AoutlineClass);
}

void ToglContentObject::addToLines(TDBOutlines& lines, TDBOutlineClass AoutlineClass) {
    if (m_object)
        m_object->addToLines(lines, AoutlineClass);
}

std::string ToglContentObject::tryGetCaption(int32_t Alevel) {
    // Alevel counts only for the fallback: a caption from the metadata is the same at each level.
    if (m_object && m_object->hasMetadata())
        return m_object->metadata()->getInfo(0);
    return ToglContentInterface::tryGetCaption(Alevel);
}

int32_t ToglContentObject::getCount(int32_t Acount, bool) {
    return m_object ? m_object->getCount(Acount) : 0;
}

void ToglContentObject::copyToObject(ToglObject* Aobject, const TBBox3d* Aboundbox) {
    copyObject(Aobject, m_object.get(), nullptr, Aboundbox);
}

void ToglContentObject::addToVertices(std::vector<TFloat3d>& vertices) {
    addVertices(vertices, m_object.get(), nullptr);
}

void ToglContentObject::loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                       TVireoContainer* Acontainer) {
    ToglContentInterface::loadFromStream(Aobjects, Astream, Acontainer);
    // Loads into a new object, never into the present one. The present one is replaced in any
    // case, by the loaded mesh or by nothing.
    auto object = std::make_unique<ToglObject>(8);
    object->loadFromStream(Astream);
    // A mesh cut short is not kept: its items could name vertices that never arrived.
    m_object = Astream.error() == 0 ? std::move(object) : nullptr;
}

void ToglContentObject::writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                      TVireoContainer* Acontainer) {
    ToglContentInterface::writeToStream(Aobjects, Astream, Acontainer);
    // The record carries no mark for a missing object, and loadFromStream reads one
    // unconditionally. An empty object is written in its place, so that whatever follows stays in
    // step.
    if (m_object)
        m_object->writeToStream(Astream);
    else
        ToglObject(8).writeToStream(Astream);
}

void ToglContentObject::addToEngine(ToglEngineCullingInterface& Aculling) {
    if (m_object)
        Aculling.add(m_object.get());
}

// Needed besides the inherited clone, which would hand *this to cloneOf as a plain
// ToglContentObject, a type without the matrix.
std::unique_ptr<ToglContentInterface> ToglContentObjectSingle::clone(ToglObjects* Aobjects, int32_t Amode,
                                                                     bool AcopyId) {
    return cloneOf(*this, Aobjects, Amode, AcopyId);
}

} // namespace vx
