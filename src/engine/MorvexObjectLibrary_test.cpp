// The object library's meshes, SDK objects and their materials, read through the binding.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/binding/domain_objects.h"
#include "engine/binding/object_library.h"
#include "engine/binding/object_model.h"
#include "engine/binding/shapes.h"
#include "engine/binding/values.h"
#include "morvex/generic/GenericObject.h"

namespace vx {
namespace {

// Checks every test here for leaked references. The count of live references taken before the body
// must be reached again after it, so whatever a test creates has to be owned by a wrapper or
// released by hand.
class MorvexObjectLibrary : public ::testing::Test {
protected:
    void SetUp() override { m_live = mvx_LiveReferences(); }
    // The body's local wrappers are already destroyed at this point, so a difference comes from a
    // reference that was never given back or was given back too often.
    void TearDown() override { EXPECT_EQ(mvx_LiveReferences(), m_live); }

private:
    int64_t m_live = 0;
};

// A seeded mesh of numpy's: vertices, normals and texture coordinates ("v", "n", "u" with
// three numbers), segments ("s" with 1 when it has a material) and triangles ("t", the
// segment, three vertex indices, then three normal and three texture indices or "-" each),
// and the box numpy puts round the vertices ("b": the lower and upper bound of each axis in turn, x first).
// Numbers are printed exactly (repr), so the read-back compares with ==.
const char* const NUMPY_MESH = R"(
import numpy as np
rng = np.random.default_rng(66)
vertices = rng.uniform(-500, 500, (120, 3))
normals = rng.normal(size=(40, 3))
normals /= np.linalg.norm(normals, axis=1)[:, None]
uvws = rng.uniform(0, 1, (30, 3))
for kind, rows in (("v", vertices), ("n", normals), ("u", uvws)):
    for row in rows:
        print(kind, *(repr(float(x)) for x in row))
for material in (1, 0, 1):
    print("s", material)
for _ in range(200):
    segment = int(rng.integers(0, 3))
    corners = rng.integers(0, len(vertices), 3)
    normal = rng.integers(0, len(normals), 3) if rng.random() < 0.5 else None
    uvw = rng.integers(0, len(uvws), 3) if rng.random() < 0.5 else None
    print("t", segment, *corners, *(normal if normal is not None else ["-"] * 3),
          *(uvw if uvw is not None else ["-"] * 3))
low, high = vertices.min(axis=0), vertices.max(axis=0)
print("b", *(repr(float(x)) for pair in zip(low, high) for x in pair))
)";

// Exactly the same coordinates.
::testing::AssertionResult same(const TFloat3d& Aread, const TFloat3d& Aexpected) {
    // Plain == is enough because repr prints a double so that it parses back to the same value. A
    // tolerance would hide a coordinate that was rounded on its way through the mesh.
    if (Aread.x == Aexpected.x && Aread.y == Aexpected.y && Aread.z == Aexpected.z)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << Aread.x << ", " << Aread.y << ", " << Aread.z << ") instead of (" << Aexpected.x << ", "
           << Aexpected.y << ", " << Aexpected.z << ")";
}

// One "t" line of the script. The flags decide whether normals and uvws mean anything: without
// them the arrays stay at zero, and zero is a valid index too.
struct TTriangle {
    int32_t segment = 0;
    int32_t positions[3] = {};
    bool hasNormals = false, hasUvws = false;
    int32_t normals[3] = {}, uvws[3] = {};
};

// The expected mesh, kept apart from the engine's own types so that both the building and the
// reading can be checked against it.
struct TNumpyMesh {
    std::vector<TFloat3d> lists[3]; // vertices, normals, texture coordinates
    std::vector<bool> materials;
    std::vector<TTriangle> triangles;
    // Alternates lower and upper bound: x at 0 and 1, y at 2 and 3, z at 4 and 5.
    double box[6] = {};
};

// Runs the script and sorts its lines by their first word. The seed is fixed, so repeated runs on
// the same numpy give the same mesh. The order of lines within a kind is kept, because triangles
// refer to points and segments by position.
TNumpyMesh numpyMesh() {
    TNumpyMesh mesh;
    std::istringstream lines(test::runPython(NUMPY_MESH));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "v" || kind == "n" || kind == "u") {
            TFloat3d p{};
            in >> p.x >> p.y >> p.z;
            // The slot chosen here (0 vertices, 1 normals, 2 texture coordinates) is the order
            // that the function tables in build and in the read-back test rely on.
            mesh.lists[kind == "v" ? 0 : kind == "n" ? 1 : 2].push_back(p);
        } else if (kind == "s") {
            int material = 0;
            in >> material;
            mesh.materials.push_back(material != 0);
        } else if (kind == "t") {
            TTriangle t;
            in >> t.segment >> t.positions[0] >> t.positions[1] >> t.positions[2];
            // The pairs hold pointers into t, not copies of its arrays, so what the loop writes
            // lands in the triangle itself. Normals come first because they stand first on the
            // line.
            for (auto [indices, has] : {std::pair{t.normals, &t.hasNormals}, std::pair{t.uvws, &t.hasUvws}}) {
                std::string first;
                in >> first;
                // The first word is read as text since it may be "-". Both branches consume three
                // words, which leaves the stream at the texture indices. For "t 2 5 9 1 - - - 4 0
                // 7" the normals stay unset and uvws becomes 4, 0, 7.
                if ((*has = first != "-"))
                    indices[0] = std::stoi(first), in >> indices[1] >> indices[2];
                else
                    in >> first >> first;
            }
            mesh.triangles.push_back(t);
        } else if (kind == "b") {
            for (double& value : mesh.box)
                in >> value;
        }
    }
    return mesh;
}

