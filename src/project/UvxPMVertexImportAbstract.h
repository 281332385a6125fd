#pragma once

// A height-point source read from a file through an import transformation. The file kinds
// derive from it; the project's container hands them its default transformation and has
// them read their files again when the target system changed.

#include "project/UvxPMVertexAbstract.h"

namespace vx {

class TvxPMTransform;

class TvxPMVertexImportAbstract : public TvxPMVertexAbstract {
    VX_CLASS(TvxPMVertexImportAbstract)
public:
    // Takes the settings of Atransform; the caller holds this source's write lock.
    virtual void setTransform(TvxPMTransform& Atransform) = 0;
    // Empties the points and reads the file again through the current transformation.
    virtual void updateTransform() = 0;
};

} // namespace vx
