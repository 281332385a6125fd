// Content lists and node data over a real registry with the placed object kinds.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OglRegistriesTest.h"
#include "core/UDBSort.h"
#include "core/UDataStream.h"
#include "core/UUtilsMatrix.h"
#include "core/UXMLTag.h"
#include "geodesy/stationing/UIntervals2d.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglPlacedContents.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

namespace vx {
namespace {

TMatrix translation(double Ax, double Ay, double Az) {
    TMatrix matrix;
    TMatrixHelper::translate(Ax, Ay, Az, matrix);
    return matrix;
}

std::vector<float> values(const TMatrix& Amatrix) {
    return {Amatrix.begin(), Amatrix.end()};
}

// Holds two object registries, so that copies within one registry and between two can be told
// apart. Objects made here draw their material from the shared material table, which the base
// fixture provides.
class ContentsOfObjects : public test::OglRegistriesTest {
protected:
    void SetUp() override {
        test::OglRegistriesTest::SetUp();
        objects = std::make_unique<ToglObjects>();
        other = std::make_unique<ToglObjects>();
    }
    void TearDown() override {
        // Contents go before the registries, the registries before the materials.
        nodes.clear();
        other.reset();
        objects.reset();
        test::OglRegistriesTest::TearDown();
    }

    // A unit triangle at height Az; without Adata an object with no vertices.
    std::unique_ptr<ToglObject> makeObject(const std::string& Asource, double Az = 0, bool Adata = true) {
        auto object = std::make_unique<ToglObject>(8);
        if (Adata) {
            ToglColor color;
            color.initi(0x808080, 1.0f, false);
            // Every object uses the same grey, so several of them together still count as one
            // material.
            const int32_t item =
                object->addTypedAndUse(OGL_FACE_TRIANGLES, oglMaterials->addC(color, 0, 0, 1));
            object->vertices().add(0, 0, Az, 0, 0);
            object->vertices().add(1, 0, Az, 0, 0);
            object->vertices().add(0, 1, Az, 0, 0);
            object->getItemIndices(item).addTriangle(true, 1, 2, 3);
        }
        // The source name in the metadata is what searchGeneratedObject looks for.
        object->setMetadata(std::make_unique<ToglMetadataGenerate>(Asource));
        // The bounds are computed once the vertices are in place; later checks of the list's
        // bounds build on them.
        object->calcBounding();
        return object;
    }
    ToglObject* registered(const std::string& Asource, double Az = 0) {
        return objects->add(makeObject(Asource, Az));
    }
    // Nodes are held by pointer, so the returned reference stays valid when the vector grows. They
    // live until TearDown clears them ahead of the registries.
    ToglNode& newNode(ToglObjects* Aobjects) {
        nodes.push_back(std::make_unique<ToglNode>(Aobjects));
        return *nodes.back();
    }

