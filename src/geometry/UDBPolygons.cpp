/*
 * Holds polygons together with the point store their vertex ids refer to, so that polygons can
 * share vertices. The collection owns the store and lends it to the polygons it creates; that is
 * why polygons are released before points, and why deleting a polygon also deletes the points no
 * other polygon uses. A plan box grows as polygons are added and travels in the stream behind the
 * outlines and the points. Export to POL collects the text lines first and writes them only when
 * the coordinates fit their columns. The auto-id variant numbers polygons itself as they are
 * added.
 */
#include "geometry/UDBPolygons.h"

#include <unordered_set>

#include "core/UDataStream.h"
#include "core/UProcessLogInterface.h"
#include "core/UTextOutput.h"
#include "core/UXMLTag.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TDBPolygons, TDBSortOutlines)
VX_REGISTER_ABSTRACT_CLASS(TDBPolygonsAutoId, TDBPolygons)

TDBPolygons::TDBPolygons(std::unique_ptr<TDBSortPointsAbstract> Apoints, bool AignoreIds)
    : TDBSortOutlines(true, OUTLINE_AUTOINC), m_points(std::move(Apoints)) {
    // When ids are ignored, several polygons may carry the same id; otherwise a second one with a
    // present id is refused.
    setAllowdouble(AignoreIds);
}

// Members of this class are destroyed before the base part, so without the explicit reset the
// store would be gone while the base still held polygons pointing to it.
TDBPolygons::~TDBPolygons() {
    // The polygons refer to the store: they go first.
    TDBSortOutlines::reset();
}

void TDBPolygons::reset() {
    TDBSortOutlines::reset();
    if (m_points)
        m_points->reset();
    m_min.zero();
    m_max.zero();
}

void TDBPolygons::clear() {
    TDBSortOutlines::clear();
    if (m_points)
        m_points->clear();
    m_min.zero();
    m_max.zero();
}

bool TDBPolygons::hasPolygonData() const {
    return hasData() && m_points && m_points->hasData();
}

// With one polygon on ids 1, 2, 3 and another on 3, 4, deleting the first removes points 1 and 2
// and keeps 3. An index out of range does nothing.
void TDBPolygons::deleteItem(int32_t Aind) {
    if (!checkIndex(Aind))
        return;
    const TDBPolygonAbstract* polygon = getPolygon(Aind);
    if (polygon != nullptr && m_points) {
        // The ids only this polygon uses: its own, less those any other polygon holds. One
        // walk over the other polygons, whatever the number of ids.
        std::unordered_set<int32_t> own;
        // Collected in a set, so an id that the polygon uses at several vertices is deleted once;
        // ids the store does not hold are left out.
        for (int32_t i = 1; i <= polygon->count(); ++i) {
            const int32_t id = polygon->getItemData(i);
            if (m_points->contains(id))
                own.insert(id);
        }
        // Ends early once no id is left that only this polygon could be using.
        for (int32_t k = 1; k <= maxind() && !own.empty(); ++k) {
            if (k == Aind)
                continue;
            const TDBPolygonAbstract* other = getPolygon(k);
            if (other == nullptr)
                continue;
            for (int32_t i = 1; i <= other->count(); ++i)
                own.erase(other->getItemData(i));
        }
        for (const int32_t id : own)
            m_points->deleteKey(id);
    }
    // Comes last, because the ids above are read from the polygon itself.
    TDBSortOutlines::deleteItem(Aind);
}

// The new polygon borrows the store (false = not its owner), so it must not be used after this
// collection is gone. An unknown class name gives null.
std::unique_ptr<TDBOutlineAbstract> TDBPolygons::createOutline(const std::string& AclassName) {
    if (AclassName == "TDBPolygon2d")
        return std::make_unique<TDBPolygon2d>(m_points.get(), false);
    if (AclassName == "TDBPolygon3d")
        return std::make_unique<TDBPolygon3d>(m_points.get(), false);
    return nullptr;
}

int32_t TDBPolygons::add(TDBPolygonAbstract* Apolygon) {
    TFloat2d pmin, pmax;
    // Done before the insert, because hasData() tells whether this is the first polygon. Its box
    // is taken as it is: merged with the zeroed one, a polygon from 10 to 20 would give 0 to 20. A
    // polygon without a box leaves the old one unchanged.
    if (Apolygon->getMinMax(pmin, pmax)) {
        if (!hasData()) {
            m_min = pmin;
            m_max = pmax;
        } else {
            m_min.init(std::min(m_min.x, pmin.x), std::min(m_min.y, pmin.y));
            m_max.init(std::max(m_max.x, pmax.x), std::max(m_max.y, pmax.y));
        }
    }
    return insertOutline(Apolygon);
}

