// Message protocols: while one records, every message written to the engine log is kept in
// it as well, so that an operation can report or save what it logged.

#include <fstream>

#include "morvex/Log.h"
#include "morvex/Values.h"
#include "morvex/catalogue/ifc_services.h"
#include "morvex/catalogue/ifc_tags.h"
#include "morvex/catalogue/protocol_services.h"
#include "morvex/catalogue/protocol_tags.h"
#include "morvex/catalogue/route_services.h"
#include "morvex/catalogue/route_tags.h"
#include "morvex/catalogue/values_services.h"
#include "platform/PathBytes.h"

namespace vx::morvex {

namespace {

// One class serves plain, IFC and route protocols; only the class tag passed to the constructor
// tells them apart. Recording is off until protocolStart registers the object as a recorder.
class TMvxProtocol : public TMvxGenericObject, public TMvxLogRecorder {
public:
    explicit TMvxProtocol(int32_t AclassTag) : TMvxGenericObject(AclassTag) {}
    ~TMvxProtocol() override {
        removeLogRecorder(this);
        if (getInt("PrintOnDestroy") != 0)
            writeToLog();
    }

    void record(int32_t Alevel, const std::string& Autf8) override {
        std::lock_guard guard(m_writing);
        if (!m_replaying)
            m_messages.handle(Alevel, Autf8);
    }
    // Writes the kept messages into the log; they are not recorded a second time.
    void writeToLog() {
        // The messages are copied out first, so the loop that logs them does not walk the kept
        // list while logging.
        std::vector<std::pair<int32_t, std::string>> messages;
        int32_t level = 0;
        std::string text;
        for (int32_t i = 0; m_messages.messageAt(i, level, text); ++i)
            messages.emplace_back(level, text);
        {
            // The lock covers only the flag change. std::mutex is not recursive, so holding it
            // across logMessage would deadlock once the log passes a message back to record on
            // this thread.
            std::lock_guard guard(m_writing);
            m_replaying = true;
        }
        for (const auto& [level, text] : messages)
            logMessage(level, text);
        std::lock_guard guard(m_writing);
        m_replaying = false;
    }

    TMvxMessageLogHandler m_messages;

private:
    std::mutex m_writing;
    // Guarded by m_writing. While it is set, record drops whatever reaches it.
    bool m_replaying = false;
};

std::shared_ptr<TMvxProtocol> protocolOf(int64_t Aref) {
    // Route protocols are protocols of their own class.
    return std::dynamic_pointer_cast<TMvxProtocol>(genericOf(Aref));
}

} // namespace

std::shared_ptr<TMvxGenericObject> makeProtocol() {
    return std::make_shared<TMvxProtocol>(MVX_CLASS_TProtocoll);
}

std::shared_ptr<TMvxGenericObject> makeIfcProtocol() {
    return std::make_shared<TMvxProtocol>(MVX_CLASS_TIfcProtocoll);
}

std::shared_ptr<TMvxGenericObject> makeRouteProtocol() {
    return std::make_shared<TMvxProtocol>(MVX_CLASS_TRouteProtocoll);
}

void protocolStart(int64_t Aself) {
    if (auto self = protocolOf(Aself)) {
        // Removing first keeps a repeated start from registering the same protocol twice.
        removeLogRecorder(self.get());
        addLogRecorder(self);
    }
}

void protocolEnd(int64_t Aself) {
    if (auto self = protocolOf(Aself))
        removeLogRecorder(self.get());
}

int32_t protocolHasMessages(int64_t Aself) {
    auto self = protocolOf(Aself);
    return self && self->m_messages.count() > 0 ? 1 : 0;
}

int64_t protocolSummarize(int64_t Aself) {
    auto self = protocolOf(Aself);
    return newText16(self ? self->m_messages.summarize() : std::string());
}

void protocolWriteToLog(int64_t Aself) {
    if (auto self = protocolOf(Aself))
        self->writeToLog();
}

int32_t protocolSaveText(int64_t Aself, int64_t Afile, int32_t AoverwriteOrAppend) {
    auto self = protocolOf(Aself);
    const int64_t resolved = Afile ? locationGetResolved(Afile) : 0;
    const char16_t* chars = mvx_Text16_Chars(resolved);
    // The bytes are copied before the release below, because the character pointer is valid only
    // as long as its handle. Without a file the path stays empty and the save answers 0.
    const std::string path = chars ? utf16ToBytes(chars) : std::string();
    mvx_Release(resolved);
    if (!self || path.empty() || path.back() == '/')
        return 0;
    // A nonzero AoverwriteOrAppend replaces the file's content; 0 adds to its end.
    std::ofstream file(path, std::ios::binary | (AoverwriteOrAppend ? std::ios::trunc : std::ios::app));
    if (!file)
        return 0;
    file << self->m_messages.summarize() << '\n';
    // Closing flushes the buffer, so a write that fails only at that point still shows in the
    // stream state tested next.
    file.close();
    return file ? 1 : 0;
}

void protocolReset(int64_t Aself) {
    // Only the kept messages go; a protocol that is recording stays registered and goes on
    // collecting.
    if (auto self = protocolOf(Aself))
        self->m_messages.clear();
}

} // namespace vx::morvex
