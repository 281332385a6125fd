// The picking engine's marker pass over a viewport whose pick results record what they draw,
// and its state bit against another thread that changes a different bit meanwhile.

#include "app/forms/shell/UvxPMEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "SceneTestContent.h"
#include "render/UoglCameraFactory.h"
#include "render/UoglPickers.h"
#include "render/forms/UoglVPControl.h"
#include "scene/objects/UoglCameraInterface.h"

namespace vx {
namespace {

constexpr int32_t DRAWING_BIT = ToglEngineInterface::STATE_MATERIALCHANGE;

// Records the contents it is asked to mark and whether the engine held material changes
// off at that moment.
class TRecordingPicker : public ToglPickerInterface {
public:
    explicit TRecordingPicker(const ToglEngineInterface& Aengine) : m_engine(Aengine) {}
    void render(ToglContentInterface* Acontent) override {
        marked.push_back(Acontent);
        heldOff.push_back(!m_engine.isAllowMaterialChange());
    }
    std::vector<ToglContentInterface*> marked;
    std::vector<bool> heldOff;

private:
    const ToglEngineInterface& m_engine;
};

class PickingEngine : public ::testing::Test {
protected:
    PickingEngine() : control(nullptr, ToglCameraFactory::createOrbitCamera()), picker(engine) {
        control.setPickers(std::make_unique<ToglPickers>());
        engine.setClient(&control);
    }
    ~PickingEngine() override { control.pickers()->results()->reset(); }

    // Results of picker: a hit on a, a result without a content, a hit on b's member.
    void addThreeResults() {
        ToglPickersResult& results = *control.pickers()->results();
        results.add(TFloat3d{1, 2, 3}, ToglTriangle{}, TGUID{}, &a, nullptr, nullptr, &picker);
        results.add(TFloat3d{}, ToglTriangle{}, TGUID{}, nullptr, nullptr, nullptr, &picker);
        results.add(TFloat3d{4, 5, 6}, ToglTriangle{}, TGUID{}, nullptr, &b, nullptr, &picker);
    }

    TvxPMEngine engine;
    ToglVPControlSingleCam control;
    TRecordingPicker picker;
    test::TTestContent a, b;
};

TEST_F(PickingEngine, ThreeResultsOneWithoutHitGiveTwoMarkersAndTheBitBack) {
    addThreeResults();
    engine.setAllowMaterialChange(true);
    engine.drawPickMarkers(false);
    EXPECT_EQ(picker.marked, (std::vector<ToglContentInterface*>{&a, &b}));
    EXPECT_EQ(picker.heldOff, (std::vector<bool>{true, true}));
    EXPECT_TRUE(engine.isAllowMaterialChange());
}

// The overlay pass, a viewport without pickers and an engine without a viewport draw
// nothing and leave the state word as it was.
TEST_F(PickingEngine, NoMarkersInTheOverlayOrWithoutPickers) {
    addThreeResults();
    engine.setAllowCulling(true);
    engine.setAllowMaterialChange(true);
    const int32_t state = engine.getState();
    engine.drawPickMarkers(true);
    EXPECT_TRUE(picker.marked.empty()) << "overlay";
    EXPECT_EQ(engine.getState(), state);

    ToglVPControlSingleCam bare(nullptr, ToglCameraFactory::createOrbitCamera());
    ASSERT_FALSE(bare.isPickers());
    engine.setClient(&bare);
    engine.setAllowMaterialChange(false);
    engine.drawPickMarkers(false);
    EXPECT_TRUE(picker.marked.empty()) << "no pickers";
    EXPECT_FALSE(engine.isAllowMaterialChange()) << "the state word stays untouched";

    engine.setClient(nullptr);
    engine.drawPickMarkers(false);
    EXPECT_TRUE(picker.marked.empty()) << "no viewport";
    EXPECT_FALSE(engine.isAllowMaterialChange());
}

// A thread that toggles the culling bit while markers are drawn sees its own bit as it set
// it every time, and at the end both bits stand as their owners left them.
TEST_F(PickingEngine, AnotherThreadsBitIsNotLost) {
    addThreeResults();
    engine.setAllowMaterialChange(true);
    constexpr int ROUNDS = 20000;
    std::atomic<bool> go{false};
    std::atomic<int> lost{0};
    std::thread toggler([&] {
        while (!go.load())
            std::this_thread::yield();
        for (int i = 0; i < ROUNDS; ++i) {
            const bool on = i % 2 == 0;
            engine.setAllowCulling(on);
            if (engine.isAllowCulling() != on)
                lost.fetch_add(1);
        }
        engine.setAllowCulling(true);
    });
    go.store(true);
    for (int i = 0; i < ROUNDS; ++i)
        engine.drawPickMarkers(false);
    toggler.join();
    EXPECT_EQ(lost.load(), 0);
    EXPECT_TRUE(engine.isAllowCulling());
    EXPECT_TRUE(engine.isAllowMaterialChange());
    EXPECT_EQ(picker.marked.size(), 2u * ROUNDS);
}

} // namespace
} // namespace vx
