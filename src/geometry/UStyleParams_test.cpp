/*
 * Checks the line, border and fill records through their setters, DXF numbers, text keys, XML
 * attributes and streams. Most checks set a few fields, send the record through one form and
 * compare the result with a literal or with the first record. The stream test also feeds
 * hand-written bytes to the border loader, to cover both sides of its version limit.
 */
#include "geometry/UStyleParams.h"

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UXMLTag.h"

namespace vx {
namespace {

TEST(StyleParams, DefinedFlagAndEquality) {
    TStyleLineParams line;
    line.init();
    EXPECT_FALSE(line.m_defined);
    TStyleLineParams other;
    // Writes the value the field already has, which shows that the call itself raises the flag and
    // not a change of value.
    other.setWidth(0);
    EXPECT_TRUE(other.m_defined);
    EXPECT_TRUE(line.isEqual(other)); // m_defined is not compared
    other.setColor(5);
    EXPECT_FALSE(line.isEqual(other));
    line.setDefault();
    EXPECT_TRUE(line.m_defined);
    EXPECT_EQ(line.m_transparency, -1);
    TStyleLineParams copy;
    copy.assign(other);
    EXPECT_TRUE(copy.isEqual(other));
}

TEST(StyleParams, ColoursWidthsAndDxfNumbers) {
    // One style number with the answer expected from each record type, so that their differences
    // stand side by side.
    struct Case {
        int32_t style, lineType, borderType, fillPattern;
    };
    // The rows cover both ends of each range: -4 separates lines (-1) from borders (0), 5 and 6
    // show the crosswise line types, and 8 to 10 show where the hatch patterns end.
    for (const Case& c : {Case{-4, -1, 0, 0}, Case{0, 0, 0, 0}, Case{1, 0, 0, 0}, Case{2, 1, 1, 1},
                          Case{3, 2, 2, 2}, Case{4, 3, 3, 3}, Case{5, 5, 5, 4}, Case{6, 4, 4, 5},
                          Case{7, 6, 6, 6}, Case{8, 0, 0, 7}, Case{9, 0, 0, 8}, Case{10, 0, 0, 0}}) {
        TStyleLineParams l;
        TStyleBorderParams b;
        TStyleFillParams f;
        l.setStyle(c.style);
        b.setStyle(c.style);
        f.setStyle(c.style);
        EXPECT_EQ(l.getDXFLineStyle(), c.lineType) << c.style;
        EXPECT_EQ(b.getDXFLineStyle(), c.borderType) << c.style;
        EXPECT_EQ(f.getDXFFillStyle(), c.fillPattern) << c.style;
    }
    TStyleLineParams l;
    l.setColor(0xFF);
    l.setColorback(0xFFFFFF);
    EXPECT_EQ(l.getColor(), 0xFFFFFF); // style 0 draws with the back colour
    l.setStyle(2);
    EXPECT_EQ(l.getColor(), 0xFF);
    TStyleBorderParams b;
    // A width of 0 still draws: (0 + 1) / 4 = 0.25.
    EXPECT_DOUBLE_EQ(b.getWidth(), 0.25);
    b.setWidth(3);
    EXPECT_DOUBLE_EQ(b.getWidth(), 2.5);
    EXPECT_FALSE(b.isBorderMesh());
    b.setStyle(8);
    EXPECT_FALSE(b.isBorderMesh());
    b.setStyle(1);
    EXPECT_TRUE(b.isBorderMesh());
}

TEST(StyleParams, TextKeys) {
    TStyleLineParams l;
    l.setStyle(2);
    l.setColor(0x0000FF);
    l.setColorback(0xFFFFFF);
    l.setWidth(1);
    EXPECT_EQ(l.getSource(), "L|2|$0000FF|$FFFFFF|1|0");
    TStyleBorderParams b;
    b.setColor(0x12);
    b.setTransparency(50);
    EXPECT_EQ(b.getSource(), "B|0|$000012|$000000|0|50");
    TStyleFillParams f;
    f.setStyle(3);
    // Seven hex digits, one more than the padding width, to show that the key does not cut a
    // colour.
    f.setColor(0xABCDEF1);
    f.setWidth(2);
    f.setDistance(7);
    EXPECT_EQ(f.getSource(), "F|3|$ABCDEF1|2|7|0");
}

TEST(StyleParams, XmlAttributes) {
    TStyleLineParams undefined;
    // One tag takes all three records, so the later checks also prove that their attribute names
    // do not collide.
    TXMLTag tag("style");
    undefined.save(tag);
    // Must be counted before the border and the fill add their own attributes.
    EXPECT_EQ(tag.getParamCount(), 5); // written whatever m_defined says
    TStyleBorderParams b;
    b.setStyle(4);
    b.setColorback(9);
    b.save(tag);
    TStyleFillParams f;
    f.setDistance(11);
    f.save(tag);
    TStyleLineParams l2;
    TStyleBorderParams b2;
    TStyleFillParams f2;
    // Loading from a tag without attributes still defines the record, with zeros.
    TXMLTag empty("style");
    l2.load(empty);
    EXPECT_TRUE(l2.m_defined);
    EXPECT_EQ(l2.m_style, 0);
    b2.load(tag);
    f2.load(tag);
    EXPECT_TRUE(b2.isEqual(b));
    EXPECT_EQ(tag.getParamInt("borderbackcolor", 0), 9);
    EXPECT_EQ(f2.m_distance, 11);
    EXPECT_EQ(tag.getParamInt("filldistance", 0), 11);
}

TEST(StyleParams, StreamsAndOldBorderStreams) {
    TStyleBorderParams b;
    b.setStyle(1);
    b.setColor(2);
    b.setColorback(3);
    b.setWidth(4);
    b.setTransparency(5);
    TDataStreamHeap out;
    b.writeToStream(out);
    // Five values of four bytes each, lowest byte first, make the 20 bytes.
    EXPECT_EQ(test::hex(std::string(reinterpret_cast<const char*>(out.stream()), 20)),
              "0100000002000000030000000400000005000000");
    // Opened without the header flag, the stream still has to take the five-value path of the
    // border loader.
    TDataStreamHeap in(out.stream(), out.getSize(), 0);
    TStyleBorderParams back;
    back.loadFromStream(in);
    EXPECT_TRUE(back.m_defined);
    EXPECT_TRUE(back.isEqual(b));

    // Streams before the back colour hold four values: the back colour becomes white.
    for (const char* tag : {"5354524d", "5f54524d"}) {
        const std::string old = test::fromHex(std::string(tag) + "01000000020000000400000005000000");
        TDataStreamHeap oldIn(old.data(), static_cast<int64_t>(old.size()), STREAM_FLAG_HEADER);
        TStyleBorderParams ob;
        ob.loadFromStream(oldIn);
        EXPECT_EQ(oldIn.error(), 0);
        EXPECT_EQ(ob.m_colorback, 0xFFFFFF);
        EXPECT_EQ(ob.m_width, 4);
        EXPECT_EQ(ob.m_transparency, 5);
        // Nothing may be left over: the loader must take exactly four values after the header.
        EXPECT_EQ(oldIn.getRemaining(), 0);
    }
    // The header starts with 60 where the last old one starts with 5f, so the two lie directly on
    // either side of the limit.
    const std::string current = test::fromHex("6054524d0100000002000000030000000400000005000000");
    TDataStreamHeap curIn(current.data(), static_cast<int64_t>(current.size()), STREAM_FLAG_HEADER);
    TStyleBorderParams cb;
    cb.loadFromStream(curIn);
    EXPECT_EQ(cb.m_colorback, 3);

    TStyleFillParams f;
    f.setDistance(8);
    TDataStreamHeap fout;
    f.writeToStream(fout);
    // Only the distance was set, so a reader with another field order would put the 8 elsewhere.
    TDataStreamHeap fin(fout.stream(), fout.getSize(), 0);
    TStyleFillParams fback;
    fback.loadFromStream(fin);
    EXPECT_EQ(fback.m_distance, 8);
    EXPECT_EQ(fin.getRemaining(), 0);
}

} // namespace
} // namespace vx
