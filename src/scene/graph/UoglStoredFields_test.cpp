// The kinds that list their stored fields once, each through every use of the list: the
// stream and XML round trips, the copy, the hash and the equality tolerances.

#include "scene/objects/UoglStoredFields.h"

#include <gtest/gtest.h>

#include <functional>

#include "SceneTestKinds.h"
#include "core/UDataStream.h"
#include "core/UXMLTag.h"
#include "scene/graph/UoglAnimator.h"
#include "scene/graph/UoglContentAnimated.h"
#include "scene/graph/UoglMetadataKinds.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglPlacedContents.h"
#include "scene/objects/UoglObject.h"

namespace vx {
namespace {

// MESH and OTHER differ in their first group only, so a comparison that skipped that group would
// take them for the same id.
const TGUID BUILDING = strToGuid("{0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}");
const TGUID MESH = strToGuid("{11111111-2222-4333-8444-555555555555}");
const TGUID OTHER = strToGuid("{99999999-2222-4333-8444-555555555555}");

std::string streamBytes(const ToglMetadataInterface& Ametadata) {
    TDataStreamHeap stream;
    Ametadata.writeToStream(stream);
    // The length is passed along because the bytes may contain zeros, at which a plain C string
    // would end.
    return std::string(reinterpret_cast<const char*>(stream.stream()), static_cast<size_t>(stream.getSize()));
}

// The attributes and children of an element, in order, as one text.
std::string xmlText(const TXMLTag& Axmltag) {
    // Attributes each end with a blank, children follow without one and the element's own text
    // comes last: d with a=1 and an empty child c gives "d(a=1 c())". Because order is kept, two
    // elements with the same attributes in a different order do not match.
    std::string text = Axmltag.m_tagid + "(";
    for (int32_t i = 0; i < Axmltag.getParamCount(); ++i)
        text += Axmltag.getParamIdAt(i) + "=" + Axmltag.getParamValueAt(i) + " ";
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i)
        text += xmlText(*Axmltag.getChildAt(i));
    return text + Axmltag.m_plaintext + ")";
}

// Only green moves, so a comparison or hash that left out this channel would fail the colour rows.
ToglColor grey(float Ashift) {
    ToglColor color;
    color.r = 0.5f;
    color.g = 0.5f + Ashift;
    color.b = 0.5f;
    color.a = 1;
    return color;
}

class oglStoredFields : public test::SceneKindsTest {
protected:
    void SetUp() override {
        // The base fixture is set up first; the sources taken here then serve all rows of the
        // first test.
        test::SceneKindsTest::SetUp();
        sources = holdNamedSources();
    }

