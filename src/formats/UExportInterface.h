#pragma once

#include "core/ClassRegistry.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"

namespace vx {

class TTransformerInterface;
class THeightTransformerInterface;

// The base of every exporter: where the project's coordinates start (project zero), the
// zero the target file's coordinates are counted from (target zero), and the optional
// transformers that carry a point from the project's system into the target's. Neither
// transformer is owned.
class TExportInterface : public TObject {
    VX_CLASS(TExportInterface)
public:
    TFloat3d m_projectZero{};
    TFloat3d m_targetZero{};
    TTransformerInterface* m_transformer = nullptr;
    THeightTransformerInterface* m_heighttransformer = nullptr;
    // Points leave as latitude and longitude (degrees) instead of plane coordinates.
    bool m_geographicalOutput = false;
    // Set by the first point a transformer could not carry over; never cleared here.
    bool m_transformError = false;

    TExportInterface() = default;

    // Exporters that hand work on to another exporter pass their settings along.
    virtual void setExporter(TExportInterface& Aexporter) { Aexporter.setTransformer(*this); }
    virtual void setTransformer(const TFloat3d& AprojectZero, const TFloat3d& AtargetZero,
                                TTransformerInterface* Atransformer,
                                THeightTransformerInterface* Aheighttransformer);
    void setTransformer(const TExportInterface& Aexporter) {
        setTransformer(Aexporter.m_projectZero, Aexporter.m_targetZero, Aexporter.m_transformer,
                       Aexporter.m_heighttransformer);
    }

    // A project point as a target point. A point the transformer fails on keeps its
    // untransformed value and marks m_transformError.
    void transformPoint2d(TFloat2d& Ap);
    void transformHeight(double& Az);
    void transformPoint3d(TFloat3d& Ap);
};

} // namespace vx
