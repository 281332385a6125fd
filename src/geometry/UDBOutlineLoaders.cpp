/*
 * Loads outlines from files, choosing the reader by extension, dimension and kind through the
 * format registry. Requests for one outline end in loadOutlineWith, which creates the outline,
 * runs the reader on it and applies the closed check. Requests for a list run a list reader, which
 * creates an outline for each run of rows or each shape part and hands it to
 * TDBOutlines::addCheckedOrFree, where the load options take effect. Readers report by result
 * code, 0 for success; the list path turns the code into a bool and logs a failure.
 */
#include "geometry/UDBOutlineLoaders.h"

#include <optional>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UParser.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "engine/binding/polygons.h"
#include "engine/binding/shapes.h"
#include "engine/binding/values.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutline3d.h"
#include "geometry/UDBOutlines.h"
#include "geometry/UEngineOutlineConversions.h"
#include "geometry/UPointRowReader.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

namespace {

// Reads rows of coordinates into outlines; an empty row (nothing but blanks, tabs and
// column separators) ends the current outline, whatever the line ends are. AcolumnOf maps
// the numbers read to x, y, z.
template <class ColumnOf>
int32_t loadTextOutlines(const std::string& Afilename, int Adimensions, const TOutlineLoadOptions& Aoptions,
                         TDBOutlines& outlines, bool Aheader, const ColumnOf& AcolumnOf) {
    // A file that cannot be opened returns its own error code before any outline exists, so the
    // list stays as it was.
    TDataStreamFile file(Afilename, STREAM_MODE_READ, 0);
    if (file.error() != 0)
        return file.error();
    // Gathers the rows without a number over the whole file, so that two such rows lead to one
    // warning instead of two.
    TRowsWithoutNumber skipped(Afilename);
    // The class is tried once here, before any row is read; flush creates its later outlines from
    // the same class without testing again.
    std::unique_ptr<TDBOutlineAbstract> outline = newOutline(Aoptions.outlineClass);
    if (!outline)
        return RESULT_BAD_FORM;
    // A second view of the object that outline owns, null for a plan class. It has to be renewed
    // whenever outline is replaced.
    auto* outline3d = dynamic_cast<TDBOutline3dAbstract*>(outline.get());
    // Hands the current outline to the list and starts the next one. Repeated empty rows flush
    // outlines without points, which do not show up in the list, so callers need not test for
    // them.
    const auto flush = [&] {
        outlines.addCheckedOrFree(outline, Aoptions.closed, Aoptions.autoOrientate, Aoptions.autoClose);
        outline = newOutline(Aoptions.outlineClass);
        outline3d = dynamic_cast<TDBOutline3dAbstract*>(outline.get());
    };
    try {
        TParser parser(file, DECODING_CODEPAGE, TEncodingEncoder::getDefaultEncoding());
        TPointRowReader rows(parser, true);
        if (Aheader)
            parser.skipLine();
        while (!parser.atEnd()) {
            parser.skipColumn();
            const char32_t ch = parser.sneakChar();
            if (ch == U'\r' || ch == U'\n') {
                flush();
            } else {
                // Drops the leading point number: "7 1.5 9.0 2.5" goes on as "1.5 9.0 2.5". The
                // digits are dropped unseen, so each row has to carry the number.
                if (Aheader) {
                    parser.skipChars("0123456789");
                    parser.skipColumn();
                }
                TFloat3d read;
                // C4DTXT needs three numbers even for plan outlines, because its y stands third.
                // Plan TXT rows stop at two, so "1 2 99" gives the point 1, 2; a 3-D row "1 2"
                // gets the height 0.
                if (rows.readRow(Adimensions == 2 && !Aheader ? 2 : 3, read)) {
                    const TFloat3d p = AcolumnOf(read);
                    if (outline3d != nullptr)
                        outline3d->add(p, 0);
                    else
                        outline->add(p.f2d, 0);
                } else {
                    skipped.count();
                }
            }
            // Exactly one line end: the next row may be an empty one that ends the outline.
            parser.skiptoChars("\n");
            // A last row without a line end leaves the parser at the end already, with nothing to
            // step over.
            if (!parser.atEnd())
                parser.skipChar();
        }
    } catch (const std::exception&) {
        // Outlines flushed before the exception stay in the list; the one being read is dropped
        // with its pointer.
        return RESULT_BAD_FORM;
    }
    // The last outline usually has no empty row after it, so the end of the file must end it too.
    flush();
    return file.error();
}

// A C4DTXT file holds a list of outlines; asked for a single one the loader refuses.
int32_t refuseSingleC4DTXT(const std::string&, bool, TDBOutlineAbstract&) {
    // A non-zero result makes loadOutlineWith skip its closed check, so the caller gets an empty
    // outline and no warning from there.
    return RESULT_UNSUPPORTED;
}

// The list reader Aload of plan (Adimensions 2) or 3-D outlines.
template <int Adimensions>
TOutlinesFileReader listOf(int32_t (*Aload)(const std::string&, int, const TOutlineLoadOptions&,
                                            TDBOutlines&)) {
    // The registry's list reader type has no dimension parameter, so the template argument
    // supplies it. The function pointer is captured by value because the returned reader outlives
    // this call.
    return [Aload](const std::string& Afilename, const TOutlineLoadOptions& Aoptions, TDBOutlines& outlines) {
        return Aload(Afilename, Adimensions, Aoptions, outlines);
    };
}

} // namespace

