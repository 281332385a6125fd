#pragma once

// Loose triangles as a mesh, for tests of analysers that walk triangles. Only for test
// programs that link the scene objects library and have created the material registry.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/UoglColor.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

namespace vx::test {

// One grey triangle item holding a triangle for every three corners of Acorners.
inline std::unique_ptr<ToglObject> makeTriangles(const std::vector<TFloat3d>& Acorners) {
    auto object = std::make_unique<ToglObject>(8);
    ToglColor color;
    color.initi(0x808080, 1.0f, true);
    const int32_t item = object->addTypedAndUse(OGL_FACE_TRIANGLES, oglMaterials->addC(color, 0, 0, 1));
    for (size_t i = 0; i + 2 < Acorners.size(); i += 3) {
        const int32_t a = object->vertices().add(Acorners[i], 0, 0);
        const int32_t b = object->vertices().add(Acorners[i + 1], 0, 0);
        const int32_t c = object->vertices().add(Acorners[i + 2], 0, 0);
        object->getItemIndices(item).addTriangle(true, a, b, c);
    }
    object->calcBounding();
    return object;
}

} // namespace vx::test