    TNamedSources sources;
};

// Every kind whose fields are listed. A row makes a record with its compared field moved by
// Ashift; that field is equal within the row's tolerance (0: exactly). Generated kinds never
// compare equal, except the generated building, which is found again.
TEST_F(oglStoredFields, EveryListedKindRoundTripsCopiesHashesAndComparesWithinItsTolerance) {
    auto* shapes = sources.shapes;
    auto* buildings = sources.buildings;
    auto* results = sources.results;
    struct TRow {
        const char* name;
        // A function rather than a finished record, since the loop needs the same record with
        // different shifts: 0, half the tolerance, and twice the tolerance or 1.
        std::function<std::unique_ptr<ToglMetadataInterface>(double Ashift)> make;
        double tolerance;
        bool comparable;
    };
    // The shift is cut to a whole number, so only a shift of 1 or more changes the 7. That suits
    // the exact row, which is moved by 1; the colour and alpha rows pass 0 here and move their own
    // field instead.
    const auto shape = [&](double Ashift) {
        return ToglMetadataImportShape(3, "SH", 7 + static_cast<int32_t>(Ashift), shapes);
    };
    const TRow rows[] = {
        {"import shape", [&](double Ashift) { return shape(Ashift).clone(); }, 0, true},
        {"import shape colour",
         [&](double Ashift) {
             // With the tolerance of 0.001, green becomes 0.5005 for the inside record and 0.502
             // for the outside one.
             return ToglMetadataImportShapeColor::make(shape(0), grey(float(Ashift)), true);
         },
         0.001, true},
        {"import shape alpha",
         [&](double Ashift) { return ToglMetadataImportShapeTransparency::make(shape(0), 0.25 + Ashift); },
         1e-8, true},
        {"light point",
         [](double Ashift) {
             // Only the height moves; the plan position is the same in each record made by this
             // row.
             return std::make_unique<ToglMetadataImportEye>(1, "LAMP", makeFloat3d(101, 205, -2 + Ashift));
         },
         1e-8, true},
        {"import colour",
         [](double Ashift) {
             return ToglMetadataImportColor::make(ToglMetadataImport(2, "m.str"), grey(float(Ashift)), false);
         },
         0.001, true},
        {"import alpha",
         [](double Ashift) {
             return ToglMetadataImportTransparency::make(ToglMetadataImport(3, "a.obj"), 0.5 + Ashift);
         },
         1e-8, true},
        {"import building",
         [&](double Ashift) {
             // An id has no near neighbour, so any shift other than 0 swaps in a different one.
             // The rows for the generated building and the task result work the same way.
             return std::make_unique<ToglMetadataImportBuilding>(1, "H", Ashift != 0 ? OTHER : BUILDING,
                                                                 buildings);
         },
         0, true},
        {"generated shape",
         [&](double Ashift) {
             return std::make_unique<ToglMetadataGenerateShape>("G", 3 + static_cast<int32_t>(Ashift),
                                                                shapes);
         },
         0, false},
        {"generated building",
         [&](double Ashift) {
             return std::make_unique<ToglMetadataGenerateBuilding>("B", Ashift != 0 ? OTHER : BUILDING,
                                                                   buildings);
         },
         0, true},
        {"generated colour",
         [](double Ashift) {
             return ToglMetadataGenerateColor::make(ToglMetadataGenerate("C"), grey(float(Ashift)), true);
         },
         0.001, false},
        {"generated alpha",
         [](double Ashift) {
             return ToglMetadataGenerateTransparency::make(ToglMetadataGenerate("T"), 0.75 + Ashift);
         },
         1e-8, false},
        {"task result",
         [&](double Ashift) {
             return std::make_unique<ToglMetadataTaskResult>(Ashift != 0 ? OTHER : MESH, results);
         },
         0, true},
    };
    // Each row goes through the same steps, and the trace names the row in a failure message.
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<ToglMetadataInterface> record = row.make(0);
        const std::string bytes = streamBytes(*record);
        // A kind that hashed to 0 throughout would pass the equal-hash checks below without having
        // hashed any field.
        ASSERT_NE(record->getHash(), 0u);

        // The stream: read back in step, written again byte for byte.
        TDataStreamHeap stream;
        record->writeToStream(stream);
        // A marker directly behind the record: a load that takes too many or too few bytes shows
        // up as a wrong marker or a stream error.
        stream.writeInt(0x5EED);
        stream.setPosition(0);
        // The object is made empty from the class name alone, so whatever it holds afterwards has
        // come from the stream.
        const std::unique_ptr<ToglMetadataInterface> read = ToglObjects::createMetadata(record->className());
        ASSERT_NE(read, nullptr);
        read->loadFromStream(stream);
        int32_t tail = 0;
        stream.readInt(tail);
        EXPECT_EQ(stream.error(), 0);
        EXPECT_EQ(tail, 0x5EED);
        EXPECT_EQ(streamBytes(*read), bytes);
        EXPECT_EQ(read->getHash(), record->getHash());
        // For the kinds marked as not comparable, isEqual has to be false even though bytes and
        // hash have just matched.
        EXPECT_EQ(read->isEqual(*record), row.comparable);
        EXPECT_EQ(read->getString(), record->getString());

        // XML: read back and written again to the same element, data set included.
        TXMLTag element("object");
        // The texts of the two elements would also agree if a field were missing from both; the
        // hash compared afterwards covers the fields that go into it.
        record->writeToXML(element);
        const std::unique_ptr<ToglMetadataInterface> fromXml =
            ToglObjects::createMetadata(record->className());
        fromXml->loadFromXML(element);
        TXMLTag again("object");
        fromXml->writeToXML(again);
        EXPECT_EQ(xmlText(again), xmlText(element));
        EXPECT_EQ(fromXml->getHash(), record->getHash());
        // The casts are unchecked, so each kind in the rows has to derive from
        // ToglMetadataDataInterface.
        EXPECT_EQ(static_cast<const ToglMetadataDataInterface&>(*fromXml).getDataSource(),
                  static_cast<const ToglMetadataDataInterface&>(*record).getDataSource());

        // The copy: every stored field taken over.
        const std::unique_ptr<ToglMetadataInterface> copy = record->clone();
        // The bytes are compared as well as the hash because they cover what is stored even for
        // kinds that never compare equal.
        EXPECT_EQ(streamBytes(*copy), bytes);
        EXPECT_EQ(copy->getHash(), record->getHash());
        EXPECT_EQ(copy->isEqual(*record), row.comparable);

        // The tolerance: just inside compares as the record does, just outside never; the
        // hash takes the exact bits, so any move changes it.
        if (row.tolerance > 0) {
            const auto inside = row.make(row.tolerance / 2);
            EXPECT_EQ(inside->isEqual(*record), row.comparable);
            EXPECT_NE(inside->getHash(), record->getHash());
        }
        // For the light point the shift is 2e-8; for exact rows it is 1, which turns the shape's 7
        // into 8 or an id into OTHER.
        const auto outside = row.make(row.tolerance > 0 ? row.tolerance * 2 : 1);
        EXPECT_FALSE(outside->isEqual(*record));
        EXPECT_NE(outside->getHash(), record->getHash());
        EXPECT_NE(streamBytes(*outside), bytes);
    }
    // Checked once after all rows: none of the steps above may have written to the log.
    EXPECT_TRUE(log.lines.empty());
}

