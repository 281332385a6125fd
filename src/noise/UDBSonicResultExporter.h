#pragma once

// A noise result grid written as a shape file of areas: level bands in the colours of their
// scale, bands of change against an earlier result, and the ground over a legal limit. The
// file is opened on construction and completed on destruction; in between the writers append
// shapes to it.

#include <memory>
#include <string>

namespace vx {

class TDBSonicColors;
class TDBSonicResult;
class TShapeWriter;

class TDBSonicResultExporter {
public:
    // Aresult is not owned and must outlive the exporter.
    TDBSonicResultExporter(const TDBSonicResult* Aresult, const std::string& Afilename);
    ~TDBSonicResultExporter();
    TDBSonicResultExporter(const TDBSonicResultExporter&) = delete;
    TDBSonicResultExporter& operator=(const TDBSonicResultExporter&) = delete;

    // Whether the file could be created; the writers add nothing to one that could not.
    bool isOpen() const { return m_shapefile != nullptr; }

    // One shape per level of the scale that has an area.
    void writeShapeIsophones();
    // As the isophones over the difference scale; the level goes to the field "DIFFVALUE",
    // declared before the first shape.
    void writeShapeDeltaIsophones();
    // One shape per limit whose day or night value is exceeded somewhere.
    void writeLimits(bool Aday);

private:
    void writeIsophones(const TDBSonicColors& Ascale, bool Adifference);

    const TDBSonicResult* m_result;
    std::string m_filename;
    std::unique_ptr<TShapeWriter> m_shapefile;
};

} // namespace vx
