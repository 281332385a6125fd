/*
 * Checks the rotating animator by itself, then the contents that are placed by one animator or by
 * a set of instances. Expected values rest on a unit cube at the origin and on a turn that lowers
 * the angle by 2 pi every 5000 ms, wrapped into the range from 0 up to 2 pi. Recording engines and
 * culling objects capture what is drawn or handed over, and heap streams are written and read back
 * to compare the result. Writer and reader share the fixture's object collection, so a restored
 * reference can lead back to the same cube.
 */
#include "scene/graph/UoglContentAnimated.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "RecordingOglCulling.h"
#include "RecordingOglEngine.h"
#include "SceneRegistryTest.h"
#include "SceneTestAnimatedInstances.h"
#include "SceneTestObjects.h"
#include "SceneTestPlacements.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/URandom.h"
#include "core/UXMLTag.h"
#include "scene/graph/UoglContentMulti.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/graph/UoglPlacedContents.h"

namespace vx {
namespace {

using test::translation;

constexpr double PI = std::numbers::pi;

// Replaces the random start angle with a fixed one, so results can be computed by hand; the matrix
// becomes the origin that the turn is applied to.
std::unique_ptr<ToglAnimatorRotateYZ> rotation(double Aangle, const TMatrix& Amatrix) {
    auto animator = std::make_unique<ToglAnimatorRotateYZ>();
    animator->setAngle(Aangle);
    animator->setMatrix(Amatrix);
    return animator;
}

using test::TRisingInstances;

// An animator of a kind that readers do not know, with parameters of its own.
class TForeignAnimator : public ToglAnimatorInterface {
    VX_CLASS(TForeignAnimator)
public:
    std::unique_ptr<ToglAnimatorInterface> clone() const override {
        return std::make_unique<TForeignAnimator>();
    }
    void setMatrix(const TMatrix& Amatrix) override { m_matrix = Amatrix; }
    TMatrix* getMatrix() override { return &m_matrix; }
    void update(uint32_t) override {}
    bool canWriteToStream() const override { return writable; }
    void writeToStream(TDataStreamInterface& Astream) const override {
        // Enough data to be mistaken for a following record if a reader went on after the unknown
        // name.
        for (int i = 0; i < 7; ++i)
            Astream.writeInt(0x41414141);
    }
    bool writable = true;

private:
    TMatrix m_matrix = translation(0, 0, 0);
};
VX_REGISTER_CLASS(TForeignAnimator, ToglAnimatorInterface)

// Column Acolumn of the 3x3 part.
TFloat3d axis(const TMatrix& Am, int Acolumn) {
    // Columns start four elements apart, so column 2 is read from elements 8, 9 and 10.
    return makeFloat3d(Am[4 * Acolumn], Am[4 * Acolumn + 1], Am[4 * Acolumn + 2]);
}

// Time lowers the angle: 1250 ms is a quarter of the 5000 ms turn, so 0.5 becomes 0.5 - pi/2, and
// 2 pi is added to bring it back above 0. The split cases must land where one step of the same
// total would, as 4 x 625 + 2500 = 5000 does.
TEST(ToglAnimatorRotateYZ, TurnsOnceEveryFiveSecondsHoweverTimeIsSplit) {
    struct {
        double start;
        std::vector<uint32_t> steps;
        double angle;
    } cases[] = {
        {0.5, {1250}, 0.5 - PI / 2 + 2 * PI},
        {0.5, {5000}, 0.5},
        {0.5, {1000, 250}, 0.5 - PI / 2 + 2 * PI},
        {2.0, {625, 625, 625, 625, 2500}, 2.0},
        {0.0, {2500}, PI},
        {1.0, {0}, 1.0},
        // A day and two seconds in one step lands where the two seconds would.
        {3.0, {86'402'000}, 3.0 - 2 * PI * 2000 / 5000},
    };
    // In the day-long step 86'400'000 ms are 17280 whole turns, so the remaining 2000 ms take 0.4
    // of a turn off 3.0, giving about 0.487.
    for (const auto& c : cases) {
        auto animator = rotation(c.start, translation(0, 0, 0));
        for (uint32_t step : c.steps)
            animator->update(step);
        EXPECT_NEAR(animator->angle(), c.angle, 1e-9) << c.start << " " << c.steps.size();
        EXPECT_GE(animator->angle(), 0);
        EXPECT_LT(animator->angle(), 2 * PI);
    }
    EXPECT_NEAR(0.5 - PI / 2 + 2 * PI, 5.2124, 1e-4);
}

TEST(ToglAnimatorRotateYZ, TurnsTheOriginAboutItsOwnYAxis) {
    auto animator = rotation(PI / 2, translation(4, 5, 6));
    // A zero step rebuilds the matrix from the angle without moving the angle on.
    animator->update(0);
    const TMatrix& m = *animator->getMatrix();
    const TFloat3d x = axis(m, 0);
    const TFloat3d z = axis(m, 2);
    // At a quarter turn x goes to -z and z goes to x, which fixes the direction of the turn.
    EXPECT_NEAR(x.x, 0, 1e-7);
    EXPECT_NEAR(x.y, 0, 1e-7);
    EXPECT_NEAR(x.z, -1, 1e-7);
    EXPECT_NEAR(z.x, 1, 1e-7);
    EXPECT_NEAR(z.y, 0, 1e-7);
    EXPECT_NEAR(z.z, 0, 1e-7);
    EXPECT_EQ(axis(m, 1).y, 1.0f);
    EXPECT_TRUE(m[12] == 4 && m[13] == 5 && m[14] == 6 && m[15] == 1);
    // The origin stays as set.
    EXPECT_EQ(animator->origin(), translation(4, 5, 6));

    // The turn is applied on the right: the origin's own y axis (here its x) is kept.
    TMatrix tilted{};
    // After this rotation about z the origin's y axis points along -x. Multiplying on the right
    // keeps that axis; a turn about the world y axis would have swung it to z.
    TMatrixHelper::rotate(PI / 2, 0, 0, 1, tilted);
    auto turned = rotation(PI / 2, tilted);
    turned->update(0);
    const TFloat3d y = axis(*turned->getMatrix(), 1);
    EXPECT_NEAR(y.x, -1, 1e-7);
    EXPECT_NEAR(y.y, 0, 1e-7);
}

TEST(ToglAnimatorRotateYZ, StartAngleComesFromTheRandomSource) {
    // The source is captured by reference, so changing next sets the following draw. A draw is a
    // fraction of a full turn: 0.25 gives pi/2 and 0.75 gives 1.5 pi.
    double next = 0.25;
    TRandomSourceGuard guard([&next] { return next; });
    ToglAnimatorRotateYZ first;
    EXPECT_NEAR(first.angle(), PI / 2, 1e-12);
    EXPECT_TRUE(TMatrixHelper::isZero(*first.getMatrix()));
    next = 0.75;
    ToglAnimatorRotateYZ second;
    EXPECT_NEAR(second.angle(), 1.5 * PI, 1e-12);
    // A clone keeps the angle and both placements, not a new random angle.
    first.setMatrix(translation(1, 2, 3));
    // Moves the placement away from the origin, so the checks below can tell the two copies apart.
    first.update(100);
    auto copy = first.clone();
    auto* copied = dynamic_cast<ToglAnimatorRotateYZ*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->angle(), first.angle());
    EXPECT_EQ(*copied->getMatrix(), *first.getMatrix());
    EXPECT_EQ(copied->origin(), first.origin());
}

TEST(ToglAnimatorRotateYZ, StreamKeepsAngleAndOriginOnly) {
    TMatrix origin = translation(7, 8, 9);
    origin[0] = 2;
    auto animator = rotation(1.25, origin);
    // After the turn the current matrix differs from the origin, which shows which of the two was
    // stored.
    animator->update(300);
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    animator->writeToStream(out);
    TDataStreamHeap in(out.stream(), out.getSize(), STREAM_FLAG_HEADER);
    ToglAnimatorRotateYZ read;
    read.loadFromStream(in);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(in.getRemaining(), 0);
    EXPECT_EQ(read.angle(), animator->angle());
    // The current placement is the origin until the next update.
    EXPECT_EQ(*read.getMatrix(), origin);
    read.update(0);
    EXPECT_EQ(*read.getMatrix(), *animator->getMatrix());
}

TEST(ToglAnimatorRotateYZ, StoredAnglesOfAnySizeTurnAtOnce) {
    const double inf = std::numeric_limits<double>::infinity();
    // fmod keeps the sign of its first argument, so the negative case needs 2 pi added. At 1e18
    // neighbouring doubles lie 128 apart, so adding or subtracting a single turn does not change
    // the value at all. Angles that are not finite come back as 0.
    struct {
        double stored;
        double expected;
    } cases[] = {{-1e18, std::fmod(-1e18, 2 * PI) + 2 * PI},
                 {1e18, std::fmod(1e18, 2 * PI)},
                 {std::nan(""), 0},
                 {-inf, 0},
                 {inf, 0}};
    for (const auto& c : cases) {
        auto source = rotation(c.stored, translation(1, 2, 3));
        TDataStreamHeap out(STREAM_FLAG_HEADER);
        source->writeToStream(out);
        TDataStreamHeap in(out.stream(), out.getSize(), STREAM_FLAG_HEADER);
        ToglAnimatorRotateYZ read;
        read.loadFromStream(in);
        // Turning down a huge negative angle one full turn at a time would never end.
        auto turned = test::runDetached([&read] {
            read.update(0);
            return read.angle();
        });
        ASSERT_TRUE(test::mustFinish(turned, std::chrono::seconds(60)));
        const double angle = turned.get();
        EXPECT_NEAR(angle, c.expected, 1e-6) << c.stored;
        for (float v : *read.getMatrix())
            EXPECT_TRUE(std::isfinite(v)) << c.stored;
    }
}

TEST(ToglAnimatorRotateYZ, OnlyItsOwnNameCreatesAnAnimator) {
    EXPECT_NE(dynamic_cast<ToglAnimatorRotateYZ*>(
                  ToglAnimatorInterface::createAnimator("ToglAnimatorRotateYZ").get()),
              nullptr);
    // The match is exact in case and length. TForeignAnimator is registered as a class and still
    // refused, which the unknown-animator test below depends on.
    for (const char* name :
         {"", "toglanimatorrotateyz", "ToglAnimatorInterface", "ToglAnimatorRotateYZ ", "TForeignAnimator"})
        EXPECT_EQ(ToglAnimatorInterface::createAnimator(name), nullptr) << name;
}

class oglContentAnimated : public test::SceneRegistryTest {
protected:
    ToglObject* sharedCube(const std::string& Asource = "ODGM_1") {
        return test::addSharedCube(objects, Asource);
    }
    // A set of three placements along x, with the given visibility.
    static std::unique_ptr<TRisingInstances> three(bool Afirst, bool Asecond, bool Athird) {
        auto set = std::make_unique<TRisingInstances>();
        set->items = {{Afirst, translation(0, 0, 0)},
                      {Asecond, translation(10, 0, 0)},
                      {Athird, translation(20, 0, 0)}};
        return set;
    }
};

TEST_F(oglContentAnimated, BoundsAndDrawingFollowTheAnimator) {
    ToglObject* cube = sharedCube();
    ToglContentAnimated content(cube, rotation(0, translation(10, 0, 0)));
    EXPECT_TRUE(content.hasData());
    content.calcBound();
    EXPECT_EQ(content.getBoundBox()->min.x, 10);
    EXPECT_EQ(content.getBoundBox()->max.x, 11);

    // A quarter turn swings the cube's x extent to -z.
    EXPECT_TRUE(content.updateAnimation(3750));
    // 3750 ms takes three quarters of a turn off angle 0, and -1.5 pi wraps to pi/2.
    EXPECT_NEAR(content.getBoundBox()->min.z, -1, 1e-6);
    EXPECT_NEAR(content.getBoundBox()->max.z, 0, 1e-6);
    // A copy by value, since getMatrix points into the animator and would follow later updates.
    const TMatrix pose = *content.animator()->getMatrix();

    test::TRecordingOglEngine engine;
    content.render(2);
    ASSERT_EQ(engine.draws.size(), 1u);
    EXPECT_EQ(engine.draws[0].matrix, pose);
    test::TRecordingOglCulling culling;
    content.addToEngine(culling);
    ASSERT_EQ(culling.entries.size(), 1u);
    EXPECT_EQ(culling.entries[0].kind, test::TRecordingOglCulling::PLACED);
    EXPECT_EQ(culling.entries[0].matrix, pose);

    // Without animator: no data, nothing drawn.
    ToglContentAnimated still(cube);
    EXPECT_FALSE(still.hasData());
    still.render(2);
    still.addToEngine(culling);
    EXPECT_EQ(engine.draws.size(), 1u);
    EXPECT_EQ(culling.entries.size(), 1u);
    ToglContents list;
    std::unique_ptr<ToglContentInterface> offered = std::make_unique<ToglContentAnimated>(cube);
    EXPECT_EQ(list.addContentCheck(offered), nullptr);

    // A clone turns on its own.
    auto copy = content.clone(&objects, 0, false);
    auto* copied = dynamic_cast<ToglContentAnimated*>(copy.get());
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied->animator(), content.animator());
    // Only the clone moves on; a shared animator would change the pose of the original too.
    copied->updateAnimation(1000);
    EXPECT_EQ(*content.animator()->getMatrix(), pose);
}

