/*
 * Reads the side file that places a picture on the map and passes the placement to the texture
 * manager or into BIM objects. A factory picks the reader by extension, transformer and mode; the
 * reader's constructor parses the file at once and keeps in m_valid whether the result can be
 * used. World and corner files become an origin with two axes, TAB files a grid of nine points
 * that is sorted into rows and columns and then checked. The transformer is applied only when the
 * reference is asked for, so BIM objects get untransformed coordinates. A file that cannot be
 * parsed yields an invalid reader, not an exception.
 */
#include "pictures/UGeoReferencer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UFileUtils.h"
#include "core/UParser.h"
#include "core/USeparatorGuard.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "engine/bim/UMorvexBIM.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "engine/binding/dgmtex.h"
#include "geodesy/transform/UTransformer.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TGeoReferencerInterface, TObject)
VX_REGISTER_ABSTRACT_CLASS(TGeoReferencerTFW, TGeoReferencerInterface)
VX_REGISTER_ABSTRACT_CLASS(TGeoReferencerTABAbstract, TGeoReferencerInterface)
VX_REGISTER_ABSTRACT_CLASS(TGeoReferencerTAB9, TGeoReferencerTABAbstract)
VX_REGISTER_ABSTRACT_CLASS(TGeoReferencerTAB4, TGeoReferencerTABAbstract)
VX_REGISTER_ABSTRACT_CLASS(TGeoReferencerTABTFW, TGeoReferencerTABAbstract)

namespace {

// The order is the order of preference: where both a .tfw and a .tab lie next to the picture, the
// .tfw is taken.
constexpr const char* GEO_REFERENCE_EXTENSIONS = ".tfw|.taw|.jgw|.sdw|.j2w|.eck|.tab";

// Called inside the try blocks of the readers, so an exception from here or from later parsing
// ends as an invalid reader.
std::unique_ptr<TParser> openText(const std::string& Afilename) {
    return std::make_unique<TParser>(Afilename, DECODING_CODEPAGE, TEncodingEncoder::getDefaultEncoding());
}

// The rest of the line and the line ends after it.
void skipLineEnd(TParser& Aparser) {
    Aparser.skiptoChars("\n");
    Aparser.skipChars("\r\n");
}

// The next number of a world or corner file; false when the input ended before it, so that
// a short file places nothing instead of reading its missing lines as 0.
bool readNumber(TParser& Aparser, double& value) {
    Aparser.skipSpace();
    if (Aparser.atEnd())
        return false;
    value = Aparser.getFloat();
    return true;
}

// The && chain reads the four numbers in file order and stops at the first one missing. The point
// may then be half filled, so callers have to drop it on false.
bool readPoint(TParser& Aparser, TdgmtexImagePoint& point) {
    return readNumber(Aparser, point.left) && readNumber(Aparser, point.top) &&
           readNumber(Aparser, point.xx) && readNumber(Aparser, point.yy);
}

// A number of a TAB file: "." and "," both separate the decimals.
double tabNumber(const std::string& Atext) {
    return strToFloat(trimView(Atext));
}

} // namespace

// --- the interface ------------------------------------------------------------------------

TGeoReferencerInterface::TGeoReferencerInterface(TTransformerInterface* Atransformer, bool AownTransformer)
    : m_transformer(Atransformer), m_ownTransformer(AownTransformer) {}

// A transformer that is not owned has to outlive this object. Copying is deleted in the class,
// since two owners would delete the same transformer twice.
TGeoReferencerInterface::~TGeoReferencerInterface() {
    if (m_ownTransformer)
        delete m_transformer;
}

// Rounding to 8 decimals puts an increment off by at most 0.000000005 per pixel, which adds up to
// 0.00005 units across 10000 pixels.
std::string geoReferenceNumber(double Avalue) {
    // The guard is set up before the separator is changed, so that it spans the whole change.
    const TSeparatorGuard guard;
    setDecimalSeparator('.');
    return floatToStr(Avalue, 8);
}

int32_t writeGeoReferenceText(const std::string& Afilename, const std::string& Atext) {
    int32_t error = 0;
    {
        TDataStreamFile stream(Afilename, STREAM_MODE_CREATE, 0);
        if (stream.error() == 0)
            stream.writeBuffer(static_cast<int32_t>(Atext.size()), Atext.data());
        // The error is read only after closing, so that a failure while closing counts too.
        stream.close();
        error = stream.error();
    }
    // The stream's block has ended by now, so the file is no longer held by this function when it
    // is deleted.
    if (error != 0)
        fileDeleteRetry(Afilename);
    return error;
}

