#pragma once

// A height-point source read from a file through an import transformation. The file kinds
// derive from it; the project's container hands them its default transformation and has
// them read their files again when the target system changed.

#include <cstdint>
#include <memory>
#include <string>

#include "project/UvxPMVertexAbstract.h"

namespace vx {

class TDBFilesStamp;
class TvxPMProjectInterface;
class TvxPMTransform;

class TvxPMVertexImportAbstract : public TvxPMVertexAbstract {
    VX_CLASS(TvxPMVertexImportAbstract)
public:
    // Acartesian: the file holds plane coordinates, else latitude and longitude.
    explicit TvxPMVertexImportAbstract(bool Acartesian);
    ~TvxPMVertexImportAbstract() override;

    // The source's own settings, else its transformation's.
    bool getChanged() const override;
    void writeBIMObject(TBIMObject& AbimObject) override;
    std::string getName() const override { return m_filename; }
    void save(TXMLTag& Axmltag) override;
    // Reads the file now (through the cache where the kind has one).
    void load(const TXMLTag& Axmltag) override;

    const std::string& getFilename() const { return m_filename; }
    TvxPMTransform& getTransform() const { return *m_transform; }
    bool getCartesian() const { return m_cartesian; }
    // The code of the last read: 0 when the file was read; else why it was not, so that a
    // caller that needs the points can refuse to go on without them.
    int32_t getReadCode() const { return m_readCode; }

    // The file's name and present time, without a checksum; the caller owns it.
    std::unique_ptr<TDBFilesStamp> getFilesStamp() const;
    // The cache file beside the source file.
    std::string getStreamName() const { return m_filename + ".vstream"; }

    // Reads Afilename; a failure is logged with the reason. The caller holds the write lock.
    int32_t load(const std::string& Afilename);
    // Takes the settings of Atransform; the file is not read again. The caller holds this
    // source's write lock.
    void setTransform(TvxPMTransform& Atransform);
    // The project the source belongs to: its transformation becomes a copy of the project's
    // default one. Sources are made by their kind's name, so whoever makes one calls this
    // before reading or loading it.
    void setProject(TvxPMProjectInterface& Aproject);
    // Read the file again (after the transformation changed); nothing is logged.
    virtual int32_t reload();
    virtual int32_t updateTransform() { return reload(); }

protected:
    // Reads the file into the source's points; the result code.
    virtual int32_t readVertices() = 0;

    std::string m_filename;
    std::unique_ptr<TvxPMTransform> m_transform;
    bool m_cartesian;
    int32_t m_readCode = 0;
};

} // namespace vx
