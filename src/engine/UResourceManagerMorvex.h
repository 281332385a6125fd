#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/UMorvexStreams.h"

namespace vx {

class TDataStreamHeap;
class TResourceManager;

// Resource entries handed to the engine as its own memory streams. The resource manager
// cannot reach the engine binding, so the engine side makes these streams from it.
class TResourceManagerMorvex {
public:
    TResourceManagerMorvex() = delete;

    // An engine memory stream holding a copy of the entry's bytes, closed and ready for the
    // engine to open; null when the id is not found or the entry has another type.
    static std::unique_ptr<TStream> createMorvexStream(TResourceManager& Amanager, std::string_view Arid,
                                                       uint16_t Atyp);
    // An engine memory stream holding a copy of all bytes of a memory stream; null for null.
    static std::unique_ptr<TStream> makeMorvexStream(TDataStreamHeap* Astream);
};

} // namespace vx