TEST_F(oglContentAnimated, StreamsCarryTheAnimatorAndXmlDoesNot) {
    ToglObject* cube = sharedCube();
    ToglContentAnimated content(cube, rotation(2.5, translation(3, 0, 0)));
    content.updateAnimation(700);
    auto read = test::streamRoundTrip(objects, content);
    auto* animated = dynamic_cast<ToglContentAnimated*>(read.get());
    ASSERT_NE(animated, nullptr);
    auto* animator = dynamic_cast<ToglAnimatorRotateYZ*>(animated->animator());
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->angle(), dynamic_cast<ToglAnimatorRotateYZ*>(content.animator())->angle());
    // The 700 ms turn survives in the angle alone; the matrix read back is the origin until an
    // update.
    EXPECT_EQ(*animator->getMatrix(), translation(3, 0, 0));
    EXPECT_EQ(animated->refobj(), cube);

    // XML has the object only, so what is read back has no data and a list drops it.
    ToglContents list;
    list.addContent(content.clone(&objects, 0, false));
    TXMLTag tag("node");
    list.writeToXML(&objects, tag);
    ASSERT_EQ(tag.getChildCount(), 1);
    ToglContents back;
    back.loadFromXML(&objects, tag);
    EXPECT_EQ(back.getContentCount(), 0);
}

