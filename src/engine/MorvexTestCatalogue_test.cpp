// The kinds that only some engine classes use cross the generated binding through the test
// catalogue's probe: memory read or filled in place, single-precision numbers, a record by
// reference, an event of two arguments and a class written by hand. Each comes back intact,
// and the library holds no reference afterwards.

#include <gtest/gtest.h>

#include <vector>

#include "engine/UMorvexStreams.h"
#include "engine/binding/probe.h"

namespace vx {
namespace {

// Every reference a test hands out has come back when it ends.
class MorvexTestCatalogue : public ::testing::Test {
protected:
    void SetUp() override { m_live = mvx_LiveReferences(); }
    void TearDown() override { EXPECT_EQ(mvx_LiveReferences(), m_live); }

    std::unique_ptr<TMorvexProbe> newProbe() {
        auto probe = TMorvexProbe::Factory::Get();
        EXPECT_NE(probe, nullptr);
        return probe;
    }

private:
    int64_t m_live = 0;
};

TEST_F(MorvexTestCatalogue, ServiceFillsADoubleArrayInPlace) {
    auto probe = newProbe();
    TFloat3d point{};
    point.init(TFloat2d{{{1.25, -7.5}}}, 1e9);
    probe->SetPoint3(point);

    struct TCase {
        int32_t room;
        int32_t written;
    };
    for (const TCase c : {TCase{3, 3}, TCase{2, 2}, TCase{0, 0}, TCase{-4, 0}, TCase{5, 3}}) {
        // Guards on both sides show that the service writes only the room it was given.
        std::vector<double> values(7, -1);
        EXPECT_EQ(probe->ReadPoint3(values.data() + 1, c.room), c.written) << c.room;
        const std::vector<double> expected = {1.25, -7.5, 1e9};
        for (int32_t i = 0; i < 7; ++i) {
            const double want = i >= 1 && i <= c.written ? expected[i - 1] : -1;
            EXPECT_EQ(values[i], want) << "room " << c.room << ", slot " << i;
        }
    }
    // No point set: nothing written.
    auto empty = newProbe();
    double untouched = 42;
    EXPECT_EQ(empty->ReadPoint3(&untouched, 1), 0);
    EXPECT_EQ(untouched, 42);
}

TEST_F(MorvexTestCatalogue, CharactersAreReadInPlaceAndSinglesKeepTheirValue) {
    auto probe = newProbe();
    probe->SetTextChars(u"Bahnhofstraße ∑ 𝔸");
    probe->SetText8Chars("Gleis\t7");
    EXPECT_EQ(probe->GetText(), "Bahnhofstraße ∑ 𝔸");
    EXPECT_EQ(probe->GetText8(), "Gleis\t7");
    probe->SetTextChars(nullptr);
    EXPECT_EQ(probe->GetText(), "");

    for (const float value : {0.1f, -3.5e-12f, 1.0e30f}) {
        probe->SetScale(value);
        EXPECT_EQ(probe->GetScale(), value);
    }
}

TEST_F(MorvexTestCatalogue, RecordsCrossByReference) {
    auto probe = newProbe();
    MvxPoint3 point{1, 2, 3};
    const MvxPoint3 shift{0.5, -4, 1e6};
    probe->Shift(point, shift);
    EXPECT_EQ(point.x, 1.5);
    EXPECT_EQ(point.y, -2);
    EXPECT_EQ(point.z, 1e6 + 3);
    EXPECT_EQ(shift.x, 0.5) << "the shift is read, not changed";
}

struct TMeasurements {
    std::vector<std::pair<int64_t, TFloat3d>> seen;
    void onMeasured(const TMorvexProbe& Aprobe, const TFloat3d& Apoint) {
        seen.emplace_back(Aprobe.m_classID, Apoint);
    }
};

TEST_F(MorvexTestCatalogue, DeclaredEventKindCarriesTwoArguments) {
    auto probe = newProbe();
    TMeasurements first, second;
    probe->OnMeasured_AddHandler(methodOf<&TMeasurements::onMeasured>(&first));
    probe->OnMeasured_AddHandler(methodOf<&TMeasurements::onMeasured>(&second));
    TFloat3d point{};
    point.init(TFloat2d{{{10, 20}}}, 30);
    probe->Measure(point);

    for (const TMeasurements* handler : {&first, &second}) {
        ASSERT_EQ(handler->seen.size(), 1u);
        EXPECT_EQ(handler->seen[0].first, probe->m_classID) << "the probe itself, not a copy";
        EXPECT_EQ(handler->seen[0].second.x, 10);
        EXPECT_EQ(handler->seen[0].second.y, 20);
        EXPECT_EQ(handler->seen[0].second.z, 30);
    }

    // A removed handler hears nothing more; the other still does.
    probe->OnMeasured_RemHandler(methodOf<&TMeasurements::onMeasured>(&first));
    probe->Measure(point);
    EXPECT_EQ(first.seen.size(), 1u);
    EXPECT_EQ(second.seen.size(), 2u);
    probe->OnMeasured_RemHandler(methodOf<&TMeasurements::onMeasured>(&second));
}

// Moves each reading 10 ahead and doubles its value, noting the probe.
struct TReadings {
    std::vector<int64_t> probes;
    void onRead(double* Astation, double* Avalue, const TMorvexProbe& Aprobe) {
        *Astation += 10;
        *Avalue *= 2;
        probes.push_back(Aprobe.m_classID);
    }
};

TEST_F(MorvexTestCatalogue, DeclaredEventKindCarriesThreeArguments) {
    auto probe = newProbe();
    TReadings readings;
    EXPECT_EQ(probe->ReadAt(1, 3), 4) << "no handler changes nothing";
    probe->OnRead_AddHandler(methodOf<&TReadings::onRead>(&readings));
    probe->OnRead_AddHandler(methodOf<&TReadings::onRead>(&readings));
    // Both handlers work on the same memory, one after the other.
    EXPECT_EQ(probe->ReadAt(1, 3), 21 + 12);
    ASSERT_EQ(readings.probes.size(), 2u);
    EXPECT_EQ(readings.probes[0], probe->m_classID);
    probe->OnRead_RemHandler(methodOf<&TReadings::onRead>(&readings));
    EXPECT_EQ(probe->ReadAt(1, 3), 11 + 6);
    probe->OnRead_RemHandler(methodOf<&TReadings::onRead>(&readings));
    EXPECT_EQ(probe->ReadAt(1, 3), 4);
    EXPECT_EQ(readings.probes.size(), 3u);
}

int g_foreignCalls = 0;

int32_t countOne(MvxRef, MvxRef Aargument) {
    ++g_foreignCalls;
    mvx_Release(Aargument);
    return 1;
}

int32_t countTwo(MvxRef, MvxRef Afirst, MvxRef Asecond) {
    ++g_foreignCalls;
    mvx_Release(Afirst);
    mvx_Release(Asecond);
    return 1;
}

TEST_F(MorvexTestCatalogue, CallbacksOfOtherKindsAreRefused) {
    auto probe = newProbe();
    // One of one argument and one of two: neither is a measurement callback.
    const int64_t foreign[] = {mvx_Event_RegisterCallback(MVX_EVENT_CHANGED, &countOne, nullptr),
                               mvx_Request_RegisterCallback(&countTwo, nullptr)};
    for (const int64_t callback : foreign) {
        mvxg_TMorvexProbe_OnMeasured_AddHandler(probe->m_classID, callback);
        mvx_Release(callback);
    }
    probe->Measure(TFloat3d{});
    EXPECT_EQ(g_foreignCalls, 0);
}

TEST_F(MorvexTestCatalogue, ExternClassRoundTrips) {
    auto probe = newProbe();
    EXPECT_EQ(probe->GetStream(), nullptr);
    auto stream = TLocationUtil::CreateMemoryStream();
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(stream->Open());
    const char bytes[] = "survey";
    stream->Write(reinterpret_cast<int64_t>(bytes), 6);
    probe->SetStream(stream.get());
    stream.reset();

    // The probe keeps the stream alive; it comes back as the same engine object.
    auto back = probe->GetStream();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPosition(), 6);
    back->Seek(0, TStreamSeekOrigin_Begin);
    char read[7] = {};
    EXPECT_EQ(back->Read(reinterpret_cast<int64_t>(read), 6), 6);
    EXPECT_STREQ(read, "survey");
    back->Close();
}

} // namespace
} // namespace vx
