#include "scene/graph/UoglPlacedContents.h"

#include "core/UDataStream.h"
#include "core/UXMLTag.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "geometry/UProjectorInterface.h"
#include "scene/graph/UoglObjects.h"
#include "scene/objects/UoglEngineCullingInterface.h"
#include "scene/objects/UoglEngineInterface.h"
#include "scene/objects/UoglObject.h"

namespace vx {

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

void copyObject(ToglObject* Atarget, const ToglObject* Aobject, const TMatrix* Amatrix,
                const TBBox3d* Aboundbox) {
    if (!Atarget || !Aobject)
        return;
    if (Amatrix && Aboundbox)
        Atarget->addObject(*Aobject, *Amatrix, *Aboundbox);
    else if (Amatrix)
        Atarget->addObject(*Aobject, *Amatrix);
    else if (Aboundbox)
        Atarget->addObject(*Aobject, *Aboundbox);
    else
        Atarget->addObject(*Aobject);
}

void addVertices(std::vector<TFloat3d>& vertices, const ToglObject* Aobject, const TMatrix* Amatrix) {
    if (!Aobject)
        return;
    const ToglVertices& source = Aobject->vertices();
    vertices.reserve(vertices.size() + source.maxind());
    for (int32_t i = 1; i <= source.maxind(); ++i) {
        const ToglVertexData& v = *source.getItemData(i);
        TFloat3d p = v.getVertex3d();
        if (Amatrix)
            TMatrixHelper::multiply(*Amatrix, v.x, v.y, v.z, p);
        vertices.push_back(p);
    }
}

// The placement as a child "matrix" of the content's element.
void writeMatrix(TXMLTag& Axmltag, const TMatrix& Amatrix) {
    Axmltag.getChild("matrix", true)->m_plaintext = TMatrixHelper::makeString(Amatrix);
}

void loadMatrix(const TXMLTag& Axmltag, TMatrix& matrix) {
    if (const TXMLTag* child = Axmltag.findChild("matrix"))
        TMatrixHelper::makeMatrix(matrix, child->m_plaintext);
}

} // namespace

void drawObject(int32_t Alayer, ToglObject* Aobject, const TMatrix* Amatrix, ToglMaterial* Amaterial) {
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
    case BIM_PROPERTY_VOLUME:
        value = Amatrix ? Aobject->getVolume(*Amatrix) : Aobject->getVolume();
        return true;
    default:
        return false;
    }
}

// --- ident -------------------------------------------------------------------------------

TBBox3d* ToglContentIdent::getBoundBox() {
    return m_refobj ? &m_refobj->getBoundBox() : &m_nobox;
}

TBoundingSphere* ToglContentIdent::getBoundSphere() {
    return m_refobj ? &m_refobj->getBoundSphere() : &m_nosphere;
}

void ToglContentIdent::render(int32_t Alayer) {
    drawObject(Alayer, m_refobj, nullptr, nullptr);
}

void ToglContentIdent::render(int32_t Alayer, ToglMaterial* Amaterial) {
    drawObject(Alayer, m_refobj, nullptr, Amaterial);
}

std::unique_ptr<ToglContentInterface> ToglContentIdent::clone(ToglObjects* Aobjects, int32_t Amode,
                                                              bool AcopyId) {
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

void ToglContentSegmentIdent::copyToObject(ToglObject* Aobject, const TBBox3d* Aboundbox) {
    copyObject(Aobject, m_refobj, nullptr, Aboundbox);
}

void ToglContentSegmentIdent::addToEngine(ToglEngineCullingInterface& Aculling) {
    if (m_refobj)
        Aculling.add(m_refobj);
}

// --- placement ---------------------------------------------------------------------------

ToglPlacement::ToglPlacement() {
    TMatrixHelper::ident(m_matrix);
    m_boundbox.zero();
}

ToglPlacement::ToglPlacement(const TMatrix& Amatrix) : m_matrix(Amatrix) {
    m_boundbox.zero();
}

void ToglPlacement::calcBound(const TBBox3d& Abox) {
    // All eight corners: a rotated box reaches beyond its two placed extremes.
    m_boundbox.init(Abox, m_matrix);
    m_boundsphere.init(m_boundbox);
}

void ToglPlacement::project(const TProjectorInterface& Aprojector) {
    double height = 0;
    if (Aprojector.project(TFloat2d{m_matrix[12], m_matrix[13]}, height))
        m_matrix[14] = static_cast<float>(height);
}

// --- single ------------------------------------------------------------------------------

bool ToglContentSingle::getBIMProperty(int32_t Aproperty, double& value) {
    return getObjectProperty(m_refobj, &m_placement.m_matrix, Aproperty, value) ||
           ToglContentRefObjInterface::getBIMProperty(Aproperty, value);
}

void ToglContentSingle::render(int32_t Alayer) {
    drawObject(Alayer, m_refobj, &m_placement.m_matrix, nullptr);
}

void ToglContentSingle::render(int32_t Alayer, ToglMaterial* Amaterial) {
    drawObject(Alayer, m_refobj, &m_placement.m_matrix, Amaterial);
}

void ToglContentSingle::assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId,
                               int32_t Amode) {
    ToglContentRefObjInterface::assign(Aobjects, Asource, AcopyId, Amode);
    if (dynamic_cast<ToglContentSingle*>(Asource) || dynamic_cast<ToglContentObjectSingle*>(Asource))
        m_placement.m_matrix = *Asource->getMatrix();
}