TDBPolygonAbstract* TDBPolygons::getPolygon(int32_t Aind) const {
    // Null also for an outline that is not a polygon, so loops over the indices have to test the
    // result.
    return dynamic_cast<TDBPolygonAbstract*>(getOutline(Aind));
}

TDBPolygonAbstract* TDBPolygons::getPolygonId(int32_t Aid) const {
    return dynamic_cast<TDBPolygonAbstract*>(getOutlineId(Aid));
}

int32_t TDBPolygons::getIndex(const TDBPolygonAbstract* Apolygon) const {
    // Looked up by id, not by address; 0 means not found, as indices start at 1.
    const int32_t ind = Apolygon != nullptr ? searchIndex(Apolygon->id()) : 0;
    return checkIndex(ind) ? ind : 0;
}

// Counts vertices, not polygons: an id used twice in one polygon and once in another gives 3.
int32_t TDBPolygons::getReferenceCount(int32_t Aid) const {
    int32_t n = 0;
    for (int32_t k = 1; k <= maxind(); ++k)
        if (const TDBPolygonAbstract* polygon = getPolygon(k))
            n += polygon->getReferenceCount(Aid);
    return n;
}

bool TDBPolygons::checkPoint(const TFloat2d& Avertex) const {
    for (int32_t k = 1; k <= maxind(); ++k)
        if (getOutline(k)->checkPoint(Avertex))
            return true;
    return false;
}

void TDBPolygons::writeToStream(TDataStreamInterface& Astream) const {
    TDBSortOutlines::writeToStream(Astream);
    // The order of outlines, points and box is the one loadFromStream expects. A store must be
    // present here, while reset and clear also work without one.
    m_points->writeToStream(Astream);
    Astream.writeFloat(m_min);
    Astream.writeFloat(m_max);
}

void TDBPolygons::loadFromStream(TDataStreamInterface& Astream) {
    TDBSortOutlines::loadFromStream(Astream);
    if (Astream.error() != 0)
        return;
    m_points->loadFromStream(Astream);
    if (Astream.error() != 0)
        return;
    // Both corners go through locals, so a stream that ends between them does not leave a box of
    // one new and one old corner.
    TFloat2d mmin = m_min, mmax = m_max;
    Astream.readFloat(mmin);
    Astream.readFloat(mmax);
    if (Astream.error() == 0) {
        m_min = mmin;
        m_max = mmax;
    }
}

bool TDBPolygons::formatPOL(const TDBPolygonAbstract& Apolygon, const TFloat3d& Azero,
                            std::vector<std::string>& Alines) const {
    // A block is the line "0,0", the point lines and an empty line. The length kept here lets a
    // failure remove only what this call appended: with 10 lines already there, the list goes back
    // to 10.
    const size_t start = Alines.size();
    Alines.emplace_back("0,0");
    bool fits = true;
    if (const auto* polygon3d = dynamic_cast<const TDBPolygon3d*>(&Apolygon))
        fits = polygon3d->formatPOL(Azero, Alines);
    else if (const auto* polygon2d = dynamic_cast<const TDBPolygon2d*>(&Apolygon))
        fits = polygon2d->formatPOL(Azero.f2d, Alines);
    if (!fits) {
        Alines.resize(start);
        return false;
    }
    Alines.emplace_back();
    return true;
}

bool TDBPolygons::formatPOL(const TFloat3d& Azero, std::vector<std::string>& Alines) const {
    // One polygon that does not fit also drops the blocks of those before it, so the caller gets
    // the whole export or nothing new.
    const size_t start = Alines.size();
    for (int32_t k = 1; k <= maxind(); ++k) {
        const TDBPolygonAbstract* polygon = getPolygon(k);
        if (polygon != nullptr && !formatPOL(*polygon, Azero, Alines)) {
            Alines.resize(start);
            return false;
        }
    }
    return true;
}

namespace {

void writeAll(TTextOutput& Atopf, const std::vector<std::string>& Alines) {
    for (const std::string& line : Alines)
        Atopf.writeln(line);
}

} // namespace

