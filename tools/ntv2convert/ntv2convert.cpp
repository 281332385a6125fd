// Converts a binary grid shift file (.gsb) into the table stream the program keeps in its
// resource files: ntv2convert <input.gsb> <output>. Only little-endian files are taken;
// every record is checked against the file's size before it is read.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/UDataStream.h"
#include "core/UStrUtils.h"
#include "geodesy/transform/UNTv2.h"

namespace {

// Both header blocks hold 11 such records, which makes 176 bytes.
constexpr size_t RECORD = 16; // every header record: an 8-byte key and an 8-byte value

// A cursor over the whole file held in memory. The getters read the record at pos and check
// nothing themselves, so a caller must ask has() first and then move pos by no more than it asked
// for.
struct TReader {
    std::vector<char> bytes;
    size_t pos = 0;

    // Subtracting instead of adding keeps a huge Asize from wrapping round; it relies on pos never
    // passing the end of bytes.
    bool has(size_t Asize) const { return Asize <= bytes.size() - pos; }
    // Short keys are padded to eight bytes, so trimming lets S_LAT compare equal.
    std::string key() const { return std::string(vx::trimView(std::string_view(&bytes[pos], 8))); }
    std::string text() const { return std::string(vx::trimView(std::string_view(&bytes[pos + 8], 8))); }
    // Takes only the first four of the eight value bytes, in the machine's byte order.
    int32_t integer() const {
        int32_t value;
        std::memcpy(&value, &bytes[pos + 8], 4);
        return value;
    }
    double real() const {
        double value;
        std::memcpy(&value, &bytes[pos + 8], 8);
        return value;
    }
};

int fail(const char* Amessage) {
    std::fprintf(stderr, "ntv2convert: %s\n", Amessage);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return fail("usage: ntv2convert <input.gsb> <output>");
    std::ifstream in(argv[1], std::ios::binary);
    TReader r;
    r.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // has() comes first because key() and integer() would read beyond a shorter file. The 11 also
    // tells the byte order: stored big-endian, it would read as 184549376 on a little-endian
    // machine.
    if (!r.has(11 * RECORD) || r.key() != "NUM_OREC" || r.integer() != 11)
        return fail("not a little-endian grid shift file");

    vx::TNTv2 table;
    std::string from, to;
    int32_t grids = 0;
    for (int i = 0; i < 11; ++i, r.pos += RECORD) {
        if (r.key() == "NUM_FILE")
            grids = r.integer();
        else if (r.key() == "SYSTEM_F")
            from = r.text();
        else if (r.key() == "SYSTEM_T")
            to = r.text();
    }
    table.m_name = from + " " + to;

    for (int32_t g = 0; g < grids; ++g) {
        if (!r.has(11 * RECORD))
            return fail("sub-grid header cut short");
        auto grid = std::make_unique<vx::TDBNTv2Grid>();
        int32_t count = 0;
        for (int i = 0; i < 11; ++i, r.pos += RECORD) {
            // Longitudes count positive to the west in this format, so E_LONG is the lower limit
            // and W_LONG the upper. A stored S_LAT of 169200 becomes 47 degrees.
            const std::string key = r.key();
            // Limits and spacing are stored in arc seconds.
            if (key == "SUB_NAME")
                grid->m_name = r.text();
            else if (key == "S_LAT")
                grid->m_minb = r.real() / 3600;
            else if (key == "N_LAT")
                grid->m_maxb = r.real() / 3600;
            else if (key == "E_LONG")
                grid->m_minl = r.real() / 3600;
            else if (key == "W_LONG")
                grid->m_maxl = r.real() / 3600;
            else if (key == "LAT_INC")
                grid->m_incb = r.real() / 3600;
            else if (key == "LONG_INC")
                grid->m_incl = r.real() / 3600;
            else if (key == "GS_COUNT")
                count = r.integer();
        }
        // Four floats per node: latitude and longitude shift, then their accuracies.
        if (count < 0 || !r.has(static_cast<size_t>(count) * 16))
            return fail("node records cut short");
        grid->m_values.reserve(static_cast<size_t>(count));
        // Each step passes 16 bytes but copies only the two shifts; the accuracies are dropped. A
        // shift of 3.6 seconds is kept as 0.001 degrees.
        for (int32_t n = 0; n < count; ++n, r.pos += 16) {
            float shift[2];
            std::memcpy(shift, &r.bytes[r.pos], sizeof shift);
            grid->m_values.push_back(vx::makeFloat2d(shift[0] / 3600.0, shift[1] / 3600.0));
        }
        if (!grid->updateDimensions())
            return fail("node count does not match the sub-grid's limits");
        table.m_grids.push_back(std::move(grid));
    }

    // Opened only after the sub-grids have passed their checks, so a rejected input leaves an
    // existing output as it was.
    vx::TDataStreamFile out(argv[2], vx::STREAM_MODE_CREATE, 0);
    table.writeToStream(out);
    if (out.error() != 0)
        return fail("cannot write the output");
    return 0;
}
