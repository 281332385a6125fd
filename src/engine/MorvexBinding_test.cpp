// Every kind of argument and result crosses the generated binding through the library's
// self-test object, whose Get/Set pairs round-trip through the generic attribute bag.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "engine/binding/object_model.h"
#include "engine/binding/probe.h"
#include "engine/binding/values.h"

namespace vx {
namespace {

std::unique_ptr<TMorvexProbe> newProbe() {
    auto probe = TMorvexProbe::Factory::Get();
    EXPECT_NE(probe, nullptr);
    return probe;
}

TEST(MorvexBinding, ValuesRoundTripThroughTheirHandles) {
    auto probe = newProbe();
    // Unset values read as the empty value of their kind.
    EXPECT_EQ(probe->GetText(), "");
    EXPECT_EQ(probe->GetKey(), GUID_NULL);
    EXPECT_EQ(probe->GetCount(), 0);

    probe->SetText("Trasse Süd – 𝔸");
    probe->SetText8("raw\x01bytes");
    const TGUID key{0x01234567, 0x89ab, 0xcdef, {1, 2, 3, 4, 5, 6, 7, 8}};
    probe->SetKey(key);
    probe->SetPoint2(TFloat2d{{{1.5, -2.5}}});
    probe->SetVector2(TFloat2d{{{0.25, 4}}});
    TFloat3d point{};
    point.init(TFloat2d{{{3, 4}}}, -5);
    probe->SetPoint3(point);
    probe->SetVector3(point);
    TSystemTime time{2026, 12, 0, 13, 17, 5, 59, 999};
    probe->SetTime(time);

    EXPECT_EQ(probe->GetText(), "Trasse Süd – 𝔸");
    EXPECT_EQ(probe->GetText8(), "raw\x01bytes");
    EXPECT_EQ(probe->GetKey(), key);
    EXPECT_EQ(probe->GetPoint2().x, 1.5);
    EXPECT_EQ(probe->GetPoint2().y, -2.5);
    EXPECT_EQ(probe->GetVector2().y, 4);
    EXPECT_EQ(probe->GetPoint3().z, -5);
    EXPECT_EQ(probe->GetVector3().x, 3);
    const TSystemTime back = probe->GetTime();
    EXPECT_EQ(back.year, 2026);
    EXPECT_EQ(back.milliseconds, 999);
}

TEST(MorvexBinding, BoxesKeepStateAndCornersAndMatricesTheirOrder) {
    auto probe = newProbe();
    TBBox2d box2;
    box2.m_state = 3;
    box2.min.init(-1, -2);
    box2.max.init(10, 20);
    probe->SetBox2(box2);
    const TBBox2d back2 = probe->GetBox2();
    EXPECT_EQ(back2.m_state, 3);
    EXPECT_EQ(back2.min.x, -1);
    EXPECT_EQ(back2.min.y, -2);
    EXPECT_EQ(back2.max.x, 10);
    EXPECT_EQ(back2.max.y, 20);

    TBBox3d box3;
    box3.m_state = 1;
    box3.min.init(TFloat2d{{{1, 2}}}, 3);
    box3.max.init(TFloat2d{{{4, 5}}}, 6);
    probe->SetBox3(box3);
    const TBBox3d back3 = probe->GetBox3();
    EXPECT_EQ(back3.m_state, 1);
    EXPECT_EQ(back3.min.z, 3);
    EXPECT_EQ(back3.max.y, 5);
    EXPECT_EQ(back3.max.z, 6);

    TDouble16 values;
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<double>(i) + 0.5;
    TMatrix matrix{};
    TMatrixHelper::init(values, matrix);
    probe->SetMatrix(matrix);
    TDouble16 read;
    TMatrixHelper::copy(read, probe->GetMatrix());
    EXPECT_EQ(read, values);
}

// A vertex crosses as eight doubles and comes back narrowed into the program's record in its
// field order; an unset one reads as the zero record.
TEST(MorvexBinding, VerticesKeepEveryFieldInItsPlace) {
    auto probe = newProbe();
    const ToglVertexData unset = probe->GetVertex();
    EXPECT_EQ(unset.x, 0.0f);
    EXPECT_EQ(unset.ty, 0.0f);

    ToglVertexData vertex;
    vertex.init(TDouble8{1.5, -2.25, 3, 0, 0.6, 0.8, 0.125, 0.875});
    probe->SetVertex(vertex);
    TDouble8 back;
    probe->GetVertex().copy(back);
    EXPECT_EQ(back, (TDouble8{1.5, -2.25, 3, 0, 0.6f, 0.8f, 0.125, 0.875}));
}

TEST(MorvexBinding, PlainValuesBooleansAndEnumerationsPassUnchanged) {
    auto probe = newProbe();
    struct TCase {
        int32_t count;
        int64_t size;
        double ratio;
        bool flag;
        TTreeChangedOperation operation;
    };
    for (const TCase& c : {TCase{-7, int64_t{1} << 40, 0.1, true, TTreeChangedOperation_ChildsReordered},
                           TCase{INT32_MAX, -1, -1e300, false, TTreeChangedOperation_Reset}}) {
        probe->SetCount(c.count);
        probe->SetSize(c.size);
        probe->SetRatio(c.ratio);
        probe->SetFlag(c.flag);
        probe->SetOperation(c.operation);
        EXPECT_EQ(probe->GetCount(), c.count);
        EXPECT_EQ(probe->GetSize(), c.size);
        EXPECT_EQ(probe->GetRatio(), c.ratio);
        EXPECT_EQ(probe->GetFlag(), c.flag);
        EXPECT_EQ(probe->GetOperation(), c.operation);
    }
    EXPECT_EQ(TTreeChangedOperation_NUM, 5u);
}

TEST(MorvexBinding, WrapperArgumentsResultsAndNil) {
    auto probe = newProbe();
    auto partner = newProbe();
    // No partner yet: nil, never a wrapper over 0.
    EXPECT_EQ(probe->GetPartner(), nullptr);

    probe->SetPartner(partner.get());
    auto back = probe->GetPartner();
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsEqualTo(*partner));
    EXPECT_NE(back.get(), partner.get());

