#pragma once

#include <memory>
#include <string>

#include "core/ClassRegistry.h"
#include "engine/UMorvexEvents.h"
#include "engine/UMorvexLog.h"

namespace vx {

class TProcessLogInterface;

// Owns the engine library's lifetime for the whole process: the first initiate starts the
// library and listens to its log, finalize (also run when the program ends) stops it. The
// engine's log messages go into the program's process log by level.
class TMorvexManager : public TObject {
    VX_CLASS(TMorvexManager)
public:
    ~TMorvexManager() override;

    // Sets the calling thread's floating-point control (every call), then creates the
    // manager unless it exists.
    static void initiate();
    // Destroys the manager, if any.
    static void finalize();
    // The engine log's event handler the manager listens to; the manager must exist.
    static TEventLogHandler* getHandler();
    // The manager, null before initiate and after finalize.
    static TMorvexManager* instance();
    // True while the calling thread hands an engine message to the program's process log:
    // the engine's own account of a failure, which the program's line about it follows.
    static bool relayingMessage();

private:
    TMorvexManager();
    void logMessage(TLogLevel AlogLevel, const std::string& Amessage);

    std::unique_ptr<TEventLogHandler> m_handler;
};

} // namespace vx
