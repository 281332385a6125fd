#pragma once

// Seeded triangle scenes for the noise analysers' tests: meshes of loose triangles, quads
// split along a shared diagonal and triangles standing on edge, placed by matrices (turned,
// scaled, moved, also far below zero) or as they are, in a small scene tree. The scene
// writes itself as text for numpy to judge. Only for test programs that link the scene
// graph library and have created the material registry.

#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "core/UUtilsMatrix.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

namespace vx::test {

class TNoiseTestScene {
public:
    // AnodeCount child nodes under one root, each with AobjectsPerNode objects.
    TNoiseTestScene(ToglObjects& Aobjects, uint32_t Aseed, int32_t AnodeCount = 3,
                    int32_t AobjectsPerNode = 3)
        : m_random(Aseed), m_root(std::make_unique<ToglSceneNode>(&Aobjects, "root")) {
        m_objectLines.precision(17);
        m_triangleLines.precision(17);
        for (int32_t n = 0; n < AnodeCount; ++n) {
            auto node = std::make_unique<ToglSceneNode>(&Aobjects, "node" + std::to_string(n));
            for (int32_t k = 0; k < AobjectsPerNode; ++k)
                addObject(*node);
            m_root->addChild(std::move(node));
        }
        m_root->calcBound();
    }

    ToglSceneNode* root() const { return m_root.get(); }

    // One line "O m0 … m15" per object in the order of the walk, then one line
    // "T object x1 y1 z1 x2 y2 z2 x3 y3 z3" per triangle in the object's own coordinates.
    std::string text() const { return m_objectLines.str() + m_triangleLines.str(); }

private:
    double uniform(double Alow, double Ahigh) {
        return std::uniform_real_distribution<double>(Alow, Ahigh)(m_random);
    }

    void addObject(ToglSceneNode& Anode) {
        auto object = std::make_unique<ToglObject>(8);
        ToglColor color;
        color.initi(0x808080, 1.0f, true);
        const int32_t item = object->addTypedAndUse(OGL_FACE_TRIANGLES, oglMaterials->addC(color, 0, 0, 1));
        const double base = uniform(-8, 8);
        for (int32_t i = 0; i < 6; ++i)
            addTriangle(*object, item, corner(base), corner(base), corner(base));
        for (int32_t i = 0; i < 2; ++i) {
            // A quad split along its diagonal: both halves share an edge.
            const TFloat3d a = corner(base);
            const TFloat3d c = makeFloat3d(a.x + uniform(1, 4), a.y + uniform(1, 4), base + uniform(-2, 2));
            addTriangle(*object, item, a, makeFloat3d(c.x, a.y, base + uniform(-2, 2)), c);
            addTriangle(*object, item, a, c, makeFloat3d(a.x, c.y, base + uniform(-2, 2)));
        }
        // A triangle standing on edge: its corners lie on one plan line.
        const TFloat3d v = corner(base);
        addTriangle(*object, item, v, makeFloat3d(v.x, v.y, v.z + 3), makeFloat3d(v.x + 2, v.y, v.z));
        object->calcBounding();

        TMatrix matrix{};
        const bool placed = m_objectCount % 3 != 2;
        if (placed) {
            TMatrix turn{};
            TMatrix move{};
            TMatrix scale{};
            TMatrixHelper::rotate(uniform(0, 360), 0, 0, 1, turn);
            TMatrixHelper::scale(uniform(0.5, 2), uniform(0.5, 2), uniform(0.5, 2), scale);
            TMatrixHelper::translate(uniform(-15, 15), uniform(-15, 15), uniform(-40, 10), move);
            matrix = TMatrixHelper::multiply(move, TMatrixHelper::multiply(turn, scale));
            Anode.getNode()->addObjectStaticSingle(std::move(object), matrix);
        } else {
            TMatrixHelper::translate(0, 0, 0, matrix);
            Anode.getNode()->addObjectStaticIdent(std::move(object));
        }
        m_objectLines << "O";
        for (const float m : matrix)
            m_objectLines << ' ' << m;
        m_objectLines << '\n';
        ++m_objectCount;
    }

    TFloat3d corner(double Abase) {
        return makeFloat3d(uniform(-10, 10), uniform(-10, 10), Abase + uniform(-3, 3));
    }

    void addTriangle(ToglObject& Aobject, int32_t Aitem, const TFloat3d& Aa, const TFloat3d& Ab,
                     const TFloat3d& Ac) {
        int32_t indices[3];
        int32_t k = 0;
        m_triangleLines << "T " << m_objectCount;
        for (const TFloat3d* p : {&Aa, &Ab, &Ac}) {
            indices[k] = Aobject.vertices().add(*p, 0, 0);
            // What the mesh holds, in single precision.
            const TFloat3d stored = Aobject.vertices().getItems()[indices[k++] - 1].getVertex3d();
            m_triangleLines << ' ' << stored.x << ' ' << stored.y << ' ' << stored.z;
        }
        m_triangleLines << '\n';
        Aobject.getItemIndices(Aitem).addTriangle(true, indices[0], indices[1], indices[2]);
    }

    std::mt19937 m_random;
    std::unique_ptr<ToglSceneNode> m_root;
    std::ostringstream m_objectLines;
    std::ostringstream m_triangleLines;
    int32_t m_objectCount = 0;
};

} // namespace vx::test
