#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/export/UoglExporterCut.h"

namespace vx {

class TDBObjectBase;
class ToglExportStructure;

// Writes every object structure as a triangulated surface of one LandXML file. The
// surfaces are collected by write and written by close() (or the destructor); an existing
// file is replaced only by a whole new one.
class ToglExportLandXMLWriter : public ToglExporterCut {
    VX_CLASS(ToglExportLandXMLWriter)
public:
    // Axy: points as x y z; otherwise y x z.
    ToglExportLandXMLWriter(const std::string& Afilename, bool Axy);
    ~ToglExportLandXMLWriter() override;

    const TDBObjectBase& dgms() const { return *m_dgms; }

    // 0.
    int32_t write(const ToglExportStructure& Astructure);
    // Writes the file once; the write's error code, 0 when it was written whole. Later
    // calls give the same code.
    int32_t close();

private:
    bool m_xy;
    std::unique_ptr<TDBObjectBase> m_dgms;
    bool m_closed = false;
    int32_t m_closeError = 0;
};

} // namespace vx
