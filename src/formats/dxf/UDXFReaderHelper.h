#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/UUtils3d.h"
#include "formats/dxf/UDXFReader.h"

namespace vx {

class TCodePage;
class TDataStreamFile;
class TDBFloat3d;

// Reads the group pairs of one ASCII DXF file into a TDXFReader. A pair is exactly one
// code line and one value line, ended by CR LF, LF or CR alone, so an empty value is read
// as one whatever the line ends are.
class TDXFReaderHelper {
public:
    TDXFReaderHelper();
    ~TDXFReaderHelper();
    TDXFReaderHelper(const TDXFReaderHelper&) = delete;
    TDXFReaderHelper& operator=(const TDXFReaderHelper&) = delete;

    // Opens the file; 0 or the file's error code.
    int32_t init(const std::string& Afilename, bool Axy);
    void done();
    // Moves to the pair that names the ENTITIES section, noting on the way the version and
    // code page the header names. A file without one is read to its end.
    void gotoEntities();
    // Reads the entities from the current pair on; 0, or 13 when the file ends inside a
    // pair or an entity (what was read before stays).
    int32_t load(TDXFReader& Adxf);

    // The text of a value as the file holds it, in UTF-8: texts of files before R2007 are
    // in the code page their header names (else the system's ANSI code page), later ones
    // are UTF-8; "\U+XXXX" stands for the character XXXX.
    std::string decodeText(std::string_view Avalue) const;

private:
    struct TFace {
        int32_t f[4];
    };

    bool atEnd();
    bool readLine(std::string& Aline);
    // Raises when the file ends inside a pair, or ended before; the end between two pairs
    // reads as a pair of code 0 and an empty value. Among the entities every
    // group 8 read sets the current layer, so an entity without one lands on the layer
    // named last.
    void readPair();
    // Passes over pairs up to one whose code is in Alo..Ahi, stopping as well at the next
    // entity (code 0).
    void skipTo(int32_t Alo, int32_t Ahi);
    bool readPoint(TFloat3d& p, double Azoffset);
    bool readFace(TFace& f);
    TDXFReaderData& layer(TDXFReader& Adxf);
    // A polyline point at the current pair, with the bulge of a group 42 right after it,
    // into m_polylinePoints.
    void readPolylinePoint(double Aelevation);
    // The points collected as a polyline of the current layer, closed when the flags say
    // so; fewer than two are dropped.
    void keepPolyline(TDXFReader& Adxf, int32_t Aflags, double Awidth, int32_t Acolor);

    void readPOINT(TDXFReader& Adxf);
    void readLINE(TDXFReader& Adxf);
    void readLWPOLYLINE(TDXFReader& Adxf);
    void readPOLYLINE(TDXFReader& Adxf);
    void readPolylineVertices(TDXFReader& Adxf, double Aelevation, int32_t Aflags, int32_t Acolor);
    void readMeshVertices(TDXFReader& Adxf, double Aelevation);
    void readTEXT(TDXFReader& Adxf);
    void read3DFACE(TDXFReader& Adxf);

    std::unique_ptr<TDataStreamFile> m_stream;
    std::vector<char> m_buffer;
    size_t m_bufpos = 0;
    size_t m_bufcnt = 0;
    bool m_streamEnd = false;

    bool m_xy = true;
    int32_t m_id = 0;
    std::string m_data;
    std::string m_codeline;
    std::string m_layer;
    bool m_inEntities = false;
    bool m_ended = false;
    // Code page of the texts; null for UTF-8.
    const TCodePage* m_codepage = nullptr;
    std::unique_ptr<TDBFloat3d> m_float3dbuffer;
    // Points of the polyline being read, reused from one polyline to the next.
    std::vector<TDXFLayerPolylineData> m_polylinePoints;
};

} // namespace vx
