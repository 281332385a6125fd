#pragma once

#include <cstdint>
#include <memory>

#include "core/UTextOutput.h"

namespace vx {

// A text output into a memory stream of its own, for text that is collected first and
// written elsewhere later (TTextOutput::write(TDataStreamHeap&) appends it to another output).
class TTextOutputHeap : public TTextOutput {
public:
    TTextOutputHeap(int32_t Adecoding, bool AwriteBOM);
    ~TTextOutputHeap() override;

    TDataStreamHeap& heap() const { return *m_heap; }

private:
    TTextOutputHeap(std::unique_ptr<TDataStreamHeap> Aheap, int32_t Adecoding, bool AwriteBOM);

    std::unique_ptr<TDataStreamHeap> m_heap;
};

} // namespace vx
