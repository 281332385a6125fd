/*
 * Keeps a growable list of vertex records, each holding a position, a normal and a texture
 * coordinate as floats, and fills, edits, measures, loads and prints them. The add overloads
 * taking separate values narrow down to one that appends a finished record, and both the XML and
 * the extended stream loaders go through it too. Methods taking an index count from 1, while loops
 * over the raw getItems() pointer count from 0. Methods that edit stored vertices set m_changed.
 * Loading appends to what the list already holds.
 */
#include "scene/objects/UoglVertices.h"

#include <cmath>
#include <cstdio>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrNumbers.h"
#include "core/UTextOutput.h"
#include "core/UXMLTag.h"
#include "scene/objects/UoglEngineInterface.h"

namespace vx {

VX_REGISTER_CLASS(ToglVertices, ToglBufferItems)

namespace {

// The eight values go in the order position, normal, texture coordinate, and init() must receive
// them in that order.
ToglVertexData makeVertex(double Ax, double Ay, double Az, double Anx, double Any, double Anz, double Atx,
                          double Aty) {
    ToglVertexData v;
    v.init(TDouble8{Ax, Ay, Az, Anx, Any, Anz, Atx, Aty});
    return v;
}

} // namespace

// The record size given to the base must be that of ToglVertexData, because the methods below
// treat the buffer as an array of these.
ToglVertices::ToglVertices(int32_t Aautoinc) : ToglBufferItems(sizeof(ToglVertexData), Aautoinc) {}

// The engine may not exist, hence the test. It is told while this object is still a ToglVertices,
// before the base destructor runs.
ToglVertices::~ToglVertices() {
    reset();
    if (ToglEngineInterface* engine = getOglEngine())
        engine->event_deleteVertices(this);
}

int32_t ToglVertices::add(const ToglVertexData& Adata) {
    // Taken first: Adata may be one of the list's own records, which growing moves.
    const ToglVertexData vertex = Adata;
    return appendRecords<ToglVertexData>(1, [&](ToglVertexData* Aslot) { *Aslot = vertex; });
}

// Without a normal given, the stored one is zero, which lets setNormal() with Aadd sum face
// normals onto it later.
int32_t ToglVertices::add(double Ax, double Ay, double Az, double Atx, double Aty) {
    return add(makeVertex(Ax, Ay, Az, 0, 0, 0, Atx, Aty));
}

int32_t ToglVertices::add(double Ax, double Ay, double Az, double Anx, double Any, double Anz, double Atx,
                          double Aty) {
    return add(makeVertex(Ax, Ay, Az, Anx, Any, Anz, Atx, Aty));
}

int32_t ToglVertices::add(const TFloat2d& App, double Az, double Atx, double Aty) {
    return add(App.x, App.y, Az, Atx, Aty);
}

int32_t ToglVertices::add(const TFloat3d& App, double Atx, double Aty) {
    return add(App.x, App.y, App.z, Atx, Aty);
}

int32_t ToglVertices::add(const TFloat3d& App, const TFloat2d& Auv) {
    return add(App.x, App.y, App.z, Auv.x, Auv.y);
}

int32_t ToglVertices::add(const TFloat3d& App, const TFloat3d& Ann, double Atx, double Aty) {
    return add(App.x, App.y, App.z, Ann.x, Ann.y, Ann.z, Atx, Aty);
}

int32_t ToglVertices::add(const TFloat3d& App, const TFloat3d& Ann, const TFloat2d& Atxy) {
    return add(App.x, App.y, App.z, Ann.x, Ann.y, Ann.z, Atxy.x, Atxy.y);
}

// Appends a copy of another list with its positions moved by the matrix; normals and texture
// coordinates are carried over unchanged. Returns the index of the last vertex, which is the old
// count if the source is empty.
int32_t ToglVertices::add(const ToglVertices& Avertices, const TMatrix& Amatrix) {
    const int32_t first = maxind() + 1;
    // Read before appending: if the source is this list, its maxind() grows with the copy. With 4
    // vertices added to themselves, first is 5 and count 4, so 5 to 8 are moved and 1 to 4 stay
    // put.
    const int32_t count = Avertices.maxind();
    // The source may be this list: copy the records in one block first, then move them.
    addItems(Avertices.getDataPtr(), count);
    for (int32_t i = first; i < first + count; ++i) {
        ToglVertexData& v = *getItemData(i);
        // The casts pass temporaries, so writing the new x cannot disturb the old x still needed
        // for y and z.
        TMatrixHelper::multiply(Amatrix, static_cast<double>(v.x), static_cast<double>(v.y),
                                static_cast<double>(v.z), v.x, v.y, v.z);
    }
    return maxind();
}

void ToglVertices::getVertex(int32_t Aind, TFloat2d& vertex) const {
    vertex = getItemData(Aind)->getVertex2d();
}

void ToglVertices::getVertex(int32_t Aind, TFloat3d& vertex) const {
    vertex = getItemData(Aind)->getVertex3d();
}

void ToglVertices::getVertex(int32_t Aind, const TMatrix& Amatrix, TFloat3d& vertex) const {
    TMatrixHelper::multiply(Amatrix, getItemData(Aind)->getVertex3d(), vertex);
}

// Transforms in 3-D and drops z only afterwards, since a tilting matrix lets z contribute to x and
// y.
void ToglVertices::getVertex(int32_t Aind, const TMatrix& Amatrix, TFloat2d& vertex) const {
    TFloat3d p;
    getVertex(Aind, Amatrix, p);
    vertex = p.f2d;
}

void ToglVertices::getNormal(int32_t Aind, TFloat3d& normal) const {
    normal = getItemData(Aind)->getNX();
}

void ToglVertices::getUV(int32_t Aind, TFloat2d& uv) const {
    const ToglVertexData& v = *getItemData(Aind);
    uv = makeFloat2d(v.tx, v.ty);
}

void ToglVertices::getMinMax(TFloat2d& min, TFloat2d& max) const {
    TFloat3d min3;
    TFloat3d max3;
    getMinMax(min3, max3);
    min = min3.f2d;
    max = max3.f2d;
}

// The first vertex seeds both corners, so the box doesn't stretch to the origin when the vertices
// lie away from it. An empty list gives a box of zeros.
void ToglVertices::getMinMax(TFloat3d& min, TFloat3d& max) const {
    min.zero();
    max.zero();
    const ToglVertexData* v = getItems();
    for (int32_t i = 0; i < maxind(); ++i) {
        const TFloat3d p = v[i].getVertex3d();
        if (i == 0) {
            min = p;
            max = p;
            continue;
        }
        for (int a = 0; a < 3; ++a) {
            min.ind[a] = std::min(min.ind[a], p.ind[a]);
            max.ind[a] = std::max(max.ind[a], p.ind[a]);
        }
    }
}

// Ignores z and compares squared differences per axis, so Aeps is the square of the allowed
// distance: 0.0001 accepts points less than 0.01 away in x and in y. The test is strict, so an
// Aeps of 0 matches nothing.
bool ToglVertices::contains(const TFloat2d& Af2d, double Aeps) const {
    const ToglVertexData* v = getItems();
    for (int32_t i = 0; i < maxind(); ++i) {
        const double dx = Af2d.x - v[i].x;
        const double dy = Af2d.y - v[i].y;
        if (dx * dx < Aeps && dy * dy < Aeps)
            return true;
    }
    return false;
}

void ToglVertices::setVertex(int32_t Aind, double Ax, double Ay, double Az) {
    ToglVertexData& v = *getItemData(Aind);
    v.x = static_cast<float>(Ax);
    v.y = static_cast<float>(Ay);
    v.z = static_cast<float>(Az);
    m_changed = true;
}

void ToglVertices::setVertex(int32_t Aind, const TFloat3d& Avertex) {
    setVertex(Aind, Avertex.x, Avertex.y, Avertex.z);
}

void ToglVertices::setVertex(int32_t Aind, double Ax, double Ay, double Az, double Atx, double Aty) {
    // This call also sets m_changed, which covers the texture coordinates written after it.
    setVertex(Aind, Ax, Ay, Az);
    ToglVertexData& v = *getItemData(Aind);
    v.tx = static_cast<float>(Atx);
    v.ty = static_cast<float>(Aty);
}

void ToglVertices::setVertex(int32_t Aind, const TFloat3d& Avertex, double Atx, double Aty) {
    setVertex(Aind, Avertex.x, Avertex.y, Avertex.z, Atx, Aty);
}

// With Aadd the vector is summed onto the stored normal and the length is left as it comes out.
// Adding (1, 0, 0) to (0, 0, 1) stores (1, 0, 1); normalize() then makes it about (0.707, 0,
// 0.707), so call it after the last addition.
void ToglVertices::setNormal(int32_t Aind, double Anx, double Any, double Anz, bool Aadd) {
    ToglVertexData& v = *getItemData(Aind);
    if (Aadd) {
        Anx += v.nx;
        Any += v.ny;
        Anz += v.nz;
    }
    v.nx = static_cast<float>(Anx);
    v.ny = static_cast<float>(Any);
    v.nz = static_cast<float>(Anz);
    m_changed = true;
}

void ToglVertices::setNormal(int32_t Aind, const TFloat3d& An, bool Aadd) {
    setNormal(Aind, An.x, An.y, An.z, Aadd);
}

void ToglVertices::normalize(int32_t Aind) {
    TFloat3d n = getItemData(Aind)->getNX();
    normalize3d(n);
    setNormal(Aind, n, false);
}

void ToglVertices::invertNormals() {
    ToglVertexData* v = getItems();
    for (int32_t i = 0; i < maxind(); ++i) {
        v[i].nx = -v[i].nx;
        v[i].ny = -v[i].ny;
        v[i].nz = -v[i].nz;
    }
    m_changed = true;
}

// Gives a clean start for summing normals again with setNormal() and Aadd.
void ToglVertices::forgetNormals() {
    ToglVertexData* v = getItems();
    for (int32_t i = 0; i < maxind(); ++i)
        v[i].nx = v[i].ny = v[i].nz = 0.0f;
    m_changed = true;
}

void ToglVertices::pan(double AdeltaX, double AdeltaY, double AdeltaZ) {
    ToglVertexData* v = getItems();
    for (int32_t i = 0; i < maxind(); ++i) {
        v[i].x = static_cast<float>(v[i].x + AdeltaX);
        v[i].y = static_cast<float>(v[i].y + AdeltaY);
        v[i].z = static_cast<float>(v[i].z + AdeltaZ);
    }
    m_changed = true;
}

// Maps the given rectangle onto the texture range 0 to 1, with v running against y. For a
// rectangle from (0, 0) to (10, 4), the vertex (5, 1) gets tx 0.5 and ty 1 - 0.25 = 0.75. Vertices
// outside the rectangle get values outside 0 to 1, as nothing is clamped.
void ToglVertices::calcUV(const TFloat2d& Amin, const TFloat2d& Amax) {
    const double dx = Amax.x - Amin.x;
    const double dy = Amax.y - Amin.y;
    // An extent of zero on an axis (a roof seen edge-on) has no position along it: the
    // middle of the texture instead of a division by zero.
    ToglVertexData* v = getItems();
    for (int32_t i = 0; i < maxind(); ++i) {
        v[i].tx = static_cast<float>(dx != 0 ? (v[i].x - Amin.x) / dx : 0.5);
        v[i].ty = static_cast<float>(dy != 0 ? 1.0 - (v[i].y - Amin.y) / dy : 0.5);
    }
    m_changed = true;
}

void ToglVertices::calcUVByFactor(double Afactor) {
    ToglVertexData* v = getItems();
    for (int32_t i = 0; i < maxind(); ++i) {
        v[i].tx = static_cast<float>(Afactor * v[i].x);
        v[i].ty = static_cast<float>(Afactor * v[i].y);
    }
    m_changed = true;
}

void ToglVertices::invertV() {
    ToglVertexData* v = getItems();
    for (int32_t i = 0; i < maxind(); ++i)
        v[i].ty = 1.0f - v[i].ty;
    m_changed = true;
}

// Takes each child element as a vertex, whatever its name. A missing attribute reads as 0, which
// save() relies on.
void ToglVertices::load(const TXMLTag& Axmltag) {
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag& c = *Axmltag.getChildAt(i);
        add(c.getParamFloat("x", 0), c.getParamFloat("y", 0), c.getParamFloat("z", 0),
            c.getParamFloat("nx", 0), c.getParamFloat("ny", 0), c.getParamFloat("nz", 0),
            c.getParamFloat("tx", 0), c.getParamFloat("ty", 0));
    }
}

