#pragma once

#include <type_traits>

#include "core/UUtils.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"

namespace vx {

// One vertex of a mesh: normal, position and texture coordinates in singles. The 32-byte
// layout is what vertex buffers take and what mesh streams store as a raw block, so it
// must not change.
struct ToglVertexData {
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float tx = 0.0f, ty = 0.0f;

    // Position, normal, then texture coordinates: the order in which importers hand them over.
    void init(const TDouble8& Adouble8) {
        x = static_cast<float>(Adouble8[0]);
        y = static_cast<float>(Adouble8[1]);
        z = static_cast<float>(Adouble8[2]);
        nx = static_cast<float>(Adouble8[3]);
        ny = static_cast<float>(Adouble8[4]);
        nz = static_cast<float>(Adouble8[5]);
        tx = static_cast<float>(Adouble8[6]);
        ty = static_cast<float>(Adouble8[7]);
    }
    // Back into eight doubles in the same order as init.
    void copy(TDouble8& target8) const { target8 = {x, y, z, nx, ny, nz, tx, ty}; }
    TFloat2d getVertex2d() const { return makeFloat2d(x, y); }
    TFloat3d getVertex3d() const { return makeFloat3d(x, y, z); }
    TFloat3d getNX() const { return makeFloat3d(nx, ny, nz); }
};
static_assert(sizeof(ToglVertexData) == 32 && std::is_trivially_copyable_v<ToglVertexData>);
static_assert(std::is_standard_layout_v<ToglVertexData>);

using PoglVertexData = ToglVertexData*;

} // namespace vx
