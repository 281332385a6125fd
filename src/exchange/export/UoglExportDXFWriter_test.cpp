#include "exchange/export/UoglExportDXFWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "ExportWriterTestSupport.h"
#include "OglRegistriesTest.h"
#include "SceneTestPlacements.h"
#include "engine/UApplicationStartup.h"
#include "formats/dxf/UDXFFile.h"
#include "resources/UResourceManager.h"
#include "scene/graph/UoglExportStructure.h"
#include "scene/graph/UoglMetadata.h"

namespace vx {
namespace {

using test::translation;

// What ezdxf finds in a drawing, one sorted line each: "block" and its name for every
// block a user would see, "insert" with block name and insertion point, "mesh" with layer
// and the box of its vertices. The audit must find nothing to fix.
constexpr const char* DESCRIBE_DXF = R"(import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
aud = doc.audit()
assert not aud.errors and not aud.fixes, [e.message for e in aud.errors + aud.fixes]
lines = ['block ' + b.name for b in doc.blocks if not b.name.startswith('*')]
for e in doc.modelspace():
    t = e.dxftype()
    if t == 'INSERT':
        lines.append('insert %s %.3f %.3f %.3f' % ((e.dxf.name,) + tuple(e.dxf.insert)))
    elif t == 'POLYLINE' and e.get_mode() == 'AcDbPolyFaceMesh':
        pts = [v.dxf.location for v in e.vertices if v.is_poly_face_mesh_vertex]
        box = [min(p[k] for p in pts) for k in range(3)] + [max(p[k] for p in pts) for k in range(3)]
        lines.append('mesh %s ' % e.dxf.layer + ' '.join('%.3f' % (v + 0.0) for v in box))
    else:
        lines.append(t)
print('\n'.join(sorted(lines)))
)";

// The block and insert counts as OGR sees them with blocks kept apart: features of the
// layer "blocks", and features of "entities" that name a block.
std::string ogrCounts(const std::string& Afile) {
    const std::string base = "ogrinfo -ro -q --config DXF_INLINE_BLOCKS FALSE " + test::shellQuote(Afile);
    const std::string blocks = test::runCommand(base + " blocks | grep -c '^OGRFeature' || true");
    const std::string inserts =
        test::runCommand(base + " entities | grep -c 'BlockName (String) = [^(]' || true");
    return "blocks " + blocks.substr(0, blocks.find('\n')) + ", inserts " +
           inserts.substr(0, inserts.find('\n'));
}

class DXFWriter : public test::OglRegistriesTest {
protected:
    void SetUp() override {
        OglRegistriesTest::SetUp();
        int32_t error = 0;
        ASSERT_GT(getResourceManager()->addWithError(VX_VIREO_RES, 0, error, true, true, 0, -1), 0) << error;
        red = test::colorMaterial(1, 0, 0);
        shared = test::makeRectangle(0, 0, 2, 1, 5, red);
        single = test::makeThreeItems(0, red, test::colorMaterial(0, 1, 0), test::colorMaterial(0, 0, 1));
        test::addObjectStructure(structure, "A", shared.get(), translation(10, 0, 0));
        test::addObjectStructure(structure, "B", shared.get(), translation(20, 0, 0));
        test::addObjectStructure(structure, "C", single.get(), translation(0, 30, 0));
    }
    void TearDown() override {
        structure.clear();
        shared.reset();
        single.reset();
        OglRegistriesTest::TearDown();
    }
    std::string exportDrawing(ToglExportStructure& Astructure, const std::string& Aname, bool Ablocks) {
        const std::string file = dir.file(Aname);
        ToglExportDXFWriter writer(file);
        writer.setTransformer(makeFloat3d(1000, 2000, 0), makeFloat3d(900, 1900, 0), nullptr, nullptr);
        EXPECT_EQ(writer.write(Astructure, Ablocks), 0);
        EXPECT_EQ(writer.close(), 0);
        return file;
    }

