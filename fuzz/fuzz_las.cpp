// Reads arbitrary bytes as a LAS point cloud. A file the header check refuses delivers no
// point; one it accepts delivers exactly the points its header counts, in batches no larger
// than asked, each point read from inside the file.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "morvex/points/LasReader.h"

namespace {

void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    if (Asize == 0)
        return 0;
    // fmemopen refuses an empty buffer; the reader sees the same bytes through a file.
    std::vector<uint8_t> bytes(Adata, Adata + Asize);
    std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!file)
        return 0;
    constexpr size_t batch = 7;
    uint64_t delivered = 0;
    std::string error;
    const bool read = vx::morvex::readLasPoints(
        file, Asize, batch,
        [&](const std::vector<MvxPoint3>& Apoints) {
            check(!Apoints.empty() && Apoints.size() <= batch);
            delivered += Apoints.size();
        },
        error);
    std::fclose(file);
    vx::morvex::TLasHeader header;
    std::string why;
    const bool valid = vx::morvex::parseLasHeader(Adata, Asize, Asize, header, why);
    if (!valid) {
        check(!read && delivered == 0 && !error.empty());
        return 0;
    }
    check(read && error.empty());
    check(delivered == header.pointCount);
    check(header.pointOffset + header.pointCount * header.recordLength <= Asize);
    return 0;
}
