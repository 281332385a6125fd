/*
 * Checks that a broadcast reaches the right receivers when some leave or join during it, and that
 * forms can be wrapped, found and removed. The first test scripts receivers that write their calls
 * into a shared journal, so one string shows both who was called and in what order. The second
 * uses a fake form that keeps the commands and the data it got.
 */
#include "resources/UApplicationReceivers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vx {
namespace {

// What a receiver does when it is called.
enum class TAction { Stay, LeaveAnswer1, LeaveAnswer0, AddNewcomer };

// Receivers that log their calls into one shared journal; they are owned by the test, so
// the list never frees them.
class TLoggingReceiver : public TApplicationReceiverInterface {
public:
    TLoggingReceiver(TApplicationReceivers& Alist, std::string Aname, TAction Aaction, std::string& Ajournal,
                     TLoggingReceiver* Anewcomer = nullptr)
        : m_list(Alist), m_name(std::move(Aname)), m_action(Aaction), m_journal(Ajournal),
          m_newcomer(Anewcomer) {}

    // Logs the call first and acts afterwards, so a receiver that leaves is still in the journal.
    // An entry is the name, a star when data came along, then both ids less 2800: message 2800
    // with command 2801 to A without data gives "A01 ".
    int32_t command_s_(int32_t Amessageid, int32_t Acommand, TObject* Adata) override {
        m_journal += m_name + (Adata ? "*" : "") + std::to_string(Amessageid - 2800) +
                     std::to_string(Acommand - 2800) + " ";
        switch (m_action) {
        case TAction::Stay:
            return 0;
        case TAction::LeaveAnswer1:
            // The test holds the object in a unique_ptr, so the list must not free it.
            m_list.removeReceiver(this, false);
            return 1;
        case TAction::LeaveAnswer0:
            // When A leaves place 1, B moves there; the sender, told 0, goes on to place 2 and
            // finds C.
            m_list.removeReceiver(this, false);
            return 0;
        case TAction::AddNewcomer:
            m_list.addReceiver(m_newcomer);
            // The newcomer joins once only; another call would otherwise register the same object
            // again.
            m_action = TAction::Stay;
            return 0;
        }
        return 0;
    }

private:
    TApplicationReceivers& m_list;
    std::string m_name;
    TAction m_action;
    std::string& m_journal;
    TLoggingReceiver* m_newcomer;
};

TEST(ApplicationReceivers, DeliveryWhileReceiversLeaveOrJoin) {
    struct Case {
        const char* name;
        std::vector<TAction> actions; // of receivers A, B, C
        const char* journal;
        // Expected both as the result of sendCommand and as the count afterwards.
        int32_t left;
    };
    const Case cases[] = {
        {"all stay", {TAction::Stay, TAction::Stay, TAction::Stay}, "A01 B01 C01 ", 3},
        {"leaves and answers 1", {TAction::LeaveAnswer1, TAction::Stay, TAction::Stay}, "A01 B01 C01 ", 2},
        // Answering 0 after leaving makes the sender pass over the one that moved up.
        {"leaves and answers 0", {TAction::LeaveAnswer0, TAction::Stay, TAction::Stay}, "A01 C01 ", 2},
        {"last leaves", {TAction::Stay, TAction::Stay, TAction::LeaveAnswer1}, "A01 B01 C01 ", 2},
        {"all leave",
         {TAction::LeaveAnswer1, TAction::LeaveAnswer1, TAction::LeaveAnswer1},
         "A01 B01 C01 ",
         0},
        // A receiver added during the delivery is reached in the same pass.
        {"joins meanwhile", {TAction::Stay, TAction::AddNewcomer, TAction::Stay}, "A01 B01 C01 N01 ", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TApplicationReceivers list;
        std::string journal;
        // Built for every case but put on the list only by AddNewcomer.
        TLoggingReceiver newcomer(list, "N", TAction::Stay, journal);
        std::vector<std::unique_ptr<TLoggingReceiver>> receivers;
        for (size_t i = 0; i < c.actions.size(); ++i) {
            receivers.push_back(std::make_unique<TLoggingReceiver>(list, std::string(1, char('A' + i)),
                                                                   c.actions[i], journal, &newcomer));
            list.addReceiver(receivers.back().get());
        }
        EXPECT_EQ(list.sendCommand(RECEIVER_MSG_CONNECTIONS, RECEIVER_CMD_CONNECTION_EDITED, nullptr),
                  c.left);
        EXPECT_EQ(journal, c.journal);
        EXPECT_EQ(list.getCount(), c.left);
        // Take everything off before the test's receivers go, as they would themselves.
        while (list.getCount() > 0)
            list.removeReceiver(list.getReceiver(1), false);
    }
}

class TFakeForm : public TApplicationFloatingFormInterface {
public:
    int32_t command_s_(int32_t, int32_t Acommand, TObject* Adata) override {
        calls.push_back(Acommand);
        data = Adata;
        return 0;
    }
    bool canClose() override { return closable; }

    std::vector<int32_t> calls;
    TObject* data = nullptr;
    bool closable = true;
};

TEST(ApplicationReceivers, FormsAreWrappedFoundAndRemoved) {
    TApplicationReceivers list;
    TFakeForm first, second;
    list.addForm(&first);
    list.addForm(&second);
    list.addForm(&first); // a second connect makes a second wrapper
    EXPECT_EQ(list.getCount(), 3);
    // The first of the form's two wrappers, at place 1; the other one is at place 3.
    TApplicationReceiverFormInterface* wrapper = list.findForm(&first);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(list.indexOfReceiver(wrapper), 1);
    EXPECT_EQ(wrapper->m_form, &first);
    first.closable = false;
    EXPECT_FALSE(wrapper->canClose());

    TDBObjectBase payload;
    EXPECT_EQ(list.sendCommand(RECEIVER_MSG_CONNECTIONS, RECEIVER_CMD_CONNECTION_SELECTED, &payload), 3);
    // There is one call per wrapper, so the form added twice hears the command twice.
    EXPECT_EQ(first.calls, (std::vector<int32_t>{2802, 2802}));
    EXPECT_EQ(second.calls, (std::vector<int32_t>{2802}));
    EXPECT_EQ(second.data, &payload);

    list.removeForm(&first);
    EXPECT_EQ(list.getCount(), 2);
    // Only the wrapper at place 1 went, so that of second moved up to 1 and the other wrapper of
    // first to 2.
    EXPECT_EQ(list.indexOfReceiver(list.findForm(&second)), 1);
    EXPECT_EQ(list.indexOfReceiver(list.findForm(&first)), 2);
    list.removeForm(&first);
    list.removeForm(&first); // nothing left to remove
    EXPECT_EQ(list.findForm(&first), nullptr);
    EXPECT_EQ(list.getCount(), 1);
    // One receiver is left, so place 2 lies outside the list.
    EXPECT_EQ(list.getReceiver(2), nullptr);
    EXPECT_EQ(list.indexOfReceiver(nullptr), 0);
}

TEST(ApplicationReceivers, TheProcessListIsOne) {
    EXPECT_EQ(&applicationReceivers(), &applicationReceivers());
}

} // namespace
} // namespace vx
