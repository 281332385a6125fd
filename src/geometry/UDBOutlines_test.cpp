// Outline lists: members, the import gate, area tests, splitting, streams and output.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "FaultInjection.h"
#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "geometry/UDBOutline2dmm.h"
#include "geometry/UDBOutline3dmm.h"
#include "geometry/UDBOutlines.h"
#include "geometry/UPolylineWriterInterface.h"
#include "geometry/UStyleParams.h"
#include "resources/UApplication.h"

namespace vx {
namespace {

// Builds a closed rectangle from its lower left and upper right corner. With Ax0 < Ax1 and Ay0 <
// Ay1 the corners run counter-clockwise, so the area is positive. The class can be chosen, and
// Ahole only sets the flag without turning the points round. The caller owns the result, so
// list.add gets it through release().
std::unique_ptr<TDBOutlineAbstract> rect(double Ax0, double Ay0, double Ax1, double Ay1, bool Ahole = false,
                                         TDBOutlineClass Aclass = TDBOutline2d::classInfo()) {
    std::unique_ptr<TDBOutlineAbstract> out = newOutline(Aclass);
    out->add(Ax0, Ay0, 0);
    out->add(Ax1, Ay0, 0);
    out->add(Ax1, Ay1, 0);
    out->add(Ax0, Ay1, 0);
    // Closing repeats the first corner as a fifth point, which the point counts in the split and
    // text tests rely on.
    out->close();
    out->setSwaped(Ahole);
    return out;
}

// Uses squares nested about (5, 5): an outer of side 10, a hole of side 6 and later an island of
// side 2. This way a point can be in none, one, two or three members.
TEST(Outlines, PointAndRectangleTestsHonourHolesAndIslands) {
    TDBOutlines list;
    list.add(rect(0, 0, 10, 10).release());
    list.add(rect(2, 2, 8, 8, true).release());
    struct TCase {
        double x, y;
        bool point, complete;
    };
    // The points lie in the frame between outer and hole, in the hole, and outside everything.
    for (const TCase& c : {TCase{1, 1, true, true}, TCase{5, 5, false, false}, TCase{11, 5, false, false}})
        EXPECT_EQ(list.checkPoint(c.x, c.y), c.point) << c.x << "," << c.y;
    // An island inside the hole: the plain test stops at the hole, the complete one counts.
    list.add(rect(4, 4, 6, 6).release());
    // At (5, 5) two outer members and one hole contain the point: 2 > 1 makes the complete test
    // true, while the plain one fails because of the hole. At (3, 3) it is one against one, so
    // both say no.
    for (const TCase& c : {TCase{1, 1, true, true}, TCase{3, 3, false, false}, TCase{5, 5, false, true}}) {
        EXPECT_EQ(list.checkPoint(c.x, c.y), c.point) << c.x << "," << c.y;
        EXPECT_EQ(list.checkPointComplete(c.x, c.y), c.complete) << c.x << "," << c.y;
    }
    // A rectangle wholly inside the hole (not touching the island): 0, though the outer says 1.
    EXPECT_EQ(list.checkRect(makeFloat2d(2.5, 2.5), makeFloat2d(3.5, 3.5)), RECT_APART);
    EXPECT_EQ(list.checkRectComplete(makeFloat2d(2.5, 2.5), makeFloat2d(3.5, 3.5)), RECT_APART);
    // This rectangle lies in the frame between outer and hole, the next one straddles the corner
    // (0, 0), and the last encloses the whole outer member.
    EXPECT_EQ(list.checkRect(makeFloat2d(0.5, 0.5), makeFloat2d(1.5, 1.5)), RECT_INSIDE_OUTLINE);
    EXPECT_EQ(list.checkRect(makeFloat2d(-1, -1), makeFloat2d(1, 1)), RECT_CROSSED);
    EXPECT_EQ(list.checkRect(makeFloat2d(-1, -1), makeFloat2d(11, 11)), RECT_CONTAINS_OUTLINE);
    // The hole's 36 is added and not taken off, because its points run counter-clockwise like
    // those of the others.
    EXPECT_DOUBLE_EQ(list.getArea(), 100 + 36 + 4);
    // Coverage is the sum of the perimeters: 4 * 10, 4 * 6 and 4 * 2.
    EXPECT_DOUBLE_EQ(list.getCoverage(), 40 + 24 + 8);
}

// Compares the list's answers with a plain walk along each outline. The grid has 97 by 97 points,
// enough queries on large members for a quicker way of answering to come into play if there is
// one.
TEST(Outlines, ManyPointQueriesOnLargeMembersAnswerAsTheWalk) {
    TDBOutlines list;
    auto ring = std::make_unique<TDBOutline2d>();
    // Each step is half a degree, so the last point is at 359.5 degrees and close() has to add the
    // way back to the start.
    for (int i = 0; i < 720; ++i)
        ring->add(makeFloat2d(100 * std::cos(i * M_PI / 360), 100 * std::sin(i * M_PI / 360)), 0);
    ring->close();
    auto hole = std::make_unique<TDBOutline2d>();
    for (int i = 0; i < 720; ++i)
        hole->add(makeFloat2d(50 * std::cos(i * M_PI / 360), 50 * std::sin(i * M_PI / 360)), 0);
    hole->close();
    hole->setSwaped(true);
    // The plain pointers are taken before release() empties the unique_ptrs; the list owns both
    // rings from then on.
    const TDBOutlineAbstract* outer = ring.get();
    const TDBOutlineAbstract* inner = hole.get();
    list.add(ring.release());
    list.add(hole.release());
    for (double x = -120; x <= 120; x += 2.5)
        for (double y = -120; y <= 120; y += 2.5) {
            // Grid points such as (100, 0) and (50, 0) fall exactly on a vertex, so both ways must
            // also agree on the boundary itself.
            const TFloat2d p = makeFloat2d(x, y);
            ASSERT_EQ(list.checkPoint(p), outer->checkPointByWalk(p) && !inner->checkPointByWalk(p));
        }
}

// Runs one member of each of the four classes through assign and checks what a clone keeps and
// what it loses.
TEST(Outlines, CopiesKeepTheClassAndTakeIdZero) {
    TDBOutlines source;
    for (TDBOutlineClass cls : {TDBOutline2d::classInfo(), TDBOutline2dmm::classInfo(),
                                TDBOutline3d::classInfo(), TDBOutline3dmm::classInfo()}) {
        auto out = rect(0, 0, 1, 1, true, cls);
        // An id other than 0 is needed here, or the check for id 0 below would also pass if ids
        // were copied.
        out->setId(7);
        source.add(out.release());
    }
    TDBOutlines copy;
    copy.add(rect(5, 5, 6, 6).release());
    copy.assign(source);
    // One member was there before and four were appended: assign does not clear the list first.
    // Source member i is therefore found at i + 1.
    ASSERT_EQ(copy.maxind(), 5);
    for (int32_t i = 1; i <= 4; ++i) {
        EXPECT_EQ(copy.getOutline(i + 1)->className(), source.getOutline(i)->className());
        EXPECT_EQ(copy.getOutline(i + 1)->id(), 0);
        EXPECT_TRUE(copy.getOutline(i + 1)->isHole());
        EXPECT_NE(copy.getOutline(i + 1), source.getOutline(i));
    }
    // A class name outside the four gives null and no substitute outline.
    EXPECT_EQ(TDBOutlines::createOutlineFromType("TDBPolygon2d"), nullptr);
}

// Each case sends one triangle through the gate and checks the four visible effects: added or
// dropped, hole flag, orientation and warning.
TEST(Outlines, TheImportGateClosesOrientatesOrDropsWithAWarning) {
    struct TCase {
        bool closed, clockwise, wantClosed, autoOrientate, autoClose;
        bool added, hole, warned;
    };
    // The columns follow TCase: closed, clockwise, wantClosed, autoOrientate and autoClose go in;
    // added, hole and warned are expected to come out.
    const TCase cases[] = {
        {true, false, true, false, false, true, false, false},  // closed, counter-clockwise
        {true, true, true, false, false, true, true, false},    // clockwise: reversed and a hole
        {true, true, true, true, false, true, false, false},    // clockwise, orientated as outer
        {false, false, true, false, false, false, false, true}, // open but must be closed
        {false, false, true, false, true, true, false, false},  // open, closed by the gate
        {false, false, false, false, false, true, false, false} // open and may stay so
    };
    for (const TCase& c : cases) {
        // The log scope is opened anew for each case, so that a warning counted here belongs to
        // this case alone.
        test::TApplicationLogScope logged;
        TDBOutlines list;
        std::unique_ptr<TDBOutlineAbstract> out = std::make_unique<TDBOutline2d>();
        // From (0, 0) over (1, 0) the path turns left to (1, 1), counter-clockwise, or right to
        // (1, -1), clockwise.
        const double y = c.clockwise ? -1 : 1;
        out->add(0, 0, 0);
        out->add(1, 0, 0);
        out->add(1, y, 0);
        if (c.closed)
            out->close();
        EXPECT_EQ(list.addCheckedOrFree(out, c.wantClosed, c.autoOrientate, c.autoClose), c.added);
        // The pointer must be null after either outcome: the list has taken the outline or the
        // gate has freed it.
        EXPECT_EQ(out, nullptr);
        // An assertion that ends the test, because getOutline(1) below needs the member to be
        // there.
        ASSERT_EQ(list.maxind(), c.added ? 1 : 0);
        EXPECT_EQ(logged.log.getCount(PROCESSLOG_WARNING), c.warned ? 1 : 0);
        if (c.added) {
            EXPECT_EQ(list.getOutline(1)->isHole(), c.hole);
            // The last case stays open, and the sign of the area is only promised for closed
            // outlines. For the clockwise cases a positive area shows that the points were really
            // reversed.
            if (list.getOutline(1)->isClosed(OUTLINE_EPS)) {
                EXPECT_GT(list.getOutline(1)->getArea(), 0.0);
            }
        }
    }
    // Emptiness is tested by itself: closing is allowed and an open outline would be accepted, yet
    // an outline without points is still dropped.
    std::unique_ptr<TDBOutlineAbstract> empty = std::make_unique<TDBOutline2d>();
    TDBOutlines list;
    EXPECT_FALSE(list.addCheckedOrFree(empty, false, false, true));
    EXPECT_EQ(list.maxind(), 0);
}

// Mixes an empty 3-D outline, a filled one far from the origin and a plan rectangle, so that a
// wrongly included member would show in the box.
TEST(Outlines, TheBoxIn3dPassesOverEmptyAndPlanMembers) {
    TDBOutlines list;
    list.add(new TDBOutline3d());
    // All coordinates are well above 0. Were the empty member counted as a point at the origin,
    // the minimum would drop to 0.
    auto far = std::make_unique<TDBOutline3d>();
    far->add(100, 200, 30, 0);
    far->add(110, 220, 35, 0);
    list.add(far.release());
    list.add(rect(-5, -5, 0, 0).release());
    TFloat3d mmin{}, mmax{};
    ASSERT_TRUE(list.getMinMax(mmin, mmax));
    EXPECT_EQ(mmin.x, 100);
    EXPECT_EQ(mmin.y, 200);
    EXPECT_EQ(mmin.z, 30);
    EXPECT_EQ(mmax.z, 35);
    TFloat2d pmin{}, pmax{};
    // The plan box takes in both kinds: -5 comes from the rectangle and 220 from the 3-D member.
    ASSERT_TRUE(list.getMinMax(pmin, pmax));
    EXPECT_EQ(pmin.x, -5);
    EXPECT_EQ(pmax.y, 220);
    TDBOutlines empties;
    empties.add(new TDBOutline3d());
    // With only empty 3-D members there is no box at all, which the return value has to tell.
    EXPECT_FALSE(empties.getMinMax(mmin, mmax));
    // 3-D operations leave plan members alone.
    list.pan(makeFloat3d(1, 1, 1));
    // The x of the plan rectangle is still -5 after the pan by (1, 1, 1).
    EXPECT_EQ(list.getOutline(3)->item2d(1).x, -5);
    // The one segment spans 10, 20 and 5. The pan has moved both of its ends alike, and the plan
    // rectangle adds nothing to a 3-D length.
    EXPECT_DOUBLE_EQ(list.getLength3d(), std::sqrt(100 + 400 + 25));
}

// With size 100 the 250 by 40 rectangle needs three columns and one row, while the 10 by 10 one
// already fits.
TEST(Outlines, SplitReplacesLargeMembersByGridCuts) {
    TDBOutlines list;
    list.add(rect(0, 0, 250, 40).release());
    list.add(rect(500, 0, 510, 10).release());
    list.add(new TDBOutline2d());
    ASSERT_TRUE(list.split(100, TDBOutline2d::classInfo()));
    // The small member stays, the empty one goes, the large one becomes three columns.
    ASSERT_EQ(list.maxind(), 4);
    // The small rectangle was the second member and is now the first: untouched members move up
    // and the pieces follow them.
    EXPECT_EQ(list.getOutline(1)->item2d(1).x, 500);
    double area = 0;
    for (int32_t i = 2; i <= 4; ++i) {
        TFloat2d a, b;
        ASSERT_TRUE(list.getOutline(i)->getMinMax(a, b));
        // The cells are equal, so each column is 250 / 3 = 83.33 wide; it is not two of 100 and a
        // rest of 50.
        EXPECT_NEAR(b.x - a.x, 250.0 / 3, 1e-9);
        EXPECT_NEAR(b.y - a.y, 40, 1e-9);
        // The absolute value leaves the orientation of the pieces open; together they must cover
        // the original area without gap or overlap.
        area += std::fabs(list.getOutline(i)->getArea());
    }
    EXPECT_NEAR(area, 250 * 40, 1e-6);
}

TEST(Outlines, SplitRefusesSizesThatAreNoPositiveNumberOrMakeTooManyCells) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Zero, negative, not-a-number and infinite sizes are no usable lengths. At 1e-9 the width of
    // 250 would need 2.5e11 columns, far above MAX_SPLIT_CELLS, and with the smallest positive
    // double the quotient overflows to infinity.
    for (const double size : {0.0, -1.0, nan, inf, -inf, 1e-9, 4.9e-324}) {
        test::TApplicationLogScope logged;
        TDBOutlines list;
        list.add(rect(0, 0, 250, 40).release());
        EXPECT_FALSE(list.split(size, TDBOutline2d::classInfo())) << size;
        ASSERT_EQ(list.maxind(), 1);
        EXPECT_EQ(list.getOutline(1)->count(), 5);
        // Counted before the outline's own split is called below, so the one error belongs to the
        // list's call.
        EXPECT_EQ(logged.log.getCount(PROCESSLOG_ERROR), 1) << size;
        TDBOutlines pieces;
        // The split of a single outline refuses the same sizes and must leave the target list
        // empty.
        EXPECT_FALSE(list.getOutline(1)->split(size, pieces, TDBOutline2d::classInfo()));
        EXPECT_EQ(pieces.maxind(), 0);
    }
}

TEST(Outlines, StreamsKeepMembersAndStopAtAnUnknownClass) {
    // The round trip runs without and with a header; reader and writer have to be given the same
    // flags.
    for (const uint32_t flags : {0u, STREAM_FLAG_HEADER}) {
        TDBOutlines list;
        list.add(rect(0, 0, 1, 2, true).release());
        auto out3d = std::make_unique<TDBOutline3dmm>();
        out3d->add(1, 2, 3, OUTLINE_FLAG_GAP);
        out3d->add(4, 5, 6, 0);
        out3d->setId(9);
        list.add(out3d.release());
        TDataStreamHeap out(flags);
        list.writeToStream(out);
        ASSERT_EQ(out.error(), 0);
        TDataStreamHeap in(out.stream(), out.getSize(), flags);
        TDBOutlines back;
        // A member present beforehand shows that loading appends: 1 + 2 = 3.
        back.add(rect(7, 7, 8, 8).release());
        back.loadFromStream(in);
        ASSERT_EQ(in.error(), 0);
        ASSERT_EQ(back.maxind(), 3);
        EXPECT_TRUE(back.getOutline(2)->isHole());
        EXPECT_EQ(back.getOutline(2)->item2d(3).y, 2);
        // The cast checks that the entry was recreated in its own class and not merely as some
        // outline.
        const auto* back3d = dynamic_cast<const TDBOutline3dmm*>(back.getOutline(3));
        ASSERT_NE(back3d, nullptr);
        EXPECT_EQ(back3d->item3d(2).z, 6);
        EXPECT_EQ(back3d->itemFlag(1), OUTLINE_FLAG_GAP);
        // Unlike a clone, a streamed outline keeps its id.
        EXPECT_EQ(back3d->id(), 9);
    }
    // An entry of another class: its data must not be read as further entries.
    TDataStreamHeap out;
    // The stream is written by hand: a count of two, a foreign class name, then a valid entry. A
    // reader that merely skipped the name would load the rectangle and end with one member instead
    // of none.
    out.writeInt(2);
    out.writeWideStr("TDBPolygon2d");
    TDBOutlines::writeOutlineToStream(*rect(0, 0, 1, 1), out);
    TDataStreamHeap in(out.stream(), out.getSize(), 0);
    TDBOutlines back;
    back.loadFromStream(in);
    EXPECT_EQ(in.error(), RESULT_READ_SHORT);
    EXPECT_EQ(back.maxind(), 0);
    TDataStreamHeap single(out.stream(), out.getSize(), 0);
    // The single-entry reader starts at an entry, so the member count has to be read off first.
    int32_t count = 0;
    single.readInt(count);
    EXPECT_EQ(TDBOutlines::loadOutlineFromStream(single), nullptr);
    // A foreign class is only a null result here; it is loadFromStream that turns it into a read
    // error.
    EXPECT_EQ(single.error(), 0);
}

TEST(Outlines, TextOutputWritesPlanPointsAndAnEmptyLinePerMember) {
    test::TTempDir dir;
    TDBOutlines list;
    auto out3d = std::make_unique<TDBOutline3d>();
    // The height 99 must not reach the text, which has two columns.
    out3d->add(1.5, 2.5, 99, 0);
    list.add(out3d.release());
    list.add(rect(0, 0, 1, 1).release());
    const std::string file = dir.file("outlines.txt");
    ASSERT_TRUE(list.writeToTXT(file, makeFloat2d(10, 20), true));
    std::string text = test::readFile(file);
    // The byte-order mark first; a code-page file has none.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    std::vector<std::string> lines;
    // A newline at the very end leaves start at the size of the text, so no extra empty line is
    // counted. Dropping '\r' makes both kinds of line ending equal.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    // One point and its empty line, then five points of the closed rectangle and theirs: 2 + 6 =
    // 8.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].find('\t'), lines[0].rfind('\t')) << "two columns only: " << lines[0];
    // The offset is added: 1.5 + 10. Reading stops at the tab, so this is the first column.
    EXPECT_EQ(std::stod(lines[0]), 11.5);
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[7], "");
}

