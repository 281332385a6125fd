/*
 * Tests the DXF reader by turning what it holds into plain text and comparing that with a text
 * from elsewhere: a Python script that reads the same file with ezdxf, or an expectation written
 * out in the case. Small builders put together group pairs, faces and polyface meshes, and each
 * drawing goes through a temporary file before it is loaded. Full drawings use load(), which looks
 * for the ENTITIES section, while bare entity lists use loadScript(). Besides the entity kinds,
 * the tests cover line ends, code pages, zero bytes, files cut short, input longer than the read
 * buffer, repeated loads and extents.
 */
#include "formats/dxf/UDXFReader.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdio>
#include <map>

#include "StartedProgram.h"
#include "TestSupport.h"
#include "core/UStrUtils.h"
#include "engine/UApplicationStartup.h"
#include "formats/dxf/UDXFFile.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutline3d.h"
#include "platform/CodePage.h"
#include "resources/UResourceManager.h"

namespace vx {
namespace {

const std::string FIXTURES = VX_FIXTURES_DIR "/dxf/";

// Joins the values with single blanks at six decimals, the number format the expected texts use as
// well; {1, 2.5} gives "1.000000 2.500000".
std::string fmt(std::initializer_list<double> Avalues) {
    std::string text;
    for (const double v : Avalues) {
        char buffer[64];
        // Adding 0.0 turns a negative zero into a positive one, which would otherwise print as
        // "-0.000000" and fail a comparison between equal values.
        std::snprintf(buffer, sizeof buffer, "%.6f", v + 0.0);
        text += (text.empty() ? "" : " ") + std::string(buffer);
    }
    return text;
}

// One line per mesh: the kind, the vertex and triangle counts, the vertices parted by "; ", then
// "|" and the triangles as vertex numbers counted from 1. A square of two triangles starts with
// "mesh 4 2:" and ends in "| 1 2 3; 1 3 4".
std::string meshText(const char* Akind, const TDBDGMVertices& Avertices, const TDBDGMMesh& Amesh) {
    std::string body;
    for (int32_t i = 1; i <= Avertices.maxind(); ++i) {
        const TFloat3d& v = *Avertices.getItemVertex(i);
        body += (i > 1 ? "; " : "") + fmt({v.x, v.y, v.z});
    }
    body += " |";
    // The mesh is a flat list of vertex numbers, three to a triangle, hence the step of 3 and the
    // division by 3 in the count below.
    for (int32_t i = 1; i + 2 <= Amesh.maxind(); i += 3)
        body += std::string(i > 1 ? ";" : "") + " " + std::to_string(Amesh.getItemData(i)) + " " +
                std::to_string(Amesh.getItemData(i + 1)) + " " + std::to_string(Amesh.getItemData(i + 2));
    return std::string(Akind) + " " + std::to_string(Avertices.maxind()) + " " +
           std::to_string(Amesh.maxind() / 3) + ": " + body;
}

// What the reader holds, in the form the ezdxf dump prints.
std::string dump(const TDXFReader& Adxf) {
    // The order within a layer is fixed (face, lines, meshes, points, polylines, texts) and does
    // not follow the order in the file. The expected texts are compared as whole strings, so a
    // change of order or spacing here has to be made in the ezdxf script and in the written-out
    // cases too.
    std::string out;
    for (int32_t l = 1; l <= Adxf.maxind(); ++l) {
        const TDXFReaderData& d = *Adxf.getItemData(l);
        out += "layer " + std::string(d.layer) + "\n";
        if (d.face.isInit())
            out += meshText("face", *d.face.m_vertices, *d.face.m_mesh) + "\n";
        // Lines are kept as a flat list of end points, two to a line: items 1 and 2 are the first
        // line, 3 and 4 the second.
        for (int32_t i = 1; i + 1 <= d.lines->maxind(); i += 2) {
            const TFloat3d& a = *d.lines->getItemData(i);
            const TFloat3d& b = *d.lines->getItemData(i + 1);
            out += "line " + fmt({a.x, a.y, a.z, b.x, b.y, b.z}) + "\n";
        }
        for (int32_t i = 1; i <= d.meshs->maxind(); ++i)
            out += meshText("mesh", *d.meshs->getItemData(i)->m_vertices, *d.meshs->getItemData(i)->m_mesh) +
                   "\n";
        for (int32_t i = 1; i <= d.vertices->maxind(); ++i) {
            const TFloat3d& p = *d.vertices->getItemData(i);
            out += "point " + fmt({p.x, p.y, p.z}) + "\n";
        }
        for (int32_t i = 1; i <= d.polylines->maxind(); ++i) {
            const TDXFLayerPolylinesData& pl = *d.polylines->getItemData(i);
            // The count printed is that of the stored points, so a closed polyline shows one more
            // than its corners, its first point being repeated at the end.
            out += "polyline " + fmt({pl.width}) + " " + std::to_string(pl.color) + " " +
                   std::to_string(pl.polyline->count()) + ":";
            for (int32_t k = 1; k <= pl.polyline->count(); ++k) {
                const TDXFLayerPolylineData& p = *pl.polyline->getItemData(k);
                out += std::string(k > 1 ? ";" : "") + " " +
                       fmt({p.vertex.x, p.vertex.y, p.vertex.z, p.curvature});
            }
            out += "\n";
        }
        for (int32_t i = 1; i <= d.texts->maxind(); ++i) {
            const TDXFLayerTextsData& t = *d.texts->getItemData(i);
            out += "text " + std::to_string(t.justify) + " " + fmt({t.size, t.position.x, t.position.y}) +
                   " " + t.text + "\n";
        }
    }
    return out;
}

// Expects text whose lines end in LF alone; a CR already there would be kept and doubled.
std::string withCRLF(const std::string& Atext) {
    std::string out;
    for (const char ch : Atext) {
        if (ch == '\n')
            out += '\r';
        out += ch;
    }
    return out;
}

// Runs the dump script on the file and brings its output to exactly one line feed at the end,
// however many the script printed, so that it can equal the text of dump(). For output that is
// empty or nothing but line feeds, find_last_not_of() gives npos, npos + 1 wraps to 0, and the
// whole text is erased before the one line feed is added.
std::string ezdxfReading(const std::string& Apath) {
    std::string text = test::runPython(test::readFile(FIXTURES + "ezdxf_dump.py"), {Apath});
    text.erase(text.find_last_not_of('\n') + 1);
    return text + "\n";
}

// Drawings of every entity kind the reader knows, written by ezdxf and by ogr2ogr, read as
// ezdxf reads them, with the files' own line feeds and with CR LF.
TEST(DXFReader, ReadsWhatEzdxfAndOgrWriteAsEzdxfDoes) {
    test::TTempDir dir;
    std::vector<std::string> sources;
    for (const char* version : {"R12", "R2000", "R2010"}) {
        const std::string path = dir.file(std::string("ezdxf_") + version + ".dxf");
        test::runPython(test::readFile(FIXTURES + "ezdxf_drawing.py"), {version, path});
        sources.push_back(path);
    }
    const std::string ogr = dir.file("ogr.dxf");
    test::runCommand("ogr2ogr -f DXF " + test::shellQuote(ogr) + " " +
                     test::shellQuote(FIXTURES + "ogr_features.geojson") + " 2>&1");
    sources.push_back(ogr);
    for (const std::string& source : sources) {
        const std::string lf = test::readFile(source);
        // withCRLF() needs pure LF input, and without this check the LF half of the test could be
        // reading CR LF files unnoticed.
        ASSERT_EQ(lf.find('\r'), std::string::npos) << source;
        const std::string crlf = dir.write(getFileName(source) + ".crlf.dxf", withCRLF(lf));
        const std::string expected = ezdxfReading(source);
        // Guards against two empty readings agreeing with each other: a source in which ezdxf
        // finds no polyline would prove little.
        ASSERT_NE(expected.find("polyline"), std::string::npos) << source;
        // Shows first that ezdxf itself reads the same from both line ends, so one expected text
        // can serve for both files below.
        EXPECT_EQ(expected, ezdxfReading(crlf));
        for (const std::string& path : {source, crlf}) {
            SCOPED_TRACE(path);
            TDXFReader dxf;
            ASSERT_EQ(dxf.load(path, true), 0);
            EXPECT_EQ(dxf.filename(), path);
            EXPECT_EQ(dump(dxf), expected);
        }
    }
}

// Bare entities, as a script holds them; lines end with LF unless the case says otherwise.
struct TScriptCase {
    const char* name;
    std::string entities;
    // Handed to loadScript() as its second argument. When false, the first two coordinates change
    // places: groups 10 = 100 and 20 = 200 are read as the point 200 100.
    bool xy;
    std::string expected;
};

// Writes each pair as a code line and a value line ended by LF. An empty value still gets its
// line, so the reader sees a complete pair.
std::string pairs(std::initializer_list<std::pair<int, const char*>> Apairs) {
    std::string text;
    for (const auto& [code, value] : Apairs)
        text += std::to_string(code) + "\n" + value + "\n";
    return text;
}

// A face of a polyface mesh: a VERTEX whose groups 71 to 74 hold corner numbers counted from 1.
// Its flags are 128, where the corner records in polyface() have 192. A null A74 leaves group 74
// out altogether, which is a different case from writing it as "0".
std::string faceRecord(const char* A71, const char* A72, const char* A73, const char* A74) {
    std::string text =
        pairs({{0, "VERTEX"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "128"}, {71, A71}, {72, A72}, {73, A73}});
    return A74 ? text + pairs({{74, A74}}) : text;
}

// A square at height 2 on layer M, followed by the given face records. The four corners come
// first, so faces can name them as 1 to 4 in the order of the table. The VERTEX records carry no
// layer group and rely on the layer of the POLYLINE.
std::string polyface(const std::string& Afaces) {
    std::string text = pairs({{0, "POLYLINE"}, {8, "M"}, {66, "1"}, {70, "64"}});
    const char* corners[][2] = {{"0", "0"}, {"1", "0"}, {"1", "1"}, {"0", "1"}};
    for (const auto& c : corners)
        text += pairs({{0, "VERTEX"}, {10, c[0]}, {20, c[1]}, {30, "2"}, {70, "192"}});
    return text + Afaces + pairs({{0, "SEQEND"}});
}

// The corners polyface() writes, as meshText() prints them; the two have to be changed together.
const std::string MESH_CORNERS = "0.000000 0.000000 2.000000; 1.000000 0.000000 2.000000; "
                                 "1.000000 1.000000 2.000000; 0.000000 1.000000 2.000000";

// Each string serves as both x and y of one corner, with z = 0, so a corner is recognised by a
// single number. Corner k takes the groups 10 + k, 20 + k and 30 + k: the third string lands in
// 12, 22 and 32.
std::string face3d(std::initializer_list<const char*> Acorners) {
    std::string text = pairs({{0, "3DFACE"}, {8, "F"}});
    int k = 0;
    for (const char* c : Acorners) {
        text += pairs({{10 + k, c}, {20 + k, c}, {30 + k, "0"}});
        ++k;
    }
    return text;
}

// Our own drawings, in plan and in 3-D, read back as written: the reader gives what ezdxf
// reads from the same files, and the geometry put in.
TEST(DXFReader, OwnDrawingsReadBackAsWritten) {
    test::TTempDir dir;
    test::TStartedProgram program{dir};
    int32_t error = 0;
    // The drawing writer below is given the resource manager, so the resources have to be added
    // before the first TDXFFile is made.
    ASSERT_GT(getResourceManager()->addWithError(VX_VIREO_RES, 0, error, true, true, 0, -1), 0) << error;
    for (const bool mode3d : {false, true}) {
        SCOPED_TRACE(mode3d ? "3-D" : "plan");
        const std::string path = dir.file(mode3d ? "own3d.dxf" : "own2d.dxf");
        {
            // The writer lives in a block of its own: it is closed, with the result checked, and
            // destroyed before the reader opens the same path.
            TDXFFile dxf(path, mode3d, *getResourceManager());
            dxf.makeDefault();
            dxf.setLayer("lines");
            dxf.line(0, 0, 1, 10, 10, 2, -1, -1);
            dxf.setLayer("poly");
            TDBOutline2d square;
            // The first corner is given again at the end, which is what closes the outline.
            for (const auto& [x, y] : {std::pair{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}})
                square.add(x, y, 0);
            dxf.polyLine(square, 0, -1, -1);
            TDBOutline3d rising;
            rising.add(0, 0, 1, 0);
            rising.add(5, 0, 2, 0);
            rising.add(5, 5, 3, 0);
            dxf.polyLine(rising, 0, -1, -1);
            dxf.setLayer("mesh");
            TBBox3d box;
            box.init(0, 0, 0, 2, 2, 2);
            // The 4 and the 2 announce the vertices and triangles that follow; keep them equal to
            // the number of meshVertex() and meshTriangle() calls before meshEnd(). The triangles
            // name the vertices from 1 in the order they were added.
            ASSERT_TRUE(dxf.meshEnter(box, 4, 2));
            dxf.meshVertex(makeFloat3d(0, 0, 0));
            dxf.meshVertex(makeFloat3d(2, 0, 0.5));
            dxf.meshVertex(makeFloat3d(2, 2, 1));
            dxf.meshVertex(makeFloat3d(0, 2, 1.5));
            dxf.meshTriangle(1, 2, 3);
            dxf.meshTriangle(1, 3, 4);
            dxf.meshEnd();
            dxf.setLayer("text");
            // The literal is split after \x9F because a hex escape takes in every hex digit that
            // follows, and the "e" of the next letters is one.
            dxf.text(6, 6,
                     "Stra\xC3\x9F"
                     "e 12",
                     1, 4, 0, -1);
            ASSERT_EQ(dxf.close(), 0);
        }
        TDXFReader reader;
        ASSERT_EQ(reader.load(path, true), 0);
        const std::string ours = dump(reader);
        EXPECT_EQ(ours, ezdxfReading(path));
        // A plan drawing is expected to read back with height 0 throughout, a 3-D drawing with the
        // heights put in: 1 to 2 along the line, and 1, 2 and 3 along the rising polyline.
        const double z0 = mode3d ? 1 : 0, z1 = mode3d ? 2 : 0, z2 = mode3d ? 3 : 0;
        EXPECT_NE(ours.find("line " + fmt({0, 0, z0, 10, 10, z1})), std::string::npos) << ours;
        EXPECT_NE(ours.find(fmt({0, 0, z0, 0}) + "; " + fmt({5, 0, z1, 0}) + "; " + fmt({5, 5, z2, 0})),
                  std::string::npos)
            << ours;
        EXPECT_NE(ours.find("Stra\xC3\x9F"
                            "e 12"),
                  std::string::npos)
            << ours;
        EXPECT_NE(ours.find("mesh"), std::string::npos) << ours;
    }
}

// Exporters write a face's corner groups in any order (one writes every face 13, 12, 11,
// 10): each group code names its corner, so faces keep the winding and the diagonal ezdxf
// reads, and closed shapes the volume ezdxf measures.
TEST(DXFReader, FaceCornersTakeThePlaceTheirGroupCodesName) {
    using TCorner = std::array<int, 3>;
    using TFace = std::array<TCorner, 4>;
    // Every face turns its corners counter-clockwise seen from outside; the tetrahedron's
    // faces have three corners, the fourth repeating the third.
    const std::vector<TFace> box{
        {{{0, 0, 0}, {0, 3, 0}, {2, 3, 0}, {2, 0, 0}}}, {{{0, 0, 4}, {2, 0, 4}, {2, 3, 4}, {0, 3, 4}}},
        {{{0, 0, 0}, {2, 0, 0}, {2, 0, 4}, {0, 0, 4}}}, {{{0, 3, 0}, {0, 3, 4}, {2, 3, 4}, {2, 3, 0}}},
        {{{0, 0, 0}, {0, 0, 4}, {0, 3, 4}, {0, 3, 0}}}, {{{2, 0, 0}, {2, 3, 0}, {2, 3, 4}, {2, 0, 4}}}};
    const std::vector<TFace> tetrahedron{{{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 0, 0}}},
                                         {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 1}}},
                                         {{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}}},
                                         {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}}}};
    // The corners in the order their groups are written, taken in turn face by face.
    const std::vector<std::pair<std::string, std::vector<std::array<int, 4>>>> orders{
        {"ascending", {{0, 1, 2, 3}}},
        {"descending", {{3, 2, 1, 0}}},
        {"mixed", {{1, 3, 0, 2}, {2, 0, 3, 1}, {3, 0, 2, 1}, {0, 2, 1, 3}}}};
    std::string entities;
    // Writes one 3DFACE per face and picks the order of its corner groups in rotation: with the
    // four "mixed" orders, the fifth face uses the first order again. The code is made from the
    // corner's own number and not from its place in the file, so corner 2 has its y in group 10 *
    // 2 + 2 = 22 wherever it is written.
    auto write = [&](const std::string& Alayer, const std::vector<TFace>& Afaces,
                     const std::vector<std::array<int, 4>>& Aorders) {
        for (size_t f = 0; f < Afaces.size(); ++f) {
            entities += "0\n3DFACE\n8\n" + Alayer + "\n";
            for (const int k : Aorders[f % Aorders.size()])
                for (int axis = 0; axis < 3; ++axis)
                    entities += std::to_string(10 * (axis + 1) + k) + "\n" +
                                std::to_string(Afaces[f][k][axis]) + "\n";
        }
    };
    // Names the layers that hold closed shapes, in writing order. The layers "single" and "twice"
    // are open surfaces: they are compared through dump() but stay out of the volumes.
    std::vector<std::string> solids;
    for (const auto& [name, order] : orders) {
        solids.push_back("box_" + name);
        write(solids.back(), box, order);
        solids.push_back("tetrahedron_" + name);
        write(solids.back(), tetrahedron, order);
    }
    // Exactly as the exporter that writes every face backwards has it.
    write("single", {{{{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}}}, {{3, 2, 1, 0}});
    // A corner named twice keeps its later value.
    entities += "0\n3DFACE\n8\ntwice\n12\n1\n22\n1\n32\n0\n10\n7\n20\n7\n30\n7\n11\n1\n21\n0\n31\n0\n"
                "10\n0\n20\n0\n30\n0\n13\n0\n23\n1\n33\n0\n";
    test::TTempDir dir;
    const std::string path =
        dir.write("corners.dxf", "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n");

    TDXFReader dxf;
    ASSERT_EQ(dxf.load(path, true), 0);
    EXPECT_EQ(dump(dxf), ezdxfReading(path));
    std::string volumes;
    for (const std::string& solid : solids) {
        // Stays null when no layer has the name, which the assertion below turns into a failure
        // before the pointer is used.
        const TDXFLayerMeshsData* face = nullptr;
        for (int32_t l = 1; l <= dxf.maxind(); ++l)
            if (dxf.getItemData(l)->layer == solid)
                face = &dxf.getItemData(l)->face;
        ASSERT_TRUE(face && face->isInit()) << solid;
        // Sums a · (b × c) over the triangles, six times the signed volume of the tetrahedron each
        // one forms with the origin. Faces wound outwards give the true volume: 24 for the 2 by 3
        // by 4 box and 0.166667 for the tetrahedron. A face turned the wrong way enters with the
        // opposite sign and changes the sum, provided its plane does not pass through the origin.
        double volume = 0;
        for (int32_t i = 1; i + 2 <= face->m_mesh->maxind(); i += 3) {
            const TFloat3d& a = *face->m_vertices->getItemVertex(face->m_mesh->getItemData(i));
            const TFloat3d& b = *face->m_vertices->getItemVertex(face->m_mesh->getItemData(i + 1));
            const TFloat3d& c = *face->m_vertices->getItemVertex(face->m_mesh->getItemData(i + 2));
            volume +=
                a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
        }
        volumes += solid + " " + fmt({volume / 6}) + "\n";
    }
    // The script drops repeated corners, so the tetrahedron's four-corner records become
    // triangles, and merges equal vertices between faces, without which no surface would count as
    // closed. Its dictionary keeps layers in the order they first appear, the same order as in
    // solids, so the two texts can be compared line by line.
    EXPECT_EQ(volumes, test::runPython(R"(import sys, ezdxf
from ezdxf.render import MeshVertexMerger
meshes = {}
for e in ezdxf.readfile(sys.argv[1]).modelspace():
    corners = []
    for c in (e.dxf.vtx0, e.dxf.vtx1, e.dxf.vtx2, e.dxf.vtx3):
        if not any(c.isclose(k, abs_tol=1e-8) for k in corners):
            corners.append(c)
    meshes.setdefault(e.dxf.layer, MeshVertexMerger()).add_face(corners)
for name, mesh in meshes.items():
    if mesh.diagnose().is_closed_surface:
        print(name, '%.6f' % mesh.diagnose().volume())
)",
                                       {path}));
}

