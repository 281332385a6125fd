#pragma once

#include "core/ClassRegistry.h"
#include "core/UUtils.h"
#include "core/UUtilsMatrix.h"

namespace vx {

// The viewport and the two matrices of one render pass. Cameras fill the matrices through
// the addresses that setProjection and setModelView hand out.
class ToglPerspective : public TObject {
    VX_CLASS(ToglPerspective)
public:
    ToglPerspective();

    // Both matrices become zero; the viewport stays.
    virtual void reset();
    virtual PMatrix setProjection() { return &m_projection; }
    PMatrix setModelView() { return &m_modelview; }
    const TMatrix* getProjection() const { return &m_projection; }
    const TMatrix* getModelView() const { return &m_modelview; }
    void setViewport(int32_t Awidth, int32_t Aheight);
    const TglArrayi4& getViewport() const { return m_viewport; }
    int32_t getWidth() const { return m_viewport[2]; }
    int32_t getHeight() const { return m_viewport[3]; }

protected:
    TglArrayi4 m_viewport{};
    TMatrix m_projection{};
    TMatrix m_modelview{};
};

// Adds the mapping of single points between the world and the window. The inverse of
// projection times model-view is kept until setProjection or reset: cameras always set
// the projection before the model-view, so a model-view change alone reuses it.
class ToglPerspectiveProject : public ToglPerspective {
    VX_CLASS(ToglPerspectiveProject)
public:
    ToglPerspectiveProject();

    void reset() override;
    PMatrix setProjection() override;
    // Window x, y and depth of a point; left unchanged for a point in the eye plane.
    void project(double Ax, double Ay, double Az, TFloat3d& projection) const;
    // The world point under window x, y and depth; (0, 0, 0) while the matrices are
    // singular, unchanged for a point at infinity.
    void unProject(double Ax, double Ay, double Az, TFloat3d& unprojection);

private:
    bool m_isUnprojection = false;
    TMatrix m_unprojection{};
};

} // namespace vx
