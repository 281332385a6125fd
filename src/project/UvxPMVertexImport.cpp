#include "project/UvxPMVertexImport.h"

#include <algorithm>

#include "core/UDataStream.h"
#include "core/UFileUtils.h"
#include "core/UXMLTag.h"
#include "geodesy/transform/UTransformer.h"
#include "project/UDBFilesStamp.h"
#include "project/UvxPMTransform.h"

namespace vx {

namespace {

// A stored point takes at least three 8-byte floats.
constexpr int64_t STORED_POINT_SIZE = 3 * 8;
// Bytes of a cache read at once: large enough that reads go past the stream's buffer.
constexpr int32_t CACHE_BLOCK = 64 * 1024 * 1024;

// Appends the point block at the stream's position, whose count Acount was checked. Where the
// stream stores doubles without flag bytes, the stored bytes are the points' own, and an empty
// list takes them where they lie: in a private mapping of the file, whose pages the system
// holds already, while filling new memory with them costs many times what reading the file
// does. That needs points that start on a boundary of their alignment (which depends on the
// length of the name in the stamp before them) and a cache that our saves replace rather than
// rewrite in place, so that the mapped pages stay as they are. Otherwise the list is sized for
// all points once and the block read straight into it in large pieces; value by value, or
// through a buffer of its own, a large cache would take many times longer to read than its
// size on disk needs.
bool readPoints(TDataStreamFile& Astream, TDBFloat3d& Avertices, int32_t Acount) {
    if (Astream.version() == STREAM_VERSION_STRM || (Astream.flags() & STREAM_FLAG_VALUEFLAGS) != 0) {
        Avertices.loadFromStream(Astream);
        return true;
    }
    int32_t autoinc = 0;
    int32_t count = 0;
    Astream.readInt(autoinc);
    Astream.readInt(count);
    if (Astream.error() != 0 || count != Acount)
        return false;
    Avertices.setAutoInc(std::min(autoinc, MAX_LOADED_AUTOINC));
    const int32_t before = Avertices.maxind();
    // A mapping starts on a page boundary: the points' alignment there is that of their offset.
    const int64_t offset = Astream.getPosition();
    if (before == 0 && offset % alignof(TFloat3d) == 0 && savesReplaceWhole(Astream.filename()) &&
        Avertices.takeMappedItems(TFileMapping::mapPrivate(Astream.handle()), offset, count,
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
    int32_t code = 0;
    {
        TDBFloat3d raw(65536);
        code = readFile(m_filename, raw);
        if (code != 0)
            return code;
        TReadGuard exceptionsGuard(*m_exceptions);
        const bool anyException = m_exceptions->getExceptionCount() > 0;
        m_vertices.checkDimension(raw.maxind());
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
    }
    return code;
}

// --- TvxPMVertexImportBase -----------------------------------------------------------------

TvxPMVertexImportBase::TvxPMVertexImportBase(bool Axy) : TvxPMVertexImport(true), m_xy(Axy) {}

void TvxPMVertexImportBase::save(TXMLTag& Axmltag) {
    TvxPMVertexImport::save(Axmltag);
    if (!m_xy)
        Axmltag.setParamBool("xy", false);
}

void TvxPMVertexImportBase::load(const TXMLTag& Axmltag) {
    m_xy = Axmltag.getParamBool("xy", true);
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
    if (stream.error() != 0 || !stored.isEqualWithoutCRC(Astamp))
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
    Avertices.writeToStream(stream);
    stream.close();
}

} // namespace vx