// Each case is a few bare entities and the exact dump they should give; an empty expectation means
// that no layer may come into being at all, not even an empty one.
TEST(DXFReader, EntityCases) {
    // Some results need explaining. A closed LWPOLYLINE of three points yields four, the first
    // being repeated. A bulge counts only straight after its point, so the 0.5 behind group 41 is
    // lost while the -1 is kept. A face with four different corners 1 2 3 4 becomes the triangles
    // 1 2 3 and 1 3 4. Corner numbers lose their sign, and -2147483648, which has no positive
    // int32_t counterpart, becomes 2147483647. The skipped CIRCLE still sets layer X for the POINT
    // after it, whose "x" reads as 0 and "1,5" as 1.5.
    const std::vector<TScriptCase> cases{
        {"y before x", pairs({{0, "POINT"}, {8, "A"}, {10, "100"}, {20, "200"}}), false,
         "layer A\npoint 200.000000 100.000000 0.000000\n"},
        {"closed LWPOLYLINE",
         pairs({{0, "LWPOLYLINE"},
                {8, "A"},
                {70, "1"},
                {10, "0"},
                {20, "0"},
                {10, "1"},
                {20, "0"},
                {10, "1"},
                {20, "1"}}),
         true,
         "layer A\npolyline 0.000000 0 4: 0.000000 0.000000 0.000000 0.000000; 1.000000 0.000000 0.000000 "
         "0.000000; 1.000000 1.000000 0.000000 0.000000; 0.000000 0.000000 0.000000 0.000000\n"},
        {"LWPOLYLINE of one point", pairs({{0, "LWPOLYLINE"}, {8, "A"}, {10, "0"}, {20, "0"}}), true, ""},
        {"bulge after a width",
         pairs({{0, "LWPOLYLINE"},
                {8, "A"},
                {10, "0"},
                {20, "0"},
                {41, "1"},
                {42, "0.5"},
                {10, "1"},
                {20, "0"},
                {42, "-1"}}),
         true,
         "layer A\npolyline 0.000000 0 2: 0.000000 0.000000 0.000000 0.000000; 1.000000 0.000000 0.000000 "
         "-1.000000\n"},
        // Plan polylines stay, at their elevation.
        {"2-D POLYLINE",
         pairs({{0, "POLYLINE"},
                {100, "AcDb2dPolyline"},
                {8, "A"},
                {30, "4.5"},
                {70, "0"},
                {0, "VERTEX"},
                {10, "0"},
                {20, "0"},
                {42, "0.25"},
                {0, "VERTEX"},
                {10, "1"},
                {20, "2"},
                {0, "SEQEND"}}),
         true,
         "layer A\npolyline 0.000000 0 2: 0.000000 0.000000 4.500000 0.250000; 1.000000 2.000000 4.500000 "
         "0.000000\n"},
        {"3-D POLYLINE",
         pairs({{0, "POLYLINE"},
                {100, "AcDb3dPolyline"},
                {8, "A"},
                {70, "8"},
                {420, "255"},
                {0, "VERTEX"},
                {10, "0"},
                {20, "0"},
                {30, "1"},
                {0, "VERTEX"},
                {10, "1"},
                {20, "2"},
                {30, "3"},
                {0, "SEQEND"}}),
         true,
         "layer A\npolyline 0.000000 255 2: 0.000000 0.000000 1.000000 0.000000; 1.000000 2.000000 3.000000 "
         "0.000000\n"},
        // Without subclass markers the flags tell the kind.
        {"R12 polyface", polyface(faceRecord("1", "2", "3", nullptr) + faceRecord("1", "3", "4", nullptr)),
         true, "layer M\nmesh 4 2: " + MESH_CORNERS + " | 1 2 3; 1 3 4\n"},
        {"face with 74", polyface(faceRecord("1", "2", "3", "4")), true,
         "layer M\nmesh 4 2: " + MESH_CORNERS + " | 1 2 3; 1 3 4\n"},
        {"invisible edges", polyface(faceRecord("1", "-2", "3", "-4")), true,
         "layer M\nmesh 4 2: " + MESH_CORNERS + " | 1 2 3; 1 3 4\n"},
        {"74 = 0", polyface(faceRecord("1", "2", "3", "0")), true,
         "layer M\nmesh 4 1: " + MESH_CORNERS + " | 1 2 3\n"},
        {"74 equal to 73", polyface(faceRecord("1", "2", "3", "3")), true,
         "layer M\nmesh 4 1: " + MESH_CORNERS + " | 1 2 3\n"},
        {"most negative index", polyface(faceRecord("-2147483648", "2", "3", "-2147483648")), true,
         "layer M\nmesh 4 2: " + MESH_CORNERS + " | 2147483647 2 3; 2147483647 3 2147483647\n"},
        {"3DFACE with a repeated corner", face3d({"1", "2", "3", "3"}), true,
         "layer F\nface 3 1: 1.000000 1.000000 0.000000; 2.000000 2.000000 0.000000; 3.000000 3.000000 "
         "0.000000 | 1 2 3\n"},
        {"3DFACE of one corner", face3d({"1", "1", "1", "1"}), true, ""},
        {"two 3DFACEs", face3d({"1", "2", "3", "4"}) + face3d({"5", "6", "7", "8"}), true,
         "layer F\nface 8 4: 1.000000 1.000000 0.000000; 2.000000 2.000000 0.000000; 3.000000 3.000000 "
         "0.000000; 4.000000 4.000000 0.000000; 5.000000 5.000000 0.000000; 6.000000 6.000000 0.000000; "
         "7.000000 7.000000 0.000000; 8.000000 8.000000 0.000000 | 1 2 3; 1 3 4; 5 6 7; 5 7 8\n"},
        {"empty TEXT", pairs({{0, "TEXT"}, {8, "T"}, {10, "1"}, {20, "1"}, {1, ""}, {40, "2"}}), true, ""},
        {"TEXT justification",
         pairs({{0, "TEXT"},
                {8, "T"},
                {10, "1"},
                {20, "1"},
                {40, "2"},
                {1, "a b"},
                {72, "1"},
                {11, "5"},
                {21, "6"},
                {73, "3"}}),
         true, "layer T\ntext 5 2.000000 5.000000 6.000000 a b\n"},
        {"no layer group after layer A",
         pairs({{0, "POINT"}, {8, "A"}, {10, "1"}, {20, "1"}, {0, "POINT"}, {10, "2"}, {20, "2"}}), true,
         "layer A\npoint 1.000000 1.000000 0.000000\npoint 2.000000 2.000000 0.000000\n"},
        // A POINT without coordinates does not take the next entity's.
        {"POINT without coordinates",
         pairs({{0, "POINT"}, {8, "A"}, {0, "LINE"}, {8, "B"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"}}),
         true, "layer B\nline 1.000000 2.000000 0.000000 3.000000 4.000000 0.000000\n"},
        {"unknown entities and groups",
         pairs({{0, "CIRCLE"},
                {8, "X"},
                {10, "1"},
                {20, "1"},
                {0, "VERTEX"},
                {10, "1"},
                {20, "1"},
                {0, "POINT"},
                {999, "comment"},
                {10, "3"},
                {20, "x"},
                {30, "1,5"}}),
         true, "layer X\npoint 3.000000 0.000000 1.500000\n"},
    };
    test::TTempDir dir;
    for (const TScriptCase& c : cases) {
        // Both line ends must give the same dump. The path is written anew each time, so a case
        // never sees what an earlier one left behind.
        for (const bool crlf : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (crlf ? " CR LF" : " LF"));
            const std::string path = dir.write("case.dxf", crlf ? withCRLF(c.entities) : c.entities);
            TDXFReader dxf;
            ASSERT_EQ(dxf.loadScript(path, c.xy), 0);
            EXPECT_EQ(dump(dxf), c.expected);
        }
    }
}

TEST(DXFReader, EmptyValuesKeepThePairsInStep) {
    // A header variable with an empty value in front of the entities, as ezdxf writes it.
    const std::string text = "  0\nSECTION\n  2\nHEADER\n  9\n$DIMASO\n  1\n\n  9\n$X\n 70\n 1\n  0\nENDSEC\n"
                             "  0\nSECTION\n  2\nENTITIES\n  0\nTEXT\n  8\n\n  1\n\n 10\n1\n 20\n2\n"
                             "  0\nPOINT\n  8\nP\n 10\n5\n 20\n6\n 30\n7\n  0\nENDSEC\n  0\nEOF\n";
    test::TTempDir dir;
    for (const std::string& content : {text, withCRLF(text)}) {
        TDXFReader dxf;
        ASSERT_EQ(dxf.load(dir.write("empty.dxf", content), true), 0);
        EXPECT_EQ(dump(dxf), "layer P\npoint 5.000000 6.000000 7.000000\n");
    }
}

TEST(DXFReader, TextsInTheCodePageTheHeaderNames) {
    // Turned into single bytes of code page 1251 here, so the file holds what a drawing of that
    // code page would, while the expectation stays UTF-8.
    const std::string cyrillic = TCodePage::get(1251).fromUtf8("Дорога");
    struct TCase {
        const char* version;
        const char* codepage;
        std::string text;
        std::string expected;
    } cases[] = {
        {"AC1009", "ANSI_1252",
         "Stra\xDF"
         "e \\U+00DF\\U+03a9",
         "Straße ßΩ"},
        {"AC1015", "ANSI_1251", cyrillic, "Дорога"},
        {"AC1015", "", "\xC4", "Ä"}, // no code page named: the system's
        {"AC1021", "ANSI_1252", "Straße \\U+00DF", "Straße ß"},
    };
    test::TTempDir dir;
    // The third case expects byte C4 to read as "Ä", so it depends on the ANSI code page the
    // system is taken to have. The last one is UTF-8 although its header names ANSI_1252: from
    // AC1021 on, the version decides. The doubled backslashes put a literal \U+00DF into the file.
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.codepage);
        std::string header = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\n" + std::string(c.version) + "\n";
        // An empty code page leaves the whole variable out of the header, which is not the same as
        // naming an empty one.
        if (*c.codepage)
            header += "9\n$DWGCODEPAGE\n3\n" + std::string(c.codepage) + "\n";
        // The same bytes serve as layer name and as text, so one file shows that both are decoded.
        const std::string text = header + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nTEXT\n8\n" + c.text +
                                 "\n10\n1\n20\n2\n1\n" + c.text + "\n0\nENDSEC\n0\nEOF\n";
        TDXFReader dxf;
        ASSERT_EQ(dxf.load(dir.write("cp.dxf", text), true), 0);
        ASSERT_EQ(dxf.maxind(), 1);
        EXPECT_EQ(std::string(dxf.getItemData(1)->layer), c.expected);
        ASSERT_EQ(dxf.getItemData(1)->texts->maxind(), 1);
        EXPECT_EQ(std::string(dxf.getItemData(1)->texts->getItemData(1)->text), c.expected);
    }
}

