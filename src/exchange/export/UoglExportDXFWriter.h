#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/export/UoglExporterCut.h"

namespace vx {

class TDXFFile;
class ToglExportStructure;

// Writes the export structure as a 3-D drawing: one layer per structure (its path name),
// and, on request, objects placed more than once as blocks with one insert per placement.
// The file is opened at once and replaces an existing one only when close() found every
// byte written.
class ToglExportDXFWriter : public ToglExporterCut {
    VX_CLASS(ToglExportDXFWriter)
public:
    explicit ToglExportDXFWriter(const std::string& Afilename);
    ~ToglExportDXFWriter() override;

    TDXFFile& dxf() { return *m_dxf; }

    // 0.
    int32_t write(ToglExportStructure& Astructure, bool Ablocks);
    // Finishes the drawing; the file's error code, 0 when it was written whole.
    int32_t close();

    // Every placement of the structure into an open drawing, uncut, with no blocks and the
    // drawing's own transformation; 0.
    static int32_t write(const ToglExportStructure& Astructure, TDXFFile& Adxf);

private:
    std::unique_ptr<TDXFFile> m_dxf;
};

} // namespace vx
