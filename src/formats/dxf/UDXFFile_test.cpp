/*
 * Checks the DXF writer both by exact bytes and groups read back from the file and by whole
 * drawings opened in ezdxf and GDAL. Tests write into a temporary folder and close the drawing
 * before reading it, since closing completes the file. Handles are hexadecimal numbers counting up
 * from 1000 in the order they are taken, so adding or moving a writer call shifts the handles
 * expected after it. Failure cases capture the application log and look at its lines as well as at
 * the file.
 */
#include "formats/dxf/UDXFFile.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ExportTestTransformers.h"
#include "FaultInjection.h"
#include "RecordingProcessLog.h"
#include "StartedProgram.h"
#include "TestSupport.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrNumbers.h"
#include "core/UTextOutput.h"
#include "core/UoglMetadataInterface.h"
#include "engine/UApplicationStartup.h"
#include "formats/dxf/UDXFFileOutlineHelper.h"
#include "formats/dxf/UDXFObjectBlocks.h"
#include "formats/dxf/UDXFPat.h"
#include "geodesy/transform/UTransformer.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutline3d.h"
#include "geometry/UDBOutlines.h"
#include "geometry/UDBParameters.h"
#include "geometry/UStyleParams.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"

namespace vx {
namespace {

using test::readFile;
using test::runPython;

// The writer's protected group output, opened for the byte-level cases.
class TDXFProbe : public TDXFFile {
public:
    using TDXFFile::newHandleText;
    using TDXFFile::TDXFFile;
    using TDXFFile::trackX;
    using TDXFFile::writeGroup;
    using TDXFFile::writeGroupFloat;
    using TDXFFile::writeGroupInt;
};

// Every drawing a test writes must open in ezdxf with an audit that finds nothing to
// report or repair; the check program then prints what the test compares.
const char* const AUDIT_PRELUDE = R"(import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
aud = doc.audit()
problems = [str(e.message) for e in aud.errors] + [str(e.message) for e in aud.fixes]
assert not problems, problems
msp = doc.modelspace()
def num(v):
    r = round(v, 6)
    return str(int(r)) if r == int(r) else ('%.6f' % r).rstrip('0')
def pt(p):
    return '(' + ','.join(num(c) for c in p) + ')'
)";

// Gives each test its own folder, a started program and the registered resources, along with the
// two readers that judge a finished file.
class DXFFileTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without the
    // resources its drawings are given.
    void SetUp() override {
        int32_t error = 0;
        ASSERT_GT(getResourceManager()->addWithError(VX_VIREO_RES, 0, error, true, true, 0, -1), 0) << error;
    }
    // The path arrives as sys.argv[1], and the printed text is the result. The prelude's num
    // rounds to six decimals and drops trailing zeros, so 4.0 prints as 4 and 0.5 as 0.5; expected
    // texts must follow that form.
    std::string check(const std::string& Apath, const std::string& Aprogram) {
        return runPython(std::string(AUDIT_PRELUDE) + Aprogram, {Apath});
    }
    // Features per layer and geometry as GDAL's DXF driver reads them.
    std::string ogrLayers(const std::string& Apath) {
        // Gives a sorted line such as "lines:LINESTRING=2 mesh:POLYHEDRALSURFACE=1"; a feature
        // without geometry counts as NONE.
        return runPython(R"(import sys
from osgeo import ogr
ds = ogr.Open(sys.argv[1])
assert ds is not None
counts = {}
for f in ds.GetLayer(0):
    g = f.GetGeometryRef()
    key = f.GetField('Layer') + ':' + (g.GetGeometryName() if g else 'NONE')
    counts[key] = counts.get(key, 0) + 1
print(' '.join('%s=%d' % kv for kv in sorted(counts.items())))
)",
                         {Apath});
    }
    // Reads the section texts from the source tree, so the frame test also proves that the
    // resources deliver them unchanged.
    static std::string packed(const std::string& Aname) {
        return readFile(std::string(VX_SOURCE_DIR) + "/data/dxf/" + Aname);
    }

    // Must stay declared before m_program, which takes it in its initializer; members are built in
    // declaration order.
    test::TTempDir m_dir;
    test::TStartedProgram m_program{m_dir};
};

// Runs counterclockwise from the lower left corner. With Aclosed the first corner is repeated as a
// fifth point, and that repetition is what makes the outline closed.
void fillSquare(TDBOutline2d& outline, double Ax, double Ay, double Asize, bool Aclosed) {
    outline.add(Ax, Ay, 0);
    outline.add(Ax + Asize, Ay, 0);
    outline.add(Ax + Asize, Ay + Asize, 0);
    outline.add(Ax, Ay + Asize, 0);
    if (Aclosed)
        outline.add(Ax, Ay, 0);
}

// --- byte-level rules ---------------------------------------------------------------------

TEST_F(DXFFileTest, NewFileFrameAndEnd) {
    const std::string path = m_dir.file("frame.dxf");
    {
        // Neither makeDefault nor an entity call is made, so whatever stands in the file comes
        // from opening and closing alone: the header section, the objects section and the end
        // mark.
        TDXFFile dxf(path, false, *getResourceManager());
        EXPECT_EQ(dxf.close(), 0);
    }
    const std::string text = readFile(path);
    const std::string head =
        "  0\r\nSECTION\r\n  2\r\nHEADER\r\n" + packed("dxf_header.dxf") + "  0\r\nENDSEC\r\n";
    const std::string tail = "  0\r\nSECTION\r\n  2\r\nOBJECTS\r\n" + packed("dxf_objects.dxf") +
                             "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    EXPECT_EQ(text, head + tail);
}

TEST_F(DXFFileTest, GroupCodesNumbersAndHandles) {
    const std::string path = m_dir.file("groups.dxf");
    {
        auto out = std::make_unique<TTextOutputFile>(path, DECODING_CODEPAGE, false, false);
        TDXFProbe dxf(std::move(out), false, *getResourceManager());
        dxf.sectionEnter(DXF_SECTION_ENTITIES);
        // Each call takes the next number, so these two calls use up 1000 and 1001.
        EXPECT_EQ(dxf.newHandleText(), "1000");
        EXPECT_EQ(dxf.newHandleText(), "1001");
        dxf.writeGroup(0, "A");
        dxf.writeGroup(5, "B");
        dxf.writeGroupInt(330, -7);
        dxf.writeGroupFloat(10, 2.5);
        dxf.writeGroup(1001, "ACAD");
        dxf.close();
        const std::string text = readFile(path);
        // Codes are right-aligned to three places, so 0 and 10 get padding while 1001 simply runs
        // wider.
        EXPECT_NE(text.find("  0\r\nA\r\n  5\r\nB\r\n330\r\n-7\r\n 10\r\n2.5\r\n1001\r\nACAD\r\n"),
                  std::string::npos);
    }
    struct Case {
        double value;
        const char* text;
    };
    // At most eight decimals are written and trailing zeros are dropped. The two huge values are
    // still finite doubles, yet they already come out as words instead of digits.
    const Case cases[] = {{1, "1"},
                          {0.125, "0.125"},
                          {1.0 / 3, "0.33333333"},
                          {-2, "-2"},
                          {0, "0"},
                          {1.75e308, "sup"},
                          {-1.75e308, "inf"},
                          {1234567.891, "1234567.891"},
                          {-0.00000001, "-0.00000001"}};
    // The separator is program-wide, but a drawing must contain a point whatever it is set to. The
    // loop ends on the comma, so the point has to be set again afterwards or later tests would run
    // with the comma.
    for (const char sep : {'.', ','}) {
        setDecimalSeparator(sep);
        for (const Case& c : cases)
            EXPECT_EQ(TDXFFile::floatText(c.value), c.text) << c.value << " with '" << sep << "'";
    }
    setDecimalSeparator('.');
}

