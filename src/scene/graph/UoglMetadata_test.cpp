/*
 * Checks the records that describe where an object came from: import records holding a kind and a
 * source, and generated records holding a source and, in one variant, a use of a base object. The
 * cases cover hashing and equality first, then default sources, storage in streams and XML,
 * resource ids, cloning and use counting. Stream cases write and read through one in-memory
 * stream, so they must rewind it before reading. Expected hashes come from a Python run instead of
 * the code under test.
 */
#include "scene/graph/UoglMetadata.h"

#include <gtest/gtest.h>

#include <regex>

#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UXMLTag.h"
#include "scene/objects/UoglObject.h"

namespace vx {
namespace {

// The hash is the standard CRC-32 of the bytes listed for each value; zlib computes the
// same over the bytes we expect.
uint32_t zlibCrc(const std::string& AhexBytes) {
    // print() ends its output with a line break, at which stoul stops. An unsigned parse is needed
    // because a CRC-32 can reach 4294967295, beyond a signed 32-bit integer.
    return static_cast<uint32_t>(std::stoul(
        test::runPython("import sys, zlib; print(zlib.crc32(bytes.fromhex(sys.argv[1])))", {AhexBytes})));
}

// The kind enters as four bytes, low byte first, then two bytes for each UTF-16 unit, with no
// length or terminator. Kind 1 with "AB" gives 01000000, 4100, 4200, and an empty source leaves
// just the four kind bytes. Kind -1 becomes ffffffff, and U+1F600 becomes the units D83D and DE00,
// stored as 3dd8 00de.
TEST(oglMetadata, HashesTheBytesOfSourceKindAndSourceAsZlibDoes) {
    struct TCase {
        int32_t kind;
        const char* source;
        const char* bytes;
    } cases[] = {
        {1, "AB", "0100000041004200"},
        {3, "", "03000000"},
        {2, "x\xC3\xA4",
         "02000000"
         "7800e400"}, // "xä": UTF-16 code units
        {-1, "\xF0\x9F\x98\x80",
         "ffffffff"
         "3dd800de"}, // a character beyond 16 bits: a surrogate pair
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(ToglMetadataImport(c.kind, c.source).getHash(), zlibCrc(c.bytes));
    }
}

// Neither identity nor the same source text makes generated records equal: a fails against itself
// as well as against b. Since their hashes are both 0, a matching hash says nothing here and
// isEqual has to decide.
TEST(oglMetadata, GeneratedRecordsHashToZeroAndNeverCompareEqual) {
    ToglMetadataGenerate a("a source");
    ToglMetadataGenerate b("a source");
    ToglMetadataGenerateOriginal c("another");
    EXPECT_EQ(a.getHash(), 0u);
    EXPECT_EQ(c.getHash(), 0u);
    EXPECT_FALSE(a.isEqual(a));
    EXPECT_FALSE(a.isEqual(b));
    EXPECT_FALSE(c.isEqual(c));
    EXPECT_TRUE(a.isGenerated());
    EXPECT_FALSE(ToglMetadataImport(1, "x").isGenerated());
}

// A kind of import record with more to it, standing for the shape, colour and building
// kinds: the plain record never equals it.
class TDerivedImport : public ToglMetadataImport {
public:
    using ToglMetadataImport::ToglMetadataImport;
    // Reports a class info of its own whose parent is the import record's, so the class registry
    // sees a descendant and not the same class.
    TObjectClass classType() const override { return &m_info; }
    static inline TClassInfo m_info{"TDerivedImport", ToglMetadataImport::classInfo(), nullptr};
};

// The descendant is tried on both sides because a check that merely asks whether one class
// inherits from the other would accept one of the two directions.
TEST(oglMetadata, ImportRecordsEqualOnlyInClassKindAndExactSource) {
    struct TCase {
        const char* name;
        std::unique_ptr<ToglMetadataInterface> stored;
        std::unique_ptr<ToglMetadataInterface> searched;
        bool equal;
    };
    TCase cases[] = {
        {"same", std::make_unique<ToglMetadataImport>(1, "x"), std::make_unique<ToglMetadataImport>(1, "x"),
         true},
        {"kind differs", std::make_unique<ToglMetadataImport>(1, "x"),
         std::make_unique<ToglMetadataImport>(2, "x"), false},
        {"case differs", std::make_unique<ToglMetadataImport>(1, "x"),
         std::make_unique<ToglMetadataImport>(1, "X"), false},
        {"descendant searched", std::make_unique<ToglMetadataImport>(1, "x"),
         std::make_unique<TDerivedImport>(1, "x"), false},
        {"descendant stored", std::make_unique<TDerivedImport>(1, "x"),
         std::make_unique<ToglMetadataImport>(1, "x"), false},
        {"generated searched", std::make_unique<ToglMetadataImport>(1, "x"),
         std::make_unique<ToglMetadataGenerate>("x"), false},
    };
    // Taken by reference, since the unique pointers make a case impossible to copy.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.stored->isEqual(*c.searched), c.equal);
        // Equal records must share a hash, or a lookup by hash would miss them. Unequal records
        // may collide, so nothing is asserted for them.
        if (c.equal) {
            EXPECT_EQ(c.stored->getHash(), c.searched->getHash());
        }
    }
}

TEST(oglMetadata, GeneratedSourcesDefaultToAFreshGuid) {
    // regex_match has to cover the whole string: braces around upper-case hex groups of 8, 4, 4, 4
    // and 12 digits, 38 characters in all.
    const std::regex guid(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})");
    ToglMetadataGenerate empty;
    EXPECT_TRUE(std::regex_match(empty.source(), guid)) << empty.source();
    empty.setSource("kept");
    EXPECT_EQ(empty.source(), "kept");

