#include <benchmark/benchmark.h>

#include <string>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UXMLFile.h"

namespace vx {
namespace {

// A settings document of about 1 KB, the size of most files the program reads at start.
std::string smallDocument() {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<settings version=\"1.0.0.0\">\r\n";
    for (int i = 0; i < 20; ++i)
        text +=
            "  <item name=\"entry" + std::to_string(i) + "\" value=\"" + std::to_string(i * 17) + "\"/>\r\n";
    return text + "</settings>\r\n";
}

// Loading a small document should cost microseconds: the reader's buffers follow the input.
void loadSmallFromMemory(benchmark::State& Astate) {
    const std::string text = smallDocument();
    for (auto _ : Astate) {
        TDataStreamHeap stream(text.data(), static_cast<int64_t>(text.size()), 0);
        TXMLFile file;
        benchmark::DoNotOptimize(file.load(stream, DECODING_UTF8, ENCODING_WESTERN));
    }
    Astate.SetBytesProcessed(static_cast<int64_t>(Astate.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(loadSmallFromMemory);

} // namespace
} // namespace vx