// Writes the values in the order in which TGeoReferencerTFW::readFile takes them back by position:
// the x and y step per column, the x and y step per row, then the centre of the first pixel.
// Changing the order on one side alone would swap axes without an error.
int32_t writeWorldFile(const std::string& Afilename, const TdgmtexTFWdata& Adata) {
    std::string text;
    for (double value : {Adata.xincx, Adata.xincy, Adata.yincx, Adata.yincy, Adata.xpos, Adata.ypos})
        text += geoReferenceNumber(value) + "\n";
    return writeGeoReferenceText(Afilename, text);
}

// For "a.tif" this tries a.tfw, a.TFW, a.taw, a.TAW and so on; a mixed "a.Tfw" is not tried where
// file names are case-sensitive. geofilename is left untouched when nothing is found.
bool TGeoReferencerInterface::getGeoReferenceFile(const std::string& Afilename, std::string& geofilename) {
    std::string_view rest = GEO_REFERENCE_EXTENSIONS;
    while (!rest.empty()) {
        const size_t bar = rest.find('|');
        const std::string extension(rest.substr(0, bar));
        // After the last extension there is no bar left; rest becomes empty and ends the loop.
        rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
        for (const std::string& cased : {extension, upperCaseText(extension)}) {
            const std::string candidate = changeFileExt(Afilename, cased);
            if (fileExists(candidate)) {
                geofilename = candidate;
                return true;
            }
        }
    }
    return false;
}

// Both branches pass true for ownership, so the caller gives up the transformer in any case, even
// when an unknown mode yields null. Amode matters only for TAB files. The returned reader may be
// invalid; nothing is checked here.
std::unique_ptr<TGeoReferencerInterface>
TGeoReferencerInterface::getGeoReferencer(TTransformerInterface* Atransformer, bool /*AownTransformer*/,
                                          const std::string& Afilename, const TdgmtexResolution& Aresolution,
                                          int32_t Amode) {
    if (upperCaseText(getFileExt(Afilename)) == ".TAB")
        return getTABGeoReferencer(Atransformer, true, Afilename, Aresolution, Amode);
    return getTFWGeoReferencer(Atransformer, true, Afilename, Aresolution);
}

std::unique_ptr<TGeoReferencerInterface>
TGeoReferencerInterface::getTFWGeoReferencer(TTransformerInterface* Atransformer, bool AownTransformer,
                                             const std::string& Afilename,
                                             const TdgmtexResolution& Aresolution) {
    // The grid reader needs the picture's size to find the corners, so on this path a width or
    // height of 0 makes it invalid. Without a transformer the frame can be used as it stands.
    if (Atransformer && Atransformer->isCartesianTransform())
        return std::make_unique<TGeoReferencerTABTFW>(Atransformer, AownTransformer, Afilename, false,
                                                      Aresolution);
    return std::make_unique<TGeoReferencerTFW>(Atransformer, AownTransformer, Afilename);
}

std::unique_ptr<TGeoReferencerInterface>
TGeoReferencerInterface::getTABGeoReferencer(TTransformerInterface* Atransformer, bool AownTransformer,
                                             const std::string& Afilename,
                                             const TdgmtexResolution& Aresolution, int32_t Amode) {
    switch (Amode) {
    case 0:
    case 1:
        return std::make_unique<TGeoReferencerTAB9>(Atransformer, AownTransformer, Afilename, Amode == 0,
                                                    Aresolution);
    case 2:
    case 3:
        return std::make_unique<TGeoReferencerTAB4>(Atransformer, AownTransformer, Afilename, Amode == 2,
                                                    Aresolution);
    default:
        // No reader was made that could take over the transformer, so an owned one has to be
        // deleted here or it would leak.
        if (AownTransformer)
            delete Atransformer;
        return nullptr;
    }
}

// --- world and corner files ---------------------------------------------------------------

