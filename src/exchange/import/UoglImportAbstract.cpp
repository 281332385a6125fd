/*
 * Turns runs of source vertex references into triangles of a mesh item for the importers built on
 * it. Each vertex is read through a callback, moved by the global transform and added to the
 * object, and each triangle is then oriented by the dirfaces option. An importer gets its item
 * first, for instance from addColorItem, then fills it and calls finishObject last, since normals
 * and bounds need the complete mesh. Bounding queries go their own way, straight over the source
 * points, without building an object.
 */
#include "exchange/import/UoglImportAbstract.h"

#include <unordered_map>

#include "core/UStrUtils.h"
#include "formats/dgm/UDBDGM.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

namespace vx {

namespace {

// Plan texture coordinates of untextured imports: one repeat per 100 units.
constexpr double IMPORT_TEXTURE_SCALE = 0.01;
constexpr uint16_t IMPORT_COLOR_BLEND = 1;
constexpr float IMPORT_COLOR_LINEWIDTH = 1.0f;

} // namespace

VX_REGISTER_ABSTRACT_CLASS(ToglImportAbstract, ToglImportInterface)

ToglImportAbstract::ToglImportAbstract(const ToglImportSettings& Asettings)
    : ToglImportInterface(Asettings.textureGenerator), m_path(getFilePath(Asettings.filename)) {
    // Called in the body, when the member defaults are already in place, so an option stored by it
    // is not overwritten by its default.
    initOptions(Asettings.importZero, Asettings.pan, Asettings.scale, Asettings.alphaxy);
}

// The value goes to the base and is also kept here, where dirfaces() and addOrientedTriangle read
// it.
void ToglImportAbstract::setDirfaces(int32_t Avalue) {
    ToglImportInterface::setDirfaces(Avalue);
    m_dirfaces = Avalue;
}

bool ToglImportAbstract::fillMesh(ToglObject& object_, int32_t Aitem, const int32_t* Arefs, int32_t Acount,
                                  const TImportSourceVertexFunc& AsourceVertex, bool Ashare) const {
    ToglVertices& vertices = object_.vertices();
    ToglObjectIndices& indices = object_.getItemIndices(Aitem);
    // Maps a source reference to its vertex index in the object. It lives for one call, so
    // separate calls do not share vertices. With sharing, the references 7 8 9 and 7 9 10 add four
    // vertices instead of six.
    std::unordered_map<int32_t, int32_t> shared;
    if (Ashare)
        shared.reserve(static_cast<size_t>(Acount) * 3);
    auto vertexOf = [&](int32_t Aref, int32_t& index) {
        if (Ashare) {
            if (const auto found = shared.find(Aref); found != shared.end()) {
                index = found->second;
                return true;
            }
        }
        TFloat3d point{};
        if (!AsourceVertex(Aref, point) || !transformVertex(point))
            return false;
        // Uses the transformed point, so the texture follows the final position: x = 250 gives
        // 2.5.
        index = vertices.add(point, point.x * IMPORT_TEXTURE_SCALE, point.y * IMPORT_TEXTURE_SCALE);
        if (Ashare)
            shared.emplace(Aref, index);
        return true;
    };
    vertices.checkIncDimension(Ashare ? Acount : Acount * 3);
    indices.checkIncDimension(Acount * 3);
    for (int32_t t = 0; t < Acount; ++t) {
        int32_t a = 0;
        int32_t b = 0;
        int32_t c = 0;
        if (!vertexOf(Arefs[3 * t], a) || !vertexOf(Arefs[3 * t + 1], b) || !vertexOf(Arefs[3 * t + 2], c)) {
            // The vertices belong to the object and not to the item, so after false the caller has
            // to give up the whole object, not just this item.
            vertices.clear();
            indices.clear();
            return false;
        }
        addOrientedTriangle(object_, Aitem, a, b, c);
    }
    return true;
}

// For dirfaces 1 the sign of the plan area decides: (0,0), (1,0), (0,1) gives 0.5 and keeps its
// order, while the opposite turn gives -0.5 and is reversed. A triangle without plan area, such as
// one in a vertical wall, counts as reversed.
void ToglImportAbstract::addOrientedTriangle(ToglObject& object_, int32_t Aitem, int32_t Aa, int32_t Ab,
                                             int32_t Ac) const {
    bool dir = false;
    if (m_dirfaces == 1) {
        const ToglVertices& vertices = object_.vertices();
        const ToglVertexData& va = *vertices.getItemData(Aa);
        const ToglVertexData& vb = *vertices.getItemData(Ab);
        const ToglVertexData& vc = *vertices.getItemData(Ac);
        const double area = (static_cast<double>(vb.x - va.x) * (vc.y - va.y) -
                             static_cast<double>(vb.y - va.y) * (vc.x - va.x)) /
                            2.0;
        dir = area > 0.0;
    } else {
        dir = m_dirfaces == 2;
    }
    object_.getItemIndices(Aitem).addTriangle(dir, Aa, Ab, Ac);
}

bool ToglImportAbstract::fillMesh(ToglObject& object_, int32_t Aitem, const TDBDGMMesh& Amesh,
                                  const TDBDGMVertices& Avertices, bool Ashare) const {
    // Whole triangles count: 7 references give 2 and the last is ignored. Another mesh type gives
    // 0, which still returns true.
    const int32_t count = Amesh.m_type == DGM_MESH_TRIANGLES ? Amesh.maxind() / 3 : 0;
    const auto* refs = static_cast<const int32_t*>(Amesh.getDataPtr());
    return fillMesh(
        object_, Aitem, refs, count,
        [&Avertices](int32_t Aref, TFloat3d& vertex) { return Avertices.getVertexId(Aref, vertex); }, Ashare);
}

void ToglImportAbstract::eachVertex(const TDBDGMVertices& Avertices, const ToglTransformVertexFunc& Apoint) {
    for (int32_t i = 1; i <= Avertices.maxind(); ++i) {
        // A copy, because the callback may change the point it gets; the source vertices stay as
        // they are.
        TFloat3d vertex = *Avertices.getItemVertex(i);
        Apoint(vertex);
    }
}

void ToglImportAbstract::finishObject(ToglObject& object_) const {
    object_.calcNormals(m_dirnormals, m_extnormals, m_sharpEdges);
    if (m_fullexpand || m_optimize)
        object_.optimize();
    object_.calcBounding();
}

int32_t ToglImportAbstract::addColorItem(ToglObject& object_, const ToglColor& Acolor) const {
    ToglMaterial* material =
        oglMaterials->addC(Acolor, IMPORT_MATERIAL_COLOR_FLAGS, IMPORT_COLOR_BLEND, IMPORT_COLOR_LINEWIDTH);
    // Runs before the item is made, so the hook sees the material before the object uses it.
    applyMakeMaterial(material);
    return object_.addAndUse(OGL_FACE_TRIANGLES, material);
}

bool ToglImportAbstract::boundingOf(bool AhasData,
                                    const std::function<void(const ToglTransformVertexFunc&)>& AeachPoint,
                                    const ToglTransformVertexFunc& Atransform, TBBox3d& bounding) {
    bounding.zero();
    if (!AhasData)
        return false;
    bool first = true;
    AeachPoint([&](TFloat3d& Apoint) {
        if (!Atransform(Apoint))
            return false;
        // The first accepted point starts the box. Adding it to the zeroed box would pull in the
        // origin: points at x = 5 and 9 would give 0 to 9 instead of 5 to 9.
        if (first)
            bounding.init(Apoint);
        else
            bounding.add(Apoint);
        first = false;
        return true;
    });
    return true;
}

} // namespace vx
