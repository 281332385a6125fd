/*
 * Exercises the instance list through small scenes whose results can be worked out by hand. Lists
 * are filled with add, mostly with pure translations, so the x value in matrix element 12 tells
 * which instance ended up where. Items are fetched by indexes that start at 1. The stream tests
 * write a list or raw bytes to memory and read them back whole, cut short or patched, while
 * multiply is checked against a Python script.
 */
#include "scene/objects/UoglInstanzStatic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>

#include "RecordingOglEngine.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UXMLTag.h"
#include "geometry/UProjectorInterface.h"

namespace vx {
namespace {

// The result is the identity with the offsets in elements 12 to 14, as the text in the XML test
// shows.
TMatrix translation(double Ax, double Ay, double Az) {
    TMatrix m;
    TMatrixHelper::translate(Ax, Ay, Az, m);
    return m;
}

// Three instances at x = 1, 2, 3; the second invisible.
void fillThree(ToglInstanzStatic& Alist) {
    // The flags cover the cases that matter: 1 is plainly visible, 0 is invisible, and 1 | 4 = 5
    // is visible with a caller's bit that visibility changes must keep.
    Alist.add(translation(1, 0, 0), 1);
    Alist.add(translation(2, 0, 0), 0);
    Alist.add(translation(3, 0, 0), 1 | 4);
}

TEST(oglInstanzStatic, VisibilityAndTheChangedMark) {
    ToglInstanzStatic list(16);
    fillThree(list);
    // Adding does not set the mark; only changes to instances already in the list do.
    EXPECT_FALSE(list.changed());
    EXPECT_TRUE(list.isVisibleInd(1));
    EXPECT_FALSE(list.isVisibleInd(2));
    // Clearing bit 0 of 5 leaves 4.
    list.setVisibleInd(3, false);
    EXPECT_EQ(list.getItemData(3)->m_flags, 4); // other bits stay
    EXPECT_TRUE(list.changed());
    // The mark stays up until it is reset, so it is cleared here to let the next check see the
    // effect of setVisible alone.
    list.setChanged(false);
    list.setVisible(true);
    EXPECT_TRUE(list.changed());
    for (int32_t i = 1; i <= 3; ++i)
        EXPECT_TRUE(list.isVisibleInd(i));
}

TEST(oglInstanzStatic, AssignByMode) {
    ToglInstanzStatic source;
    fillThree(source);
    struct Case {
        int32_t mode;
        std::vector<float> xs; // of the instances after two already present
        std::vector<int32_t> flags;
    };
    // The source flags are 1, 0 and 5. Mode 2 drops the second instance, mode 3 sets bit 0 and
    // gives 1, 1, 5, and mode 4 clears it and gives 0, 0, 4.
    const Case cases[] = {{2, {1, 3}, {1, 5}}, {3, {1, 2, 3}, {1, 1, 5}}, {4, {1, 2, 3}, {0, 0, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ToglInstanzStatic list;
        list.add(translation(-1, 0, 0), 1);
        list.add(translation(-2, 0, 0), 1);
        list.assign(source, c.mode);
        ASSERT_EQ(list.maxind(), 2 + static_cast<int32_t>(c.xs.size()));
        for (size_t k = 0; k < c.xs.size(); ++k) {
            // Items 1 and 2 were there before the call, so the appended ones start at 3.
            EXPECT_EQ(list.getItemData(3 + k)->m_matrix[12], c.xs[k]);
            EXPECT_EQ(list.getItemData(3 + k)->m_flags, c.flags[k]);
        }
        // The appending modes go through addItem and leave the mark alone.
        EXPECT_FALSE(list.changed());
    }
    ToglInstanzStatic copy;
    copy.add(translation(9, 9, 9), 1);
    // Mode 0 lies outside 2 to 4, so the list becomes a copy: the instance at 9, 9, 9 goes and the
    // count is 3, not 4.
    copy.assign(source, 0);
    ASSERT_EQ(copy.maxind(), 3);
    // A record is 4 bytes of flags and 16 floats of 4 bytes, 68 in all, so there is no padding
    // that could upset a bytewise comparison.
    EXPECT_EQ(std::memcmp(copy.getDataPtr(), source.getDataPtr(), source.getDataSize()), 0);
}

TEST(oglInstanzStatic, MultiplyMatchesNumpySummingInSinglePrecision) {
    // The fixed seed gives the same matrices on each run, so a failure can be repeated.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-1000, 1000);
    TMatrix a;
    for (float& f : a)
        f = value(random);
    ToglInstanzStatic list;
    for (int i = 0; i < 5; ++i) {
        TMatrix m;
        for (float& f : m)
            f = value(random) / 7;
        list.add(m, 1);
    }
    std::ostringstream text;
    auto write = [&](const TMatrix& Am) {
        for (float f : Am) {
            char buffer[32];
            // Nine significant digits are enough to restore a float exactly, so Python starts from
            // the same bits.
            std::snprintf(buffer, sizeof buffer, "%.9g ", f);
            text << buffer;
        }
        text << "\n";
    };
    // The inputs are written out before multiply runs, because it overwrites the matrices in
    // place.
    write(a);
    for (int32_t i = 1; i <= list.maxind(); ++i)
        write(list.getItemData(i)->m_matrix);
    test::TTempDir dir;
    // The script repeats the arithmetic of multiply: each product is formed in double and the
    // running sum is rounded to single after each of the four terms. With j outside and i inside,
    // it prints the elements in storage order i + 4 * j.
    const std::string out =
        test::runPython("import sys, numpy as np\n"
                        "rows = [np.array(l.split(), dtype=np.float32) for l in open(sys.argv[1])]\n"
                        "a = rows[0].astype(np.float64)\n"
                        "for m in rows[1:]:\n"
                        "    m = m.astype(np.float64)\n"
                        "    r = []\n"
                        "    for j in range(4):\n"
                        "        for i in range(4):\n"
                        "            s = np.float32(0)\n"
                        "            for k in range(4):\n"
                        "                s = np.float32(np.float64(s) + a[i + 4 * k] * m[k + 4 * j])\n"
                        "            r.append(s)\n"
                        "    print(' '.join(np.float32(v).tobytes().hex() for v in r))\n",
                        {dir.write("matrices.txt", text.str())});
    list.multiply(a);
    EXPECT_TRUE(list.changed());
    std::istringstream expected(out);
    for (int32_t i = 1; i <= list.maxind(); ++i)
        for (int e = 0; e < 16; ++e) {
            std::string hex;
            ASSERT_TRUE(expected >> hex);
            const float got = list.getItemData(i)->m_matrix[e];
            // Comparing the bytes as hex demands identical bits, so a sum rounded only once at the
            // end would show up even in the last digit.
            EXPECT_EQ(test::hex(std::string_view(reinterpret_cast<const char*>(&got), 4)), hex)
                << "instance " << i << " element " << e;
        }

    // The identity changes nothing but still marks the list.
    ToglInstanzStatic moved;
    moved.add(translation(1, 2, 3), 1);
    TMatrix identity;
    TMatrixHelper::ident(identity);
    moved.multiply(identity);
    EXPECT_TRUE(TMatrixHelper::isEqual(moved.getItemData(1)->m_matrix, translation(1, 2, 3)));
    EXPECT_TRUE(moved.changed());
    // The argument is applied from the left, so the offsets add up: 1 + 10, 2 + 0 and 3 - 1 give
    // 11, 2, 2.
    moved.multiply(translation(10, 0, -1));
    EXPECT_TRUE(TMatrixHelper::isEqual(moved.getItemData(1)->m_matrix, translation(11, 2, 2)));
}

// Heights on the plane z = x + 100, only east of x = 0.
class TEastPlane : public TProjectorInterface {
public:
    // On false the output is left unset, and the list must then not use it.
    bool project(const TFloat2d& Aposition, double& projection) const override {
        if (Aposition.x <= 0)
            return false;
        projection = Aposition.x + 100;
        return true;
    }
};

TEST(oglInstanzStatic, ProjectSetsHeightsWhereTheProjectorAnswers) {
    ToglInstanzStatic list;
    list.add(translation(5, 1, 7), 1);
    list.add(translation(-5, 1, 7), 0);
    list.project(TEastPlane());
    // The first instance gets 5 + 100 = 105; the second lies at x = -5, gets no answer and keeps
    // its 7.
    EXPECT_EQ(list.getItemData(1)->m_matrix[14], 105.0f);
    EXPECT_EQ(list.getItemData(2)->m_matrix[14], 7.0f);
    EXPECT_EQ(list.getItemData(1)->m_matrix[12], 5.0f);
    EXPECT_TRUE(list.changed());
}

TEST(oglInstanzStatic, StreamsAppendAndTakeTheStoredGrowthStep) {
    ToglInstanzStatic source(32);
    fillThree(source);
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    source.writeToStream(out);
    ASSERT_EQ(out.error(), 0);

    ToglInstanzStatic list(8);
    // This instance has to stay first, with the loaded ones behind it as items 2 to 4.
    list.add(translation(0, 0, 9), 2);
    TDataStreamHeap in(out.stream(), out.getSize(), STREAM_FLAG_HEADER);
    list.loadFromStream(in);
    ASSERT_EQ(in.error(), 0);
    ASSERT_EQ(list.maxind(), 4);
    // The step from the stream, 32, replaces the 8 the list was made with.
    EXPECT_EQ(list.getAutoInc(), 32);
    EXPECT_EQ(list.getItemData(1)->m_flags, 2);
    EXPECT_EQ(std::memcmp(list.getItemData(2), source.getDataPtr(), source.getDataSize()), 0);
    EXPECT_FALSE(list.changed());

    // Cut short inside the last instance: the whole ones before it stay.
    TDataStreamHeap cut(out.stream(), out.getSize() - 10, STREAM_FLAG_HEADER);
    ToglInstanzStatic partial;
    // Ten of the last record's 68 bytes are missing, so reading its matrix fails. The error is
    // checked before addItem, which keeps the half-read record out.
    partial.loadFromStream(cut);
    EXPECT_NE(cut.error(), 0);
    EXPECT_EQ(partial.maxind(), 2);
}

TEST(oglInstanzStatic, OldestStreamsHavePaddingAndDoubleMatrices) {
    // "STRM", growth step 4, one instance: flags 3, four padding bytes, 16 doubles.
    std::string bytes = "STRM";
    auto put = [&](const void* Adata, size_t Asize) { bytes.append(static_cast<const char*>(Adata), Asize); };
    // The step and the count belong to the list; the 3 is already the start of the first instance.
    const int32_t head[3] = {4, 1, 3};
    put(head, sizeof head);
    bytes.append(4, '\0');
    for (int e = 0; e < 16; ++e) {
        // Elements 0, 5, 10 and 15 form the diagonal. The value 1234.5 has an exact float form, so
        // the narrowing from double loses nothing.
        const double v = e == 12 ? 1234.5 : (e % 5 == 0 ? 1.0 : 0.0);
        put(&v, sizeof v);
    }
    ToglInstanzStatic list;
    TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), STREAM_FLAG_HEADER);
    list.loadFromStream(in);
    ASSERT_EQ(in.error(), 0);
    ASSERT_EQ(list.maxind(), 1);
    EXPECT_EQ(list.getItemData(1)->m_flags, 3);
    EXPECT_EQ(list.getItemData(1)->m_matrix[12], 1234.5f);
    EXPECT_EQ(list.getItemData(1)->m_matrix[15], 1.0f);
    EXPECT_EQ(list.getAutoInc(), 4);
}

TEST(oglInstanzStatic, AStoredGrowthStepOfZeroStillLetsTheListGrow) {
    // Growth step 0 and two instances: loading and adding after it must finish.
    ToglInstanzStatic source;
    source.add(translation(1, 1, 1), 1);
    source.add(translation(2, 2, 2), 1);
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    source.writeToStream(out);
    std::string bytes(reinterpret_cast<const char*>(out.stream()), static_cast<size_t>(out.getSize()));
    const int32_t zero = 0;
    std::memcpy(bytes.data() + 4, &zero, 4); // the step follows the version tag
    // The work runs apart from the test under a time limit, so a list that never grows is reported
    // as a failure instead of hanging the run.
    auto done = test::runDetached([&] {
        ToglInstanzStatic list;
        TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), STREAM_FLAG_HEADER);
        list.loadFromStream(in);
        for (int i = 0; i < 10; ++i)
            list.add(translation(i, 0, 0), 1);
        // Both results are packed into one number: 2 loaded + 10 added = 12 instances, and a step
        // raised from 0 to 1, give 12 * 100 + 1 = 1201.
        return list.maxind() * 100 + list.getAutoInc();
    });
    ASSERT_TRUE(test::mustFinish(done, std::chrono::seconds(60)));
    EXPECT_EQ(done.get(), 1201);
}

