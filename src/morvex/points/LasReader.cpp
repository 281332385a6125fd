/*
 * Turns the bytes of a LAS file into batches of points in real coordinates. readLasPoints reads
 * the start of the file, has parseLasHeader check it and fill a TLasHeader, then seeks to the
 * point data and converts record by record. The loop relies on the header checks for a usable
 * record length and a point count that fits the file, so they have to come first. Only the
 * coordinates are taken from a record.
 */
#include "morvex/points/LasReader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace vx::morvex {

namespace {

static_assert(std::endian::native == std::endian::little, "LAS fields are read as little-endian memory");

template <class T>
T fieldAt(const uint8_t* Abytes, size_t Aoffset) {
    // Copied bytewise because fields lie at unaligned offsets, such as the 16-bit record length at
    // byte 105.
    T v;
    std::memcpy(&v, Abytes + Aoffset, sizeof(T));
    return v;
}

// The shortest record of each point format; files may add extra bytes behind it.
constexpr uint16_t MIN_RECORD[11] = {20, 28, 26, 34, 57, 63, 30, 36, 38, 59, 67};

// Header sizes from which the fields of the later versions are present.
constexpr size_t HEADER_1_0 = 227;
constexpr size_t HEADER_1_4 = 375;

} // namespace

bool parseLasHeader(const uint8_t* Abytes, size_t Acount, uint64_t Asize, TLasHeader& header,
                    std::string& Aerror) {
    // The length is tested first: the fields read below without a further test lie within these
    // 227 bytes.
    if (Acount < HEADER_1_0 || std::memcmp(Abytes, "LASF", 4) != 0) {
        Aerror = "no LAS file";
        return false;
    }
    const uint8_t major = Abytes[24];
    header.versionMinor = Abytes[25];
    if (major != 1 || header.versionMinor > 4) {
        Aerror = "LAS version " + std::to_string(major) + "." + std::to_string(header.versionMinor) +
                 " is not supported";
        return false;
    }
    const uint16_t headerSize = fieldAt<uint16_t>(Abytes, 94);
    header.pointOffset = fieldAt<uint32_t>(Abytes, 96);
    const uint8_t format = Abytes[104];
    header.recordLength = fieldAt<uint16_t>(Abytes, 105);
    // Also keeps the subtraction in the point count check below from wrapping round.
    if (headerSize < HEADER_1_0 || headerSize > Asize || header.pointOffset < headerSize ||
        header.pointOffset > Asize) {
        Aerror = "the LAS header's sizes do not fit the file";
        return false;
    }
    // The two high bits of the format mark compressed point data.
    if ((format & 0xC0) != 0) {
        Aerror = "compressed LAS files are not supported";
        return false;
    }
    // Has to come before MIN_RECORD is indexed, which has entries for formats 0 to 10 only.
    if (format > 10 || (format > 5 && header.versionMinor < 4)) {
        Aerror = "LAS point format " + std::to_string(format) + " is not supported in version 1." +
                 std::to_string(header.versionMinor);
        return false;
    }
    header.pointFormat = format;
    // Since the shortest entry is 20, this also rules out a record length of 0, by which the count
    // check would divide.
    if (header.recordLength < MIN_RECORD[format]) {
        Aerror = "LAS point records are shorter than their format";
        return false;
    }
    header.pointCount = fieldAt<uint32_t>(Abytes, 107);
    // Version 1.4 counts in 64 bits; its formats 6 to 10 leave the old count 0.
    if (header.versionMinor >= 4 && headerSize >= HEADER_1_4 && Acount >= HEADER_1_4) {
        const uint64_t count64 = fieldAt<uint64_t>(Abytes, 247);
        // For formats 0 to 5 a 64-bit count of 0 is taken as not filled in, and the old count
        // stays.
        if (count64 != 0 || format > 5)
            header.pointCount = count64;
    }
    for (int k = 0; k < 3; ++k) {
        header.scale[k] = fieldAt<double>(Abytes, 131 + 8 * static_cast<size_t>(k));
        header.offset[k] = fieldAt<double>(Abytes, 155 + 8 * static_cast<size_t>(k));
        if (!std::isfinite(header.scale[k]) || header.scale[k] == 0.0 || !std::isfinite(header.offset[k])) {
            Aerror = "the LAS scale or offset is not a usable number";
            return false;
        }
    }
    // Divides instead of multiplying, as a huge count times the record length could overflow. With
    // 1000 bytes, points from byte 375 and records of 20 bytes, 31 points fit and a count of 32 is
    // refused.
    if (header.pointCount > (Asize - header.pointOffset) / header.recordLength) {
        Aerror = "the LAS file is cut short: it holds fewer points than its header counts";
        return false;
    }
    return true;
}

bool readLasPoints(std::FILE* Afile, uint64_t Asize, size_t Abatch,
                   const std::function<void(const std::vector<MvxPoint3>&)>& Adeliver, std::string& Aerror) {
    uint8_t head[HEADER_1_4] = {};
    // A short read is no error here: an older file may be smaller than a 1.4 header, and
    // parseLasHeader gets the real count.
    const size_t got = std::fread(head, 1, sizeof(head), Afile);
    TLasHeader header;
    if (!parseLasHeader(head, got, Asize, header, Aerror))
        return false;
    if (std::fseek(Afile, static_cast<long>(header.pointOffset), SEEK_SET) != 0) {
        Aerror = "the LAS point data cannot be reached";
        return false;
    }
    // A batch of 0 would read nothing and never bring the loop to its end.
    Abatch = std::max<size_t>(Abatch, 1);
    std::vector<uint8_t> records(Abatch * header.recordLength);
    std::vector<MvxPoint3> points;
    points.reserve(static_cast<size_t>(std::min<uint64_t>(header.pointCount, Abatch)));
    for (uint64_t left = header.pointCount; left > 0;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, Abatch));
        if (std::fread(records.data(), header.recordLength, n, Afile) != n) {
            Aerror = "the LAS point data cannot be read";
            return false;
        }
        points.clear();
        for (size_t i = 0; i < n; ++i) {
            // Steps by the file's record length, not the format's minimum, so extra bytes are
            // skipped.
            const uint8_t* r = records.data() + i * header.recordLength;
            MvxPoint3 p;
            // Coordinates are stored as scaled integers: 12345 with scale 0.01 and offset 1000
            // gives 1123.45.
            p.x = fieldAt<int32_t>(r, 0) * header.scale[0] + header.offset[0];
            p.y = fieldAt<int32_t>(r, 4) * header.scale[1] + header.offset[1];
            p.z = fieldAt<int32_t>(r, 8) * header.scale[2] + header.offset[2];
            points.push_back(p);
        }
        // The vector is reused for the next batch, so a receiver must copy what it wants to keep.
        Adeliver(points);
        left -= n;
    }
    return true;
}

} // namespace vx::morvex