// The literal starts with zero bytes, so its length 3 is given explicitly; without it the view
// would end at once and match any start.
bool isShapeFile(std::string_view Ahead) {
    // The file code 9994, big-endian; shape readers take 0x0d as its last byte as well.
    return Ahead.size() >= 4 && Ahead.substr(0, 3) == std::string_view("\0\0\x27", 3) &&
           (Ahead[3] == '\x0a' || Ahead[3] == '\x0d');
}

// The lookup goes by extension and kind, so each format registers once per kind it serves. A
// nullptr in the fourth place means no content check: text rows have no file code to test.
VX_REGISTER_FORMAT(textRows2d,
                   {"text rows", "*.txt", TFormatKind::outlines2d, nullptr, listOf<2>(loadOutlinesTXT)})
VX_REGISTER_FORMAT(textRows3d,
                   {"text rows", "*.txt", TFormatKind::outlines3d, nullptr, listOf<3>(loadOutlinesTXT)})
VX_REGISTER_FORMAT(c4dText2d, {"C4DTXT", "*.c4dtxt", TFormatKind::outline2d, nullptr, refuseSingleC4DTXT})
VX_REGISTER_FORMAT(c4dText3d, {"C4DTXT", "*.c4dtxt", TFormatKind::outline3d, nullptr, refuseSingleC4DTXT})
VX_REGISTER_FORMAT(c4dTexts2d,
                   {"C4DTXT", "*.c4dtxt", TFormatKind::outlines2d, nullptr, listOf<2>(loadOutlinesC4DTXT)})
VX_REGISTER_FORMAT(c4dTexts3d,
                   {"C4DTXT", "*.c4dtxt", TFormatKind::outlines3d, nullptr, listOf<3>(loadOutlinesC4DTXT)})
VX_REGISTER_FORMAT(shapes2d,
                   {"shape", "*.shp", TFormatKind::outlines2d, isShapeFile, listOf<2>(loadOutlinesSHP)})
VX_REGISTER_FORMAT(shapes3d,
                   {"shape", "*.shp", TFormatKind::outlines3d, isShapeFile, listOf<3>(loadOutlinesSHP)})

int32_t loadOutlinesTXT(const std::string& Afilename, int Adimensions, const TOutlineLoadOptions& Aoptions,
                        TDBOutlines& outlines) {
    // With xy false the first two columns change places: the row "100 200" becomes x 200, y 100.
    // The height stays third.
    const bool xy = Aoptions.xy;
    return loadTextOutlines(Afilename, Adimensions, Aoptions, outlines, false,
                            [xy](const TFloat3d& Ar) { return xy ? Ar : makeFloat3d(Ar.y, Ar.x, Ar.z); });
}

