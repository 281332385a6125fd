/*
 * Measures how fast the parser reads a generated tab-separated point file from memory, once as
 * UTF-8 and once through an 8-bit code page. Both benchmarks share one loop, so only the decoding
 * differs between them.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "core/UDataStream.h"
#include "core/UParser.h"

namespace vx {
namespace {

// A point file as surveys deliver them: one point per line, number, x, y and height.
std::string pointFile(int Alines) {
    std::string text = "VERSION 7\r\n";
    for (int i = 0; i < Alines; ++i) {
        text.append("P").append(std::to_string(i));
        text.append("\t").append(std::to_string(4500000 + i)).append(".125");
        text.append("\t").append(std::to_string(5600000 - i)).append(".875");
        text.append("\t").append(std::to_string(100 + i % 50)).append(".25\r\n");
    }
    return text;
}

void readPoints(benchmark::State& Astate, int32_t Adecoding) {
    const std::string text = pointFile(100000);
    double sum = 0;
    for (auto _ : Astate) {
        // Parsing uses up the stream, so each iteration builds stream and parser anew, and their
        // setup counts in the time.
        TDataStreamHeap stream(text.data(), static_cast<int64_t>(text.size()), 0);
        TParser parser(stream, Adecoding, ENCODING_WESTERN);
        parser.evalCardVersion();
        while (!parser.atEnd()) {
            parser.getColumn();
            // getFloat itself skips the tab before each number. The last point's line end leaves
            // one more pass over the empty closing line, which adds 0.
            sum += parser.getFloat() + parser.getFloat() + parser.getFloat();
            parser.skipLine();
        }
    }
    // Keeps the compiler from dropping the additions as unused.
    benchmark::DoNotOptimize(sum);
    Astate.SetBytesProcessed(static_cast<int64_t>(Astate.iterations() * text.size()));
}

void BM_ParserPointFileUtf8(benchmark::State& Astate) {
    readPoints(Astate, DECODING_UTF8);
}
void BM_ParserPointFileCodePage(benchmark::State& Astate) {
    readPoints(Astate, DECODING_CODEPAGE);
}
BENCHMARK(BM_ParserPointFileUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParserPointFileCodePage)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vx
