#pragma once

// The project's position system: the plan system its coordinates are given in and, when the
// planners chose one, the Helmert transformation of its datum. Both belong to the geodesy
// layer, which sits above the engine; it installs an implementation of this interface in
// the project interface, and the engine only stores, saves and hands it on.

#include <memory>

namespace vx {

class TProjectionInterface;
class TXMLTag;

class TPositionSystemInterface {
public:
    virtual ~TPositionSystemInterface() = default;

    // Reads the plan system from the project's "transform" tag and the transformation from
    // its "helmert" child.
    virtual void load(const TXMLTag& Atransform) = 0;
    // Writes both the same way; the "helmert" child only when there is a transformation.
    virtual void save(TXMLTag& Atransform) const = 0;
    // A new projection of the plan system for the caller; null when none can be made for it.
    // The projection type is only declared here: engine code never makes or destroys one.
    virtual std::unique_ptr<TProjectionInterface> makeProjection() const = 0;
};

} // namespace vx
