/*
 * Checks the clipboard text of a measured point in both its forms, and that the measurement event
 * reaches its listener with the tool as sender. The records are plain data, so the first test
 * needs no viewport; the second uses a fake tool.
 */
#include "render/UoglMeasurement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeViewportTools.h"

namespace vx {
namespace {

// What a measured point gives the clipboard: its world point, or its station and value.
TEST(MeasurementRecord, ClipboardTexts) {
    TInternExternStation station;
    station.init(1234.5, 1300.25);
    struct TCase {
        const char* name;
        TFloat3d point;
        bool relative;
        double tt;
        std::string text;
    };
    // The values probe rounding to 3 decimals: 0.0005 goes up to 0.001, 1000.0004 drops to
    // 1000.000, and -0.125 keeps its sign. The relative rows also carry a world point, which must
    // not show in the text.
    const std::vector<TCase> cases = {
        {"point", {1.5, -2.25, 1000.0004}, false, 0, "1.500, -2.250, 1000.000"},
        {"rounded point", {0.0005, 12345678.9876, -0.25}, false, 0, "0.001, 12345678.988, -0.250"},
        {"relative", {1, 2, 3}, true, 12.5, station.getText() + ", 12.500"},
        {"relative negative", {1, 2, 3}, true, -0.125, station.getText() + ", -0.125"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ToglMeasurementDBData data{};
        data.zero();
        ToglTriangle triangle;
        triangle.init({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        data.setBasis({10, 20}, c.point, triangle);
        if (c.relative)
            data.setRelative(station, c.tt);
        EXPECT_EQ(data.m_isRealtive, c.relative);
        EXPECT_EQ(data.getClipboardText(), c.text);
    }
    // Only the flag decides the form, so zero() has to clear it along with the numbers.
    ToglMeasurementDBData data{};
    data.setRelative(station, 3);
    data.zero();
    EXPECT_FALSE(data.m_isRealtive);
    EXPECT_EQ(data.getClipboardText(), "0.000, 0.000, 0.000");
}

TEST(MeasurementTool, EventNamesTheToolWhenSet) {
    test::TCountingTool tool;
    tool.measurementEvent(); // nothing set: nothing happens
    std::vector<TObject*> senders;
    tool.setOnMeasurement([&](TObject* Asender) { senders.push_back(Asender); });
    tool.measurementEvent();
    tool.measurementEvent();
    EXPECT_EQ(senders, (std::vector<TObject*>{&tool, &tool}));
}

} // namespace
} // namespace vx
