/*
 * Checks the engine's value classes through their C++ wrappers: GUIDs and their short text,
 * colours, typed arrays, file locations, and the assigns that shorten paths. Objects are built
 * directly or made by class tag, and some steps pass the raw handle m_classID to the mvx_
 * functions to reach cases the typed methods would not compile. Two things are shared across
 * objects: the count of live references, which is read before and after an inner scope, and the
 * static assign registry, which its test empties again at the end.
 */
#include "engine/binding/polygons.h"
#include "engine/binding/probe.h"
#include "engine/binding/referenced.h"
#include "engine/binding/values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "TestSupport.h"
#include "core/UStrUtils.h"

using namespace vx;

namespace {

TGUID guidOf(const char* Atext) {
    return strToGuid(Atext);
}

} // namespace

// Twenty-two characters of 6 bits make 132 bits for a GUID of 128, so the first character carries
// only 2 bits and goes no higher than 3. The digit 0 stands for 0 and $ for 63. For a first byte
// of 01 the bits split into 00 and 000001, giving "01"; the three FF bytes after a 00 fill four
// characters, "$$$$".
TEST(MorvexGuid, TheShortFormFollowsTheTextOrderOfTheGuid) {
    struct TCase {
        const char* guid;
        const char* base64;
    };
    const TCase cases[] = {
        {"{00000000-0000-0000-0000-000000000000}", "0000000000000000000000"},
        {"{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}", "3$$$$$$$$$$$$$$$$$$$$$"},
        {"{00000000-0000-0000-0000-000000000001}", "0000000000000000000001"},
        {"{01000000-0000-0000-0000-000000000000}", "0100000000000000000000"},
        {"{00FFFFFF-0000-0000-0000-000000000000}", "00$$$$0000000000000000"},
        {"{00000000-0000-0000-0000-00000000003F}", "000000000000000000000$"},
    };
    for (const TCase& c : cases) {
        TMorvexGuid guid(guidOf(c.guid));
        EXPECT_EQ(guid.AsBase64String(), c.base64) << c.guid;
        EXPECT_EQ(guid.AsBase64UString(), c.base64) << c.guid;
        EXPECT_TRUE(TMorvexGuid::FromBase64String(c.base64) == guidOf(c.guid)) << c.base64;
    }
    // Fresh GUIDs bring in characters the fixed cases don't reach, so the round trip covers more
    // of the alphabet.
    for (int i = 0; i < 50; ++i) {
        const TGUID fresh = TMorvexGuid::CreateNew();
        EXPECT_FALSE(fresh == GUID_NULL);
        const std::string text = TMorvexGuid(fresh).AsBase64UString();
        EXPECT_TRUE(TMorvexGuid::FromBase64UString(text) == fresh) << text;
        // The program's own GUID reader hands such texts to the engine.
        EXPECT_TRUE(strToGuid(text) == fresh) << text;
    }
}

TEST(MorvexGuid, UnreadableShortFormsGiveTheNilGuid) {
    // The cases include texts that are too short or too long, a character outside the alphabet and
    // a space. A leading 4 needs three bits where two are left, so it would overflow 128 bits.
    // Failure is reported by the nil GUID, which a caller can't tell from a valid text of zeros.
    for (const char* text : {"", "000000000000000000000", "00000000000000000000000", "4000000000000000000000",
                             "00000000000000000000!0", "0000000000000000000 00"})
        EXPECT_TRUE(TMorvexGuid::FromBase64UString(text) == GUID_NULL) << text;
    EXPECT_TRUE(strToGuid("4000000000000000000000") == GUID_NULL);
}

