#pragma once

#include <cstdint>

#include "core/UBBox.h"
#include "core/UDBAbstract.h"
#include "core/UUtilsMatrix.h"
#include "scene/objects/UoglEngineCullingInterface.h"

namespace vx {

// One entry of a culling list: what is drawn, on which layer, and where.
struct ToglEngineCullingData {
    static constexpr int32_t TYP_OBJECT = 0;    // a mesh in its own coordinates
    static constexpr int32_t TYP_PLACED = 1;    // a mesh under a matrix
    static constexpr int32_t TYP_INSTANCES = 2; // a mesh repeated by an instance set
    static constexpr int32_t TYP_CONTENT = 3;   // a content that renders itself

    int32_t m_typ;
    int32_t m_layer;
    void* m_object;   // the mesh, or the content
    void* m_position; // the matrix or the instance set; null for the other kinds

    void init(int32_t Alayer) { m_layer = Alayer; }
    // The one-argument forms leave the position as it was.
    void setObject(ToglObject* Aobject);
    void setObject(ToglObject* Aobject, const TMatrix* Amatrix);
    void setObject(ToglObject* Aobject, ToglInstanzStatic* Ainstances);
    void setObject(ToglContentBaseInterface* Acontent);
    ToglObject* getRefObj() const { return static_cast<ToglObject*>(m_object); }
    ToglContentBaseInterface* getContent() const { return static_cast<ToglContentBaseInterface*>(m_object); }
    const TMatrix* getMatrix() const { return static_cast<const TMatrix*>(m_position); }
    ToglInstanzStatic* getInstances() const { return static_cast<ToglInstanzStatic*>(m_position); }
};

// What one frame's pass found visible, in the order the scene handed it over, each entry with
// its layer, and the box around all of it. The list tests nothing itself: the scene tests
// against getFrustum before it adds. Meshes, matrices, instance sets and contents are
// referred to, so they must outlive the drawing of the frame.
class ToglEngineCulling : public TDBAbstract, public ToglEngineCullingInterface {
    VX_CLASS(ToglEngineCulling)
public:
    explicit ToglEngineCulling(int32_t Aautoinc = 64);

    // Starts a pass: empty, layer 0, the box the origin point.
    void init(ToglEngineFrustum* Afrustum);
    void setLayer(int32_t Alayer) override { m_layer = Alayer; }
    void add(ToglObject* Arefobj) override;
    void add(ToglObject* Arefobj, const TMatrix& Amatrix) override;
    // Abounding: the instances' overall box.
    void add(ToglObject* Arefobj, ToglInstanzStatic* Ainstances, const TBBox3d& Abounding) override;
    void add(ToglContentBaseInterface* Acontent, const TBBox3d& Abounding) override;

    // 1-based.
    const ToglEngineCullingData& getItemData(int32_t Aind) const {
        return *static_cast<const ToglEngineCullingData*>(getItem(Aind));
    }
    int32_t getLayer() const { return m_layer; }
    const TBBox3d& getBounding() const { return m_bounding; }

private:
    // A new entry on the current layer, without an object yet.
    ToglEngineCullingData& append();
    // Takes a box into the bounding box; the first entry since init replaces it.
    void include(const TBBox3d& Abox);

    int32_t m_layer = 0;
    TBBox3d m_bounding;
};

} // namespace vx
