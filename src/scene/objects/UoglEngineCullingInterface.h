#pragma once

#include <cstdint>

#include "core/UUtilsMatrix.h"

namespace vx {

struct TBBox3d;
class ToglEngineFrustum;
class ToglObject;
class ToglInstanzStatic;
class ToglContentBaseInterface;

// What the scene hands to a render engine while it collects one frame: the engine keeps
// the pieces in per-layer draw lists and draws them later, so every reference handed over
// must stay alive until the frame is drawn. The frustum is the one the scene culls against.
class ToglEngineCullingInterface {
public:
    virtual ~ToglEngineCullingInterface() = default;

    // The frustum belongs to the engine; the list only refers to it.
    void setFrustum(ToglEngineFrustum* Afrustum) { m_frustum = Afrustum; }
    ToglEngineFrustum* getFrustum() const { return m_frustum; }
    // The layer of everything added from now on.
    virtual void setLayer(int32_t Alayer) = 0;
    // A content with its bound box; the engine calls its render when the frame is drawn.
    virtual void add(ToglContentBaseInterface* Acontent, const TBBox3d& Abounding) = 0;
    // A shared object as it stands, placed by a matrix, or at every placement of an instance list.
    virtual void add(ToglObject* Arefobj) = 0;
    virtual void add(ToglObject* Arefobj, const TMatrix& Amatrix) = 0;
    virtual void add(ToglObject* Arefobj, ToglInstanzStatic* Ainstances, const TBBox3d& Abounding) = 0;

protected:
    ToglEngineFrustum* m_frustum = nullptr;
};

} // namespace vx