// The placed and animated contents: stream and XML round trips and the copy keep the
// matrix and the animator, written again byte for byte.
TEST_F(oglStoredFields, PlacedAndAnimatedContentsRoundTripTheirListedFields) {
    // The single and the animated content refer to this one cube, while the object single is
    // handed a cube of its own.
    ToglObject* cube = objects.add(test::makeCube());
    TMatrix matrix{};
    TMatrixHelper::ident(matrix);
    // Elements 12 to 14 hold the shift of the matrix. The values 10, 20.5 and -3 are exact in
    // single precision, so the matrices can be compared with == after a round trip.
    matrix[12] = 10;
    matrix[13] = 20.5f;
    matrix[14] = -3;
    struct TRow {
        const char* name;
        std::unique_ptr<ToglContentInterface> content;
        // Whether the row also goes through the XML part; the two other kinds are tested by stream
        // and copy only.
        bool xml;
    };
    TRow rows[] = {
        {"single", std::make_unique<ToglContentSingle>(cube, matrix), true},
        {"object single", std::make_unique<ToglContentObjectSingle>(test::makeCube(), matrix), false},
        {"animated", std::make_unique<ToglContentAnimated>(cube, std::make_unique<ToglAnimatorRotateYZ>()),
         false},
    };
    const auto bytesOf = [&](ToglContentInterface& Acontent) {
        TDataStreamHeap stream;
        Acontent.writeToStream(&objects, stream, nullptr);
        return std::string(reinterpret_cast<const char*>(stream.stream()),
                           static_cast<size_t>(stream.getSize()));
    };
    for (TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string bytes = bytesOf(*row.content);
        TDataStreamHeap stream;
        row.content->writeToStream(&objects, stream, nullptr);
        stream.writeInt(0x5EED);
        stream.setPosition(0);
        // This one is the copy, in spite of its name; the content loaded from the stream is fresh.
        std::unique_ptr<ToglContentInterface> read = row.content->clone(&objects, 0, true);
        // The registry hands out a TObject, so ownership is released and taken up again under the
        // content type. A null result stays null through the cast and is caught by the assertion.
        auto fresh = std::unique_ptr<ToglContentInterface>(static_cast<ToglContentInterface*>(
            TClassRegistry::instance().create(row.content->className()).release()));
        ASSERT_NE(fresh, nullptr);
        fresh->loadFromStream(&objects, stream, nullptr);
        int32_t tail = 0;
        stream.readInt(tail);
        EXPECT_EQ(stream.error(), 0);
        EXPECT_EQ(tail, 0x5EED);
        EXPECT_EQ(bytesOf(*fresh), bytes);
        EXPECT_EQ(bytesOf(*read), bytes);
        // A content without a matrix gives null here and is judged by its bytes alone.
        if (row.content->getMatrix()) {
            EXPECT_EQ(*fresh->getMatrix(), matrix);
        }
        if (row.xml) {
            TXMLTag element("content");
            row.content->writeToXML(&objects, element);
            EXPECT_TRUE(element.hasChild("matrix"));
            // The kind is fixed, so a row may set xml only if its content is a ToglContentSingle;
            // the single row is the one that does.
            auto fromXml = std::make_unique<ToglContentSingle>();
            fromXml->loadFromXML(&objects, element);
            EXPECT_EQ(*fromXml->getMatrix(), matrix);
            // The cube has no item XML can name; the matrix is written with an object only.
            fromXml->setRefObj(cube);
            TXMLTag again("content");
            fromXml->writeToXML(&objects, again);
            EXPECT_EQ(xmlText(again), xmlText(element));
        }
    }
}

// A record of the kinds of fields a project member lists: values left out where they equal
// what a missing attribute reads as, and a plan point.
struct TOmittingRecord {
    int32_t mode = 3;
    std::string info;
    double height = 0;
    TFloat2d corner{};

    // Each call hands the visitor a member and the rules for storing it. Writing, reading,
    // comparing and assigning all walk this list, so a member added here takes part in each of
    // them, and the order of the calls is the order of the attributes.
    template <class V>
    static void fields(V& Av) {
        Av(&TOmittingRecord::mode,
           TStoredField<int32_t>{.xml = "mode", .fallback = 3, .xmlOmitsFallback = true});
        Av(&TOmittingRecord::info, TStoredField<std::string>{.xml = "info", .xmlOmitsFallback = true});
        // The tolerance also decides what is left out: 2.505 lies within 0.01 of 2.5 and is not
        // written, 2.6 is.
        Av(&TOmittingRecord::height,
           TStoredField<double>{
               .xml = "height", .fallback = 2.5, .tolerance = 0.01, .xmlOmitsFallback = true});
        // Without xmlOmitsFallback the corner is written even when it equals its fallback, which
        // is why 7; 8 appears in the expected texts.
        Av(&TOmittingRecord::corner, TStoredField<TFloat2d>{.xml = "corner", .fallback = {7, 8}});
    }
};

