/*
 * Checks the LandXML reader and writer of TDBDGM against partners outside this program as well as
 * against each other. For reading, a Python script writes a random file and prints what must be
 * found in it, which parseExpected turns into points and meshes for the comparison. For writing,
 * models from sampleModel are written, validated with xmllint and read back. Further tests cover
 * damaged documents, the exact number texts and writes that fail. Python and xmllint have to be
 * installed for this.
 */
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "FaultInjection.h"
#include "TestSupport.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrNumbers.h"
#include "core/UXMLFile.h"
#include "formats/dgm/UDBDGM.h"

namespace vx {
namespace {

// Writes a LandXML file of two surfaces whose point ids clash, with boundaries, faces that
// are invisible or name missing points, and number lists separated by every kind of white
// space. Prints what a reader must find: "V north east height" per point in reading order,
// then "M type id ..." per mesh (ids 1-based in reading order).
constexpr const char* LANDXML_WRITER = R"PY(
import sys, random
import xml.etree.ElementTree as ET
random.seed(int(sys.argv[2]))
seps = [' ', '  ', '\t', '\n', ' \n\t ', '\r\n']
def sep():
    return random.choice(seps)
def point():
    return (round(random.uniform(5.6e6, 5.7e6), 3), round(random.uniform(3.4e6, 3.5e6), 3), round(random.uniform(-5, 500), 3))
def text(p):
    return sep().join(repr(v) for v in p)
root = ET.Element('LandXML', {'xmlns': 'http://www.landxml.org/schema/LandXML-1.2', 'version': '1.2'})
ET.SubElement(root, 'Units')
surfaces = ET.SubElement(root, 'Surfaces')
ET.SubElement(surfaces, 'Note')
out = []
meshes = []
count = 0
for s in range(2):
    surface = ET.SubElement(surfaces, 'Surface', name='s%d' % s)
    boundaries = ET.SubElement(ET.SubElement(surface, 'SourceData'), 'Boundaries')
    for b in range(s + 1):
        pts = [point() for _ in range(3 + b)]
        ET.SubElement(ET.SubElement(boundaries, 'Boundary'), 'PntList3D').text = sep() + sep().join(text(p) for p in pts) + sep()
        ids = []
        for p in pts:
            count += 1
            out.append('V %r %r %r' % p)
            ids.append(count)
        meshes.append('M 2 ' + ' '.join(map(str, ids)))
    definition = ET.SubElement(surface, 'Definition', surfType='TIN')
    pnts = ET.SubElement(definition, 'Pnts')
    key = {}
    for pid in ['1', '2', '3', '4', '2']:
        p = point()
        ET.SubElement(pnts, 'P', id=pid).text = sep() + text(p) + sep()
        count += 1
        out.append('V %r %r %r' % p)
        key.setdefault(pid, count)
    faces = ET.SubElement(definition, 'Faces')
    tris = []
    for ids, i in [(('1', '2', '3'), None), (('2', '4', '3'), '0'), (('1', '3', '4'), '1'), (('1', '2', '99'), None), (('4', '2', '1'), None)]:
        f = ET.SubElement(faces, 'F')
        if i is not None:
            f.set('i', i)
        f.text = sep().join(ids)
        if i != '1' and all(k in key for k in ids):
            tris += [key[k] for k in ids]
    meshes.append('M 1 ' + ' '.join(map(str, tris)))
ET.ElementTree(root).write(sys.argv[1], encoding='utf-8', xml_declaration=True)
print('\n'.join(out + meshes))
)PY";

// What the script printed, in the order in which the reader must deliver it.
struct TExpected {
    std::vector<TFloat3d> points; // north, east, height
    // Mesh type and 1-based positions in points, which are also the vertex ids expected after
    // loading.
    std::vector<std::pair<int32_t, std::vector<int32_t>>> meshes;
};

// Picks the lines by their first word and passes over any others. The script prints numbers with
// repr, which gives enough digits to read back the same double, so the coordinates can be compared
// for equality.
TExpected parseExpected(const std::string& Atext) {
    TExpected expected;
    std::istringstream in(Atext);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "V") {
            TFloat3d p{};
            fields >> p.x >> p.y >> p.z;
            expected.points.push_back(p);
        } else if (kind == "M") {
            int32_t type = 0, id = 0;
            fields >> type;
            std::vector<int32_t> ids;
            // The extraction fails at the end of the line and so ends the list; a mesh line
            // without ids gives an empty one.
            while (fields >> id)
                ids.push_back(id);
            expected.meshes.emplace_back(type, ids);
        }
    }
    return expected;
}

// The parameters are the random seed of the script and the Axy flag for loading.
class LandXMLFromPython : public ::testing::TestWithParam<std::tuple<uint32_t, bool>> {};

