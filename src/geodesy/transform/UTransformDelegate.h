#pragma once

#include <cstdint>
#include <memory>

#include "core/ClassRegistry.h"
#include "core/UUtils3d.h"

namespace vx {

class TTransform2d;
class TTransformerInterface;
class THeightTransformerInterface;
class TEventTransformer;
class TEngineTransformer;

// Lets the engine's importers and exporters use the program's own coordinate
// transformation: the engine hands the points of each job to the delegate's event
// transformer, and the delegate shifts each one, runs it through a coordinate and a height
// transformer and shifts it back. The engine's transformer wrapper is called
// TEngineTransformer here, apart from the program's own TTransformer.
class TTransformDelegate : public TObject {
    VX_CLASS(TTransformDelegate)
public:
    // Added to a plane input point before it is transformed.
    TFloat3d m_deltaIn{};
    // Taken off a plane result and off every height result.
    TFloat3d m_deltaOut{};
    // Kept for the caller; points do not go through it.
    TTransform2d* m_transform = nullptr;
    TTransformerInterface* m_transformer = nullptr;
    bool m_ownTransformer = false;
    THeightTransformerInterface* m_heightTransformer = nullptr;
    bool m_ownHeightTransformer = false;
    // The engine hands in, or expects back, longitude (x) and latitude (y) in degrees.
    bool m_geographicalInput;
    bool m_geographicalOutput;

    TTransformDelegate(bool AgeographicalInput, bool AgeographicalOutput);
    ~TTransformDelegate() override;
    TTransformDelegate(const TTransformDelegate&) = delete;
    TTransformDelegate& operator=(const TTransformDelegate&) = delete;

    // The event transformer's transformer facet, made on the first call and kept: what the
    // engine's importers and exporters are given.
    TEngineTransformer* getTransformer();

    void setTransform(const TFloat3d& AdeltaIn, const TFloat3d& AdeltaOut);
    void setTransform(TTransform2d* Atransform) { m_transform = Atransform; }
    // A replaced transformer is freed when the delegate owned it.
    void setTransform(TTransformerInterface* Atransformer, bool AownTransformer);
    void setTransform(THeightTransformerInterface* Aheighttransformer, bool AownHeightTransformer);

    // One job of the engine: AnumPoints x, y, z triples transformed in place. A point that
    // fails keeps the coordinates it failed in; the failures of a job are logged once,
    // with their number and the first failed point. The number of failed points.
    int32_t transformPoints(int32_t AnumPoints, double* Axyz);
    // One point; false when any of its conversions failed.
    bool transformPoint(TFloat3d& Apoint) const;

private:
    std::unique_ptr<TEventTransformer> m_eventTransformer;
    std::unique_ptr<TEngineTransformer> m_eventTransformerAsTransformer;

    void onTransform(int32_t AnumPoints, double* Axyz) { transformPoints(AnumPoints, Axyz); }
};

} // namespace vx