TGeoReferencerTFW::TGeoReferencerTFW(TTransformerInterface* Atransformer, bool AownTransformer,
                                     const std::string& Afilename)
    : TGeoReferencerInterface(Atransformer, AownTransformer), m_filename(Afilename) {
    // Reading never throws out of the constructor; valid() tells whether the frame may be used.
    readFile();
}

// Every early return leaves m_valid at the false set first. m_tfwdata may hold rejected values
// even so, so valid() has to be asked before tfwdata() is used.
void TGeoReferencerTFW::readFile() {
    m_valid = false;
    const std::string extension = upperCaseText(getFileExt(m_filename));
    if (extension == ".TAB")
        return;
    try {
        auto parser = openText(m_filename);
        if (extension == ".ECK") {
            // Top-left, top-right, bottom-right, bottom-left.
            std::array<TdgmtexImagePoint, 4> corners;
            // The file goes round the picture, while init takes the corners row by row. That is
            // why corners[3], the bottom-left one, is passed before corners[2].
            for (TdgmtexImagePoint& corner : corners) {
                if (!readPoint(*parser, corner))
                    return;
                skipLineEnd(*parser);
            }
            m_valid = m_tfwdata.init(corners[0], corners[1], corners[3], corners[2]);
            return;
        }
        double values[6];
        for (double& value : values) {
            if (!readNumber(*parser, value))
                return;
            skipLineEnd(*parser);
        }
        // Filled by position, in the same order as writeWorldFile writes.
        m_tfwdata = TdgmtexTFWdata{values[0], values[1], values[2], values[3], values[4], values[5]};
        m_valid = m_tfwdata.isValid();
    } catch (...) {
        m_valid = false;
    }
}

// Transforms the origin and the end of each one-pixel step, then takes the differences as the new
// steps. If an origin at x = 100 and a step end at 100.5 come out as 1100 and 1100.5, the step
// stays 0.5. Only the surroundings of the first pixel are looked at, so a transformation that
// bends the picture would not be followed; getTFWGeoReferencer sends such cases through the grid.
// On false the output is unchanged.
bool TGeoReferencerTFW::getReference(TdgmtexTFWdata& transformedTFWData) const {
    if (!m_valid)
        return false;
    if (!m_transformer) {
        transformedTFWData = m_tfwdata;
        return true;
    }
    const TdgmtexTFWdata& d = m_tfwdata;
    TFloat2d p0, p1, p2;
    if (!m_transformer->transformxyxy(d.xpos, d.ypos, p0) ||
        !m_transformer->transformxyxy(d.xpos + d.xincx, d.ypos + d.xincy, p1) ||
        !m_transformer->transformxyxy(d.xpos + d.yincx, d.ypos + d.yincy, p2))
        return false;
    const TdgmtexTFWdata transformed{p1.x - p0.x, p1.y - p0.y, p2.x - p0.x, p2.y - p0.y, p0.x, p0.y};
    // A sound frame can still collapse or become non-finite in the transformation, so the result
    // is checked again.
    if (!transformed.isValid())
        return false;
    transformedTFWData = transformed;
    return true;
}

bool TGeoReferencerTFW::reference(int32_t AdgmtexId) {
    TdgmtexTFWdata data;
    // The frame is handed over as an address in an integer, and it is a local that ends with this
    // method. A result of 0 counts as success.
    return getReference(data) && TDGMTexManager::SetTFWData(AdgmtexId, reinterpret_cast<int64_t>(&data)) == 0;
}

namespace {

// A new object with the base family (no name) and the source family of the file.
std::unique_ptr<TBIMObject> newSourceObject(TBIMStorage& Astorage, const std::string& Afilename) {
    auto object = Astorage.CreateObject();
    if (!object)
        return nullptr;
    object->AddFamily_BASE("", "");
    bimAddSourceFamily(*object);
    bimSetSourceAttributes(*object, Afilename);
    return object;
}

} // namespace

