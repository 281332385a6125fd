#include "project/UvxPMVertexImport.h"

#include <algorithm>
#include <cstring>

#include "core/UDataStream.h"
#include "core/UFileUtils.h"
#include "core/UXMLTag.h"
#include "geodesy/transform/UTransformer.h"
#include "project/UDBFilesStamp.h"
#include "project/UvxPMTransform.h"

namespace vx {

namespace {

// A stored point takes three 8-byte floats.
constexpr int64_t STORED_POINT_SIZE = 3 * 8;
// Bytes of a cache read at once: large enough that reads go past the stream's buffer.
constexpr int32_t CACHE_BLOCK = 64 * 1024 * 1024;
// The cache's layout, written after the stamp with a 0 after it and then zero bytes up to an
// 8-byte boundary, so that the points after their block's growth step and count start on
// one whatever the length of the name in the stamp. A reader of caches written before finds
// a point count of 0 there and passes the cache over; caches written before lack it and are
// passed over here, so that no layout is ever read as the other. The points are cached as
// the source's axis order made them, so a cache written in one order has a mark of its own
// and is never taken by a source of the other order over the same file.
constexpr int32_t CACHE_LAYOUT = 2;
constexpr int32_t CACHE_LAYOUT_YX = 3;
constexpr int64_t CACHE_ALIGN = 8;

// Zero bytes that bring Aposition to a multiple of CACHE_ALIGN.
int32_t paddingAt(int64_t Aposition) {
    return static_cast<int32_t>((CACHE_ALIGN - Aposition % CACHE_ALIGN) % CACHE_ALIGN);
}

int32_t layoutOf(bool Axy) {
    return Axy ? CACHE_LAYOUT : CACHE_LAYOUT_YX;
}

void writeLayout(TDataStreamInterface& Astream, bool Axy) {
    Astream.writeInt(layoutOf(Axy));
    Astream.writeInt(0);
    const char zeros[CACHE_ALIGN] = {};
    Astream.write(paddingAt(Astream.getPosition()), zeros);
}

// Reads what writeLayout wrote; false for a cache of another layout or axis order.
bool readLayout(TDataStreamInterface& Astream, bool Axy) {
    int32_t layout = 0;
    int32_t empty = -1;
    Astream.readInt(layout);
    Astream.readInt(empty);
    const int32_t padding = paddingAt(Astream.getPosition());
    const char zeros[CACHE_ALIGN] = {};
    char read[CACHE_ALIGN] = {};
    return Astream.error() == 0 && layout == layoutOf(Axy) && empty == 0 &&
           Astream.read(padding, read) == padding && std::memcmp(read, zeros, sizeof zeros) == 0;
}

// Appends the point block at the stream's position, whose count Acount was checked. The
// stored bytes are the points' own, and an empty list takes them where they lie: in a
// private mapping of the file, whose pages the system holds already, while filling new
// memory with them costs many times what reading the file does. That needs a cache that our
// saves replace rather than rewrite in place, so that the mapped pages stay as they are.
// Otherwise the list is sized for all points once and the block read straight into it in
// large pieces; value by value, or through a buffer of its own, a large cache would take many
// times longer to read than its size on disk needs.
bool readPoints(TDataStreamFile& Astream, TDBFloat3d& Avertices, int32_t Acount) {
    int32_t autoinc = 0;
    int32_t count = 0;
    Astream.readInt(autoinc);
    Astream.readInt(count);
    if (Astream.error() != 0 || count != Acount)
        return false;
    Avertices.setAutoInc(std::min(autoinc, MAX_LOADED_AUTOINC));
    const int32_t before = Avertices.maxind();
    if (before == 0 && savesReplaceWhole(Astream.filename()) &&
        Avertices.takeMappedItems(TFileMapping::mapPrivate(Astream.handle()), Astream.getPosition(), count,
                                  alignof(TFloat3d)))
        return true;
    Avertices.checkIncDimension(count);
    auto* target =
        static_cast<uint8_t*>(Avertices.getDataPtr()) + static_cast<size_t>(before) * sizeof(TFloat3d);
    const int64_t total = static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(TFloat3d));
    for (int64_t done = 0; done < total;) {
        const auto n = static_cast<int32_t>(std::min<int64_t>(total - done, CACHE_BLOCK));
        if (Astream.read(n, target + done) != n)
            return false;
        done += n;
    }
    Avertices.setMaxind(before + count);
    return true;
}

} // namespace

VX_REGISTER_ABSTRACT_CLASS(TvxPMVertexImport, TvxPMVertexImportAbstract)
VX_REGISTER_CLASS(TvxPMVertexImportBase, TvxPMVertexImport)

// --- TvxPMVertexImport ---------------------------------------------------------------------

TvxPMVertexImport::TvxPMVertexImport(bool Acartesian) : TvxPMVertexImportAbstract(Acartesian) {}

void TvxPMVertexImport::getMinMaxZ(double& zgmin, double& zgmax) const {
    zgmin = zgmax = 0.0;
    if (m_vertices.hasData()) {
        zgmin = m_vertices.getGmin().z;
        zgmax = m_vertices.getGmax().z;
    }
}

int32_t TvxPMVertexImport::reload() {
    m_vertices.clear();
    return TvxPMVertexImportAbstract::reload();
}

