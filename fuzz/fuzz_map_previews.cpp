// Reads arbitrary bytes as the map previews' side file, into a list that holds entries
// already. A stream is taken whole or not at all: either it reads without error and every
// stored entry arrives valid with pixels of an allowed size, or the list is as it was. What
// arrived is written and read again to the same bytes.

#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzInputFiles.h"
#include "core/UDataStream.h"
#include "project/UPainterPreviews.h"

namespace {

using vx::fuzz::check;

std::string written(const vx::TPainterPreviews& Apreviews) {
    vx::TDataStreamHeap out;
    Apreviews.writeToStream(out);
    check(out.error() == 0);
    return std::string(reinterpret_cast<const char*>(out.stream()), static_cast<size_t>(out.getSize()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    vx::TPainterPreviews previews;
    previews.addDefault(vx::makeFloat2d(0, 0), vx::makeFloat2d(1, 1), 4, 4);
    previews.add(vx::makeFloat2d(0, 1), vx::makeFloat2d(1, 0), vx::makeFloat2d(0, -1),
                 std::make_unique<uint8_t[]>(4), {1, 1});
    vx::TDataStreamHeap in(Adata, static_cast<int64_t>(Asize), 0);
    previews.loadFromStream(in);
    if (in.error() != 0) {
        check(previews.maxind() == 2 && previews.getLastId() == 2);
        return 0;
    }
    int64_t pixelBytes = 0;
    for (int32_t i = 3; i <= previews.maxind(); ++i) {
        check(previews.getId(i) == i);
        check(previews.hasValidPreview(i) && previews.getPreview(i) != nullptr);
        const vx::TPainterPreviewResolution size = previews.getResolution(i, true);
        check(size.width >= 1 && size.width <= vx::PAINTER_PREVIEW_MAX_SIDE);
        check(size.height >= 1 && size.height <= vx::PAINTER_PREVIEW_MAX_SIDE);
        pixelBytes += static_cast<int64_t>(size.width) * size.height * 4;
    }
    check(pixelBytes <= static_cast<int64_t>(Asize));
    // Only what arrived is written: a second reading gives the same stream.
    previews.deletePreviewId(1);
    previews.deletePreviewId(2);
    const std::string first = written(previews);
    vx::TPainterPreviews again;
    vx::TDataStreamHeap back(first.data(), static_cast<int64_t>(first.size()), 0);
    again.loadFromStream(back);
    check(back.error() == 0 && again.maxind() == previews.maxind());
    check(written(again) == first);
    return 0;
}