TEST_F(DXFFileTest, NamesTextsAndColours) {
    struct NameCase {
        const char* in;
        const char* cleared;
    };
    // Outer blanks are trimmed and inner ones become underscores. A backslash turns into a point,
    // unlike the other forbidden characters, and the two-byte acute sign gives a single
    // underscore, which shows that characters are replaced and not bytes.
    const NameCase names[] = {{"A/B c", "A_B_c"},
                              {"  x  ", "x"},
                              {"a<b>c?d", "a_b_c_d"},
                              {"p\\q", "p.q"},
                              {"k:l;m*n|o,p=q`r", "k_l_m_n_o_p_q_r"},
                              {"{a}'\"", "_a___"},
                              {"acute\xC2\xB4", "acute_"}};
    for (const NameCase& c : names)
        EXPECT_EQ(TDXFFile::clearName(c.in), c.cleared) << c.in;
    // The literal is split before the e because a hex escape takes in every hex digit that
    // follows; unsplit, \x9F would swallow the letter.
    EXPECT_EQ(TDXFFile::encodeText("Stra\xC3\x9F"
                                   "e",
                                   false),
              "Stra\\U+00DFe");
    // The flag decides whether slash and backslash are replaced; with false the slash below stays
    // as it is.
    EXPECT_EQ(TDXFFile::encodeText("a/b\\c", true), "a_b_c");
    EXPECT_EQ(TDXFFile::encodeText("a/b", false), "a/b");
    EXPECT_EQ(TDXFFile::encodeText("\xE2\x82\xAC", false), "\\U+20AC");
    EXPECT_EQ(TDXFFile::layerText("Stra\xC3\x9F"
                                  "e"),
              "Stra\xC3\x9F"
              "e");
    // Unlike encodeText, layerText writes no escape: the sharp s above is kept, while the euro
    // sign here becomes one underscore and the slash another.
    EXPECT_EQ(TDXFFile::layerText("a\xE2\x82\xAC"
                                  "b/c"),
              "a_b_c");

    struct PathCase {
        const char* path;
        int32_t depth;
        const char* layer;
    };
    // The depth is the number of levels kept above the last one: for a.b.c.d, 0 gives d and 1
    // gives c.d. A depth beyond the path gives the whole path, and -1 gives an empty name.
    const PathCase paths[] = {{"a.b.c.d", 1, "c.d"}, {"a.b.c.d", 0, "d"}, {"a.b.c", 5, "a.b.c"},
                              {"a.b.c", 2, "a.b.c"}, {"a.b.c", -1, ""},   {"plain", 0, "plain"}};
    for (const PathCase& c : paths)
        EXPECT_EQ(TDXFFile::makeLayerName(c.path, c.depth), c.layer) << c.path << " " << c.depth;

    // Colours are held with red in the low byte, and colorValue swaps red and blue for the file:
    // (1, 2, 3) is held as 0x030201 and comes out as 0x010203.
    EXPECT_EQ(TDXFFile::colorValue(TDXFFile::makeColor(255, 0, 0)), 0xFF0000);
    EXPECT_EQ(TDXFFile::colorValue(TDXFFile::makeColor(1, 2, 3)), 0x010203);
    EXPECT_EQ(TDXFFile::colorValue(0x7F000001), 0x7F010000); // the top byte stays
    EXPECT_EQ(TDXFFile::lineTypeName(3), "ZV_STRICHPUNKT");
    EXPECT_EQ(TDXFFile::lineTypeName(0), "Continuous");
    // An index without a line type of its own falls back to Continuous, just as 0 does.
    EXPECT_EQ(TDXFFile::lineTypeName(7), "Continuous");

    const std::string path = m_dir.file("layer.dxf");
    {
        TDXFFile dxf(path, false, *getResourceManager());
        // A name of blanks alone falls back to layer "0".
        dxf.setLayer("  ");
        EXPECT_EQ(dxf.layer(), "0");
        dxf.makeDefault();
        dxf.setLayer("Stra\xC3\x9F"
                     "e");
        dxf.line(0, 0, 1, 1, -1, -1);
        EXPECT_EQ(dxf.close(), 0);
    }
    // Layer names keep the characters of the file's code page as its bytes: a backslash
    // escape would make the name invalid.
    EXPECT_NE(readFile(path).find("  8\r\nStra\xDF"
                                  "e\r\n"),
              std::string::npos);
    // The name is compared as the hex of its UTF-8 bytes, so the encoding of Python's output plays
    // no part. ezdxf has turned the single byte DF back into c39f.
    EXPECT_EQ(check(path, "print(msp[0].dxf.layer.encode('utf-8').hex())\n"), "53747261c39f65\n");
}

TEST_F(DXFFileTest, PassThroughBitsAndExtentTracking) {
    TDXFFile dxf(m_dir.file("ks.dxf"), true, *getResourceManager());
    // The zero is added first and the sum is then scaled: x = (1 + 100) * 2 = 202, y = (2 + 200) *
    // 2 = 404, z = (3 + 300) * 2 = 606.
    dxf.setDXF(makeFloat3d(100, 200, 300), makeFloat3d(2, 2, 2));
    struct Case {
        bool x, y, z;
        TFloat3d expected;
    };
    // A true flag lets its axis through with neither zero nor scale, independently of the others:
    // in the last case only y keeps its input value, 2.
    const Case cases[] = {{false, false, false, makeFloat3d(202, 404, 606)},
                          {true, true, true, makeFloat3d(1, 2, 3)},
                          {false, true, false, makeFloat3d(202, 2, 606)}};
    for (const Case& c : cases) {
        dxf.setDXFKS(c.x, c.y, c.z);
        TFloat3d p;
        EXPECT_TRUE(dxf.exportPoint3d(1, 2, 3, p));
        EXPECT_DOUBLE_EQ(p.x, c.expected.x);
        EXPECT_DOUBLE_EQ(p.y, c.expected.y);
        EXPECT_DOUBLE_EQ(p.z, c.expected.z);
    }
    // Passing the axes through makes the extents below equal the coordinates given to line(), in
    // spite of the zero and scale set above.
    dxf.setDXFKS(true);
    dxf.makeDefault();
    dxf.line(1, 2, 5, -3, -1, -1);
    // The block has to be declared in the tables first, since blockEnter refuses an undeclared
    // name.
    dxf.tablesBlock("B");
    ASSERT_TRUE(dxf.blockEnter("B"));
    dxf.line(-100, -100, 100, 100, -1, -1); // inside a block: not tracked
    dxf.blockEnd();
    // The drawing is in 3-D mode, but a line given without heights marks only x and y as defined.
    EXPECT_EQ(dxf.minmaxDefined(), DXF_AXIS_X | DXF_AXIS_Y);
    EXPECT_DOUBLE_EQ(dxf.min().x, 1);
    EXPECT_DOUBLE_EQ(dxf.max().x, 5);
    EXPECT_DOUBLE_EQ(dxf.min().y, -3);
    EXPECT_DOUBLE_EQ(dxf.max().y, 2);
    // Each side moves out by 1: the smallest x goes from 1 to 0 and the largest y from 2 to 3.
    dxf.exflate(1);
    EXPECT_DOUBLE_EQ(dxf.min().x, 0);
    EXPECT_DOUBLE_EQ(dxf.max().y, 3);
    // Switches tracking off for x only. The reset after it drops the old extents, so the last line
    // can define y alone; z stays undefined because the line has no heights.
    dxf.setDXFMinMax(false, true, true);
    dxf.setMinMaxZero();
    dxf.line(7, 8, 9, 10, -1, -1);
    EXPECT_EQ(dxf.minmaxDefined(), DXF_AXIS_Y);
}

