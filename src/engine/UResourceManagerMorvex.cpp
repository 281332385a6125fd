/*
 * Copies resource entries and heap streams into memory streams of the engine, which are filled
 * while open and handed over closed.
 */
#include "engine/UResourceManagerMorvex.h"

#include <algorithm>
#include <limits>

#include "resources/UResourceManager.h"

namespace vx {

std::unique_ptr<TStream> TResourceManagerMorvex::createMorvexStream(TResourceManager& Amanager,
                                                                    std::string_view Arid, uint16_t Atyp) {
    // The entry's own stream lives until this method returns, long enough for its bytes to be
    // copied; a null one comes out as null.
    std::unique_ptr<TResourceDataStream> data = Amanager.getDataStreamForMorvexStream(Arid, Atyp);
    return makeMorvexStream(data.get());
}

std::unique_ptr<TStream> TResourceManagerMorvex::makeMorvexStream(TDataStreamHeap* Astream) {
    if (!Astream)
        return nullptr;
    std::unique_ptr<TStream> stream = TLocationUtil::CreateMemoryStream();
    if (!stream || !stream->Open())
        return nullptr;
    // The engine takes at most 2 GiB per write.
    const uint8_t* bytes = Astream->stream();
    // A size of 3000000000 goes out as 2147483647 and then 852516353 bytes. A size of 0 skips the
    // loop and still yields a stream, so an empty entry differs from a missing one.
    for (int64_t done = 0, size = Astream->getSize(); done < size;) {
        const auto chunk =
            static_cast<int32_t>(std::min<int64_t>(size - done, std::numeric_limits<int32_t>::max()));
        stream->Write(reinterpret_cast<int64_t>(bytes + done), chunk);
        done += chunk;
    }
    stream->Close();
    return stream;
}

} // namespace vx