TEST_P(LandXMLFromPython, PointsBoundariesAndFacesAsWritten) {
    const auto [seed, xy] = GetParam();
    test::TTempDir dir;
    const std::string file = dir.file("surfaces.xml");
    // One call does both: it writes the file and returns the expected contents. The seed makes a
    // failing run repeatable.
    const TExpected expected = parseExpected(test::runPython(LANDXML_WRITER, {file, std::to_string(seed)}));
    // The first surface has one boundary of 3 points, the second two of 3 and 4, and each
    // definition has five points: 20 in all. If the script failed and printed nothing, the test
    // stops here.
    ASSERT_EQ(expected.points.size(), 3u + 3u + 4u + 5u + 5u);

    std::unique_ptr<TDBDGM> dgm;
    ASSERT_EQ(TDBDGM::load(file, true, dgm, xy), 0);
    ASSERT_EQ(dgm->vertices().maxind(), static_cast<int32_t>(expected.points.size()));
    // Loaded points are numbered from 1 in reading order, so id belongs to the entry id - 1.
    for (int32_t id = 1; id <= dgm->vertices().maxind(); ++id) {
        TFloat3d p{};
        ASSERT_TRUE(dgm->vertices().getVertexId(id, p));
        const TFloat3d& e = expected.points[id - 1];
        // Northing comes first in the file: with Axy it is taken as x.
        EXPECT_EQ(p.x, xy ? e.x : e.y) << id;
        EXPECT_EQ(p.y, xy ? e.y : e.x) << id;
        EXPECT_EQ(p.z, e.z) << id;
    }
    // Three boundaries and two triangle meshes, with the boundaries of a surface ahead of its
    // triangles.
    ASSERT_EQ(dgm->getMeshCount(), static_cast<int32_t>(expected.meshes.size()));
    for (int32_t m = 1; m <= dgm->getMeshCount(); ++m) {
        const TDBDGMMesh* mesh = dgm->getMesh(m);
        std::vector<int32_t> ids;
        for (int32_t i = 1; i <= mesh->maxind(); ++i)
            ids.push_back(mesh->getItemData(i));
        // The script prints plain numbers, so this also holds the type of a boundary mesh to 2 and
        // that of a triangle mesh to 1.
        EXPECT_EQ(mesh->m_type, expected.meshes[m - 1].first) << m;
        EXPECT_EQ(ids, expected.meshes[m - 1].second) << m;
    }

    // Without boundaries only the points and faces of the definitions are read.
    std::unique_ptr<TDBDGM> plain;
    ASSERT_EQ(TDBDGM::load(file, false, plain, xy), 0);
    // Five points from each of the two surfaces; the second point with id 2 counts as well.
    EXPECT_EQ(plain->vertices().maxind(), 10);
    ASSERT_EQ(plain->getMeshCount(), 2);
    // Of the five faces one is invisible and one names the missing point 99, which leaves three
    // faces with 9 ids.
    EXPECT_EQ(plain->getMesh(1)->maxind(), 9); // (1 2 3), (2 4 3), (4 2 1)
    TFloat3d first{};
    ASSERT_TRUE(plain->vertices().getVertexId(1, first));
    // The expected list starts with the three boundary points of the first surface, so entry 3 is
    // the first point of its definition. The height is compared because it does not depend on the
    // axis order.
    EXPECT_EQ(first.z, expected.points[3].z);
}

// Two seeds with both axis orders make four runs.
INSTANTIATE_TEST_SUITE_P(SeedsAndAxes, LandXMLFromPython,
                         ::testing::Combine(::testing::Values(3u, 11u), ::testing::Bool()));

TEST(LandXMLRead, DamagedDocumentsAndMissingParts) {
    test::TTempDir dir;
    // Text that is not a complete document must give 10 and an empty model. A well-formed document
    // gives 0, whatever it lacks.
    const struct {
        const char* content;
        int32_t result;
        int32_t vertices;
        int32_t meshes;
    } cases[] = {
        {"", 10, 0, 0},
        {"<LandXML><Surfaces><Surface>", 10, 0, 0},
        {"not xml at all", 10, 0, 0},
        {"<LandXML/>", 0, 0, 0},
        {"<LandXML><Surfaces><Surface name='a'/></Surfaces></LandXML>", 0, 0, 0},
        // A surface whose faces come without points keeps an empty triangle mesh.
        {"<LandXML><Surfaces><Surface><Definition><Faces><F>1 2 "
         "3</F></Faces></Definition></Surface></Surfaces>"
         "</LandXML>",
         0, 0, 1},
        // Short point texts read the missing numbers as 0; unparsable ones as 0 too.
        {"<LandXML><Surfaces><Surface><Definition><Pnts><P id='1'>5</P><P id='2'>x y "
         "z</P></Pnts></Definition>"
         "</Surface></Surfaces></LandXML>",
         0, 2, 0},
    };
    for (const auto& c : cases) {
        const std::string file = dir.write("case.landxml", c.content);
        std::unique_ptr<TDBDGM> dgm;
        EXPECT_EQ(TDBDGM::load(file, true, dgm, false), c.result) << c.content;
        // Failing cases must hand out a model too, and it must already carry the file name.
        ASSERT_NE(dgm, nullptr);
        EXPECT_EQ(dgm->m_name, file);
        EXPECT_EQ(dgm->vertices().maxind(), c.vertices) << c.content;
        EXPECT_EQ(dgm->getMeshCount(), c.meshes) << c.content;
    }
}