// The groups of a written file from its ENTITIES section on, one "code value" text per
// group, codes without their padding.
std::vector<std::string> entityGroups(const std::string& Atext) {
    std::vector<std::string> lines;
    size_t start = Atext.find("ENTITIES\r\n");
    // Skips the ten characters of the section name and its line end, which leaves the scan on a
    // code line. Without an ENTITIES section the whole text is read from its start.
    start = start == std::string::npos ? 0 : start + 10;
    for (size_t end; (end = Atext.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(Atext.substr(start, end - start));
    std::vector<std::string> groups;
    // Lines pair up as code and value, so one missing or extra line would shift every group after
    // it. An empty value still makes a group, the code followed by a blank.
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
        const size_t digits = lines[i].find_first_not_of(' ');
        groups.push_back(lines[i].substr(digits) + " " + lines[i + 1]);
        // Stopping at the end of the section keeps records of later sections out of the counts the
        // tests make.
        if (groups.back() == "0 ENDSEC")
            break;
    }
    return groups;
}

// Whether Agroups holds Aexpected as one unbroken run.
bool holdsRun(const std::vector<std::string>& Agroups, const std::vector<std::string>& Aexpected) {
    // Since the run must be unbroken, an extra, missing or reordered group inside it fails the
    // test; groups before and after it do not matter.
    return std::search(Agroups.begin(), Agroups.end(), Aexpected.begin(), Aexpected.end()) != Agroups.end();
}

TEST_F(DXFFileTest, EntityRecordsGroupByGroup) {
    const std::string path = m_dir.file("records.dxf");
    {
        TDXFFile dxf(path, true, *getResourceManager());
        dxf.makeDefault();
        TDBOutline2d closed;
        fillSquare(closed, 0, 0, 1, true);
        // Takes handle 1001, because makeDefault has used 1000 for layer "0". The mesh then takes
        // 1002 for its polyline, 1003 to 1005 for the vertices, 1006 for the face and 1007 for the
        // end record.
        dxf.polyLine(closed, 24, -1, -1);
        TBBox3d box;
        box.init(0, 0, 0, 1, 1, 1);
        dxf.meshEnter(box, 3, 1);
        dxf.meshVertex(makeFloat3d(0, 0, 0));
        dxf.meshVertex(makeFloat3d(1, 0, 0));
        dxf.meshVertex(makeFloat3d(0, 1, 0));
        dxf.meshTriangle(1, 2, 3);
        dxf.meshEnd();
        // Scale 10 holds for the circle and the text only; it is set back to 1 before the hatch.
        dxf.setDXF(makeFloat3d(0, 0, 0), makeFloat3d(10, 10, 10));
        dxf.circle(makeFloat2d(1, 1), 2, 0, -1);
        dxf.text(0, 0, "a/b", 7, 9, 0, 5);
        dxf.setDXF(makeFloat3d(0, 0, 0), makeFloat3d(1, 1, 1));
        TDBOutline2d square;
        fillSquare(square, 0, 0, 1, true);
        dxf.hatch(square, 0, -1, 1);
        // Style 0 means different things in the two hatch overloads: as a plain number it gives a
        // solid fill, in TStyleFillParams it gives no fill. The count of one HATCH record below
        // depends on this.
        TStyleFillParams none;
        none.m_style = 0;
        dxf.hatch(square, none); // style 0 fills nothing
        dxf.close();
    }
    const std::vector<std::string> groups = entityGroups(readFile(path));
    // The square was filled with five points but is written with four: the repeated one is dropped
    // and becomes the closed bit, 129 = 128 + 1.
    EXPECT_TRUE(holdsRun(groups, {"0 LWPOLYLINE", "5 1001", "330 F", "100 AcDbEntity", "8 0",
                                  "100 AcDbPolyline", "90 4", "70 129", "43 0.001", "10 0", "20 0"}));
    // Groups 71 and 72 carry the vertex and face counts passed to meshEnter, written before the
    // vertices themselves, so the caller has to know both in advance. The first vertex names the
    // polyline, 1002, as its owner.
    EXPECT_TRUE(holdsRun(groups, {"0 POLYLINE", "5 1002",    "330 F", "100 AcDbEntity",
                                  "67 0",       "410 Model", "8 0",   "100 AcDbPolyFaceMesh",
                                  "66 1",       "10 0",      "20 0",  "30 0",
                                  "70 64",      "40 0",      "41 0",  "210 0",
                                  "220 0",      "230 1",     "71 3",  "72 1",
                                  "73 0",       "74 0",      "75 0",  "0 VERTEX",
                                  "5 1003",     "330 1002"}));
    // 192 = 128 + 64 marks a corner point of the mesh, while the face record below has 128 alone.
    // Three corners therefore give exactly three.
    EXPECT_EQ(std::count(groups.begin(), groups.end(), "70 192"), 3);
    EXPECT_TRUE(holdsRun(
        groups, {"70 128", "50 0", "71 1", "72 2", "73 3", "74 3", "0 SEQEND", "5 1007", "330 1002"}));
    // The radius stays in the caller's units whatever the export scale.
    EXPECT_TRUE(holdsRun(groups, {"100 AcDbCircle", "10 10", "20 10", "40 2"}));
    // Colour 5 has its value in the red byte, so swapping red and blue gives 0x050000, which is
    // 327680.
    EXPECT_TRUE(holdsRun(groups, {"420 327680", "100 AcDbText"}));
    // Alignment 7 becomes centre (72 is 1) and middle (73 is 2), and the slash in the text becomes
    // an underscore.
    EXPECT_TRUE(holdsRun(groups, {"1 a_b", "7 Standard", "72 1", "100 AcDbText", "73 2"}));
    EXPECT_TRUE(holdsRun(groups, {"2 SOLID", "70 1", "71 0", "91 1", "92 3", "72 0", "73 1", "93 4"}));
    EXPECT_TRUE(holdsRun(groups, {"97 0", "75 0", "76 1", "98 1", "10 0", "20 0", "30 0", "1001 ACAD"}));
    EXPECT_EQ(std::count(groups.begin(), groups.end(), "0 HATCH"), 1);
    // The mesh's four vertex and face records; the unturned text writes no angle.
    EXPECT_EQ(std::count(groups.begin(), groups.end(), "50 0"), 4);
}

TEST_F(DXFFileTest, HelperSectorsMarkersAndTextExtents) {
    const std::string path = m_dir.file("helper.dxf");
    {
        TDXFFile dxf(path, false, *getResourceManager());
        dxf.makeDefault();
        // The helper belongs to the drawing and is returned by reference, so its calls and direct
        // calls on dxf write to the same file and share the handle count.
        TDXFFileOutlineHelper& helper = dxf.polyhelper();
        helper.polyLineEnter2d(0, -1, -1);
        helper.polyLinePoint(makeFloat2d(0, 0));
        helper.polyLinePoint(makeFloat2d(1, 0));
        helper.polyLinePoint(makeFloat2d(1, 1));
        // Lies 1e-9 from the first point, inside the helper's tolerance of 1e-8, so ending with
        // close adds no further point.
        helper.polyLinePoint(makeFloat2d(1e-9, 0));
        EXPECT_EQ(helper.polyLineEnd(true), 0x1001); // 1000 is the layer "0"
        EXPECT_EQ(helper.outline()->count(), 4);     // closed within 1e-8 already
        // A second end without a new enter writes the same outline again. Its hatch takes handle
        // 1002 and its polyline 1003, which is why the rectangle below gets 1004.
        helper.polyLineEnd(true, 5, -1, 1000);       // the hatch goes first
        EXPECT_EQ(helper.rectangle(10, 10, 12, 13), 0x1004);
        dxf.setLayer("sectors");
        // Both sectors must come out as the quarter between the given points. The script takes the
        // seventh of twelve points, which has to lie on the unit circle at 45 degrees for this one
        // and at -45 degrees for the next.
        dxf.sector(makeFloat2d(1, 0), makeFloat2d(0, 1), makeFloat2d(0, 0), 1, 0, -1);
        dxf.sector(makeFloat2d(0, -1), makeFloat2d(1, 0), makeFloat2d(0, 0), -1, 0, -1);
        // None of the three slopes may leave a mark: the expected list has no entity on this
        // layer, whereas the gradient -0.5 in the entity test gets an arrow and a text.
        dxf.setLayer("flat");
        dxf.slope(makeFloat2d(0, 0), makeFloat2d(1000, 4), 0); // gradient 0.004
        dxf.slope(makeFloat2d(0, 0), makeFloat2d(1, 12), 0);   // gradient 12
        dxf.slope(makeFloat2d(0, 0), makeFloat2d(0, 5), 0);    // vertical
        dxf.setLayer("outlines");
        TDBOutlines outlines;
        auto* first = new TDBOutline2d;
        fillSquare(*first, 20, 20, 2, true);
        outlines.add(first);
        auto* second = new TDBOutline3d;
        second->add(30, 30, 1, 0);
        second->add(31, 30, 2, 0);
        outlines.add(second);
        // The closed square is expected as a polyline followed by a solid hatch, the open 3-D
        // outline only as a line of two points. The green, 65280, applies to these three records
        // and not to the text that follows them.
        outlines.writeToDXF(helper, true, TDXFFile::makeColor(0, 255, 0));
        // Forgets the extents of everything drawn so far, so the checks below see the text alone.
        dxf.setMinMaxZero();
        dxf.text(100, 200, "abcd", 1, 5, 90, -1); // box 3 wide, 4/3 high, turned a quarter
        // A quarter turn takes an offset (dx, dy) to (-dy, dx). The box of 0 to 3 by 0 to 4/3
        // therefore reaches from 100 - 4/3 to 100 in x and from 200 to 203 in y.
        EXPECT_NEAR(dxf.min().x, 100 - 4.0 / 3, 1e-9);
        EXPECT_NEAR(dxf.max().x, 100, 1e-9);
        EXPECT_NEAR(dxf.min().y, 200, 1e-9);
        EXPECT_NEAR(dxf.max().y, 203, 1e-9);
        EXPECT_DOUBLE_EQ(dxf.getTextWidth("abcd"), 3);
        dxf.close();
    }
    EXPECT_EQ(check(path, R"(
def arc(e):
    pts = [p[:2] for p in e.get_points()]
    mid = pts[6]
    return '%.4f,%.4f' % (mid[0], mid[1]) + ' n=%d' % len(pts)
for e in msp:
    if e.dxf.layer == 'sectors' and e.dxftype() == 'LWPOLYLINE':
        print('arc', arc(e), e.closed)
    elif e.dxf.layer != 'sectors':
        print(e.dxf.layer, e.dxftype(), e.dxf.get('true_color'),
              e.dxf.pattern_name if e.dxftype() == 'HATCH' else None,
              len(e) if e.dxftype() == 'LWPOLYLINE' else '')
)"),
              "0 LWPOLYLINE None None 3\n" // the last point closed it already
              "0 HATCH None ZV_FDIAGONAL \n"
              "0 LWPOLYLINE None None 3\n"
              "0 LWPOLYLINE None None 4\n"
              "arc 0.7071,0.7071 n=12 True\n"
              "arc 0.7071,-0.7071 n=12 True\n"
              "outlines LWPOLYLINE 65280 None 4\n"
              "outlines HATCH 65280 SOLID \n"
              "outlines LWPOLYLINE 65280 None 2\n"
              "outlines TEXT None None \n");
}

TEST_F(DXFFileTest, ExporterTransformsPointsIntoTheTarget) {
    test::TWestFailingTransformer transformer;
    test::TDoublingHeights heights;
    TDXFFile dxf(m_dir.file("transform.dxf"), true, *getResourceManager());
    dxf.setTransformer(makeFloat3d(10, 20, 1), makeFloat3d(1000, 2000, 5), &transformer, &heights);
    // The settings are taken over from the drawing, so this plain exporter must give the same
    // results as the drawing does before its own zero and scale.
    TExportInterface copy;
    copy.setTransformer(dxf);
    EXPECT_EQ(copy.m_transformer, &transformer);
    EXPECT_EQ(copy.m_heighttransformer, &heights);

    // The source zero is added, the point transformed, and the target zero taken off. For x: 1 +
    // 10 = 11, transformed to 1011, less 1000 is 11. For the height: 3 + 1 = 4, doubled to 8, less
    // 5 is 3.
    const TFloat3d p = copy.transformPoint3d(1, 2, 3);
    EXPECT_DOUBLE_EQ(p.x, 11);
    EXPECT_DOUBLE_EQ(p.y, 22);
    EXPECT_DOUBLE_EQ(p.z, 3);
    EXPECT_FALSE(copy.m_transformError);

    copy.m_geographicalOutput = true;
    // The source zero is still added here, so the transformer receives (100, 200).
    const TFloat2d g = copy.transformPoint2d(90, 180);
    EXPECT_DOUBLE_EQ(g.x, 1); // longitude, no target zero taken off
    EXPECT_DOUBLE_EQ(g.y, 2);

    copy.m_geographicalOutput = false;
    // With the source zero added, x is -40, which the transformer fails on. The error flag was
    // still false after the earlier points and is set by this one.
    const TFloat2d west = copy.transformPoint2d(-50, 0);
    EXPECT_TRUE(copy.m_transformError);
    EXPECT_DOUBLE_EQ(west.x, -40 - 1000); // untransformed, less the target zero
    EXPECT_DOUBLE_EQ(west.y, 20 - 2000);

    // The drawing's pipeline runs the same transformation before its own zero and scale.
    dxf.setDXF(makeFloat3d(1, 1, 1), makeFloat3d(2, 2, 2));
    TFloat3d q;
    EXPECT_TRUE(dxf.exportPoint3d(1, 2, 3, q));
    // The transformation gives (11, 22, 3) as before; adding the drawing's zero of 1 and scaling
    // by 2 makes 24, 46 and 8.
    EXPECT_DOUBLE_EQ(q.x, 24);
    EXPECT_DOUBLE_EQ(q.y, 46);
    EXPECT_DOUBLE_EQ(q.z, 8);
}

// A point the transformer fails on is written as it came; the drawing's failures are
// reported once, when it is finished.
TEST_F(DXFFileTest, TransformFailuresAreReportedOnceWhenTheDrawingCloses) {
    test::TWestFailingTransformer transformer;
    test::TApplicationLogScope scope;
    const std::string path = m_dir.file("failing.dxf");
    TDXFFile dxf(path, true, *getResourceManager());
    dxf.setTransformer(makeFloat3d(0, 0, 0), makeFloat3d(0, 0, 0), &transformer, nullptr);
    dxf.makeDefault();
    // One of these two points fails and both of the next line do, so the drawing counts 3 failures
    // among 4 points.
    dxf.line(-5, 1, 0, 5, 1, 0, 1, 1);
    dxf.line(-6, 2, 0, -7, 2, 0, 1, 1);
    // Nothing may be logged while drawing, or a large export would fill the log with one line per
    // point.
    EXPECT_TRUE(scope.log.lines.empty());
    EXPECT_EQ(dxf.close(), 0);
    ASSERT_EQ(scope.log.lines.size(), 1u);
    EXPECT_EQ(scope.log.lines[0].first, PROCESSLOG_WARNING);
    // The warning carries the number of failures, the number of points and the first point that
    // failed, (-5, 1, 0).
    EXPECT_EQ(scope.log.lines[0].second, resourceText("IDS_geo_delegate_failed", {"3", "4", "-5", "1", "0"}));
    // A second close must neither repeat the warning nor log another line.
    dxf.close();
    EXPECT_EQ(scope.log.lines.size(), 1u);
    EXPECT_EQ(check(path, "print(sorted((e.dxf.start.x, e.dxf.end.x) for e in msp.query('LINE')))\n"),
              "[(-6.0, -7.0), (-5.0, 1005.0)]\n");
}

TEST_F(DXFFileTest, ContentFromFileGetsNewHandlesOwnersAndParameters) {
    // The first text uses bare line feeds and the second CRLF, so both line endings are covered.
    // The handles 77 and 78 and the owner 1F must not reach the drawing, where they could clash
    // with its own.
    const std::string fragment =
        m_dir.write("fragment.dxf", "  0\nTEXT\n  5\n77\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n"
                                    " 10\n1\n 20\n2\n 40\n1\n  1\n%%%name%%% at 100\n"
                                    "100\nAcDbText\n"
                                    "  0\r\nTEXT\r\n  5\r\n78\r\n330\r\n1F\r\n100\r\nAcDbEntity\r\n"
                                    "  8\r\n0\r\n100\r\nAcDbText\r\n 10\r\n3\r\n 20\r\n4\r\n"
                                    " 40\r\n1\r\n  1\r\n\r\n100\r\nAcDbText\r\n");
    TDBParameters parameters;
    parameters.addSetParameterText("name",
                                   "Stra\xC3\x9F"
                                   "e",
                                   0, true, true, 0);
    const std::string path = m_dir.file("content.dxf");
    {
        test::TApplicationLogScope scope;
        TDXFFile dxf(path, false, *getResourceManager());
        dxf.makeDefault();
        dxf.addContentFromFile(fragment, &parameters);
        dxf.addContentFromFile(m_dir.file("missing.dxf"), &parameters);
        // One line for two calls: the fragment is read without a message and the missing file logs
        // one. The fatal check also guards the index below, which would read past an empty list.
        ASSERT_EQ(scope.log.lines.size(), 1u);
        EXPECT_NE(scope.log.lines[0].second.find("missing.dxf\"."), std::string::npos);
        dxf.close();
    }
    const std::vector<std::string> groups = entityGroups(readFile(path));
    // The handle is taken from the drawing's own count, and the owner becomes F, the same one the
    // directly written entities have.
    EXPECT_TRUE(holdsRun(groups, {"0 TEXT", "5 1001", "330 F", "100 AcDbEntity"}));
    // The parameter's value is put into the text in escaped form, and the words around the
    // placeholder stay.
    EXPECT_TRUE(holdsRun(groups, {"1 Stra\\U+00DFe at 100", "100 AcDbText", "0 TEXT", "5 1002", "330 F"}));
    // An empty value line keeps the pairs in step.
    EXPECT_TRUE(holdsRun(groups, {"40 1", "1 ", "100 AcDbText", "0 ENDSEC"}));
    EXPECT_EQ(check(path, "print([(e.dxf.text, e.dxf.insert.x) for e in msp])\n"),
              "[('Stra\\\\U+00DFe at 100', 1.0), ('', 3.0)]\n");
}

// --- whole drawings judged by ezdxf and GDAL ----------------------------------------------

TEST_F(DXFFileTest, EveryEntityKindIn2dAnd3d) {
    // The same calls run in both modes; the expected texts differ only in the heights of the
    // second line and in the record used for the 3-D outline.
    for (const bool mode3d : {false, true}) {
        const std::string path = m_dir.file(mode3d ? "all3d.dxf" : "all2d.dxf");
        TDXFFile dxf(path, mode3d, *getResourceManager());
        dxf.makeDefault();
        dxf.setLayer("lines");
        dxf.line(0, 0, 10, 0, TDXFFile::makeColor(255, 0, 0), 2);
        dxf.line(0, 0, 1, 10, 10, 2, -1, -1);
        dxf.setLayer("poly");
        TDBOutline2d closed;
        fillSquare(closed, 0, 0, 4, true);
        // The width 24 is expected as 0.001, while the outlines below with width 0 get 0.00004.
        // The colour reads the same with red and blue swapped.
        EXPECT_NE(dxf.polyLine(closed, 24, 0x00FF00, 1), 0);
        TDBOutline2d open;
        fillSquare(open, 10, 0, 4, false);
        dxf.polyLine(open, 0, -1, -1);
        TDBOutline3d line3d;
        line3d.add(0, 0, 1, 0);
        line3d.add(5, 0, 2, 0);
        line3d.add(5, 5, 3, 0);
        dxf.polyLine(line3d, 0, -1, -1);
        TDBOutline2d single;
        single.add(1, 1, 0);
        // One point makes no line, so no record is written and the handle is 0.
        EXPECT_EQ(dxf.polyLine(single, 0, -1, -1), 0);
        dxf.setLayer("mesh");
        TBBox3d box;
        box.init(0, 0, 0, 1, 1, 1);
        // meshEnter returns false when the box is clipped away, and the vertex calls below make
        // sense only after it returned true.
        ASSERT_TRUE(dxf.meshEnter(box, 3, 1));
        dxf.meshVertex(makeFloat3d(0, 0, 0));
        dxf.meshVertex(makeFloat3d(1, 0, 0.5));
        dxf.meshVertex(makeFloat3d(0, 1, 1));
        dxf.meshTriangle(1, 2, 3);
        dxf.meshEnd();
        dxf.setLayer("round");
        dxf.circle(makeFloat2d(20, 20), 2, 0, -1);
        // A circle with a width is not written as a CIRCLE but as a polyline of two half circles;
        // a bulge of 1 is a half circle, the tangent of a quarter of 180 degrees.
        dxf.circle(makeFloat2d(30, 20), 3, 0.5, 0x0000FF);
        dxf.sector(makeFloat2d(1, 0), makeFloat2d(0, 1), makeFloat2d(0, 0), 1, 0, -1);
        dxf.setLayer("text");
        dxf.text(5, 5, "a/b", 7, 9, 0, -1);
        dxf.text(6, 6, "left top", 1, 4, 30, 0x102030);
        // The text follows the direction between the two points, here straight up, so the expected
        // rotation is 90. It sits at the second point, 0.2 to the left of the line.
        dxf.text(makeFloat2d(0, 0), makeFloat2d(0, 10), "along", 2, 4, -1);
        dxf.setLayer("marks");
        // The gradient is -5 / 10 = -0.5, written as the text and turned by its angle, -26.565051
        // degrees. The short line is centred at (5, -1.5), which is 1 above the middle of the
        // slope, and the text stands another 1 higher.
        dxf.slope(makeFloat2d(0, 0), makeFloat2d(10, -5), 0);
        dxf.triangle(40, 40, 1000, 1000, "T");
        EXPECT_EQ(dxf.close(), 0);

        // The last line checks that handles from 1000 up are unique and begin exactly at 1000;
        // lower ones are left out of the comparison.
        const std::string lwpolyFlags = check(path, R"(
for e in msp:
    t = e.dxftype()
    if t == 'LWPOLYLINE' and e.dxf.layer == 'poly':
        print(t, e.closed, len(e), num(e.dxf.const_width), e.dxf.get('true_color'), e.dxf.get('linetype'),
              [pt(p[:2]) for p in e.get_points()])
    elif t == 'POLYLINE':
        print(t, e.dxf.layer, e.get_mode(), [pt(v.dxf.location) for v in e.vertices],
              all(v.dxf.owner == e.dxf.handle for v in e.vertices), e.seqend.dxf.owner == e.dxf.handle)
    elif t == 'LINE':
        print(t, pt(e.dxf.start), pt(e.dxf.end), e.dxf.get('true_color'), e.dxf.get('linetype'))
    elif t == 'CIRCLE':
        print(t, pt(e.dxf.center), num(e.dxf.radius))
    elif t == 'TEXT':
        print(t, e.dxf.text, pt(e.dxf.insert), e.dxf.halign, e.dxf.valign, num(e.dxf.rotation), e.dxf.get('true_color'))
    elif t == 'LWPOLYLINE' and e.dxf.layer == 'round' and len(e) == 2:
        print(t, 'arcs', [num(p[4]) for p in e.get_points()], num(e.dxf.const_width))
handles = [e.dxf.handle for e in doc.entitydb.values() if int(e.dxf.handle, 16) >= 0x1000]
print('handles', len(handles) == len(set(handles)), min(int(h, 16) for h in handles) == 0x1000)
)");
        // In 2-D mode the heights given to line() are written as 0.
        const std::string lineZ = mode3d ? "(0,0,1)" : "(0,0,0)";
        const std::string lineEnd = mode3d ? "(10,10,2)" : "(10,10,0)";
        std::string expected =
            "LINE (0,0,0) (10,0,0) 16711680 ZV_PUNKT\n"
            "LINE " +
            lineZ + " " + lineEnd +
            " None None\n"
            "LWPOLYLINE True 4 0.001 65280 ZV_STRICH ['(0,0)', '(4,0)', '(4,4)', '(0,4)']\n"
            "LWPOLYLINE False 4 0.00004 None None ['(10,0)', '(14,0)', '(14,4)', '(10,4)']\n";
        // A 3-D outline keeps its heights only in 3-D mode.
        expected += mode3d ? "POLYLINE poly AcDb3dPolyline ['(0,0,1)', '(5,0,2)', '(5,5,3)'] True True\n"
                           : "LWPOLYLINE False 3 0.00004 None None ['(0,0)', '(5,0)', '(5,5)']\n";
        expected +=
            "POLYLINE mesh AcDbPolyFaceMesh ['(0,0,0)', '(1,0,0.5)', '(0,1,1)', '(0,0,0)'] True True\n"
            "CIRCLE (20,20,0) 2\n"
            "LWPOLYLINE arcs ['1', '1'] 0.5\n"
            "TEXT a_b (5,5,0) 1 2 0 None\n"
            "TEXT left top (6,6,0) 0 3 30 3153936\n" // red in the low byte of 0x102030
            "TEXT along (-0.2,10,0) 2 1 90 None\n"
            "LINE (4.995528,-1.497764,0) (5.004472,-1.502236,0) None None\n"
            "TEXT -0.5  (5,-0.5,0) 1 0 -26.565051 None\n"
            "TEXT T (40,42,0) 1 0 0 None\n"
            "handles True True\n";
        EXPECT_EQ(lwpolyFlags, expected) << (mode3d ? "3-D" : "2-D");
        // Circles and the arrow outlines come as lines, hatches as polygons, texts as points.
        EXPECT_EQ(ogrLayers(path), "lines:LINESTRING=2 marks:LINESTRING=3 marks:POINT=2 marks:POLYGON=2 "
                                   "mesh:POLYHEDRALSURFACE=1 poly:LINESTRING=3 round:LINESTRING=3 "
                                   "round:POLYGON=1 text:POINT=3\n");
    }
}

TEST_F(DXFFileTest, HatchesEveryFillStyleAndBothBoundaryForms) {
    const std::string path = m_dir.file("hatch.dxf");
    {
        TDXFFile dxf(path, false, *getResourceManager());
        dxf.makeDefault();
        for (int32_t style = 0; style <= 8; ++style) {
            dxf.setLayer("fill" + std::to_string(style));
            TDBOutline2d outline;
            // The squares stand 10 apart, so the first boundary point in the report, (10 * style,
            // 0), tells which hatch it belongs to.
            fillSquare(outline, 10.0 * style, 0, 5, true);
            // Swapping red and blue turns 0x804020 into 0x204080, the 2113664 of the report.
            dxf.hatch(outline, style, style == 0 ? -1 : 0x804020, 1000);
        }
        dxf.setLayer("holes");
        TDBOutline2d outer;
        fillSquare(outer, 0, 20, 10, true);
        TDBOutline2d inner;
        fillSquare(inner, 3, 23, 4, true);
        const TDBOutlineAbstract* outers[] = {&outer};
        const TDBOutlineAbstract* inners[] = {&inner};
        // Outer and inner outlines are passed as separate lists. The hole is recognised in the
        // report by its path flag, 19 = 16 + 2 + 1, against 3 for the outer ring.
        dxf.hatch(outers, {}, inners, {}, 3, -1, 500);
        dxf.hatch({}, {}, {}, {}, 0, -1, 1); // no boundary: no record
        dxf.setLayer("disc");
        // The boundary is two half circles, the first starting at the left edge: 50 - 5 gives (45,
        // 50).
        dxf.hatchCircle(makeFloat2d(50, 50), 5, 0, -1, 1);
        TDBOutline2d open;
        fillSquare(open, 0, 0, 1, false);
        dxf.hatch(open, 0, -1, 1); // open: nothing
        EXPECT_EQ(dxf.close(), 0);
    }
    const std::string report = check(path, R"(
for e in msp.query('HATCH'):
    paths = []
    for p in e.paths:
        paths.append((p.path_type_flags, len(p.vertices), pt(p.vertices[0][:2]), [num(v[2]) for v in p.vertices]))
    lines = [(num(l.angle), pt(l.base_point), pt(l.offset), [num(d) for d in l.dash_length_items])
             for l in (e.pattern.lines if e.pattern else [])]
    print(e.dxf.layer, e.dxf.pattern_name, e.dxf.solid_fill, e.dxf.get('true_color'), paths, lines)
)");
    const std::string expected = "fill0 SOLID 1 None [(3, 4, '(0,0)', ['0', '0', '0', '0'])] []\n"
                                 "fill1 ZV_HORIZONTAL 0 2113664 [(3, 4, '(10,0)', ['0', '0', '0', '0'])] "
                                 "[('0', '(0,0)', '(0,1)', [])]\n";
    // Only the first two lines are compared in full; the remaining hatches are looked up piece by
    // piece.
    EXPECT_EQ(report.substr(0, expected.size()), expected) << report;
    for (const char* piece :
         {"fill2 ZV_VERTICAL 0 2113664 [(3, 4, '(20,0)', ['0', '0', '0', '0'])] [('90', '(0,0)', '(-1,0)', "
          "[])]",
          "fill3 ZV_CROSS", "fill4 ZV_BDIAGONAL", "fill5 ZV_FDIAGONAL", "fill6 ZV_DIAGCROSS",
          "[('0', '(0,0)', '(0,1)', ['0', '-1'])]", "fill8 ZV_SLASH",
          "holes ZV_CROSS 0 None [(3, 4, '(0,20)', ['0', '0', '0', '0']), (19, 4, '(3,23)', ['0', '0', '0', "
          "'0'])] "
          "[('0', '(0,0)', '(0,0.5)', []), ('90', '(0,0)', '(-0.5,0)', [])]",
          "disc SOLID 1 None [(3, 2, '(45,50)', ['1', '1'])] []"})
        EXPECT_NE(report.find(piece), std::string::npos) << piece << "\n" << report;
    // Nine styles, the square with a hole and the disc make 11 records, which proves that the
    // empty call and the open outline wrote nothing.
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 11);
    const std::string layers = ogrLayers(path);
    for (int32_t style = 0; style <= 8; ++style)
        EXPECT_NE(layers.find("fill" + std::to_string(style) + ":POLYGON=1"), std::string::npos) << layers;
    EXPECT_NE(layers.find("holes:POLYGON=1"), std::string::npos) << layers;
}