TEST(DXFReader, ZeroBytesEndNamesAndTexts) {
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes; a plain literal would end at the first one. The names
    // "A\0x" and "A\0y" must fall together as layer A, the text "\0abc" counts as empty and is
    // dropped, and "ok\0no" leaves "ok".
    const std::string text =
        "0\nTEXT\n8\nA\0x\n1\n\0abc\n10\n1\n20\n2\n0\nTEXT\n8\nA\0y\n1\nok\0no\n10\n3\n20\n4\n"s;
    test::TTempDir dir;
    TDXFReader dxf;
    ASSERT_EQ(dxf.loadScript(dir.write("zero.dxf", text), true), 0);
    EXPECT_EQ(dump(dxf), "layer A\ntext 0 0.000000 3.000000 4.000000 ok\n");
}

TEST(DXFReader, DamagedFilesKeepWhatWasRead) {
    // Put in front of the damaged part in the cases that have one, so the count shows that
    // entities read before the break are kept.
    const std::string point = "0\nPOINT\n8\nA\n10\n1\n20\n2\n";
    struct TCase {
        const char* name;
        std::string text;
        int32_t result;
        int32_t points;
    } cases[] = {
        {"cut in a POLYLINE head", point + "0\nPOLYLINE\n8\nA\n70\n", 13, 1},
        {"cut after a code line", point + "0\nPOINT\n8\n", 13, 1},
        {"cut in a polyface", point + polyface(faceRecord("1", "2", "3", nullptr)).substr(0, 90), 13, 1},
        {"ends without EOF", point, 0, 1},
        {"bytes after EOF", point + "0\nEOF\n\x1A\x1A", 0, 1},
        {"empty file", "", 0, 0},
    };
    test::TTempDir dir;
    // A break inside a pair gives 13, an end between two pairs 0. In the polyface case 90
    // characters hold the head (26) and two corners (31 each) plus the "0" line of the third, so
    // the cut leaves a code without its value. Bytes behind EOF do no harm because reading has
    // stopped there.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDXFReader dxf;
        EXPECT_EQ(dxf.loadScript(dir.write("cut.dxf", c.text), true), c.result);
        // The empty file creates no layer, so the first one may be asked for only when there is
        // data.
        EXPECT_EQ(dxf.hasData() ? dxf.getItemData(1)->vertices->maxind() : 0, c.points);
    }
    // Without an ENTITIES section nothing is read; a missing file gives the file's error.
    TDXFReader dxf;
    // The same entities that loadScript() reads above: load() finds no ENTITIES section, reaches
    // the end of the file and still reports 0.
    EXPECT_EQ(dxf.load(dir.write("nosection.dxf", point), true), 0);
    EXPECT_FALSE(dxf.hasData());
    EXPECT_NE(dxf.load(dir.file("missing.dxf"), true), 0);
    // The name is kept even though the file could not be opened.
    EXPECT_EQ(dxf.filename(), dir.file("missing.dxf"));
}

