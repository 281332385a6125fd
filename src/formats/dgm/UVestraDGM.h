#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/ClassRegistry.h"
#include "core/UBBox.h"
#include "core/UoglVertexData.h"

namespace vx {

class TDBDGMVertices;
class TDBDGMMesh;

// The VESTRA binary ground model: a 256-byte header, 40-byte point records and 28-byte
// triangle records that carry their neighbours and the boundary links of the points.
class TVestraDGM : public TObject {
    VX_CLASS(TVestraDGM)
public:
    static constexpr int64_t HEADER_SIZE = 256;
    static constexpr int32_t POINT_SIZE = 40;
    static constexpr int32_t TRIANGLE_SIZE = 28;

    // Adds the points (ids = 0-based point numbers) and the valid triangles. A file shorter
    // than its header announces keeps the records it holds whole and gives 13.
    static int32_t load(const std::string& Afilename, TDBDGMVertices& vertices, TDBDGMMesh& mesh);
    // Writes the triangles Aindices (0-based vertex numbers, three per triangle) over the
    // vertices Avertices with the box Abox. 30 without triangles; a failed write gives the
    // stream's code and leaves an existing file as it was.
    static int32_t write(std::span<const ToglVertexData> Avertices, std::span<const int32_t> Aindices,
                         const TBBox3d& Abox, const std::string& Afilename);
};

} // namespace vx