// A disk that fills part-way: the text output reports that the file is not whole.
TEST(Outlines, TextOutputReportsAFullDisk) {
    test::TTempDir dir;
    TDBOutlines list;
    auto many = std::make_unique<TDBOutline2d>();
    // Even the shortest row, two digits with a tab and a newline, takes 4 bytes, so 2000 rows pass
    // the limit of 4096.
    for (int i = 0; i < 2000; ++i)
        many->add(i * 1.25, i * 2.5, 0);
    list.add(many.release());
    const std::string file = dir.file("full.txt");
    // The limited write runs in a child, whose printed "0" or "1" carries the return value back.
    const test::TChildResult result = test::runWithFileSizeLimit(
        4096, [&] { return list.writeToTXT(file, makeFloat2d(0, 0), true) ? "1" : "0"; });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "0");
    // The same list is written whole without the limit, so the false above came from the limit.
    EXPECT_TRUE(list.writeToTXT(file, makeFloat2d(0, 0), true));
}

// Records what a CAD writer is asked to do.
class TRecordingPolylines : public TPolylineWriterInterface {
public:
    // Calls are kept as text in the order they arrive. std::to_string prints a double with six
    // decimals, hence "0.000000" in the expected lists.
    std::vector<std::string> calls;
    void polyLineEnter2d(double Aw, int32_t Ac, int32_t As) override {
        calls.push_back("enter2d " + std::to_string(Aw) + " " + std::to_string(Ac) + " " +
                        std::to_string(As));
    }
    void polyLineEnter3d(double Aw, int32_t Ac, int32_t As) override {
        calls.push_back("enter3d " + std::to_string(Aw) + " " + std::to_string(Ac) + " " +
                        std::to_string(As));
    }
    void polyLineEnter2d(const TStyleBorderParams& Ab) override {
        calls.push_back("enter2d border " + std::to_string(Ab.m_color));
    }
    void polyLineEnter3d(const TStyleBorderParams& Ab) override {
        calls.push_back("enter3d border " + std::to_string(Ab.m_color));
    }
    // A plan point is noted by its x and a 3-D point by its z, which also shows which overload was
    // called.
    void polyLinePoint(const TFloat2d& Ap) override { calls.push_back("p2 " + std::to_string(Ap.x)); }
    void polyLinePoint(const TFloat3d& Ap) override { calls.push_back("p3 " + std::to_string(Ap.z)); }
    int32_t polyLineEnd(bool Aclose) override {
        calls.push_back(Aclose ? "end closed" : "end open");
        return 0;
    }
    void hatch(int32_t As, int32_t Ac, double Asc) override {
        calls.push_back("hatch " + std::to_string(As) + " " + std::to_string(Ac) + " " + std::to_string(Asc));
    }
    void hatch(const TStyleFillParams& Af) override {
        calls.push_back("hatch fill " + std::to_string(Af.m_color));
    }
};

