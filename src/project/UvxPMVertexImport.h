#pragma once

// File sources that keep their points in a list: the raw points of the file are read,
// those inside the exception outlines left out and the rest transformed into the project's
// target system. Point and ground-model files (TvxPMVertexImportBase) keep their raw points
// in a cache beside the file, "<file>.vstream", trusted while the file keeps its name and
// modification time, so that a project opens fast the next time.

#include <cstdint>
#include <string>

#include "core/UResultCodes.h"
#include "project/UvxPMVertexImportAbstract.h"

namespace vx {

class TDBFilesStamp;
class TDBFloat3d;

class TvxPMVertexImport : public TvxPMVertexImportAbstract {
    VX_CLASS(TvxPMVertexImport)
public:
    explicit TvxPMVertexImport(bool Acartesian);

    bool hasData() const override { return m_vertices.hasData(); }
    int32_t getVertexCount() const override { return m_vertices.maxind(); }
    const TFloat3d* getVertex(int32_t Aind) const override { return m_vertices.getItemData(Aind); }
    bool getMinMax(TFloat2d& gmin, TFloat2d& gmax) const override { return m_vertices.getMinMax(gmin, gmax); }
    void getMinMaxZ(double& zgmin, double& zgmax) const override;
    bool save(const TFloat2d& Amin, const TFloat2d& Amax, const std::string& Afilename) const override {
        return m_vertices.save(Amin, Amax, Afilename);
    }
    using TvxPMVertexImportAbstract::save;
    // Empties the points first.
    int32_t reload() override;

    // The transformed points.
    const TvxPMVertexDB3d& getVertices() const { return m_vertices; }

protected:
    int32_t readVertices() override;
    // Appends the file's raw points to Avertices; the result code.
    virtual int32_t readFile(const std::string& Afilename, TDBFloat3d& Avertices) = 0;

    TvxPMVertexDB3d m_vertices{64};
};

// Point and ground-model files, read by the point-file readers chosen by extension.
class TvxPMVertexImportBase : public TvxPMVertexImport {
    VX_CLASS(TvxPMVertexImportBase)
public:
    // Axy: text rows give x before y.
    explicit TvxPMVertexImportBase(bool Axy = true);
    template <class V>
    static void fields(V& Av);

    bool getXy() const { return m_xy; }
    void save(TXMLTag& Axmltag) override;
    void load(const TXMLTag& Axmltag) override;
    using TvxPMVertexImport::load;
    using TvxPMVertexImport::save;

protected:
    // Through the cache while it is current; otherwise the file, and the cache written anew.
    int32_t readFile(const std::string& Afilename, TDBFloat3d& Avertices) override;
    // Writes Avertices as the cache of the file, under the stamp Astamp.
    void writeCache(const TDBFilesStamp& Astamp, const TDBFloat3d& Avertices) const;

private:
    bool m_xy;

    // Appends the cached points when the cache belongs to the file as it is now; false
    // when it is missing, stale or damaged (Avertices then holds what it held before).
    bool readCache(const TDBFilesStamp& Astamp, TDBFloat3d& Avertices) const;
};

} // namespace vx