using TAdd = int32_t (*)(MvxRef, double, double, double);

// Builds the model through the library's C interface; each segment with a material gets one
// of its own.
void build(const TMeshGeometry3D& Amesh, const TNumpyMesh& Amodel, std::vector<int64_t>& Amaterials) {
    // Same order as TNumpyMesh::lists, so one loop can fill all three. An ASSERT that fails in
    // this helper leaves the helper but not the test that called it.
    const TAdd adds[3] = {mvx_MeshGeometry3D_AddVertex, mvx_MeshGeometry3D_AddNormal,
                          mvx_MeshGeometry3D_AddUVW};
    // Points go in before triangles, since AddTriangle refuses an index that its list does not
    // reach yet. Each add answers the index of the new entry, which must match the model's.
    for (int list = 0; list < 3; ++list)
        for (size_t i = 0; i < Amodel.lists[list].size(); ++i) {
            const TFloat3d& p = Amodel.lists[list][i];
            ASSERT_EQ(adds[list](Amesh.m_classID, p.x, p.y, p.z), static_cast<int32_t>(i));
        }
    // Segments without a material put a 0 into Amaterials, so that its index stays the segment's
    // index. For the script's 1, 0, 1 it holds a reference, 0 and another reference. The caller
    // has to release them.
    for (size_t s = 0; s < Amodel.materials.size(); ++s) {
        const int64_t material = Amodel.materials[s] ? mvx_Object_Create(MVX_CLASS_TSDK_Material) : 0;
        Amaterials.push_back(material);
        ASSERT_EQ(mvx_MeshGeometry3D_AddSegment(Amesh.m_classID, material), static_cast<int32_t>(s));
    }
    // AddTriangle answers the triangle's index within its own segment, not within the mesh, hence
    // one counter per segment. Triangles in segments 0, 2, 0 are expected to answer 0, 0, 1.
    std::vector<int32_t> perSegment(Amodel.materials.size());
    for (const TTriangle& t : Amodel.triangles)
        ASSERT_EQ(mvx_MeshGeometry3D_AddTriangle(Amesh.m_classID, t.segment, t.positions,
                                                 t.hasNormals ? t.normals : nullptr,
                                                 t.hasUvws ? t.uvws : nullptr),
                  perSegment[t.segment]++);
}

