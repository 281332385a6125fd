/*
 * Reads and writes a binary terrain model made of a header, point records and triangle records.
 * Loading checks the fixed header fields, limits the announced counts by the file size and streams
 * the records in blocks into the vertex and mesh objects. Writing first builds edge tables from
 * the triangles, takes neighbours and boundary links from them, and emits header, points and
 * triangles in that order through one block buffer. Both directions spell out the same byte
 * offsets, so a layout change has to be made in each.
 */
#include "formats/dgm/UVestraDGM.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "core/UDataStream.h"
#include "formats/dgm/UDBDGM.h"
#include "formats/dgm/UEdgesSort.h"

namespace vx {

VX_REGISTER_CLASS(TVestraDGM, TObject)

namespace {

constexpr int32_t FORMAT_MARK = 1;
// Five integers at 0 to 19, four bytes left zero, then six doubles from 24: 24 + 48 = 72. The rest
// of the header is padding.
constexpr int32_t HEADER_FIELDS_SIZE = 72;
// Records are moved in blocks of this many bytes.
constexpr int32_t BLOCK_SIZE = 1 << 20;

// Copying the bytes avoids any alignment demand on the record; the value is taken in the machine's
// own byte order.
template <class T>
T fieldAt(const uint8_t* Arecord, int32_t Aoffset) {
    T value;
    std::memcpy(&value, Arecord + Aoffset, sizeof value);
    return value;
}

template <class T>
void putField(uint8_t* Arecord, int32_t Aoffset, T Avalue) {
    std::memcpy(Arecord + Aoffset, &Avalue, sizeof Avalue);
}

// Reads Acount records of Asize bytes in blocks, handing each to Arecord; the number read whole.
template <class Record>
int64_t readRecords(TDataStreamInterface& Astream, int64_t Acount, int32_t Asize, const Record& Arecord) {
    // Whole records only: 1048576 / 40 gives 26214 points per block, or 37449 triangles at 28
    // bytes. A small count gets a small buffer, and zero skips the loop.
    std::vector<uint8_t> block(static_cast<size_t>(std::min<int64_t>(Acount, BLOCK_SIZE / Asize)) * Asize);
    int64_t done = 0;
    while (done < Acount) {
        const int64_t wanted = std::min<int64_t>(Acount - done, BLOCK_SIZE / Asize);
        const int32_t got = Astream.readBuffer(static_cast<int32_t>(wanted * Asize), block.data());
        const int64_t whole = got > 0 ? got / Asize : 0;
        for (int64_t i = 0; i < whole; ++i)
            Arecord(done + i, block.data() + i * Asize);
        done += whole;
        if (whole < wanted)
            break;
    }
    return done;
}

// Collects output and hands it to the stream in large blocks.
class TBlockWriter {
public:
    explicit TBlockWriter(TDataStreamInterface& Astream) : m_stream(Astream) { m_block.reserve(BLOCK_SIZE); }
    // The pointer is good only until the next call, which may flush and reuse the same memory, so
    // a record has to be filled at once.
    uint8_t* next(size_t Asize) {
        if (m_block.size() + Asize > BLOCK_SIZE)
            flush();
        m_block.resize(m_block.size() + Asize);
        return m_block.data() + m_block.size() - Asize;
    }
    // A short write is recorded on the stream and shows up later in its error(). Nothing flushes
    // on destruction, so the last block needs an explicit call.
    void flush() {
        if (!m_block.empty() && m_stream.writeBuffer(static_cast<int32_t>(m_block.size()), m_block.data()) !=
                                    static_cast<int32_t>(m_block.size()))
            m_stream.setError(RESULT_WRITE_SHORT);
        m_block.clear();
    }

private:
    TDataStreamInterface& m_stream;
    std::vector<uint8_t> m_block;
};

} // namespace

int32_t TVestraDGM::load(const std::string& Afilename, TDBDGMVertices& vertices, TDBDGMMesh& mesh) {
    try {
        TDataStreamFile stream(Afilename, STREAM_MODE_READ, 0);
        if (stream.error() != 0)
            return stream.error();
        // The header and its padding in one read: the records follow without a seek.
        uint8_t header[HEADER_SIZE];
        const int32_t headerRead = stream.readBuffer(HEADER_SIZE, header);
        if (headerRead < HEADER_FIELDS_SIZE)
            return RESULT_BAD_FORM;
        const int32_t points = fieldAt<int32_t>(header, 4);
        const int32_t triangles = fieldAt<int32_t>(header, 12);
        if (fieldAt<int32_t>(header, 0) != FORMAT_MARK || fieldAt<int32_t>(header, 8) != POINT_SIZE ||
            fieldAt<int32_t>(header, 16) != TRIANGLE_SIZE || points < 0 || triangles < 0)
            return RESULT_BAD_FORM;
        // The counts are only believed as far as the file holds records: a damaged header
        // must not make us reserve gigabytes.
        const int64_t size = stream.getSize();
        // A file of 72 to 255 bytes gets past the first length check and has to stop here, before
        // size - HEADER_SIZE can turn negative.
        if (headerRead < HEADER_SIZE)
            return RESULT_BAD_FORM;
        const int64_t pointsHeld = std::min<int64_t>(points, (size - HEADER_SIZE) / POINT_SIZE);
        vertices.checkIncDimension(static_cast<int32_t>(pointsHeld));
        const int64_t pointsRead =
            readRecords(stream, pointsHeld, POINT_SIZE, [&](int64_t Aind, const uint8_t* Arecord) {
                vertices.add(static_cast<int32_t>(Aind), fieldAt<double>(Arecord, 0),
                             fieldAt<double>(Arecord, 8), fieldAt<double>(Arecord, 16));
            });
        // Compared with the announced count, not the held one: the triangles start after all
        // announced points, so with fewer points there is nothing to read next.
        if (pointsRead < points)
            return RESULT_BAD_FORM;
        const int64_t trianglesHeld =
            std::min<int64_t>(triangles, (size - HEADER_SIZE - int64_t{POINT_SIZE} * points) / TRIANGLE_SIZE);
        mesh.checkIncDimension(static_cast<int32_t>(std::min<int64_t>(3 * trianglesHeld, INT32_MAX / 2)));
        const int64_t trianglesRead =
            readRecords(stream, trianglesHeld, TRIANGLE_SIZE, [&](int64_t, const uint8_t* Arecord) {
                // The flag is a signed byte: 1 to 127 is valid, 0 and 128 to 255 are skipped.
                // Skipped records still count as read and do not make the file short.
                if (static_cast<int8_t>(Arecord[27]) > 0)
                    mesh.add(fieldAt<int32_t>(Arecord, 0), fieldAt<int32_t>(Arecord, 4),
                             fieldAt<int32_t>(Arecord, 8));
            });
        return trianglesRead < triangles ? RESULT_BAD_FORM : RESULT_OK;
    } catch (const std::exception&) {
        return RESULT_BAD_FORM;
    }
}

int32_t TVestraDGM::write(std::span<const ToglVertexData> Avertices, std::span<const int32_t> Aindices,
                          const TBBox3d& Abox, const std::string& Afilename) {
    // Checked before the stream is created, so a call without triangles does not touch the file.
    if (Aindices.empty())
        return RESULT_UNSUPPORTED;
    TDataStreamFile stream(Afilename, STREAM_MODE_CREATE, 0);
    if (stream.error() != 0)
        return stream.error();
    const auto vertexCount = static_cast<int32_t>(Avertices.size());
    TEdgesSort edges(64);
    edges.addTriangles(Aindices, 1);
    TEdgesLines lines(64);
    edges.getOutEdges(lines);
    // Every vertex's boundary links and first triangle, found in one pass each instead of a
    // walk over the tables per vertex.
    const std::vector<TEdgesSibling> siblings = lines.getSiblings(edges, vertexCount);
    const std::vector<int32_t> firstTriangles = edges.getVertexTriangles(vertexCount);

    TBlockWriter out(stream);
    uint8_t* header = out.next(HEADER_SIZE);
    std::memset(header, 0, HEADER_SIZE);
    putField<int32_t>(header, 0, FORMAT_MARK);
    putField<int32_t>(header, 4, vertexCount);
    putField<int32_t>(header, 8, POINT_SIZE);
    // Integer division drops an incomplete last triple, just as the loop below does: 7 indices
    // give 2 triangles.
    putField<int32_t>(header, 12, static_cast<int32_t>(Aindices.size() / 3));
    putField<int32_t>(header, 16, TRIANGLE_SIZE);
    const double box[6] = {Abox.min.x, Abox.max.x, Abox.min.y, Abox.max.y, Abox.min.z, Abox.max.z};
    std::memcpy(header + 24, box, sizeof box);
    for (int32_t v = 1; v <= vertexCount; ++v) {
        const ToglVertexData& vertex = Avertices[v - 1];
        const TEdgesSibling& sibling = siblings[v];
        uint8_t* record = out.next(POINT_SIZE);
        putField<double>(record, 0, vertex.x);
        putField<double>(record, 8, vertex.y);
        putField<double>(record, 16, vertex.z);
        // A boundary vertex gets its 0-based neighbours along the boundary and the triangles of
        // those two edges. Any other vertex gets links of 0 and its first triangle twice.
        putField<int32_t>(record, 24, sibling.found ? sibling.succ - 1 : 0);
        putField<int32_t>(record, 28, sibling.found ? sibling.pred - 1 : 0);
        putField<int32_t>(record, 32, sibling.found ? sibling.trisucc : firstTriangles[v]);
        putField<int32_t>(record, 36, sibling.found ? sibling.tripred : firstTriangles[v]);
    }
    for (size_t i = 0; i + 2 < Aindices.size(); i += 3) {
        // The tables hold 1-based vertex numbers.
        const int32_t a = Aindices[i] + 1, b = Aindices[i + 1] + 1, c = Aindices[i + 2] + 1;
        uint8_t* record = out.next(TRIANGLE_SIZE);
        putField<int32_t>(record, 0, a - 1);
        putField<int32_t>(record, 4, b - 1);
        putField<int32_t>(record, 8, c - 1);
        // Each slot names the neighbour across the edge opposite the corner of the same position:
        // b-c for a, c-a for b, a-b for c.
        putField<int32_t>(record, 12, edges.getSiblingEdgeTInd(b, c));
        putField<int32_t>(record, 16, edges.getSiblingEdgeTInd(c, a));
        putField<int32_t>(record, 20, edges.getSiblingEdgeTInd(a, b));
        // Clears bytes 24 to 27, so the flag in byte 27 has to be set afterwards.
        putField<int32_t>(record, 24, 0);
        record[27] = 1;
    }
    out.flush();
    // The created file replaces an older one only when everything arrived.
    stream.close();
    return stream.error();
}

int32_t TDBDGM::loadVESTRADGM(const std::string& Afilename) {
    m_name = Afilename;
    auto mesh = createMesh(DGM_MESH_TRIANGLES);
    const int32_t result = TVestraDGM::load(Afilename, *m_vertices, *mesh);
    // Runs whatever the result is, so the triangles read from a damaged file are kept as well.
    addMeshIfFilled(std::move(mesh));
    return result;
}

} // namespace vx
