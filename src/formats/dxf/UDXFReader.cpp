/*
 * Collects the contents of a DXF drawing by layer and hands them on as points or outlines. read
 * drives a TDXFReaderHelper that loads the file into the TDXFReader, whose entries own separate
 * tables for vertices, lines, polylines, texts and meshes. The extent methods share one pattern:
 * unite merges the parts that have an extent, and the result is false when none had. At the end,
 * loader functions run a temporary reader and copy what they need out of it, and isDXFFile
 * recognizes the format by its first bytes.
 */
#include "formats/dxf/UDXFReader.h"

#include <algorithm>

#include "formats/UFormatsLoaders.h"
#include "formats/dxf/UDXFReaderHelper.h"
#include "formats/outlines/UImportOutline2d.h"
#include "formats/outlines/UImportOutline3d.h"
#include "geometry/UDBFloat3d.h"
#include "geometry/UDBOutlines.h"
#include "resources/UFormatRegistry.h"

namespace vx {

VX_REGISTER_CLASS(TDXFLayerPolyline, TDBOutline3dAbstract)
VX_REGISTER_CLASS(TDXFLayerPolylines, TDBAbstract)
VX_REGISTER_CLASS(TDXFLayerTexts, TDBAbstract)
VX_REGISTER_CLASS(TDXFLayerMeshs, TDBAbstract)
VX_REGISTER_CLASS(TDXFReader, TDBAbstractSortString)

namespace {

// Widens the running extent by one more; the first one sets it.
void unite(bool& Aany, TFloat2d& Amin, TFloat2d& Amax, const TFloat2d& Bmin, const TFloat2d& Bmax) {
    // Until the first extent arrives Amin and Amax may be uninitialized, so they are assigned and
    // not compared.
    if (!Aany) {
        Amin = Bmin;
        Amax = Bmax;
        Aany = true;
        return;
    }
    Amin.x = std::min(Amin.x, Bmin.x);
    Amin.y = std::min(Amin.y, Bmin.y);
    Amax.x = std::max(Amax.x, Bmax.x);
    Amax.y = std::max(Amax.y, Bmax.y);
}

void unite(bool& Aany, TFloat3d& Amin, TFloat3d& Amax, const TFloat3d& Bmin, const TFloat3d& Bmax) {
    // Must be remembered before the 2D version runs, because that call sets Aany and z would then
    // be compared with an unset value.
    const bool first = !Aany;
    unite(Aany, Amin.f2d, Amax.f2d, Bmin.f2d, Bmax.f2d);
    Amin.z = first ? Bmin.z : std::min(Amin.z, Bmin.z);
    Amax.z = first ? Bmax.z : std::max(Amax.z, Bmax.z);
}

} // namespace

// --- TDXFLayerPolyline -------------------------------------------------------------------

TDXFLayerPolyline::TDXFLayerPolyline(int32_t Aautoinc)
    : TDBOutline3dAbstract(sizeof(TDXFLayerPolylineData), Aautoinc) {}

// Appends a vertex; the last member of the entry starts at 0.
void TDXFLayerPolyline::add(const TFloat3d& Avertex, double Acurvature, int32_t Aflag) {
    const TDXFLayerPolylineData data{Avertex, Acurvature, Aflag, 0};
    addItem(&data);
}

// Like add, but places the vertex at position Aind.
void TDXFLayerPolyline::insert(int32_t Aind, const TFloat3d& Avertex, double Acurvature, int32_t Aflag) {
    const TDXFLayerPolylineData data{Avertex, Acurvature, Aflag, 0};
    addItemAt(Aind, &data);
}

// --- TDXFLayerPolylines ------------------------------------------------------------------

TDXFLayerPolylines::TDXFLayerPolylines(int32_t Aautoinc)
    : TDBAbstract(sizeof(TDXFLayerPolylinesData), Aautoinc) {}

TDXFLayerPolylines::~TDXFLayerPolylines() {
    reset();
}

void TDXFLayerPolylines::resetItem(void* Aitem) {
    auto* item = static_cast<TDXFLayerPolylinesData*>(Aitem);
    // The table owns its polylines, so removing an entry destroys the polyline with it.
    delete item->polyline;
    item->polyline = nullptr;
}

// Takes over Apolyline, which must come from new and must not be deleted by the caller afterwards.
int32_t TDXFLayerPolylines::add(double Awidth, int32_t Acolor, TDXFLayerPolyline* Apolyline) {
    const TDXFLayerPolylinesData data{Awidth, Acolor, Apolyline};
    return addItem(&data);
}

// Polylines without an extent are skipped. When false is returned, min and max have not been
// touched.
bool TDXFLayerPolylines::getMinMax(TFloat2d& min, TFloat2d& max) const {
    bool any = false;
    for (int32_t i = 1; i <= maxind(); ++i) {
        TFloat2d lo;
        TFloat2d hi;
        if (getItemData(i)->polyline->getMinMax(lo, hi))
            unite(any, min, max, lo, hi);
    }
    return any;
}

// --- TDXFLayerTexts ----------------------------------------------------------------------

TDXFLayerTexts::TDXFLayerTexts(int32_t Aautoinc) : TDBAbstract(sizeof(TDXFLayerTextsData), Aautoinc) {}

TDXFLayerTexts::~TDXFLayerTexts() {
    reset();
}

void TDXFLayerTexts::resetItem(void* Aitem) {
    freeTextCopy(static_cast<TDXFLayerTextsData*>(Aitem)->text);
}

int32_t TDXFLayerTexts::add(int32_t Ajustify, double Asize, const TFloat2d& Aposition,
                            std::string_view Atext) {
    // The entry holds its own copy of the text, released by resetItem, so Atext need not outlive
    // the call.
    const TDXFLayerTextsData data{Ajustify, Asize, Aposition, newTextCopy(Atext)};
    return addItem(&data);
}

bool TDXFLayerTexts::getMinMax(TFloat2d& mmin, TFloat2d& mmax) const {
    bool any = false;
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TFloat2d& p = getItemData(i)->position;
        // A text counts as the single point of its position; its size and length do not widen the
        // extent.
        unite(any, mmin, mmax, p, p);
    }
    return any;
}