TEST(oglInstanzStatic, GrowsGeometricallyAndStoresItsOwnStep) {
    // Appending one at a time: a fixed step of 64 would resize the block 1563 times for
    // 100,000 instances; growing by half the size needs a few dozen.
    constexpr int32_t count = 100000;
    ToglInstanzStatic list(64);
    int32_t resizes = 0;
    int32_t dimension = list.getDimension();
    for (int32_t i = 0; i < count; ++i) {
        list.add(translation(i, 0, 0), 1);
        if (list.getDimension() != dimension) {
            ++resizes;
            // The bound is lenient for small lists: from a dimension of 0 a growth of 1 is enough,
            // and from 126 on at least 64 is demanded.
            EXPECT_GE(list.getDimension() - dimension, std::min(64, dimension / 2 + 1)) << i;
            dimension = list.getDimension();
        }
    }
    // From an empty block, add asks for 64, 128, 192, 288, 432 and so on, which passes 100,000 at
    // the 19th request.
    EXPECT_LT(resizes, 40);
    EXPECT_LE(list.getDimension(), count + count / 2 + 64) << "no more than half again kept in reserve";
    ASSERT_EQ(list.maxind(), count);
    // Items 64 and 65 lie on either side of the first growth step, so these checks show that
    // contents survive the move to a larger block.
    for (int32_t i : {1, 64, 65, 4097, count})
        EXPECT_EQ(list.getItemData(i)->m_matrix[12], static_cast<float>(i - 1)) << i;

    // The stream keeps the step the list was made with, not its reserve.
    EXPECT_EQ(list.getAutoInc(), 64);
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    list.writeToStream(out);
    ASSERT_EQ(out.error(), 0);
    int32_t head[2] = {};
    std::memcpy(head, out.stream() + 4, sizeof head);
    EXPECT_EQ(head[0], 64);
    EXPECT_EQ(head[1], count);
    // The tag takes 4 bytes, the step and count 8, and each instance 68; spare capacity is not
    // written.
    EXPECT_EQ(out.getSize(), 4 + 8 + static_cast<int64_t>(count) * 68);
}