// Builds the mesh through the C interface and reads it back through the binding's wrapper, so an
// index or coordinate mixed up on either side shows as a difference from the numpy model.
TEST_F(MorvexObjectLibrary, MeshReadsBackAsNumpyBuiltIt) {
    const TNumpyMesh model = numpyMesh();
    // Guards against a script that printed nothing or was parsed wrongly, which would leave the
    // loops over points and triangles with nothing to compare.
    ASSERT_EQ(model.lists[0].size(), 120u);
    ASSERT_EQ(model.triangles.size(), 200u);
    TMeshGeometry3D mesh;
    std::vector<int64_t> materials;
    build(mesh, model, materials);

    using TGet = void (TMeshGeometry3D::*)(double&, double&, double&, int32_t) const;
    // Member pointers in the order of the model's lists, matching the counts below.
    const TGet gets[3] = {&TMeshGeometry3D::GetVertexAt, &TMeshGeometry3D::GetNormalAt,
                          &TMeshGeometry3D::GetUVWAt};
    const int32_t counts[3] = {mesh.GetNumVertices(), mesh.GetNumNormals(), mesh.GetNumUVWs()};
    for (int list = 0; list < 3; ++list) {
        // Must stop the test on a mismatch, because the loop below indexes the model's list up to
        // the mesh's own count.
        ASSERT_EQ(counts[list], static_cast<int32_t>(model.lists[list].size()));
        for (int32_t i = 0; i < counts[list]; ++i) {
            double x = 0, y = 0, z = 0;
            (mesh.*gets[list])(x, y, z, i);
            EXPECT_TRUE(same({x, y, z}, model.lists[list][i])) << list << " " << i;
        }
    }

    ASSERT_EQ(mesh.GetNumSegments(), 3);
    for (int32_t s = 0; s < 3; ++s) {
        auto material = mesh.Segment_TryGetMaterial(s);
        EXPECT_EQ(material != nullptr, model.materials[s]) << s;
        if (material) {
            // Equal handles mean that the segment gives back the very object it was given, not
            // another material that looks the same.
            EXPECT_EQ(material->m_classID, materials[s]) << "the segment's own material";
        }
    }
    // Counts the triangles met so far in each segment, as build does. The model lists them mixed
    // across segments, while the mesh is asked by segment and position within it.
    std::vector<int32_t> next(3);
    for (const TTriangle& t : model.triangles) {
        const int32_t i = next[t.segment]++;
        // No valid index is -1, so an out value that was not written cannot pass for a real one.
        int32_t a = -1, b = -1, c = -1;
        mesh.Segment_GetTrianglePositionsAt(a, b, c, t.segment, i);
        EXPECT_EQ((std::vector<int32_t>{a, b, c}), (std::vector<int32_t>(t.positions, t.positions + 3)));
        // -7 marks an untouched value. Starting from 0 would not do, as 0 is an index the model
        // can contain.
        int32_t n[3] = {-7, -7, -7}, u[3] = {-7, -7, -7};
        EXPECT_EQ(mesh.Segment_TryGetTriangleNormalsAt(n[0], n[1], n[2], t.segment, i), t.hasNormals);
        EXPECT_EQ(mesh.Segment_TryGetTriangleUVWsAt(u[0], u[1], u[2], t.segment, i), t.hasUvws);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(n[k], t.hasNormals ? t.normals[k] : -7) << "untouched without normals";
            EXPECT_EQ(u[k], t.hasUvws ? t.uvws[k] : -7);
        }
    }
    // After the loop next holds the number of triangles per segment, so this also catches extra
    // triangles that the reads above would not have reached.
    for (int32_t s = 0; s < 3; ++s)
        EXPECT_EQ(mesh.Segment_GetNumTrianglesAt(s), next[s]);

    const TBBox3d box = mesh.CreateBBox3D();
    EXPECT_FALSE(box.IsEmpty());
    // The lower bounds sit at the even places of the model's box and the upper bounds at the odd
    // ones.
    EXPECT_TRUE(same(box.min, {model.box[0], model.box[2], model.box[4]}));
    EXPECT_TRUE(same(box.max, {model.box[1], model.box[3], model.box[5]}));
    for (int64_t material : materials)
        mvx_Release(material);
}