TEST(MorvexGuid, TextFormsDataAndOrder) {
    const TGUID g = guidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}");
    TMorvexGuid object(g);
    EXPECT_EQ(object.AsString(), "01234567-89AB-CDEF-0123-456789ABCDEF");
    EXPECT_EQ(object.AsBraceString(), "{01234567-89AB-CDEF-0123-456789ABCDEF}");
    EXPECT_EQ(object.AsUString(), "01234567-89AB-CDEF-0123-456789ABCDEF");
    // One reader takes each of these forms, so callers need not know which one they hold: plain,
    // in braces, and the 22-character short form.
    for (const std::string& text :
         {object.AsString(), object.AsBraceString(), guidToPlainStr(g), object.AsBase64UString()})
        EXPECT_TRUE(TMorvexGuid::FromUString(text) == g) << text;
    EXPECT_TRUE(TMorvexGuid::FromUString("not a guid") == GUID_NULL);

    EXPECT_EQ(TMorvexGuid().AsString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_TRUE(TMorvexGuid::Empty() == GUID_NULL);

    uint8_t buffer[16] = {};
    // The data calls take the address as an integer and move 16 bytes, so the buffer must be at
    // least that large. The bytes are those of the TGUID in memory, not the order of its text.
    TMorvexGuid::CopyToData(reinterpret_cast<int64_t>(buffer), g);
    EXPECT_EQ(std::memcmp(buffer, &g, 16), 0);
    EXPECT_TRUE(TMorvexGuid::CreateFromData(reinterpret_cast<int64_t>(buffer)) == g);

    const TGUID smaller = guidOf("{01234567-89AB-CDEF-0123-456789ABCDEE}");
    // D1 decides before D4 even where the memory bytes would say otherwise.
    const TGUID larger = guidOf("{01234568-0000-0000-0000-000000000000}");
    // Just the sign of the result is checked, so code that uses Compare should not count on -1 or
    // 1.
    EXPECT_LT(TMorvexGuid::Compare(smaller, g), 0);
    EXPECT_GT(TMorvexGuid::Compare(g, smaller), 0);
    EXPECT_EQ(TMorvexGuid::Compare(g, g), 0);
    EXPECT_LT(TMorvexGuid::Compare(g, larger), 0);
}

TEST(Color4, ChannelsAndBytes) {
    TColor4 black;
    EXPECT_EQ(black.GetRed(), 0);
    EXPECT_EQ(black.GetAlpha(), 1);
    EXPECT_EQ(black.GetAlphaByte(), 255);

    struct TCase {
        double value;
        uint8_t byte;
    };
    // A byte is the channel times 255, rounded: 0.5 gives 127.5 and so 128, and 0.2 gives 51.
    // Values outside 0 to 1 are clamped for the byte alone; GetRed still returns the -1 or 2 that
    // was stored.
    for (const TCase& c :
         {TCase{0, 0}, TCase{1, 255}, TCase{0.5, 128}, TCase{0.2, 51}, TCase{-1, 0}, TCase{2, 255}}) {
        TColor4 color(c.value, 0, 0, 1);
        EXPECT_EQ(color.GetRed(), c.value);
        EXPECT_EQ(color.GetRedByte(), c.byte) << c.value;
    }
    TColor4 color(0.1, 0.2, 0.3, 0.4);
    color.Sett(1, 0.5, 0, 0.25);
    EXPECT_EQ(color.GetGreen(), 0.5);
    EXPECT_EQ(color.GetBlueByte(), 0);
    // 0.25 * 255 = 63.75 becomes 64, where cutting off the fraction would give 63.
    EXPECT_EQ(color.GetAlphaByte(), 64);
    // The address leads to doubles in the order red, green, blue, alpha, hence index 3 for alpha
    // here and index 2 for blue below.
    const auto* data = reinterpret_cast<double*>(color.Morvex_GetData());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(data[3], 0.25);
    // Writing through this address changes the colour itself; no further call is needed before
    // GetBlue sees it.
    reinterpret_cast<double*>(color.Morvex_SetData())[2] = 0.75;
    EXPECT_EQ(color.GetBlue(), 0.75);
}

