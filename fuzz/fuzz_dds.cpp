// Reads arbitrary bytes as a DDS texture the way engine images open DDS files. Whatever
// the header claims, the reader must refuse it or decode exactly width × height pixels
// from blocks that lie inside the input.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "morvex/images/DDS.h"

// The block decoder spreads every picture over an OpenMP team; for the small pictures of
// fuzzing, starting and spinning the team costs far more than the decoding. One thread.
extern "C" void omp_set_num_threads(int);

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    omp_set_num_threads(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    // A copy of exactly the input's size, so that a read past its end is reported.
    std::vector<uint8_t> bytes(Adata, Adata + Asize);
    vx::morvex::TRgbaPicture picture;
    if (vx::morvex::readDDS(bytes.data(), bytes.size(), picture)) {
        if (picture.width <= 0 || picture.height <= 0 ||
            picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height * 4)
            std::abort();
        volatile uint8_t sink = 0;
        for (const uint8_t byte : picture.pixels)
            sink = sink ^ byte;
    }
    return 0;
}