// Uses the smallest mesh that has an inside and an outside for every list: three vertices, one
// normal and no texture coordinates. Refused calls answer -1, accepted ones the new index.
TEST_F(MorvexObjectLibrary, MeshRefusesWhatItCannotHold) {
    TMeshGeometry3D mesh;
    ASSERT_EQ(mvx_MeshGeometry3D_AddVertex(mesh.m_classID, 0, 0, 0), 0);
    ASSERT_EQ(mvx_MeshGeometry3D_AddVertex(mesh.m_classID, 1, 0, 0), 1);
    ASSERT_EQ(mvx_MeshGeometry3D_AddVertex(mesh.m_classID, 0, 1, 0), 2);
    ASSERT_EQ(mvx_MeshGeometry3D_AddNormal(mesh.m_classID, 0, 0, 1), 0);
    // A material must be one: anything else is refused and the mesh gets no segment.
    TMeshGeometry3D other;
    EXPECT_EQ(mvx_MeshGeometry3D_AddSegment(mesh.m_classID, other.m_classID), -1);
    EXPECT_EQ(mesh.GetNumSegments(), 0);
    // The bad values sit right at the limits: 3 is one past the last vertex, -1 one below the
    // first, and 1 is one past the single normal.
    const int32_t inside[3] = {0, 1, 2}, outside[3] = {0, 1, 3}, negative[3] = {-1, 1, 2},
                  normal[3] = {0, 0, 0}, badNormal[3] = {0, 0, 1};
    // Has to run before the segment is added below, since the same positions are accepted once
    // segment 0 exists.
    EXPECT_EQ(mvx_MeshGeometry3D_AddTriangle(mesh.m_classID, 0, inside, nullptr, nullptr), -1)
        << "no segment";
    // A material of 0 is accepted and gives a segment without one, unlike the wrong object tried
    // above.
    ASSERT_EQ(mvx_MeshGeometry3D_AddSegment(mesh.m_classID, 0), 0);
    struct TCase {
        int32_t segment;
        const int32_t* positions;
        const int32_t* normals;
        const int32_t* uvws;
        int32_t answer;
    };
    // Only the first case is valid and answers 0, as the first triangle of its segment. The fifth
    // passes the indices 0, 0, 0 as texture coordinates: the mesh has none, so even 0 is out of
    // range. The last one has no positions at all.
    for (const TCase& c : {TCase{0, inside, normal, nullptr, 0}, TCase{0, outside, nullptr, nullptr, -1},
                           TCase{0, negative, nullptr, nullptr, -1}, TCase{0, inside, badNormal, nullptr, -1},
                           TCase{0, inside, nullptr, normal, -1}, TCase{1, inside, nullptr, nullptr, -1},
                           TCase{-1, inside, nullptr, nullptr, -1}, TCase{0, nullptr, nullptr, nullptr, -1}})
        EXPECT_EQ(mvx_MeshGeometry3D_AddTriangle(mesh.m_classID, c.segment, c.positions, c.normals, c.uvws),
                  c.answer);
    // One valid case, one triangle: the refused calls left nothing behind in the segment.
    EXPECT_EQ(mesh.Segment_GetNumTrianglesAt(0), 1);
    // Anything but a mesh is refused.
    EXPECT_EQ(mvx_MeshGeometry3D_AddVertex(0, 0, 0, 0), -1);
    EXPECT_EQ(mvx_MeshGeometry3D_AddSegment(0, 0), -1);

    // Reads outside the lists leave the out values alone.
    double x = 5, y = 5, z = 5;
    // Three ways to miss: one past the last of three vertices, a negative index, and index 0 of a
    // list that is empty.
    mesh.GetVertexAt(x, y, z, 3);
    mesh.GetNormalAt(x, y, z, -1);
    mesh.GetUVWAt(x, y, z, 0);
    EXPECT_TRUE(same({x, y, z}, {5, 5, 5}));
    int32_t a = 7, b = 7, c = 7;
    // Segment 0 holds just triangle 0, so the first call misses by triangle and the second by
    // segment.
    mesh.Segment_GetTrianglePositionsAt(a, b, c, 0, 1);
    mesh.Segment_GetTrianglePositionsAt(a, b, c, 1, 0);
    EXPECT_FALSE(mesh.Segment_TryGetTriangleNormalsAt(a, b, c, 0, 1));
    EXPECT_EQ(std::vector<int32_t>({a, b, c}), std::vector<int32_t>({7, 7, 7}));
    EXPECT_EQ(mesh.Segment_TryGetMaterial(5), nullptr);
    EXPECT_EQ(mesh.Segment_GetNumTrianglesAt(5), 0);
}

