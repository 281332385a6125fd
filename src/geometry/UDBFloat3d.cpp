#include "geometry/UDBFloat3d.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UParser.h"
#include "core/UProcessLogInterface.h"
#include "core/UResultCodes.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UTextOutput.h"
#include "engine/binding/exports.h"
#include "engine/binding/values.h"
#include "geometry/UPointRowReader.h"
#include "resources/UApplication.h"
#include "resources/UFormatRegistry.h"
#include "resources/UResourceHooks.h"

namespace vx {

VX_REGISTER_CLASS(TDBFloat3d, TDBAbstract)

// Free-format rows first among the readers that take a part of an extension.
VX_REGISTER_FORMAT(textRows,
                   {"text rows", "*.ras;*.txt;*.xyz;*.1m;*.5m;*.10m", TFormatKind::heightPoints, nullptr,
                    [](const std::string& Afilename, bool Axy, TDBFloat3d& points) {
                        return points.loadTXT(Afilename, Axy);
                    },
                    1})
VX_REGISTER_FORMAT(ascCards, {"ASC card", "*.asc", TFormatKind::heightPoints, nullptr,
                              [](const std::string& Afilename, bool, TDBFloat3d& points) {
                                  return points.loadASC(Afilename);
                              }})
VX_REGISTER_FORMAT(polCardPoints, {"POL card", "*.pol", TFormatKind::heightPoints, nullptr,
                                   [](const std::string& Afilename, bool, TDBFloat3d& points) {
                                       return points.loadPOL(Afilename);
                                   }})

namespace {

// Pattern texts are searched for the extension as a plain substring, so "*.10m" takes
// ".1" too. An empty extension would be found in every text: a file without one matches
// nothing.
bool patternsHold(std::string_view AupperPatterns, std::string_view AupperExt) {
    return !AupperExt.empty() && AupperPatterns.find(AupperExt) != std::string_view::npos;
}

// What a line of a card file is.
enum class TCardLine { point, noNumber, other };
// True when the height of the point read from line Aline can make a terrain node; otherwise
// the row is logged as an error naming the file and the line.
bool isUsableHeight(const std::string& Afilename, int64_t Aline, double Az) {
    if (std::abs(Az) <= POINT_HEIGHT_LIMIT)
        return true;
    if (TProcessLogInterface* log = application().processLog)
        log->addError(resourceText("IDS_app_points_height", {Afilename, std::to_string(Aline), floatToStr(Az),
                                                             floatToStr(POINT_HEIGHT_LIMIT, 0)}));
    return false;
}

// The 12- or 13-character field of a card line starting at the 1-based column Acolumn;
// empty where the line is shorter.
std::string_view cardField(std::string_view Aline, size_t Acolumn, size_t Awidth) {
    if (Aline.size() < Acolumn)
        return {};
    return Aline.substr(Acolumn - 1, Awidth);
}

// Reads the points of a fixed-column card file: version line, header block and comment
// lines first, then Apoint(line, point) per line, which tells whether the line holds a
// point. 32 when the file held none.
template <class LinePoint>
int32_t loadCardFile(TDBFloat3d& Apoints, const std::string& Afilename, const LinePoint& ApointOf) {
    TDataStreamFile file(Afilename, STREAM_MODE_READ, 0);
    if (file.error() != 0)
        return file.error();
    const int32_t before = Apoints.maxind();
    TRowsWithoutNumber skipped(Afilename);
    try {
        TParser parser(file, DECODING_CODEPAGE, TEncodingEncoder::getDefaultEncoding());
        parser.evalCardVersion();
        parser.evalCardHeader();
        parser.skipComment();
        while (!parser.atEnd()) {
            const std::string& line = parser.getToChars("\r\n");
            TFloat3d p{};
            switch (ApointOf(std::string_view(line), p)) {
            case TCardLine::point:
                if (!isUsableHeight(Afilename, parser.lineNumber(), p.z))
                    return RESULT_DAMAGED;
                Apoints.add(p);
                break;
            case TCardLine::noNumber:
                skipped.count();
                break;
            case TCardLine::other:
                break;
            }
            parser.skipLine();
            parser.skipComment();
        }
    } catch (const std::exception&) {
        return RESULT_BAD_FORM;
    }
    if (file.error() != 0)
        return file.error();
    return Apoints.maxind() == before ? RESULT_NO_DATA : RESULT_OK;
}

// The three fields of a card line as a point; noNumber when none of them holds one.
TCardLine cardPoint(std::string_view Aline, const size_t (&Acolumns)[3], size_t Awidth, TFloat3d& point) {
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        double v = 0.0;
        const std::string_view field = trimView(cardField(Aline, Acolumns[i], Awidth));
        if (!field.empty() && tryStrToFloat(field, v))
            any = true;
        point.ind[i] = v;
    }
    return any ? TCardLine::point : TCardLine::noNumber;
}

} // namespace

