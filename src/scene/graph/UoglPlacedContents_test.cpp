/*
 * Tests the one-object contents for bounds, quantities, projection, assignment, collected
 * vertices, drawing, culling and storage in stream and XML. The fixture registers shared cubes
 * that a stored record can find again, and roundTrip sends a content through the stream and
 * insists that its record is consumed to the last byte. Unit cubes under simple shifts serve as
 * data, so that one coordinate tells which cube and which matrix were used. Where contents are
 * read back from a stream, the size of the registry is checked as well, since a shared object must
 * not be added a second time.
 */
#include "scene/graph/UoglPlacedContents.h"

#include <gtest/gtest.h>

#include <cmath>

#include "RecordingOglCulling.h"
#include "RecordingOglEngine.h"
#include "SceneRegistryTest.h"
#include "SceneTestObjects.h"
#include "core/UDataStream.h"
#include "core/UXMLTag.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "geometry/UProjectorInterface.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/graph/UoglObjects.h"

namespace vx {
namespace {

// The tests use whole numbers for the shifts. Floats hold these exactly, which allows matrices to
// be compared with == instead of a tolerance.
TMatrix translation(double Ax, double Ay, double Az) {
    TMatrix m{};
    TMatrixHelper::translate(Ax, Ay, Az, m);
    return m;
}

// Supplies cubes in the inherited registry, objects, and a way through the stream and back.
class oglPlacedContents : public test::SceneRegistryTest {
protected:
    // A registered unit cube that is found again by its record.
    ToglObject* sharedCube(float Ax = 0, const std::string& Asource = "ODGM_1") {
        auto cube = test::makeCube(Ax);
        // Must happen before the move into the registry, after which cube is empty. The pointer
        // returned is only borrowed: the registry owns the object.
        cube->setMetadata(std::make_unique<ToglMetadataImport>(2, Asource));
        return objects.add(std::move(cube));
    }
    // Writes the content's record and reads it back as a new content of the stored kind.
    std::unique_ptr<ToglContentInterface> roundTrip(ToglContentInterface& Acontent,
                                                    const std::string& Astored = {}) {
        TDataStreamHeap out(STREAM_FLAG_HEADER);
        if (Astored.empty()) {
            ToglContents::saveContentToStream(&Acontent, &objects, out, nullptr);
        } else {
            // Puts the record together by hand, the kind's name and then its body, so that the
            // same body can be read under another name.
            out.writeShortStr(Astored);
            Acontent.writeToStream(&objects, out, nullptr);
        }
        TDataStreamHeap in(out.stream(), out.getSize(), STREAM_FLAG_HEADER);
        auto read = ToglContents::loadContentFromStream(&objects, in, nullptr);
        EXPECT_EQ(in.error(), 0);
        // A reader that takes fewer bytes than the writer produced shows up here even if the
        // stream reports no error.
        EXPECT_EQ(in.getRemaining(), 0);
        return read;
    }
};

TEST_F(oglPlacedContents, ASinglePlacesTheCornersOfItsObject) {
    ToglObject* cube = sharedCube();
    ToglContentSingle moved(cube, translation(10, 20, 30));
    // Without this call the box would still be the zeroed one from the constructor.
    moved.calcBound();
    const TBBox3d& box = *moved.getBoundBox();
    const TFloat3d& centre = moved.getBoundSphere()->center;
    EXPECT_TRUE(box.min.x == 10 && box.min.y == 20 && box.min.z == 30);
    EXPECT_TRUE(box.max.x == 11 && box.max.y == 21 && box.max.z == 31);
    EXPECT_TRUE(centre.x == 10.5 && centre.y == 20.5 && centre.z == 30.5);
    // Half the diagonal of a box of 1 by 1 by 1: √(1 + 1 + 1) / 2, about 0.866.
    EXPECT_NEAR(moved.getBoundSphere()->radius, std::sqrt(3.0) / 2, 1e-12);

    TMatrix turn{};
    // An eighth of a turn about the z axis. Placing only the corners (0,0,0) and (1,1,1) would
    // make one of the two ground widths 0, since cos 45° − sin 45° = 0; with all eight corners
    // both become √2.
    TMatrixHelper::rotate(M_PI / 4, 0, 0, 1, turn);
    ToglContentSingle turned(cube, turn);
    turned.calcBound();
    // All eight corners count: the turned cube reaches √2 across in x and y.
    EXPECT_NEAR(turned.getBoundBox()->diamX(), std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(turned.getBoundBox()->diamY(), std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(turned.getBoundBox()->diamZ(), 1.0, 1e-6);

    // Bounds follow the matrix only with calcBound.
    turned.setMatrix(translation(5, 0, 0));
    // The new matrix only shifts, so a fresh box would be 1 wide. Still finding √2 proves that the
    // old box was kept.
    EXPECT_NEAR(turned.getBoundBox()->diamX(), std::sqrt(2.0), 1e-6);
    // Quantities are those of the placed object.
    TMatrix scaled{};
    TMatrixHelper::scale(2, 3, 4, scaled);
    ToglContentSingle big(cube, scaled);
    double volume = 0;
    // Asked without a calcBound before it, because quantities use the matrix directly and not the
    // stored bounds: 1 · 2 · 3 · 4 = 24.
    ASSERT_TRUE(big.getBIMProperty(BIM_PROPERTY_VOLUME, volume));
    EXPECT_NEAR(volume, 24.0, 1e-9);
}

TEST_F(oglPlacedContents, ProjectsThePlacementOntoTheGround) {
    // Writes a height even when it answers false, so the test notices a placement that takes the
    // value without looking at the answer.
    struct TProjector : TProjectorInterface {
        bool answers;
        explicit TProjector(bool Aanswers) : answers(Aanswers) {}
        bool project(const TFloat2d& Aposition, double& projection) const override {
            projection = Aposition.x + Aposition.y;
            return answers;
        }
    };
    ToglObject* cube = sharedCube();
    for (bool answers : {true, false}) {
        SCOPED_TRACE(answers);
        TProjector projector(answers);
        ToglContentSingle single(cube, translation(3, 4, 99));
        auto own = std::make_unique<ToglContentObjectSingle>(test::makeCube(), translation(3, 4, 99));
        single.project(&projector);
        own->project(&projector);
        // 7 is 3 + 4 from the ground position; 99 is the height from the constructor, which has to
        // survive a refusal.
        EXPECT_EQ((*single.getMatrix())[14], answers ? 7.0f : 99.0f);
        EXPECT_EQ((*own->getMatrix())[14], answers ? 7.0f : 99.0f);
    }
}

TEST_F(oglPlacedContents, AssignsWhatTheSourceKindHas) {
    ToglObject* a = sharedCube(0, "A");
    ToglObject* b = sharedCube(2, "B");
    ToglContentIdent ident(a);
    ToglContentSingle fromIdent(b, translation(1, 2, 3));
    // An ident has an object but no matrix, so the object changes from b to a while the shift
    // stays.
    fromIdent.assign(&objects, &ident, false, 0);
    EXPECT_EQ(fromIdent.refobj(), a);
    EXPECT_EQ(*fromIdent.getMatrix(), translation(1, 2, 3));

    ToglContentObjectSingle ownPlaced(test::makeCube(), translation(7, 8, 9));
    ToglContentSingle fromOwn;
    // The reverse case: the source has a matrix to give but no shared object, so refobj stays null
    // and only the shift arrives.
    fromOwn.assign(&objects, &ownPlaced, false, 0);
    EXPECT_EQ(fromOwn.refobj(), nullptr);
    EXPECT_EQ(*fromOwn.getMatrix(), translation(7, 8, 9));
    ToglContentObjectSingle fromSingle;
    fromSingle.assign(&objects, &fromIdent, false, 0);
    EXPECT_EQ(fromSingle.getObject(), nullptr);
    EXPECT_EQ(*fromSingle.getMatrix(), translation(1, 2, 3));

    // Own objects are copied, except in mode 4.
    ToglContentObject own(test::makeCube(4));
    // The mode decides about the object alone. The id is expected in both rounds, since the base
    // class assigns it before mode 4 is looked at.
    for (int32_t mode : {0, 4}) {
        SCOPED_TRACE(mode);
        ToglContentObject copy;
        copy.assign(&objects, &own, true, mode);
        if (mode == 4) {
            EXPECT_EQ(copy.getObject(), nullptr);
        } else {
            ASSERT_NE(copy.getObject(), nullptr);
            // Different addresses show that the copy has a mesh of its own, which the two contents
            // need because each deletes what it owns.
            EXPECT_NE(copy.getObject(), own.getObject());
            EXPECT_EQ(copy.getCount(3, false), 12);
        }
        EXPECT_EQ(copy.getId(), own.getId());
    }
}

TEST_F(oglPlacedContents, CollectVerticesAndCopyTheirObjectPlaced) {
    ToglObject* cube = sharedCube();
    ToglContentIdent ident(cube);
    ToglContentSegmentIdent segment(cube);
    ToglContentSingle single(cube, translation(10, 0, 0));
    ToglContentObject own(test::makeCube(20));
    ToglContentObjectSingle ownPlaced(test::makeCube(), translation(30, 0, 0));
    // minX identifies the route: 20 is built into the cube's vertices, while 10 and 30 come from a
    // matrix over a cube at 0. The segment ident collects no vertices, so its minX is used only
    // for the copied object.
    struct TCase {
        const char* name;
        ToglContentInterface* content;
        size_t vertices;
        double minX;
    } cases[] = {
        {"ident", &ident, 8, 0},     {"segment ident", &segment, 0, 0},        {"single", &single, 8, 10},
        {"own object", &own, 8, 20}, {"own object placed", &ownPlaced, 8, 30},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TFloat3d> vertices;
        c.content->addToVertices(vertices);
        ASSERT_EQ(vertices.size(), c.vertices);
        if (!vertices.empty()) {
            EXPECT_EQ(std::min_element(vertices.begin(), vertices.end(),
                                       [](auto& Aa, auto& Ab) { return Aa.x < Ab.x; })
                          ->x,
                      c.minX);
        }
        // A new target for each case, because copyToObject adds to what is already there.
        ToglObject target(8);
        c.content->copyToObject(&target, nullptr);
        // The box is read right afterwards, so it has to be calculated from the copied vertices
        // first.
        target.calcBounding();
        // A cube has six faces of two triangles each. The segment ident reaches 12 as well, since
        // its whole object is copied.
        EXPECT_EQ(target.getCount(3), 12);
        EXPECT_EQ(target.getBoundBox().min.x, c.minX);
    }
}

TEST_F(oglPlacedContents, DrawAndCullTheirObjectOnTheEngine) {
    // No content is given this engine: render finds it as the current one, so it must exist before
    // the first draw.
    test::TRecordingOglEngine engine;
    ToglObject* cube = sharedCube();
    ToglContentIdent ident(cube);
    ToglContentSingle single(cube, translation(10, 0, 0));
    ToglContentObject own(test::makeCube());
    ToglContentObjectSingle ownPlaced(test::makeCube(), translation(30, 0, 0));
    ToglContentInterface* contents[] = {&ident, &single, &own, &ownPlaced};
    test::TRecordingOglCulling culling;
    for (ToglContentInterface* content : contents) {
        content->calcBound();
        content->render(3);
        content->addToEngine(culling);
    }
    // Stops the test here if a draw is missing, as the loop below indexes up to entry 3.
    ASSERT_EQ(engine.draws.size(), 4u);
    ASSERT_EQ(culling.entries.size(), 4u);
    // Same order as contents, as is placed below: the shared cube twice, then the two owned ones.
    const ToglObject* drawn[] = {cube, cube, own.getObject(), ownPlaced.getObject()};
    const bool placed[] = {false, true, false, true};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(engine.draws[i].object, drawn[i]);
        EXPECT_EQ(engine.draws[i].layer, 3);
        EXPECT_EQ(engine.draws[i].placed, placed[i]);
        EXPECT_EQ(culling.entries[i].object, drawn[i]);
        EXPECT_EQ(culling.entries[i].kind,
                  placed[i] ? test::TRecordingOglCulling::PLACED : test::TRecordingOglCulling::OBJECT);
    }
    EXPECT_EQ(engine.draws[1].matrix, translation(10, 0, 0));
    EXPECT_EQ(culling.entries[3].matrix, translation(30, 0, 0));
}

TEST_F(oglPlacedContents, EveryKindRoundTripsThroughTheStream) {
    ToglObject* cube = sharedCube();
    ToglContentIdent ident(cube);
    ToglContentSegmentIdent segment(cube);
    segment.setStations(12.5, 40);
    ToglContentSingle single(cube, translation(1, 2, 3));
    ToglContentObject own(test::makeCube(5));
    ToglContentObjectSingle ownPlaced(test::makeCube(6), translation(4, 5, 6));
    for (ToglContentInterface* content :
         std::initializer_list<ToglContentInterface*>{&ident, &segment, &single, &own, &ownPlaced}) {
        SCOPED_TRACE(content->className());
        // A value set on the content itself, to show that the fields of the base class travel
        // along with the object.
        content->setTag(17);
        auto read = roundTrip(*content);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->classType(), content->classType());
        EXPECT_EQ(read->getId(), content->getId());
        EXPECT_TRUE(read->persistentId());
        EXPECT_EQ(read->tag(), 17);
        EXPECT_TRUE(read->hasData());
        EXPECT_EQ(read->getCount(3, false), 12);
        // Only the placed kinds return a matrix; for the others getMatrix is null and there is
        // nothing to compare.
        if (content->getMatrix()) {
            EXPECT_EQ(*read->getMatrix(), *content->getMatrix());
        }
        if (auto* shared = dynamic_cast<ToglContentRefObjInterface*>(read.get())) {
            EXPECT_EQ(shared->refobj(), cube); // found again by its record, not loaded again
        }
        // Still the one shared cube: neither finding it again nor loading an owned mesh adds to
        // the registry.
        EXPECT_EQ(objects.maxind(), 1);
    }
    auto readSegment = roundTrip(segment);
    EXPECT_EQ(readSegment->tryGetCaption(0), "segment 12.5 - 40");
    // Older stored names read as today's kinds.
    struct TCase {
        const char* stored;
        ToglContentInterface* content;
    } older[] = {{"ToglNodeContentIdent", &ident},
                 {"ToglNodeContentSingle", &single},
                 {"ToglContentSegment", &segment}};
    for (const TCase& c : older) {
        SCOPED_TRACE(c.stored);
        // The body is written by today's kind and only the name is old, so this checks the lookup
        // of names, not an older layout.
        auto read = roundTrip(*c.content, c.stored);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->classType(), c.content->classType());
    }
}

TEST_F(oglPlacedContents, KindsWriteTheirXmlAndOwnMeshesStayOut) {
    ToglObject* cube = sharedCube(0, "ODGM_7");
    ToglContentSingle single(cube, translation(1, 2, 3));
    ToglContentObjectSingle ownPlaced(test::makeCube(), translation(4, 5, 6));
    TXMLTag singleTag("content");
    single.writeToXML(&objects, singleTag);
    EXPECT_EQ(singleTag.getParam("type"), "ToglMetadataImport");
    ASSERT_NE(singleTag.findChild("matrix"), nullptr);
    ToglContentSingle singleRead;
    // Reads against the same registry, so the very same cube is expected and not merely an equal
    // one.
    singleRead.loadFromXML(&objects, singleTag);
    EXPECT_EQ(singleRead.refobj(), cube);
    EXPECT_EQ(*singleRead.getMatrix(), translation(1, 2, 3));

    TXMLTag ownTag("content");
    ownPlaced.writeToXML(&objects, ownTag);
    ToglContentObjectSingle ownRead;
    ownRead.loadFromXML(&objects, ownTag);
    // The tag holds the matrix but no mesh, so the content comes back placed and empty.
    EXPECT_EQ(ownRead.getObject(), nullptr);
    EXPECT_FALSE(ownRead.hasData());
    EXPECT_EQ(*ownRead.getMatrix(), translation(4, 5, 6));

    // An object that may not be exported leaves out its item and the matrix.
    cube->setExportAllowed(false);
    TXMLTag hidden("content");
    single.writeToXML(&objects, hidden);
    EXPECT_FALSE(hidden.hasParam("type"));
    EXPECT_EQ(hidden.findChild("matrix"), nullptr);
    ToglContentSingle hiddenRead;
    hiddenRead.loadFromXML(&objects, hidden);
    EXPECT_EQ(hiddenRead.refobj(), nullptr);
    EXPECT_TRUE(TMatrixHelper::isIdent(*hiddenRead.getMatrix()));
}

TEST_F(oglPlacedContents, DamagedRecordsLeaveContentsWithoutObjects) {
    ToglObject* cube = sharedCube();
    ToglContentSingle single(cube, translation(1, 2, 3));
    ToglContentObject own(test::makeCube());
    for (ToglContentInterface* content : std::initializer_list<ToglContentInterface*>{&single, &own}) {
        SCOPED_TRACE(content->className());
        TDataStreamHeap out(STREAM_FLAG_HEADER);
        ToglContents::saveContentToStream(content, &objects, out, nullptr);
        // Built with an explicit length, as the record may contain zero bytes that would end a
        // plain C string.
        const std::string bytes(reinterpret_cast<const char*>(out.stream()),
                                static_cast<size_t>(out.getSize()));
        // Every cut of the record: an error, and a content that the list would drop.
        for (size_t cut = 5; cut < bytes.size(); cut += 7) {
            // cut runs through 5, 12, 19 and so on and stays below the full size, so at least one
            // byte is missing each time.
            TDataStreamHeap in(bytes.data(), static_cast<int64_t>(cut), STREAM_FLAG_HEADER);
            auto read = ToglContents::loadContentFromStream(&objects, in, nullptr);
            EXPECT_NE(in.error(), 0) << cut;
            // The own mesh comes last: any cut leaves it out.
            if (read && content == &own) {
                // Checked only if a content came back at all, since a cut inside the front part
                // may yield none.
                EXPECT_FALSE(read->hasData()) << cut;
            }
        }
    }
    EXPECT_EQ(objects.maxind(), 1);
}

TEST_F(oglPlacedContents, WithoutARegistryTheItemIsStillReadInStep) {
    ToglContentSingle single(sharedCube(), translation(1, 2, 3));
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    ToglContents::saveContentToStream(&single, &objects, out, nullptr);
    // A marker right behind the record: it reads back correctly only if the loader took exactly
    // the bytes of the content.
    out.writeInt(4711);
    TDataStreamHeap in(out.stream(), out.getSize(), STREAM_FLAG_HEADER);
    // With a null registry there is nowhere to look up the object, yet its item must still be read
    // past to reach the matrix.
    auto read = ToglContents::loadContentFromStream(nullptr, in, nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->hasData());
    // The matrix is stored behind the item, so a correct shift already shows that the item was
    // read at its full length.
    EXPECT_EQ(*read->getMatrix(), translation(1, 2, 3));
    int32_t next = 0;
    in.readInt(next);
    EXPECT_EQ(next, 4711);
    EXPECT_EQ(in.error(), 0);
}

} // namespace
} // namespace vx
