#include "formats/dxf/UDXFReaderHelper.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "core/UDataStream.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "formats/dxf/UDXFReader.h"
#include "platform/CodePage.h"

namespace vx {

namespace {

constexpr size_t BUFFER_SIZE = 1 << 18;
// Corners of a 3-D face closer than this in every axis are one corner.
constexpr double FACE_CORNER_EPS = 1e-8;

enum TEntityKind : int32_t {
    ENTITY_OTHER = 0,
    ENTITY_POINT = 1,
    ENTITY_VERTEX = 2,
    ENTITY_LINE = 3,
    ENTITY_POLYLINE = 4,
    ENTITY_LWPOLYLINE = 5,
    ENTITY_TEXT = 6,
    ENTITY_3DFACE = 7,
};

// Versions from R2007 on store texts as UTF-8.
constexpr std::string_view FIRST_UTF8_VERSION = "AC1021";

// POLYLINE flags.
constexpr int32_t POLYLINE_CLOSED = 1;
constexpr int32_t POLYLINE_POLYGON_MESH = 16;
constexpr int32_t POLYLINE_POLYFACE = 64;

// Raised when the file ends inside a pair.
struct EDXFEnd {};

TEntityKind entityKind(std::string_view Avalue) {
    const std::string_view name = trimView(Avalue);
    static constexpr std::pair<std::string_view, TEntityKind> NAMES[] = {
        {"POINT", ENTITY_POINT},       {"VERTEX", ENTITY_VERTEX},         {"LINE", ENTITY_LINE},
        {"POLYLINE", ENTITY_POLYLINE}, {"LWPOLYLINE", ENTITY_LWPOLYLINE}, {"TEXT", ENTITY_TEXT},
        {"3DFACE", ENTITY_3DFACE},
    };
    for (const auto& [text, kind] : NAMES)
        if (name == text)
            return kind;
    return ENTITY_OTHER;
}

// Group codes and integer values: blanks around them allowed, anything else reads as 0.
int32_t readInt(std::string_view Atext) {
    const std::string_view text = trimView(Atext);
    int32_t value = 0;
    const char* first = text.data();
    if (!text.empty() && *first == '+')
        ++first;
    const auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : strToInt(text);
}

// An index of a face record; negative marks an invisible edge. The most negative integer has
// no positive counterpart and becomes the largest one (no vertex has that id either).
int32_t faceIndex(std::string_view Atext) {
    const int32_t value = readInt(Atext);
    if (value == std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::max();
    return value < 0 ? -value : value;
}

bool sameCorner(const TFloat3d& Aa, const TFloat3d& Ab) {
    return std::fabs(Aa.x - Ab.x) <= FACE_CORNER_EPS && std::fabs(Aa.y - Ab.y) <= FACE_CORNER_EPS &&
           std::fabs(Aa.z - Ab.z) <= FACE_CORNER_EPS;
}

// Makes room for Aitems more in a list that a drawing may fill with millions of entries:
// doubling instead of the list's fixed steps keeps appending linear.
TDBAbstract& roomFor(TDBAbstract& Alist, int32_t Aitems) {
    if (Alist.maxind() + Aitems > Alist.getDimension())
        Alist.checkIncDimension(std::max(Alist.maxind(), Aitems));
    return Alist;
}

int hexDigit(char Ach) {
    if (Ach >= '0' && Ach <= '9')
        return Ach - '0';
    if (Ach >= 'A' && Ach <= 'F')
        return Ach - 'A' + 10;
    if (Ach >= 'a' && Ach <= 'f')
        return Ach - 'a' + 10;
    return -1;
}

// "\U+XXXX" (four hexadecimal digits) as the character it names.
std::string unescapeUnicode(std::string_view Atext) {
    std::string out;
    out.reserve(Atext.size());
    for (size_t i = 0; i < Atext.size(); ++i) {
        if (Atext[i] == '\\' && i + 7 <= Atext.size() && (Atext[i + 1] == 'U' || Atext[i + 1] == 'u') &&
            Atext[i + 2] == '+') {
            char32_t code = 0;
            bool valid = true;
            for (size_t k = 3; k < 7 && valid; ++k) {
                const int digit = hexDigit(Atext[i + k]);
                valid = digit >= 0;
                code = code * 16 + static_cast<char32_t>(digit);
            }
            if (valid) {
                appendUtf8(out, code);
                i += 6;
                continue;
            }
        }
        out.push_back(Atext[i]);
    }
    return out;
}

// The code page of a header value such as "ANSI_1252" or "DOS850"; 0 when it names none.
uint16_t codePageNumber(std::string_view Aname) {
    const std::string upper = trimUpperCase(Aname);
    const size_t digits = upper.find_first_of("0123456789");
    if (digits == std::string::npos)
        return 0;
    int32_t number = 0;
    const auto [end, ec] = std::from_chars(upper.data() + digits, upper.data() + upper.size(), number);
    return ec == std::errc() && end == upper.data() + upper.size() && number > 0 && number < 65536
               ? static_cast<uint16_t>(number)
               : 0;
}

} // namespace

TDXFReaderHelper::TDXFReaderHelper() = default;

TDXFReaderHelper::~TDXFReaderHelper() = default;

int32_t TDXFReaderHelper::init(const std::string& Afilename, bool Axy) {
    m_stream = std::make_unique<TDataStreamFile>(Afilename, STREAM_MODE_READ, 0);
    // Small drawings get a buffer of their own size.
    const int64_t size = m_stream->error() == 0 ? m_stream->getSize() : 0;
    m_buffer.resize(static_cast<size_t>(std::clamp<int64_t>(size, 1, BUFFER_SIZE)));
    m_bufpos = m_bufcnt = 0;
    m_streamEnd = false;
    m_xy = Axy;
    m_id = 0;
    m_data.clear();
    m_layer = "0";
    m_codepage = nullptr;
    m_inEntities = false;
    m_ended = false;
    return m_stream->error();
}

void TDXFReaderHelper::done() {
    m_float3dbuffer.reset();
    m_stream.reset();
    m_buffer.clear();
    m_buffer.shrink_to_fit();
}

bool TDXFReaderHelper::atEnd() {
    if (m_bufpos < m_bufcnt)
        return false;
    if (m_streamEnd || !m_stream)
        return true;
    const int32_t read = m_stream->readBuffer(static_cast<int32_t>(m_buffer.size()), m_buffer.data());
    m_bufpos = 0;
    m_bufcnt = read > 0 ? static_cast<size_t>(read) : 0;
    m_streamEnd = m_bufcnt == 0;
    return m_streamEnd;
}

bool TDXFReaderHelper::readLine(std::string& Aline) {
    Aline.clear();
    if (atEnd())
        return false;
    for (;;) {
        const char* start = m_buffer.data() + m_bufpos;
        const char* stop = m_buffer.data() + m_bufcnt;
        const char* p = start;
        while (p != stop && *p != '\n' && *p != '\r')
            ++p;
        Aline.append(start, p);
        m_bufpos = static_cast<size_t>(p - m_buffer.data());
        if (p != stop) {
            const char end = *p;
            ++m_bufpos;
            if (end == '\r' && !atEnd() && m_buffer[m_bufpos] == '\n')
                ++m_bufpos;
            return true;
        }
        if (atEnd())
            return true; // the last line, without a line end
    }
}

void TDXFReaderHelper::readPair() {
    if (!readLine(m_codeline)) {
        // The end of the file between two pairs closes the last entity as the next one
        // would; reading on from there is an error.
        if (m_ended)
            throw EDXFEnd{};
        m_ended = true;
        m_id = 0;
        m_data.clear();
        return;
    }
    m_id = readInt(m_codeline);
    if (!readLine(m_data))
        throw EDXFEnd{};
    if (m_id == 8 && m_inEntities)
        m_layer = decodeText(m_data);
}

void TDXFReaderHelper::skipTo(int32_t Alo, int32_t Ahi) {
    while ((m_id < Alo || m_id > Ahi) && m_id != 0)
        readPair();
}

bool TDXFReaderHelper::readPoint(TFloat3d& p, double Azoffset) {
    if (m_id < 10 || m_id > 13)
        return false;
    const double first = strToFloat(m_data);
    readPair();
    if (m_id < 20 || m_id > 23)
        return false;
    const double second = strToFloat(m_data);
    readPair();
    p.x = m_xy ? first : second;
    p.y = m_xy ? second : first;
    p.z = Azoffset;
    if (m_id >= 30 && m_id <= 33) {
        p.z += strToFloat(m_data);
        readPair();
    }
    return true;
}

bool TDXFReaderHelper::readFace(TFace& f) {
    for (int k = 0; k < 3; ++k) {
        if (m_id != 71 + k)
            return false;
        f.f[k] = faceIndex(m_data);
        readPair();
    }
    f.f[3] = -1;
    if (m_id == 74) {
        f.f[3] = faceIndex(m_data);
        readPair();
    }
    if (f.f[3] == f.f[2])
        f.f[3] = -1;
    return true;
}

TDXFReaderData& TDXFReaderHelper::layer(TDXFReader& Adxf) {
    return *Adxf.getLayer(m_layer);
}

std::string TDXFReaderHelper::decodeText(std::string_view Avalue) const {
    // Names and texts are kept as zero-terminated texts: a zero byte ends them.
    Avalue = Avalue.substr(0, Avalue.find('\0'));
    bool plain = true;
    for (const char ch : Avalue)
        plain = plain && static_cast<uint8_t>(ch) < 0x80 && ch != '\\';
    if (plain)
        return std::string(Avalue);
    std::string text;
    if (m_codepage != nullptr)
        text = m_codepage->toUtf8(Avalue);
    else if (isValidUtf8(Avalue))
        text = Avalue;
    else
        text = TCodePage::get(ansiCodePage()).toUtf8(Avalue);
    return unescapeUnicode(text);
}

void TDXFReaderHelper::gotoEntities() {
    std::string version;
    uint16_t codepage = 0;
    try {
        for (;;) {
            readPair();
            if (m_id == 9 && (m_data == "$ACADVER" || m_data == "$DWGCODEPAGE")) {
                const bool isVersion = m_data == "$ACADVER";
                readPair();
                if (isVersion)
                    version = trimView(m_data);
                else
                    codepage = codePageNumber(m_data);
            } else if (m_id == 0 && trimView(m_data) == "SECTION") {
                readPair();
                if (m_id == 2 && trimView(m_data) == "ENTITIES")
                    break;
            }
        }
    } catch (const EDXFEnd&) {
        // No ENTITIES section: nothing to read.
    }
    if (!version.empty() && version < FIRST_UTF8_VERSION)
        m_codepage = codepage != 0 ? &TCodePage::get(codepage) : &TCodePage::get(ansiCodePage());
}

int32_t TDXFReaderHelper::load(TDXFReader& Adxf) {
    m_inEntities = true;
    if (m_id == 8)
        m_layer = decodeText(m_data);
    try {
        while (!atEnd()) {
            const TEntityKind kind = m_id == 0 ? entityKind(m_data) : ENTITY_OTHER;
            if (m_id == 0 && trimView(m_data) == "EOF")
                break;
            readPair();
            switch (kind) {
            case ENTITY_POINT:
                readPOINT(Adxf);
                break;
            case ENTITY_LINE:
                readLINE(Adxf);
                break;
            case ENTITY_LWPOLYLINE:
                readLWPOLYLINE(Adxf);
                break;
            case ENTITY_POLYLINE:
                readPOLYLINE(Adxf);
                break;
            case ENTITY_TEXT:
                readTEXT(Adxf);
                break;
            case ENTITY_3DFACE:
                read3DFACE(Adxf);
                break;
            default:
                break;
            }
            skipTo(0, 0);
        }
    } catch (const EDXFEnd&) {
        return RESULT_BAD_FORM;
    }
    return m_stream->error();
}

void TDXFReaderHelper::readPOINT(TDXFReader& Adxf) {
    skipTo(10, 13);
    TFloat3d p;
    if (!readPoint(p, 0.0))
        return;
    TDBFloat3d& vertices = *layer(Adxf).vertices;
    roomFor(vertices, 1);
    vertices.add(p);
}

void TDXFReaderHelper::readLINE(TDXFReader& Adxf) {
    TFloat3d p1;
    TFloat3d p2;
    skipTo(10, 13);
    if (!readPoint(p1, 0.0))
        return;
    skipTo(10, 13);
    if (!readPoint(p2, 0.0))
        return;
    TDBFloat3d& lines = *layer(Adxf).lines;
    roomFor(lines, 2);
    lines.add(p1);
    lines.add(p2);
}

void TDXFReaderHelper::readPolylinePoint(double Aelevation) {
    TFloat3d p;
    if (!readPoint(p, Aelevation))
        return;
    // A bulge belongs to the point only when it follows its coordinates directly.
    double bulge = 0.0;
    if (m_id == 42) {
        bulge = strToFloat(m_data);
        readPair();
    }
    m_polylinePoints.push_back(TDXFLayerPolylineData{p, bulge, 0, 0});
}

void TDXFReaderHelper::keepPolyline(TDXFReader& Adxf, int32_t Aflags, double Awidth, int32_t Acolor) {
    const auto count = static_cast<int32_t>(m_polylinePoints.size());
    if (count < 2)
        return;
    // Sized for its points (and a closing one): drawings hold many short polylines.
    auto polyline = std::make_unique<TDXFLayerPolyline>(64);
    polyline->setDimension(count + 1);
    polyline->addItems(m_polylinePoints.data(), count);
    if (Aflags & POLYLINE_CLOSED)
        polyline->close();
    TDXFLayerPolylines& polylines = *layer(Adxf).polylines;
    roomFor(polylines, 1);
    polylines.add(Awidth, Acolor, polyline.release());
}

void TDXFReaderHelper::readLWPOLYLINE(TDXFReader& Adxf) {
    double width = 0.0;
    double elevation = 0.0;
    int32_t color = 0;
    int32_t flags = 0;
    m_polylinePoints.clear();
    while (m_id != 0) {
        switch (m_id) {
        case 38:
            elevation = strToFloat(m_data);
            break;
        case 43:
            width = strToFloat(m_data);
            break;
        case 70:
            flags = readInt(m_data);
            break;
        case 420:
            color = readInt(m_data);
            break;
        case 10:
        case 11:
        case 12:
        case 13:
            readPolylinePoint(elevation);
            continue;
        default:
            break;
        }
        readPair();
    }
    keepPolyline(Adxf, flags, width, color);
}

void TDXFReaderHelper::readPOLYLINE(TDXFReader& Adxf) {
    enum { KIND_NONE, KIND_POLYLINE, KIND_MESH } kind = KIND_NONE;
    bool marked = false;
    double elevation = 0.0;
    int32_t flags = 0;
    int32_t color = 0;
    while (m_id != 0) {
        switch (m_id) {
        case 30:
            elevation = strToFloat(m_data);
            break;
        case 70:
            flags = readInt(m_data);
            break;
        case 420:
            color = readInt(m_data);
            break;
        case 100: {
            const std::string_view marker = trimView(m_data);
            if (marker == "AcDb2dPolyline" || marker == "AcDb3dPolyline") {
                kind = KIND_POLYLINE;
                marked = true;
            } else if (marker == "AcDbPolyFaceMesh") {
                kind = KIND_MESH;
                marked = true;
            } else if (marker == "AcDbPolygonMesh") {
                kind = KIND_NONE;
                marked = true;
            }
            break;
        }
        default:
            break;
        }
        readPair();
    }
    // Drawings before R13 carry no subclass markers: the flags tell the kind.
    // A polyline is closed by its SEQEND: one that the file ends in is cut off.
    if (m_ended)
        throw EDXFEnd{};
    if (!marked)
        kind = (flags & POLYLINE_POLYFACE)       ? KIND_MESH
               : (flags & POLYLINE_POLYGON_MESH) ? KIND_NONE
                                                 : KIND_POLYLINE;
    if (entityKind(m_data) != ENTITY_VERTEX)
        return; // a head without vertices
    if (kind == KIND_POLYLINE)
        readPolylineVertices(Adxf, elevation, flags, color);
    else if (kind == KIND_MESH)
        readMeshVertices(Adxf, elevation);
}

void TDXFReaderHelper::readPolylineVertices(TDXFReader& Adxf, double Aelevation, int32_t Aflags,
                                            int32_t Acolor) {
    m_polylinePoints.clear();
    while (m_id == 0 && entityKind(m_data) == ENTITY_VERTEX) {
        readPair();
        skipTo(10, 13);
        readPolylinePoint(Aelevation);
        skipTo(0, 0);
    }
    if (m_ended)
        throw EDXFEnd{};
    keepPolyline(Adxf, Aflags, 0.0, Acolor);
}

void TDXFReaderHelper::readMeshVertices(TDXFReader& Adxf, double Aelevation) {
    auto vertices = std::make_unique<TDBDGMVertices>(64);
    auto mesh = std::make_unique<TDBDGMMesh>(DGM_MESH_TRIANGLES, 16384);
    while (m_id == 0 && entityKind(m_data) == ENTITY_VERTEX) {
        readPair();
        TFloat3d p;
        bool point = false;
        bool indexed = false;
        bool complete = false;
        int32_t vertexFlags = -1;
        TFace f;
        while (m_id != 0) {
            if (m_id >= 10 && m_id <= 13) {
                point = readPoint(p, Aelevation) || point;
            } else if (m_id == 70) {
                vertexFlags = readInt(m_data);
                readPair();
            } else if (m_id >= 71 && m_id <= 74) {
                indexed = true;
                if (readFace(f))
                    complete = true;
                else if (m_id >= 71 && m_id <= 74)
                    readPair();
            } else {
                readPair();
            }
        }
        // The vertex flags tell a mesh vertex (64) from a face record (128 alone); some
        // writers give mesh vertices zero indices too. Without flags any index makes a face
        // record, even an incomplete one, so that it never shifts the ids of the vertices
        // after it.
        const bool face = vertexFlags >= 0 ? (vertexFlags & 128) != 0 && (vertexFlags & 64) == 0 : indexed;
        if (face && complete) {
            roomFor(*mesh, 6);
            mesh->add(f.f[0], f.f[1], f.f[2]);
            if (f.f[3] > 0)
                mesh->add(f.f[0], f.f[2], f.f[3]);
        }
        if (point && !face) {
            roomFor(*vertices, 1);
            vertices->add(p);
        }
    }
    if (m_ended)
        throw EDXFEnd{};
    if (!vertices->hasData() || !mesh->hasData())
        return;
    TDXFLayerMeshs& meshs = *layer(Adxf).meshs;
    roomFor(meshs, 1);
    meshs.add(vertices.release(), mesh.release());
}

void TDXFReaderHelper::readTEXT(TDXFReader& Adxf) {
    int32_t justify = 0;
    double size = 0.0;
    std::string text;
    TFloat3d position{};
    while (m_id != 0) {
        switch (m_id) {
        case 1:
            text = decodeText(m_data);
            break;
        case 40:
            size = strToFloat(m_data);
            break;
        case 72:
            switch (readInt(m_data)) {
            case 1:
                justify |= DXF_JUSTIFY_CENTER;
                break;
            case 2:
                justify |= DXF_JUSTIFY_RIGHT;
                break;
            default:
                break;
            }
            break;
        case 73:
            switch (readInt(m_data)) {
            case 1:
                justify |= DXF_JUSTIFY_BOTTOM;
                break;
            case 2:
                justify |= DXF_JUSTIFY_MIDDLE;
                break;
            case 3:
                justify |= DXF_JUSTIFY_TOP;
                break;
            default:
                break;
            }
            break;
        case 10:
        case 11:
        case 12:
        case 13: {
            TFloat3d p;
            if (readPoint(p, 0.0))
                position = p;
            continue;
        }
        default:
            break;
        }
        readPair();
    }
    if (text.empty())
        return;
    TDXFLayerTexts& texts = *layer(Adxf).texts;
    roomFor(texts, 1);
    texts.add(justify, size, position.f2d, text);
}

void TDXFReaderHelper::read3DFACE(TDXFReader& Adxf) {
    if (!m_float3dbuffer)
        m_float3dbuffer = std::make_unique<TDBFloat3d>(16);
    TDBFloat3d& corners = *m_float3dbuffer;
    corners.reset();
    // Groups 10 to 13 name the first to fourth corner, and writers do not keep them in
    // that order: placed by file order, a face written 13, 12, 11, 10 would turn its back
    // and split its quad on the other diagonal. A corner named twice keeps its later value.
    std::array<std::optional<TFloat3d>, 4> named;
    while (m_id != 0) {
        if (m_id >= 10 && m_id <= 13) {
            const int32_t corner = m_id - 10;
            TFloat3d p;
            if (readPoint(p, 0.0))
                named[corner] = p;
            continue;
        }
        readPair();
    }
    for (const std::optional<TFloat3d>& p : named) {
        bool known = !p;
        for (int32_t i = 1; i <= corners.maxind() && !known; ++i)
            known = sameCorner(*corners.getItemData(i), *p);
        if (!known)
            corners.add(*p);
    }
    const int32_t n = std::min(corners.maxind(), 4);
    if (n < 3)
        return;
    TDXFLayerMeshsData& face = layer(Adxf).face;
    if (!face.isInit())
        face.init();
    roomFor(*face.m_vertices, n);
    roomFor(*face.m_mesh, 6);
    const int32_t b = face.m_vertices->maxind() + 1;
    for (int32_t i = 1; i <= n; ++i)
        face.m_vertices->add(*corners.getItemData(i));
    face.m_mesh->add(b, b + 1, b + 2);
    if (n == 4)
        face.m_mesh->add(b, b + 2, b + 3);
}

} // namespace vx