TDBFloat3d::TDBFloat3d(int32_t Aautoinc) : TDBAbstract(sizeof(TFloat3d), Aautoinc) {}

void TDBFloat3d::add(const TDBFloat3d& Avertices) {
    checkIncDimension(Avertices.maxind());
    addItems(Avertices.getDataPtr(), Avertices.maxind());
}

void TDBFloat3d::add(const TPointD3Array& Apoints) {
    const int32_t n = Apoints.Size();
    checkIncDimension(n);
    for (int32_t i = 0; i < n; ++i)
        add(Apoints.GetAt(i));
}

bool TDBFloat3d::contains(const TFloat3d& Af3d, double Aeps) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TFloat3d& p = *getItemData(i);
        const double dx = p.x - Af3d.x;
        const double dy = p.y - Af3d.y;
        const double dz = p.z - Af3d.z;
        if (dx * dx < Aeps && dy * dy < Aeps && dz * dz < Aeps)
            return true;
    }
    return false;
}

void TDBFloat3d::pan(const TFloat3d& Adelta) {
    pan(Adelta.x, Adelta.y, Adelta.z);
}

void TDBFloat3d::pan(double Adeltax, double Adeltay, double Adeltaz) {
    for (int32_t i = 1; i <= maxind(); ++i) {
        TFloat3d* p = getItemData(i);
        p->x += Adeltax;
        p->y += Adeltay;
        p->z += Adeltaz;
    }
}

void TDBFloat3d::pan(double Adeltax, double Adeltay) {
    pan(Adeltax, Adeltay, 0.0);
}

bool TDBFloat3d::getMinMax(TFloat3d& gmin, TFloat3d& gmax) const {
    if (!hasData()) {
        gmin.zero();
        gmax.zero();
        return false;
    }
    gmin = gmax = *getItemData(1);
    for (int32_t i = 2; i <= maxind(); ++i) {
        const TFloat3d& p = *getItemData(i);
        for (int k = 0; k < 3; ++k) {
            gmin.ind[k] = std::min(gmin.ind[k], p.ind[k]);
            gmax.ind[k] = std::max(gmax.ind[k], p.ind[k]);
        }
    }
    return true;
}

bool TDBFloat3d::getMinMax(TFloat2d& gmin, TFloat2d& gmax) const {
    TFloat3d min3, max3;
    const bool any = getMinMax(min3, max3);
    gmin = min3.f2d;
    gmax = max3.f2d;
    return any;
}

int32_t TDBFloat3d::load(const std::string& Afilename, bool Axy) {
    const std::string ext = upperCaseText(std::filesystem::path(Afilename).extension().string());
    // The engine reads what it announces first; the registered reader of the extension takes
    // over when it delivers nothing.
    if (patternsHold(upperCaseText(TImportPoints::GetFileExtensions()), ext) &&
        loadPoints(Afilename) == RESULT_OK)
        return RESULT_OK;
    const std::optional<TFormatReader> reader =
        TFormatRegistry::instance().find(Afilename, TFormatKind::heightPoints);
    if (!reader || !reader->acceptsContent(Afilename))
        return RESULT_BAD_FORM;
    return std::get<TPointFileReader>(reader->read)(Afilename, Axy, *this);
}