// Stores the frame as it was read, without the transformer, unlike reference().
std::unique_ptr<TBIMObject> TGeoReferencerTFW::writeToBIM(TBIMStorage& Astorage) {
    if (!m_valid)
        return nullptr;
    auto object = newSourceObject(Astorage, m_filename);
    if (!object)
        return nullptr;
    object->AddFamily(TBIM_FAMILY_GEOREFERENCETFW);
    object->SetFloat64(TBIM_ATTRIBUTE_GEOREFERENCETFW_X, m_tfwdata.xpos);
    object->SetFloat64(TBIM_ATTRIBUTE_GEOREFERENCETFW_Y, m_tfwdata.ypos);
    object->SetFloat64(TBIM_ATTRIBUTE_GEOREFERENCETFW_IXX, m_tfwdata.xincx);
    object->SetFloat64(TBIM_ATTRIBUTE_GEOREFERENCETFW_IXY, m_tfwdata.xincy);
    object->SetFloat64(TBIM_ATTRIBUTE_GEOREFERENCETFW_IYX, m_tfwdata.yincx);
    object->SetFloat64(TBIM_ATTRIBUTE_GEOREFERENCETFW_IYY, m_tfwdata.yincy);
    return object;
}

// --- TAB grids ----------------------------------------------------------------------------

TGeoReferencerTABAbstract::TGeoReferencerTABAbstract(TTransformerInterface* Atransformer,
                                                     bool AownTransformer, const std::string& Afilename,
                                                     bool Ageographic, const TdgmtexResolution& Aresolution)
    : TGeoReferencerInterface(Atransformer, AownTransformer), m_filename(Afilename),
      m_geographic(Ageographic), m_resolution(Aresolution), m_tabdata(9) {}

// Places points by rank, not by distance, so slightly uneven picks still fall into columns. With
// nine points the three smallest x become column -1, the three largest of the rest +1, and the
// remaining three keep 0. Because 0 also means not yet placed, the points have to arrive with row
// and col at 0. On equal values the first in the array wins.
void TGeoReferencerTABAbstract::classifyVertices(TGeoReferencerTABInputVertexArray& points) {
    if (points.size() != 4 && points.size() != 9)
        return;
    const int n = points.size() == 4 ? 2 : 3;
    // n times the first unplaced point with the smallest (Asign -1) or largest (+1) value.
    auto place = [&](int32_t TGeoReferencerTABInputVertex::*Aplace, double TdgmtexPoint::*Aaxis,
                     int32_t Asign) {
        for (int round = 0; round < n; ++round) {
            TGeoReferencerTABInputVertex* best = nullptr;
            for (TGeoReferencerTABInputVertex& point : points)
                if (point.*Aplace == 0 && (!best || (Asign < 0 ? point.source.*Aaxis < best->source.*Aaxis
                                                               : point.source.*Aaxis > best->source.*Aaxis)))
                    best = &point;
            // best is set as long as the points came in unplaced: two rounds of n take 4 of 4 or 6
            // of 9 points.
            best->*Aplace = Asign;
        }
    };
    place(&TGeoReferencerTABInputVertex::col, &TdgmtexPoint::x, -1);
    place(&TGeoReferencerTABInputVertex::col, &TdgmtexPoint::x, +1);
    // Image y grows downwards, so the smallest values form the top row, -1.
    place(&TGeoReferencerTABInputVertex::row, &TdgmtexPoint::y, -1);
    place(&TGeoReferencerTABInputVertex::row, &TdgmtexPoint::y, +1);
}

// The fallback 0 looks the same as a hit at index 0. Callers therefore make sure first that the
// place is taken, by the counts in checkGrid or in TGeoReferencerTAB4::readPoints.
int32_t TGeoReferencerTABAbstract::findVertex(const TGeoReferencerTABInputVertexArray& Apoints, int32_t Arow,
                                              int32_t Acol) {
    for (size_t i = 0; i < Apoints.size(); ++i)
        if (Apoints[i].row == Arow && Apoints[i].col == Acol)
            return static_cast<int32_t>(i);
    return 0;
}

