// Reads arbitrary bytes as a DDS texture the way engine images open DDS files and the
// renderer makes DDS textures. Whatever the header claims, the reader must refuse it or
// decode exactly width × height pixels from blocks that lie inside the input, and the
// renderer makes a texture exactly when the reader accepts the bytes.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "morvex/catalogue/renderer.h"
#include "morvex/images/DDS.h"
#include "morvex/morvex.h"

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
    const bool read = vx::morvex::readDDS(bytes.data(), bytes.size(), picture);
    const MvxRef texture =
        mvxg_TVRE_Texture_GetDDS(reinterpret_cast<int64_t>(bytes.data()), static_cast<int32_t>(bytes.size()));
    if ((texture != 0) != read)
        std::abort();
    mvx_Release(texture);
    if (read) {
        if (picture.width <= 0 || picture.height <= 0 ||
            picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height * 4)
            std::abort();
        volatile uint8_t sink = 0;
        for (const uint8_t byte : picture.pixels)
            sink = sink ^ byte;
    }
    return 0;
}