std::unique_ptr<ToglContentInterface> ToglContentSingle::clone(ToglObjects* Aobjects, int32_t Amode,
                                                               bool AcopyId) {
    return cloneOf(*this, Aobjects, Amode, AcopyId);
}

void ToglContentSingle::calcBound() {
    if (m_refobj)
        m_placement.calcBound(m_refobj->getBoundBox());
}

void ToglContentSingle::addToOutlines(TDBOutlines& outlines, TDBOutlineClass AoutlineClass) {
    if (m_refobj)
        m_refobj->addToOutlines(m_placement.m_matrix, outlines, AoutlineClass);
}

void ToglContentSingle::addToLines(TDBOutlines& lines, TDBOutlineClass AoutlineClass) {
    if (m_refobj)
        m_refobj->addToLines(m_placement.m_matrix, lines, AoutlineClass);
}

void ToglContentSingle::project(TProjectorInterface* Aprojector) {
    if (Aprojector)
        m_placement.project(*Aprojector);
}

void ToglContentSingle::copyToObject(ToglObject* Aobject, const TBBox3d* Aboundbox) {
    copyObject(Aobject, m_refobj, &m_placement.m_matrix, Aboundbox);
}

void ToglContentSingle::addToVertices(std::vector<TFloat3d>& vertices) {
    addVertices(vertices, m_refobj, &m_placement.m_matrix);
}

void ToglContentSingle::loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                       TVireoContainer* Acontainer) {
    ToglContentRefObjInterface::loadFromStream(Aobjects, Astream, Acontainer);
    TMatrixHelper::loadFromStream(Astream, m_placement.m_matrix);
}

void ToglContentSingle::writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                      TVireoContainer* Acontainer) {
    ToglContentRefObjInterface::writeToStream(Aobjects, Astream, Acontainer);
    TMatrixHelper::writeToStream(Astream, m_placement.m_matrix);
}

void ToglContentSingle::loadFromXML(ToglObjects* Aobjects, TXMLTag& Axmltag) {
    ToglContentRefObjInterface::loadFromXML(Aobjects, Axmltag);
    loadMatrix(Axmltag, m_placement.m_matrix);
}

void ToglContentSingle::writeToXML(ToglObjects* Aobjects, TXMLTag& Axmltag) {
    ToglContentRefObjInterface::writeToXML(Aobjects, Axmltag);
    if (m_refobj && m_refobj->isExportAllowed())
        writeMatrix(Axmltag, m_placement.m_matrix);
}

void ToglContentSingle::addToEngine(ToglEngineCullingInterface& Aculling) {
    if (m_refobj)
        Aculling.add(m_refobj, m_placement.m_matrix);
}

// --- own object --------------------------------------------------------------------------

ToglContentObject::ToglContentObject(std::unique_ptr<ToglObject> Aobject) : m_object(std::move(Aobject)) {}

ToglContentObject::~ToglContentObject() = default;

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
    if (!source || Amode == 4)
        return;
    std::unique_ptr<ToglObject> copy;
    if (source->m_object) {
        copy = std::make_unique<ToglObject>(8);
        copy->assign(*source->m_object);
    }
    m_object = std::move(copy);
}

std::unique_ptr<ToglContentInterface> ToglContentObject::clone(ToglObjects* Aobjects, int32_t Amode,
                                                               bool AcopyId) {
    return cloneOf(*this, Aobjects, Amode, AcopyId);
}

