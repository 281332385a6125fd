#include "core/UTextOutputHeap.h"

#include "core/UDataStream.h"

namespace vx {

// The stream is made before the base, which may write a byte-order mark into it at once.
TTextOutputHeap::TTextOutputHeap(std::unique_ptr<TDataStreamHeap> Aheap, int32_t Adecoding, bool AwriteBOM)
    : TTextOutput(Aheap.get(), Adecoding, AwriteBOM), m_heap(std::move(Aheap)) {}

TTextOutputHeap::TTextOutputHeap(int32_t Adecoding, bool AwriteBOM)
    : TTextOutputHeap(std::make_unique<TDataStreamHeap>(), Adecoding, AwriteBOM) {}

TTextOutputHeap::~TTextOutputHeap() = default;

} // namespace vx
