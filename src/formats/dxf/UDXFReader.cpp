#include "formats/dxf/UDXFReader.h"

#include <algorithm>

#include "formats/dxf/UDXFReaderHelper.h"

namespace vx {

VX_REGISTER_CLASS(TDXFLayerPolyline, TDBOutline3dAbstract)
VX_REGISTER_CLASS(TDXFLayerPolylines, TDBAbstract)
VX_REGISTER_CLASS(TDXFLayerTexts, TDBAbstract)
VX_REGISTER_CLASS(TDXFLayerMeshs, TDBAbstract)
VX_REGISTER_CLASS(TDXFReader, TDBAbstractSortString)

namespace {

// Widens the running extent by one more; the first one sets it.
void unite(bool& Aany, TFloat2d& Amin, TFloat2d& Amax, const TFloat2d& Bmin, const TFloat2d& Bmax) {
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
    const bool first = !Aany;
    unite(Aany, Amin.f2d, Amax.f2d, Bmin.f2d, Bmax.f2d);
    Amin.z = first ? Bmin.z : std::min(Amin.z, Bmin.z);
    Amax.z = first ? Bmax.z : std::max(Amax.z, Bmax.z);
}

} // namespace

// --- TDXFLayerPolyline -------------------------------------------------------------------

TDXFLayerPolyline::TDXFLayerPolyline(int32_t Aautoinc)
    : TDBOutline3dAbstract(sizeof(TDXFLayerPolylineData), Aautoinc) {}

void TDXFLayerPolyline::add(const TFloat3d& Avertex, double Acurvature, int32_t Aflag) {
    const TDXFLayerPolylineData data{Avertex, Acurvature, Aflag, 0};
    addItem(&data);
}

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
    delete item->polyline;
    item->polyline = nullptr;
}

int32_t TDXFLayerPolylines::add(double Awidth, int32_t Acolor, TDXFLayerPolyline* Apolyline) {
    const TDXFLayerPolylinesData data{Awidth, Acolor, Apolyline};
    return addItem(&data);
}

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
    const TDXFLayerTextsData data{Ajustify, Asize, Aposition, newTextCopy(Atext)};
    return addItem(&data);
}

bool TDXFLayerTexts::getMinMax(TFloat2d& mmin, TFloat2d& mmax) const {
    bool any = false;
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TFloat2d& p = getItemData(i)->position;
        unite(any, mmin, mmax, p, p);
    }
    return any;
}

// --- TDXFLayerMeshs ----------------------------------------------------------------------

void TDXFLayerMeshsData::init() {
    m_vertices = new TDBDGMVertices(64);
    m_mesh = new TDBDGMMesh(DGM_MESH_TRIANGLES, 16384);
}

bool TDXFLayerMeshsData::getMinMax(TFloat2d& min, TFloat2d& max) const {
    return m_vertices != nullptr && m_vertices->getMinMax(min, max);
}

bool TDXFLayerMeshsData::getMinMax(TFloat3d& min, TFloat3d& max) const {
    return m_vertices != nullptr && m_vertices->getMinMax(min, max);
}

void TDXFLayerMeshsData::done() {
    delete m_vertices;
    delete m_mesh;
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

PDXFReaderData TDXFReader::getLayer(std::string_view Aname) {
    const int32_t found = searchIndex(Aname);
    if (checkIndex(found))
        return getItemData(found);
    TDXFReaderData data{};
    data.layer = newTextCopy(Aname);
    data.vertices = new TDBFloat3d(64);
    data.lines = new TDBFloat3d(64);
    data.polylines = new TDXFLayerPolylines(64);
    data.texts = new TDXFLayerTexts(64);
    data.meshs = new TDXFLayerMeshs(64);
    data.face.zero();
    return getItemData(addItem(&data));
}

int32_t TDXFReader::read(const std::string& Afilename, bool Axy, bool Asections) {
    m_filename = Afilename;
    TDXFReaderHelper helper;
    int32_t result = helper.init(Afilename, Axy);
    if (result == 0) {
        if (Asections)
            helper.gotoEntities();
        result = helper.load(*this);
    }
    helper.done();
    return result;
}

int32_t TDXFReader::load(const std::string& Afilename, bool Axy) {
    return read(Afilename, Axy, true);
}

int32_t TDXFReader::loadScript(const std::string& Afilename, bool Axy) {
    return read(Afilename, Axy, false);
}

bool TDXFReader::getMinMax(TFloat2d& min, TFloat2d& max, bool Avertices, bool Alines, bool ApolyLines,
                           bool Atexts, bool Ameshs) const {
    bool any = false;
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TDXFReaderData& d = *getItemData(i);
        TFloat2d lo;
        TFloat2d hi;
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

} // namespace vx