TEST_F(oglContentAnimated, AnUnknownAnimatorStopsTheStream) {
    ToglObject* cube = sharedCube();
    ToglContents list;
    auto foreign = std::make_unique<TForeignAnimator>();
    list.addContent(std::make_unique<ToglContentAnimated>(cube, std::move(foreign)));
    list.addStaticIdent(cube);
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    list.writeToStream(&objects, out, nullptr);
    ASSERT_EQ(out.error(), 0);

    TDataStreamHeap in(out.stream(), out.getSize(), STREAM_FLAG_HEADER);
    ToglContents read;
    read.loadFromStream(&objects, in, nullptr);
    // Its parameters would otherwise be read as the next content's class name.
    EXPECT_EQ(in.error(), RESULT_BAD_FORM);
    // Neither the broken content nor the static one behind it is kept.
    EXPECT_EQ(read.getContentCount(), 0);

    // An animator that cannot be stored keeps its content out of the list's record.
    static_cast<TForeignAnimator*>(static_cast<ToglContentAnimated*>(list.getContent(1))->animator())
        ->writable = false;
    EXPECT_FALSE(ToglContents::canWriteContent(list.getContent(1)));
    TDataStreamHeap without(STREAM_FLAG_HEADER);
    list.writeToStream(&objects, without, nullptr);
    TDataStreamHeap again(without.stream(), without.getSize(), STREAM_FLAG_HEADER);
    ToglContents rest;
    rest.loadFromStream(&objects, again, nullptr);
    // With that content left out the record is readable to its end and holds the static cube
    // alone.
    EXPECT_EQ(again.error(), 0);
    ASSERT_EQ(rest.getContentCount(), 1);
    EXPECT_EQ(rest.getContent(1)->classType(), ToglContentIdent::classInfo());
}