bool TGeoReferencerTABAbstract::readTABPoints(size_t Acount,
                                              TGeoReferencerTABInputVertexArray& points) const {
    auto parser = openText(m_filename);
    // The header, up to the line that declares a raster.
    for (;;) {
        if (parser->atEnd())
            return false;
        parser->skipSpace();
        // The whole line has to match after its leading blanks, and it is compared before
        // skipLineEnd moves past it.
        const bool raster = parser->getToChars("\r\n") == "Type \"RASTER\"";
        skipLineEnd(*parser);
        if (raster)
            break;
    }
    // "(x, y) (column, row) label" per point; a point cut short runs into the end, which
    // throws.
    points.assign(Acount, TGeoReferencerTABInputVertex{});
    // The first pair is the world position and the second the image position. "(500000, 5400000)
    // (0, 100) Label" gives destination 500000, 5400000 and source 0, 100. Each skipChar steps
    // over the delimiter at which the previous call stopped, so the calls have to stay in this
    // order.
    for (TGeoReferencerTABInputVertex& point : points) {
        parser->skiptoChars("(");
        parser->skipChar();
        point.destination.x = tabNumber(parser->getToChars(","));
        parser->skipChar();
        point.destination.y = tabNumber(parser->getToChars(")"));
        parser->skipChar();
        parser->skiptoChars("(");
        parser->skipChar();
        point.source.x = tabNumber(parser->getToChars(","));
        parser->skipChar();
        point.source.y = tabNumber(parser->getToChars(")"));
        parser->skipChar();
        // Drops the label and moves on to the next point's line.
        skipLineEnd(*parser);
    }
    return true;
}

// Has to run after classifyVertices, which keeps row and col within -1 to 1 and so the index
// within 0 to 8: row 0, column 1 is 3 * 1 + 2 = 5. With nine points in nine places, a place held
// twice means another is empty.
bool TGeoReferencerTABAbstract::checkGrid() const {
    int32_t held[9] = {};
    double maxu = 0.0, maxv = 0.0;
    for (const TGeoReferencerTABInputVertex& point : m_tabdata) {
        ++held[3 * (point.row + 1) + (point.col + 1)];
        maxu = std::max(maxu, point.source.x);
        maxv = std::max(maxv, point.source.y);
    }
    if (std::any_of(std::begin(held), std::end(held), [](int32_t Acount) { return Acount != 1; }))
        return false;
    // getReference divides by these two maxima, so neither may be 0.
    if (!(maxu > 0.0) || !(maxv > 0.0))
        return false;
    // The world corners must span an area.
    auto at = [&](int32_t Arow, int32_t Acol) {
        return m_tabdata[findVertex(m_tabdata, Arow, Acol)].destination;
    };
    // Three corners give the two axes of a frame, and its isValid does the area test. The counts
    // above guarantee that findVertex really finds them.
    const TdgmtexPoint tl = at(-1, -1), tr = at(-1, 1), bl = at(1, -1);
    return TdgmtexTFWdata{tr.x - tl.x, tr.y - tl.y, bl.x - tl.x, bl.y - tl.y, tl.x, tl.y}.isValid();
}

// Scales the image positions by the largest x and y among the points, so the farthest control
// points become 1: with a maximum of 1000, x = 500 becomes 0.5. Grids made from a world file
// already hold fractions with a maximum of 1 and stay as they are.
bool TGeoReferencerTABAbstract::getReference(TdgmtexPoint (&grid)[18]) const {
    if (!m_valid)
        return false;
    double maxu = 0.0, maxv = 0.0;
    for (const TGeoReferencerTABInputVertex& point : m_tabdata) {
        maxu = std::max(maxu, point.source.x);
        maxv = std::max(maxv, point.source.y);
    }
    bool transformed = true;
    for (int32_t k = 0; k < 9; ++k) {
        // k runs row by row: k = 5 is row 5 / 3 - 1 = 0 and column 5 % 3 - 1 = 1, the middle of
        // the right edge. The points are looked up by place because their order in the file is
        // free.
        const TGeoReferencerTABInputVertex& point = m_tabdata[findVertex(m_tabdata, k / 3 - 1, k % 3 - 1)];
        grid[k] = TdgmtexPoint{point.source.x / maxu, point.source.y / maxv};
        grid[9 + k] = point.destination;
        if (!m_transformer)
            continue;
        TFloat2d target;
        // Geographic points go in with y before x, the other kind with x first.
        const bool done =
            m_geographic ? m_transformer->transformblxy(point.destination.y, point.destination.x, target)
                         : m_transformer->transformxyxy(point.destination.x, point.destination.y, target);
        // A point that fails keeps its untransformed position and the loop goes on. The grid is
        // then mixed, so it must not be used when the result is false.
        if (done)
            grid[9 + k] = TdgmtexPoint{target.x, target.y};
        transformed = transformed && done;
    }
    return transformed;
}

