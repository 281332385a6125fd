#pragma once

#include <cstdint>

#include "core/UUtils3d.h"

namespace vx {

class ToglPerspective;
class ToglEngineFrustum;

// Kinds of camera a view can have.
inline constexpr int32_t CAMERA_ORBIT = 0;
inline constexpr int32_t CAMERA_PLAN = 1;
inline constexpr int32_t CAMERA_HEIGHTPLAN = 2;

// What the model's drawing code and the render engines ask of the camera of the view they
// draw into: the kind of view (height-plan views lay texts out differently), how far a point
// is from the eye (annotations are left out beyond a distance), how large labels are, and
// the matrices and viewing volume of a render pass. The cameras themselves belong to the
// views.
class ToglCameraInterface {
public:
    virtual ~ToglCameraInterface() = default;
    // One of the CAMERA_ kinds.
    virtual int32_t getTyp() const = 0;
    virtual void setTextScale(double AtextScale) { m_textscale = AtextScale; }
    virtual double getTextScale() const { return m_textscale; }
    // Size in world units of a label at Acenter, and at the camera's own reference point.
    virtual double getTextSize(const TFloat3d& Acenter) const = 0;
    virtual double getTextSize() const { return getTextSize(TFloat3d{}); }
    virtual double getDistance(const TFloat3d& Acenter) const = 0;
    // Makes the view that input asked for the one drawn.
    virtual void update() {}
    // Writes the projection and model-view matrices of a render pass into Aperspective and
    // sets the frustum's depth range and view.
    virtual void apply(ToglPerspective& Aperspective, ToglEngineFrustum& Afrustum) = 0;
    // The factor by which the view stretches heights; 1 for views that do not.
    virtual double getMulz() const { return 1; }

protected:
    double m_textscale = 0.9;
};

} // namespace vx