TEST(Outlines, DxfOutputEntersPolylinesAndHatchesClosedOnes) {
    TDBOutlines list;
    auto open3d = std::make_unique<TDBOutline3d>();
    open3d->add(0, 0, 5, 0);
    open3d->add(1, 0, 6, 0);
    list.add(open3d.release());
    auto triangle = std::make_unique<TDBOutline2dmm>();
    triangle->add(0, 0, 0);
    triangle->add(1, 0, 0);
    triangle->add(0, 1, 0);
    triangle->close();
    list.add(triangle.release());
    TRecordingPolylines plain;
    list.writeToDXF(plain, true, 3);
    // The open 3-D line gets its two points and no hatch. The triangle comes with its closing
    // point as a fourth one, is ended as closed and only then hatched.
    const std::vector<std::string> expected = {
        "enter3d 0.000000 3 -1", "p3 5.000000", "p3 6.000000",       "end open",
        "enter2d 0.000000 3 -1", "p2 0.000000", "p2 1.000000",       "p2 0.000000",
        "p2 0.000000",           "end closed",  "hatch 0 3 1.000000"};
    EXPECT_EQ(plain.calls, expected);
    TStyleBorderParams border;
    border.m_color = 12;
    TStyleFillParams fill;
    fill.m_color = 34;
    TRecordingPolylines styled;
    list.writeToDXF(styled, border, fill);
    // Four calls for the line, six for the triangle and one hatch: the line is ended closed in the
    // styled form, yet it is not hatched.
    ASSERT_EQ(styled.calls.size(), 11u);
    EXPECT_EQ(styled.calls[0], "enter3d border 12");
    EXPECT_EQ(styled.calls[3], "end closed");
    EXPECT_EQ(styled.calls[10], "hatch fill 34");
}

} // namespace
} // namespace vx