    std::unique_ptr<ToglObjects> objects;
    std::unique_ptr<ToglObjects> other;
    std::vector<std::unique_ptr<ToglNode>> nodes;
};

// Multiplying a list moves contents that reference a registry object. One without a matrix becomes
// a single, a single combines both matrices, and a single that owns its object stays where it is.
TEST_F(ContentsOfObjects, MultiplyPlacesIdentsAndCombinesSingles) {
    ToglObject* a = registered("A");
    ToglNode& node = newNode(objects.get());
    ToglContents& list = *node.contents();
    ToglContentInterface* ident = list.addStaticIdent(a);
    const TGUID identId = ident->getId();
    ToglContentInterface* single = list.addStaticSingle(a, translation(1, 2, 3));
    auto segment = std::make_unique<ToglContentSegmentIdent>(a);
    segment->setStations(5, 15);
    list.addContent(std::move(segment));
    auto own = std::make_unique<ToglContentObjectSingle>(makeObject("own"), translation(7, 0, 0));
    ToglContentInterface* ownSingle = own.get();
    list.addContent(std::move(own));
    // The ident, the single and the segment each count as one use. The content with its own object
    // does not touch this count.
    EXPECT_EQ(a->usecount(), 3);

    const TMatrix moved = translation(10, 0, 0);
    list.multiply(moved);
    ASSERT_EQ(list.getContentCount(), 4);
    struct TCase {
        int32_t index;
        std::vector<float> matrix;
    };
    // The matrix replaces the missing one of contents 1 and 3. Content 2 goes from (1, 2, 3) to
    // (11, 2, 3), and content 4 keeps its x of 7.
    for (const TCase& c : std::vector<TCase>{{1, values(moved)},
                                             {2, values(translation(11, 2, 3))},
                                             {3, values(moved)},
                                             {4, values(translation(7, 0, 0))}}) {
        SCOPED_TRACE(c.index);
        ASSERT_NE(list.getContent(c.index)->getMatrix(), nullptr);
        EXPECT_EQ(values(*list.getContent(c.index)->getMatrix()), c.matrix);
    }
    // The ident became a single of the same object with the same id, in its place.
    auto* placed = dynamic_cast<ToglContentSingle*>(list.getContent(1));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->refobj(), a);
    EXPECT_TRUE(placed->getId() == identId);
    // A single is changed in place, so its address survives, unlike that of the ident.
    EXPECT_EQ(list.getContent(2), single);
    EXPECT_TRUE(list.getContent(3)->isClass(ToglContentSingle::classInfo()));
    EXPECT_EQ(list.getContent(4), ownSingle);
    // Replacing the ident and the segment gives back one use for each one taken, so the total is
    // unchanged.
    EXPECT_EQ(a->usecount(), 3);
    EXPECT_TRUE(list.validateBound());
    // The triangles are one unit wide: the owned one spans 7 to 8, the former ident 10 to 11 and
    // the single 11 to 12. Together they reach from 7 to 12.
    EXPECT_DOUBLE_EQ(list.getBoundBox()->min.x, 7);
    EXPECT_DOUBLE_EQ(list.getBoundBox()->max.x, 12);
}

// Cloning with a matrix follows the same rules as multiply, but leaves the source content alone.
// Without a matrix the clone keeps kind and placement.
TEST_F(ContentsOfObjects, CloneWithAMatrix) {
    ToglObject* a = registered("A");
    ToglContentIdent ident(a);
    ToglContentSegmentIdent segment(a);
    segment.setStations(1, 2);
    ToglContentSingle single(a, translation(1, 0, 0));
    ToglContentObjectSingle ownSingle(makeObject("own"), translation(2, 0, 0));
    const TMatrix moved = translation(0, 5, 0);
    struct TCase {
        ToglContentInterface* content;
        TObjectClass kind;
        std::vector<float> placed;   // with the matrix
        std::vector<float> unplaced; // without
    };
    // An empty last list stands for a clone that has no matrix at all, which differs from one with
    // an identity matrix.
    const std::vector<TCase> cases = {
        {&ident, ToglContentSingle::classInfo(), values(moved), {}},
        {&segment, ToglContentSingle::classInfo(), values(moved), {}},
        {&single, ToglContentSingle::classInfo(), values(translation(1, 5, 0)), values(translation(1, 0, 0))},
        {&ownSingle, ToglContentObjectSingle::classInfo(), values(translation(2, 0, 0)),
         values(translation(2, 0, 0))},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.content->className());
        // The third argument decides about the id: true carries it over to the clone, false gives
        // the clone a different one.
        auto placed = ToglContents::clone(objects.get(), c.content, true, 0, &moved);
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(placed->classType(), c.kind);
        EXPECT_TRUE(placed->getId() == c.content->getId());
        EXPECT_EQ(values(*placed->getMatrix()), c.placed);
        auto plain = ToglContents::clone(objects.get(), c.content, false, 0, nullptr);
        EXPECT_EQ(plain->classType(), c.content->classType());
        EXPECT_FALSE(plain->getId() == c.content->getId());
        if (c.unplaced.empty()) {
            EXPECT_EQ(plain->getMatrix(), nullptr);
        } else {
            EXPECT_EQ(values(*plain->getMatrix()), c.unplaced);
        }
    }
}