// Every query has to work on a mesh that was never filled: counts are 0, lookups give null or
// false, and the box reports itself as empty instead of collapsing to a point at the origin.
TEST_F(MorvexObjectLibrary, AnEmptyMeshHasNothing) {
    TMeshGeometry3D mesh;
    EXPECT_EQ(mesh.GetNumVertices(), 0);
    EXPECT_EQ(mesh.GetNumNormals(), 0);
    EXPECT_EQ(mesh.GetNumUVWs(), 0);
    EXPECT_EQ(mesh.GetNumSegments(), 0);
    EXPECT_EQ(mesh.Segment_TryGetMaterial(0), nullptr);
    int32_t a = 7, b = 7, c = 7;
    EXPECT_FALSE(mesh.Segment_TryGetTriangleNormalsAt(a, b, c, 0, 0));
    EXPECT_EQ(a, 7);
    EXPECT_TRUE(mesh.CreateBBox3D().IsEmpty());
    // Each mesh has an id of its own that stays.
    TMeshGeometry3D other;
    EXPECT_EQ(mesh.GetID(), mesh.GetID());
    EXPECT_NE(mesh.GetID(), other.GetID());
}

// Follows an item from unplaced to placed, then through refused changes, and finally into an
// array.
TEST_F(MorvexObjectLibrary, PlacedMeshes) {
    TMeshGeometry3DItem item;
    EXPECT_EQ(item.GetGeometry(), nullptr);
    TMatrix identity{};
    // The diagonal of a 4 by 4 matrix stored as 16 numbers in a row.
    identity[0] = identity[5] = identity[10] = identity[15] = 1;
    EXPECT_EQ(item.GetPlacement(), identity) << "unplaced: where the mesh stands";

    TMeshGeometry3D mesh;
    mvx_MeshGeometry3D_AddVertex(mesh.m_classID, 1, 2, 3);
    double values[16];
    // Runs from -3 to 4.5 in steps of 0.5. The values all differ, so swapped rows and columns
    // would show, and each fits a float exactly, so the cast to float below loses nothing.
    for (int i = 0; i < 16; ++i)
        values[i] = 0.5 * i - 3;
    const MvxRef placement = mvx_Matrix_Create();
    mvx_Matrix_Fill(placement, values);
    EXPECT_EQ(mvx_MeshGeometry3DItem_Set(item.m_classID, mesh.m_classID, placement), 1);
    // Released before the placement is read, so the checks below also show that the item does not
    // depend on the caller's reference.
    mvx_Release(placement);
    TMatrix expected{};
    for (int i = 0; i < 16; ++i)
        expected[i] = static_cast<float>(values[i]);
    EXPECT_EQ(item.GetPlacement(), expected);
    auto geometry = item.GetGeometry();
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->GetNumVertices(), 1);

    // Only a mesh and a matrix are taken; a refusal changes nothing.
    TMeshGeometry3DItem other;
    // In turn the wrong argument is the geometry (an item), the placement (a mesh) and the target
    // (a mesh). The answer is 0, and the item must still have its earlier placement.
    EXPECT_EQ(mvx_MeshGeometry3DItem_Set(item.m_classID, other.m_classID, 0), 0);
    EXPECT_EQ(mvx_MeshGeometry3DItem_Set(item.m_classID, mesh.m_classID, mesh.m_classID), 0);
    EXPECT_EQ(mvx_MeshGeometry3DItem_Set(mesh.m_classID, mesh.m_classID, 0), 0);
    EXPECT_EQ(item.GetPlacement(), expected);

    TArray_MeshGeometry3DItem items;
    items.Add(&item);
    // A null entry is kept in its place and counted, so positions after it would not shift. It
    // reads back as null.
    items.Add(nullptr);
    ASSERT_EQ(items.Size(), 2);
    EXPECT_EQ(items.GetAt(0)->GetGeometry()->GetNumVertices(), 1);
    EXPECT_EQ(items.GetAt(1), nullptr);
}

// Creates an object by its class tag and gives the reference to the returned wrapper, so callers
// need no mvx_Release. Nothing here ties Atag to T; the caller must pass a pair that belongs
// together.
template <class T>
std::unique_ptr<T> made(int32_t Atag) {
    return adoptRef<T>(mvx_Object_Create(Atag));
}

