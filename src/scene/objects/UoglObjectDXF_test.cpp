/*
 * Checks the DXF output of mesh objects by writing a drawing into a temporary directory and
 * reading it back with ezdxf in a Python process, so expectations are texts with one line per
 * entity. The fixture holds the started program, the material registries and one object whose
 * vertex coordinates tell the vertex number. Tests add items to that object, write it with a
 * choice of matrix, layer and box, and compare the text. The last test goes through the block
 * table instead and looks at the name a block gets.
 */
#include "scene/objects/UoglObjectDXF.h"

#include <gtest/gtest.h>

#include "StartedProgram.h"
#include "TestSupport.h"
#include "core/UDBSort.h"
#include "engine/UApplicationStartup.h"
#include "formats/dxf/UDXFFile.h"
#include "resources/UResourceManager.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

namespace vx {
namespace {

class oglObjectDXF : public ::testing::Test {
protected:
    // The registries come first because material() adds to oglMaterials. The resource file must be
    // loaded before a TDXFFile is made with the resource manager; if that fails, the fatal
    // assertion ends the set-up before any vertex is added.
    void SetUp() override {
        createOglRegistries();
        int32_t error = 0;
        ASSERT_GT(getResourceManager()->addWithError(VX_VIREO_RES, 0, error, true, true, 0, -1), 0) << error;
        // Ten vertices; vertex n (1-based) lies at (n, 10 n, n / 2).
        for (int32_t n = 1; n <= 10; ++n)
            m_object.vertices().add(n, 10.0 * n, n / 2.0, 0, 0);
    }
    // The object is emptied while the registries still exist, since its items refer to materials
    // made there.
    void TearDown() override {
        m_object.reset();
        freeOglRegistries();
    }
    static ToglMaterial* material(float Ar, float Ag, float Ab) {
        return oglMaterials->add(nullptr, ToglColor{Ar, Ag, Ab, 1}, 417, 0, 1.0f);
    }
    // Writes the object into a new 3-D drawing and gives what ezdxf reads back of it.
    std::string written(const TMatrix* Amatrix, bool AmaterialLayer, const std::string& Alayer,
                        const TBBox3d* Abox = nullptr) {
        const std::string path = m_dir.file("object.dxf");
        {
            // The inner block ends the writer's life before Python opens the same path.
            TDXFFile dxf(path, true, *getResourceManager());
            dxf.makeDefault();
            dxf.setDXF(Abox, TFloat3d{}, makeFloat3d(1, 1, 1), false);
            dxf.setLayer("base");
            m_object.writeToDXF(dxf, Amatrix, AmaterialLayer, Alayer);
            EXPECT_EQ(dxf.close(), 0);
        }
        // The script asserts that the audit has neither errors nor repairs, so a drawing ezdxf had
        // to mend does not count as good. The format %g drops trailing zeros, which is why 10.0 is
        // expected as 10. Faces print their vertex numbers as stored, counted from 1 within the
        // mesh.
        return test::runPython(R"(import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
aud = doc.audit()
assert not aud.errors and not aud.fixes, [e.message for e in aud.errors + aud.fixes]
def pt(p):
    return '(' + ','.join('%g' % c for c in p) + ')'
for e in doc.modelspace():
    if e.get_mode() == 'AcDbPolyFaceMesh':
        points = [pt(v.dxf.location) for v in e.vertices if v.is_poly_face_mesh_vertex]
        faces = [(v.dxf.vtx0, v.dxf.vtx1, v.dxf.vtx2) for v in e.vertices if v.is_face_record]
        print('mesh', e.dxf.layer, points, faces)
    else:
        print('line', e.dxf.layer, e.dxf.get('true_color'), [pt(v.dxf.location) for v in e.vertices])
)",
                               {path});
    }

