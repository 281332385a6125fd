#pragma once

// The renderer's resources as its displays read them: meshes, instance lists, materials and
// textures. Each holds its data behind a shared pointer to constant data, so a frame keeps
// what it draws even when the program releases the object before the frame ends.

#include <memory>
#include <mutex>
#include <vector>

#include "core/UoglVertexData.h"
#include "morvex/catalogue/renderer_tags.h"
#include "morvex/generic/GenericObject.h"
#include "morvex/renderer/Rasterizer.h"

namespace vx::morvex {

// Copies of the program's vertex records and 0-based indices.
class TMvxRenderVertices : public TMvxGenericObject {
public:
    TMvxRenderVertices() : TMvxGenericObject(MVX_CLASS_TVRE_Vertices) {}
    std::shared_ptr<const std::vector<ToglVertexData>> m_vertices;
};

class TMvxRenderIndices : public TMvxGenericObject {
public:
    TMvxRenderIndices() : TMvxGenericObject(MVX_CLASS_TVRE_Indices) {}
    std::shared_ptr<const std::vector<int32_t>> m_indices;
};

class TMvxRenderMesh : public TMvxGenericObject {
public:
    TMvxRenderMesh() : TMvxGenericObject(MVX_CLASS_TVRE_Mesh) {}
    std::shared_ptr<const std::vector<int32_t>> m_indices;
    std::shared_ptr<const std::vector<ToglVertexData>> m_vertices;
    int32_t m_topology = 0;
};

class TMvxRenderInstances : public TMvxGenericObject {
public:
    TMvxRenderInstances() : TMvxGenericObject(MVX_CLASS_TVRE_Instances) {}
    mutable std::mutex m_lock;
    int32_t m_room = 0;
    std::vector<MvxMatrix4f> m_items;
};

class TMvxRenderMaterial : public TMvxGenericObject {
public:
    TMvxRenderMaterial() : TMvxGenericObject(MVX_CLASS_TVRE_Material) {}
    TRenderMaterial state() const {
        std::lock_guard guard(m_lock);
        return m_state;
    }
    mutable std::mutex m_lock;
    TRenderMaterial m_state;
};

class TMvxRenderTexture : public TMvxGenericObject {
public:
    TMvxRenderTexture() : TMvxGenericObject(MVX_CLASS_TVRE_Texture) {}
    std::shared_ptr<const TTextureLevels> m_levels;
};

} // namespace vx::morvex