TEST(EngineArrays, ValuesAndObjectsCountFromZero) {
    TArray_Int32 ints;
    TArray_Float64 doubles;
    TArray_Guid guids;
    TArray_UString texts;
    const TGUID g = guidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}");
    for (int i = 0; i < 3; ++i) {
        ints.Add(i * 10);
        doubles.Add(i + 0.5);
        guids.Add(i == 1 ? g : GUID_NULL);
        texts.Add(i == 2 ? "" : "t" + std::to_string(i));
    }
    EXPECT_EQ(ints.Size(), 3);
    EXPECT_EQ(ints.GetAt(2), 20);
    EXPECT_EQ(doubles.GetAt(1), 1.5);
    EXPECT_TRUE(guids.GetAt(1) == g);
    EXPECT_EQ(texts.GetAt(0), "t0");
    EXPECT_EQ(texts.GetAt(2), "");
    // Outside the array: empty values.
    EXPECT_EQ(ints.GetAt(3), 0);
    EXPECT_EQ(ints.GetAt(-1), 0);
    EXPECT_TRUE(guids.GetAt(5) == GUID_NULL);
    EXPECT_EQ(texts.GetAt(3), "");
    ints.Clear();
    EXPECT_EQ(ints.Size(), 0);

    // Taken before the inner scope, so that the wrappers and the array are destroyed before the
    // count is compared. Anything still alive at the end shows up as a difference.
    const int64_t live = mvx_LiveReferences();
    {
        TArray_Location locations;
        TLocation file("/data/a.txt");
        locations.Add(&file);
        // A null item takes a slot of its own, which keeps the indices of the items after it in
        // step with the order of the Add calls.
        locations.Add(nullptr);
        EXPECT_EQ(locations.Size(), 2);
        auto first = locations.GetAt(0);
        auto again = locations.GetAt(0);
        ASSERT_TRUE(first && again);
        // Each GetAt call makes a new wrapper around the same engine object, so identity has to be
        // judged by m_classID and not by the wrapper's address.
        EXPECT_NE(first.get(), again.get());
        EXPECT_EQ(first->m_classID, file.m_classID);
        EXPECT_EQ(locations.GetAt(1), nullptr);
        EXPECT_EQ(locations.GetAt(2), nullptr);
        // An object of another class is kept as a missing item, never handed out as a location.
        TColor4 color;
        // The typed Add takes locations, so the colour has to go in by its raw handle.
        mvx_ArrayObject_Add(locations.m_classID, color.m_classID);
        EXPECT_EQ(locations.Size(), 3);
        EXPECT_EQ(locations.GetAt(2), nullptr);
    }
    EXPECT_EQ(mvx_LiveReferences(), live) << "the array gave back the references it held";
}

TEST(PointD3Array, PointsAndTransforms) {
    TPointD3Array points;
    points.Reserve(4);
    points.Add(TFloat3d{{{1, 2, 3}}});
    points.Add(TFloat3d{{{-1, 0, 0.5}}});
    EXPECT_EQ(points.Size(), 2);
    EXPECT_EQ(points.GetAt(1).z, 0.5);
    EXPECT_TRUE(points.GetAt(2).isZero());

    TMatrix matrix;
    TMatrixHelper::ident(matrix);
    TMatrixHelper::translate(10, 20, 30, matrix);
    // The points are changed in place, so the second transform below starts from these results:
    // (1, 2, 3) has become (11, 22, 33).
    points.TransformAsPoints(matrix);
    EXPECT_TRUE(points.GetAt(0).isEqual(TFloat3d{{{11, 22, 33}}}, 1e-6));
    EXPECT_TRUE(points.GetAt(1).isEqual(TFloat3d{{{9, 20, 30.5}}}, 1e-6));

    // A quarter turn about z: (x, y) becomes (-y, x).
    TMatrixHelper::ident(matrix);
    // The matrix was reset first, otherwise the earlier translation would still be part of it.
    // With x = 11 and y = 22 the turn gives (-22, 11), and z stays 33.
    TMatrixHelper::rotate(M_PI / 2, 0, 0, 1, matrix);
    points.TransformAsPoints(matrix);
    // This tolerance is wider than the one above because the sine and cosine of the quarter turn
    // are rounded.
    EXPECT_TRUE(points.GetAt(0).isEqual(TFloat3d{{{-22, 11, 33}}}, 1e-4));
    points.Clear();
    EXPECT_EQ(points.Size(), 0);
}

TEST(Location, PathPartsFromOneText) {
    struct TCase {
        const char* text;
        const char* resolved;
        const char* folder;
        const char* name;
        const char* nameOnly;
        const char* directoryName;
    };
    // The rows pin down the path rules: backslashes become slashes, doubled slashes and "."
    // vanish, and "x/.." cancels out. A closing slash means a folder without a file name. Only the
    // last dot starts an extension, so plan.v2.dxf keeps "plan.v2", and a dot at the very start of
    // a name starts none.
    const TCase cases[] = {
        {"/data/site/plan.dxf", "/data/site/plan.dxf", "/data/site/", "plan.dxf", "plan", "/data/site"},
        {"\\data\\site\\plan.v2.dxf", "/data/site/plan.v2.dxf", "/data/site/", "plan.v2.dxf", "plan.v2",
         "/data/site"},
        {"/data//site/./x/../plan", "/data/site/plan", "/data/site/", "plan", "plan", "/data/site"},
        {"/data/site/", "/data/site/", "/data/site/", "", "", "/data/site"},
        {"/data/.hidden", "/data/.hidden", "/data/", ".hidden", ".hidden", "/data"},
        {"plan.dxf", "plan.dxf", "", "plan.dxf", "plan", ""},
    };
    for (const TCase& c : cases) {
        TLocation location(c.text);
        EXPECT_EQ(location.GetResolved(), c.resolved) << c.text;
        EXPECT_EQ(location.GetFullPathWithoutFilename(), c.folder) << c.text;
        EXPECT_EQ(location.GetFileName(), c.name) << c.text;
        EXPECT_EQ(location.GetFileNameOnly(), c.nameOnly) << c.text;
        EXPECT_EQ(location.GetDirectoryName(), c.directoryName) << c.text;
        EXPECT_FALSE(location.GetIsEmpty());
    }
    TLocation empty;
    EXPECT_TRUE(empty.GetIsEmpty());
    EXPECT_FALSE(empty.GetIsResolveable());
    EXPECT_EQ(empty.GetDirectory(), nullptr);
    const std::u16string wide = u"/data/\u00E4.txt";
    // The UTF-16 text comes back as UTF-8, where the single unit 00E4 takes the two bytes C3 A4.
    EXPECT_EQ(TLocation(wide.c_str()).GetFileName(), "\xC3\xA4.txt");
}

