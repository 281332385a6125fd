#pragma once

#include <cstdint>

#include "core/UUtils3d.h"

namespace vx {

// Kinds of camera a view can have.
inline constexpr int32_t CAMERA_ORBIT = 0;
inline constexpr int32_t CAMERA_PLAN = 1;
inline constexpr int32_t CAMERA_HEIGHTPLAN = 2;

// What the model's drawing code asks of the camera of the view it draws into: the kind of
// view (height-plan views lay texts out differently) and how far a point is from the eye
// (annotations are left out beyond a distance). The cameras themselves belong to the views.
class ToglCameraInterface {
public:
    virtual ~ToglCameraInterface() = default;
    // One of the CAMERA_ kinds.
    virtual int32_t getTyp() const = 0;
    virtual double getDistance(const TFloat3d& Acenter) const = 0;
};

} // namespace vx