// A model of Acount points in a row with a fan of triangles, a boundary and a point that
// ids in no order.
std::unique_ptr<TDBDGM> sampleModel(const std::string& Aname, int32_t Acount) {
    auto dgm = std::make_unique<TDBDGM>(Aname);
    // The points 1, 2 and 3 get the ids 8, 15 and 22, and point 143 wraps round to 2. As 7 and
    // 1000 have no common factor, no id repeats up to 1000 points. Ids thus differ from positions,
    // which shows up any mix-up of the two.
    for (int32_t i = 1; i <= Acount; ++i)
        dgm->vertices().add(i * 7 % 1000 + 1, 3500000.125 + i * 1.0005, 5700000.5 - i * 0.25, 101.0 / i);
    auto triangles = TDBDGM::createMesh(DGM_MESH_TRIANGLES);
    // A fan around the first point: 12 points give i from 2 to 11 and so 10 triangles. The ids are
    // fetched from the vertices because a mesh refers to ids, not to positions.
    for (int32_t i = 2; i < Acount; ++i)
        triangles->add(dgm->vertices().getItemData(1)->id, dgm->vertices().getItemData(i)->id,
                       dgm->vertices().getItemData(i + 1)->id);
    triangles->add(5); // an incomplete triple is not written
    dgm->meshs().add(triangles.release());
    auto boundary = TDBDGM::createMesh(DGM_MESH_BOUNDARY);
    // The writer passes over boundary meshes, so these ids need not belong to points of the model.
    boundary->add(1, 2);
    dgm->meshs().add(boundary.release());
    return dgm;
}

// The parameters are the Axy flag and the decimal separator in force while writing.
class LandXMLWrite : public ::testing::TestWithParam<std::tuple<bool, char>> {};