bool TDBPolygons::writePOL(TTextOutput& Atopf, const TDBPolygonAbstract& Apolygon,
                           const TFloat3d& Azero) const {
    std::vector<std::string> lines;
    // Formatting into a list first keeps half a polygon out of the output.
    if (!formatPOL(Apolygon, Azero, lines))
        return false;
    writeAll(Atopf, lines);
    return true;
}

bool TDBPolygons::writePOL(TTextOutput& Atopf, const TFloat3d& Azero) const {
    std::vector<std::string> lines;
    if (!formatPOL(Azero, lines))
        return false;
    writeAll(Atopf, lines);
    return true;
}

bool TDBPolygons::writePOL(const std::string& Afilename, const std::string& Aappname, const TFloat3d& Azero,
                           TProcessLogInterface* Alog, const TDateTextFunc& AdateText) const {
    std::vector<std::string> blocks;
    // Comes before the file is created, so a coordinate that does not fit leaves no partly written
    // file.
    if (!formatPOL(Azero, blocks)) {
        if (Alog != nullptr)
            Alog->addError("POL file not written, a coordinate does not fit its column: " + Afilename);
        return false;
    }
    return writePOLFile(Afilename, Aappname, blocks, Alog, AdateText);
}

bool writePOLFile(const std::string& Afilename, const std::string& Aappname,
                  const std::vector<std::string>& Ablocks, TProcessLogInterface* Alog,
                  const TDateTextFunc& AdateText) {
    // An empty function falls back to today's date; a caller that passes one decides the date text
    // in the header.
    const std::string date = AdateText ? AdateText() : TXMLTag::todayText();
    // The two hex escapes are the UTF-8 bytes of ü. A hex escape runs on over any hex digits that
    // follow, and it ends here because g is not one; before a letter such as e the literal would
    // have to be split.
    const std::vector<std::string> header{
        "DATEIHEADER-ANFANG",
        "  VERSION \"4\"",
        "  DATEIBEZEICHNUNG \"Polygonz\xC3\xBCge aus " + Aappname + " vom " + date + "\" ",
        "DATEIHEADER-ENDE",
    };
    std::unique_ptr<TTextOutputFile> file = TTextOutputFile::createVersion(Afilename, 0);
    writeAll(*file, header);
    writeAll(*file, Ablocks);
    // Success is judged by the flush, after the lines are handed over. The log may be null, and
    // then only the result reports the failure.
    if (file->flush())
        return true;
    if (Alog != nullptr)
        Alog->addError("POL file could not be written: " + Afilename);
    return false;
}

// --- TDBPolygonsAutoId -------------------------------------------------------------------------

TDBPolygonsAutoId::TDBPolygonsAutoId(std::unique_ptr<TDBSortPointsAbstract> Apoints)
    : TDBPolygons(std::move(Apoints), false) {}

// With no polygons left, numbering can start at 1 again without meeting an old id. The same holds
// for clear.
void TDBPolygonsAutoId::reset() {
    TDBPolygons::reset();
    m_lastid = 0;
}

void TDBPolygonsAutoId::clear() {
    TDBPolygons::clear();
    m_lastid = 0;
}

int32_t TDBPolygonsAutoId::add(TDBPolygonAbstract* Apolygon) {
    ++m_lastid;
    // Replaces whatever id the polygon had, and comes before the insert because the collection is
    // ordered by id.
    Apolygon->setId(m_lastid);
    return TDBPolygons::add(Apolygon);
}

int32_t TDBPolygonsAutoId::import(const TDBOutlineAbstract& Aoutline) {
    auto polygon = std::make_unique<TDBPolygon2d>(m_points.get(), false);
    polygon->copyFrom(Aoutline);
    // add takes a raw pointer, and the polygon has to live on in the collection after this method
    // ends.
    TDBPolygon2d* raw = polygon.release();
    add(raw);
    // The id just given by add, fit for getPolygonId, and not an index.
    return m_lastid;
}

void TDBPolygonsAutoId::writeToStream(TDataStreamInterface& Astream) const {
    TDBPolygons::writeToStream(Astream);
    Astream.writeInt(m_lastid);
}

void TDBPolygonsAutoId::loadFromStream(TDataStreamInterface& Astream) {
    TDBPolygons::loadFromStream(Astream);
    int32_t lastid = m_lastid;
    Astream.readInt(lastid);
    // Never below a present id, or the next polygon would be refused as a duplicate.
    const int32_t largest = hasData() ? keyAt(maxind()) : 0;
    // A stored 4 with a polygon of id 7 present gives 7, and the next polygon gets 8.
    m_lastid = std::max(lastid, largest);
}

} // namespace vx