int32_t TvxPMVertexImport::readVertices() {
    TReadGuard transformGuard(*m_transform);
    std::unique_ptr<TTransformerInterface> transformer;
    std::unique_ptr<THeightTransformerInterface> heightTransformer;
    const bool planValid = m_transform->getTransformer(transformer);
    const bool heightValid = m_transform->getHeightTransformer(heightTransformer);
    if (!planValid || !heightValid || !transformer || !heightTransformer)
        return RESULT_TRANSFORM_FAILED;
    // Points taken from a cache that another program cut short meanwhile are read once
    // more: past the cut they were zeros, and the second read passes the cut cache over.
    const int32_t kept = m_vertices.maxind();
    for (int32_t attempt = 1;; ++attempt) {
        TDBFloat3d raw(65536);
        int32_t code = readFile(m_filename, raw);
        if (code != 0)
            return code;
        TReadGuard exceptionsGuard(*m_exceptions);
        const bool anyException = m_exceptions->getExceptionCount() > 0;
        m_vertices.checkDimension(kept + raw.maxind());
        for (int32_t i = 1; i <= raw.maxind(); ++i) {
            const TFloat3d& p = *raw.getItemData(i);
            if (anyException && m_exceptions->check(p.f2d, 0))
                continue;
            TFloat2d plan{};
            const bool moved = m_cartesian ? transformer->transformxyxy(p.x, p.y, plan)
                                           : transformer->transformblxy(p.x, p.y, plan);
            if (!moved) {
                code = RESULT_TRANSFORM_FAILED;
                continue;
            }
            if (anyException && m_exceptions->check(plan, 1))
                continue;
            double z = 0.0;
            if (!heightTransformer->transform(p.z, z)) {
                code = RESULT_TRANSFORM_FAILED;
                continue;
            }
            m_vertices.add(plan, z);
        }
        if (!raw.mappedItemsCut())
            return code;
        m_vertices.deleteItems(kept + 1, m_vertices.maxind());
        if (attempt == 2)
            return RESULT_READ_SHORT;
    }
}

// --- TvxPMVertexImportBase -----------------------------------------------------------------

TvxPMVertexImportBase::TvxPMVertexImportBase(bool Axy) : TvxPMVertexImport(true), m_xy(Axy) {}

// The axis order, written only when it is not x before y.
template <class V>
void TvxPMVertexImportBase::fields(V& Av) {
    Av(&TvxPMVertexImportBase::m_xy,
       TStoredField<bool>{.xml = "xy", .fallback = true, .xmlOmitsFallback = true});
}

void TvxPMVertexImportBase::save(TXMLTag& Axmltag) {
    TvxPMVertexImport::save(Axmltag);
    writeFieldsXML(*this, Axmltag);
}

void TvxPMVertexImportBase::load(const TXMLTag& Axmltag) {
    readFieldsXML(*this, Axmltag);
    TvxPMVertexImport::load(Axmltag);
}

int32_t TvxPMVertexImportBase::readFile(const std::string& Afilename, TDBFloat3d& Avertices) {
    // Taken before the file is read: a file that changes meanwhile leaves a stale cache.
    const std::unique_ptr<TDBFilesStamp> stamp = getFilesStamp();
    if (readCache(*stamp, Avertices))
        return 0;
    const int32_t code = Avertices.load(Afilename, m_xy);
    if (code == 0)
        writeCache(*stamp, Avertices);
    return code;
}

bool TvxPMVertexImportBase::readCache(const TDBFilesStamp& Astamp, TDBFloat3d& Avertices) const {
    const std::string cache = getStreamName();
    if (!fileExists(cache))
        return false;
    TDataStreamFile stream(cache, STREAM_MODE_READ, STREAM_FLAG_HEADER);
    TDBFilesStamp stored(64);
    stored.loadFromStream(stream);
    // Only the layout written now is read: any other form of stream, or a cache written
    // before, counts as stale.
    if (stream.error() != 0 || stream.version() != STREAM_VERSION_FTRM ||
        (stream.flags() & STREAM_FLAG_VALUEFLAGS) != 0 || !stored.isEqualWithoutCRC(Astamp) ||
        !readLayout(stream, m_xy))
        return false;
    // The point count is checked against the bytes left before anything is reserved, so
    // that a damaged cache cannot ask for memory it does not hold data for.
    const int64_t start = stream.getPosition();
    int32_t autoinc = 0;
    int32_t count = 0;
    stream.readInt(autoinc);
    stream.readInt(count);
    // A cache without points is never written: such a file is damaged.
    if (stream.error() != 0 || count <= 0 || count > stream.getRemaining() / STORED_POINT_SIZE ||
        !stream.setPosition(start))
        return false;
    const int32_t before = Avertices.maxind();
    if (!readPoints(stream, Avertices, count) || stream.error() != 0 ||
        Avertices.maxind() - before != count) {
        Avertices.deleteItems(before + 1, Avertices.maxind());
        return false;
    }
    return true;
}

void TvxPMVertexImportBase::writeCache(const TDBFilesStamp& Astamp, const TDBFloat3d& Avertices) const {
    // The stream takes the cache's name only when it was written whole; a cache that cannot
    // be written only costs the next load a read of the source file.
    TDataStreamFile stream(getStreamName(), STREAM_MODE_CREATE, STREAM_FLAG_HEADER);
    Astamp.writeToStream(stream);
    writeLayout(stream, m_xy);
    Avertices.writeToStream(stream);
    stream.close();
}

} // namespace vx