TEST_F(DXFFileTest, PatternTexts) {
    struct Case {
        const char* text;
        const char* name;
        int32_t lines;
        int32_t dashes;
        double offsetY;
    };
    // A blank line ends the pattern, so the second case has a name but no lines. Numbers after the
    // fifth are dashes: 1, -1, 0 make three. A line with just an angle still counts, with offset
    // 0. Blanks around the name are trimmed.
    const Case cases[] = {{"*HORIZ, horizontal lines\n0, 0,0, 0,1\n", "HORIZ", 1, 0, 1},
                          {"*HORIZ, lines\r\n\r\n0, 0,0, 0,1\r\n", "HORIZ", 0, 0, 0},
                          {"* SPACED ,x\n45, 0,0, 0,0.5, 1,-1, 0\n", "SPACED", 1, 3, 0.5},
                          {"*COMMA\n0, 0,0, 0,1,5\n", "COMMA", 1, 1, 1},
                          {"*SHORT\n30\n", "SHORT", 1, 0, 0}};
    for (const Case& c : cases) {
        TDXFPatData pat{0, nullptr, new TDXFPatLine(64)};
        TDXFPat::parse(c.text, pat);
        EXPECT_STREQ(pat.name, c.name);
        ASSERT_EQ(pat.lines->maxind(), c.lines) << c.text;
        if (c.lines > 0) {
            // Pattern lines count from 1, and the guard above avoids asking for one in the case
            // that has none.
            EXPECT_EQ(pat.lines->getItemData(1)->strich->maxind(), c.dashes) << c.text;
            EXPECT_DOUBLE_EQ(pat.lines->getItemData(1)->deltay, c.offsetY) << c.text;
        }
        pat.done();
    }
    TDXFPat pats(*getResourceManager());
    PDXFPatData pat = nullptr;
    // An unknown style returns false and leaves the pointer null, and it adds nothing to the list
    // whose size is checked at the end.
    EXPECT_FALSE(pats.getPAT(9, pat));
    EXPECT_EQ(pat, nullptr);
    ASSERT_TRUE(pats.getPAT(3, pat));
    EXPECT_STREQ(pat->name, "ZV_CROSS");
    PDXFPatData again = nullptr;
    ASSERT_TRUE(pats.getPAT(3, again));
    // The pattern is loaded once and kept: a second request gives the same pointer, and the list
    // still holds one entry.
    EXPECT_EQ(again, pat);
    EXPECT_EQ(pats.maxind(), 1);
}

