/*
 * Checks the value handles through the C interface: what goes in must come out unchanged, and a
 * handle read as another class must give null. Each test creates handles, compares what the
 * matching read returns and releases them afterwards, because the pointers it compares lead into
 * the live objects.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "morvex/morvex.h"

TEST(ValueHandles, TextsKeepTheirCharacters) {
    // The last character lies outside the basic plane and takes two UTF-16 units, so the
    // comparison also covers surrogate pairs.
    const MvxRef text = mvx_Text16_Create(u"Gr\u00FC\u00DFe \U0001F600");
    EXPECT_EQ(mvx_ClassOf(text), MVX_CLASS_TEXT16);
    EXPECT_EQ(std::u16string(mvx_Text16_Chars(text)), u"Gr\u00FC\u00DFe \U0001F600");
    mvx_Release(text);

    // Three ways to an empty text must agree on a non-null pointer to a terminating zero.
    for (MvxRef empty : {mvx_Text16_Empty(), mvx_Text16_Create(nullptr), mvx_Text16_Create(u"")}) {
        ASSERT_NE(mvx_Text16_Chars(empty), nullptr);
        EXPECT_EQ(mvx_Text16_Chars(empty)[0], u'\0');
        mvx_Release(empty);
    }

    const MvxRef key = mvx_Text8_Create("IDS_key");
    EXPECT_STREQ(mvx_Text8_Chars(key), "IDS_key");
    // A handle of another kind reads as nothing rather than as foreign memory.
    EXPECT_EQ(mvx_Text16_Chars(key), nullptr);
    mvx_Release(key);
    const MvxRef empty8 = mvx_Text8_Empty();
    EXPECT_STREQ(mvx_Text8_Chars(empty8), "");
    mvx_Release(empty8);
}

TEST(ValueHandles, RecordsRoundTripAndKindsStayApart) {
    // The numbers can be held exactly in binary, so plain equality is enough.
    const MvxRef p2 = mvx_Point2_Create(1.5, -2.5);
    const MvxRef v2 = mvx_Vector2_Create(3, 4);
    const MvxRef p3 = mvx_Point3_Create(1, 2, 3);
    const MvxRef v3 = mvx_Vector3_Create(-1, -2, -3);
    EXPECT_EQ(mvx_Point2_Read(p2)->x, 1.5);
    EXPECT_EQ(mvx_Point2_Read(p2)->y, -2.5);
    EXPECT_EQ(mvx_Vector2_Read(v2)->y, 4);
    EXPECT_EQ(mvx_Point3_Read(p3)->z, 3);
    EXPECT_EQ(mvx_Vector3_Read(v3)->x, -1);
    // A point is not a vector.
    EXPECT_EQ(mvx_Vector2_Read(p2), nullptr);
    EXPECT_EQ(mvx_Point3_Read(v3), nullptr);
    EXPECT_EQ(mvx_ClassOf(v2), MVX_CLASS_VECTOR2);
    for (MvxRef ref : {p2, v2, p3, v3})
        mvx_Release(ref);

    const MvxRef box = mvx_Box2_Create();
    EXPECT_EQ(mvx_Box2_Read(box)->state, 0);
    const MvxBox2 filled{1, 3, 2, 4, 1};
    mvx_Box2_Fill(box, &filled);
    // Compares the four extents as bytes; state follows in a check of its own.
    EXPECT_EQ(std::memcmp(mvx_Box2_Read(box), &filled, sizeof(double) * 4), 0);
    EXPECT_EQ(mvx_Box2_Read(box)->state, 1);
    mvx_Release(box);

    const MvxRef box3 = mvx_Box3_Create();
    // State 2 shows that a fill passes the state through instead of setting it to 1.
    const MvxBox3 filled3{-1, 1, -2, 2, -3, 3, 2};
    mvx_Box3_Fill(box3, &filled3);
    EXPECT_EQ(mvx_Box3_Read(box3)->maxZ, 3);
    EXPECT_EQ(mvx_Box3_Read(box3)->state, 2);
    mvx_Release(box3);

    const MvxRef matrix = mvx_Matrix_Create();
    double values[16];
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(mvx_Matrix_Read(matrix)[i], 0.0);
        // Sixteen different values make a swapped or transposed element show up.
        values[i] = i * 1.25;
    }
    mvx_Matrix_Fill(matrix, values);
    EXPECT_EQ(std::memcmp(mvx_Matrix_Read(matrix), values, sizeof(values)), 0);
    mvx_Release(matrix);

    // Different bytes at each place would reveal a changed byte order.
    const uint8_t guid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const MvxRef g = mvx_Guid_Create(guid);
    uint8_t read[16] = {};
    mvx_Guid_Read(g, read);
    EXPECT_EQ(std::memcmp(read, guid, 16), 0);
    mvx_Release(g);

    const MvxSystemTime time{2026, 12, 0, 13, 16, 30, 59, 999};
    const MvxRef dt = mvx_DateTime_Create(&time);
    MvxSystemTime back{};
    mvx_DateTime_Read(dt, &back);
    EXPECT_EQ(std::memcmp(&back, &time, sizeof(time)), 0);

    const MvxVertex vertex{1.5, -2, 3, 0, 0.6, 0.8, 0.25, 0.75};
    const MvxRef v = mvx_Vertex_Create(&vertex);
    EXPECT_EQ(std::memcmp(mvx_Vertex_Read(v), &vertex, sizeof(vertex)), 0);
    // The time handle is kept alive until here to serve as the foreign one.
    EXPECT_EQ(mvx_Vertex_Read(dt), nullptr); // a handle of another class
    mvx_Release(v);
    mvx_Release(dt);
}
