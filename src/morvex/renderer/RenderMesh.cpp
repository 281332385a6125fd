// Drawable meshes of the renderer: a copy of the program's indices and vertices with the
// topology they are drawn in.

#include <vector>

#include "core/UoglVertexData.h"
#include "morvex/catalogue/renderer_services.h"
#include "morvex/catalogue/renderer_tags.h"
#include "morvex/generic/GenericObject.h"

namespace vx::morvex {

namespace {

// Lines, line strips, quads, quad strips, triangles, triangle fans and points.
constexpr int32_t kTopologies = 7;

class TMvxRenderMesh : public TMvxGenericObject {
public:
    TMvxRenderMesh() : TMvxGenericObject(MVX_CLASS_TVRE_Mesh) {}
    std::vector<int32_t> m_indices;
    std::vector<ToglVertexData> m_vertices;
    int32_t m_topology = 0;
};

} // namespace

std::shared_ptr<TMvxGenericObject> makeRenderMesh() {
    return std::make_shared<TMvxRenderMesh>();
}

// The renderer would read every index as a vertex position, so an index outside the vertex
// array makes no mesh at all.
MvxRef renderMeshGet(int32_t AnumIndices, const int32_t* Aindices, int32_t AnumVertices,
                     const void* Avertices, int32_t Atopology) {
    if (AnumIndices <= 0 || AnumVertices <= 0 || !Aindices || !Avertices || Atopology < 0 ||
        Atopology >= kTopologies)
        return 0;
    for (int32_t i = 0; i < AnumIndices; ++i)
        if (Aindices[i] < 0 || Aindices[i] >= AnumVertices)
            return 0;
    auto mesh = std::make_shared<TMvxRenderMesh>();
    mesh->m_indices.assign(Aindices, Aindices + AnumIndices);
    const auto* vertices = static_cast<const ToglVertexData*>(Avertices);
    mesh->m_vertices.assign(vertices, vertices + AnumVertices);
    mesh->m_topology = Atopology;
    return THandleTable::instance().add(std::move(mesh));
}

int32_t renderMeshNumIndices(MvxRef Aself) {
    auto mesh = THandleTable::instance().get<TMvxRenderMesh>(Aself, MVX_CLASS_TVRE_Mesh);
    return mesh ? static_cast<int32_t>(mesh->m_indices.size()) : 0;
}

} // namespace vx::morvex
