// Meshes handed to ground models: ids after the model's own vertices, one mesh per triangle
// item, placement by a matrix, and the model's LandXML file as another program reads it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "formats/dgm/UDBDGM.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

namespace vx {
namespace {

class oglObjectDGM : public ::testing::Test {
protected:
    void SetUp() override {
        createOglRegistries();
        grey = oglMaterials->add(nullptr, ToglColor{0.5f, 0.5f, 0.5f, 1}, 417, 0, 1);
    }
    void TearDown() override { freeOglRegistries(); }

    // Vertices 1..Acount at (i, 2i, 3i).
    static void numberedVertices(ToglObject& Aobject, int32_t Acount) {
        // The position gives the vertex number away: x = i, with y and z as its double and triple,
        // so a mixed-up id shows in the coordinates.
        for (int32_t i = 1; i <= Acount; ++i)
            Aobject.vertices().add(i, 2 * i, 3 * i, 0, 0);
    }
    ToglObjectIndices& item(ToglObject& Aobject, int32_t Atype) {
        // Each call opens a new item, even for a type already present, which lets a test build
        // several triangle items with one material.
        return Aobject.getItemIndices(Aobject.addAndUse(Atype, grey));
    }

    ToglMaterial* grey = nullptr;
};

std::vector<int32_t> ids(const TDBDGMMesh& Amesh) {
    std::vector<int32_t> result;
    for (int32_t i = 1; i <= Amesh.maxind(); ++i)
        result.push_back(Amesh.getItemData(i));
    return result;
}

TEST_F(oglObjectDGM, TrianglesGetTheIdsAfterTheModelsVertices) {
    ToglObject object;
    numberedVertices(object, 9);
    // Vertices 3, 4, 6 and, in a second item, 5, 9, 7 / 9, 5, 8.
    item(object, OGL_FACE_TRIANGLES).addTriangle(true, 3, 4, 6);
    ToglObjectIndices& second = item(object, OGL_FACE_TRIANGLES);
    second.addTriangle(true, 5, 9, 7);
    second.addTriangle(true, 9, 5, 8);
    item(object, OGL_FACE_LINES).addLine(1, 2);

    TDBDGM dgm("model");
    // Ten vertices of the model's own, with negative heights that cannot be confused with the
    // object's positive ones.
    for (int32_t i = 1; i <= 10; ++i)
        dgm.vertices().add(i, 0, 0, -i);
    ASSERT_TRUE(object.writeToDGM(dgm, nullptr));

    // The line item makes no mesh, which leaves the two triangle items.
    ASSERT_EQ(dgm.getMeshCount(), 2);
    EXPECT_EQ(ids(*dgm.getMesh(1)), (std::vector<int32_t>{11, 12, 13}));
    // 5, 7, 8, 9 become 14 to 17 in this order.
    EXPECT_EQ(ids(*dgm.getMesh(2)), (std::vector<int32_t>{14, 17, 15, 17, 14, 16}));
    EXPECT_EQ(dgm.getMesh(2)->m_type, DGM_MESH_TRIANGLES);
    // 10 of the model, 3 for the first item and 4 for the second. Vertices 1 and 2, used by the
    // line alone, are not carried over.
    ASSERT_EQ(dgm.vertices().maxind(), 17);
    const struct {
        int32_t id;
        int32_t vertex;
    } placed[] = {{11, 3}, {12, 4}, {13, 6}, {14, 5}, {15, 7}, {16, 8}, {17, 9}};
    for (const auto& p : placed) {
        TFloat3d position{};
        ASSERT_TRUE(dgm.vertices().getVertexId(p.id, position)) << p.id;
        EXPECT_EQ(position.x, p.vertex) << p.id;
        EXPECT_EQ(position.y, 2 * p.vertex) << p.id;
        EXPECT_EQ(position.z, 3 * p.vertex) << p.id;
    }
    // The model's own vertices stay as they were.
    TFloat3d own{};
    ASSERT_TRUE(dgm.vertices().getVertexId(10, own));
    EXPECT_EQ(own.z, -10);
}

TEST_F(oglObjectDGM, ObjectsWithoutWholeTrianglesAddNoMesh) {
    ToglObject lines;
    numberedVertices(lines, 3);
    item(lines, OGL_FACE_LINES).addLine(1, 2);
    ToglObject shortItem;
    numberedVertices(shortItem, 3);
    ToglObjectIndices& twoEntries = item(shortItem, OGL_FACE_TRIANGLES);
    // Adds two entries to a triangle item, one short of a whole triangle.
    twoEntries.addLine(1, 2);
    ToglObject empty;
    for (const ToglObject* object : {&lines, &shortItem, &empty}) {
        TDBDGM dgm;
        // Having nothing to write still counts as success, and the model gets no stray vertices
        // either.
        EXPECT_TRUE(object->writeToDGM(dgm, nullptr));
        EXPECT_EQ(dgm.getMeshCount(), 0);
        EXPECT_EQ(dgm.vertices().maxind(), 0);
    }
}

// Every item adds the vertices it uses, also those another item added before.
TEST_F(oglObjectDGM, SharedVerticesAreAddedOncePerItem) {
    ToglObject object;
    numberedVertices(object, 4);
    item(object, OGL_FACE_TRIANGLES).addTriangle(true, 1, 2, 3);
    item(object, OGL_FACE_TRIANGLES).addTriangle(true, 2, 4, 3);
    TDBDGM dgm;
    ASSERT_TRUE(object.writeToDGM(dgm, nullptr));
    // Vertices 2 and 3 belong to both items and are stored twice: 3 + 3 = 6, not 4.
    EXPECT_EQ(dgm.vertices().maxind(), 6);
    // The second item's vertices 2, 3 and 4 get the ids 4, 5 and 6, so its corners 2, 4, 3 read 4,
    // 6, 5.
    EXPECT_EQ(ids(*dgm.getMesh(2)), (std::vector<int32_t>{4, 6, 5}));
}

// A seeded mesh placed by a matrix, written through the ground model as LandXML and read by
// Python: each triangle's corners are the object's moved ones. Coordinates are eighths, which
// the single-precision matrix and the file's three decimals carry exactly.
TEST_F(oglObjectDGM, PlacedMeshReadsBackFromLandXML) {
    std::mt19937 random(20261214);
    // Divided by 8 below, this gives -500 to 500 in steps of 0.125, which needs three decimals at
    // most.
    std::uniform_int_distribution<int> coordinate(-4000, 4000);
    ToglObject object;
    const int32_t count = 60;
    for (int32_t i = 0; i < count; ++i)
        object.vertices().add(coordinate(random) / 8.0, coordinate(random) / 8.0, coordinate(random) / 8.0, 0,
                              0);
    std::uniform_int_distribution<int> corner(1, count);
    std::vector<std::string> expected;
    TMatrix matrix;
    // Near 5600000 single precision has a step of 0.5, so the .5 of both offsets is still held
    // exactly; a finer fraction in y would be rounded.
    TMatrixHelper::translate(2500000.5, 5600000.5, 310.0, matrix);
    for (int items = 0; items < 3; ++items) {
        ToglObjectIndices& triangles = item(object, OGL_FACE_TRIANGLES);
        for (int t = 0; t < 25; ++t) {
            int32_t a = corner(random), b = corner(random), c = corner(random);
            // Triangles with a repeated corner go neither into the mesh nor into the expectation,
            // so the two stay in step, with at most 25 per item.
            if (a == b || b == c || a == c)
                continue;
            triangles.addTriangle(true, a, b, c);
            std::string line;
            for (const int32_t v : {a, b, c}) {
                const ToglVertexData& data = *object.vertices().getItemData(v);
                char text[128];
                // Computes the placed position directly from the offsets, without the matrix, and
                // formats it just as the script does, so that texts can be compared.
                std::snprintf(text, sizeof text, "%.3f %.3f %.3f;", data.x + 2500000.5, data.y + 5600000.5,
                              data.z + 310.0);
                line += text;
            }
            expected.push_back(line);
        }
    }
    // The script sorts its lines as well, so the order of triangles and surfaces in the file does
    // not matter. The order of corners within a triangle does, since it is part of the line.
    std::sort(expected.begin(), expected.end());

    TDBObjectBase models;
    auto* dgm = new TDBDGM("placed");
    models.add(dgm);
    ASSERT_TRUE(object.writeToDGM(*dgm, &matrix));
    // One mesh for each of the three triangle items.
    ASSERT_EQ(dgm->getMeshCount(), 3);
    test::TTempDir dir;
    const std::string file = dir.file("placed.xml");
    ASSERT_EQ(TDBDGM::writeLandXML(file, models, false), 0);

    // LandXML lists a point as north, east, height, so the script swaps the first two to get back
    // to x, y, z. It looks points up by id within their own surface.
    const std::string read = test::runPython(R"(
import sys
import xml.etree.ElementTree as ET
ns = '{http://www.landxml.org/schema/LandXML-1.2}'
lines = []
for surface in ET.parse(sys.argv[1]).getroot().iter(ns + 'Surface'):
    points = {}
    for p in surface.iter(ns + 'P'):
        north, east, z = (float(v) for v in p.text.split())
        points[p.get('id')] = (east, north, z)
    for f in surface.iter(ns + 'F'):
        lines.append(''.join('%.3f %.3f %.3f;' % points[i] for i in f.text.split()))
print('\n'.join(sorted(lines)))
)",
                                             {file});
    std::string joined;
    // print ends its output with a newline, so the last expected line needs one too.
    for (const std::string& line : expected)
        joined += line + "\n";
    EXPECT_EQ(read, joined);
}

} // namespace
} // namespace vx
