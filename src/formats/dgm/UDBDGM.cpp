/*
 * Holds a ground model as vertices with ids and meshes that refer to them, and connects the
 * model's file readers to the format registry. TDBDGM::load finds a whole-model reader by file
 * name and lets it fill a new model. The height-point readers go through that same load and copy
 * the vertices, while the outline readers call loadLandXML directly and turn boundary meshes into
 * outlines. Vertices are appended as they come and put in id order by the first search, so an id
 * is a lasting reference to a vertex and an index is not.
 */
#include "formats/dgm/UDBDGM.h"

#include <algorithm>

#include "core/UStrUtils.h"
#include "core/UUtils.h"
#include "formats/UFormatsLoaders.h"
#include "geometry/UDBFloat3d.h"
#include "geometry/UDBOutlines.h"
#include "resources/UFormatRegistry.h"

namespace vx {

VX_REGISTER_CLASS(TDBDGMVertices, TDBAbstractSortInt)
VX_REGISTER_CLASS(TDBDGMRoot, TObject)
VX_REGISTER_CLASS(TDBDGMMesh, TDBInt)
VX_REGISTER_CLASS(TDBDGM, TObject)

// --- vertices ----------------------------------------------------------------------------

TDBDGMVertices::TDBDGMVertices(int32_t Aautoinc) : TDBAbstractSortInt(sizeof(TDBDGMVertexData), Aautoinc) {
    // Ordering is left to sortIfNeeded, so a long import pays for one sort at most before its
    // first search. Repeated ids are allowed in.
    setManualsort(true);
    setAllowdouble(true);
}

void TDBDGMVertices::add(int32_t Aid, const TFloat3d& Avertex) {
    const TDBDGMVertexData item{Aid, Avertex};
    addItem(&item);
    m_needResort = true;
}

void TDBDGMVertices::add(int32_t Aid, double Ax, double Ay, double Az) {
    add(Aid, makeFloat3d(Ax, Ay, Az));
}

int32_t TDBDGMVertices::add(const TFloat3d& Avertex) {
    // The id comes from the count and not from the largest id: a model filled only through this
    // overload gets 1, 2, 3, but after ids 10 and 11 the next one is 3.
    const int32_t id = maxind() + 1;
    add(id, Avertex);
    return id;
}

// Searches are const and yet may reorder the items here, so an index or item pointer taken before
// a search can stand for another vertex after it. std::sort does not keep the order of equal ids.
void TDBDGMVertices::sortIfNeeded() const {
    if (!m_needResort)
        return;
    m_needResort = false;
    auto* self = const_cast<TDBDGMVertices*>(this);
    // Readers mostly append ascending ids: one pass proves the order and spares the sort.
    auto* items = static_cast<TDBDGMVertexData*>(self->getDataPtr());
    const auto less = [](const TDBDGMVertexData& Aa, const TDBDGMVertexData& Ab) { return Aa.id < Ab.id; };
    if (!std::is_sorted(items, items + maxind(), less))
        std::sort(items, items + maxind(), less);
}

// The order must be restored before the base class searches, since it relies on ascending ids;
// searchIndexMode does the same.
int32_t TDBDGMVertices::searchIndex(const int32_t& Akey) const {
    sortIfNeeded();
    return TDBAbstractSortInt::searchIndex(Akey);
}

int32_t TDBDGMVertices::searchIndexMode(const int32_t& Akey, uint16_t Amode) const {
    sortIfNeeded();
    return TDBAbstractSortInt::searchIndexMode(Akey, Amode);
}

bool TDBDGMVertices::getVertexId(int32_t Aid, TFloat2d& vertex) const {
    const int32_t ind = searchIndex(Aid);
    // An unknown id gives an index that checkIndex refuses, and the caller's vertex keeps its old
    // value.
    if (!checkIndex(ind))
        return false;
    vertex = getItemVertex(ind)->f2d;
    return true;
}

bool TDBDGMVertices::getVertexId(int32_t Aid, TFloat3d& vertex) const {
    const int32_t ind = searchIndex(Aid);
    if (!checkIndex(ind))
        return false;
    vertex = *getItemVertex(ind);
    return true;
}

// The box around all vertices. An empty list gives zeros and false, so a caller can tell it from a
// model that really lies at the origin.
bool TDBDGMVertices::getMinMax(TFloat3d& min, TFloat3d& max) const {
    if (!hasData()) {
        min.zero();
        max.zero();
        return false;
    }
    // Starting from the first vertex and not from zero keeps the origin out of the box: x values 5
    // and 8 give 5 to 8, not 0 to 8.
    min = max = *getItemVertex(1);
    for (int32_t i = 2; i <= maxind(); ++i) {
        const TFloat3d& p = *getItemVertex(i);
        for (int k = 0; k < 3; ++k) {
            min.ind[k] = std::min(min.ind[k], p.ind[k]);
            max.ind[k] = std::max(max.ind[k], p.ind[k]);
        }
    }
    return true;
}

bool TDBDGMVertices::getMinMax(TFloat2d& min, TFloat2d& max) const {
    TFloat3d min3;
    TFloat3d max3;
    const bool found = getMinMax(min3, max3);
    min = min3.f2d;
    max = max3.f2d;
    return found;
}

// --- material, root, mesh ----------------------------------------------------------------

void TDBDGMMeshMaterial::zero() {
    m_color.white(0);
    m_texture.clear();
    m_isMaterial = false;
}

// Sets the colour only; a texture from an earlier init stays until zero clears it.
void TDBDGMMeshMaterial::init(const ToglColor& Acolor) {
    m_color = Acolor;
    m_isMaterial = true;
}

void TDBDGMMeshMaterial::init(const ToglColor& Acolor, const std::string& Atexture) {
    init(Acolor);
    m_texture = Atexture;
}

TDBDGMRoot::TDBDGMRoot() : m_id(newGuid()) {}

TDBDGMMesh::TDBDGMMesh(int32_t Atype, int32_t Aautoinc) : TDBInt(Aautoinc), m_id(newGuid()), m_type(Atype) {
    m_material.zero();
}

// --- ground model ------------------------------------------------------------------------

TDBDGM::TDBDGM(const std::string& Aname)
    : m_name(Aname), m_vertices(std::make_unique<TDBDGMVertices>(65536)),
      m_roots(std::make_unique<TDBObjectBase>(64)), m_meshs(std::make_unique<TDBObjectBase>(64)),
      m_parameters(std::make_unique<TDBSortGuidObjectMap>(true, 64)) {}

TDBDGM::~TDBDGM() = default;

void TDBDGM::reset() {
    m_name.clear();
    m_vertices->reset();
    m_meshs->reset();
}

std::unique_ptr<TDBDGMMesh> TDBDGM::createMesh(int32_t Atype) {
    return std::make_unique<TDBDGMMesh>(Atype, 16384);
}

void TDBDGM::addMeshIfFilled(std::unique_ptr<TDBDGMMesh> Amesh) {
    // The list takes over the released pointer. An empty mesh is freed with Amesh on return, so
    // callers need not test for one.
    if (Amesh->hasData())
        m_meshs->add(Amesh.release());
}

// A model the caller passes in is replaced in either case. Without a reader for the file name dgm
// ends null; with one it is set even when the reader fails, so the returned code has to be tested
// and not just the pointer.
int32_t TDBDGM::load(const std::string& Afilename, bool Aboundaries, std::unique_ptr<TDBDGM>& dgm, bool Axy) {
    const std::optional<TFormatReader> reader =
        TFormatRegistry::instance().find(Afilename, TFormatKind::groundModel);
    if (!reader) {
        dgm.reset();
        return RESULT_BAD_FORM;
    }
    dgm = std::make_unique<TDBDGM>();
    // std::get throws when the entry holds a reader of another type, so a format registered as
    // groundModel must carry a TGroundModelReader.
    return std::get<TGroundModelReader>(reader->read)(*dgm, Afilename, Aboundaries, Axy);
}

// --- the ground models in the format registry ---------------------------------------------------

namespace {

int32_t readLandXMLModel(TDBDGM& Adgm, const std::string& Afilename, bool Aboundaries, bool Axy) {
    return Adgm.loadLandXML(Afilename, Aboundaries, Axy);
}

// The formats other than LandXML have neither boundaries nor a choice of coordinate order.
template <int32_t (TDBDGM::*Read)(const std::string&)>
int32_t readModel(TDBDGM& Adgm, const std::string& Afilename, bool, bool) {
    // The method is a template argument, so each instance is a plain function with the signature
    // the registry expects, and the two flags are dropped.
    return (Adgm.*Read)(Afilename);
}

int32_t loadGroundModelPoints(const std::string& Afilename, bool Axy, TDBFloat3d& points) {
    std::unique_ptr<TDBDGM> dgm;
    const int32_t result = TDBDGM::load(Afilename, false, dgm, Axy);
    // Null means that no model reader takes the whole extension. The height-point search also
    // accepts a part of one: "a.d" reaches the DRE entry, but the load then finds no reader and
    // gives RESULT_BAD_FORM without points.
    if (!dgm)
        return result;
    points.checkIncDimension(dgm->vertices().maxind());
    // The vertices are copied in their present order, as no search by id has sorted them here.
    // Those read before an error are handed over too, together with the error's code.
    for (int32_t i = 1; i <= dgm->vertices().maxind(); ++i)
        points.add(*dgm->vertices().getItemVertex(i));
    return result;
}

// Outline files are read with the file's own order of northing before easting.
int32_t loadLandXMLBoundary(const std::string& Afilename, bool, TDBOutlineAbstract& outline) {
    TDBDGM dgm;
    const int32_t result = dgm.loadLandXML(Afilename, true, false);
    // On an error the caller's outline is left untouched. The points are copied into it, so the
    // local model may go.
    return result != 0 ? result : importOutlineDGM(dgm, outline);
}

// Every boundary of the file's surfaces as an outline of its own.
int32_t loadLandXMLBoundaries(const std::string& Afilename, const TOutlineLoadOptions& Aoptions,
                              TDBOutlines& outlines) {
    TDBDGM dgm;
    const int32_t result = dgm.loadLandXML(Afilename, true, false);
    // Runs whatever the result was, so boundaries read before an error still reach the list.
    for (int32_t m = 1; m <= dgm.getMeshCount(); ++m) {
        const TDBDGMMesh& mesh = *dgm.getMesh(m);
        if (mesh.m_type != DGM_MESH_BOUNDARY)
            continue;
        // The class is the same for each boundary, so one that cannot be created fails at the
        // first, before anything was added.
        std::unique_ptr<TDBOutlineAbstract> outline = newOutline(Aoptions.outlineClass);
        if (!outline)
            return RESULT_BAD_FORM;
        addBoundaryPoints(dgm, mesh, *outline);
        // The answer is not looked at: an outline the list refuses, such as an open one when
        // closed ones are asked for, is dropped and the next boundary follows. A result of 0
        // therefore does not mean that the list grew.
        outlines.addCheckedOrFree(outline, Aoptions.closed, Aoptions.autoOrientate, Aoptions.autoClose);
    }
    return result;
}

} // namespace

// The readers of whole models, which TDBDGM::load chooses by the whole extension.
VX_REGISTER_FORMAT(landXMLModel,
                   {"LandXML", "*.landxml;*.xml", TFormatKind::groundModel, nullptr, readLandXMLModel})
VX_REGISTER_FORMAT(dreModel, {"DRE", "*.dre", TFormatKind::groundModel, nullptr, readModel<&TDBDGM::loadDRE>})
VX_REGISTER_FORMAT(stlModel, {"STL", "*.stl", TFormatKind::groundModel, nullptr, readModel<&TDBDGM::loadSTL>})
VX_REGISTER_FORMAT(vestraModel, {"VESTRA DGM", "*.dgm", TFormatKind::groundModel, nullptr,
                                 readModel<&TDBDGM::loadVESTRADGM>})
VX_REGISTER_FORMAT(cpixmlModel,
                   {"CPIXML", "*.cpixml", TFormatKind::groundModel, nullptr, readModel<&TDBDGM::loadCPIXML>})
// The readers before those of survey cards and drawings among the height-point readers that
// take a part of an extension.
VX_REGISTER_FORMAT(landXMLPoints, {"LandXML", "*.landxml;*.xml", TFormatKind::heightPoints, isXMLFile,
                                   loadGroundModelPoints, 10})
VX_REGISTER_FORMAT(drePoints, {"DRE", "*.dre", TFormatKind::heightPoints, nullptr, loadGroundModelPoints, 11})
VX_REGISTER_FORMAT(stlPoints, {"STL", "*.stl", TFormatKind::heightPoints, nullptr, loadGroundModelPoints, 12})
VX_REGISTER_FORMAT(vestraPoints,
                   {"VESTRA DGM", "*.dgm", TFormatKind::heightPoints, nullptr, loadGroundModelPoints, 13})
VX_REGISTER_FORMAT(cpixmlPoints,
                   {"CPIXML", "*.cpixml", TFormatKind::heightPoints, isXMLFile, loadGroundModelPoints, 14})
VX_REGISTER_FORMAT(landXMLOutline2d,
                   {"LandXML", "*.landxml", TFormatKind::outline2d, isXMLFile, loadLandXMLBoundary})
VX_REGISTER_FORMAT(landXMLOutline3d,
                   {"LandXML", "*.landxml", TFormatKind::outline3d, isXMLFile, loadLandXMLBoundary})
VX_REGISTER_FORMAT(landXMLOutlines2d,
                   {"LandXML", "*.landxml", TFormatKind::outlines2d, isXMLFile, loadLandXMLBoundaries})
VX_REGISTER_FORMAT(landXMLOutlines3d,
                   {"LandXML", "*.landxml", TFormatKind::outlines3d, isXMLFile, loadLandXMLBoundaries})

} // namespace vx
