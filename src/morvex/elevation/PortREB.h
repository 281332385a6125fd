#pragma once

// REB survey card files as the engine's REB port writes and reads them: points as records of
// type 30 (or 45 from other writers), triangles as records of type 58 naming their corners'
// point numbers; coordinates in columns of ten characters, a number without "." holding
// whole thousandths.

#include <string>
#include <string_view>
#include <vector>

#include "morvex/mesh/Mesh.h"

namespace vx::morvex {

struct TRebMesh {
    std::vector<MvxPoint3> points;
    std::vector<TMvxTriangle> triangles;
};

// Which records a text delivers: points of types 30 and 45 and triangles of type 58 (one
// file), or only the points or only the triangles (a pair of files).
enum class TRebRecords { All, Points, Triangles };

// Reads the records of Atext into Amesh (triangles are resolved against the points read
// before them). False, with the line and the reason in Awhy, at the first record that is
// cut short, holds a field that is no number, or names a point that does not exist.
bool readRebRecords(std::string_view Atext, TRebRecords Arecords, TRebMesh& Amesh,
                    std::vector<std::string>& Anames, std::string& Awhy);

// The file's text for the mesh; false, with the reason, when a coordinate does not fit its
// ten columns or there are more points than eight-digit numbers.
bool writeRebRecords(const TRebMesh& Amesh, std::string& Atext, std::string& Awhy);

} // namespace vx::morvex
