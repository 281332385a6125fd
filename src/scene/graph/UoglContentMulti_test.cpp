/*
 * Checks both multi kinds on a unit cube placed at known matrices, so that expected boxes, counts
 * and areas can be worked out by hand. The fixture supplies shared cubes and a stream round trip;
 * recording doubles capture what drawing and culling receive, and a numpy script recomputes
 * expanded vertices independently. A recurring theme is the hidden instance: the tests switch one
 * off and check which operations still take it and which leave it out.
 */
#include "scene/graph/UoglContentMulti.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "RecordingOglCulling.h"
#include "RecordingOglEngine.h"
#include "SceneRegistryTest.h"
#include "SceneTestObjects.h"
#include "SceneTestPlacements.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UXMLTag.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "geometry/UDBOutlines.h"
#include "geometry/UProjectorInterface.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/objects/UoglInstanzStatic.h"

namespace vx {
namespace {

using test::translation;

// Turned about z by Aangle, scaled by Ascale, then moved.
TMatrix placement(double Aangle, double Ascale, double Ax, double Ay, double Az) {
    // The translation is the outer factor, so the offset itself is neither turned nor scaled: the
    // cube's corner at the origin lands exactly on (Ax, Ay, Az).
    TMatrix turn{};
    TMatrixHelper::rotate(Aangle, 0, 0, 1, turn);
    TMatrix scale{};
    TMatrixHelper::scale(Ascale, Ascale, Ascale, scale);
    return TMatrixHelper::multiply(translation(Ax, Ay, Az), TMatrixHelper::multiply(turn, scale));
}

std::string matrixText(const TMatrix& Amatrix) {
    std::ostringstream out;
    // Nine significant digits are enough to bring a float back unchanged, so the script works with
    // the same matrix values.
    out.precision(9);
    for (float v : Amatrix)
        out << v << ",";
    return out.str();
}

// Exact comparison is fine here, since such a box is set to zero and not calculated.
bool atOrigin(const TBBox3d& Abox) {
    return Abox.min.x == 0 && Abox.min.y == 0 && Abox.min.z == 0 && Abox.max.x == 0 && Abox.max.y == 0 &&
           Abox.max.z == 0;
}

// Compares without tolerance: equal matrices applied to the same object have to give identical
// numbers.
bool sameBox(const TBBox3d& Aa, const TBBox3d& Ab) {
    return Aa.min.x == Ab.min.x && Aa.min.y == Ab.min.y && Aa.min.z == Ab.min.z && Aa.max.x == Ab.max.x &&
           Aa.max.y == Ab.max.y && Aa.max.z == Ab.max.z;
}

class oglContentMulti : public test::SceneRegistryTest {
protected:
    ToglObject* sharedCube(const std::string& Asource = "ODGM_1") {
        return test::addSharedCube(objects, Asource);
    }
    std::unique_ptr<ToglContentInterface> roundTrip(ToglContentInterface& Acontent) {
        return test::streamRoundTrip(objects, Acontent);
    }
};

TEST_F(oglContentMulti, BoundsCoverEveryInstanceOnceRead) {
    ToglObject* cube = sharedCube();
    ToglContentMulti multi(cube);
    for (const TMatrix& m : {translation(0, 0, 0), translation(10, 0, 0), translation(0, 10, 0)})
        multi.addInstance(m);
    // Has to be checked before getBoundBox, because that read clears the flag.
    EXPECT_TRUE(multi.data()->m_invalidBound);
    const TBBox3d& box = *multi.getBoundBox();
    EXPECT_FALSE(multi.data()->m_invalidBound);
    EXPECT_TRUE(box.min.x == 0 && box.min.y == 0 && box.min.z == 0);
    // The cube spans 0 to 1, so the instances at x = 10 and y = 10 reach 11, while z stays at 1.
    EXPECT_TRUE(box.max.x == 11 && box.max.y == 11 && box.max.z == 1);
    EXPECT_NEAR(multi.getBoundSphere()->radius, std::sqrt(11.0 * 11 * 2 + 1) / 2, 1e-12);

    // A turned instance reaches with all eight corners; a hidden one still counts.
    const int32_t turned = multi.addInstance(placement(M_PI / 4, 1, -20, 0, 0));
    // Hiding comes after addInstance has marked the bounds stale, so the next read recomputes them
    // with this instance included.
    multi.data()->m_instances->setVisibleInd(turned, false);
    // Turned by 45 degrees, the corner (0, 1) moves to x = -0.7071, giving -20.7071. The corners
    // (0, 0) and (1, 1) both end up at x = -20, so placing just the box's min and max would miss
    // it.
    EXPECT_NEAR(multi.getBoundBox()->min.x, -20 - std::sqrt(0.5), 1e-6);

    // Without instances, or without object: the origin.
    ToglContentMulti empty(cube);
    // Nothing was added, so this is the box from the constructor, returned without a computation.
    EXPECT_TRUE(atOrigin(*empty.getBoundBox()));
    EXPECT_FALSE(empty.hasData());
    ToglContentMulti orphan;
    orphan.addInstance(translation(5, 5, 5));
    // Here the flag is stale and calcBound does run, but it takes the branch for a null object in
    // spite of the instance at (5, 5, 5).
    EXPECT_TRUE(atOrigin(*orphan.getBoundBox()));
    EXPECT_FALSE(orphan.hasData());
}

TEST_F(oglContentMulti, HiddenInstancesAreDrawnButNotExpanded) {
    ToglObject* cube = sharedCube("ODGM_hidden");
    ToglContentMulti multi(cube);
    const std::vector<TMatrix> placements = {placement(0.3, 1, 0, 0, 0), placement(1.1, 2, 5, -3, 1),
                                             placement(-0.7, 0.5, -8, 4, 2.5)};
    for (const TMatrix& m : placements)
        multi.addInstance(m);
    // Indices count from 1, so this hides placements[1], the one scaled by 2.
    multi.data()->m_instances->setVisibleInd(2, false);

    test::TRecordingOglEngine engine;
    multi.render(3);
    // Three draws although one instance is hidden, in the order of adding, each with its matrix
    // unchanged.
    ASSERT_EQ(engine.draws.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(engine.draws[i].object, cube);
        EXPECT_EQ(engine.draws[i].layer, 3);
        EXPECT_EQ(engine.draws[i].matrix, placements[i]);
    }

    test::TRecordingOglCulling culling;
    multi.addToEngine(culling);
    ASSERT_EQ(culling.entries.size(), 1u);
    // The culling receives the content's own list and not a copy, which is why the addresses are
    // compared.
    EXPECT_EQ(culling.entries[0].instances, multi.data()->m_instances.get());
    EXPECT_EQ(culling.entries[0].bounding.max.x, multi.getBoundBox()->max.x);

    std::unique_ptr<ToglObject> expanded = multi.expand();
    ASSERT_TRUE(expanded->hasMetadata());
    EXPECT_TRUE(expanded->metadata()->isGenerated());
    EXPECT_EQ(expanded->metadata()->getString(),
              cube->metadata()->getInfo(std::numeric_limits<int32_t>::max()));
    // Two of the three instances are visible, so the 12 triangles of the cube become 24.
    EXPECT_EQ(expanded->getCount(3), 2 * cube->getCount(3));

    // numpy places the cube's vertices by the visible instances' matrices (column-major,
    // single precision); the expanded object holds exactly those points.
    std::ostringstream args;
    for (int32_t i = 1; i <= cube->vertices().maxind(); ++i) {
        const TFloat3d p = cube->vertices().getItemData(i)->getVertex3d();
        args << p.x << "," << p.y << "," << p.z << ";";
    }
    // The points go in as the first argument and the matrices after them. placements[1] is left
    // out because it is hidden. The script transposes each matrix after reshaping, since the
    // values arrive column by column.
    const std::string judged =
        test::runPython(R"(
import sys
import numpy as np
points = np.array([[float(v) for v in p.split(",")] for p in sys.argv[1].split(";") if p], dtype=np.float32)
homog = np.hstack([points, np.ones((len(points), 1), dtype=np.float32)])
out = []
for text in sys.argv[2:]:
    m = np.array([float(v) for v in text.split(",") if v], dtype=np.float32).reshape(4, 4).T
    placed = homog @ m.T
    out.extend("%.4f %.4f %.4f" % tuple(round(float(c), 4) + 0.0 for c in row[:3]) for row in placed)
for line in sorted(out):
    print(line)
)",
                        {args.str(), matrixText(placements[0]), matrixText(placements[2])});
    std::vector<std::string> ours;
    for (int32_t i = 1; i <= expanded->vertices().maxind(); ++i) {
        const TFloat3d p = expanded->vertices().getItemData(i)->getVertex3d();
        char line[96];
        // Adding 0.0 turns a rounded -0 into 0, so the text can't differ from the script's by the
        // sign of a zero.
        std::snprintf(line, sizeof line, "%.4f %.4f %.4f", std::round(p.x * 1e4) / 1e4 + 0.0,
                      std::round(p.y * 1e4) / 1e4 + 0.0, std::round(p.z * 1e4) / 1e4 + 0.0);
        ours.push_back(line);
    }
    // Both sides are sorted, so the comparison doesn't depend on the order in which the expansion
    // stores its vertices.
    std::sort(ours.begin(), ours.end());
    std::string ourText;
    for (const std::string& line : ours)
        ourText += line + "\n";
    EXPECT_EQ(ourText, judged);
    // Its bounds are computed.
    EXPECT_FALSE(atOrigin(expanded->getBoundBox()));

