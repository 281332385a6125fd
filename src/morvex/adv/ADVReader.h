#pragma once

// The streaming reader of ADV land-use GML (docs/adv-gml.md): one feature at a time is
// expanded, turned into a plain record and handed on, so memory stays flat however large the
// file. A file is read whole or refused: the first fault stops the reading and says where.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "morvex/morvex.h"
#include "platform/Guid.h"

namespace vx::morvex {

// Largest deviation of an arc's chords from the arc, in coordinate units.
inline constexpr double ADV_ARC_CHORD_ERROR = 0.01;
// Most chords one arc becomes; beyond that the chord error grows with the radius.
inline constexpr int32_t ADV_ARC_MAX_CHORDS = 1024;
// Deepest nesting of elements read.
inline constexpr int32_t ADV_MAX_DEPTH = 100;
// The namespace of the name-based (version 5) GUIDs made from gml:id texts.
inline constexpr TGUID ADV_ID_NAMESPACE{
    0x026C18CA, 0x3CC6, 0x4C11, {0xAB, 0x28, 0x7E, 0x74, 0xDA, 0x93, 0x72, 0x1C}};

// The geometry of one feature, rings turning as the engine's polygons do (fills
// counter-clockwise, holes clockwise, each hole after its fill, no repeated closing corner).
struct TAdvGeometry {
    std::vector<std::vector<MvxPoint2>> polygons2D, polylines2D;
    std::vector<std::vector<MvxPoint3>> polygons3D, polylines3D;
    std::vector<MvxPoint2> points2D;
    std::vector<MvxPoint3> points3D;
};

struct TAdvFeature {
    TGUID id{};
    // The feature element's qualified name as written ("adv:AX_Wald").
    std::string type;
    // Names as written, values trimmed; UTF-8.
    std::vector<std::pair<std::string, std::string>> texts;
    std::vector<std::pair<std::string, int32_t>> ints;
    TAdvGeometry geometry;
};

// Where and why a file was refused.
struct TAdvFault {
    int32_t line = 0;
    int32_t column = 0;
    std::string why;
};

using TAdvDeliver = std::function<void(TAdvFeature&)>;

// Read a file or bytes; false with Afault filled when refused. Adeliver may be empty (a
// check that delivers nothing). AallAttributes also reads simple elements in other
// namespaces than the feature's own.
bool readAdvFile(const std::string& Apath, bool AallAttributes, const TAdvDeliver& Adeliver,
                 TAdvFault& Afault);
bool readAdvMemory(const char* Adata, size_t Asize, bool AallAttributes, const TAdvDeliver& Adeliver,
                   TAdvFault& Afault);

// The GUID of a gml:id: the text itself when it is a GUID in 36 or 38 characters, else the
// version 5 GUID of its UTF-8 bytes under ADV_ID_NAMESPACE.
TGUID advIdGuid(const std::string& Aid);

} // namespace vx::morvex