// Looks at objects through the contents that show them, whether these come from the registry or
// are owned by the content itself.
TEST_F(ContentsOfObjects, ObjectsOfContentsAndTheirCounts) {
    ToglObject* a = registered("A");
    ToglObject* b = registered("B");
    ToglContents list;
    list.addStaticIdent(a);
    list.addStaticSingle(a, translation(1, 0, 0));
    const TGUID scope{9, 9, 9, {9, 9, 9, 9, 9, 9, 9, 9}};
    // This is the only content defined under the scope, so the scoped search finds "B" but not
    // "A", which the unscoped contents show.
    list.defineAndAddIdentContent(b, scope, 0, 0);
    // The object is owned by the content and never enters the registry, yet both the lookup by
    // position and the search by source name reach it.
    ToglContentInterface* own = list.addStaticObject(makeObject("own"));
    EXPECT_EQ(list.getContentObject(1), a);
    EXPECT_EQ(list.getContentObject(3), b);
    EXPECT_EQ(list.getContentObject(4), ToglContents::getContentObject(own));
    EXPECT_NE(list.getContentObject(4), nullptr);
    EXPECT_EQ(list.getRefObjCount(a, false), 2);
    EXPECT_EQ(list.getRefObjCount(b, true), 1);

    EXPECT_EQ(list.searchGeneratedObject("B"), b);
    EXPECT_EQ(list.searchGeneratedObject("own"), list.getContentObject(4));
    EXPECT_EQ(list.searchGeneratedObject("C"), nullptr);
    EXPECT_EQ(list.searchGeneratedObject(scope, "A"), nullptr);
    EXPECT_EQ(list.searchGeneratedObject(scope, "B"), b);

    TDBSortInt mids;
    list.getRefObjsMaterialsTo(*objects, mids);
    // Both registered objects have the same colour and so share one material id, which is
    // collected once.
    EXPECT_EQ(mids.maxind(), 1);
    // Resetting the list destroys its contents, and with them every use they held on the
    // registry's objects.
    list.reset();
    EXPECT_EQ(a->usecount(), 0);
    EXPECT_EQ(b->usecount(), 0);
}

// A content that references an object is turned into one showing a given object instead. The kind
// follows from the source: an ident yields an object content, a single an object single, and a
// segment stays a segment.
TEST_F(ContentsOfObjects, OwnObjectFormsOfReferencingContents) {
    ToglObject* a = registered("A");
    ToglContentIdent ident(a);
    ToglContentSingle single(a, translation(3, 0, 0));
    ToglContentSegmentIdent segment(a);
    segment.setStations(2, 4);
    struct TCase {
        ToglContentInterface* content;
        TObjectClass kind;
    };
    for (const TCase& c :
         {TCase{&ident, ToglContentObject::classInfo()}, TCase{&single, ToglContentObjectSingle::classInfo()},
          TCase{&segment, ToglContentSegmentIdent::classInfo()}}) {
        SCOPED_TRACE(c.content->className());
        std::unique_ptr<ToglObject> object = makeObject(std::string("own of ") + c.content->className());
        // Kept because the call empties the unique pointer, and the result has to be compared with
        // the object that went in.
        ToglObject* raw = object.get();
        auto made = ToglContents::tryCreateObjectSingle(objects.get(), c.content, object, true, 0);
        ASSERT_NE(made, nullptr);
        // The object is passed by reference, and it is taken over only when a content was made.
        EXPECT_EQ(object, nullptr);
        EXPECT_EQ(made->classType(), c.kind);
        EXPECT_TRUE(made->getId() == c.content->getId());
        EXPECT_EQ(ToglContents::getContentObject(made.get()), raw);
    }
    // The three uses are those of the original contents on the stack; the converted ones show
    // other objects and add none.
    EXPECT_EQ(a->usecount(), 3);
    auto own = std::make_unique<ToglContentObject>(makeObject("x"));
    std::unique_ptr<ToglObject> object = makeObject("y");
    // A content that already owns its object is refused. The caller then still has the object it
    // offered.
    EXPECT_EQ(ToglContents::tryCreateObjectSingle(objects.get(), own.get(), object, true, 0), nullptr);
    EXPECT_NE(object, nullptr);
}