    // An object without metadata gives an expansion without.
    auto plain = test::makeCube();
    ToglContentMulti bare(plain.get());
    bare.addInstance(translation(1, 0, 0));
    EXPECT_FALSE(bare.expand()->hasMetadata());
    // This cube is owned by the test and not by the shared objects, so the reference is taken off
    // while the cube still exists.
    bare.setRefObj(nullptr);
}

TEST_F(oglContentMulti, CountsAndQuantitiesGoOverTheInstances) {
    ToglObject* cube = sharedCube();
    ToglObject* other = sharedCube("ODGM_2");
    ToglContentMulti five(cube);
    ToglContentSegmentMulti segment(cube);
    // The cubes have edge length 2 and stand 3 apart, so they don't overlap. They differ only in
    // position, which leaves the quantities of each one equal.
    for (int i = 0; i < 5; ++i)
        five.addInstance(placement(0, 2, i * 3.0, 0, 0));
    for (int i = 0; i < 4; ++i)
        segment.addInstance(translation(i, 0, 0));

    struct {
        ToglContentRefObjInterface* content;
        ToglObject* asked;
        bool as1;
        int32_t count;
    } cases[] = {{&five, cube, false, 5},
                 {&five, cube, true, 1},
                 {&five, other, false, 0},
                 {&segment, cube, false, 4},
                 {&segment, cube, true, 1}};
    for (const auto& c : cases) {
        // Starts at 0 for each case because getRefObjCount adds to what it is given.
        int32_t count = 0;
        c.content->getRefObjCount(c.asked, c.as1, count);
        EXPECT_EQ(count, c.count) << c.content->className() << " " << c.as1;
    }

    // 12 triangles placed 4 times.
    EXPECT_EQ(cube->getCount(3), 12);
    EXPECT_EQ(segment.getCount(3, true), 48);
    EXPECT_EQ(segment.getCount(3, false), 12);

    double value = 0;
    ASSERT_TRUE(five.getBIMProperty(BIM_PROPERTY_VOLUME, value));
    // Each cube scaled by 2 has volume 2 * 2 * 2 = 8, so five give 40; ignoring the scale would
    // give 5.
    EXPECT_NEAR(value, 5 * 8.0, 1e-9);
    ASSERT_TRUE(five.getBIMProperty(BIM_PROPERTY_COVERAGE, value));
    // One cube at the origin stands for each of the five, as moving it along x leaves its coverage
    // the same.
    EXPECT_NEAR(value, 5 * cube->getCoverage(placement(0, 2, 0, 0, 0)), 1e-9);
    EXPECT_GT(value, 0);
    for (ToglContentInterface* content :
         {static_cast<ToglContentInterface*>(&five), static_cast<ToglContentInterface*>(&segment)}) {
        ASSERT_TRUE(content->getBIMProperty(BIM_PROPERTY_COUNT, value));
        EXPECT_EQ(value, content == &five ? 5 : 4);
    }
    ToglContentMulti empty(cube);
    // value still holds 4 from the loop above, so the 0 expected next shows that the sum is reset
    // even without instances.
    ASSERT_TRUE(empty.getBIMProperty(BIM_PROPERTY_AREA, value));
    EXPECT_EQ(value, 0);
    // The station range still answers through the segment base.
    segment.setStations(10, 35);
    // Length is not summed over the instances; the request falls through to the base, which gives
    // 35 - 10 = 25 however many placements there are.
    ASSERT_TRUE(segment.getBIMProperty(BIM_PROPERTY_LENGTH, value));
    EXPECT_EQ(value, 25);
}

TEST_F(oglContentMulti, AssignModesTakeTheSourceInstances) {
    ToglObject* cube = sharedCube();
    ToglContentMulti source(cube);
    source.addInstance(translation(1, 0, 0));
    source.addInstance(translation(2, 0, 0));
    source.data()->m_instances->setVisibleInd(2, false);

    // Flags of the target's instances after assigning onto one existing visible instance.
    struct {
        int32_t mode;
        std::vector<int32_t> flags;
    } cases[] = {{0, {1, 0}}, {1, {1, 0}}, {2, {1, 1}}, {3, {1, 1, 1}}, {4, {1, 0, 0}}};
    for (const auto& c : cases) {
        ToglContentMulti target(cube);
        target.addInstance(translation(9, 9, 9));
        target.assign(&objects, &source, false, c.mode);
        std::vector<int32_t> flags;
        const ToglInstanzStatic& instances = *target.data()->m_instances;
        for (int32_t i = 1; i <= instances.maxind(); ++i)
            flags.push_back(instances.getItemData(i)->m_flags);
        EXPECT_EQ(flags, c.flags) << "mode " << c.mode;
        EXPECT_EQ(target.refobj(), cube);
    }

    // A clone is a copy of the same kind with its own list.
    ToglContentSegmentMulti segment(cube);
    segment.setStations(1, 2);
    segment.addInstance(translation(3, 0, 0));
    // Mode 0 copies the list, and true for the id makes the clone keep the identity of its source.
    auto copy = segment.clone(&objects, 0, true);
    auto* copied = dynamic_cast<ToglContentSegmentMulti*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getId(), segment.getId());
    EXPECT_EQ(copied->stationEnd(), 2);
    // Separate lists mean that adding to or hiding in the clone doesn't reach the source.
    EXPECT_NE(copied->data()->m_instances.get(), segment.data()->m_instances.get());
    EXPECT_EQ(copied->data()->m_instances->maxind(), 1);
}

