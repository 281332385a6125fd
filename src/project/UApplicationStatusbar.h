#pragma once

// Short status texts of long project operations (loading, saving, computing sectors) go to
// the one window that registered itself, the main window or the console window, without
// the operations knowing which one runs.

#include <cstdint>
#include <string>

namespace vx {

// The message a window receives when the project's data changed and its views need a refresh.
inline constexpr int32_t PROJECT_UPDATE_MESSAGE = 1025;

// What a window offers to the routing. The console shows every text in its one line.
class TApplicationStatusTarget {
public:
    virtual ~TApplicationStatusTarget() = default;
    // Shows Astr in status entry Aindex; an empty text clears it.
    virtual void frmStatusMessage(const std::string& Astr, int32_t Aindex) = 0;
    // A window message sent to the form.
    virtual void message(int32_t Amessage) = 0;
};

class TApplicationStatusbar {
public:
    TApplicationStatusbar() = delete;

    // Not owned; null unregisters.
    static void setForm(TApplicationStatusTarget* Aform);
    static TApplicationStatusTarget* getForm();
    // Routes the text to the registered window (dropped without one), then yields the rest
    // of the time slice so that other threads move on during long main-thread work.
    static void status(const std::string& Astr, int32_t Aindex);
    // Sends Amessage to the registered window, if any.
    static void sendMessage(int32_t Amessage);
};

} // namespace vx