TEST_F(DXFFileTest, ClippedAndNormalisedDrawings) {
    TBBox3d box;
    // Only x and y are under test here: the box reaches from 100 to 110 in x and from 200 to 205
    // in y, so the entities at x = 150 lie outside.
    box.init(100, 200, 0, 110, 205, 10);
    for (const bool normalize : {false, true}) {
        const std::string path = m_dir.file(normalize ? "norm.dxf" : "clip.dxf");
        TDXFFile dxf(path, false, *getResourceManager());
        dxf.makeDefault();
        // For the text at (105, 201), normalising takes off the box corner and ignores the scale,
        // giving (5, 1); without it the zero and the scale of 2 give (210, 402).
        dxf.setDXF(&box, makeFloat3d(0, 0, 0), makeFloat3d(2, 2, 1), normalize);
        EXPECT_EQ(dxf.isNormalized(), normalize);
        dxf.setLayer("in");
        dxf.text(105, 201, "inside", 1, 6, 0, -1);
        dxf.circle(makeFloat2d(101, 201), 0.5, 0, -1);
        dxf.setLayer("out");
        dxf.text(150, 201, "outside", 1, 6, 0, -1);
        dxf.circle(makeFloat2d(150, 201), 0.5, 0, -1);
        dxf.hatchCircle(makeFloat2d(150, 201), 0.5, 0, -1, 1);
        dxf.blockInsert("X", 150, 201, 1, 1, 0); // clipped: no insert of the undeclared block
        dxf.setLayer("line");
        dxf.line(105, 201, 150, 201, -1, -1); // lines keep clipped points
        TBBox3d far;
        far.init(500, 500, 0, 600, 600, 0);
        // A box that misses the clip box is refused, and no mesh calls follow because there is no
        // open mesh record.
        EXPECT_FALSE(dxf.meshEnter(far, 1, 0));
        TBBox3d touching;
        touching.init(110, 205, 0, 120, 210, 0);
        // Shares just the corner (110, 205) with the clip box, which still counts as inside.
        EXPECT_TRUE(dxf.checkBounding(touching));
        dxf.close();
        // Normalised, the box's corner is the origin at true length; otherwise zero and scale apply.
        const std::string expected = normalize
                                         ? "in TEXT (5,1,0)\nin CIRCLE (1,1,0)\nline LINE (5,1,0) (50,1,0)\n"
                                         : "in TEXT (210,402,0)\nin CIRCLE (202,402,0)\n"
                                           "line LINE (210,402,0) (300,402,0)\n";
        EXPECT_EQ(check(path, R"(
for e in msp:
    if e.dxftype() == 'LINE':
        print(e.dxf.layer, 'LINE', pt(e.dxf.start), pt(e.dxf.end))
    else:
        print(e.dxf.layer, e.dxftype(), pt(e.dxf.insert if e.dxftype() == 'TEXT' else e.dxf.center))
)"),
                  expected);
        const std::string layers = ogrLayers(path);
        // Searching for the layer prefix covers the text, circle, disc and insert in one check.
        EXPECT_EQ(layers.find("out:"), std::string::npos) << layers;
        EXPECT_NE(layers.find("in:POINT=1"), std::string::npos) << layers;
    }
}