TEST(oglStoredFieldsOmitting, ValuesEqualToTheFallbackAreLeftOutAndReadBackAsIt) {
    struct TRow {
        const char* name;
        TOmittingRecord record;
        const char* xml;
    };
    const TRow rows[] = {
        {"AllFallbacks", {3, "", 2.5, {7, 8}}, "d(corner=7; 8 )"},
        {"HeightWithinTolerance", {3, "", 2.505, {7, 8}}, "d(corner=7; 8 )"},
        {"EveryOtherValue", {4, "Wald", 2.6, {1.5, -2}}, "d(mode=4 info=Wald height=2.6 corner=1.5; -2 )"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TXMLTag written("d");
        writeFieldsXML(row.record, written);
        EXPECT_EQ(xmlText(written), row.xml);

        // Each field starts away from its fallback, so a field the load failed to set would make
        // the comparison below fail.
        TOmittingRecord read{0, "old", 0, {0, 0}};
        readFieldsXML(read, written);
        // In the second row the height comes back as 2.5 instead of 2.505; the records still count
        // as equal, as the difference of 0.005 is within the tolerance.
        EXPECT_TRUE(equalFields(read, row.record));
        TOmittingRecord copy;
        // Strings and points are checked one by one because they are class types, unlike the plain
        // numbers.
        assignFields(copy, read);
        EXPECT_EQ(copy.info, read.info);
        EXPECT_EQ(copy.corner.x, read.corner.x);
    }
}

// A point kept as two attributes, and fields kept in a child element under a list of their own.
struct TElementRecord {
    TFloat2d corner{};
    bool open = false;
    int32_t count = 0;

    // An empty type whose only use is to select the second fields overload.
    struct TLimitsElement {};
    template <class V>
    static void fields(V& Av) {
        // With xmlY set, x goes to cornerx and y to cornery, and each falls back to its own half
        // of {1, 2}.
        Av(&TElementRecord::corner,
           TStoredField<TFloat2d>{.xml = "cornerx", .xmlY = "cornery", .fallback = {1, 2}});
    }
    template <class V>
    static void fields(V& Av, TLimitsElement) {
        Av(&TElementRecord::open, TStoredField<bool>{.xml = "open"});
        Av(&TElementRecord::count, TStoredField<int32_t>{.xml = "count", .xmlOmitsFallback = true});
    }
};

TEST(oglStoredFieldsElements, APointMayBeTwoAttributesAndAChildElementHasAListOfItsOwn) {
    // The count of 0 equals its fallback, so the limits element is expected to carry open alone.
    const TElementRecord record{{1.5, -2}, true, 0};
    TXMLTag written("d");
    writeFieldsXML(record, written);
    writeFieldsXML(record, *written.newChild("limits"), TElementRecord::TLimitsElement{});
    EXPECT_EQ(xmlText(written), "d(cornerx=1.5 cornery=-2 limits(open=true ))");

    // The count starts at 5 to show that a missing attribute overwrites the old value and does not
    // leave it standing.
    TElementRecord read{{0, 0}, false, 5};
    readFieldsXML(read, written);
    EXPECT_EQ(read.corner.x, 1.5);
    EXPECT_EQ(read.corner.y, -2);
    EXPECT_FALSE(read.open) << "the element's fields are not in the main list";
    readFieldsXML(read, *written.findChild("limits"), TElementRecord::TLimitsElement{});
    EXPECT_TRUE(read.open);
    EXPECT_EQ(read.count, 0) << "a count left out reads as its fallback";

    // The corner starts at 0, 0 and the element is empty, so 1 and 2 can only be the fallbacks.
    TElementRecord missing;
    readFieldsXML(missing, TXMLTag("d"));
    EXPECT_EQ(missing.corner.x, 1);
    EXPECT_EQ(missing.corner.y, 2);

    TElementRecord copy;
    assignFields(copy, read, TElementRecord::TLimitsElement{});
    EXPECT_TRUE(copy.open);
    EXPECT_EQ(copy.corner.x, 0) << "only the element's list is copied";
    EXPECT_TRUE(equalFields(copy, read, TElementRecord::TLimitsElement{}));
    // Under the main list the two differ, since the copy's corner is still 0, 0 and the source has
    // 1.5, -2.
    EXPECT_FALSE(equalFields(copy, read));
}

} // namespace
} // namespace vx