TEST_F(oglContentAnimated, MultiBoundsCoverTheVisibleInstances) {
    ToglObject* cube = sharedCube();
    ToglContentMultiAnimated onlyThird(cube, three(false, false, true));
    onlyThird.calcBound();
    // The hidden instances at 0 and 10 must not stretch the box, and neither may a zero box as
    // starting value.
    EXPECT_EQ(onlyThird.getBoundBox()->min.x, 20);
    EXPECT_EQ(onlyThird.getBoundBox()->max.x, 21);
    EXPECT_EQ(onlyThird.getBoundSphere()->center.x, 20.5);
    // Each visible instance got its own bounds.
    EXPECT_EQ(onlyThird.animators()->getBoundBox(3)->max.x, 21);
    // Half the diagonal of a unit cube, about 0.866.
    EXPECT_NEAR(onlyThird.animators()->getBoundSphere(3)->radius, std::sqrt(3.0) / 2, 1e-12);

    ToglContentMultiAnimated outer(cube, three(true, false, true));
    outer.calcBound();
    EXPECT_EQ(outer.getBoundBox()->min.x, 0);
    EXPECT_EQ(outer.getBoundBox()->max.x, 21);
    // The update raises the instances by 1 along z, and the bounds follow: the lower edge goes
    // from 0 to 1.
    EXPECT_TRUE(outer.updateAnimation(16));
    EXPECT_EQ(outer.getBoundBox()->min.z, 1);

    ToglContentMultiAnimated hidden(cube, three(false, false, false));
    EXPECT_FALSE(hidden.hasData());
    hidden.calcBound();
    EXPECT_EQ(hidden.getBoundBox()->max.x, 0);
    EXPECT_FALSE(ToglContentMultiAnimated(cube).hasData());
    EXPECT_TRUE(outer.hasData());
}