    // A stored empty source reads back as a new GUID each time.
    TDataStreamHeap stream;
    stream.writeWideStr("");
    // Empty in the first round, so the inequality below gains its meaning in the second, when it
    // holds the GUID of the first reading.
    std::string first;
    for (int reading = 0; reading < 2; ++reading) {
        // Rewinding makes both rounds read the same stored bytes, so a difference between the
        // sources can come from the reading alone.
        stream.setPosition(0);
        // The earlier source shows that loading an empty one replaces it with a GUID instead of
        // keeping "before".
        ToglMetadataGenerate read("before");
        read.loadFromStream(stream);
        EXPECT_EQ(stream.error(), 0);
        EXPECT_TRUE(std::regex_match(read.source(), guid)) << read.source();
        EXPECT_NE(read.source(), first);
        first = read.source();
    }
    // So does an XML element without a source.
    TXMLTag tag("object");
    ToglMetadataGenerate fromXml("before");
    fromXml.loadFromXML(tag);
    EXPECT_TRUE(std::regex_match(fromXml.source(), guid));
}

TEST(oglMetadata, RecordsRoundTripThroughStreamAndXml) {
    ToglMetadataImport import(3, "models/mast.obj");
    ToglMetadataGenerate generate("{mesh of tile 7}");
    TDataStreamHeap stream;
    import.writeToStream(stream);
    // The records lie back to back without a separator, so an import reader that took too few or
    // too many bytes would spoil the generated record after it.
    generate.writeToStream(stream);
    stream.setPosition(0);
    ToglMetadataImport importRead;
    ToglMetadataGenerate generateRead;
    importRead.loadFromStream(stream);
    generateRead.loadFromStream(stream);
    EXPECT_EQ(stream.error(), 0);
    EXPECT_TRUE(import.isEqual(importRead));
    // Compared by source text, because isEqual is false for generated records even when they
    // match.
    EXPECT_EQ(generateRead.source(), "{mesh of tile 7}");

    // Kind 1 is the default and is left out; other kinds are written.
    struct TCase {
        int32_t kind;
        bool written;
    } cases[] = {{1, false}, {2, true}, {3, true}, {0, true}};
    // Kind 0 is among the written ones: leaving the parameter out depends on the default 1, not on
    // zero.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.kind);
        // A new tag for each case keeps a sourcetype written by one kind from being found by the
        // next.
        TXMLTag tag("object");
        ToglMetadataImport(c.kind, "S_1").writeToXML(tag);
        EXPECT_EQ(tag.hasParam("sourcetype"), c.written);
        EXPECT_EQ(tag.getParam("source"), "S_1");
        // Starting from kind 9 proves that a missing sourcetype sets the kind back to 1 and does
        // not leave the old value standing.
        ToglMetadataImport read(9, "old");
        read.loadFromXML(tag);
        EXPECT_EQ(read.sourcetype(), c.kind);
        EXPECT_EQ(read.source(), "S_1");
    }
}

// A 200-character source is cut to 128, a shorter one comes back whole, and kind 2 yields an empty
// id although its source looks the same.
TEST(oglMetadata, ResourceIdsAreTheFirst128CharactersOfKind1Sources) {
    const std::string longId(200, 'r');
    EXPECT_EQ(ToglMetadataImport(1, longId).getResId(), std::string(128, 'r'));
    EXPECT_EQ(ToglMetadataImport(1, "ODGM_1").getResId(), "ODGM_1");
    EXPECT_EQ(ToglMetadataImport(2, "ODGM_1").getResId(), "");
    // Cloning keeps kind and source.
    auto clone = ToglMetadataImport(2, "file.str").clone();
    EXPECT_TRUE(clone->isEqual(ToglMetadataImport(2, "file.str")));
}

TEST(oglMetadata, ADerivedRecordHoldsOneUseOfItsBase) {
    // Both objects are declared outside the block so that they outlive the records, which give up
    // their uses on destruction. They live on the stack and are still read after their counts fall
    // to zero.
    ToglObject base;
    ToglObject other;
    {
        ToglMetadataGenerateOriginal derived;
        derived.setOriginal(&base);
        EXPECT_EQ(base.usecount(), 1);
        // Setting the same base again must not count a second use.
        derived.setOriginal(&base);
        EXPECT_EQ(base.usecount(), 1);
        ToglMetadataGenerateOriginal copy;
        // The copy takes a use of its own, raising the count from 1 to 2; pointing it at the other
        // object then gives that use back.
        copy.assign(derived);
        EXPECT_EQ(copy.original(), &base);
        EXPECT_EQ(base.usecount(), 2);
        copy.setOriginal(&other);
        EXPECT_EQ(base.usecount(), 1);
        EXPECT_EQ(other.usecount(), 1);
        // A plain generated clone carries the source but not the base.
        auto plain = derived.clone();
        // Cloning yields the plain generated class, which has no base to hold, so the count stays
        // at the single use of derived.
        EXPECT_EQ(plain->classType(), ToglMetadataGenerate::classInfo());
        EXPECT_EQ(plain->getString(), derived.getString());
        EXPECT_EQ(base.usecount(), 1);
    }
    EXPECT_EQ(base.usecount(), 0);
    EXPECT_EQ(other.usecount(), 0);
}

} // namespace
} // namespace vx