int32_t loadOutlinesC4DTXT(const std::string& Afilename, int Adimensions, const TOutlineLoadOptions& Aoptions,
                           TDBOutlines& outlines) {
    // The rows hold x, the height, then y.
    return loadTextOutlines(Afilename, Adimensions, Aoptions, outlines, true,
                            [](const TFloat3d& Ar) { return makeFloat3d(Ar.x, Ar.z, Ar.y); });
}

int32_t loadOutlinesSHP(const std::string& Afilename, int Adimensions, const TOutlineLoadOptions& Aoptions,
                        TDBOutlines& outlines) {
    const TLocation location(Afilename);
    const std::unique_ptr<TShapeFile> file = TShapeFile::Factory::TryGet(&location);
    if (!file)
        return RESULT_NO_DOCUMENT;
    const TDBOutlineClass kind = Aoptions.outlineClass;
    // Shape files carry no open areas: polygons are never closed by the gate here.
    const auto add = [&](std::unique_ptr<TDBOutlineAbstract> Aoutline) {
        // The closed option still applies, so an open polyline is refused when the caller asks for
        // closed outlines.
        outlines.addCheckedOrFree(Aoutline, Aoptions.closed, Aoptions.autoOrientate, false);
    };
    const int32_t count = file->GetNumObjects();
    for (int32_t i = 0; i < count; ++i) {
        // A record that cannot be loaded or has no geometry is passed over, and the remaining
        // records are still read.
        const std::unique_ptr<TShapeObject> object = file->LoadObject(i);
        const std::unique_ptr<TShapeGeometry> geometry = object ? object->GetShapeGeometry() : nullptr;
        if (!geometry)
            continue;
        const auto lines2d = [&] {
            for (int32_t k = 0; k < geometry->GetNumPolylines2D(); ++k)
                if (const auto line = geometry->GetPolyline2DAt(k))
                    add(polyline2DToOutline(*line, kind));
        };
        const auto areas2d = [&] {
            for (int32_t k = 0; k < geometry->GetNumPolygons2D(); ++k)
                if (const auto polygon = geometry->GetPolygon2DAt(k))
                    add(polygon2DToOutline(*polygon, kind));
        };
        // The dimension asked for chooses the conversion, so a plan list also takes spatial lines,
        // through the XY variant.
        const auto lines3d = [&] {
            for (int32_t k = 0; k < geometry->GetNumPolylines3D(); ++k)
                if (const auto line = geometry->GetPolyline3DAt(k))
                    add(Adimensions == 3 ? polyline3DToOutline(*line, kind)
                                         : polyline3DToOutlineXY(*line, kind));
        };
        const auto areas3d = [&] {
            for (int32_t k = 0; k < geometry->GetNumPolygons3D(); ++k)
                if (const auto polygon = geometry->GetPolygon3DAt(k))
                    add(Adimensions == 3 ? polygon3DToOutline(*polygon, kind)
                                         : polygon3DToOutlineXY(*polygon, kind));
        };
        // Plan lists take lines before areas; 3-D lists the plan elements before the
        // spatial ones.
        if (Adimensions == 3) {
            lines2d();
            areas2d();
            lines3d();
            areas3d();
        } else {
            lines2d();
            lines3d();
            areas2d();
            areas3d();
        }
    }
    // A file that opens counts as read even if no record gave an outline.
    return 0;
}

