/*
 * Tests how contents hold, count, check, describe and exchange the shared objects they refer to.
 * The fixture owns one registry; a test registers cubes in it, wraps them in contents and compares
 * the answers with values known from the geometry. Contents must be gone before the fixture is
 * torn down, since it then expects a use count of 0 on every object still registered.
 */
#include "scene/graph/UoglContentRefObjInterface.h"

#include <gtest/gtest.h>

#include "OglRegistriesTest.h"
#include "SceneTestObjects.h"
#include "core/UDBSort.h"
#include "core/UDataStream.h"
#include "core/UXMLTag.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglPlacedContents.h"

namespace vx {
namespace {

// Owns the registry the tests share. As it is a member, it outlives the contents that are local to
// a test body.
class oglContentRefObj : public test::OglRegistriesTest {
protected:
    // Checks for leaked uses after each test, then empties the registry before the base fixture
    // takes down what it set up. Objects are numbered from 1, so the loop includes maxind.
    void TearDown() override {
        // Every content of a test is gone: nothing holds a use any more.
        for (int32_t i = 1; i <= objects.maxind(); ++i)
            EXPECT_EQ(objects.getObject(i)->usecount(), 0) << "object " << i;
        objects.reset();
        test::OglRegistriesTest::TearDown();
    }
    // The registry takes ownership; the returned pointer is good until the object is deleted or
    // the registry reset.
    ToglObject* registered(std::unique_ptr<ToglObject> Aobject) { return objects.add(std::move(Aobject)); }

    ToglObjects objects;
};

TEST_F(oglContentRefObj, HoldsExactlyOneUseOfItsCurrentObject) {
    ToglObject* a = registered(test::makeCube());
    ToglObject* b = registered(test::makeCube(2));
    {
        ToglContentIdent content(a);
        EXPECT_EQ(a->usecount(), 1);
        // Setting the same object again must neither add a second use nor drop the only one.
        content.setRefObj(a);
        EXPECT_EQ(a->usecount(), 1);
        content.setRefObj(b);
        EXPECT_EQ(a->usecount(), 0);
        EXPECT_EQ(b->usecount(), 1);
        // Going from no object to no object must work as well, and leaves the content without
        // data.
        ToglContentIdent empty;
        empty.setRefObj(nullptr);
        EXPECT_FALSE(empty.hasData());
        // A clone refers to the same object but holds a use of its own, hence 2; both uses end
        // with the block.
        auto copy = content.clone(&objects, 0, false);
        EXPECT_EQ(b->usecount(), 2);
    }
    EXPECT_EQ(b->usecount(), 0);
    // The registry may now drop both.
    objects.deleteUnusedObjects();
    EXPECT_EQ(objects.maxind(), 0);
}

TEST_F(oglContentRefObj, CountsAndFindsItsObjectById) {
    ToglObject* a = registered(test::makeCube());
    ToglObject* b = registered(test::makeCube(2));
    ToglContentIdent content(a);
    // Starts at 5 to show that the count is added to, not overwritten: another object leaves 5,
    // its own makes 6.
    int32_t count = 5;
    content.getRefObjCount(b, false, count);
    EXPECT_EQ(count, 5);
    content.getRefObjCount(a, false, count);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(content.getRefObjContent(a), &content);
    EXPECT_EQ(content.getRefObjContent(b), nullptr);
    TDBSortInt oids;
    content.getRefObjsTo(oids);
    ASSERT_EQ(oids.maxind(), 1);
    EXPECT_EQ(oids.getItemData(1), a->oid());
    // The cube has two triangles on each of its 6 faces, which makes 12, and 8 shared corners.
    EXPECT_EQ(content.getCount(3, false), 12);
    EXPECT_EQ(content.getCount(1, false), 8);
}

// Each case pairs a shape with the sum of the bits expected for it: 1 closed, 2 cutting itself, 4
// inside out.
TEST_F(oglContentRefObj, ChecksItsObjectAsASolid) {
    struct TCase {
        const char* name;
        std::unique_ptr<ToglObject> object;
        int32_t result;
    };
    auto cut = test::makeCube();
    // The second unit cube starts in the middle of the first, so their faces cross while each
    // stays closed: 1 + 2 = 3.
    test::addCube(*cut, 0.5f, 0.5f, 0.5f, 1);
    // Has vertices and one line but no triangles, so the check returns 0 before it asks the engine
    // for a mesh.
    auto lines = std::make_unique<ToglObject>(8);
    lines->vertices().add(0, 0, 0, 0, 0);
    lines->vertices().add(1, 0, 0, 0, 0);
    lines->getItemIndices(lines->addAndUse(OGL_FACE_LINES, nullptr)).addLine(1, 2);
    TCase cases[] = {
        {"closed cube", test::makeCube(), 1},
        {"open box", test::makeCube(0, test::TCubeShape::open), 0},
        {"interpenetrating cubes", std::move(cut), 3},
        {"inverted cube", test::makeCube(0, test::TCubeShape::inverted), 5},
        {"no triangles", std::move(lines), 0},
    };
    // By reference, because the object is moved out of the case. The content ends with each round,
    // while the registry keeps the object until the teardown.
    for (TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ToglContentIdent content(registered(std::move(c.object)));
        EXPECT_EQ(content.getGeometryCheckResults(), c.result);
    }
    ToglContentIdent none;
    EXPECT_EQ(none.getGeometryCheckResults(), 0);
}

TEST_F(oglContentRefObj, AnswersQuantitiesAndTheColourOfItsObject) {
    auto object = test::makeCube();
    // Edge lengths 1 and 2 give 1 + 8 = 9 for the volume. The cubes lie apart, so nothing is
    // counted twice.
    test::addCube(*object, 5, 0, 0, 2);
    const ToglObject* shown = registered(std::move(object));
    ToglContentIdent content(const_cast<ToglObject*>(shown));
    // The object's own measures, passed on; the volume of the two cubes is known.
    struct TCase {
        int32_t property;
        double value;
    } cases[] = {{BIM_PROPERTY_COVERAGE, shown->getCoverage()},
                 {BIM_PROPERTY_AREA, shown->getArea()},
                 {BIM_PROPERTY_VOLUME, 9.0}};
    EXPECT_NEAR(shown->getVolume(), 9.0, 1e-9);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.property);
        // Starts at a value no measure here can have, so an answer that was not written would
        // show.
        double value = -1;
        ASSERT_TRUE(content.getBIMProperty(c.property, value));
        EXPECT_NEAR(value, c.value, 1e-9);
    }
    std::string colour;
    ASSERT_TRUE(content.getBIMProperty(BIM_PROPERTY_COLOR, colour));
    EXPECT_EQ(colour, "204/102/51"); // the test material: red 204, green 102, blue 51
    ToglContentIdent empty;
    // Without an object there is no first item to take a colour from, so the call must report
    // failure instead of white.
    EXPECT_FALSE(empty.getBIMProperty(BIM_PROPERTY_COLOR, colour));
}

