#pragma once

// Shared objects for benchmarks of scenes: the program's registries and an object registry
// of small triangles, each found again by its import record "OBJ_<n>", and placements on a
// grid of 3-unit steps. Header only, so that benchmark programs need no test library.

#include <memory>
#include <string>
#include <vector>

#include "core/UUtilsMatrix.h"
#include "core/UoglColor.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/graph/UoglObjects.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

namespace vx::test {

struct TBenchSharedObjects {
    explicit TBenchSharedObjects(int32_t Acount) {
        createOglRegistries();
        objects = std::make_unique<ToglObjects>();
        ToglColor color;
        color.initi(0x808080, 1.0f, false);
        ToglMaterial* material = oglMaterials->addC(color, 0, 0, 1);
        for (int32_t i = 0; i < Acount; ++i) {
            auto object = std::make_unique<ToglObject>(8);
            const int32_t item = object->addTypedAndUse(OGL_FACE_TRIANGLES, material);
            object->vertices().add(0, 0, 0, 0, 0);
            object->vertices().add(1, 0, 0, 0, 0);
            object->vertices().add(0, 1, 1, 0, 0);
            object->getItemIndices(item).addTriangle(true, 1, 2, 3);
            object->setMetadata(
                std::make_unique<ToglMetadataImport>(OGL_SOURCE_RESOURCE, "OBJ_" + std::to_string(i)));
            object->calcBounding();
            shared.push_back(objects->add(std::move(object)));
        }
    }
    // Whatever uses the objects must be gone by now.
    ~TBenchSharedObjects() {
        objects.reset();
        freeOglRegistries();
    }
    TBenchSharedObjects(const TBenchSharedObjects&) = delete;
    TBenchSharedObjects& operator=(const TBenchSharedObjects&) = delete;

    // The object of placement Ai, the objects taken in turn.
    ToglObject* at(int32_t Ai) const { return shared[static_cast<size_t>(Ai) % shared.size()]; }

    std::unique_ptr<ToglObjects> objects;
    std::vector<ToglObject*> shared;
};

// Placement Ai of a grid 316 places wide.
inline TMatrix benchGridPlacement(int32_t Ai) {
    TMatrix matrix;
    TMatrixHelper::translate((Ai % 316) * 3.0, (Ai / 316) * 3.0, 0, matrix);
    return matrix;
}

} // namespace vx::test
