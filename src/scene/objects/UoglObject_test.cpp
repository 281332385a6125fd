/*
 * These tests pin down how an object keeps its vertices, its items (a face kind, a material and an
 * index list) and the use counts of shared materials in step. The fixture builds the global
 * registries before a test body and frees them after it, so the objects local to a body are
 * destroyed while their materials still exist. Most tests build small meshes through the fixture's
 * helpers, run one operation and compare the raw entries, counts or bounds. Vertex and item
 * numbers passed to the calls start at 1, while the entries stored in an index list start at 0.
 * The last two tests watch the notices sent to a recording engine as objects go away.
 */
#include "scene/objects/UoglObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RecordingOglEngine.h"
#include "core/UDBSort.h"
#include "core/UDataStream.h"
#include "scene/objects/UoglMaterials.h"

namespace vx {
namespace {

// Fresh registries for every test (tests run as processes of their own).
class oglObject : public ::testing::Test {
protected:
    void SetUp() override { createOglRegistries(); }
    void TearDown() override { freeOglRegistries(); }

    // The returned pointer belongs to the registry and carries no use of its own; a use is counted
    // once an item takes the material.
    static ToglMaterial* material(float Ar, float Ag, float Ab, float Aa = 1.0f, uint16_t Aflags = 417,
                                  uint16_t Ablend = 0) {
        return oglMaterials->add(nullptr, ToglColor{Ar, Ag, Ab, Aa}, Aflags, Ablend, 1.0f);
    }

    // A unit square of two triangles in one item.
    static void addSquare(ToglObject& Aobject, ToglMaterial* Amaterial, double Az = 0) {
        // The count before adding is the offset of the new corners. For a second square it is 4,
        // so the quad names vertices 5 to 8, stored as 4 to 7.
        const int32_t first = Aobject.vertices().maxind();
        Aobject.vertices().add(0, 0, Az, 0, 0);
        Aobject.vertices().add(1, 0, Az, 1, 0);
        Aobject.vertices().add(1, 1, Az, 1, 1);
        Aobject.vertices().add(0, 1, Az, 0, 1);
        // An item of the same kind and material is reused here, so two squares of one material end
        // up in a single index list. The quad is stored as two triangles over the corners 0, 1, 2
        // and 0, 2, 3.
        Aobject.getItemIndices(Aobject.addTypedAndUse(OGL_FACE_TRIANGLES, Amaterial))
            .addQuad(true, first + 1, first + 2, first + 3, first + 4);
    }

