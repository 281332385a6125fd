// Loads a point set with its k-d tree from arbitrary bytes, as the ".stream" cache beside a
// point file is read (the first byte says whether a stream header comes first). A damaged
// cache must end in the stream's error, never in a crash, a loop or an allocation the bytes
// cannot back. A set that loaded must hold every point in exactly one leaf, find for a few
// boxes what a plain walk over the points finds, and write itself to the same bytes again.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "FuzzInputFiles.h"
#include "buildings_trees/trees/UDBKdSingle3d.h"
#include "core/UDataStream.h"

namespace {

std::vector<int32_t> sorted(const vx::TDBInt& Alist) {
    std::vector<int32_t> values;
    for (int32_t i = 1; i <= Alist.maxind(); ++i)
        values.push_back(Alist.getItemData(i));
    std::sort(values.begin(), values.end());
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    if (Asize < 1)
        return 0;
    const uint32_t flags = (Adata[0] & 0x80) != 0 ? vx::STREAM_FLAG_HEADER : 0;
    vx::TDataStreamHeap stream(Adata + 1, static_cast<int64_t>(Asize - 1), flags);
    vx::TDBKdSingle3d set;
    set.loadFromStream(stream);
    // Each point takes 12 bytes and each node at least 13.
    vx::fuzz::check(static_cast<int64_t>(set.maxind()) * 12 <= static_cast<int64_t>(Asize));
    vx::fuzz::check(static_cast<int64_t>(set.m_KdTree->maxind()) * 13 <= static_cast<int64_t>(Asize));
    if (stream.error() != 0) {
        vx::fuzz::check(set.m_KdTree->maxind() == 0);
        return 0;
    }
    vx::fuzz::check(set.m_KdTree->isConsistent());

    vx::TFloat2d mmin, mmax;
    set.getMinMax(mmin, mmax);
    const float boxes[3][4] = {
        {static_cast<float>(mmin.x), static_cast<float>(mmax.x), static_cast<float>(mmin.y),
         static_cast<float>(mmax.y)},
        {static_cast<float>(mmin.x), static_cast<float>((mmin.x + mmax.x) / 2), static_cast<float>(mmin.y),
         static_cast<float>((mmin.y + mmax.y) / 2)},
        {static_cast<float>((mmin.x + mmax.x) / 2), static_cast<float>((mmin.x + mmax.x) / 2),
         static_cast<float>(mmin.y), static_cast<float>(mmax.y)},
    };
    for (const auto& b : boxes) {
        vx::TDBInt found;
        set.filter(b[0], b[1], b[2], b[3], found);
        vx::TDBInt walked;
        for (int32_t i = 1; i <= set.maxind(); ++i) {
            const vx::TSingle3d* p = set.getItemData(i);
            if (p->x >= b[0] && p->x <= b[1] && p->y >= b[2] && p->y <= b[3])
                walked.add(i);
        }
        vx::fuzz::check(sorted(found) == sorted(walked));
    }

    vx::TDataStreamHeap out(vx::STREAM_FLAG_HEADER);
    set.writeToStream(out);
    vx::fuzz::check(out.error() == 0);
    vx::TDataStreamHeap in(out.stream(), out.getSize(), vx::STREAM_FLAG_HEADER);
    vx::TDBKdSingle3d again;
    again.loadFromStream(in);
    vx::fuzz::check(in.error() == 0 && again.maxind() == set.maxind() &&
                    again.m_KdTree->maxind() == set.m_KdTree->maxind());
    vx::TDataStreamHeap twice(vx::STREAM_FLAG_HEADER);
    again.writeToStream(twice);
    vx::fuzz::check(twice.getSize() == out.getSize() &&
                    std::equal(out.stream(), out.stream() + out.getSize(), twice.stream()));
    return 0;
}