TEST_F(oglContentMulti, RecordsKeepInstancesAndFlags) {
    ToglObject* cube = sharedCube("ODGM_rec");
    ToglContentMulti multi(cube);
    multi.addInstance(placement(0.5, 1.5, 1, 2, 3));
    multi.addInstance(translation(-4, 0, 2));
    // Hides the first instance because the XML part below compares just index 1; with a visible
    // one there, a lost flag could go unnoticed.
    multi.data()->m_instances->setVisibleInd(1, false);
    ToglContentSegmentMulti segment(cube);
    segment.setStations(100, 180.5);
    segment.addInstance(translation(7, 0, 0));

    for (ToglContentRefObjInterface* content : {static_cast<ToglContentRefObjInterface*>(&multi),
                                                static_cast<ToglContentRefObjInterface*>(&segment)}) {
        SCOPED_TRACE(content->className());
        PoglContentMultiData data = getContentMultiData(content);
        auto read = roundTrip(*content);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->classType(), content->classType());
        PoglContentMultiData readData = getContentMultiData(read.get());
        ASSERT_NE(readData, nullptr);
        ASSERT_EQ(readData->m_instances->maxind(), data->m_instances->maxind());
        for (int32_t i = 1; i <= data->m_instances->maxind(); ++i) {
            EXPECT_EQ(readData->m_instances->getItemData(i)->m_flags,
                      data->m_instances->getItemData(i)->m_flags);
            // Matrices are compared exactly: a record has to give back the same floats, including
            // those of the turned and scaled placement.
            EXPECT_EQ(readData->m_instances->getItemData(i)->m_matrix,
                      data->m_instances->getItemData(i)->m_matrix);
        }
        // Bounds of what was read follow its instances.
        EXPECT_TRUE(sameBox(*read->getBoundBox(), *content->getBoundBox()));

        TXMLTag tag("content");
        content->writeToXML(&objects, tag);
        auto fromXml = ToglContents::createContent(content->className());
        fromXml->loadFromXML(&objects, tag);
        PoglContentMultiData xmlData = getContentMultiData(fromXml.get());
        ASSERT_EQ(xmlData->m_instances->maxind(), data->m_instances->maxind());
        EXPECT_EQ(xmlData->m_instances->getItemData(1)->m_flags, data->m_instances->getItemData(1)->m_flags);
        EXPECT_EQ(xmlData->m_instances->getItemData(1)->m_matrix,
                  data->m_instances->getItemData(1)->m_matrix);
    }
    // The content read is a temporary that lives until the end of this statement, so the pointer
    // from the cast must not be kept beyond it.
    EXPECT_EQ(dynamic_cast<ToglContentSegmentMulti*>(roundTrip(segment).get())->stationEnd(), 180.5);

    // Older records name the plain kind differently.
    EXPECT_EQ(ToglContents::createContent("ToglNodeContentMulti")->classType(),
              ToglContentMulti::classInfo());
    // An object that may not be exported has no instances in XML.
    cube->setExportAllowed(false);
    TXMLTag hidden("content");
    multi.writeToXML(&objects, hidden);
    EXPECT_EQ(hidden.findChild("matrix"), nullptr);
}

