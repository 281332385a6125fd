// The renderer's resources: vertex and index buffers, meshes, instance lists, materials,
// mip data and textures. Each takes copies of what the program hands over, so the program
// may free its own memory right after the call.

#include <cstring>

#include "morvex/Arrays.h"
#include "morvex/catalogue/renderer_services.h"
#include "morvex/renderer/RenderObjects.h"

namespace vx::morvex {

namespace {

// Lines, line strips, quads, quad strips, triangles, triangle fans and points.
constexpr int32_t kTopologies = 7;
// The largest side of a texture or mip level: 32768 pixels, so that a level's byte count
// stays far inside 64 bits and a wrong size is refused instead of allocated.
constexpr int32_t kMaxTextureSide = 1 << 15;

class TMvxRenderMipData : public TMvxGenericObject {
public:
    TMvxRenderMipData() : TMvxGenericObject(MVX_CLASS_TVRE_MipData) {}
    std::mutex m_lock;
    TTextureLevels m_levels; // pixels empty while a level is unset
};

template <class T>
std::shared_ptr<T> objectOf(MvxRef Aref, int32_t Atag) {
    return THandleTable::instance().get<T>(Aref, Atag);
}

bool validSide(int32_t Aside) {
    return Aside > 0 && Aside <= kMaxTextureSide;
}

// A mesh over the buffers, or 0 when an index names no vertex.
MvxRef makeMesh(std::shared_ptr<const std::vector<int32_t>> Aindices,
                std::shared_ptr<const std::vector<ToglVertexData>> Avertices, int32_t Atopology) {
    if (Aindices->empty() || Avertices->empty() || Atopology < 0 || Atopology >= kTopologies)
        return 0;
    for (const int32_t index : *Aindices)
        if (index < 0 || size_t(index) >= Avertices->size())
            return 0;
    auto mesh = std::make_shared<TMvxRenderMesh>();
    mesh->m_indices = std::move(Aindices);
    mesh->m_vertices = std::move(Avertices);
    mesh->m_topology = Atopology;
    return THandleTable::instance().add(std::move(mesh));
}

MvxRef makeTexture(TTextureLevels Alevels) {
    auto texture = std::make_shared<TMvxRenderTexture>();
    texture->m_levels = std::make_shared<const TTextureLevels>(std::move(Alevels));
    return THandleTable::instance().add(std::move(texture));
}

MvxRef makeMaterial(const MvxColor4f& Acolor, int32_t Aflags, int32_t Ablend,
                    std::shared_ptr<const TTextureLevels> Atexture) {
    if (Ablend < 0 || Ablend > 1)
        return 0;
    auto material = std::make_shared<TMvxRenderMaterial>();
    material->m_state = {Acolor, Aflags, Ablend, std::move(Atexture)};
    return THandleTable::instance().add(std::move(material));
}

std::shared_ptr<const TTextureLevels> levelsOf(MvxRef Atexture) {
    auto texture = objectOf<TMvxRenderTexture>(Atexture, MVX_CLASS_TVRE_Texture);
    return texture ? texture->m_levels : nullptr;
}

} // namespace

std::shared_ptr<TMvxGenericObject> makeRenderVertices() {
    return std::make_shared<TMvxRenderVertices>();
}
std::shared_ptr<TMvxGenericObject> makeRenderIndices() {
    return std::make_shared<TMvxRenderIndices>();
}
std::shared_ptr<TMvxGenericObject> makeRenderMesh() {
    return std::make_shared<TMvxRenderMesh>();
}
std::shared_ptr<TMvxGenericObject> makeRenderInstances() {
    return std::make_shared<TMvxRenderInstances>();
}
std::shared_ptr<TMvxGenericObject> makeRenderMaterial() {
    return std::make_shared<TMvxRenderMaterial>();
}
std::shared_ptr<TMvxGenericObject> makeRenderMipData() {
    return std::make_shared<TMvxRenderMipData>();
}
std::shared_ptr<TMvxGenericObject> makeRenderTexture() {
    return std::make_shared<TMvxRenderTexture>();
}

MvxRef renderVerticesGet(int32_t AnumVertices, const void* Avertices) {
    if (AnumVertices <= 0 || !Avertices)
        return 0;
    const auto* vertices = static_cast<const ToglVertexData*>(Avertices);
    auto object = std::make_shared<TMvxRenderVertices>();
    object->m_vertices =
        std::make_shared<const std::vector<ToglVertexData>>(vertices, vertices + AnumVertices);
    return THandleTable::instance().add(std::move(object));
}

MvxRef renderIndicesGet(int32_t AnumIndices, const int32_t* Aindices) {
    if (AnumIndices <= 0 || !Aindices)
        return 0;
    auto object = std::make_shared<TMvxRenderIndices>();
    object->m_indices = std::make_shared<const std::vector<int32_t>>(Aindices, Aindices + AnumIndices);
    return THandleTable::instance().add(std::move(object));
}

// The renderer would read every index as a vertex position, so an index outside the vertex
// array makes no mesh at all.
MvxRef renderMeshGet(int32_t AnumIndices, const int32_t* Aindices, int32_t AnumVertices,
                     const void* Avertices, int32_t Atopology) {
    if (AnumIndices <= 0 || AnumVertices <= 0 || !Aindices || !Avertices)
        return 0;
    const auto* vertices = static_cast<const ToglVertexData*>(Avertices);
    return makeMesh(std::make_shared<const std::vector<int32_t>>(Aindices, Aindices + AnumIndices),
                    std::make_shared<const std::vector<ToglVertexData>>(vertices, vertices + AnumVertices),
                    Atopology);
}

MvxRef renderMeshFromBuffers(MvxRef AindexBuffer, MvxRef AvertexBuffer, int32_t Atopology) {
    auto indices = objectOf<TMvxRenderIndices>(AindexBuffer, MVX_CLASS_TVRE_Indices);
    auto vertices = objectOf<TMvxRenderVertices>(AvertexBuffer, MVX_CLASS_TVRE_Vertices);
    if (!indices || !vertices)
        return 0;
    return makeMesh(indices->m_indices, vertices->m_vertices, Atopology);
}

int32_t renderMeshNumIndices(MvxRef Aself) {
    auto mesh = objectOf<TMvxRenderMesh>(Aself, MVX_CLASS_TVRE_Mesh);
    return mesh ? static_cast<int32_t>(mesh->m_indices->size()) : 0;
}

MvxRef renderInstancesGet(int32_t AnumItems) {
    if (AnumItems < 0)
        return 0;
    auto instances = std::make_shared<TMvxRenderInstances>();
    instances->m_room = AnumItems;
    return THandleTable::instance().add(std::move(instances));
}

// An instance beyond the room the list was made with is left out.
void renderInstancesAdd(MvxRef Aself, const MvxMatrix4f* AmodelTForm) {
    auto instances = objectOf<TMvxRenderInstances>(Aself, MVX_CLASS_TVRE_Instances);
    if (!instances || !AmodelTForm)
        return;
    std::lock_guard guard(instances->m_lock);
    if (int32_t(instances->m_items.size()) < instances->m_room)
        instances->m_items.push_back(*AmodelTForm);
}

MvxRef renderMaterialSolid(const MvxColor4f* Acolor, int32_t AmaterialFlags, int32_t AblendFlag) {
    return Acolor ? makeMaterial(*Acolor, AmaterialFlags, AblendFlag, nullptr) : 0;
}

MvxRef renderMaterialTexture(MvxRef Atexture, int32_t AmaterialFlags, int32_t AblendFlag) {
    auto levels = levelsOf(Atexture);
    return levels ? makeMaterial({1, 1, 1, 1}, AmaterialFlags, AblendFlag, std::move(levels)) : 0;
}

MvxRef renderMaterialTextureColor(MvxRef Atexture, const MvxColor4f* Acolor, int32_t AmaterialFlags,
                                  int32_t AblendFlag) {
    auto levels = levelsOf(Atexture);
    return levels && Acolor ? makeMaterial(*Acolor, AmaterialFlags, AblendFlag, std::move(levels)) : 0;
}

int32_t renderMaterialSetSolid(MvxRef Aself, const MvxColor4f* Acolor, int32_t AmaterialFlags) {
    auto material = objectOf<TMvxRenderMaterial>(Aself, MVX_CLASS_TVRE_Material);
    if (!material || !Acolor)
        return 0;
    std::lock_guard guard(material->m_lock);
    if (material->m_state.texture)
        return 0;
    material->m_state.color = *Acolor;
    material->m_state.flags = AmaterialFlags;
    return 1;
}

// Each level is half the one before, at least one pixel; a count beyond the level of one
// pixel by one is refused.
MvxRef renderMipDataGet(int32_t Alevels, int32_t Aheight, int32_t Awidth) {
    if (Alevels <= 0 || !validSide(Aheight) || !validSide(Awidth) || Alevels > 16)
        return 0;
    auto mip = std::make_shared<TMvxRenderMipData>();
    int32_t width = Awidth, height = Aheight;
    for (int32_t level = 0; level < Alevels; ++level) {
        TRgbaPicture picture;
        picture.width = width;
        picture.height = height;
        mip->m_levels.push_back(std::move(picture));
        if (width == 1 && height == 1 && level + 1 < Alevels)
            return 0;
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
    return THandleTable::instance().add(std::move(mip));
}

// A level takes exactly its width × height × 4 bytes; other counts and levels outside the
// count are ignored.
void renderMipDataSetLevel(MvxRef Aself, int32_t Alevel, int64_t Adata, int32_t AnumBytes) {
    auto mip = objectOf<TMvxRenderMipData>(Aself, MVX_CLASS_TVRE_MipData);
    if (!mip || Adata == 0)
        return;
    std::lock_guard guard(mip->m_lock);
    if (Alevel < 0 || size_t(Alevel) >= mip->m_levels.size())
        return;
    TRgbaPicture& level = mip->m_levels[Alevel];
    if (int64_t(AnumBytes) != int64_t(level.width) * level.height * 4)
        return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(Adata);
    level.pixels.assign(bytes, bytes + AnumBytes);
}

MvxRef renderTextureRGBA(int32_t Aheight, int32_t Awidth, int64_t Adata) {
    if (!validSide(Aheight) || !validSide(Awidth) || Adata == 0)
        return 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(Adata);
    TRgbaPicture picture;
    picture.width = Awidth;
    picture.height = Aheight;
    picture.pixels.assign(bytes, bytes + size_t(Awidth) * Aheight * 4);
    return makeTexture({std::move(picture)});
}

// The levels from 0 up to the first that was never set; none when level 0 is unset.
MvxRef renderTextureMIP(MvxRef AmipData) {
    auto mip = objectOf<TMvxRenderMipData>(AmipData, MVX_CLASS_TVRE_MipData);
    if (!mip)
        return 0;
    TTextureLevels levels;
    {
        std::lock_guard guard(mip->m_lock);
        for (const TRgbaPicture& level : mip->m_levels) {
            if (level.pixels.empty())
                break;
            levels.push_back(level);
        }
    }
    return levels.empty() ? 0 : makeTexture(std::move(levels));
}

// The file's top level through the engine's DDS reader; the smaller levels are made from it.
MvxRef renderTextureDDS(int64_t Adata, int32_t AnumBytes) {
    if (Adata == 0 || AnumBytes <= 0)
        return 0;
    TTextureLevels levels(1);
    if (!readDDS(reinterpret_cast<const uint8_t*>(Adata), size_t(AnumBytes), levels[0]))
        return 0;
    while (levels.back().width > 1 || levels.back().height > 1)
        levels.push_back(halvePicture(levels.back()));
    return makeTexture(std::move(levels));
}

} // namespace vx::morvex