bool TGeoReferencerTABAbstract::reference(int32_t AdgmtexId) {
    TdgmtexPoint grid[18];
    return getReference(grid) && TDGMTexManager::SetGridData(AdgmtexId, reinterpret_cast<int64_t>(grid)) == 0;
}

// Stores image positions and targets before scaling and transformation. Row and column are not
// stored; classifyVertices can work them out again from the image positions.
std::unique_ptr<TBIMObject> TGeoReferencerTABAbstract::writeToBIM(TBIMStorage& Astorage) {
    if (!m_valid)
        return nullptr;
    auto object = newSourceObject(Astorage, m_filename);
    if (!object)
        return nullptr;
    object->AddFamily(TBIM_FAMILY_GEOREFERENCETAB);
    object->SetOrRemoveIfDefault_Bool(TBIM_ATTRIBUTE_GEOREFERENCETAB_GEOGRAPHISCH, m_geographic);
    object->SetOrReset_Table(TBIM_ATTRIBUTE_GEOREFERENCETAB_POINTS,
                             TBIM_ATTRIBUTE_GEOREFERENCETAB_POINT_GEOREFERENCETAB);
    for (const TGeoReferencerTABInputVertex& point : m_tabdata) {
        auto pointObject = Astorage.CreateObject();
        // A point that cannot be created is left out, and the object is still returned with the
        // others.
        if (!pointObject)
            continue;
        pointObject->AddFamily(TBIM_FAMILY_GEOREFERENCETAB_POINT);
        // The points hang on the object through this reference back to it, which is the attribute
        // the table above is set up with.
        pointObject->SetReference(TBIM_ATTRIBUTE_GEOREFERENCETAB_POINT_GEOREFERENCETAB, object.get());
        pointObject->SetFloat64(TBIM_ATTRIBUTE_GEOREFERENCETAB_POINT_SOURCE_X, point.source.x);
        pointObject->SetFloat64(TBIM_ATTRIBUTE_GEOREFERENCETAB_POINT_SOURCE_Y, point.source.y);
        pointObject->SetFloat64(TBIM_ATTRIBUTE_GEOREFERENCETAB_POINT_TARGET_X, point.destination.x);
        pointObject->SetFloat64(TBIM_ATTRIBUTE_GEOREFERENCETAB_POINT_TARGET_Y, point.destination.y);
    }
    return object;
}

TGeoReferencerTAB9::TGeoReferencerTAB9(TTransformerInterface* Atransformer, bool AownTransformer,
                                       const std::string& Afilename, bool Ageographic,
                                       const TdgmtexResolution& Aresolution)
    : TGeoReferencerTABAbstract(Atransformer, AownTransformer, Afilename, Ageographic, Aresolution) {
    // Called here and not in the base constructor, where the virtual call would not yet reach this
    // class and would hit the pure virtual readPoints.
    readPoints();
}

void TGeoReferencerTAB9::readPoints() {
    m_valid = false;
    try {
        // readTABPoints fills the array with fresh points first, so row and col are 0 as
        // classifyVertices needs.
        if (!readTABPoints(9, m_tabdata))
            return;
        classifyVertices(m_tabdata);
        m_valid = checkGrid();
    } catch (...) {
        m_valid = false;
    }
}

TGeoReferencerTAB4::TGeoReferencerTAB4(TTransformerInterface* Atransformer, bool AownTransformer,
                                       const std::string& Afilename, bool Ageographic,
                                       const TdgmtexResolution& Aresolution)
    : TGeoReferencerTABAbstract(Atransformer, AownTransformer, Afilename, Ageographic, Aresolution) {
    readPoints();
}