// An object's info with one value per attribute, as the kit's information database keeps it.
TEST_F(MorvexObjectLibrary, InfoValuesAnswerOnlyForTheirType) {
    // The info stores its values under keys made from the attributes, and each attribute states
    // its type in "ValueType". A read needs both to fit: a value under the key and the type that
    // the method asks for.
    auto info = made<TSDK_ObjectInfo>(MVX_CLASS_TSDK_ObjectInfo);
    std::vector<std::unique_ptr<TSDK_Attribute>> attributes;
    // Makes one attribute per value type. The vector is later indexed by the type itself, which
    // holds as long as TSDK_ValueType_Bool is 0 and the types follow without gaps.
    for (uint32_t type = TSDK_ValueType_Bool; type < TSDK_ValueType_NUM; ++type) {
        attributes.push_back(made<TSDK_Attribute>(MVX_CLASS_TSDK_Attribute));
        morvex::setAttrInt(attributes.back()->m_classID, "ValueType", type);
    }
    // The key is "Value:" and the hex form of the 16 bytes of the attribute's instance GUID as
    // they lie in memory, which need not match the GUID's usual text form.
    const auto key = [&](TSDK_ValueType Atype) {
        return "Value:" + test::hex(std::string_view(
                              reinterpret_cast<const char*>(
                                  &morvex::genericOf(attributes[Atype]->m_classID)->instanceGuid()),
                              16));
    };
    const TGUID target{0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};
    morvex::setAttrInt(info->m_classID, key(TSDK_ValueType_Bool).c_str(), 0);
    // Minus 2 to the power of 40 does not fit into 32 bits, so a value cut short on the way would
    // be noticed.
    morvex::setAttrInt(info->m_classID, key(TSDK_ValueType_Int64).c_str(), -(int64_t{1} << 40));
    morvex::setAttrDouble(info->m_classID, key(TSDK_ValueType_Float64).c_str(), 2.75);
    const MvxRef text = mvx_Text16_Create(u"Mast 7");
    morvex::setAttrRef(info->m_classID, key(TSDK_ValueType_UString).c_str(), text);
    // The caller's reference goes right after storing, here and for the time, the GUID and the
    // list. The reads further down therefore depend on what the info itself holds.
    mvx_Release(text);
    const MvxSystemTime when{2026, 12, 2, 15, 8, 30, 0, 0};
    const MvxRef time = mvx_DateTime_Create(&when);
    morvex::setAttrRef(info->m_classID, key(TSDK_ValueType_CalendarTime).c_str(), time);
    mvx_Release(time);
    const MvxRef guid = mvx_Guid_Create(&target);
    morvex::setAttrRef(info->m_classID, key(TSDK_ValueType_Reference).c_str(), guid);
    const MvxRef friends = mvx_ArrayGuid_Create();
    // The same GUID is added twice on purpose: the list must keep duplicates, so two entries are
    // expected back.
    mvx_ArrayGuid_Add(friends, guid);
    mvx_ArrayGuid_Add(friends, guid);
    morvex::setAttrRef(info->m_classID, key(TSDK_ValueType_Friends).c_str(), friends);
    mvx_Release(friends);
    mvx_Release(guid);

    // Starts as true because the stored value is false. Otherwise a read that wrote nothing would
    // look right.
    bool flag = true;
    int64_t whole = 0;
    double number = 0;
    std::string words;
    TSystemTime date{};
    TGUID reference{};
    std::unique_ptr<TArray_Guid> friendIds;
    EXPECT_TRUE(info->TryGetValue_Bool(flag, attributes[TSDK_ValueType_Bool].get()));
    EXPECT_FALSE(flag) << "false is a value too";
    EXPECT_TRUE(info->TryGetValue_Int64(whole, attributes[TSDK_ValueType_Int64].get()));
    EXPECT_EQ(whole, -(int64_t{1} << 40));
    EXPECT_TRUE(info->TryGetValue_Float64(number, attributes[TSDK_ValueType_Float64].get()));
    EXPECT_EQ(number, 2.75);
    EXPECT_TRUE(info->TryGetValue_UString(words, attributes[TSDK_ValueType_UString].get()));
    EXPECT_EQ(words, "Mast 7");
    EXPECT_TRUE(info->TryGetValue_CalendarTime(date, attributes[TSDK_ValueType_CalendarTime].get()));
    EXPECT_EQ(date.year, 2026);
    EXPECT_EQ(date.minute, 30);
    EXPECT_TRUE(info->TryGetReference(reference, attributes[TSDK_ValueType_Reference].get()));
    EXPECT_EQ(reference, target);
    ASSERT_TRUE(info->TryGetFriends(friendIds, attributes[TSDK_ValueType_Friends].get()));
    ASSERT_EQ(friendIds->Size(), 2);
    EXPECT_EQ(friendIds->GetAt(1), target);
    // The list is the caller's own.
    friendIds->Clear();
    // Reading again after the first list was cleared must still find both entries.
    std::unique_ptr<TArray_Guid> again;
    ASSERT_TRUE(info->TryGetFriends(again, attributes[TSDK_ValueType_Friends].get()));
    EXPECT_EQ(again->Size(), 2);

    // A read of another type, of an attribute without a value, or with no attribute fails and
    // leaves the value alone; a failed text read leaves an empty text.
    number = 8;
    // This attribute does have a stored value, so the failure comes from the type alone and not
    // from a missing entry.
    EXPECT_FALSE(info->TryGetValue_Float64(number, attributes[TSDK_ValueType_Int64].get()));
    EXPECT_FALSE(info->TryGetValue_Float64(number, nullptr));
    EXPECT_EQ(number, 8);
    words = "old";
    EXPECT_FALSE(info->TryGetValue_UString(words, attributes[TSDK_ValueType_Float64].get()));
    EXPECT_EQ(words, "");
    // The opposite case: the type fits, but the info has no value under this attribute's key.
    auto unset = made<TSDK_Attribute>(MVX_CLASS_TSDK_Attribute);
    morvex::setAttrInt(unset->m_classID, "ValueType", TSDK_ValueType_Int64);
    whole = 5;
    EXPECT_FALSE(info->TryGetValue_Int64(whole, unset.get()));
    EXPECT_EQ(whole, 5);
    std::unique_ptr<TArray_Guid> noFriends;
    EXPECT_FALSE(info->TryGetFriends(noFriends, unset.get()));
}