// --- blocks --------------------------------------------------------------------------------

class TestMetadata : public ToglMetadataInterface {
public:
    explicit TestMetadata(std::string Ainfo) : m_info(std::move(Ainfo)) {}
    std::unique_ptr<ToglMetadataInterface> clone() const override {
        return std::make_unique<TestMetadata>(m_info);
    }
    std::string getString() const override { return m_info; }
    // The argument is ignored, so block names depend on the text alone and the objects sharing
    // this metadata are bound to collide.
    std::string getInfo(int32_t) const override { return m_info; }
    void loadFromStream(TDataStreamInterface&) override {}
    void writeToStream(TDataStreamInterface&) const override {}

private:
    std::string m_info;
};

TEST_F(DXFFileTest, ObjectBlocksNamesAndInserts) {
    const std::string path = m_dir.file("blocks.dxf");
    // An array lies in memory in index order; the export meets these objects the other way
    // round, and numbers them so.
    TObject objects[4];
    TObject& first = objects[3];
    TObject& second = objects[2];
    TObject& third = objects[1];
    TObject& bare = objects[0];
    TestMetadata meta("House: A/B");
    TDBSortObjectInt64Map prototypes;
    int64_t met = 0;
    // The map gives the objects the numbers 1 to 4 in an order opposite to their addresses, so
    // numbering by address would be caught below.
    for (TObject* o : {&first, &second, &third, &bare})
        prototypes.add(o, ++met);
    TDXFObjectBlocks blocks;
    std::vector<TMatrix> matrices;
    {
        // This test writes its sections by hand instead of calling makeDefault, because the blocks
        // must be declared in the tables before the BLOCKS section can define them.
        TDXFFile dxf(path, true, *getResourceManager());
        dxf.sectionEnter(DXF_SECTION_TABLES);
        dxf.sectionAdd("DXF_TABLES");
        dxf.tablesBlocksEnter();
        // The callback supplies the metadata a name is built from. Null for the bare object forces
        // the other naming path, which gives 32 hex digits.
        blocks.addBlocks(dxf, prototypes, [&](const TObject* Aobject) -> const ToglMetadataInterface* {
            return Aobject == &bare ? nullptr : &meta;
        });
        dxf.tablesBlocksEnd();
        dxf.tablesLayersEnter();
        dxf.tablesLayer("0", 7, -1);
        dxf.tablesLayer("blue", 5, TDXFFile::makeColor(0, 0, 255));
        dxf.tablesLayersEnd();
        dxf.sectionEnter(DXF_SECTION_BLOCKS);
        dxf.sectionAdd("DXF_BLOCKS");
        // Declared blocks count from 1. Each needs its definition here, since a declaration alone
        // holds no geometry.
        for (int32_t i = 1; i <= blocks.maxind(); ++i) {
            dxf.setLayer(blocks.getDeclared(i)->layerName);
            ASSERT_TRUE(dxf.blockEnter(blocks.getDeclared(i)->blocName));
            dxf.line(0, 0, 0, 1, 0, 0, -1, -1);
            dxf.blockEnd();
        }
        dxf.sectionEnter(DXF_SECTION_ENTITIES);
        dxf.setLayer("inserts");
        // Builds a column-major matrix: m[0] and m[1] are the turned x axis, m[4] and m[5] the
        // turned y axis, and m[12] to m[14] the shift. A negative Asx mirrors the block.
        auto placed = [](double Adegrees, double Asx, double Asy, float Atx, float Aty, float Atz) {
            const double r = Adegrees * M_PI / 180;
            TMatrix m{};
            m[0] = static_cast<float>(Asx * std::cos(r));
            m[1] = static_cast<float>(Asx * std::sin(r));
            m[4] = static_cast<float>(-Asy * std::sin(r));
            m[5] = static_cast<float>(Asy * std::cos(r));
            m[10] = 1;
            m[12] = Atx;
            m[13] = Aty;
            m[14] = Atz;
            m[15] = 1;
            for (float& v : m)
                v += 0.0f; // no negative zeros
            // The cosine of 90 degrees comes out as a tiny number instead of 0, so it is set to
            // exact zero.
            if (std::fabs(m[0]) < 1e-7f)
                m[0] = 0;
            if (std::fabs(m[5]) < 1e-7f)
                m[5] = 0;
            return m;
        };
        // The table of decompose cases further down refers to these five by index, so new fixed
        // placements belong after them.
        matrices = {placed(0, 1, 1, 10, 20, 30), placed(90, 1, 1, 0, 0, 0), placed(0, -1, 1, 5, 0, 0),
                    placed(0, 2, 2, 0, 0, 0), placed(-90, 1, 1, 1, 2, 3)};
        // Seeded placements: rotations, scales and mirrors without shear.
        uint32_t seed = 12345;
        auto next = [&] {
            // Unsigned arithmetic wraps, so the sequence is the same on every run. The middle 16
            // bits give a number from 0 up to but not including 1.
            seed = seed * 1103515245u + 12345u;
            return static_cast<double>((seed >> 8) & 0xFFFF) / 65536.0;
        };
        // Angles run from -180 to 180 and scales from 0.5 to 2.5, with x mirrored about half the
        // time. C++ leaves the order in which arguments are evaluated open, so compilers may build
        // different placements; the expected positions are therefore computed from the matrices
        // themselves.
        for (int k = 0; k < 6; ++k)
            matrices.push_back(placed(360 * next() - 180, (0.5 + 2 * next()) * (next() < 0.5 ? -1 : 1),
                                      0.5 + 2 * next(), static_cast<float>(100 * next()),
                                      static_cast<float>(100 * next()), static_cast<float>(10 * next())));
        for (const TMatrix& m : matrices)
            EXPECT_TRUE(blocks.insertBlock(dxf, &first, m));
        EXPECT_TRUE(blocks.insertBlock(dxf, &second));
        TObject unknown;
        // An object that was never given to addBlocks has no block, so nothing is inserted.
        EXPECT_FALSE(blocks.insertBlock(dxf, &unknown));
        EXPECT_EQ(dxf.close(), 0);
    }
    ASSERT_EQ(blocks.maxind(), 4);
    // The colon, blank and slash each become an underscore. Later objects with the same text get a
    // number after a blank in the block name, while the layer name stays shared.
    EXPECT_STREQ(blocks.getBlock(&first)->blocName, "House__A_B");
    EXPECT_STREQ(blocks.getBlock(&second)->blocName, "House__A_B 1");
    EXPECT_STREQ(blocks.getBlock(&third)->blocName, "House__A_B 2");
    EXPECT_STREQ(blocks.getBlock(&third)->layerName, "House__A_B");
    for (int32_t i = 1; i <= 4; ++i)
        EXPECT_EQ(blocks.getDeclared(i)->refobj, &objects[4 - i]) << i;
    const std::string bareName = blocks.getBlock(&bare)->blocName;
    EXPECT_EQ(bareName.size(), 32u);
    EXPECT_EQ(bareName.find_first_not_of("0123456789ABCDEF"), std::string::npos) << bareName;

    double angle = 0, sx = 0, sy = 0;
    struct Case {
        size_t matrix;
        double angle, sx, sy;
    };
    // Different turns and scales can describe one matrix. The mirror in x comes out as a half turn
    // with y negated, and the turn by -90 as 90 with both scales negative, because negating both
    // equals a half turn.
    for (const Case& c :
         {Case{0, 0, 1, 1}, Case{1, 90, 1, 1}, Case{2, 180, 1, -1}, Case{3, 0, 2, 2}, Case{4, 90, -1, -1}}) {
        TDXFObjectBlocks::decompose(matrices[c.matrix], angle, sx, sy);
        EXPECT_NEAR(angle, c.angle, 1e-5) << c.matrix;
        EXPECT_NEAR(sx, c.sx, 1e-6) << c.matrix;
        EXPECT_NEAR(sy, c.sy, 1e-6) << c.matrix;
    }

    // ezdxf places the block point (1, 2) of every insert where our matrix puts it.
    std::string expected;
    // The point (1, 2) differs in x and y, so a swapped axis or a lost mirror shows. The first
    // placement gives 1 + 10 and 2 + 20, written in thousandths as 11000 22000.
    for (const TMatrix& m : matrices) {
        const double x = m[0] * 1 + m[4] * 2 + m[12];
        const double y = m[1] * 1 + m[5] * 2 + m[13];
        expected +=
            std::to_string(std::lround(x * 1000)) + " " + std::to_string(std::lround(y * 1000)) + "\n";
    }
    expected += "1000 2000\n"; // at the origin, unturned
    // Beyond the positions, this checks that each block is owned by its own block record and that
    // its content lies on the shared layer.
    const std::string report = check(path, R"(
for e in msp.query('INSERT'):
    p = e.matrix44().transform((1, 2, 0))
    print(round(p[0] * 1000), round(p[1] * 1000))
recs = {r.dxf.name: r.dxf.handle for r in doc.block_records}
for name in ['House__A_B', 'House__A_B 1', 'House__A_B 2']:
    blk = doc.blocks.get(name)
    assert blk.block.dxf.owner == recs[name], name
    assert all(e.dxf.layer == 'House__A_B' for e in blk), name
print(doc.layers.get('blue').dxf.true_color, doc.layers.get('blue').dxf.color)
)");
    EXPECT_EQ(report, expected + "255 5\n");
    const std::string layers = ogrLayers(path);
    // Five fixed placements, six seeded ones and the insert without a matrix make 12, each showing
    // the block's single line.
    EXPECT_EQ(layers, "inserts:LINESTRING=12\n");
}

