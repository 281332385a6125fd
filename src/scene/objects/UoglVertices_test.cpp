/*
 * Checks the vertex list from single edits to storage and destruction. The tests fill short lists
 * with known numbers, run one group of operations and compare items read back by number, counting
 * from 1. The storage tests write a list to XML, text or a binary stream, and the XML and binary
 * ones load it into a second list and compare the raw bytes. The last two tests use a recording
 * engine to see which notices a dying list sends.
 */
#include "scene/objects/UoglVertices.h"

#include <gtest/gtest.h>

#include <cmath>

#include "RecordingOglEngine.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UTextOutput.h"
#include "core/UXMLTag.h"
#include "scene/objects/UoglObjectIndices.h"

namespace vx {
namespace {

TEST(oglVertices, AddingNumbersFromOneAndMarksChanged) {
    ToglVertices v;
    EXPECT_TRUE(v.changed());
    // A new list already counts as changed, so the mark is cleared first; otherwise the check
    // after the add would prove nothing.
    v.setUnChanged();
    EXPECT_EQ(v.add(1, 2, 3, 0.5, 0.25), 1);
    EXPECT_TRUE(v.changed());
    v.setUnChanged();
    EXPECT_EQ(v.add(makeFloat3d(4, 5, 6), makeFloat3d(0, 0, 1), makeFloat2d(1, 0)), 2);
    EXPECT_TRUE(v.changed());
    EXPECT_EQ(v.add(makeFloat2d(7, 8), 9, 0, 1), 3);
    const ToglVertexData& first = *v.getItemData(1);
    EXPECT_EQ(first.nx, 0.0f);
    EXPECT_EQ(first.tx, 0.5f);
    EXPECT_EQ(v.getItemData(2)->nz, 1.0f);
    EXPECT_EQ(v.getItemData(3)->z, 9.0f);

    // Every container change marks the list.
    using TChange = void (*)(ToglVertices&);
    // Lambdas without captures convert to plain function pointers, so each change can be tried on
    // a fresh list. The addItems entry passes the list's own storage as its source.
    const TChange changes[] = {
        [](ToglVertices& Av) { Av.deleteItem(1); },
        [](ToglVertices& Av) { Av.deleteItems(1, 1); },
        [](ToglVertices& Av) { Av.addItems(Av.getItems(), 1); },
        [](ToglVertices& Av) { Av.pan(1, 0, 0); },
        [](ToglVertices& Av) { Av.invertV(); },
        [](ToglVertices& Av) { Av.setVertex(1, 0, 0, 0); },
        [](ToglVertices& Av) { Av.reset(); },
    };
    // Two vertices are present so that deleting or editing item 1 is valid, and the mark is
    // cleared after the adds so that only the change under test can set it.
    for (const TChange change : changes) {
        ToglVertices w;
        w.add(1, 1, 1, 0, 0);
        w.add(2, 2, 2, 0, 0);
        w.setUnChanged();
        change(w);
        EXPECT_TRUE(w.changed());
    }
}

TEST(oglVertices, NormalsAddUpAndNormalise) {
    ToglVertices v;
    v.add(0, 0, 0, 0, 0);
    // With true the normal is added to the stored one, so two calls with (0, 0, 1) give (0, 0, 2).
    // With false, as further down, it replaces what was there.
    v.setNormal(1, makeFloat3d(0, 0, 1), true);
    v.setNormal(1, makeFloat3d(0, 0, 1), true);
    TFloat3d n;
    v.getNormal(1, n);
    EXPECT_TRUE(n.isEqual(makeFloat3d(0, 0, 2)));
    v.normalize(1);
    v.getNormal(1, n);
    EXPECT_TRUE(n.isEqual(makeFloat3d(0, 0, 1)));
    v.setNormal(1, 3, 4, 0, false);
    v.invertNormals();
    v.getNormal(1, n);
    EXPECT_TRUE(n.isEqual(makeFloat3d(-3, -4, 0)));
    v.forgetNormals();
    // A forgotten normal has length zero. Normalising it has to leave zero, because a division by
    // its length would give values that are not numbers.
    v.normalize(1);
    v.getNormal(1, n);
    EXPECT_TRUE(n.isZero());
}

TEST(oglVertices, ExtentsSearchesAndTextureCoordinates) {
    ToglVertices v;
    TFloat3d min3, max3;
    // An empty list has no extent, and both corners are then expected to be zero.
    v.getMinMax(min3, max3);
    EXPECT_TRUE(min3.isZero() && max3.isZero());
    v.add(10, 0, 5, 0, 0);
    v.add(0, 10, -1, 0, 0);
    v.add(1.05, 1.05, 0, 0, 0);
    v.getMinMax(min3, max3);
    EXPECT_TRUE(min3.isEqual(makeFloat3d(0, 0, -1)));
    EXPECT_TRUE(max3.isEqual(makeFloat3d(10, 10, 5)));
    TFloat2d min2, max2;
    v.getMinMax(min2, max2);
    EXPECT_TRUE(max2.isEqual(makeFloat2d(10, 10)));

    // The tolerance is held against a squared distance. From (1, 1) to (1.05, 1.05) the distance
    // is about 0.07 but its square is 0.005, below 0.01; from (1.2, 1) the square is 0.025.
    EXPECT_TRUE(v.contains(makeFloat2d(1, 1), 0.01));
    EXPECT_FALSE(v.contains(makeFloat2d(1.2, 1), 0.01));

    // The v coordinate runs against y: the vertex at y 0 gets v 1 and the one at y 10 gets v 0.
    // invertV then turns v into 1 - v.
    v.calcUV(makeFloat2d(0, 0), makeFloat2d(10, 10));
    TFloat2d uv;
    v.getUV(1, uv);
    EXPECT_TRUE(uv.isEqual(makeFloat2d(1, 1)));
    v.getUV(2, uv);
    EXPECT_TRUE(uv.isEqual(makeFloat2d(0, 0)));
    v.invertV();
    v.getUV(2, uv);
    EXPECT_TRUE(uv.isEqual(makeFloat2d(0, 1)));
    // Multiplies the position by the factor without turning v: (10, 0) times 0.5 gives (5, 0).
    v.calcUVByFactor(0.5);
    v.getUV(1, uv);
    EXPECT_TRUE(uv.isEqual(makeFloat2d(5, 0)));
}

TEST(oglVertices, CalcUVOverANullExtentGivesTheMiddleOnThatAxis) {
    ToglVertices v;
    v.add(makeFloat3d(3, 7, 0), 0, 0);
    v.add(makeFloat3d(3, 9, 0), 0, 0);
    // The x extent is null, so u is 0.5 instead of a division by zero. On y, 7 in the range 5 to 9
    // gives 1 - 2/4 = 0.5, and 9 gives 0.
    v.calcUV(makeFloat2d(3, 5), makeFloat2d(3, 9));
    TFloat2d uv;
    v.getUV(1, uv);
    EXPECT_TRUE(uv.isEqual(makeFloat2d(0.5, 0.5))) << uv.x << " " << uv.y;
    v.getUV(2, uv);
    EXPECT_TRUE(uv.isEqual(makeFloat2d(0.5, 0))) << uv.x << " " << uv.y;
    // With both extents null the position no longer matters: the vertex at y 9 lies outside the
    // point given and still gets the middle.
    v.calcUV(makeFloat2d(3, 7), makeFloat2d(3, 7));
    v.getUV(2, uv);
    EXPECT_TRUE(uv.isEqual(makeFloat2d(0.5, 0.5))) << uv.x << " " << uv.y;
}

TEST(oglVertices, MatrixCopyMovesPositionsOnly) {
    ToglVertices source;
    source.add(makeFloat3d(1, 2, 3), makeFloat3d(0, 1, 0), makeFloat2d(0.25, 0.75));
    source.add(makeFloat3d(-1, 0, 0), makeFloat3d(1, 0, 0), makeFloat2d(1, 1));
    TMatrix m{};
    TMatrixHelper::translate(100, 200, 300, m);
    ToglVertices target;
    target.add(0, 0, 0, 0, 0);
    // The result is the number of the last vertex added: one present plus two copied makes 3.
    EXPECT_EQ(target.add(source, m), 3);
    const ToglVertexData& v = *target.getItemData(2);
    EXPECT_TRUE(v.getVertex3d().isEqual(makeFloat3d(101, 202, 303)));
    EXPECT_TRUE(v.getNX().isEqual(makeFloat3d(0, 1, 0)));
    EXPECT_EQ(v.tx, 0.25f);
    TFloat3d moved;
    source.getVertex(2, m, moved);
    EXPECT_TRUE(moved.isEqual(makeFloat3d(99, 200, 300)));
    // Appending a list to itself doubles it.
    EXPECT_EQ(source.add(source, m), 4);
    // Item 3 is the moved copy of item 1, so the source values must still be readable while the
    // same list grows.
    EXPECT_TRUE(source.getItemData(3)->getVertex3d().isEqual(makeFloat3d(101, 202, 303)));
}

TEST(oglVertices, XmlWritesOnlyWhatIsNotZero) {
    ToglVertices v;
    v.add(1.5, 2, 3, 0, 0, 1, 0, 0);
    v.add(4, 5, 6, 0.5, 0, 0, 0.25, 0.5);
    TXMLTag tag("vertices");
    v.save(tag);
    ASSERT_EQ(tag.getChildCount(), 2);
    const TXMLTag& c = *tag.getChildAt(0);
    EXPECT_EQ(c.m_tagid, "vertex");
    for (const char* name : {"x", "y", "z", "nz"})
        EXPECT_TRUE(c.hasParam(name)) << name;
    for (const char* name : {"nx", "ny", "tx", "ty"})
        EXPECT_FALSE(c.hasParam(name)) << name;
    ToglVertices back;
    back.load(tag);
    ASSERT_EQ(back.maxind(), 2);
    // Comparing bytes means that parameters left out must load as exact zeros and written numbers
    // must come back without rounding.
    EXPECT_EQ(std::memcmp(back.getItems(), v.getItems(), 2 * sizeof(ToglVertexData)), 0);
}

TEST(oglVertices, TextFilesCarryPositionsAndTextureLines) {
    test::TTempDir dir;
    ToglVertices v;
    v.add(1, 2.5, -3, 0.5, 0.125);
    const std::string obj = dir.file("v.obj");
    {
        TTextOutputFile file(obj, DECODING_UTF8, false, false);
        v.writeToFile(file);
        ASSERT_TRUE(file.close());
    }
    EXPECT_EQ(test::readFile(obj), "v 1 2.5 -3\r\nvt 0.5 0.125\r\n");
    const std::string xyz = dir.file("v.xyz");
    {
        TTextOutputFile file(xyz, DECODING_UTF8, false, false);
        v.writeXYZToFile(file);
        ASSERT_TRUE(file.close());
    }
    EXPECT_EQ(test::readFile(xyz), "1 2.5 -3\r\n");
    const std::string dump = dir.file("v.txt");
    v.dump(dump);
    EXPECT_EQ(test::readFile(dump), "1 2.5 -3 0.5 0.125\r\n");
}

TEST(oglVertices, StreamBlockRoundTripsAndKeepsWholeRecordsOfACutBlock) {
    ToglVertices v(16);
    for (int i = 0; i < 5; ++i)
        v.add(i, i + 0.5, -i, 0, 0, 1, i * 0.1, 1);
    TDataStreamHeap out;
    v.writeToStream(out);
    // The block is an 8-byte head followed by 32 bytes for each vertex, here 168 bytes in all.
    ASSERT_EQ(out.getSize(), 8 + 5 * 32);
    {
        TDataStreamHeap in(out.stream(), out.getSize(), 0);
        ToglVertices back;
        back.loadFromStream(in);
        EXPECT_EQ(in.error(), 0);
        EXPECT_EQ(back.getAutoInc(), 16);
        ASSERT_EQ(back.maxind(), 5);
        EXPECT_EQ(std::memcmp(back.getItems(), v.getItems(), 5 * sizeof(ToglVertexData)), 0);
    }
    // Cut inside the fourth record: three whole records stay, the error is set.
    TDataStreamHeap cut(out.stream(), 8 + 3 * 32 + 20, 0);
    ToglVertices partial;
    // Loading appends to what the list holds, so the three whole records land behind this vertex,
    // as items 2 to 4.
    partial.add(9, 9, 9, 0, 0);
    partial.loadFromStream(cut);
    EXPECT_EQ(cut.error(), RESULT_READ_SHORT);
    ASSERT_EQ(partial.maxind(), 4);
    EXPECT_EQ(partial.getItemData(1)->x, 9.0f);
    EXPECT_EQ(std::memcmp(partial.getItemData(2), v.getItems(), 3 * sizeof(ToglVertexData)), 0);
}

TEST(oglVertices, DestructionTellsTheEngineOnceWhileTheListIsWhole) {
    test::TRecordingOglEngine engine;
    // No list can have -1 items, so this value would show that no notice came.
    int countSeen = -1;
    engine.onNotice = [&](const std::string&, const void* Aobject) {
        countSeen = static_cast<const ToglVertices*>(Aobject)->maxind();
    };
    auto v = std::make_unique<ToglVertices>();
    v->add(1, 1, 1, 0, 0);
    // Kept for comparison only, since the pointer no longer leads to a live list once the notice
    // is checked.
    const void* address = v.get();
    // Emptying the list is no deletion.
    v->reset();
    v->add(1, 1, 1, 0, 0);
    EXPECT_TRUE(engine.notices.empty());
    // The dot calls the smart pointer's reset and destroys the list; the arrow call above only
    // emptied it.
    v.reset();
    EXPECT_EQ(engine.count("vertices", address), 1);
    EXPECT_EQ(engine.notices.size(), 1u);
    // By the time of the notice the vertices are gone, but the list object can still be asked for
    // its count.
    EXPECT_EQ(countSeen, 0);
}

TEST(oglVertices, AnEmptySlotTellsNobody) {
    test::TRecordingOglEngine engine;
    auto vertices = std::make_unique<ToglVertices>();
    auto indices = std::make_unique<ToglObjectIndices>();
    vertices->add(1, 1, 1, 0, 0);
    // The engine leaves the slot (as it does when it shuts down) but is still there to see.
    setOglEngine(nullptr);
    vertices.reset();
    indices.reset();
    EXPECT_TRUE(engine.notices.empty());
}

} // namespace
} // namespace vx