TEST(Location, ChangingAndDerivingLocations) {
    TLocation location("/data/site/plan.dxf");
    // The extension may be given with or without its dot, and an empty one takes the dot away too.
    location.ChangeFileExtension("xml");
    EXPECT_EQ(location.GetResolved(), "/data/site/plan.xml");
    location.ChangeFileExtension(".res");
    EXPECT_EQ(location.GetFileName(), "plan.res");
    location.ChangeFileExtension("");
    EXPECT_EQ(location.GetFileName(), "plan");
    location.SetLocationString("/other/file.txt");
    EXPECT_EQ(location.Serialize(), "/other/file.txt");

    auto folder = location.GetDirectory();
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->GetResolved(), "/other/");
    // The folder's text ends in a slash, so the relative part follows it directly. With no folder
    // at all, as for fromNil, the relative text stands alone.
    TLocation inside(folder.get(), "sub/x.bin");
    EXPECT_EQ(inside.GetResolved(), "/other/sub/x.bin");
    TLocation fromNil(nullptr, "rel.txt");
    EXPECT_EQ(fromNil.GetResolved(), "rel.txt");

    TLocation a("/root/a/b/");
    TLocation c("/root/c");
    // Both arguments count as folders, with or without a closing slash. From /root/a/b/ two steps
    // up reach /root/, then c leads down, which gives "../../c/".
    auto relative = TLocation::GetRelativePathFromFolderToFolder(&a, &c);
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->GetResolved(), "../../c/");
    TLocation file("/root/a/b/d/e.txt");
    auto ofFile = TLocation::GetRelativePathOfFileToFolder(&file, &a);
    ASSERT_TRUE(ofFile);
    EXPECT_EQ(ofFile->GetResolved(), "d/e.txt");
    EXPECT_EQ(TLocation::GetRelativePathOfFileToFolder(&file, nullptr), nullptr);
}

TEST(Location, RepresentsAFileUnlessItIsAFolder) {
    test::TTempDir dir;
    // The folder has to exist on disk for this check. A path that ends in a slash counts as a
    // folder by its text, and a path where nothing exists yet counts as a file.
    std::filesystem::create_directory(dir.file("folder"));
    EXPECT_FALSE(TLocation(dir.file("folder")).GetDoesRepresentFile());
    EXPECT_FALSE(TLocation(dir.path() + "/").GetDoesRepresentFile());
    EXPECT_TRUE(TLocation(dir.write("f.txt", "x")).GetDoesRepresentFile());
    EXPECT_TRUE(TLocation(dir.file("not-yet.txt")).GetDoesRepresentFile());
}