int32_t loadOutlineByExtension(const std::string& Afilename, int Adimensions, bool Axy,
                               TDBOutlineClass AoutlineClass, std::unique_ptr<TDBOutlineAbstract>& outline,
                               bool Aclosed) {
    // Clears what the caller passed in, so that a failed lookup leaves null and not an older
    // outline.
    outline.reset();
    const std::optional<TFormatReader> reader = TFormatRegistry::instance().find(
        Afilename, Adimensions == 3 ? TFormatKind::outline3d : TFormatKind::outline2d);
    if (!reader || !reader->acceptsContent(Afilename))
        return RESULT_BAD_FORM;
    // std::get throws if the entry holds the other reader type, so formats of the kinds outline2d
    // and outline3d must register a TOutlineFileReader.
    return loadOutlineWith(std::get<TOutlineFileReader>(reader->read), Afilename, Axy, AoutlineClass, outline,
                           Aclosed);
}

int32_t loadOutlineWith(const TOutlineFileReader& Aread, const std::string& Afilename, bool Axy,
                        TDBOutlineClass AoutlineClass, std::unique_ptr<TDBOutlineAbstract>& outline,
                        bool Aclosed) {
    // Created before reading, so the caller receives an outline even when the reader fails.
    outline = newOutline(AoutlineClass);
    if (!outline)
        return RESULT_BAD_FORM;
    const int32_t result = Aread(Afilename, Axy, *outline);
    // The closed check runs on success alone; a reader's own error code, such as 21, reaches the
    // caller unchanged.
    if (result == 0 && Aclosed && !outline->isClosed(OUTLINE_EPS)) {
        if (TProcessLogInterface* log = application().processLog)
            log->addWarning(resourceText(TEXT_OUTLINE_NOT_CLOSED));
        return RESULT_UNSUPPORTED;
    }
    return result;
}

bool loadOutlinesByExtension(const std::string& Afilename, int Adimensions,
                             const TOutlineLoadOptions& Aoptions, TDBOutlines& outlines) {
    const std::optional<TFormatReader> reader = TFormatRegistry::instance().find(
        Afilename, Adimensions == 3 ? TFormatKind::outlines3d : TFormatKind::outlines2d);
    // An extension without a reader gives false with no log entry, unlike the failed read below.
    if (!reader || !reader->acceptsContent(Afilename))
        return false;
    const int32_t result = std::get<TOutlinesFileReader>(reader->read)(Afilename, Aoptions, outlines);
    // 30: the file was read, an open outline was left out with its own warning.
    if (result == 0 || result == RESULT_UNSUPPORTED)
        return true;
    if (TProcessLogInterface* log = application().processLog)
        log->addError(resourceText("IDS_app_outlines_unreadable", {Afilename, std::to_string(result)}));
    return false;
}

int32_t TDBOutline2d::load(const std::string& Afilename, bool Axy, TDBOutlineClass AoutlineClass,
                           std::unique_ptr<TDBOutlineAbstract>& outline, bool Aclosed) {
    return loadOutlineByExtension(Afilename, 2, Axy, AoutlineClass, outline, Aclosed);
}

int32_t TDBOutline3d::load(const std::string& Afilename, bool Axy, TDBOutlineClass AoutlineClass,
                           std::unique_ptr<TDBOutlineAbstract>& outline, bool Aclosed) {
    return loadOutlineByExtension(Afilename, 3, Axy, AoutlineClass, outline, Aclosed);
}

bool TDBOutlines::load2d(const std::string& Afilename, bool Axy, bool AautoOrientate, bool AautoClose,
                         TDBOutlineClass AoutlineClass, bool Aclosed) {
    // The braces fill TOutlineLoadOptions by position, and four of its fields are bools: Aclosed
    // must stand before the class, although the parameters have them the other way round.
    return loadOutlinesByExtension(Afilename, 2, {Axy, AautoOrientate, AautoClose, Aclosed, AoutlineClass},
                                   *this);
}

bool TDBOutlines::load3d(const std::string& Afilename, bool AautoOrientate, bool AautoClose,
                         TDBOutlineClass AoutlineClass, bool Aclosed) {
    // 3-D text files are read with x before y.
    return loadOutlinesByExtension(Afilename, 3, {true, AautoOrientate, AautoClose, Aclosed, AoutlineClass},
                                   *this);
}

} // namespace vx
