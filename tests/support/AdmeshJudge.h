/*
 * Writes the triangles of a mesh object to a binary STL file, runs the admesh command on it and
 * reads figures from the printed report. Each figure is searched for on its own. One that is not
 * found keeps its default in the report, so a failed run shows as defaults and not as an error.
 */
#pragma once

// What admesh finds in the triangles of a mesh object: whether they close into one part and
// the volume they bound. Header only.

#include <cstdint>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "scene/objects/UoglObject.h"

namespace vx::test {

// The triangles of every triangle item as a binary STL file.
inline void writeStl(const ToglObject& Aobject, const std::string& Afile) {
    std::vector<float> facets;
    for (int32_t i = 1; i <= Aobject.maxind(); ++i) {
        const auto& item = *static_cast<const ToglObjectData*>(Aobject.getItem(i));
        if (item.typ != OGL_FACE_TRIANGLES)
            continue;
        const ToglObjectIndices& indices = *item.indices;
        // maxind is the count of indices, and an incomplete last triple is dropped: 7 indices give
        // k = 0 and 3.
        for (int32_t k = 0; k + 2 < indices.maxind(); k += 3) {
            facets.insert(facets.end(), {0, 0, 0});
            for (int32_t c = 0; c < 3; ++c) {
                // Indices count from 0 but getItemData from 1, hence the + 1.
                const ToglVertexData& v = *Aobject.vertices().getItemData(indices.getItems()[k + c] + 1);
                facets.insert(facets.end(), {v.x, v.y, v.z});
            }
        }
    }
    std::ofstream out(Afile, std::ios::binary);
    const std::string header(80, ' ');
    out.write(header.data(), 80);
    // A facet is 12 floats, a zero normal and three corners, so 24 floats make 2 facets.
    const uint32_t count = static_cast<uint32_t>(facets.size() / 12);
    out.write(reinterpret_cast<const char*>(&count), 4);
    const uint16_t attribute = 0;
    for (uint32_t f = 0; f < count; ++f) {
        // Written piece by piece, since an STL record is 48 + 2 = 50 bytes and a struct could be
        // padded.
        out.write(reinterpret_cast<const char*>(&facets[f * 12]), 48);
        out.write(reinterpret_cast<const char*>(&attribute), 2);
    }
}

struct TAdmeshReport {
    double volume = 0;
    int parts = 0;
    // The -1 means not reported, as 0 is a real result.
    int disconnected = -1;
    int facetsAdded = -1;
    // admesh turned every facet because the volume came out negative.
    bool negative = false;
};

inline TAdmeshReport admesh(const ToglObject& Aobject, const TTempDir& Adir, const std::string& Aname) {
    const std::string file = Adir.file(Aname + ".stl");
    writeStl(Aobject, file);
    const std::string out = runCommand("admesh " + shellQuote(file) + " 2>&1");
    TAdmeshReport report;
    std::smatch m;
    if (std::regex_search(out, m, std::regex(R"(Volume\s*:\s*([-0-9.e+]+))")))
        report.volume = std::stod(m[1]);
    if (std::regex_search(out, m, std::regex(R"(Number of parts\s*:\s*(\d+))")))
        report.parts = std::stoi(m[1]);
    if (std::regex_search(out, m, std::regex(R"(Total disconnected facets\s*:\s*(\d+))")))
        report.disconnected = std::stoi(m[1]);
    if (std::regex_search(out, m, std::regex(R"(Facets added\s*:\s*(\d+))")))
        report.facetsAdded = std::stoi(m[1]);
    report.negative = out.find("volume is negative") != std::string::npos;
    return report;
}

} // namespace vx::test