TEST(oglInstanzStatic, XmlWritesFlagsOnlyWhenNotPlainVisible) {
    ToglInstanzStatic list;
    list.add(translation(1.5, -2, 0.125), 1);
    list.add(translation(0, 0, 0), 0);
    list.add(translation(0, 0, 0), 3);
    TXMLTag tag("instances");
    list.writeToXML(tag);
    ASSERT_EQ(tag.getChildCount(), 3);
    EXPECT_EQ(tag.getChildAt(0)->m_plaintext, "1 0 0 0 0 1 0 0 0 0 1 0 1.5 -2 0.125 1");
    EXPECT_EQ(tag.getChildAt(0)->getParam("flags"), "");
    EXPECT_EQ(tag.getChildAt(1)->getParam("flags"), "0");
    EXPECT_EQ(tag.getChildAt(2)->getParam("flags"), "3");

    tag.newChild("other")->m_plaintext = "1 2 3";
    tag.newChild("matrix")->m_plaintext = "2 0 0"; // short: the rest is 0
    ToglInstanzStatic read;
    read.add(translation(7, 7, 7), 1);
    // The "other" child is skipped, so one instance already there, three written ones and the
    // short one make five.
    read.loadFromXML(tag);
    ASSERT_EQ(read.maxind(), 5);
    // The flags left out for the first instance come back as 1, the default when loading.
    EXPECT_EQ(std::memcmp(read.getItemData(2), list.getDataPtr(), list.getDataSize()), 0);
    EXPECT_EQ(read.getItemData(5)->m_flags, 1);
    EXPECT_EQ(read.getItemData(5)->m_matrix[0], 2.0f);
    EXPECT_EQ(read.getItemData(5)->m_matrix[15], 0.0f);
}

TEST(oglInstanzStatic, DestroyingTellsTheRenderEngineFirst) {
    test::TRecordingOglEngine engine;
    // Starting at -1 keeps "never told" apart from "told with an empty list".
    int32_t seen = -1;
    engine.onNotice = [&](const std::string& Akind, const void* Aobject) {
        if (Akind == "instances")
            seen = static_cast<const ToglInstanzStatic*>(Aobject)->maxind();
    };
    const void* address = nullptr;
    {
        ToglInstanzStatic list;
        list.add(translation(1, 2, 3), 1);
        // The address is kept only for comparison and is not followed after the list is gone.
        address = &list;
    }
    EXPECT_EQ(engine.count("instances", address), 1);
    EXPECT_EQ(seen, 1); // still whole when the engine heard of it
}

} // namespace
} // namespace vx