// A segment is collected when its stations lie wholly inside the given ranges taken together; the
// flag turns the choice round.
TEST_F(ContentsOfObjects, StationFilterOnSegments) {
    ToglObject* a = registered("A");
    ToglContents list;
    auto first = std::make_unique<ToglContentSegmentIdent>(a);
    first->setStations(5, 15);
    ToglContentInterface* firstRaw = first.get();
    list.addContent(std::move(first));
    auto second = std::make_unique<ToglContentSegmentIdent>(a);
    second->setStations(25, 30);
    ToglContentInterface* secondRaw = second.get();
    list.addContent(std::move(second));
    list.addStaticIdent(a); // not a segment: never collected
    struct TCase {
        std::vector<TFloat2d> ranges;
        bool anot;
        std::vector<ToglContentInterface*> expected;
    };
    // Segment 5 to 15 fits into 0 to 10 and 10 to 20, because touching ranges join. With 0 to 10
    // and 12 to 40 it falls into the gap between 10 and 12, while 25 to 30 still fits. With no
    // ranges nothing fits, so the negated filter returns both.
    const std::vector<TCase> cases = {
        {{{0, 10}, {10, 20}}, false, {firstRaw}}, {{{0, 10}}, false, {}},
        {{{0, 10}, {10, 20}}, true, {secondRaw}}, {{{0, 10}, {12, 40}}, false, {secondRaw}},
        {{}, true, {firstRaw, secondRaw}},
    };
    for (const TCase& c : cases) {
        TIntervals2d ranges;
        for (const TFloat2d& range : c.ranges)
            ranges.add(range);
        TDBObject found(false);
        ToglContents::filter(&list, ranges, c.anot, found);
        // The number of hits is compared first, so an unexpected extra content fails the case. The
        // hits are then expected in list order.
        ASSERT_EQ(found.maxind(), static_cast<int32_t>(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(found.getObject(static_cast<int32_t>(i) + 1), c.expected[i]);
    }
}

// Adding an object through the node registers it and then makes a content for it. An object
// without vertices is refused in both forms, but the registry is left in different states.
TEST_F(ContentsOfObjects, NodeAddsObjectsAndUndoesRefusedIdents) {
    ToglNode& node = newNode(objects.get());
    struct TCase {
        bool single, data;
        bool added;
        int32_t registered; // objects in the registry afterwards
    };
    int32_t before = objects->maxind();
    // A refused ident takes its object out of the registry again, so the count does not change. A
    // refused single leaves its object registered, which is why the last case expects 1 although
    // no content was added.
    for (const TCase& c : {TCase{false, true, true, 1}, TCase{false, false, false, 0},
                           TCase{true, true, true, 1}, TCase{true, false, false, 1}}) {
        SCOPED_TRACE(std::to_string(c.single) + std::to_string(c.data));
        std::unique_ptr<ToglObject> object = makeObject("node object", 0, c.data);
        ToglContentInterface* content =
            c.single ? node.addObjectStaticSingle(std::move(object), translation(1, 1, 1))
                     : node.addObjectStaticIdent(std::move(object));
        EXPECT_EQ(content != nullptr, c.added);
        EXPECT_EQ(objects->maxind(), before + c.registered);
        // Each case is measured against the state the previous one left behind.
        before = objects->maxind();
    }
    // Only the two cases with vertices left a content behind.
    EXPECT_EQ(node.contents()->getContentCount(), 2);
    EXPECT_EQ(node.addStaticIdent(nullptr), nullptr);
    EXPECT_EQ(node.addStaticSingle(nullptr, translation(0, 0, 0)), nullptr);
}

// Between registries each copied content has to show an object of the target's registry. Within
// one registry the copy just adds uses of the same object.
TEST_F(ContentsOfObjects, CopyBetweenRegistriesMovesEveryReference) {
    ToglObject* a = registered("A");
    ToglNode& source = newNode(objects.get());
    source.addStaticIdent(a);
    source.addStaticSingle(a, translation(1, 0, 0));
    ToglNode& target = newNode(other.get());
    const TMatrix moved = translation(0, 0, 4);
    target.copyFrom(source, false, 0, &moved);
    ASSERT_EQ(target.contents()->getContentCount(), 2);
    // The source held an ident and a single at x = 1. The ident takes the given matrix alone, and
    // the single combines both to (1, 0, 4).
    for (int32_t i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        ToglObject* shown = target.contents()->getContentObject(i);
        ASSERT_NE(shown, nullptr);
        EXPECT_NE(shown, a);
        // Looking the object up by its id proves that it is registered in the target's registry
        // and not merely detached from the old one.
        EXPECT_EQ(other->getObjectFromId(shown->oid()), shown);
        EXPECT_EQ(values(*target.contents()->getContent(i)->getMatrix()),
                  values(i == 1 ? moved : translation(1, 0, 4)));
    }
    // Only the source's own contents hold the source's object.
    EXPECT_EQ(a->usecount(), 2);
    // Within one registry the objects stay shared.
    ToglNode& sibling = newNode(objects.get());
    sibling.copyFrom(source, true, 0, nullptr);
    EXPECT_EQ(sibling.contents()->getContentObject(1), a);
    // Two uses from the source and two from the sibling; the target in the other registry adds
    // none.
    EXPECT_EQ(a->usecount(), 4);
}

// The list owns no copy of the object, so optimising the list changes the registry's object for
// every content that shows it.
TEST_F(ContentsOfObjects, OptimizeReachesTheSharedObjects) {
    ToglObject* a = registered("A");
    // A vertex no triangle uses goes when the object is optimised.
    a->vertices().add(5, 5, 5, 0, 0);
    ToglContents list;
    list.addStaticIdent(a);
    // Four at this point: the triangle's three corners and the unused one.
    const int32_t vertices = a->vertices().maxind();
    list.optimize();
    EXPECT_LT(a->vertices().maxind(), vertices);
}

// Writes a list to XML and reads it back after rewriting the elements to the older naming, so one
// test covers the present output and the older input.
TEST_F(ContentsOfObjects, XmlElementsNamedAfterTheirKind) {
    std::unique_ptr<ToglObject> imported = makeObject("unused");
    // An import record replaces the generated metadata, so that the reader can find the object
    // again in the registry by its source and name.
    imported->setMetadata(std::make_unique<ToglMetadataImport>(OGL_SOURCE_RESOURCE, "OBJ_A"));
    ToglObject* a = objects->add(std::move(imported));
    ToglContents list;
    list.addStaticIdent(a);
    list.addStaticSingle(a, translation(1, 2, 3));
    TXMLTag tag("node");
    list.writeToXML(objects.get(), tag);
    ASSERT_EQ(tag.getChildCount(), 2);
    EXPECT_EQ(tag.getChildAt(0)->getParam("contenttype"), "ToglContentIdent");
    EXPECT_EQ(tag.getChildAt(1)->getParam("contenttype"), "ToglContentSingle");

    // Older files name the kind by the element instead; instance lists have no kind here.
    tag.getChildAt(0)->m_tagid = "ident";
    tag.getChildAt(1)->m_tagid = "single";
    for (int32_t i = 0; i < 2; ++i)
        tag.getChildAt(i)->deleteParam("contenttype");
    // The tag now has three children, but only two of them become contents when it is read.
    tag.newChild("multi");
    ToglContents back;
    back.loadFromXML(objects.get(), tag);
    ASSERT_EQ(back.getContentCount(), 2);
    EXPECT_EQ(back.getContent(1)->classType(), ToglContentIdent::classInfo());
    EXPECT_EQ(back.getContent(2)->classType(), ToglContentSingle::classInfo());
    EXPECT_EQ(back.getContentObject(1), a);
    EXPECT_EQ(back.getContentObject(2), a);
    EXPECT_EQ(values(*back.getContent(2)->getMatrix()), values(translation(1, 2, 3)));
    // The id is part of the written element, so a content can be recognised after a round trip.
    EXPECT_TRUE(back.getContent(1)->getId() == list.getContent(1)->getId());
}

// Old node records: growth step, count, flags (a word), a reserved integer, then items of a
// kind and a registry item each; the flags' bit 1 marks every content as following the eye.
TEST_F(ContentsOfObjects, OldNodeRecords) {
    // Found again by its import record, as the registry indexes it.
    std::unique_ptr<ToglObject> imported = makeObject("unused");
    imported->setMetadata(std::make_unique<ToglMetadataImport>(OGL_SOURCE_RESOURCE, "OBJ_A"));
    ToglObject* a = objects->add(std::move(imported));
    const TMatrix placed = translation(3, 4, 5);
    for (const char version : {'S', 'T'}) {
        // Flags 1 leaves bit 1 clear, and flags 3 sets it; the contents should follow the eye only
        // in the second case.
        for (const uint16_t flags : {uint16_t{1}, uint16_t{3}}) {
            SCOPED_TRACE(std::string(1, version) + std::to_string(flags));
            TDataStreamHeap body;
            body.writeInt(8);
            // The count covers every stored item, including the two that give no content: five
            // items, three contents.
            body.writeInt(5);
            body.writeWord(flags);
            body.writeInt(0);
            const auto item = [&](int32_t Akind, const std::string& Aname) {
                body.writeInt(Akind);
                body.writeShortStr(Aname);
                body.writeInt(OGL_SOURCE_RESOURCE);
            };
            // The oldest streams hold matrices in double precision.
            const auto matrix = [&] {
                // Each element is written as a double for 'S', while 'T' uses the present matrix
                // format. Widening a float and narrowing it again loses nothing, so the later
                // comparison can be exact.
                if (version == 'S')
                    for (const float value : placed)
                        body.writeDouble(value);
                else
                    TMatrixHelper::writeToStream(body, placed);
            };
            item(0, "OBJ_A");
            item(1, "OBJ_A");
            matrix();
            item(1, "OBJ_MISSING"); // no object: no content, but its matrix is read past
            matrix();
            // No matrix is written after this item, so the reader must not expect one for a kind
            // it does not know. The valid item that follows shows that reading is still in step.
            item(7, "OBJ_A"); // unknown kind: no content
            item(0, "OBJ_A");
            // The version letter comes first in the stream's four-byte mark, giving "STRM" or
            // "TTRM". The header is put together by hand because the body was written without one.
            std::string bytes = std::string(1, version) + "TRM";
            bytes.append(reinterpret_cast<const char*>(body.stream()),
                         static_cast<size_t>(body.getPosition()));
            TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), STREAM_FLAG_HEADER);
            ToglNode& node = newNode(objects.get());
            node.loadFromStream(in, nullptr);
            EXPECT_EQ(in.error(), 0);
            // Nothing may be left over: a matrix read too short or too long for any item, kept or
            // skipped, would show up here or in the error code.
            EXPECT_EQ(in.getRemaining(), 0);
            EXPECT_EQ(node.getFlags(), flags);
            // The growth step is the first integer of the record and is taken over by the list.
            EXPECT_EQ(node.contents()->getAutoInc(), 8);
            ToglContents& list = *node.contents();
            // Contents close ranks over the skipped items, so the fifth stored item becomes
            // content 3.
            ASSERT_EQ(list.getContentCount(), 3);
            EXPECT_EQ(list.getContent(1)->classType(), ToglContentIdent::classInfo());
            EXPECT_EQ(list.getContent(2)->classType(), ToglContentSingle::classInfo());
            EXPECT_EQ(values(*list.getContent(2)->getMatrix()), values(placed));
            EXPECT_EQ(list.getContent(3)->classType(), ToglContentIdent::classInfo());
            for (int32_t i = 1; i <= 3; ++i) {
                EXPECT_EQ(list.getContentObject(i), a);
                EXPECT_EQ(list.getContent(i)->isAPTranslate(), flags == 3);
            }
        }
    }
    log.lines.clear();
}

} // namespace
} // namespace vx