TEST_F(oglContentAnimated, MultiDrawsAllCullsVisibleAndCountsInstances) {
    ToglObject* cube = sharedCube();
    ToglContentMultiAnimated multi(cube, three(true, false, true));
    // addToEngine tests the stored spheres, so they have to exist first.
    multi.calcBound();
    test::TRecordingOglEngine engine;
    multi.render(1);
    // The hidden second instance is drawn as well; only culling leaves it out.
    EXPECT_EQ(engine.draws.size(), 3u);

    // Looking at the first instance from the -x side: the third is behind the eye.
    test::TRecordingOglCulling culling;
    // From x = -5 looking along +x, both visible cubes lie ahead; the hidden one at x = 10 is not
    // handed over.
    culling.lookAt(makeFloat3d(-5, 0.5, 0.5), makeFloat3d(0, 0.5, 0.5));
    multi.addToEngine(culling);
    ASSERT_EQ(culling.entries.size(), 2u);
    EXPECT_EQ(culling.entries[0].matrix, translation(0, 0, 0));
    EXPECT_EQ(culling.entries[1].matrix, translation(20, 0, 0));
    culling.entries.clear();
    // From x = 15 the first cube lies behind the eye, so only the one at 20 remains.
    culling.lookAt(makeFloat3d(15, 0.5, 0.5), makeFloat3d(30, 0.5, 0.5));
    multi.addToEngine(culling);
    ASSERT_EQ(culling.entries.size(), 1u);
    EXPECT_EQ(culling.entries[0].matrix, translation(20, 0, 0));

    // The cube counts 12 here, and three instances make 36 although one is hidden.
    EXPECT_EQ(multi.getCount(3, true), 36);
    EXPECT_EQ(multi.getCount(3, false), 12);
    int32_t count = 0;
    multi.getRefObjCount(cube, false, count);
    EXPECT_EQ(count, 3);
    // Adds to the same variable: 3 from the call above plus 1 for the whole set.
    multi.getRefObjCount(cube, true, count);
    EXPECT_EQ(count, 4);

    auto copy = multi.clone(&objects, 0, false);
    auto* copied = dynamic_cast<ToglContentMultiAnimated*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied->animators(), multi.animators());
    EXPECT_EQ(copied->animators()->getCount(), 3);
}

TEST_F(oglContentAnimated, ListsNeverWriteMultiAnimatedContents) {
    ToglObject* cube = sharedCube();
    ToglContents list;
    list.addStaticIdent(cube);
    list.addContent(std::make_unique<ToglContentMultiAnimated>(cube, three(true, true, true)));
    list.addSearchStaticMulti(cube, translation(1, 2, 3));
    // The static placement gets a content of its own instead of joining the animated set of the
    // same cube.
    ASSERT_EQ(list.getContentCount(), 3);
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    list.writeToStream(&objects, out, nullptr);
    TDataStreamHeap in(out.stream(), out.getSize(), STREAM_FLAG_HEADER);
    int32_t autoinc = 0;
    int32_t count = 0;
    // The record opens with two integers, the second being the number of contents. It must count
    // only what is written, 2 of the 3, or a reader would look for a record that is not there.
    in.readInt(autoinc);
    in.readInt(count);
    EXPECT_EQ(count, list.getContentCount() - 1);
    TXMLTag tag("node");
    list.writeToXML(&objects, tag);
    EXPECT_EQ(tag.getChildCount(), 2);

    EXPECT_EQ(list.searchAnimatedMulti(cube), list.getContent(2));
    EXPECT_EQ(list.searchStaticMulti(cube), list.getContent(3));
}

} // namespace
} // namespace vx
