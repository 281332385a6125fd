// Reads arbitrary bytes as the point cache beside a point file. With the first byte even,
// the rest follows the file's own current stamp and the mark of the cache's layout with its
// padding (so that the point block is reached); odd, the rest is the whole cache. Its next
// two bits choose one of four point files whose names differ in length by one, so that every
// amount of padding occurs. Whatever the cache holds, the read ends with the file's point or
// the cached ones, a cache that is not taken is written anew, and nothing is reserved for
// counts the bytes cannot hold.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzInputFiles.h"
#include "core/UDataStream.h"
#include "geometry/UDBFloat3d.h"
#include "project/UDBFilesStamp.h"
#include "project/UvxPMVertexImport.h"

namespace {

using vx::fuzz::check;

// The cached read on its own, without a transformation.
class TCacheReader : public vx::TvxPMVertexImportBase {
public:
    explicit TCacheReader(const std::string& Afilename) { m_filename = Afilename; }
    int32_t read(vx::TDBFloat3d& Avertices) { return readFile(m_filename, Avertices); }
};

void writeFile(const std::string& Apath, const void* Adata, size_t Asize) {
    if (FILE* file = std::fopen(Apath.c_str(), "wb")) {
        std::fwrite(Adata, 1, Asize, file);
        std::fclose(file);
    }
}

const std::string& pointFile(uint8_t Achoice) {
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> made;
        for (const char* name : {"/pts.xyz", "/ptsa.xyz", "/ptsab.xyz", "/ptsabc.xyz"}) {
            made.push_back(vx::fuzz::inputFolder() + name);
            writeFile(made.back(), "1 2 3\n", 6);
        }
        return made;
    }();
    return paths[(Achoice >> 1) & 3];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    if (Asize < 1)
        return 0;
    const std::string& file = pointFile(Adata[0]);
    TCacheReader reader(file);
    if (Adata[0] % 2 == 0) {
        vx::TDataStreamHeap cache(vx::STREAM_FLAG_HEADER);
        reader.getFilesStamp()->writeToStream(cache);
        // The layout's number and a zero, then zero bytes up to an 8-byte boundary.
        cache.writeInt(2);
        cache.writeInt(0);
        const char zeros[8] = {};
        cache.write(static_cast<int32_t>((8 - cache.getPosition() % 8) % 8), zeros);
        cache.write(static_cast<int32_t>(Asize - 1), Adata + 1);
        cache.writeToFile(reader.getStreamName());
    } else {
        writeFile(reader.getStreamName(), Adata + 1, Asize - 1);
    }
    vx::TDBFloat3d points;
    check(reader.read(points) == 0);
    // Every cached point took 24 bytes; the file gives one point.
    check(static_cast<size_t>(points.maxind()) * 24 <= Asize || points.maxind() == 1);
    if (points.maxind() == 1 && points.getItemData(1)->x == 1 && points.getItemData(1)->z == 3) {
        // Read from the file, or from a cache holding the same point: the cache now holds it.
        vx::TDBFloat3d again;
        check(reader.read(again) == 0 && again.maxind() == 1 && again.getItemData(1)->z == 3);
    }
    return 0;
}