// A project's tree, database and components, and the two out-parameter cases: a component
// without shapes leaves no list and answers false.
TEST_F(MorvexObjectLibrary, ProjectTreeDatabaseAndComponents) {
    // The tree object itself stores the nodes at the top as well as the links from parent to
    // child; the nodes do not know their children.
    auto tree = made<TSDK_ObjectTree>(MVX_CLASS_TSDK_ObjectTree);
    auto top = made<TOmniObject>(MVX_CLASS_TOmniObject);
    auto child = made<TOmniObject>(MVX_CLASS_TOmniObject);
    morvex::addChild(tree->m_classID, "TopLevelNode", top->m_classID);
    // The key carries the parent's GUID, so the children of one node form a list of their own on
    // the tree. A node without such a key, like the child below, has 0 children.
    const std::string childKey =
        "Child:" +
        test::hex(std::string_view(
            reinterpret_cast<const char*>(&morvex::genericOf(top->m_classID)->instanceGuid()), 16));
    morvex::addChild(tree->m_classID, childKey.c_str(), child->m_classID);
    ASSERT_EQ(tree->GetNumTopLevelNodes(), 1);
    auto node = tree->GetTopLevelNodeAt(0);
    // Compared by GUID, because the tree hands out a wrapper of its own rather than the one held
    // in top.
    EXPECT_EQ(node->GetGuid(), top->GetGuid());
    EXPECT_EQ(tree->GetNumChilds(node.get()), 1);
    EXPECT_EQ(tree->GetChildAt(0, node.get())->GetGuid(), child->GetGuid());
    EXPECT_EQ(tree->GetNumChilds(tree->GetChildAt(0, node.get()).get()), 0);
    EXPECT_EQ(tree->GetNumChilds(nullptr), 0);
    // The node has one child, so index 1 is just past the end and gives null.
    EXPECT_EQ(tree->GetChildAt(1, node.get()), nullptr);

    auto database = made<TSDK_InfoDB>(MVX_CLASS_TSDK_InfoDB);
    auto info = made<TSDK_ObjectInfo>(MVX_CLASS_TSDK_ObjectInfo);
    // The database finds an info by the GUID of the object it describes, not by the info's own.
    // The key follows the same pattern as above: "Info:" and the hex of the 16 bytes.
    const TGUID id = top->GetGuid();
    morvex::setAttrRef(
        database->m_classID,
        ("Info:" + test::hex(std::string_view(reinterpret_cast<const char*>(&id), 16))).c_str(),
        info->m_classID);
    EXPECT_TRUE(database->TryGetInfoObject(id)->IsEqualTo(*info));
    EXPECT_EQ(database->TryGetInfoObject(child->GetGuid()), nullptr);

    // Starts with a real list, so that the null afterwards proves the failing call cleared it
    // rather than left it alone.
    std::unique_ptr<TArray_ShapeGeometry> shapes = std::make_unique<TArray_ShapeGeometry>();
    EXPECT_FALSE(top->TryGetShapes(shapes));
    EXPECT_EQ(shapes, nullptr) << "no shapes: no list";
    std::unique_ptr<TArray_MeshGeometry3DItem> meshes;
    EXPECT_FALSE(top->AsType_CompMeshGeometry3D()->TryGetGeometry3D(meshes));
    EXPECT_EQ(meshes, nullptr);
    TArray_ShapeGeometry stored;
    // A single null entry is enough for a list to count as present: the answer turns to true and
    // the size is 1.
    stored.Add(nullptr);
    morvex::setAttrRef(top->m_classID, "Shapes", stored.m_classID);
    EXPECT_TRUE(top->AsType_CompShape()->TryGetShapes(shapes));
    ASSERT_NE(shapes, nullptr);
    EXPECT_EQ(shapes->Size(), 1);

    top->SetName("Mast");
    EXPECT_EQ(top->GetName(), "Mast");
    EXPECT_TRUE(top->IsType_DomainObject());
    EXPECT_TRUE(top->GetObjectID() != nullptr);
}

