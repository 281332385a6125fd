/*
 * Checks who destroys the two extra objects of a parameter context, how its root is found through
 * an installed function, and what the load and change records hold after init. The first test
 * counts destructor calls, the second compares plain addresses, and the third fills records and
 * reads their fields back. A context made of three null pointers is enough wherever the grid plays
 * no part.
 */
#include "engine/bimelements/UParameters.h"

#include <gtest/gtest.h>

#include "engine/bimelements/UBIMElementParameterInterface.h"

namespace vx {
namespace {

// Counts its own destruction.
class TCounted : public TObject {
public:
    explicit TCounted(int& Adestroyed) : m_destroyed(Adestroyed) {}
    ~TCounted() override { ++m_destroyed; }

private:
    // A reference, because the count is read after the objects that raise it are gone.
    int& m_destroyed;
};

TEST(Parameters, OwnedExtraObjectsGoWhenReplacedOrWithTheContext) {
    int destroyed = 0;
    // Declared after the counter and outside the block, it outlives the context, and its own
    // destructor runs after the last check and stays out of the expected counts.
    TCounted kept(destroyed);
    {
        TParameters parameters(nullptr, nullptr, nullptr);
        parameters.setParameter1(new TCounted(destroyed), true);
        parameters.setParameter1(&kept, false);
        EXPECT_EQ(destroyed, 1) << "the owned first object goes when replaced";
        parameters.setParameter1(new TCounted(destroyed), true);
        EXPECT_EQ(destroyed, 1) << "a not-owned one survives";
        auto* second = new TCounted(destroyed);
        parameters.setParameter2(second, true);
        parameters.setParameter2(second, true);
        EXPECT_EQ(destroyed, 1) << "setting the same owned object again keeps it";
    }
    // One from the replacement, one for the last first object and one for the second object make
    // 3.
    EXPECT_EQ(destroyed, 3) << "both owned objects go with the context";
}

TEST(Parameters, RootAskedOfTheGridThroughTheInstalledLookUp) {
    // The engine knows the grid only by name: any address stands for one here.
    alignas(8) char grid[8] = {};
    auto* control = reinterpret_cast<TParamViewOwn*>(grid);
    auto* root = reinterpret_cast<TParamViewEntry*>(grid + 1);
    // Static, so that the lambda below reaches them without a capture; both are set again because
    // statics keep their values when the test is repeated.
    static const TParamViewOwn* asked = nullptr;
    static TParamViewEntry* answer = nullptr;
    asked = nullptr;
    answer = root;
    TParameters parameters(nullptr, control, nullptr);
    EXPECT_EQ(parameters.getRoot(), nullptr) << "nothing installed";
    setParamViewRootLookup([](const TParamViewOwn& Acontrol) {
        asked = &Acontrol;
        return answer;
    });
    EXPECT_EQ(parameters.getRoot(), root);
    EXPECT_EQ(asked, control);
    // Cleared so that the last check shows the look-up is not called without a grid.
    asked = nullptr;
    EXPECT_EQ(TParameters(nullptr, nullptr, nullptr).getRoot(), nullptr) << "no grid";
    EXPECT_EQ(asked, nullptr);
    setParamViewRootLookup(nullptr);
}

TEST(Parameters, RecordsStartCleared) {
    TParameters parameters(nullptr, nullptr, nullptr);
    TBIMElementLoadParameter load;
    EXPECT_FALSE(load.init(&parameters, nullptr, TObject::classInfo(), false));
    TBIMElementLoadParameter copy;
    EXPECT_FALSE(copy.init(load));
    EXPECT_EQ(copy.m_parameters, &parameters);
    EXPECT_EQ(copy.m_filter, TObject::classInfo());
    // Enabling the source is the only change between the two copies, and it turns the result of
    // init from false to true.
    load.setEnabled(true);
    EXPECT_TRUE(copy.init(load));

    TBIMElementSetParameter change;
    // Given other values first, so that the checks below show init clearing them.
    change.m_needCaption = true;
    change.m_stage = 3;
    change.m_confirmed = true;
    change.init(&parameters, nullptr);
    EXPECT_EQ(change.m_parameters, &parameters);
    EXPECT_EQ(change.m_stage, 0);
    EXPECT_FALSE(change.m_needCaption || change.m_confirmed);

    // An element without settings adds nothing and takes no change.
    TBIMElementParameterInterface element;
    EXPECT_FALSE(element.allowElementParameters(load));
    EXPECT_FALSE(element.setParameter(change));
    EXPECT_FALSE(element.trySetParameter("a", "b"));
}

} // namespace
} // namespace vx