TEST(DXFReader, PairsAcrossTheReadBuffer) {
    // Far more than one buffer of reading, with line ends and lines falling on every offset.
    std::string text;
    // Over a megabyte of text. The numbers grow from one digit to five, so the records differ in
    // length and do not fall into step with the buffer.
    for (int i = 0; i < 30000; ++i)
        text += "0\r\nPOINT\r\n8\r\nL" + std::to_string(i % 3) + "\r\n10\r\n" + std::to_string(i) +
                "\r\n20\r\n" + std::to_string(-i) + "\r\n";
    test::TTempDir dir;
    TDXFReader dxf;
    ASSERT_EQ(dxf.loadScript(dir.write("many.dxf", text), true), 0);
    ASSERT_EQ(dxf.maxind(), 3);
    for (int32_t l = 1; l <= 3; ++l) {
        const TDBFloat3d& points = *dxf.getItemData(l)->vertices;
        ASSERT_EQ(points.maxind(), 10000);
        for (int32_t i = 1; i <= points.maxind(); ++i) {
            const TFloat3d& p = *points.getItemData(i);
            // Point number n in the file went to layer n % 3, so every layer holds each third
            // number in order: the fifth point of layer 2 is (5 - 1) * 3 + 2 - 1 = 13. A pair lost
            // or split at a buffer edge would shift the values behind it.
            ASSERT_EQ(p.x, (i - 1) * 3 + l - 1);
            ASSERT_EQ(p.y, -p.x);
        }
    }
}