TEST(AssignRegistry, AssignsResolveAndApply) {
    // The registry is static, so these names stay set for whatever runs later in the process until
    // they are removed. One path ends in a slash and another does not; both must join correctly
    // with the rest of a location.
    TAssignRegistry::SetSystemAssign("DATA", "/opt/vireo/data");
    TAssignRegistry::SetUserAssign("PROJ", "/home/u/projects");
    TAssignRegistry::SetUserAssign("DEEP", "/home/u/projects/roads/");
    EXPECT_TRUE(TAssignRegistry::HasSystemAssign("data")) << "names ignore case";
    EXPECT_FALSE(TAssignRegistry::HasSystemAssign("PROJ"));

    TLocation location("PROJ:site\\plan.dxf");
    EXPECT_EQ(location.GetResolved(), "/home/u/projects/site/plan.dxf");
    // Serialize keeps the assign name instead of the resolved path, so a stored location still
    // works after PROJ is pointed elsewhere. The backslash is normalised all the same.
    EXPECT_EQ(location.Serialize(), "PROJ:site/plan.dxf");
    EXPECT_TRUE(location.GetIsResolveable());
    EXPECT_FALSE(TLocation("NOPE:x.txt").GetIsResolveable());
    EXPECT_TRUE(TLocation("C:/x.txt").GetIsResolveable()) << "a drive letter is no assign";
    EXPECT_EQ(TAssignRegistry::ResolveAssignsInString("data:tex/a.png"), "/opt/vireo/data/tex/a.png");
    // Text with an unknown assign comes back unchanged, so a caller has to ask GetIsResolveable to
    // notice it.
    EXPECT_EQ(TAssignRegistry::ResolveAssignsInString("NOPE:x"), "NOPE:x");

    std::string applied = "stale";
    // PROJ and DEEP both match this path. Picking PROJ would give "PROJ:roads/r1.xml" instead.
    EXPECT_TRUE(TAssignRegistry::TryApplyAssign(applied, "/home/u/projects/roads/r1.xml"));
    EXPECT_EQ(applied, "DEEP:r1.xml") << "the longest assign path wins";
    EXPECT_TRUE(TAssignRegistry::TryApplyAssign(applied, "/home/u/projects/other.xml"));
    EXPECT_EQ(applied, "PROJ:other.xml");
    // The path starts with the same characters as PROJ's, but the match has to end at a folder
    // boundary. On failure the output is cleared, so the earlier result can't be mistaken for a
    // new one.
    EXPECT_FALSE(TAssignRegistry::TryApplyAssign(applied, "/home/u/projectsX/a.xml"));
    EXPECT_EQ(applied, "");
    // A location given as a plain path is also shortened when an assign covers it.
    EXPECT_EQ(TLocation("/opt/vireo/data/x.png").Serialize(), "DATA:x.png");

    // A user assign of the same name wins over the system's.
    TAssignRegistry::SetUserAssign("DATA", "/mine");
    EXPECT_EQ(TAssignRegistry::ResolveAssignsInString("DATA:x"), "/mine/x");

    EXPECT_EQ(TAssignRegistry::GetNumSystemAssings(), 1);
    EXPECT_EQ(TAssignRegistry::GetNumUserAssigns(), 3);
    std::string name, path;
    TAssignRegistry::GetUserAssignAt(name, path, 1);
    EXPECT_EQ(name, "DEEP");
    EXPECT_EQ(path, "/home/u/projects/roads/");
    TAssignRegistry::GetSystemAssignNameAt(name, path, 0);
    EXPECT_EQ(name, "DATA");
    // Index 3 is one past the last of three assigns. Both outputs still hold values from the calls
    // before, so the call must clear them.
    TAssignRegistry::GetUserAssignAt(name, path, 3);
    EXPECT_EQ(name, "");
    EXPECT_EQ(path, "");

    // "proj" meets the existing PROJ because names ignore case, so the count stays at 3.
    TAssignRegistry::SetUserAssign("proj", "/elsewhere");
    EXPECT_EQ(TAssignRegistry::GetNumUserAssigns(), 3) << "setting an existing name changes its path";
    TAssignRegistry::RemoveUserAssign("DEEP");
    EXPECT_EQ(TAssignRegistry::GetNumUserAssigns(), 2);
    TAssignRegistry::ClearUserAssigns();
    EXPECT_EQ(TAssignRegistry::GetNumUserAssigns(), 0);
    // ClearUserAssigns covers the user's list alone, so the system assign is taken out by name.
    // After this the registry is empty for other tests.
    TAssignRegistry::RemoveSystemAssign("DATA");
    EXPECT_EQ(TAssignRegistry::GetNumSystemAssings(), 0);
}

