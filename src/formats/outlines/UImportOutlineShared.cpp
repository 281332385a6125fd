/*
 * Fills a plan or a 3-D outline from text rows, NOI models, DXF polylines, shape files or POL
 * polygons. The importers are written once for both types: those that build points one by one send
 * them through addOutlinePoint, which looks at the real type of the outline, while shape and POL
 * lines are copied whole. Where a source holds several lines, the first usable one is taken, and
 * meeting another only logs a warning and ends the search. Results are 0 or an error code, and
 * points already added are not taken back on failure.
 */
#include "formats/outlines/UImportOutlineShared.h"

#include <exception>
#include <vector>

#include "core/UDataStream.h"
#include "core/UParser.h"
#include "core/UResultCodes.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "engine/binding/polygons.h"
#include "engine/binding/shapes.h"
#include "engine/binding/values.h"
#include "formats/UFormatsLoaders.h"
#include "formats/dxf/UDXFReader.h"
#include "formats/pol/UDBPOL.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutline3d.h"
#include "geometry/UEngineOutlineConversions.h"

namespace vx {

namespace {

// The children of Atag named Aname, in document order.
std::vector<const TXMLTag*> children(const TXMLTag& Atag, std::string_view Aname) {
    // The pointers belong to the tag tree, so they are valid only while the TXMLFile lives.
    std::vector<const TXMLTag*> found;
    for (int32_t i = 0; i < Atag.getChildCount(); ++i)
        if (const TXMLTag* child = Atag.getChildAt(i); child->m_tagid == Aname)
            found.push_back(child);
    return found;
}

} // namespace

void addOutlinePoint(TDBOutlineAbstract& Aoutline, const TFloat3d& Ap) {
    // The real type decides, not the caller: a 3-D outline passed as the abstract type still gets
    // its height, while a plan one receives only the x and y part.
    if (auto* outline3d = dynamic_cast<TDBOutline3dAbstract*>(&Aoutline))
        outline3d->add(Ap, 0);
    else
        Aoutline.add(Ap.f2d, 0);
}

int32_t importOutlineTXT(const std::string& Afilename, bool Axy, int Anumbers, TDBOutlineAbstract& Aoutline) {
    TDataStreamFile file(Afilename, STREAM_MODE_READ, 0);
    if (file.error() != 0)
        return file.error();
    try {
        TParser parser(file, DECODING_CODEPAGE, TEncodingEncoder::getDefaultEncoding());
        // Looks at the next character without consuming it, so the row's line end is still there
        // for the skipping at the end of the loop.
        const auto isLineEnd = [&parser] {
            return parser.sneakChar() == U'\r' || parser.sneakChar() == U'\n';
        };
        while (!parser.atEnd()) {
            parser.skipColumn();
            // A row of nothing but blanks and separators holds no point.
            if (!isLineEnd()) {
                // Zeros to start with: when Anumbers is 2 the third entry is never read and the
                // height stays 0.
                double numbers[3] = {0.0, 0.0, 0.0};
                for (int k = 0; k < Anumbers; ++k) {
                    parser.skipColumn();
                    numbers[k] = parser.getFloat();
                }
                // The row "100.5 200.5 3.0" gives (100.5, 200.5, 3) when Axy is true and (200.5,
                // 100.5, 3) when it is false.
                addOutlinePoint(Aoutline, makeFloat3d(Axy ? numbers[0] : numbers[1],
                                                      Axy ? numbers[1] : numbers[0], numbers[2]));
            }
            // Drops whatever follows the last number, such as "rest" in "1 2 3 rest". The second
            // call takes a whole run of line ends, so CR LF and empty lines need no case of their
            // own.
            parser.skiptoChars("\r\n");
            parser.skipChars("\r\n");
        }
    } catch (const std::exception&) {
        return RESULT_BAD_FORM;
    }
    return file.error();
}

int32_t importOutlineNOI(const std::string& Afilename, TDBOutlineAbstract& Aoutline) {
    TXMLFile xml;
    // A file that cannot be read and one that is not XML share this result; unlike the text
    // import, no file error code is passed on.
    if (!xml.load(Afilename, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()) || xml.getError() != 0 ||
        !xml.hasRoot())
        return RESULT_BAD_FORM;
    const TXMLTag* tag = xml.getRoot();
    for (const char* name :
         {"noi:MODEL_SECTION", "noi:BASIS_LINE3D", "noi:GEOMETRY", "noi:GEO_POLYHEDRON3D"}) {
        // Each name is looked up below the tag found before it, so the order of the list is the
        // nesting in the file. The root's own name is not checked.
        tag = tag->findChild(name);
        if (tag == nullptr)
            return RESULT_BAD_FORM;
    }
    std::vector<TFloat3d> points;
    const TXMLTag* pointList = tag->findChild("noi:GEO_POINT_LIST_3D");
    if (pointList != nullptr)
        for (const TXMLTag* point : children(*pointList, "noi:GEO_POINT"))
            points.push_back(makeFloat3d(point->getParamFloat("x", 0.0), point->getParamFloat("y", 0.0),
                                         point->getParamFloat("z", 0.0)));
    const TXMLTag* edgeList = tag->findChild("noi:GEO_EDGE_LIST");
    // A model without points or edges counts as read, with nothing added.
    if (edgeList == nullptr || pointList == nullptr)
        return 0;
    // Edges that continue one another give each shared point once. An edge end that names
    // no listed point adds nothing.
    const auto append = [&](int32_t Anumber) {
        // Numbers in the file count from 1. The lower limit must be tested first, because 0 less 1
        // would wrap round to a huge index.
        if (Anumber >= 1 && static_cast<size_t>(Anumber) <= points.size())
            addOutlinePoint(Aoutline, points[static_cast<size_t>(Anumber) - 1]);
    };
    // 0 names no point, so a first edge that starts at a listed point always has its start added.
    int32_t previousEnd = 0;
    for (const TXMLTag* edge : children(*edgeList, "noi:GEO_EDGE")) {
        const int32_t e1 = edge->getParamInt("e1", 0);
        const int32_t e2 = edge->getParamInt("e2", 0);
        // Edges 1-2, 2-3, 3-1 give the points 1, 2, 3, 1, which closes the ring. Edges 1-2, 3-4
        // give 1, 2, 3, 4: a break in the chain is bridged, not marked.
        if (e1 != previousEnd)
            append(e1);
        previousEnd = e2;
        // An edge from a point to itself gives that point once, so a lone edge 4-4 yields a single
        // point.
        if (e2 != e1)
            append(e2);
    }
    return 0;
}

int32_t importOutlineDXF(const TDXFReader& Adxf, TDBOutlineAbstract& Aoutline) {
    bool taken = false;
    for (int32_t l = 1; l <= Adxf.maxind(); ++l) {
        const TDXFLayerPolylines& polylines = *Adxf.getItemData(l)->polylines;
        for (int32_t i = 1; i <= polylines.maxind(); ++i) {
            const TDXFLayerPolyline& polyline = *polylines.getItemData(i)->polyline;
            // Asked before the polyline is looked at, so the next one after the taken one, on the
            // same layer or a later one, ends the import with the warning.
            if (taken) {
                logFirstOutlineTaken(Adxf.filename());
                return 0;
            }
            // Empty polylines in front do not use up the one place.
            if (polyline.count() == 0)
                continue;
            taken = true;
            Aoutline.checkIncDimension(polyline.count());
            for (int32_t k = 1; k <= polyline.count(); ++k)
                addOutlinePoint(Aoutline, polyline.getItemData(k)->vertex);
        }
    }
    return 0;
}

int32_t importOutlineSHP(const std::string& Afilename, bool A3d, TDBOutlineAbstract& Aoutline) {
    const TLocation location(Afilename);
    const std::unique_ptr<TShapeFile> file = TShapeFile::Factory::TryGet(&location);
    if (!file)
        return RESULT_NO_DOCUMENT;
    // The class of the outlines that the conversions create; it follows A3d, not the type of
    // Aoutline, so the two have to match.
    const TDBOutlineClass kind = A3d ? TDBOutline3d::classInfo() : TDBOutline2d::classInfo();
    bool taken = false;
    bool more = false;
    // The first geometry is taken whole; the next one met only tells that there are more.
    const auto offer = [&](std::unique_ptr<TDBOutlineAbstract> Aline) {
        if (taken) {
            more = true;
            return;
        }
        taken = true;
        if (Aline) {
            Aoutline.checkIncDimension(Aline->count());
            Aoutline.copyFrom(*Aline);
        }
    };
    const int32_t count = file->GetNumObjects();
    for (int32_t i = 0; i < count && !more; ++i) {
        const std::unique_ptr<TShapeObject> object = file->LoadObject(i);
        const std::unique_ptr<TShapeGeometry> geometry = object ? object->GetShapeGeometry() : nullptr;
        // Objects that do not load or have no geometry are passed over and do not count as lines.
        if (!geometry)
            continue;
        // These four helpers hold references to this round's geometry, so they can be used only
        // within the same pass of the loop.
        const auto lines2d = [&] {
            for (int32_t k = 0; k < geometry->GetNumPolylines2D() && !more; ++k)
                if (const auto line = geometry->GetPolyline2DAt(k))
                    offer(polyline2DToOutline(*line, kind));
        };
        const auto lines3d = [&] {
            for (int32_t k = 0; k < geometry->GetNumPolylines3D() && !more; ++k)
                if (const auto line = geometry->GetPolyline3DAt(k))
                    offer(A3d ? polyline3DToOutline(*line, kind) : polyline3DToOutlineXY(*line, kind));
        };
        const auto areas2d = [&] {
            for (int32_t k = 0; k < geometry->GetNumPolygons2D() && !more; ++k)
                if (const auto polygon = geometry->GetPolygon2DAt(k))
                    offer(polygon2DToOutline(*polygon, kind));
        };
        const auto areas3d = [&] {
            for (int32_t k = 0; k < geometry->GetNumPolygons3D() && !more; ++k)
                if (const auto polygon = geometry->GetPolygon3DAt(k))
                    offer(A3d ? polygon3DToOutline(*polygon, kind) : polygon3DToOutlineXY(*polygon, kind));
        };
        // 3-D outlines take only the spatial kinds; plan ones lines before areas.
        if (A3d) {
            // The order holds within one object only: an area in the first object is taken before
            // a line in the second. Plan kinds are not even offered here, so they cause no warning
            // either.
            lines3d();
            areas3d();
        } else {
            lines2d();
            lines3d();
            areas2d();
            areas3d();
        }
    }
    // Logged once after the search, however many lines the file holds.
    if (more)
        logFirstOutlineTaken(Afilename);
    return 0;
}

int32_t importOutlinePOL(const TDBPOL& Apol, TDBOutlineAbstract& Aoutline) {
    bool taken = false;
    for (int32_t k = 1; k <= Apol.maxind(); ++k) {
        const TDBPolygonAbstract* polygon = Apol.getPolygon(k);
        // Reached only when another polygon follows the taken one, so a file with a single polygon
        // gives no warning.
        if (taken) {
            logFirstOutlineTaken(Apol.filename());
            break;
        }
        // Polygons without points are passed over until one is taken; if none holds points, the
        // outline stays as it was and the result is still 0.
        if (polygon == nullptr || polygon->count() == 0)
            continue;
        taken = true;
        Aoutline.checkIncDimension(polygon->count());
        Aoutline.copyFrom(*polygon);
    }
    return 0;
}

} // namespace vx