// --- failures -------------------------------------------------------------------------------

TEST_F(DXFFileTest, UndeclaredBlockIsRefusedAndLogged) {
    test::TApplicationLogScope scope;
    const std::string path = m_dir.file("undeclared.dxf");
    TDXFFile dxf(path, false, *getResourceManager());
    dxf.makeDefault();
    // A refused block opens nothing, so the line after it lands in the model space, where the
    // audit script counts it. Closing still returns 0.
    EXPECT_FALSE(dxf.blockEnter("nowhere"));
    dxf.line(0, 0, 1, 1, -1, -1);
    EXPECT_EQ(dxf.close(), 0);
    ASSERT_EQ(scope.log.lines.size(), 1u);
    EXPECT_NE(scope.log.lines[0].second.find("\"nowhere\""), std::string::npos);
    EXPECT_EQ(check(path, "print(len(msp), [b.name for b in doc.blocks if not b.name.startswith('*')])\n"),
              "1 []\n");
}

TEST_F(DXFFileTest, MissingSectionTextKeepsFrameAndLogs) {
    test::TApplicationLogScope scope;
    const std::string path = m_dir.file("missing.dxf");
    {
        auto out = std::make_unique<TTextOutputFile>(path, DECODING_CODEPAGE, false, false);
        TDXFProbe dxf(std::move(out), false, *getResourceManager());
        dxf.sectionEnter(DXF_SECTION_TABLES);
        // Each name that cannot be used logs a line and adds no text, so the section stays open
        // and is ended normally by close, empty but well formed.
        dxf.sectionAdd("DXF_NOT_THERE");
        dxf.sectionAdd("XML_GEOKOORDS"); // an XML document, not a stream
        dxf.close();
    }
    ASSERT_EQ(scope.log.lines.size(), 2u);
    EXPECT_NE(scope.log.lines[0].second.find(": \"DXF_NOT_THERE\"."), std::string::npos);
    EXPECT_NE(readFile(path).find("  2\r\nTABLES\r\n  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nOBJECTS"),
              std::string::npos);
}

TEST_F(DXFFileTest, WriteErrorKeepsTheOldFileAndIsReported) {
    const std::string path = m_dir.write("old.dxf", "previous drawing\n");
    // The limit applies to a whole process, so the writing runs in a child; the lambda's text
    // comes back as its output.
    const test::TChildResult child = test::runWithFileSizeLimit(16 * 1024, [&]() -> std::string {
        TDXFFile dxf(path, false, *getResourceManager());
        dxf.makeDefault();
        TDBOutline2d outline;
        fillSquare(outline, 0, 0, 1, true);
        // Enough records to pass 16 KiB many times over, so writing must run into the limit.
        for (int i = 0; i < 2000; ++i)
            dxf.polyLine(outline, 0, -1, -1);
        return "close=" + std::to_string(dxf.close());
    });
    EXPECT_EQ(child.exitCode, 0);
    // The failure shows in the return value of close, which is 0 for a good drawing.
    EXPECT_EQ(child.output, "close=22");
    // The unfinished drawing must not replace or shorten the file already there.
    EXPECT_EQ(readFile(path), "previous drawing\n");
}

} // namespace
} // namespace vx