    // Copies the stored entries unchanged, so expected lists are zero-based although the add calls
    // take one-based numbers.
    static std::vector<int32_t> entries(const ToglObjectIndices& Alist) {
        return std::vector<int32_t>(Alist.getItems(), Alist.getItems() + Alist.maxind());
    }
};

// Minimal metadata whose only state is a name. A clone is a separate object with an equal name,
// which lets a test tell a deep copy from a shared pointer.
class TestMetadata : public ToglMetadataInterface {
public:
    explicit TestMetadata(std::string Aname) : m_name(std::move(Aname)) {}
    std::unique_ptr<ToglMetadataInterface> clone() const override {
        return std::make_unique<TestMetadata>(m_name);
    }
    std::string getString() const override { return m_name; }
    std::string getInfo(int32_t) const override { return "info " + m_name; }
    void loadFromStream(TDataStreamInterface& Astream) override { Astream.readWideStr(m_name); }
    void writeToStream(TDataStreamInterface& Astream) const override { Astream.writeWideStr(m_name); }

private:
    std::string m_name;
};

TEST_F(oglObject, ANewObjectIsEmptyExportableAndBoundedAtTheOrigin) {
    ToglObject o;
    EXPECT_FALSE(o.hasData());
    EXPECT_EQ(o.getCount(0), 1);
    EXPECT_EQ(o.getCount(1), 0);
    EXPECT_EQ(o.getCount(9), 0);
    EXPECT_EQ(o.getBoundBox().m_state, BBOX_DEFINED);
    EXPECT_TRUE(o.getBoundBox().min.isZero() && o.getBoundBox().max.isZero());
    EXPECT_EQ(o.getBoundSphere().radius, 0);
    EXPECT_EQ(o.tag(), 1);
    EXPECT_TRUE(o.isExportAllowed());
    o.setTag(6);
    // The export permission is the lowest bit of the tag: allowing it turns 6 into 7, and
    // withdrawing it gives 6 again. This is also why a new object, which may be exported, starts
    // with tag 1.
    o.setExportAllowed(true);
    EXPECT_EQ(o.tag(), 7);
    o.setExportAllowed(false);
    EXPECT_EQ(o.tag(), 6);
    EXPECT_EQ(ToglObject::getObjectId(nullptr), 0);
    o.setOid(42);
    EXPECT_EQ(ToglObject::getObjectId(&o), 42);
    EXPECT_EQ(o.getDefaultColor(), 0xFFFFFF);
}

// The expected radius is half the box diagonal: for the corners (0,0,0) and (2,4,4) that is sqrt(4
// + 16 + 16) / 2 = 3.
struct TBoundsCase {
    const char* name;
    std::vector<TFloat3d> points;
    TFloat3d min, max, centre;
    double radius;
};

TEST_F(oglObject, BoundsFromTheVertices) {
    const TBoundsCase cases[] = {
        {"two corners",
         {makeFloat3d(0, 0, 0), makeFloat3d(2, 4, 4)},
         makeFloat3d(0, 0, 0),
         makeFloat3d(2, 4, 4),
         makeFloat3d(1, 2, 2),
         3},
        {"one point",
         {makeFloat3d(5, -1, 2)},
         makeFloat3d(5, -1, 2),
         makeFloat3d(5, -1, 2),
         makeFloat3d(5, -1, 2),
         0},
        {"no vertices", {}, makeFloat3d(0, 0, 0), makeFloat3d(0, 0, 0), makeFloat3d(0, 0, 0), 0},
        {"negative",
         {makeFloat3d(-3, -4, 0), makeFloat3d(-1, 0, -12), makeFloat3d(-2, -2, -6)},
         makeFloat3d(-3, -4, -12),
         makeFloat3d(-1, 0, 0),
         makeFloat3d(-2, -2, -6),
         std::sqrt(4 + 16 + 144.0) / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToglObject o;
        // Starts from a stale box at (9,9,9) that is marked empty, so old bounds leaking into the
        // result would show. The case without vertices must come back to the origin and still
        // count as defined.
        o.getBoundBox().m_state = BBOX_EMPTY;
        o.getBoundBox().init(9, 9, 9);
        for (const TFloat3d& p : c.points)
            o.vertices().add(p, 0, 0);
        o.calcBounding();
        EXPECT_EQ(o.getBoundBox().m_state, BBOX_DEFINED);
        EXPECT_TRUE(o.getBoundBox().min.isEqual(c.min));
        EXPECT_TRUE(o.getBoundBox().max.isEqual(c.max));
        EXPECT_TRUE(o.getBoundSphere().center.isEqual(c.centre));
        EXPECT_NEAR(o.getBoundSphere().radius, c.radius, 1e-12);
    }
}

TEST_F(oglObject, ItemsCountTheUsesOfTheirMaterials) {
    ToglMaterial* red = material(1, 0, 0);
    ToglMaterial* blue = material(0, 0, 1);
    ToglObject o;
    const int32_t a = o.addTypedAndUse(OGL_FACE_TRIANGLES, red);
    // A second request for the same kind and material returns the existing item and takes no
    // further use; a different kind, as below, needs an item and a use of its own.
    EXPECT_EQ(o.addTypedAndUse(OGL_FACE_TRIANGLES, red), a);
    EXPECT_EQ(red->usecount(), 1);
    EXPECT_NE(o.addTypedAndUse(OGL_FACE_LINES, red), a);
    EXPECT_EQ(red->usecount(), 2);
    const int32_t b = o.addAndUse(OGL_FACE_TRIANGLES, blue);
    // Unlike the typed variant, this call makes a new item even when an equal one exists. A search
    // then finds the first of the two, and 0 means no match because item numbers start at 1.
    const int32_t c = o.addAndUse(OGL_FACE_TRIANGLES, blue);
    EXPECT_NE(b, c);
    EXPECT_EQ(blue->usecount(), 2);
    EXPECT_EQ(o.searchItem(OGL_FACE_TRIANGLES, blue), b);
    EXPECT_EQ(o.searchItem(OGL_FACE_LINES, blue), 0);
    // A new item takes no use: its maker takes it, and removing the item releases it.
    EXPECT_EQ(o.newItem(OGL_FACE_LINES, blue), 5);
    EXPECT_EQ(blue->usecount(), 2);
    // Takes the use that the new item will release later. Without it the releases for blue would
    // outnumber its uses when the object is reset.
    blue->use();
    EXPECT_TRUE(o.hasMaterial(red));
    TDBSortInt mids;
    o.getMaterialsTo(mids);
    // Five items share two materials, and each material is collected once.
    EXPECT_EQ(mids.maxind(), 2);

    // Replacing releases the old material; removing an item releases its own.
    o.getItemData(b)->setMaterial(red);
    // Blue had three uses, from two added items and the manual one; replacing it in one item
    // leaves two, while red rises from two to three.
    EXPECT_EQ(blue->usecount(), 2);
    EXPECT_EQ(red->usecount(), 3);
    // Setting the material an item already has must leave the count unchanged.
    o.getItemData(b)->setMaterial(red);
    EXPECT_EQ(red->usecount(), 3);
    o.deleteItem(b);
    EXPECT_EQ(red->usecount(), 2);
    o.reset();
    EXPECT_EQ(red->usecount(), 0);
    EXPECT_EQ(blue->usecount(), 0);
    // Materials with no uses stay readable in the registry until this call, so the counts above
    // have to be checked first.
    oglMaterials->deleteUnusedMaterials();
    EXPECT_EQ(oglMaterials->maxind(), 0);
}

TEST_F(oglObject, CountsByKind) {
    ToglObject o;
    o.vertices().add(0, 0, 0, 0, 0);
    o.vertices().add(1, 0, 0, 0, 0);
    o.vertices().add(1, 1, 0, 0, 0);
    ToglObjectIndices& lines = o.getItemIndices(o.addAndUse(OGL_FACE_LINES, material(1, 1, 1)));
    // Five entries make two whole lines; the odd one is ignored by the line count but included in
    // the total of entries.
    for (int i : {1, 2, 2, 3, 3})
        lines.add(i);
    ToglObjectIndices& tris = o.getItemIndices(o.addAndUse(OGL_FACE_TRIANGLES, material(1, 1, 1)));
    tris.addTriangle(true, 1, 2, 3);
    tris.addTriangle(true, 3, 2, 1);
    // A leftover entry that completes no triangle: 7 entries still count as 2 triangles.
    tris.add(1);
    o.getItemIndices(o.addAndUse(5, material(0, 1, 0))).addTriangle(true, 1, 2, 3);
    // In order of kind: the object itself, 3 vertices, 2 lines, 2 triangles, 5 + 7 + 3 = 15
    // entries, and 0 for an unknown kind. The item of face kind 5 adds to the entries but not to
    // the triangles.
    const int32_t expected[] = {1, 3, 2, 2, 15, 0};
    for (int32_t kind = 0; kind < 6; ++kind)
        EXPECT_EQ(o.getCount(kind), expected[kind]) << kind;
    EXPECT_TRUE(o.hasData());
    const auto combined = o.getCombinedIndices();
    // The combined list holds the triangle item's entries alone, leftover included; the line item
    // and the item of kind 5 stay out.
    EXPECT_EQ(entries(*combined), (std::vector<int32_t>{0, 1, 2, 2, 1, 0, 0}));
    const auto around = o.getVertexEdgeIndices(1);
    ASSERT_NE(around, nullptr);
    EXPECT_EQ(around->maxind(), 2);
    EXPECT_EQ(o.getVertexEdgeIndices(9), nullptr);
    const TBBox3d box = o.getBoundBox(2);
    EXPECT_TRUE(box.max.isEqual(makeFloat3d(1, 1, 0)));
}

TEST_F(oglObject, MergingShiftsEntriesAndJoinsEqualItems) {
    ToglMaterial* grey = material(0.5, 0.5, 0.5);
    ToglMaterial* green = material(0, 1, 0);
    ToglObject target;
    addSquare(target, grey);
    ToglObject source;
    addSquare(source, grey, 5);
    source.getItemIndices(source.addAndUse(OGL_FACE_LINES, green)).addLine(1, 3);
    target.addObject(source);
    EXPECT_EQ(target.vertices().maxind(), 8);
    ASSERT_EQ(target.maxind(), 2);
    // The target already had 4 vertices, so each source entry is raised by 4. The grey squares
    // match in kind and material and join in item 1, which is why grey gains no use below; the
    // green line needs a new item and so a second use.
    EXPECT_EQ(entries(target.getItemIndices(1)), (std::vector<int32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(entries(target.getItemIndices(2)), (std::vector<int32_t>{4, 6}));
    EXPECT_EQ(grey->usecount(), 2);
    EXPECT_EQ(green->usecount(), 2);

    TMatrix m{};
    TMatrixHelper::translate(10, 0, 0, m);
    ToglObject moved(source, m, 8);
    EXPECT_TRUE(moved.getBoundBox().min.isEqual(makeFloat3d(10, 0, 5)));
    EXPECT_EQ(moved.getCount(3), 2);

    // Merging an object into itself doubles it.
    target.addObject(target);
    // The source grows while it is being read here, so the merge has to work from the sizes at the
    // start: 8 vertices become 16, 12 entries become 24, and the last entry is 7 + 8 = 15.
    EXPECT_EQ(target.vertices().maxind(), 16);
    EXPECT_EQ(target.getItemIndices(1).maxind(), 24);
    EXPECT_EQ(target.getItemIndices(1).getItems()[23], 15);

    ToglVertices extra;
    extra.add(0, 0, 9, 0, 0);
    extra.add(1, 0, 9, 0, 0);
    ToglObjectIndices line;
    line.addLine(1, 2);
    target.addMesh(2, extra, line);
    // The mesh is appended to item 2 behind 16 vertices, so its second vertex, stored as 1,
    // becomes 17.
    EXPECT_EQ(entries(target.getItemIndices(2)).back(), 17);
}

// A case fits when targetEntries + count * sourceEntries is at most 65536: 59536 + 2 * 3000 hits
// the limit exactly and fits, while 1 + 2 * 32768 = 65537 does not.
struct TCapacityCase {
    int32_t targetEntries, sourceEntries, count;
    bool fits;
};

TEST_F(oglObject, CapacityOfMatchingItemsAt65536) {
    const TCapacityCase cases[] = {
        {60000, 3000, 2, false}, {59536, 3000, 2, true}, {65536, 0, 5, true},
        {0, 32768, 2, true},     {1, 32768, 2, false},   {65535, 1, 1, true},
    };
    ToglMaterial* mat = material(1, 1, 0);
    ToglMaterial* other = material(0, 1, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.targetEntries << " + " << c.count << " x " << c.sourceEntries);
        ToglObject target;
        ToglObjectIndices& t = target.getItemIndices(target.addAndUse(OGL_FACE_TRIANGLES, mat));
        // Room is reserved before the count is raised. The entries are never filled in, as the
        // check depends on the counts alone.
        t.setDimension(c.targetEntries);
        t.setMaxind(c.targetEntries);
        ToglObject source;
        ToglObjectIndices& s = source.getItemIndices(source.addAndUse(OGL_FACE_TRIANGLES, mat));
        s.setDimension(c.sourceEntries);
        s.setMaxind(c.sourceEntries);
        // An item without a match here is not counted, however large.
        ToglObjectIndices& unmatched = source.getItemIndices(source.addAndUse(OGL_FACE_TRIANGLES, other));
        unmatched.setDimension(70000);
        unmatched.setMaxind(70000);
        EXPECT_EQ(target.hasCapacity(source, c.count), c.fits);
    }
}

struct TRecolorCase {
    const char* name;
    float oldAlpha;
    uint16_t oldFlags, oldBlend;
    float alpha;
    uint16_t flags, blend;
};

// An alpha strictly between 0 and 1 sets flag bit 4 (417 becomes 421) and blend mode 1. At exactly
// 0 or 1 the flags and blend mode stay as they were.
TEST_F(oglObject, RecolorAndRetransparencySwitchBlendingForTranslucentColours) {
    const TRecolorCase recolors[] = {
        {"half transparent", 1, 417, 0, 0.5f, 417 | 4, 1},
        {"opaque keeps flags", 1, 417, 0, 1.0f, 417, 0},
        {"invisible keeps flags", 1, 3, 0, 0.0f, 3, 0},
    };
    for (const auto& c : recolors) {
        SCOPED_TRACE(c.name);
        ToglObject o;
        addSquare(o, material(1, 1, 1, c.oldAlpha, c.oldFlags, c.oldBlend));
        o.recolor(ToglColor{0.2f, 0.4f, 0.6f, c.alpha}, false);
        // The material is fetched from the item after the change, since the item may by then refer
        // to another one than it was built with.
        const ToglMaterial& m = *o.getItemData(1)->material;
        EXPECT_EQ(m.flags(), c.flags);
        EXPECT_EQ(m.blendmode(), c.blend);
        EXPECT_EQ(m.color().g, 0.4f);
        EXPECT_EQ(m.usecount(), 1);
    }
    const TRecolorCase fades[] = {
        {"from opaque", 1.0f, 417, 0, 0.5f, 417 | 4, 1},
        {"from 0.4", 0.4f, 417, 0, 0.2f, 417 | 4, 1},
        {"to nothing", 0.4f, 417, 0, 0.0f, 417, 0},
    };
    // Runs parallel to the cases above, so both must keep the same order. The factor multiplies
    // the old alpha: 0.4 * 0.5 gives 0.2.
    const double factors[] = {0.5, 0.5, 0.0};
    for (size_t i = 0; i < std::size(fades); ++i) {
        const auto& c = fades[i];
        SCOPED_TRACE(c.name);
        ToglObject o;
        addSquare(o, material(1, 0, 0, c.oldAlpha, c.oldFlags, c.oldBlend));
        o.retransparency(factors[i]);
        const ToglMaterial& m = *o.getItemData(1)->material;
        EXPECT_FLOAT_EQ(m.color().a, c.alpha);
        EXPECT_EQ(m.color().r, 1.0f);
        EXPECT_EQ(m.flags(), c.flags);
        EXPECT_EQ(m.blendmode(), c.blend);
    }
    ToglObject single;
    addSquare(single, material(1, 0, 0));
    // Red sits in the lowest byte of the packed colour.
    EXPECT_EQ(single.getDefaultColor(), 0x0000FF);
}

TEST_F(oglObject, DeletingAVertexDropsItsPrimitivesAndRenumbers) {
    ToglObject o;
    for (int i = 0; i < 5; ++i)
        o.vertices().add(i, 0, 0, 0, 0);
    ToglObjectIndices& tris = o.getItemIndices(o.addAndUse(OGL_FACE_TRIANGLES, material(1, 1, 1)));
    tris.addTriangle(true, 1, 2, 3);
    tris.addTriangle(true, 3, 4, 5);
    ToglObjectIndices& lines = o.getItemIndices(o.addAndUse(OGL_FACE_LINES, material(1, 1, 1)));
    lines.addLine(1, 2);
    lines.addLine(4, 5);
    o.deleteVertexIndex(2);
    EXPECT_EQ(o.vertices().maxind(), 4);
    EXPECT_EQ(o.vertices().getItemData(2)->x, 2.0f);
    EXPECT_EQ(entries(o.getItemIndices(1)), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(entries(o.getItemIndices(2)), (std::vector<int32_t>{2, 3}));
}

TEST_F(oglObject, AssignCopiesAndEmptiesTheTargetFirst) {
    ToglMaterial* red = material(1, 0, 0);
    ToglMaterial* blue = material(0, 0, 1);
    ToglObject source;
    addSquare(source, red);
    source.calcBounding();
    source.setMetadata(std::make_unique<TestMetadata>("bridge"));
    ToglObject target;
    addSquare(target, blue, 3);
    addSquare(target, blue, 4);
    target.getItemIndices(target.addAndUse(OGL_FACE_LINES, blue)).addLine(1, 2);
    // The target has more vertices and items than the source, so anything not cleared first would
    // show up in the counts. Its two blue uses are released, and red gains one for the copied
    // item.
    target.assign(source);
    EXPECT_EQ(blue->usecount(), 0);
    EXPECT_EQ(red->usecount(), 2);
    ASSERT_EQ(target.maxind(), 1);
    EXPECT_EQ(target.vertices().maxind(), 4);
    EXPECT_EQ(entries(target.getItemIndices(1)), entries(source.getItemIndices(1)));
    EXPECT_NE(&target.getItemIndices(1), &source.getItemIndices(1));
    EXPECT_TRUE(target.getBoundBox().max.isEqual(makeFloat3d(1, 1, 0)));
    EXPECT_EQ(target.tryGetCaption(), "bridge");
    // The caption is equal but the metadata object is not, so each object can own and destroy its
    // own.
    EXPECT_NE(target.metadata(), source.metadata());

    const auto copy = source.clone();
    EXPECT_EQ(copy->getAutoInc(), 8);
    EXPECT_EQ(copy->getCount(3), 2);
    EXPECT_EQ(red->usecount(), 3);
    ToglObject bare;
    EXPECT_EQ(bare.tryGetCaption("none"), "none");
    // Because assigning empties the target first, assigning an object to itself is a case of its
    // own.
    bare.assign(bare);
    EXPECT_EQ(bare.maxind(), 0);
}

TEST_F(oglObject, DestructionTellsTheEngineOnceAfterTheItemsAreGone) {
    test::TRecordingOglEngine engine;
    ToglMaterial* red = material(1, 0, 0);
    // The start value -1 tells a notice that never came apart from one that saw an empty object.
    int itemsSeen = -1;
    int verticesSeen = -1;
    // Runs in the middle of the destructor and reads the object through the pointer it gets, which
    // works only while the item and vertex lists still exist.
    engine.onNotice = [&](const std::string& Akind, const void* Aobject) {
        if (Akind != "object")
            return;
        const auto* o = static_cast<const ToglObject*>(Aobject);
        itemsSeen = o->maxind();
        verticesSeen = o->vertices().maxind();
    };
    auto o = std::make_unique<ToglObject>();
    addSquare(*o, red);
    addSquare(*o, material(0, 1, 0));
    // The addresses are saved now because they are compared after the object is gone; from then on
    // they serve as identities and must not be dereferenced.
    const void* address = o.get();
    const void* vertices = &o->vertices();
    const void* indices = &o->getItemIndices(1);
    // This empties the object and keeps it alive, so its index lists are announced but the object
    // is not. The later call with a dot resets the smart pointer and destroys the object.
    o->reset();
    EXPECT_EQ(engine.count("indices", indices), 1);
    EXPECT_EQ(engine.count("object", address), 0);
    // Fills the object again so that its destructor has items and vertices to clear before the
    // notice.
    addSquare(*o, red);
    o.reset();
    EXPECT_EQ(engine.count("object", address), 1);
    EXPECT_EQ(engine.count("vertices", vertices), 1);
    EXPECT_EQ(itemsSeen, 0);
    EXPECT_EQ(verticesSeen, 0);
    // The object's notice comes before its vertex list's.
    size_t objectAt = 0;
    // Both positions start at 0, so if neither notice were found the strict comparison below would
    // fail.
    size_t verticesAt = 0;
    for (size_t i = 0; i < engine.notices.size(); ++i) {
        if (engine.notices[i].second == address)
            objectAt = i;
        if (engine.notices[i].second == vertices)
            verticesAt = i;
    }
    EXPECT_LT(objectAt, verticesAt);
    EXPECT_EQ(red->usecount(), 0);
}

TEST_F(oglObject, AnEmptySlotTellsNobody) {
    test::TRecordingOglEngine engine;
    auto o = std::make_unique<ToglObject>();
    addSquare(*o, material(1, 0, 0));
    // Empties the global engine slot before the object dies. The recorder still exists, so a
    // notice sent to it through a remembered pointer would be seen.
    setOglEngine(nullptr);
    o.reset();
    EXPECT_TRUE(engine.notices.empty());
}

} // namespace
} // namespace vx
