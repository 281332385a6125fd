#include "project/UvxPMConsoleStatus.h"

#include "platform/PathBytes.h"

namespace vx {

namespace {
// Back to the start of the line and clear it.
constexpr const char* REWRITE = "\r\x1b[K";
} // namespace

TvxPMConsoleStatus::TvxPMConsoleStatus(std::FILE* Aout, bool Aterminal)
    : m_out(Aout), m_terminal(Aterminal) {}

TvxPMConsoleStatus::~TvxPMConsoleStatus() {
    endLine();
}

void TvxPMConsoleStatus::frmStatusMessage(const std::string& Astr, int32_t) {
    if (Astr == m_shown)
        return;
    m_shown = Astr;
    // A file name that is no UTF-8 shows its odd bytes as "\xHH", as in the log.
    const std::string shown = readableText(Astr);
    if (m_terminal)
        std::fprintf(m_out, "%s%s", REWRITE, shown.c_str());
    else if (!shown.empty())
        std::fprintf(m_out, "%s\n", shown.c_str());
    std::fflush(m_out);
}

void TvxPMConsoleStatus::endLine() {
    if (m_terminal && !m_shown.empty()) {
        std::fputs("\n", m_out);
        std::fflush(m_out);
    }
    m_shown.clear();
}

} // namespace vx
