/*
 * Checks where the BIM calls of a delegating element end up and which force flag arrives there.
 * One element stands in as the delegate and logs the calls it gets, while the delegating element
 * logs each lookup of its delegate. Comparing both logs with fixed lists pins down the order, the
 * number and the flags of the calls. Without a delegate, the answers are compared with those of a
 * plain element that has the same id.
 */
#include "engine/bimelements/UBIMElementParameterInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx {
namespace {

// Answers every BIM call with a mark of its own and notes which call came with which
// force flag.
class TRecordingElement : public TBIMElementInterface {
public:
    // The comma operator notes the call first and then yields the value after it as the result.
    std::string getBIMType(bool Aforce) override { return note("getBIMType", Aforce), "delegate type"; }
    bool hasBIMObject(bool Aforce) override { return note("hasBIMObject", Aforce), true; }
    std::unique_ptr<TBIMObject> getBIMObject(bool Aforce) override {
        return note("getBIMObject", Aforce), nullptr;
    }
    void freeBIMObject(std::unique_ptr<TBIMObject>&, bool Aforce) override { note("freeBIMObject", Aforce); }
    bool canChangeBIMObject(bool Aforce) override { return note("canChangeBIMObject", Aforce), true; }
    std::unique_ptr<TBIMObject> createBIMObject(bool Aforce) override {
        return note("createBIMObject", Aforce), nullptr;
    }
    // Adding 100 marks the result as the delegate's own. The method has no flag, so false is noted
    // to keep the entries uniform.
    int32_t replaceAutoBIMProperty(int32_t Aproperty) override {
        return note("replaceAutoBIMProperty", false), Aproperty + 100;
    }
    bool getBIMProperty(int32_t Aproperty, double& value) override {
        note("getBIMProperty(double)", false);
        value = Aproperty * 2.5;
        return true;
    }
    bool getBIMProperty(int32_t Aproperty, std::string& value) override {
        note("getBIMProperty(text)", false);
        value = "text " + std::to_string(Aproperty);
        return true;
    }
    using TBIMElementInterface::getBIMProperty;

    std::vector<std::pair<std::string, bool>> calls;

private:
    void note(const char* Aname, bool Aforce) { calls.emplace_back(Aname, Aforce); }
};

// Delegates to m_delegate when set, and notes with which force flag it was asked.
class TDelegating : public TBIMElementParameterDelegateInterface {
public:
    // The flag is noted whether or not a delegate is set, so a lookup that finds nothing is
    // counted as well.
    TBIMElementInterface* getDelegate(bool Aforce) override {
        asked.push_back(Aforce);
        return m_delegate;
    }
    // The plain element in the second test uses the same id, so that the id texts of both can be
    // compared.
    TGUID getId() override { return TGUID{0x12345678u, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}}; }
    TBIMElementInterface* m_delegate = nullptr;
    std::vector<bool> asked;
};

TEST(BIMElementParameterDelegate, ForwardsEveryBIMCallWithTheForceFlagOfItsRow) {
    TRecordingElement delegate;
    TDelegating element;
    element.m_delegate = &delegate;
    // An empty pointer is enough, because the delegate only notes the call and does not touch the
    // object.
    std::unique_ptr<TBIMObject> none;
    double number = 0;
    std::string text;

    // The calls with a flag all pass true, so a false in the delegate's log shows that the
    // forwarding method replaced it.
    EXPECT_EQ(element.getBIMType(true), "delegate type");
    EXPECT_TRUE(element.hasBIMObject(true));
    element.getBIMObject(true);
    element.freeBIMObject(none, true);
    EXPECT_TRUE(element.canChangeBIMObject(true));
    element.createBIMObject(true);
    EXPECT_EQ(element.replaceAutoBIMProperty(3), 103);
    EXPECT_TRUE(element.getBIMProperty(4, number));
    EXPECT_EQ(number, 10.0);
    EXPECT_TRUE(element.getBIMProperty(2, text));
    EXPECT_EQ(text, "text 2");

    // getBIMObject and createBIMObject pass the caller's flag on, the rest ask plainly.
    const std::vector<std::pair<std::string, bool>> expected = {
        {"getBIMType", false},
        {"hasBIMObject", false},
        {"getBIMObject", true},
        {"freeBIMObject", false},
        {"canChangeBIMObject", false},
        {"createBIMObject", true},
        {"replaceAutoBIMProperty", false},
        {"getBIMProperty(double)", false},
        {"getBIMProperty(text)", false},
    };
    EXPECT_EQ(delegate.calls, expected);
    // The delegate is looked up with the caller's flag, then once more without it; the
    // property calls look it up without the flag both times.
    const std::vector<bool> asked = {true,  false, true,  false, true,  false, true,  false, true,
                                     false, true,  false, false, false, false, false, false, false};
    // Nine calls make eighteen lookups: six pairs of true and false for the methods with a flag,
    // then three pairs of false for the property calls.
    EXPECT_EQ(element.asked, asked);
}

TEST(BIMElementParameterDelegate, WithoutADelegateAnswersAsThePlainElement) {
    TDelegating element;
    struct TPlain : TBIMElementInterface {
        TGUID getId() override { return TGUID{0x12345678u, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}}; }
    } plain;
    // The classifier (2) is left out on purpose: it gives the class name, which differs between
    // the two elements.
    for (int32_t property : {1, 3, 9, 34}) {
        SCOPED_TRACE(property);
        // Both texts start out alike, so they also compare equal when neither element answers and
        // the text stays untouched.
        std::string a = "unset";
        std::string b = "unset";
        EXPECT_EQ(element.getBIMProperty(property, a), plain.getBIMProperty(property, b));
        EXPECT_EQ(a, b);
        EXPECT_EQ(element.replaceAutoBIMProperty(property), plain.replaceAutoBIMProperty(property));
    }
    std::string id;
    ASSERT_TRUE(element.getBIMProperty(1, id));
    // The first three fields print as hexadecimal padded with zeros, and the eight bytes split
    // into two and six.
    EXPECT_EQ(id, "{12345678-0001-0002-0304-05060708090A}");
    // Its own class, not a delegate's.
    EXPECT_EQ(element.getBIMType(false), "TBIMElementParameterDelegateInterface");
    EXPECT_EQ(element.canChangeBIMObject(false), plain.canChangeBIMObject(false));
}

} // namespace
} // namespace vx
