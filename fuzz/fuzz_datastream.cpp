// Reads arbitrary bytes as a data stream through every typed reader, with and without a
// header (which may switch on value flag bytes) and with value flags set from the start.
// Texts read from streams with UTF-16 strings must survive being written and read again.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/UDataStream.h"
#include "core/UUtils.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"

namespace {

// Both streams get flags 0, so neither expects a header nor value flag bytes, and the reader
// starts right at the text the writer put down.
void checkWideRoundTrip(const std::string& Atext) {
    vx::TDataStreamHeap out(0);
    out.writeWideStr(Atext);
    vx::TDataStreamHeap in(out.stream(), out.getSize(), 0);
    std::string back;
    in.readWideStr(back);
    // Texts of at most 65,535 units fit; the reader never produces more.
    if (in.error() != 0 || back != Atext)
        std::abort();
}

// Calls one reader per step in a fixed cycle of twenty, so the bytes alone decide what each reader
// meets. The run ends at the first error, at the step limit, or when a round finishes with nothing
// left.
void readEverything(const uint8_t* Adata, size_t Asize, uint32_t Aflags) {
    vx::TDataStreamHeap stream(Adata, static_cast<int64_t>(Asize), Aflags);
    if (stream.getRemaining() > static_cast<int64_t>(Asize))
        std::abort();
    // Some steps may ask for zero bytes, so progress is not certain; the limit of 10000 steps, or
    // 500 rounds, ends the loop regardless.
    for (int step = 0; stream.error() == 0 && step < 10000; ++step) {
        bool b;
        uint8_t by;
        uint16_t w;
        uint32_t lw;
        int32_t i;
        float s;
        double d;
        vx::TGUID g;
        vx::TFloat2d p2;
        vx::TFloat3d p3;
        vx::TIndex2d ij;
        // Must hold the largest count asked for below: step % 33 gives at most 32.
        uint8_t raw[32];
        std::string text;
        switch (step % 20) {
        case 0:
            stream.readBool(b);
            break;
        case 1:
            stream.readByte(by);
            break;
        case 2:
            stream.readWord(w);
            break;
        case 3:
            stream.readLongword(lw);
            break;
        case 4:
            stream.readInt(i);
            break;
        case 5:
            stream.readSingle(s);
            break;
        case 6:
            stream.readDouble(d);
            break;
        case 7:
            stream.readFloat(d);
            break;
        case 8:
            stream.readGuid(g);
            break;
        case 9:
            stream.readT(step % 11, raw);
            break;
        case 10:
            stream.readShortStr(text);
            break;
        case 11:
            stream.readNativeStr(text);
            break;
        case 12:
            stream.readWideStr(text);
            // After an error the text is not compared, and streams of version STREAM_VERSION_STRM
            // are left out, since the round trip is only expected of UTF-16 texts.
            if (stream.error() == 0 && stream.version() != vx::STREAM_VERSION_STRM)
                checkWideRoundTrip(text);
            break;
        case 13:
            stream.readClass();
            break;
        case 14:
            // The count changes from round to round: steps 14, 34 and 54 ask for 14, 1 and 21
            // bytes.
            stream.read(step % 33, raw);
            break;
        case 15:
            stream.readSkip(step % 7);
            break;
        case 16:
            stream.readFloat(p2);
            break;
        case 17:
            stream.readFloat(p3);
            break;
        case 18:
            stream.readInt(ij);
            break;
        case 19:
            if (stream.getRemaining() == 0)
                return;
            break;
        }
        // Also runs after a read that failed, because the loop tests the error only afterwards.
        // The position may pass the input's size by at most 8: for 10 bytes, 18 is accepted and 19
        // aborts.
        if (stream.getPosition() > static_cast<int64_t>(Asize) + 8)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    // Each call builds its own stream, so an error under one set of flags does not shorten the
    // other runs.
    readEverything(Adata, Asize, vx::STREAM_FLAG_HEADER);
    readEverything(Adata, Asize, 0);
    readEverything(Adata, Asize, vx::STREAM_FLAG_VALUEFLAGS);
    readEverything(Adata, Asize, vx::STREAM_FLAG_HEADER | vx::STREAM_FLAG_VALUEFLAGS);
    return 0;
}