    ToglMaterial* red = nullptr;
    std::unique_ptr<ToglObject> shared;
    std::unique_ptr<ToglObject> single;
    ToglExportStructure structure;
};

// An object of two records becomes one block with two inserts; one of a single record
// is geometry on its structure's layer. The drawing holds whole target coordinates: the
// project zero added, the target zero taken off and put back as the drawing's zero.
TEST_F(DXFWriter, SharedObjectBecomesOneBlockWithAnInsertPerUse) {
    const std::string file = exportDrawing(structure, "blocks.dxf", true);
    const std::string lines = test::runPython(DESCRIBE_DXF, {file});
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 6) << lines;
    EXPECT_NE(lines.find("insert "), std::string::npos) << lines;
    EXPECT_NE(lines.find(" 1010.000 2000.000 0.000\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find(" 1020.000 2000.000 0.000\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("mesh _C_ 1000.000 2030.000 0.000 1001.000 2031.000 0.000\n"), std::string::npos)
        << lines;
    EXPECT_NE(lines.find("mesh _C_ 1002.000 2030.000 2.000 1003.000 2031.000 2.000"), std::string::npos)
        << lines;
    EXPECT_EQ(ogrCounts(file), "blocks 1, inserts 2");
}

TEST_F(DXFWriter, WithoutBlocksEveryPlacementIsGeometry) {
    const std::string file = exportDrawing(structure, "plain.dxf", false);
    const std::string lines = test::runPython(DESCRIBE_DXF, {file});
    EXPECT_EQ(lines.find("block "), std::string::npos) << lines;
    EXPECT_EQ(lines.find("insert "), std::string::npos) << lines;
    EXPECT_NE(lines.find("mesh _A_ 1010.000 2000.000 5.000 1012.000 2001.000 5.000\n"), std::string::npos)
        << lines;
    EXPECT_NE(lines.find("mesh _B_ 1020.000 2000.000 5.000 1022.000 2001.000 5.000\n"), std::string::npos)
        << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 5) << lines;
    EXPECT_EQ(ogrCounts(file), "blocks 0, inserts 0");
}

// Houses of one name, each placed twice, become blocks named and written in the order the
// export meets them: the first house keeps the bare name, and one scene gives one drawing,
// byte for byte, wherever its objects happen to lie in memory.
TEST_F(DXFWriter, SameNamedBlocksFollowTheSceneNotTheHeap) {
    const std::string source = "/models/house.obj";
    // The pool's objects lie in memory in index order; the houses take them once in that
    // order and once against it.
    std::array<ToglObject, 3> pool;
    auto exportStreet = [&](bool Aagainst, const std::string& Aname) {
        ToglExportStructure street;
        for (int k = 0; k < 3; ++k) {
            ToglObject& house = pool[Aagainst ? 2 - k : k];
            house.assign(*test::makeRectangle(0, 0, k + 1, 1, 0, red));
            house.setMetadata(std::make_unique<ToglMetadataImport>(OGL_SOURCE_MODELFILE, source));
            for (int copy = 0; copy < 2; ++copy)
                test::addObjectStructure(street, "street", &house, translation(10 * k, 10 * copy, 0));
        }
        return exportDrawing(street, Aname, true);
    };
    const std::string along = exportStreet(false, "along.dxf");
    const std::string against = exportStreet(true, "against.dxf");
    EXPECT_EQ(test::readFile(along), test::readFile(against));

    const std::string name = TDXFFile::clearBlocName(source);
    std::string expected;
    for (int k = 0; k < 3; ++k)
        expected += "block " + name + (k ? " " + std::to_string(k) : "") + " " + std::to_string(k + 1) + "\n";
    for (int k = 0; k < 3; ++k)
        for (int copy = 0; copy < 2; ++copy)
            expected += "insert " + name + (k ? " " + std::to_string(k) : "") + " " +
                        std::to_string(1000 + 10 * k) + " " + std::to_string(2000 + 10 * copy) + "\n";
    EXPECT_EQ(test::runPython(R"(import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
for b in sorted(doc.blocks, key=lambda b: b.name):
    xs = [v.dxf.location.x for e in b.query('POLYLINE') for v in e.vertices if v.is_poly_face_mesh_vertex]
    if not b.name.startswith('*'):
        print('block', b.name, '%g' % (max(xs) - min(xs)))
for e in doc.modelspace().query('INSERT'):
    print('insert', e.dxf.name, '%g %g' % (e.dxf.insert.x, e.dxf.insert.y))
)",
                              {against}),
              expected);
}

// Into an open drawing: every placement as it stands, on its structure's layer.
TEST_F(DXFWriter, ClassWriteAddsEveryPlacementUncut) {
    const std::string file = dir.file("into.dxf");
    {
        TDXFFile dxf(file, true, *getResourceManager());
        dxf.makeDefault();
        dxf.setDXF(TFloat3d{}, makeFloat3d(1, 1, 1));
        EXPECT_EQ(ToglExportDXFWriter::write(structure, dxf), 0);
        ASSERT_EQ(dxf.close(), 0);
    }
    const std::string lines = test::runPython(DESCRIBE_DXF, {file});
    EXPECT_NE(lines.find("mesh _A_ 10.000 0.000 5.000 12.000 1.000 5.000\n"), std::string::npos) << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 5) << lines;
}

TEST_F(DXFWriter, FailedWriteIsReportedAndKeepsTheOldFile) {
    test::expectFailedWritesKeepOldFile(dir, [&](const std::string& Apath) {
        ToglExportDXFWriter writer(Apath);
        writer.write(structure, true);
        return writer.close();
    });
}

} // namespace
} // namespace vx