// --- TDXFLayerMeshs ----------------------------------------------------------------------

void TDXFLayerMeshsData::init() {
    // Creates an empty vertex table and an empty triangle mesh, both owned by the entry and
    // deleted in done().
    m_vertices = new TDBDGMVertices(64);
    m_mesh = new TDBDGMMesh(DGM_MESH_TRIANGLES, 16384);
}

bool TDXFLayerMeshsData::getMinMax(TFloat2d& min, TFloat2d& max) const {
    // The pointer is null after done(), and such an entry has no extent.
    return m_vertices != nullptr && m_vertices->getMinMax(min, max);
}

bool TDXFLayerMeshsData::getMinMax(TFloat3d& min, TFloat3d& max) const {
    return m_vertices != nullptr && m_vertices->getMinMax(min, max);
}

void TDXFLayerMeshsData::done() {
    delete m_vertices;
    delete m_mesh;
    // Clears the deleted pointers, so that a repeated done() or a later extent query finds null.
    zero();
}

TDXFLayerMeshs::TDXFLayerMeshs(int32_t Aautoinc) : TDBAbstract(sizeof(TDXFLayerMeshsData), Aautoinc) {}

TDXFLayerMeshs::~TDXFLayerMeshs() {
    reset();
}

void TDXFLayerMeshs::resetItem(void* Aitem) {
    static_cast<TDXFLayerMeshsData*>(Aitem)->done();
}

int32_t TDXFLayerMeshs::add(TDBDGMVertices* Avertices, TDBDGMMesh* Amesh) {
    TDXFLayerMeshsData data{};
    data.init(Avertices, Amesh);
    return addItem(&data);
}

bool TDXFLayerMeshs::getMinMax(TFloat2d& min, TFloat2d& max) const {
    bool any = false;
    for (int32_t i = 1; i <= maxind(); ++i) {
        TFloat2d lo;
        TFloat2d hi;
        if (getItemData(i)->getMinMax(lo, hi))
            unite(any, min, max, lo, hi);
    }
    return any;
}

bool TDXFLayerMeshs::getMinMax(TFloat3d& min, TFloat3d& max) const {
    bool any = false;
    for (int32_t i = 1; i <= maxind(); ++i) {
        TFloat3d lo;
        TFloat3d hi;
        if (getItemData(i)->getMinMax(lo, hi))
            unite(any, min, max, lo, hi);
    }
    return any;
}

// --- TDXFReader --------------------------------------------------------------------------

