/*
 * Checks the behaviour that contents take from ToglContentInterface: identity, copying, flag bits,
 * property lookup, XML and stream records, culling and creation by class name. The tests drive
 * small test contents through the base methods and compare the resulting fields. For the stream
 * cases a record body is written to a heap stream first and then wrapped with a version header,
 * because the loader chooses the layout by that version. Case tables run inside a single test,
 * with SCOPED_TRACE naming the case that failed.
 */
#include "scene/graph/UoglContentInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingOglCulling.h"
#include "SceneTestContent.h"
#include "core/UDataStream.h"
#include "core/UXMLTag.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "scene/graph/UoglContents.h"

namespace vx {
namespace {

using test::makeTestContent;
using test::TRecordingOglCulling;
using test::TTestContent;

// A read stream of the given version letter over Abody (the header is put in front).
struct TVersionedStream {
    // Version 'f' gives the four characters fTRM and then the body. The body length is taken from
    // getPosition, so Abody must still stand at the end of what was written.
    TVersionedStream(char Aversion, TDataStreamHeap& Abody) {
        bytes = std::string(1, Aversion) + "TRM";
        bytes.append(reinterpret_cast<const char*>(Abody.stream()), static_cast<size_t>(Abody.getPosition()));
        stream = std::make_unique<TDataStreamHeap>(bytes.data(), static_cast<int64_t>(bytes.size()),
                                                   STREAM_FLAG_HEADER);
    }
    // Declared before the stream and so destroyed after it, which keeps the buffer alive for as
    // long as the stream exists.
    std::string bytes;
    std::unique_ptr<TDataStreamHeap> stream;
};

// A fixed id that is not null, so a copied or loaded id can be told apart from a generated one.
const TGUID kGuid{0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};

TEST(ToglContentInterface, StartsWithGeneratedIdAndEmptyFields) {
    TTestContent a;
    TTestContent b;
    EXPECT_FALSE(a.getId() == b.getId());
    EXPECT_FALSE(a.getId() == GUID_NULL);
    // A generated id does not count as persistent; setReId below both replaces the id and marks it
    // persistent.
    EXPECT_FALSE(a.persistentId());
    EXPECT_EQ(a.getFlags(), 0);
    EXPECT_EQ(a.layer(), 0);
    EXPECT_EQ(a.tag(), 0);
    EXPECT_TRUE(a.scope() == GUID_NULL);
    EXPECT_EQ(a.getName(), "?");
    EXPECT_EQ(a.getBIMType(false), "content");
    EXPECT_EQ(a.getGeometryCheckResults(), 1);
    EXPECT_TRUE(a.contains(&a));
    EXPECT_FALSE(a.contains(&b));

    const TGUID before = a.getId();
    a.setReId();
    EXPECT_FALSE(a.getId() == before);
    EXPECT_TRUE(a.persistentId());
}

TEST(ToglContentInterface, AssignCopiesFieldsAndTheIdOnlyWhenAsked) {
    for (const bool copyId : {false, true}) {
        SCOPED_TRACE(copyId);
        TTestContent source;
        source.setId(kGuid);
        source.setFlags(6);
        source.setLayer(3);
        source.setScope(kGuid);
        source.setTag(9);
        TTestContent target;
        // The target's generated id is kept before assign, as it is the expected result when the
        // id is not copied. The persistent mark goes with the id: it is set only in the run that
        // copies it.
        const TGUID own = target.getId();
        target.assign(nullptr, &source, copyId, 0);
        EXPECT_EQ(target.getFlags(), 6);
        EXPECT_EQ(target.layer(), 3);
        EXPECT_TRUE(target.scope() == kGuid);
        EXPECT_EQ(target.tag(), 9);
        EXPECT_TRUE(target.getId() == (copyId ? kGuid : own));
        EXPECT_EQ(target.persistentId(), copyId);
    }
}

TEST(ToglContentInterface, APTranslateIsBitOne) {
    TTestContent content;
    // 5 is binary 101, so setting the bit of value 2 gives 111, which is 7, and clearing it
    // returns to 5. The neighbouring bits must survive both calls.
    content.setFlags(5);
    content.setAPtranslate(true);
    EXPECT_EQ(content.getFlags(), 7);
    EXPECT_TRUE(content.isAPTranslate());
    content.setAPtranslate(false);
    EXPECT_EQ(content.getFlags(), 5);
    EXPECT_FALSE(content.isAPTranslate());
}

TEST(ToglContentInterface, GeometryCheckResultsFold) {
    struct TCase {
        int32_t a, b, expected;
    };
    // The cases fit one rule: if both values have their lowest bit set, the results are joined bit
    // by bit, otherwise the answer is 0. So 3 and 5 (011 and 101) give 7, 1 changes nothing in 5,
    // and 4 with 5 gives 0 because 4 lacks the lowest bit.
    for (const TCase& c :
         std::vector<TCase>{{1, 5, 5}, {1, 0, 0}, {0, 1, 0}, {3, 5, 7}, {1, 1, 1}, {4, 5, 0}}) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
        EXPECT_EQ(ToglContentInterface::addGeometryCheckResults(c.a, c.b), c.expected);
    }
}

TEST(ToglContentInterface, BoundBoxProperties) {
    auto content = makeTestContent({0, 0, 0}, {1, 2, 3});
    content->calcBound();
    struct TCase {
        int32_t property;
        double expected;
    };
    // The box starts at the origin, so the sizes equal the maxima: DY is 2 - 0 = 2.
    for (const TCase& c : std::vector<TCase>{{BIM_PROPERTY_BBOX_DX, 1},
                                             {BIM_PROPERTY_BBOX_DY, 2},
                                             {BIM_PROPERTY_BBOX_DZ, 3},
                                             {BIM_PROPERTY_BBOX_MAXX, 1},
                                             {BIM_PROPERTY_BBOX_MAXY, 2},
                                             {BIM_PROPERTY_BBOX_MAXZ, 3},
                                             {BIM_PROPERTY_BBOX_MINX, 0},
                                             {BIM_PROPERTY_BBOX_MINY, 0},
                                             {BIM_PROPERTY_BBOX_MINZ, 0},
                                             {BIM_PROPERTY_COUNT, 1},
                                             {BIM_PROPERTY_GEOMETRYCHECKRESULTS, 1}}) {
        SCOPED_TRACE(c.property);
        // No case expects -1, so a property that reports success without writing its value still
        // fails.
        double value = -1;
        EXPECT_TRUE(content->getBIMProperty(c.property, value));
        EXPECT_DOUBLE_EQ(value, c.expected);
    }
    // Properties the base does not know go to the element layer, which has no object here.
    double value = -1;
    EXPECT_FALSE(content->getBIMProperty(BIM_PROPERTY_LENGTH, value));
}

TEST(ToglContentInterface, FusedAreaOfOwnOutlines) {
    auto content = makeTestContent({0, 0, 0}, {2, 1, 0});
    TBBox2d a;
    a.init(0, 0, 1, 1);
    TBBox2d b;
    b.init(0.5, 0, 1.5, 1);
    // Two unit squares overlap in a strip 0.5 wide and 1 high, so the fused area is 1 + 1 - 0.5 =
    // 1.5. A plain sum would give 2.
    content->squares = {a, b};
    double value = 0;
    EXPECT_TRUE(content->getBIMProperty(BIM_PROPERTY_AREAFUSION, value));
    EXPECT_NEAR(value, 1.5, 1e-6);
}

TEST(ToglContentInterface, XmlWritesFlagsOnlyWhenSetAndKeepsGeneratedIdWithoutOne) {
    for (const int32_t flags : {0, 2}) {
        SCOPED_TRACE(flags);
        TTestContent content;
        content.setFlags(flags);
        TXMLTag tag("content");
        content.writeToXML(nullptr, tag);
        // Flags of 0 are left out of the tag, and reading a tag without them must give a content
        // whose translate bit is clear.
        EXPECT_EQ(tag.hasParam("flags"), flags > 0);
        TTestContent back;
        back.loadFromXML(nullptr, tag);
        EXPECT_TRUE(back.getId() == content.getId());
        // An id read from XML becomes persistent, even though the content that wrote it had only a
        // generated one.
        EXPECT_TRUE(back.persistentId());
        EXPECT_EQ(back.isAPTranslate(), flags == 2);
    }
    for (const char* id : {"", "{00000000-0000-0000-0000-000000000000}"}) {
        SCOPED_TRACE(id);
        TXMLTag tag("content");
        // The first case writes no id attribute at all, the second writes a null id. Neither may
        // replace the generated id or mark it persistent.
        if (*id)
            tag.setParam("id", id);
        TTestContent content;
        const TGUID generated = content.getId();
        content.loadFromXML(nullptr, tag);
        EXPECT_TRUE(content.getId() == generated);
        EXPECT_FALSE(content.persistentId());
    }
}

TEST(ToglContentInterface, StreamRecordByVersion) {
    struct TCase {
        char version;
        bool persistent;
        int32_t layer, tag;
    };
    // Versions compare by character code, where 'Z' comes just before '[' and the small letters
    // follow. The table therefore holds both sides of the step at '[' and of the step at 'c'.
    for (const TCase& c : std::vector<TCase>{{'f', true, 4, 5},
                                             {'c', true, 4, 5},
                                             {'b', true, 0, 0},
                                             {'[', true, 0, 0},
                                             {'Z', false, 0, 0},
                                             {'S', false, 0, 0}}) {
        SCOPED_TRACE(c.version);
        TDataStreamHeap body;
        // Records before '[' hold the flags first, and the loader reads past their id without
        // keeping it. From '[' on the id comes first and is kept, and from 'c' on layer and tag
        // follow.
        if (c.version < '[') {
            body.writeInt(3);
            body.writeGuid(kGuid);
        } else {
            body.writeGuid(kGuid);
            body.writeInt(3);
            if (c.version >= 'c') {
                body.writeInt(4);
                body.writeInt(5);
            }
        }
        TVersionedStream stream(c.version, body);
        TTestContent content;
        const TGUID generated = content.getId();
        // The qualified call bypasses any override, so only the base part of the record is read.
        content.ToglContentInterface::loadFromStream(nullptr, *stream.stream, nullptr);
        EXPECT_EQ(stream.stream->error(), 0);
        // Nothing may remain: a derived class reads its own fields straight after this record, so
        // one wrong length would shift them.
        EXPECT_EQ(stream.stream->getRemaining(), 0);
        EXPECT_EQ(content.getFlags(), 3);
        EXPECT_EQ(content.layer(), c.layer);
        EXPECT_EQ(content.tag(), c.tag);
        EXPECT_EQ(content.persistentId(), c.persistent);
        EXPECT_TRUE(content.getId() == (c.persistent ? kGuid : generated));
    }
}

TEST(ToglContentInterface, CurrentRecordRoundTrips) {
    TTestContent content;
    content.setFlags(2);
    content.setLayer(7);
    content.setTag(11);
    TDataStreamHeap body;
    content.ToglContentInterface::writeToStream(nullptr, body, nullptr);
    // 16 bytes of id and three 4-byte integers for flags, layer and tag, 28 bytes together.
    EXPECT_EQ(body.getPosition(), 16 + 3 * 4);
    TVersionedStream stream('f', body);
    TTestContent back;
    back.ToglContentInterface::loadFromStream(nullptr, *stream.stream, nullptr);
    EXPECT_TRUE(back.getId() == content.getId());
    EXPECT_EQ(back.getFlags(), 2);
    EXPECT_EQ(back.layer(), 7);
    EXPECT_EQ(back.tag(), 11);
}

TEST(ToglContentInterface, CullingHandsOverOnlyWhatTheFrustumSees) {
    TRecordingOglCulling culling;
    // The eye stands at y = -100 and looks towards the origin. The box around the origin is in
    // view, while the one around y = -300 lies behind the eye.
    culling.lookAt({0, -100, 0}, {0, 0, 0});
    auto seen = makeTestContent({-1, -1, -1}, {1, 1, 1});
    auto behind = makeTestContent({-1, -301, -1}, {1, -299, 1});
    seen->setLayer(4);
    seen->calcBound();
    behind->calcBound();
    behind->cull(culling);
    behind->cullLayered(culling);
    EXPECT_TRUE(culling.entries.empty());
    seen->cull(culling);
    ASSERT_EQ(culling.entries.size(), 1u);
    EXPECT_EQ(culling.entries[0].content, seen.get());
    EXPECT_DOUBLE_EQ(culling.entries[0].bounding.max.y, 1);
    // cull enters layer 0 although the content has layer 4; cullLayered enters the content's own
    // layer.
    EXPECT_EQ(culling.entries[0].layer, 0);
    seen->cullLayered(culling, 0);
    ASSERT_EQ(culling.entries.size(), 2u);
    EXPECT_EQ(culling.entries[1].layer, 4);
}

TEST(ToglContentInterface, OnlyRegisteredNamesCreateContents) {
    EXPECT_NE(ToglContents::createContent("TTestContent"), nullptr);
    // Names must match exactly: a change of case, a trailing space or the name of a base class
    // creates nothing.
    for (const char* name : {"", "ttestcontent", "TTestContent ", "ToglContentInterface", "TObject"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ToglContents::createContent(name), nullptr);
    }
    EXPECT_EQ(findContentClass("TTestContent"), TTestContent::classInfo());
    EXPECT_TRUE(isContentClassWritten(TTestContent::classInfo()));
    EXPECT_FALSE(isContentClassWritten(ToglContentInterface::classInfo()));
}

} // namespace
} // namespace vx