    test::TTempDir m_dir;
    test::TStartedProgram m_program{m_dir};
    ToglObject m_object;
};

// In 1 2 2 3 5 6 the second segment starts where the first ended, so three points share a
// polyline; 5 differs from 3 and opens a new one. White lines are written with colour -1 and come
// back without a true colour, hence None.
TEST_F(oglObjectDXF, LineChainsBreakWhereSegmentsDoNotContinue) {
    struct Case {
        std::vector<int32_t> entries;
        const char* expected;
    };
    const Case cases[] = {
        {{1, 2, 2, 3, 5, 6},
         "line base None ['(1,10,0.5)', '(2,20,1)', '(3,30,1.5)']\nline base None ['(5,50,2.5)', "
         "'(6,60,3)']\n"},
        {{1, 2, 2, 3}, "line base None ['(1,10,0.5)', '(2,20,1)', '(3,30,1.5)']\n"},
        {{4, 7}, "line base None ['(4,40,2)', '(7,70,3.5)']\n"},
        {{4, 7, 8}, "line base None ['(4,40,2)', '(7,70,3.5)']\n"}, // the half segment is left out
    };
    for (const Case& c : cases) {
        // The reset clears what the previous case left, so the ten vertices of SetUp are added
        // anew.
        m_object.reset();
        for (int32_t n = 1; n <= 10; ++n)
            m_object.vertices().add(n, 10.0 * n, n / 2.0, 0, 0);
        ToglObjectIndices& lines =
            m_object.getItemIndices(m_object.addAndUse(OGL_FACE_LINES, material(1, 1, 1)));
        for (const int32_t e : c.entries)
            lines.add(e);
        // The entry counts 6, 4, 2 and 3 differ, so the count printed on failure names the case.
        EXPECT_EQ(written(nullptr, false, ""), c.expected) << c.entries.size();
    }
}

TEST_F(oglObjectDXF, TrianglesBecomeOnePolyfaceMeshOverTheirDistinctVertices) {
    ToglObjectIndices& tris =
        m_object.getItemIndices(m_object.addAndUse(OGL_FACE_TRIANGLES, material(1, 1, 1)));
    // The triangles share vertices 5 and 9, so six entries leave four mesh vertices, and the six
    // vertices no triangle uses must not appear.
    tris.addTriangle(true, 5, 9, 7);
    tris.addTriangle(true, 9, 5, 8);
    // writeToDXF passes on the stored bounding box without computing it, so it has to be brought
    // up to date first.
    m_object.calcBounding();
    EXPECT_EQ(written(nullptr, false, ""),
              "mesh base ['(5,50,2.5)', '(7,70,3.5)', '(8,80,4)', '(9,90,4.5)'] [(1, 4, 2), (4, 1, 3)]\n");

    // A matrix moves the vertices, and the box the drawing is clipped by is tested where the
    // object then stands: a drawing box around the moved object keeps the mesh.
    TMatrix shift{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1000, 2000, 0, 1};
    // Vertex 5 moves from (5, 50, 2.5) to (1005, 2050, 2.5). The unmoved object lies outside this
    // box, so testing it where it was built would lose the mesh.
    TBBox3d box;
    box.init(1000, 2000, -10, 1100, 3000, 10);
    EXPECT_EQ(written(&shift, false, "", &box),
              "mesh base ['(1005,2050,2.5)', '(1007,2070,3.5)', '(1008,2080,4)', '(1009,2090,4.5)'] "
              "[(1, 4, 2), (4, 1, 3)]\n");
    // Neither the moved nor the unmoved object reaches into this box, so the item is skipped and
    // the drawing stays empty.
    TBBox3d elsewhere;
    elsewhere.init(-100, -100, -10, -50, -50, 10);
    EXPECT_EQ(written(&shift, false, "", &elsewhere), "");
}

TEST_F(oglObjectDXF, MaterialLayersAndColours) {
    ToglObjectIndices& red = m_object.getItemIndices(m_object.addAndUse(OGL_FACE_LINES, material(1, 0, 0)));
    red.addLine(1, 2);
    ToglObjectIndices& white = m_object.getItemIndices(m_object.addAndUse(OGL_FACE_LINES, material(1, 1, 1)));
    white.addLine(3, 4);
    // The space writeToDXF puts between layer and material info comes back as an underscore, and
    // the info itself has to pass through clearName to match. Pure red is read back as 255 * 65536
    // = 16711680.
    const std::string redInfo = TDXFFile::clearName(material(1, 0, 0)->getInfo());
    const std::string whiteInfo = TDXFFile::clearName(material(1, 1, 1)->getInfo());
    EXPECT_EQ(written(nullptr, true, "roof"), "line roof_" + redInfo +
                                                  " 16711680 ['(1,10,0.5)', '(2,20,1)']\n" + "line roof_" +
                                                  whiteInfo + " None ['(3,30,1.5)', '(4,40,2)']\n");
    // With an empty layer name the info stands alone, without a leading separator.
    EXPECT_EQ(written(nullptr, true, ""), "line " + redInfo + " 16711680 ['(1,10,0.5)', '(2,20,1)']\n" +
                                              "line " + whiteInfo + " None ['(3,30,1.5)', '(4,40,2)']\n");
}

class NamedMetadata : public ToglMetadataInterface {
public:
    std::unique_ptr<ToglMetadataInterface> clone() const override {
        return std::make_unique<NamedMetadata>();
    }
    std::string getString() const override { return "tree"; }
    std::string getInfo(int32_t) const override { return "tree: oak"; }
    void loadFromStream(TDataStreamInterface&) override {}
    void writeToStream(TDataStreamInterface&) const override {}
};

TEST_F(oglObjectDXF, MetadataLookUpOfMeshObjects) {
    TObject other;
    const TDXFObjectMetadataLookup lookup = oglObjectMetadataLookup();
    // Both calls give null for different reasons: the mesh object has no metadata yet, and the
    // plain TObject fails the cast.
    EXPECT_EQ(lookup(&m_object), nullptr);
    EXPECT_EQ(lookup(&other), nullptr);
    m_object.setMetadata(std::make_unique<NamedMetadata>());
    EXPECT_EQ(lookup(&m_object), m_object.metadata());

    // The block table names the object's block after its metadata.
    TDBSortObjectInt64Map prototypes;
    prototypes.add(&m_object, 1);
    TDXFObjectBlocks blocks;
    TDXFFile dxf(m_dir.file("blocks.dxf"), true, *getResourceManager());
    blocks.addBlocks(dxf, prototypes, lookup);
    ASSERT_TRUE(blocks.hasBlock(&m_object));
    EXPECT_STREQ(blocks.getBlock(&m_object)->blocName, "tree__oak");
}

} // namespace
} // namespace vx