TDXFReader::TDXFReader(int32_t Aautoinc) : TDBAbstractSortString(sizeof(TDXFReaderData), Aautoinc) {}

TDXFReader::~TDXFReader() {
    reset();
}

// Frees everything getLayer allocated for the layer. The pointers are then set to null, so a
// second reset of the same entry would delete nothing twice.
void TDXFReader::resetItem(void* Aitem) {
    auto* item = static_cast<TDXFReaderData*>(Aitem);
    freeTextCopy(item->layer);
    delete item->vertices;
    delete item->lines;
    delete item->polylines;
    delete item->texts;
    delete item->meshs;
    item->vertices = item->lines = nullptr;
    item->polylines = nullptr;
    item->texts = nullptr;
    item->meshs = nullptr;
    item->face.done();
}

// Finds a layer by name or creates it, so asking for an unknown name adds an entry. A new layer
// gets all its tables at once, empty; the extent and loader code relies on this and uses them
// without null checks.
PDXFReaderData TDXFReader::getLayer(std::string_view Aname) {
    const int32_t found = searchIndex(Aname);
    if (checkIndex(found))
        return getItemData(found);
    TDXFReaderData data{};
    // The entry needs its own copy of the name, since Aname is only a view of the caller's text.
    data.layer = newTextCopy(Aname);
    data.vertices = new TDBFloat3d(64);
    data.lines = new TDBFloat3d(64);
    data.polylines = new TDXFLayerPolylines(64);
    data.texts = new TDXFLayerTexts(64);
    data.meshs = new TDXFLayerMeshs(64);
    data.face.zero();
    return getItemData(addItem(&data));
}

// Returns 0 on success, otherwise the code from init or load. Asections tells whether to move to
// the entities before loading; loadScript passes false and so loads from where init left off.
int32_t TDXFReader::read(const std::string& Afilename, bool Axy, bool Asections) {
    m_filename = Afilename;
    TDXFReaderHelper helper;
    int32_t result = helper.init(Afilename, Axy);
    if (result == 0) {
        if (Asections)
            helper.gotoEntities();
        result = helper.load(*this);
    }
    // Runs after a failed init too, so there is one place where the helper is closed.
    helper.done();
    return result;
}

int32_t TDXFReader::load(const std::string& Afilename, bool Axy) {
    return read(Afilename, Axy, true);
}

int32_t TDXFReader::loadScript(const std::string& Afilename, bool Axy) {
    return read(Afilename, Axy, false);
}

// The flags choose which kinds of content count, over all layers together. If none of the chosen
// kinds has an extent, the result is false and min and max keep their former values.
bool TDXFReader::getMinMax(TFloat2d& min, TFloat2d& max, bool Avertices, bool Alines, bool ApolyLines,
                           bool Atexts, bool Ameshs) const {
    bool any = false;
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TDXFReaderData& d = *getItemData(i);
        TFloat2d lo;
        TFloat2d hi;
        // lo and hi are read only after a call that returned true, so the kinds can share them
        // within a layer.
        if (Avertices && d.vertices->getMinMax(lo, hi))
            unite(any, min, max, lo, hi);
        if (Alines && d.lines->getMinMax(lo, hi))
            unite(any, min, max, lo, hi);
        if (ApolyLines && d.polylines->getMinMax(lo, hi))
            unite(any, min, max, lo, hi);
        if (Atexts && d.texts->getMinMax(lo, hi))
            unite(any, min, max, lo, hi);
        if (Ameshs && d.meshs->getMinMax(lo, hi))
            unite(any, min, max, lo, hi);
    }
    return any;
}

// --- drawings in the format registry ------------------------------------------------------------