// Channels that were never set read as null. The alpha channel is then filled in and attached, and
// read back through the material.
TEST_F(MorvexObjectLibrary, MaterialsAndTheirChannels) {
    auto material = made<TSDK_Material>(MVX_CLASS_TSDK_Material);
    EXPECT_EQ(material->TryGetColor(), nullptr);
    EXPECT_EQ(material->TryGetAlpha(), nullptr);
    EXPECT_EQ(material->TryGetTransparency(), nullptr);
    // The second material is a temporary; two materials must never share an id.
    EXPECT_NE(material->GetID(), made<TSDK_Material>(MVX_CLASS_TSDK_Material)->GetID());

    auto alpha = made<TSDK_MaterialAlpha>(MVX_CLASS_TSDK_MaterialAlpha);
    // Without the attribute the answer is false, so the setting has to be switched on explicitly.
    EXPECT_FALSE(alpha->UseTextureAlphaChannel());
    morvex::setAttrInt(alpha->m_classID, "UseTextureAlphaChannel", 1);
    EXPECT_TRUE(alpha->UseTextureAlphaChannel());
    TColor4 red(1, 0, 0, 0.5);
    morvex::setAttrRef(alpha->m_classID, "Color", red.m_classID);
    morvex::setAttrRef(material->m_classID, "Alpha", alpha->m_classID);
    auto channel = material->TryGetAlpha();
    ASSERT_NE(channel, nullptr);
    // 0.5 is exact in binary, so comparing with == is fine whichever floating-point type carries
    // it.
    EXPECT_EQ(channel->GetColor()->GetAlpha(), 0.5);
    EXPECT_TRUE(channel->UseTextureAlphaChannel());

    auto texture = made<TSDK_Texture>(MVX_CLASS_TSDK_Texture);
    // Nothing was stored in this texture, so there is no image to load and the answer is null.
    EXPECT_EQ(texture->TryLoad(TSDK_ImageType_RGBA32, TImageLayout_TopToBottom), nullptr);
}

} // namespace
} // namespace vx