TEST_F(oglContentMulti, DamagedRecordsFailAndLeaveNoData) {
    ToglObject* cube = sharedCube();
    ToglContentMulti multi(cube);
    for (int i = 0; i < 3; ++i)
        multi.addInstance(translation(i, 0, 0));
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    ToglContents::saveContentToStream(&multi, &objects, out, nullptr);
    const std::string bytes(reinterpret_cast<const char*>(out.stream()), static_cast<size_t>(out.getSize()));
    // Cuts the record at every fifth byte. The loop stops short of the full size, so the complete
    // record is never among the inputs.
    for (size_t cut = 5; cut < bytes.size(); cut += 5) {
        TDataStreamHeap in(bytes.data(), static_cast<int64_t>(cut), STREAM_FLAG_HEADER);
        auto read = ToglContents::loadContentFromStream(&objects, in, nullptr);
        // The stream has to report the failure itself, since a content may come back even from a
        // cut record.
        EXPECT_NE(in.error(), 0) << cut;
        // read may be null, in which case getContentMultiData gives null and the check is skipped.
        // Where a content exists, it must hold fewer than the three instances saved.
        if (auto* data = getContentMultiData(read.get())) {
            EXPECT_LT(data->m_instances->maxind(), 3) << cut;
        }
    }
}

