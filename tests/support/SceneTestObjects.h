#pragma once

// Small meshes for tests of registries, contents and engines: cubes of triangles that are
// closed, open, turned inside out or cut by a second cube, and flat rectangles. Only for test programs that
// link the scene objects library and have created the material registry.

#include <memory>

#include "core/UoglColor.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

namespace vx::test {

enum class TCubeShape { closed, open, inverted };

// Adds an axis-parallel cube with corner (Ax, Ay, Az) and edge Asize to Aobject's triangle
// item of one blue material, faces counter-clockwise from outside (clockwise when
// inverted; the top face left out when open).
inline void addCube(ToglObject& Aobject, float Ax, float Ay, float Az, float Asize,
                    TCubeShape Ashape = TCubeShape::closed) {
    ToglColor color;
    color.initi(0x3366CC, 1.0f, true);
    const int32_t item = Aobject.addTypedAndUse(OGL_FACE_TRIANGLES, oglMaterials->addC(color, 0, 0, 1));
    const int32_t first = Aobject.vertices().maxind();
    const float c[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                           {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (const auto& p : c)
        Aobject.vertices().add(Ax + Asize * p[0], Ay + Asize * p[1], Az + Asize * p[2], 0, 0);
    const int32_t faces[6][4] = {{1, 4, 3, 2}, {5, 6, 7, 8}, {1, 2, 6, 5},
                                 {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5, 8}};
    for (int f = 0; f < 6; ++f) {
        if (Ashape == TCubeShape::open && f == 1)
            continue;
        Aobject.getItemIndices(item).addQuad(Ashape != TCubeShape::inverted, first + faces[f][0],
                                             first + faces[f][1], first + faces[f][2], first + faces[f][3]);
    }
    Aobject.calcBounding();
}

// A unit cube at x = Ax.
inline std::unique_ptr<ToglObject> makeCube(float Ax = 0, TCubeShape Ashape = TCubeShape::closed) {
    auto object = std::make_unique<ToglObject>(8);
    addCube(*object, Ax, 0, 0, 1, Ashape);
    return object;
}

// A plan rectangle from (Ax0, Ay0) to (Ax1, Ay1) at height Az: two triangles of Amaterial,
// counter-clockwise from above, texture coordinates 0 to 1 across it.
inline std::unique_ptr<ToglObject> makeRectangle(double Ax0, double Ay0, double Ax1, double Ay1, double Az,
                                                 ToglMaterial* Amaterial) {
    auto object = std::make_unique<ToglObject>();
    object->vertices().add(Ax0, Ay0, Az, 0, 0);
    object->vertices().add(Ax1, Ay0, Az, 1, 0);
    object->vertices().add(Ax1, Ay1, Az, 1, 1);
    object->vertices().add(Ax0, Ay1, Az, 0, 1);
    const int32_t item = object->addAndUse(OGL_FACE_TRIANGLES, Amaterial);
    object->getItemIndices(item).addTriangle(true, 1, 2, 3);
    object->getItemIndices(item).addTriangle(true, 1, 3, 4);
    object->calcBounding();
    return object;
}

} // namespace vx::test
