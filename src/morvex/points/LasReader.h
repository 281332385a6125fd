#pragma once

// Uncompressed LAS point clouds (format versions 1.0 to 1.4, point formats 0 to 10): the
// header is checked whole before any point is handed on, so a file that is cut short or
// compressed gives no point at all instead of a part of its points.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "morvex/morvex.h"

namespace vx::morvex {

// How many points one batch carries at most.
inline constexpr size_t LAS_BATCH_POINTS = 65536;

struct TLasHeader {
    uint8_t versionMinor = 0;
    uint8_t pointFormat = 0;
    uint16_t recordLength = 0;
    uint32_t pointOffset = 0;
    uint64_t pointCount = 0;
    double scale[3] = {};
    double offset[3] = {};
};

// Reads the header from the first bytes of a file of Asize bytes (Abytes holds at least
// the first min(Asize, 375)); false with Aerror saying what is wrong.
bool parseLasHeader(const uint8_t* Abytes, size_t Acount, uint64_t Asize, TLasHeader& header,
                    std::string& Aerror);

// Reads the points of an open LAS file of Asize bytes and hands them to Adeliver in batches
// of at most Abatch points, in file order. False with Aerror when the file is no LAS file
// this reader takes (nothing delivered) or when reading fails part-way.
bool readLasPoints(std::FILE* Afile, uint64_t Asize, size_t Abatch,
                   const std::function<void(const std::vector<MvxPoint3>&)>& Adeliver, std::string& Aerror);

} // namespace vx::morvex