TEST(DXFReader, RepeatedLoadsAddAndExtentsCoverTheChosenContents) {
    test::TTempDir dir;
    const std::string path = dir.write("x.dxf", pairs({{0, "POINT"},
                                                       {8, "A"},
                                                       {10, "-5"},
                                                       {20, "1"},
                                                       {0, "LINE"},
                                                       {8, "B"},
                                                       {10, "0"},
                                                       {20, "0"},
                                                       {11, "10"},
                                                       {21, "20"},
                                                       {0, "TEXT"},
                                                       {1, "t"},
                                                       {10, "30"},
                                                       {20, "-7"}}));
    TDXFReader dxf;
    ASSERT_EQ(dxf.loadScript(path, true), 0);
    // The second load adds to the first: still two layers, but two points on A, and on B two lines
    // stored as four end points. The TEXT names no layer and so joins the LINE on B.
    ASSERT_EQ(dxf.loadScript(path, true), 0);
    ASSERT_EQ(dxf.maxind(), 2);
    EXPECT_EQ(dxf.getItemData(1)->vertices->maxind(), 2);
    EXPECT_EQ(dxf.getItemData(2)->lines->maxind(), 4);
    EXPECT_EQ(dxf.getItemData(2)->texts->maxind(), 2);
    TFloat2d lo;
    TFloat2d hi;
    // With everything chosen, each limit comes from a particular entity: x = -5 from the point, y
    // = 20 from the line, x = 30 and y = -7 from the text.
    ASSERT_TRUE(dxf.getMinMax(lo, hi, true, true, true, true, true));
    EXPECT_EQ(fmt({lo.x, lo.y, hi.x, hi.y}), fmt({-5, -7, 30, 20}));
    // With the second flag alone, just the line counts, from 0 0 to 10 20. The third and fifth
    // flags choose contents this drawing has none of, so the last call has no extents to give and
    // returns false.
    ASSERT_TRUE(dxf.getMinMax(lo, hi, false, true, false, false, false));
    EXPECT_EQ(fmt({lo.x, lo.y, hi.x, hi.y}), fmt({0, 0, 10, 20}));
    EXPECT_FALSE(dxf.getMinMax(lo, hi, false, false, true, false, true));
}

} // namespace
} // namespace vx