TEST_P(LandXMLWrite, SchemaValidAndReadsBackWithTheSameTriangles) {
    const auto [xy, separator] = GetParam();
    test::TTempDir dir;
    const std::string schema = std::string(VX_FIXTURES_DIR) + "/landxml/landxml-written.xsd";
    TDBObjectBase dgms;
    // The characters in the name have a meaning in XML, so the file is only well-formed if the
    // writer escapes them.
    dgms.add(sampleModel("first & <one>", 12).release());
    dgms.add(sampleModel("second", 5).release());
    // A model without points and meshes must still give a valid surface.
    dgms.add(new TDBDGM("empty"));
    const std::string file = dir.file("out.xml");
    const char saved = getDecimalSeparator();
    setDecimalSeparator(separator);
    const int32_t written = TDBDGM::writeLandXML(file, dgms, xy);
    // Taken before the old separator is set again, to see whether the writer left the caller's one
    // in place. The assertions follow only after the restoring, so a failure cannot carry a comma
    // into other tests.
    const char after = getDecimalSeparator();
    setDecimalSeparator(saved);
    ASSERT_EQ(written, 0);
    EXPECT_EQ(after, separator);

    int exitCode = -1;
    // The schema is a local file and --nonet forbids fetching anything. With --noout the document
    // is not echoed, so the report holds just the messages of xmllint.
    const std::string report =
        test::runCommand("xmllint --noout --nonet --schema " + test::shellQuote(schema) + " " +
                             test::shellQuote(file) + " 2>&1",
                         &exitCode);
    EXPECT_EQ(exitCode, 0) << report;

    TXMLFile xml;
    ASSERT_TRUE(xml.load(file, DECODING_UTF8, 0));
    const TXMLTag* root = xml.getRoot();
    // regex_match needs the whole text to fit, so an hour without its leading zero would fail.
    EXPECT_TRUE(std::regex_match(root->getParam("time"), std::regex(R"(\d\d:\d\d:\d\d)")));
    EXPECT_TRUE(std::regex_match(root->getParam("date"), std::regex(R"(\d{4}-\d\d-\d\d)")));
    EXPECT_EQ(root->getChildCount("Surfaces"), 3);

    // Read back each surface: the same points to 3 decimals, the same triangles.
    std::unique_ptr<TDBDGM> back;
    ASSERT_EQ(TDBDGM::load(file, false, back, xy), 0);
    // Reading numbers the points of all surfaces in one sequence, while each model counts from 1.
    // The offset is 0 for the first surface and 12 for the second.
    int32_t offset = 0;
    for (int32_t s = 1; s <= 2; ++s) {
        const auto* original = static_cast<const TDBDGM*>(dgms.getObject(s));
        const TDBDGMVertices& vertices = original->vertices();
        for (int32_t i = 1; i <= vertices.maxind(); ++i) {
            TFloat3d p{};
            ASSERT_TRUE(back->vertices().getVertexId(offset + i, p));
            // Half a unit of the third decimal is the most that rounding may change; the small
            // addition allows for floating-point error in the comparison.
            EXPECT_TRUE(p.isEqual(*vertices.getItemVertex(i), 0.0005 + 1e-9)) << s << ' ' << i;
        }
        const TDBDGMMesh* triangles = original->getMesh(1);
        // Boundaries are not written and each surface has one "Faces" element, so mesh s belongs
        // to surface s.
        const TDBDGMMesh* read = back->getMesh(s);
        // The first model holds 10 triangles and one loose id: 31 / 3 * 3 gives the 30 ids that
        // must come back.
        ASSERT_EQ(read->maxind(), triangles->maxind() / 3 * 3);
        for (int32_t i = 1; i <= read->maxind(); ++i) {
            TFloat3d want{};
            TFloat3d got{};
            // The ids of the two models differ, so the corners are compared by position.
            ASSERT_TRUE(vertices.getVertexId(triangles->getItemData(i), want));
            ASSERT_TRUE(back->vertices().getVertexId(read->getItemData(i), got));
            EXPECT_TRUE(got.isEqual(want, 0.0005 + 1e-9));
        }
        offset += vertices.maxind();
    }
    EXPECT_EQ(back->getMesh(3)->maxind(), 0); // the empty model's "Faces"
}

INSTANTIATE_TEST_SUITE_P(AxesAndSeparators, LandXMLWrite,
                         ::testing::Combine(::testing::Bool(), ::testing::Values('.', ',')));

TEST(LandXMLWrite, OrderOfCoordinatesAndNumberTexts) {
    TDBDGM dgm("m");
    // The four numbers are the id, x, y and height. No file is involved: the tag is filled and
    // examined directly.
    dgm.vertices().add(4, 1234.5, 6789.125, 10);
    TXMLTag root("LandXML");
    dgm.writeLandXML(root, false);
    const TXMLTag* p = root.findChild("Surfaces")
                           ->findChild("Surface")
                           ->findChild("Definition")
                           ->findChild("Pnts")
                           ->findChild("P");
    ASSERT_NE(p, nullptr);
    // y comes first without Axy, and trailing zeros are dropped: "1234.5" and "10" rather than
    // three decimals each time.
    EXPECT_EQ(p->m_plaintext, "6789.125 1234.5 10");
    EXPECT_EQ(p->getParam("id"), "4");
    TXMLTag other("LandXML");
    dgm.writeLandXML(other, true);
    EXPECT_EQ(other.findChild("Surfaces")
                  ->findChild("Surface")
                  ->findChild("Definition")
                  ->findChild("Pnts")
                  ->findChild("P")
                  ->m_plaintext,
              "1234.5 6789.125 10");
}

TEST(LandXMLWrite, FailuresAreReportedAndKeepTheOldFile) {
    test::TTempDir dir;
    TDBObjectBase dgms;
    // 400 points need far more than the 2048 bytes allowed below, so the write is bound to hit the
    // limit.
    dgms.add(sampleModel("big", 400).release());
    EXPECT_NE(TDBDGM::writeLandXML(dir.file("missing/folder/out.xml"), dgms, true), 0);

    const std::string file = dir.write("kept.xml", "old content");
    // The limited write runs in a child process, which leaves the limit out of this one, and its
    // result code comes back as text.
    const test::TChildResult child = test::runWithFileSizeLimit(
        2048, [&] { return std::to_string(TDBDGM::writeLandXML(file, dgms, true)); });
    // The child must get through the call and report the failure itself, not end because of the
    // limit.
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_NE(child.output, "0");
    // An empty output would also differ from "0", so it is ruled out separately.
    EXPECT_FALSE(child.output.empty());
    // A write that breaks off must not cost the user the file that was there before.
    EXPECT_EQ(test::readFile(file), "old content");
}

} // namespace
} // namespace vx