void TGeoReferencerTAB4::readPoints() {
    m_valid = false;
    try {
        TGeoReferencerTABInputVertexArray corners;
        if (!readTABPoints(4, corners))
            return;
        // Four points can still be badly arranged: (0, 0), (1, 1), (2, 2), (3, 3) put two points
        // at the top left and two at the bottom right. The count below refuses that before
        // findVertex could answer with its fallback.
        classifyVertices(corners);
        // Each corner place once; the grid's other places lie halfway between.
        for (int32_t row : {-1, 1})
            for (int32_t col : {-1, 1})
                if (std::count_if(corners.begin(), corners.end(),
                                  [&](const TGeoReferencerTABInputVertex& Ap) {
                                      return Ap.row == row && Ap.col == col;
                                  }) != 1)
                    return;
        m_tabdata.assign(9, TGeoReferencerTABInputVertex{});
        // Corners of a 3 x 3 grid counted row by row: 6 is row 1, column -1, the bottom left. Only
        // the positions are copied; row and col stay 0 for the second classifyVertices, which
        // would take other values as already placed.
        for (int32_t k : {0, 2, 6, 8}) {
            const TGeoReferencerTABInputVertex& corner = corners[findVertex(corners, k / 3 - 1, k % 3 - 1)];
            m_tabdata[k].source = corner.source;
            m_tabdata[k].destination = corner.destination;
        }
        // Sets point Ak halfway between Aa and Ab, in the image and in the world alike.
        auto middle = [&](int32_t Ak, int32_t Aa, int32_t Ab) {
            const TGeoReferencerTABInputVertex &a = m_tabdata[Aa], &b = m_tabdata[Ab];
            m_tabdata[Ak].source = {0.5 * (a.source.x + b.source.x), 0.5 * (a.source.y + b.source.y)};
            m_tabdata[Ak].destination = {0.5 * (a.destination.x + b.destination.x),
                                         0.5 * (a.destination.y + b.destination.y)};
        };
        middle(1, 0, 2);
        middle(7, 6, 8);
        middle(3, 0, 6);
        middle(5, 2, 8);
        // Needs points 3 and 5 from the two lines before; the centre becomes the mean of the four
        // corners.
        middle(4, 3, 5);
        // Ranks all nine points afresh, which strongly skewed corners do not survive. With left
        // corners at x = 0 and 60 and both right ones at 100, the top middle at 50 ranks before
        // the bottom left at 60, the top-left place is held twice, and checkGrid refuses the grid.
        classifyVertices(m_tabdata);
        m_valid = checkGrid();
    } catch (...) {
        m_valid = false;
    }
}

TGeoReferencerTABTFW::TGeoReferencerTABTFW(TTransformerInterface* Atransformer, bool AownTransformer,
                                           const std::string& Afilename, bool Ageographic,
                                           const TdgmtexResolution& Aresolution)
    : TGeoReferencerTABAbstract(Atransformer, AownTransformer, Afilename, Ageographic, Aresolution) {
    readPoints();
}

void TGeoReferencerTABTFW::readPoints() {
    m_valid = false;
    // The inner reader gets the transformer without ownership, as this object may own it already;
    // two owners would delete it twice. Only its untransformed frame is used here, and
    // getReference of the base class transforms the nine points.
    m_tfw = std::make_unique<TGeoReferencerTFW>(m_transformer, false, m_filename);
    if (!m_tfw->valid() || m_resolution.width <= 0 || m_resolution.height <= 0)
        return;
    const TdgmtexTFWdata& d = m_tfw->tfwdata();
    // The outer corner of the first pixel, whose centre the world file names.
    const double a = d.xpos - (d.xincx + d.yincx) * 0.5;
    // Half a step back along both axes: ypos 199.5 with yincy -1 and no slant gives 200.
    const double b = d.ypos - (d.xincy + d.yincy) * 0.5;
    const double width = m_resolution.width, height = m_resolution.height;
    // v is the outer loop, so the points fill row by row from the top left. At u = 1 the full
    // width counts: 10 pixels of 1 unit from a = 100 reach 110. Row and column start at 0 and are
    // set by classifyVertices.
    size_t i = 0;
    for (double v : {0.0, 0.5, 1.0})
        for (double u : {0.0, 0.5, 1.0})
            m_tabdata[i++] =
                TGeoReferencerTABInputVertex{0, 0, TdgmtexPoint{u, v},
                                             TdgmtexPoint{a + u * width * d.xincx + v * height * d.yincx,
                                                          b + u * width * d.xincy + v * height * d.yincy}};
    classifyVertices(m_tabdata);
    m_valid = checkGrid();
}

// m_valid also asks for a usable picture size, so a readable world file without one gives null
// here. It also ensures that m_tfw exists.
std::unique_ptr<TBIMObject> TGeoReferencerTABTFW::writeToBIM(TBIMStorage& Astorage) {
    // The file is a world file: it is described as one.
    return m_valid ? m_tfw->writeToBIM(Astorage) : nullptr;
}

} // namespace vx