void ToglContentObject::calcBound() {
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
    auto object = std::make_unique<ToglObject>(8);
    object->loadFromStream(Astream);
    // A mesh cut short is not kept: its items could name vertices that never arrived.
    m_object = Astream.error() == 0 ? std::move(object) : nullptr;
}

void ToglContentObject::writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                      TVireoContainer* Acontainer) {
    ToglContentInterface::writeToStream(Aobjects, Astream, Acontainer);
    if (m_object)
        m_object->writeToStream(Astream);
    else
        ToglObject(8).writeToStream(Astream);
}

void ToglContentObject::addToEngine(ToglEngineCullingInterface& Aculling) {
    if (m_object)
        Aculling.add(m_object.get());
}

// --- own object, placed ------------------------------------------------------------------

bool ToglContentObjectSingle::getBIMProperty(int32_t Aproperty, double& value) {
    return getObjectProperty(m_object.get(), &m_placement.m_matrix, Aproperty, value) ||
           ToglContentInterface::getBIMProperty(Aproperty, value);
}

void ToglContentObjectSingle::render(int32_t Alayer) {
    drawObject(Alayer, m_object.get(), &m_placement.m_matrix, nullptr);
}

void ToglContentObjectSingle::render(int32_t Alayer, ToglMaterial* Amaterial) {
    drawObject(Alayer, m_object.get(), &m_placement.m_matrix, Amaterial);
}

void ToglContentObjectSingle::assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId,
                                     int32_t Amode) {
    ToglContentObject::assign(Aobjects, Asource, AcopyId, Amode);
    if (dynamic_cast<ToglContentObjectSingle*>(Asource) || dynamic_cast<ToglContentSingle*>(Asource))
        m_placement.m_matrix = *Asource->getMatrix();
}

std::unique_ptr<ToglContentInterface> ToglContentObjectSingle::clone(ToglObjects* Aobjects, int32_t Amode,
                                                                     bool AcopyId) {
    return cloneOf(*this, Aobjects, Amode, AcopyId);
}

void ToglContentObjectSingle::calcBound() {
    if (m_object)
        m_placement.calcBound(m_object->getBoundBox());
}

void ToglContentObjectSingle::addToOutlines(TDBOutlines& outlines, TDBOutlineClass AoutlineClass) {
    if (m_object)
        m_object->addToOutlines(m_placement.m_matrix, outlines, AoutlineClass);
}

void ToglContentObjectSingle::addToLines(TDBOutlines& lines, TDBOutlineClass AoutlineClass) {
    if (m_object)
        m_object->addToLines(m_placement.m_matrix, lines, AoutlineClass);
}

void ToglContentObjectSingle::project(TProjectorInterface* Aprojector) {
    if (Aprojector)
        m_placement.project(*Aprojector);
}

void ToglContentObjectSingle::copyToObject(ToglObject* Aobject, const TBBox3d* Aboundbox) {
    copyObject(Aobject, m_object.get(), &m_placement.m_matrix, Aboundbox);
}

void ToglContentObjectSingle::addToVertices(std::vector<TFloat3d>& vertices) {
    addVertices(vertices, m_object.get(), &m_placement.m_matrix);
}

void ToglContentObjectSingle::loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                             TVireoContainer* Acontainer) {
    ToglContentObject::loadFromStream(Aobjects, Astream, Acontainer);
    TMatrixHelper::loadFromStream(Astream, m_placement.m_matrix);
}

void ToglContentObjectSingle::writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                            TVireoContainer* Acontainer) {
    ToglContentObject::writeToStream(Aobjects, Astream, Acontainer);
    TMatrixHelper::writeToStream(Astream, m_placement.m_matrix);
}

void ToglContentObjectSingle::loadFromXML(ToglObjects* Aobjects, TXMLTag& Axmltag) {
    ToglContentObject::loadFromXML(Aobjects, Axmltag);
    loadMatrix(Axmltag, m_placement.m_matrix);
}

void ToglContentObjectSingle::writeToXML(ToglObjects* Aobjects, TXMLTag& Axmltag) {
    ToglContentObject::writeToXML(Aobjects, Axmltag);
    if (m_object && m_object->isExportAllowed())
        writeMatrix(Axmltag, m_placement.m_matrix);
}

void ToglContentObjectSingle::addToEngine(ToglEngineCullingInterface& Aculling) {
    if (m_object)
        Aculling.add(m_object.get(), m_placement.m_matrix);
}

} // namespace vx
