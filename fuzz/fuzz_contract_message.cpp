// Reads arbitrary bytes as the contract channel's stream: cut into frames (the first byte
// also decides where the stream is split between two reads) and each payload read as a
// message whose files must lie in one data root; the bytes are also read as one payload.
// A message is either refused with a reason, or a contract whose values all passed the
// checks and whose files pass them again when it is taken.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "morvex/contracts/ContractWire.h"

namespace {

using namespace vx::morvex::contracts;

const std::vector<std::string> ROOTS{"/tmp/fuzz_contract_message/root"};

void check(const std::string& Apayload) {
    const TMessage message = parseMessage(Apayload, ROOTS);
    if (message.kind == TMessage::TKind::Invalid) {
        if (message.reason.empty())
            std::abort();
        return;
    }
    if (message.kind != TMessage::TKind::Contract)
        return;
    const TContractData& data = message.contract;
    for (size_t i = 0; i < 6; ++i)
        if (!std::isfinite(data.quality[i]) || !(data.quality[i] > 0))
            std::abort();
    if (data.resourceFile.rfind(ROOTS[0], 0) != 0 || data.rect[0] > data.rect[2])
        std::abort();
    for (const auto& image : data.images)
        if (!(image.alpha >= 0 && image.alpha <= 1) || image.imageFile.find('\0') != std::string::npos)
            std::abort();
    // Nothing on disk changed since: the contract passes again when it is taken.
    std::string reason;
    std::string detail;
    if (!filesStillAllowed(data, ROOTS, reason, detail))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    const char* bytes = reinterpret_cast<const char*>(Adata);
    const size_t split = Asize == 0 ? 0 : Adata[0] % (Asize + 1);
    TFrameReader reader;
    std::string payload;
    std::string reason;
    for (const auto& [from, size] : {std::pair{size_t{0}, split}, std::pair{split, Asize - split}}) {
        reader.feed(bytes + from, size);
        TFrameReader::TResult result;
        while ((result = reader.next(payload, reason)) == TFrameReader::TResult::Frame)
            check(payload);
        if (result == TFrameReader::TResult::Bad) {
            if (reason.empty())
                std::abort();
            break;
        }
    }
    check(std::string(bytes, Asize));
    return 0;
}