int32_t TDBFloat3d::loadTXT(const std::string& Afilename, bool Axy) {
    return readPointRows(Afilename, [&](TPointRowReader& Arows, int64_t Aline) {
        TFloat3d p;
        if (!Arows.readRow(3, p))
            return POINT_ROW_SKIPPED;
        if (!isUsableHeight(Afilename, Aline, p.z))
            return RESULT_DAMAGED;
        if (!Axy)
            std::swap(p.x, p.y);
        add(p);
        return RESULT_OK;
    });
}

int32_t TDBFloat3d::loadASC(const std::string& Afilename) {
    return loadCardFile(*this, Afilename, [](std::string_view Aline, TFloat3d& point) {
        static constexpr size_t station[3] = {29, 42, 55};
        static constexpr size_t plain[3] = {14, 26, 38};
        return cardPoint(Aline, Aline.starts_with("HS") ? station : plain, 12, point);
    });
}

int32_t TDBFloat3d::loadPOL(const std::string& Afilename) {
    const char separator = getColumnSeparator();
    return loadCardFile(*this, Afilename, [separator](std::string_view Aline, TFloat3d& point) {
        // Point lines carry their coordinates behind a blank name column; polygon heads,
        // blank lines and lines with column separators are no points.
        if (trimView(Aline).empty() || Aline.find(separator) != std::string_view::npos ||
            !trimView(Aline.substr(0, 16)).empty())
            return TCardLine::other;
        static constexpr size_t columns[3] = {43, 56, 69};
        const TCardLine kind = cardPoint(Aline, columns, 13, point);
        // The easting column is 24 wide in what the polygon list writes: a wide value
        // spills left of the 13 characters read here, and cutting it would drop its sign
        // or leading digits. Such a value is read whole.
        if (kind == TCardLine::point && Aline.size() >= 43 && Aline[41] != ' ') {
            size_t first = 42;
            while (first > 31 && Aline[first - 1] != ' ')
                --first;
            double whole = 0.0;
            if (tryStrToFloat(Aline.substr(first, 55 - first), whole))
                point.x = whole;
        }
        return kind;
    });
}

int32_t TDBFloat3d::loadPoints(const std::string& Afilename) {
    TDBFloat3dImporter importer(Afilename, *this);
    return importer.tryImport();
}

bool TDBFloat3d::writeAsLines(const std::string& Afilename) const {
    TTextOutputFile file(Afilename, DECODING_CODEPAGE, false, false);
    const auto row = [&file](const TFloat3d& Ap) {
        file.write(floatToStr(Ap.x, 8) + "\t" + floatToStr(Ap.y, 8) + "\t" + floatToStr(Ap.z, 8));
        file.writeln();
    };
    for (int32_t i = 1; i < maxind(); i += 2) {
        row(*getItemData(i));
        row(*getItemData(i + 1));
        file.writeln();
    }
    return file.close();
}

void TDBFloat3d::writeToStream(TDataStreamInterface& Astream) const {
    writeToStreamBase(Astream);
    for (int32_t i = 1; i <= maxind(); ++i)
        Astream.writeFloat(*getItemData(i));
}

void TDBFloat3d::loadFromStream(TDataStreamInterface& Astream) {
    const int32_t n = loadFromStreamBase(Astream);
    for (int32_t i = 0; i < n && Astream.error() == 0; ++i) {
        TFloat3d p{};
        Astream.readFloat(p);
        if (Astream.error() == 0)
            addItem(&p);
    }
}

// --- TDBFloat3dImporter ----------------------------------------------------------------------

TDBFloat3dImporter::TDBFloat3dImporter(const std::string& Afilename, TDBFloat3d& Apoints)
    : m_importer(TImportPoints::Factory::Get()), m_points(&Apoints) {
    m_importer->OnHandlePoints_AddHandler(methodOf<&TDBFloat3dImporter::handlePoints>(this));
    const TLocation location(Afilename);
    m_importer->AddFile(&location);
}

TDBFloat3dImporter::~TDBFloat3dImporter() = default;

void TDBFloat3dImporter::handlePoints(const TPointD3Array& Apoints) {
    m_points->add(Apoints);
    m_added = true;
}

int32_t TDBFloat3dImporter::tryImport() {
    m_added = false;
    m_importer->TryParse();
    return m_added ? RESULT_OK : RESULT_BAD_FORM;
}

} // namespace vx
