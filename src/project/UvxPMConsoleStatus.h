#pragma once

// The console's status line: the texts of long operations (loading, sectors, generation
// progress) on a text console. On a terminal they share one line that each text rewrites;
// into a pipe or a file every new text is a line of its own, so logs stay readable.

#include <cstdint>
#include <cstdio>
#include <string>

#include "project/UApplicationStatusbar.h"

namespace vx {

class TvxPMConsoleStatus : public TApplicationStatusTarget {
public:
    // Aout (not owned) receives the texts; Aterminal chooses the rewritten line.
    TvxPMConsoleStatus(std::FILE* Aout, bool Aterminal);
    // Ends a rewritten line that is still showing.
    ~TvxPMConsoleStatus() override;

    // The console has one line: the entry index does not matter.
    void frmStatusMessage(const std::string& Astr, int32_t Aindex) override;
    void message(int32_t) override {}
    // Ends the rewritten line, so that what follows starts on a line of its own.
    void endLine();

private:
    std::FILE* m_out;
    bool m_terminal;
    // The text last shown; a repeated one is not written again.
    std::string m_shown;
};

} // namespace vx