TEST_F(oglContentRefObj, SegmentsNameTheirStationsAndAnswerTheirLength) {
    ToglContentSegmentIdent segment(registered(test::makeCube()));
    segment.setStations(100, 250.25);
    // The caption ignores the level: 3 here and 0 further down give the same form.
    EXPECT_EQ(segment.tryGetCaption(3), "segment 100 - 250.25");
    struct TCase {
        int32_t property;
        double value;
    } cases[] = {
        {BIM_PROPERTY_LENGTH, 150.25}, {BIM_PROPERTY_STARTSTATION, 100}, {BIM_PROPERTY_ENDSTATION, 250.25}};
    for (const TCase& c : cases) {
        double value = 0;
        ASSERT_TRUE(segment.getBIMProperty(c.property, value));
        // Exact comparison works because these values, and their difference 150.25, have exact
        // binary forms.
        EXPECT_EQ(value, c.value);
    }
    segment.setStations(120.5, 180);
    EXPECT_EQ(segment.tryGetCaption(0), "segment 120.5 - 180");
    TXMLTag tag("content");
    segment.writeToXML(&objects, tag);
    EXPECT_EQ(tag.getParamFloat("stationstart", 0), 120.5);
    EXPECT_EQ(tag.getParamFloat("stationend", 0), 180.0);
    // The object is not exportable: the base attributes and the stations only.
    segment.refobj()->setExportAllowed(false);
    TXMLTag hidden("content");
    segment.writeToXML(&objects, hidden);
    // The object's own attributes must be missing, while the content's id and its stations remain.
    EXPECT_FALSE(hidden.hasParam("type"));
    EXPECT_FALSE(hidden.hasParam("source"));
    EXPECT_TRUE(hidden.hasParam("id"));
    EXPECT_TRUE(hidden.hasParam("stationstart"));
}

// Covers both ways into another registry: an object with matching metadata is found there and
// reused, one without metadata is copied.
TEST_F(oglContentRefObj, MovesToAnotherRegistryByMetadataOrByCopy) {
    ToglObjects target;
    ToglObject* imported = registered(test::makeCube());
    imported->setMetadata(std::make_unique<ToglMetadataImport>(1, "ODGM_5"));
    // The metadata was set after the object had been added, so the registry is told of the change.
    objects.beforeUpdate(imported);
    objects.updated(imported);
    ToglObject* there = target.add(test::makeCube());
    there->setMetadata(std::make_unique<ToglMetadataImport>(1, "ODGM_5"));
    target.updated(there);
    // Placed at x = 3, so that the copy can be recognised by its bounds in the other registry.
    ToglObject* plain = registered(test::makeCube(3));
    {
        ToglContentIdent a(imported);
        ToglContentIdent b(plain);
        a.setRefObjSource(&objects, &target);
        b.setRefObjSource(&objects, &target);
        EXPECT_EQ(a.refobj(), there);
        // The use moved to the other registry's object, so the one left behind is unused.
        EXPECT_EQ(imported->usecount(), 0);
        ASSERT_NE(b.refobj(), plain);
        EXPECT_EQ(target.getObjectFromId(b.refobj()->oid()), b.refobj());
        EXPECT_EQ(b.refobj()->getBoundBox().min.x, 3.0);
        // The cube that was there before and the copy; the matching object was not added a second
        // time.
        EXPECT_EQ(target.maxind(), 2);
    }
    // Comes after the block, when both contents have given back their uses of objects in this
    // registry.
    target.reset();
}

// The same source is assigned in both modes: mode 0 shares the object itself, mode 1 refers to
// another registered object whose metadata text carries the prefix "local:".
TEST_F(oglContentRefObj, ModeOneRefersToTheExportableVariant) {
    ToglObject* model = registered(test::makeCube());
    model->setMetadata(std::make_unique<ToglMetadataImport>(3, "mast.obj"));
    ToglContentIdent source(model);
    ToglContentIdent plainCopy;
    plainCopy.assign(&objects, &source, false, 0);
    EXPECT_EQ(plainCopy.refobj(), model);
    ToglContentIdent exported;
    exported.assign(&objects, &source, false, 1);
    ASSERT_NE(exported.refobj(), model);
    EXPECT_EQ(objects.getObjectFromId(exported.refobj()->oid()), exported.refobj());
    EXPECT_EQ(exported.refobj()->metadata()->getString(), "local:mast.obj");
}

} // namespace
} // namespace vx
