#pragma once

#include <cstdint>

#include "core/ClassRegistry.h"
#include "core/UDBObject.h"

namespace vx {

// Messages between tool windows: the server connection dialog tells the other windows
// about connections that were edited, selected or are about to go.
inline constexpr int32_t RECEIVER_MSG_CONNECTIONS = 2800;
inline constexpr int32_t RECEIVER_CMD_CONNECTION_EDITED = 2801;
inline constexpr int32_t RECEIVER_CMD_CONNECTION_SELECTED = 2802;
inline constexpr int32_t RECEIVER_CMD_CONNECTION_DELETING = 2803;

// One entry point for the broadcast: a message id, a command and a data object (which may
// be null). Returning 1 tells the sender that the receiver took itself off the list during
// the call; any other result means nothing to the sender.
class TApplicationReceiverInterface : public TObject {
    VX_CLASS(TApplicationReceiverInterface)
public:
    virtual int32_t command_s_(int32_t Amessageid, int32_t Acommand, TObject* Adata) = 0;
};

// What the list needs of a modeless tool window, which lives in a library with widgets;
// the floating form implements it.
class TApplicationFloatingFormInterface {
public:
    virtual ~TApplicationFloatingFormInterface() = default;
    virtual int32_t command_s_(int32_t Amessageid, int32_t Acommand, TObject* Adata) = 0;
    virtual bool canClose() = 0;
};

// A floating form as a receiver; the form is not owned.
class TApplicationReceiverFormInterface : public TApplicationReceiverInterface {
    VX_CLASS(TApplicationReceiverFormInterface)
public:
    TApplicationFloatingFormInterface* m_form;

    explicit TApplicationReceiverFormInterface(TApplicationFloatingFormInterface* Aform) : m_form(Aform) {}
    int32_t command_s_(int32_t Amessageid, int32_t Acommand, TObject* Adata) override {
        return m_form->command_s_(Amessageid, Acommand, Adata);
    }
    bool canClose() { return m_form->canClose(); }
};

// The receivers of the process in the order they registered. The list frees the form
// wrappers it makes and, at process end, every receiver still registered. Main thread only.
class TApplicationReceivers {
public:
    TApplicationReceivers() = default;
    TApplicationReceivers(const TApplicationReceivers&) = delete;
    TApplicationReceivers& operator=(const TApplicationReceivers&) = delete;

    int32_t getCount() const { return m_receivers.maxind(); }
    // 1-based; null outside the list.
    TApplicationReceiverInterface* getReceiver(int32_t Aind) const;
    void addReceiver(TApplicationReceiverInterface* Areceiver) { m_receivers.add(Areceiver); }
    void addForm(TApplicationFloatingFormInterface* Aform);
    int32_t indexOfReceiver(const TApplicationReceiverInterface* Areceiver) const {
        return m_receivers.getIndex(Areceiver);
    }
    void removeReceiver(TApplicationReceiverInterface* Areceiver, bool Afree);
    // The first wrapper of Aform, null when it has none.
    TApplicationReceiverFormInterface* findForm(const TApplicationFloatingFormInterface* Aform) const;
    void removeForm(const TApplicationFloatingFormInterface* Aform);
    // Calls every receiver in turn, including those added meanwhile; a receiver that
    // answers 1 has left and its successor is next. The number of receivers left.
    int32_t sendCommand(int32_t Amessageid, int32_t Acommand, TObject* Adata);

private:
    TDBObjectBase m_receivers{8};
};

// The list of the process, made on first use.
TApplicationReceivers& applicationReceivers();

} // namespace vx