TEST(ValueClasses, MadeByTagTheyAreTheObjectsOfTheirOwnModules) {
    const int64_t live = mvx_LiveReferences();
    {
        // mvx_Object_Create hands its caller a reference, and adoptRef takes that one over without
        // adding another. Wrapping it in a way that added one would leave the live count too high
        // at the end.
        auto color = adoptRef<TColor4>(mvx_Object_Create(MVX_CLASS_TColor4));
        ASSERT_NE(color, nullptr);
        EXPECT_EQ(color->GetAlphaByte(), 255) << "opaque black, as the constructor makes it";
        auto location = adoptRef<TLocation>(mvx_Object_Create(MVX_CLASS_TLocation));
        ASSERT_NE(location, nullptr);
        EXPECT_TRUE(location->GetIsEmpty());
        location->SetLocationString("/data/plan/axis.dxf");
        EXPECT_EQ(location->GetFileNameOnly(), "axis");
        auto guid = adoptRef<TMorvexGuid>(mvx_Object_Create(MVX_CLASS_TMorvexGuid));
        ASSERT_NE(guid, nullptr);
        EXPECT_EQ(guid->AsBase64String(), "0000000000000000000000");
        auto ints = adoptRef<TArray_Int32>(mvx_Object_Create(MVX_CLASS_TArray_Int32));
        ASSERT_NE(ints, nullptr);
        ints->Add(7);
        EXPECT_EQ(ints->GetAt(0), 7);

        // Generic calls on such objects answer nothing instead of reading them as generic objects.
        EXPECT_EQ(mvx_ClassOf(location->m_classID), MVX_CLASS_TLocation);
        EXPECT_EQ(mvxg_TMorvexProbe_GetCount(location->m_classID), 0);
        // The handle belongs to a colour, so the call must do nothing. That red is still 0
        // afterwards shows that the count was not written into the colour's data.
        mvxg_TMorvexProbe_SetCount(color->m_classID, 3);
        EXPECT_EQ(mvxg_TMorvexProbe_GetCount(color->m_classID), 0);
        EXPECT_EQ(color->GetRed(), 0.0);
    }
    EXPECT_EQ(mvx_LiveReferences(), live);
}

TEST(EngineArrays, ArraysOfArraysHoldTheirLists) {
    TArray_Array_Int32 lists;
    TArray_Int32 first;
    first.Add(1);
    first.Add(2);
    TArray_Float64 wrongKind;
    lists.Add(&first);
    lists.Add(nullptr);
    // The raw call gets past the type check of Add. The foreign array still takes a slot, so the
    // size is 3.
    mvx_ArrayObject_Add(lists.m_classID, wrongKind.m_classID);
    ASSERT_EQ(lists.Size(), 3);
    auto back = lists.GetAt(0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Size(), 2);
    EXPECT_EQ(back->GetAt(1), 2);
    // The list is shared, not copied.
    first.Add(3);
    EXPECT_EQ(back->Size(), 3);
    EXPECT_EQ(lists.GetAt(1), nullptr);
    EXPECT_EQ(lists.GetAt(2), nullptr) << "an array of doubles is no list of integers";
}

// Arrays whose items belong to later families still keep items of their own class only and
// give every reference back.
template <typename TArray, typename TItem>
void checkObjectArray(int32_t AitemClass, int32_t AotherClass) {
    const int64_t live = mvx_LiveReferences();
    {
        TArray list;
        // TItem and AitemClass are passed separately and have to name the same class; the compiler
        // can't check the pair, and adoptRef treats the handle as a TItem.
        auto item = adoptRef<TItem>(mvx_Object_Create(AitemClass));
        ASSERT_NE(item, nullptr);
        const int64_t other = mvx_Object_Create(AotherClass);
        list.Add(item.get());
        list.Add(nullptr);
        mvx_ArrayObject_Add(list.m_classID, other);
        // This handle has no wrapper to release it, so the test gives its own reference back by
        // hand. Without this the live count would end one too high.
        mvx_Release(other);
        ASSERT_EQ(list.Size(), 3);
        auto back = list.GetAt(0);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->m_classID, item->m_classID);
        EXPECT_EQ(list.GetAt(1), nullptr);
        EXPECT_EQ(list.GetAt(2), nullptr) << "an item of another class is never handed out";
        list.Clear();
        EXPECT_EQ(list.Size(), 0);
    }
    EXPECT_EQ(mvx_LiveReferences(), live);
}

TEST(EngineArrays, ObjectArraysOfLaterFamilies) {
    // The foreign classes form a ring, each type serving once as the wrong item for another array.
    // An ASSERT inside the helper ends only that call, so the remaining arrays are still checked.
    checkObjectArray<TArray_Polygon3D, TPolygon3D>(MVX_CLASS_TPolygon3D, MVX_CLASS_TMICMesh);
    checkObjectArray<TArray_MICMesh, TMICMesh>(MVX_CLASS_TMICMesh, MVX_CLASS_TMICMeshInfo);
    checkObjectArray<TArray_MICMeshInfo, TMICMeshInfo>(MVX_CLASS_TMICMeshInfo, MVX_CLASS_TPolygon3D);
}