namespace {

// Every point, line end and polyline point of a drawing.
int32_t loadDXFPoints(const std::string& Afilename, bool Axy, TDBFloat3d& points) {
    TDXFReader dxf;
    const int32_t result = dxf.load(Afilename, Axy);
    // Runs whatever the result was, so points read before an error still reach the caller together
    // with the error code. Texts and meshes contribute no points.
    for (int32_t l = 1; l <= dxf.maxind(); ++l) {
        const TDXFReaderData& layer = *dxf.getItemData(l);
        points.add(*layer.vertices);
        // The line table is a flat list of points, so it can be appended like the vertices.
        points.add(*layer.lines);
        for (int32_t i = 1; i <= layer.polylines->maxind(); ++i) {
            const TDXFLayerPolyline& polyline = *layer.polylines->getItemData(i)->polyline;
            // Only the positions are kept: a polyline segment with curvature adds its vertices but
            // no points along the arc.
            for (int32_t k = 1; k <= polyline.count(); ++k)
                points.add(polyline.getItemData(k)->vertex);
        }
    }
    return result;
}

// Each polyline of a drawing as an outline of its own.
int32_t loadDXFOutlines(const std::string& Afilename, const TOutlineLoadOptions& Aoptions,
                        TDBOutlines& outlines) {
    TDXFReader dxf;
    const int32_t result = dxf.load(Afilename, Aoptions.xy);
    for (int32_t l = 1; l <= dxf.maxind(); ++l) {
        const TDXFLayerPolylines& polylines = *dxf.getItemData(l)->polylines;
        for (int32_t i = 1; i <= polylines.maxind(); ++i) {
            // The class is tried per polyline, so an unusable one is reported only if the drawing
            // has a polyline; a drawing without any returns the read result.
            std::unique_ptr<TDBOutlineAbstract> outline = newOutline(Aoptions.outlineClass);
            if (!outline)
                return RESULT_BAD_FORM;
            // A copy is needed because the polyline belongs to dxf and is destroyed with it on
            // return; it also brings the data into the requested outline class.
            outline->copyFrom(*polylines.getItemData(i)->polyline);
            outlines.addCheckedOrFree(outline, Aoptions.closed, Aoptions.autoOrientate, Aoptions.autoClose);
        }
    }
    return result;
}

int32_t readDXF3d(const std::string& Afilename, bool Axy, TDBOutline3dAbstract& outline) {
    TDXFReader dxf;
    const int32_t result = dxf.load(Afilename, Axy);
    // A failed read returns its code and leaves outline as it was; otherwise the import decides
    // the result.
    return result != 0 ? result : importOutline3dDXF(dxf, outline);
}

int32_t readDXF2d(const std::string& Afilename, bool Axy, TDBOutlineAbstract& outline) {
    TDXFReader dxf;
    const int32_t result = dxf.load(Afilename, Axy);
    // Same rule as in readDXF3d: nothing is imported from a drawing that failed to load.
    return result != 0 ? result : importOutline2dDXF(dxf, outline);
}

} // namespace

bool isDXFFile(std::string_view Ahead) {
    if (Ahead.starts_with("AutoCAD Binary DXF"))
        return true;
    // A text drawing opens with a group code: 0 (a section) or 999 (a comment).
    const size_t first = Ahead.find_first_not_of(" \t\r\n");
    // If the head is all blanks, first is npos and this search finds nothing either, so both can
    // be tested together below.
    const size_t end = Ahead.find_first_of("\r\n", first);
    // A code without a line end is refused, because the head may have been cut in the middle of a
    // number: a final "9" could be the start of "999".
    if (first == std::string_view::npos || end == std::string_view::npos)
        return false;
    std::string_view code = Ahead.substr(first, end - first);
    // Blanks after the code are dropped, those before it were skipped by first. From "  0
    // \r\nSECTION" first is 2 and end is 4, the piece is "0 " and the code "0".
    code = code.substr(0, code.find_last_not_of(" \t") + 1);
    // Compared as text, so a file opening with "00" or "10" is not taken for a drawing.
    return code == "0" || code == "999";
}

// Drawings after ground models and survey cards among the height-point readers that take a
// part of an extension.
VX_REGISTER_FORMAT(dxfPoints, {"DXF", "*.dxf", TFormatKind::heightPoints, isDXFFile, loadDXFPoints, 30})
VX_REGISTER_FORMAT(dxfOutline2d, {"DXF", "*.dxf", TFormatKind::outline2d, isDXFFile, readDXF2d})
VX_REGISTER_FORMAT(dxfOutline3d, {"DXF", "*.dxf", TFormatKind::outline3d, isDXFFile, single3d(readDXF3d)})
VX_REGISTER_FORMAT(dxfOutlines2d, {"DXF", "*.dxf", TFormatKind::outlines2d, isDXFFile, loadDXFOutlines})
VX_REGISTER_FORMAT(dxfOutlines3d, {"DXF", "*.dxf", TFormatKind::outlines3d, isDXFFile, loadDXFOutlines})

} // namespace vx