void ToglVertices::save(TXMLTag& Axmltag) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        const ToglVertexData& v = *getItemData(i);
        TXMLTag* c = Axmltag.newChild("vertex");
        c->setParamFloat("x", v.x);
        c->setParamFloat("y", v.y);
        c->setParamFloat("z", v.z);
        const std::pair<const char*, float> optional[] = {
            {"nx", v.nx}, {"ny", v.ny}, {"nz", v.nz}, {"tx", v.tx}, {"ty", v.ty}};
        // Values within EPS of zero are left out and come back from load() as exactly 0. The
        // position is always written.
        for (const auto& [name, value] : optional)
            if (std::fabs(value) > EPS)
                c->setParamFloat(name, value);
    }
}

void ToglVertices::loadFromStream(TDataStreamInterface& Astream) {
    // Set before reading, so a load that stops halfway still marks the list as changed.
    m_changed = true;
    if (Astream.version() == STREAM_VERSION_STRM)
        loadExtendedFromStream(Astream);
    else
        appendFromStream(Astream);
}

void ToglVertices::loadExtendedFromStream(TDataStreamInterface& Astream) {
    const int32_t count = loadFromStreamBase(Astream);
    for (int32_t i = 0; i < count; ++i) {
        // In this layout the normal comes before the position, both as doubles, followed by the
        // texture coordinate as two singles; hence d[3] to d[5] go first into add().
        double d[6] = {};
        float t[2] = {};
        for (double& value : d)
            Astream.readDouble(value);
        Astream.readSingle(t[0]);
        Astream.readSingle(t[1]);
        // Checked before adding, so a record cut short is dropped while the vertices read before
        // it remain.
        if (Astream.error() != 0)
            return;
        add(d[3], d[4], d[5], d[0], d[1], d[2], t[0], t[1]);
    }
}