    // The engine keeps its own reference: the partner outlives the caller's wrappers.
    const int64_t partnerRef = partner->m_classID;
    partner.reset();
    back.reset();
    auto again = probe->GetPartner();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->IsEqualTo(partnerRef));

    // A nil argument reaches the library as 0 and clears the attribute.
    probe->SetPartner(nullptr);
    EXPECT_EQ(probe->GetPartner(), nullptr);

    // Several value arguments and a wrapper in one call; the generic answer is false.
    TFloat3d point{};
    EXPECT_FALSE(probe->Combine("left", point, again.get()));
}

TEST(MorvexBinding, OutSlotsKeepThePlaceholderOrTakeTheEnginesValue) {
    auto probe = newProbe();
    std::string text = "untouched";
    TFloat3d point{};
    point.init(TFloat2d{{{9, 9}}}, 9);
    std::unique_ptr<TMorvexProbe> partner = newProbe();
    std::unique_ptr<TArray_ObjectID> ids;
    std::unique_ptr<TLocation> file;

    // Nothing set: false, and each out parameter holds what its placeholder held: the empty
    // text, the origin, nil for an engine object, an empty list and location for value classes.
    EXPECT_FALSE(probe->TryGetText(text));
    EXPECT_FALSE(probe->TryGetPoint3(point));
    EXPECT_FALSE(probe->TryGetPartner(partner));
    EXPECT_FALSE(probe->TryGetIds(ids));
    EXPECT_FALSE(probe->TryGetFile(file));
    EXPECT_EQ(text, "");
    EXPECT_EQ(point.x, 0);
    EXPECT_EQ(partner, nullptr);
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(ids->Size(), 0);
    ASSERT_NE(file, nullptr);

    // Set: the engine puts its own handle into the slot.
    probe->SetText("Achse 1");
    TFloat3d where{};
    where.init(TFloat2d{{{1, 2}}}, 3);
    probe->SetPoint3(where);
    auto other = newProbe();
    probe->SetPartner(other.get());
    TArray_ObjectID list;
    TObjectID empty;
    list.Add(&empty);
    probe->SetIds(&list);
    EXPECT_TRUE(probe->TryGetText(text));
    EXPECT_TRUE(probe->TryGetPoint3(point));
    EXPECT_TRUE(probe->TryGetPartner(partner));
    EXPECT_TRUE(probe->TryGetIds(ids));
    EXPECT_EQ(text, "Achse 1");
    EXPECT_EQ(point.y, 2);
    ASSERT_NE(partner, nullptr);
    EXPECT_TRUE(partner->IsEqualTo(*other));
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(ids->Size(), 1);
}