TEST_F(oglContentMulti, PlanOperationsTakeEveryInstance) {
    ToglObject* cube = sharedCube();
    ToglContentMulti multi(cube);
    multi.addInstance(translation(0, 0, 0));
    multi.addInstance(translation(5, 0, 0));
    multi.data()->m_instances->setVisibleInd(2, false);

    auto outlines = multi.getOutlines();
    // One outline per instance, the hidden second one included.
    EXPECT_EQ(outlines->maxind(), 2);
    double area = 0;
    ASSERT_TRUE(multi.getBIMProperty(BIM_PROPERTY_AREAFUSION, area));
    // The two unit squares lie at x = 0 and x = 5 and don't overlap, so the fused area is 1 + 1 =
    // 2.
    EXPECT_NEAR(area, 2.0, 1e-9);

    // Heights come from the projector at each instance's plan position.
    class TSlope : public TProjectorInterface {
    public:
        // Accepts only positions beyond x = 1, so the instance at x = 0 is turned down while the
        // one at x = 5 gets the height 10.
        bool project(const TFloat2d& Ap, double& height) const override {
            height = Ap.x * 2;
            return Ap.x > 1;
        }
    } slope;
    multi.project(&slope);
    // Element 14 is the z part of the translation in a column-major matrix.
    EXPECT_EQ(multi.data()->m_instances->getItemData(1)->m_matrix[14], 0);
    EXPECT_EQ(multi.data()->m_instances->getItemData(2)->m_matrix[14], 10);

    // Copying into an object takes the visible instances only.
    ToglObject target(8);
    multi.copyToObject(&target, nullptr);
    // Eight vertices are the corners of a single cube, the visible first instance; taking the
    // hidden one as well would give 16.
    EXPECT_EQ(target.vertices().maxind(), 8);
}

} // namespace
} // namespace vx