// Writes a "v" and a "vt" line per vertex in step, so the same number refers to a vertex's
// position and its texture coordinate. Normals are not written.
void ToglVertices::writeToFile(TTextOutputFile& Afilename) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        const ToglVertexData& v = *getItemData(i);
        Afilename.writeln("v " + floatToStr(v.x, 8) + " " + floatToStr(v.y, 8) + " " + floatToStr(v.z, 8));
        Afilename.writeln("vt " + floatToStr(v.tx, 8) + " " + floatToStr(v.ty, 8));
    }
}

void ToglVertices::writeXYZToFile(TTextOutputFile& Afilename) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        const ToglVertexData& v = *getItemData(i);
        Afilename.writeln(floatToStr(v.x, 8) + " " + floatToStr(v.y, 8) + " " + floatToStr(v.z, 8));
    }
}

std::string ToglVertices::dumpLine(int32_t Aind) const {
    const ToglVertexData& v = *getItemData(Aind);
    return floatToStr(v.x, 4) + " " + floatToStr(v.y, 4) + " " + floatToStr(v.z, 4) + " " +
           floatToStr(v.tx, 4) + " " + floatToStr(v.ty, 4);
}

void ToglVertices::dump() const {
    for (int32_t i = 1; i <= maxind(); ++i)
        std::printf("%s\n", dumpLine(i).c_str());
}

void ToglVertices::dump(const std::string& Afilename) const {
    TTextOutputFile file(Afilename, DECODING_CODEPAGE, false, true);
    for (int32_t i = 1; i <= maxind(); ++i)
        file.writeln(dumpLine(i));
    file.close();
}

} // namespace vx