TEST(MorvexBinding, ChildListsCountFromZeroAndHoldTheirItems) {
    auto probe = newProbe();
    EXPECT_EQ(probe->GetNumItems(), 0);
    EXPECT_EQ(probe->GetItemAt(0), nullptr);
    int64_t refs[3];
    for (int64_t& ref : refs) {
        auto item = newProbe();
        ref = item->m_classID;
        probe->AddItem(item.get());
    }
    probe->AddItem(nullptr); // nothing to hold
    ASSERT_EQ(probe->GetNumItems(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        auto item = probe->GetItemAt(i);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->IsEqualTo(refs[i]));
    }
    EXPECT_EQ(probe->GetItemAt(3), nullptr);
    EXPECT_EQ(probe->GetItemAt(-1), nullptr);
}

TEST(MorvexBinding, ShallowCopyOutlivesTheOriginal) {
    auto probe = newProbe();
    probe->SetText("kept");
    auto copy = probe->ShallowCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsEqualTo(*probe));
    probe.reset();
    EXPECT_EQ(copy->GetText(), "kept");
}

TEST(MorvexBinding, CatalogueClassesHaveTagsAndNames) {
    EXPECT_STREQ(mvx_ClassName(MVX_CLASS_TObjectID), "TObjectID");
    EXPECT_EQ(mvx_ClassName(MVX_CLASS_TEXT16), nullptr);
    // Only catalogue classes can be made as engine objects.
    EXPECT_EQ(mvx_Object_Create(MVX_CLASS_TEXT16), 0);
    const int64_t ref = mvx_Object_Create(MVX_CLASS_TFolderObject);
    EXPECT_EQ(mvx_ClassOf(ref), MVX_CLASS_TFolderObject);
    mvx_Release(ref);
}

// The library's classes carry exactly the tags of the checked-in tables: every class listed
// there answers to its number, and no class answers to a number the tables do not give it.
TEST(MorvexBinding, ClassTagsAreTheCheckedInOnes) {
    std::map<int32_t, std::string> table;
    for (const char* path : {VX_SOURCE_DIR "/src/engine/catalogue/tags.txt",
                             VX_SOURCE_DIR "/tests/support/catalogue/tags.txt"}) {
        std::ifstream in(path);
        ASSERT_TRUE(in) << path;
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line.substr(0, line.find('#')));
            int32_t tag = 0;
            std::string name;
            if (words >> tag >> name)
                table[tag] = name;
        }
    }
    ASSERT_GT(table.size(), 100u);
    EXPECT_EQ(table.at(MVX_CLASS_TObjectID), "TObjectID");
    EXPECT_EQ(table.at(MVX_CLASS_TMorvexProbe), "TMorvexProbe");
    int classes = 0;
    for (int32_t tag = 0; tag <= table.rbegin()->first + 1000; ++tag) {
        const char* name = mvx_ClassName(tag);
        if (!name)
            continue;
        ++classes;
        ASSERT_TRUE(table.count(tag)) << name << " answers to " << tag << ", which the tables do not list";
        EXPECT_EQ(table.at(tag), name);
    }
    // Event kinds and retired classes are listed too, but are no classes.
    EXPECT_GT(classes, 100);
}

} // namespace
} // namespace vx
