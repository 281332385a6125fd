/*
 * Cuts the project extent into rectangular sectors and keeps them together with their zero point,
 * the cached map previews and the settings saved in the project XML. Sector bounds are relative to
 * m_sectorzero, so code that compares them with areas, pictures or vertices adds that point first;
 * sector indices start at 1. load restores settings and previews but no sectors: createSectors
 * fixes the zero, runs the generator and then ties the previews to the new sectors by their
 * bounds. A sector's m_previewId refers into m_previews, so the two have to be cleared together.
 */
#include "project/UvxPMSectors.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/UBBox.h"
#include "core/UDBArrays.h"
#include "core/UDataStream.h"
#include "core/UProcessLogInterface.h"
#include "core/UUtils.h"
#include "core/UXMLTag.h"
#include "engine/bim/UMorvexBIM.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "engine/binding/dgmtex.h"
#include "project/UvxPMAreas.h"
#include "project/UvxPMProjectInterface.h"
#include "project/UvxPMProjectMember.h"
#include "project/UvxPMSectorGenerator.h"
#include "project/UvxPMVertexAbstract.h"
#include "project/UvxPMVertices.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMDBSector, TObject)
VX_REGISTER_CLASS(TvxPMDBSectorEdges, TDBAbstractSortFloat)
VX_REGISTER_CLASS(TvxPMDBSectors, TDBObjectBase)
VX_REGISTER_CLASS(TvxPMSectors, TvxPMObjectBIM)

namespace {

double distance3d(const TFloat3d& Aa, const TFloat3d& Ab) {
    return std::sqrt((Aa.x - Ab.x) * (Aa.x - Ab.x) + (Aa.y - Ab.y) * (Aa.y - Ab.y) +
                     (Aa.z - Ab.z) * (Aa.z - Ab.z));
}

// Edge lines across x (AacrossX: lines at x, intervals along y) or across y. Every marked
// sector adds its interval to the line at its lower edge (AaddAtMin) or upper edge and cuts it
// from the line at the opposite edge, so that edges shared by two sectors cancel out.
std::unique_ptr<TvxPMDBSectorEdges> collectEdges(const TvxPMDBSectors& Asectors, bool AacrossX,
                                                 bool AaddAtMin) {
    auto edges = std::make_unique<TvxPMDBSectorEdges>();
    for (const bool adding : {true, false}) {
        for (int32_t i = 1; i <= Asectors.getSectorCount(); ++i) {
            const TvxPMDBSector* s = Asectors.getSector(i);
            if ((s->m_status & SECTOR_STATUS_EDGES) == 0)
                continue;
            const double lower = AacrossX ? s->m_min.x : s->m_min.y;
            const double upper = AacrossX ? s->m_max.x : s->m_max.y;
            const double from = AacrossX ? s->m_min.y : s->m_min.x;
            const double to = AacrossX ? s->m_max.y : s->m_max.x;
            // The adding pass takes the requested edge and the cutting pass the opposite one: with
            // AaddAtMin true, first lower, then upper.
            const double line = (adding == AaddAtMin) ? lower : upper;
            if (adding)
                edges->getIntervalls(line, true)->add(from, to, TIntervals2dTag(i));
            else if (TIntervals2d* intervals = edges->getIntervalls(line, false))
                intervals->deleteInterval(from, to);
        }
    }
    // A line whose intervals were all cut is still in the list, so callers must expect lines
    // without intervals.
    return edges;
}

} // namespace

// --- TvxPMDBSector -------------------------------------------------------------------------

TvxPMDBSector::TvxPMDBSector(int32_t Aline, int32_t Acol, const TFloat2d& Amin, const TFloat2d& Amax,
                             int32_t Acntx, int32_t Acnty, int32_t Atexx, int32_t Atexy)
    : m_id(newGuid()), m_line(Aline), m_column(Acol), m_min(Amin), m_max(Amax), m_countx(Acntx),
      m_county(Acnty), m_texx(Atexx), m_texy(Atexy) {}

// Reversed bounds give a negative width and fail, and so do NaN bounds, since each comparison with
// NaN is false.
bool TvxPMDBSector::isValid() const {
    return m_countx > 0 && m_county > 0 && m_max.x - m_min.x > 0.01 && m_max.y - m_min.y > 0.01;
}

// Azero turns the relative bounds into project coordinates. Avertices and Apictures are optional,
// and null leaves out their references; the result is null if no record could be created.
std::unique_ptr<TBIMObject> TvxPMDBSector::writeToBIMObject(const TFloat3d& Azero, TvxPMVertices* Avertices,
                                                            const TvxPMProjectMember* Apictures) const {
    auto bim = TvxPMBIMObjectRecord::createInDefaultStorage(m_id);
    if (!bim)
        return nullptr;
    bimAddBaseFamily(*bim);
    bimSetBaseAttributes(*bim, "Sektor " + std::to_string(m_line) + ", " + std::to_string(m_column), "");
    bim->SetUString(TBIM_ATTRIBUTE_BASE_CLASSIFYER, "TvxPMDBSector");
    bim->AddFamily(TBIM_FAMILY_SECTOR);
    const double width = m_max.x - m_min.x;
    const double height = m_max.y - m_min.y;
    bim->SetFloat64(TBIM_ATTRIBUTE_SECTOR_MINX, m_min.x + Azero.x);
    bim->SetFloat64(TBIM_ATTRIBUTE_SECTOR_MAXX, m_max.x + Azero.x);
    bim->SetFloat64(TBIM_ATTRIBUTE_SECTOR_MINY, m_min.y + Azero.y);
    bim->SetFloat64(TBIM_ATTRIBUTE_SECTOR_MAXY, m_max.y + Azero.y);
    bim->SetFloat64(TBIM_ATTRIBUTE_SECTOR_SIZEX, width);
    bim->SetFloat64(TBIM_ATTRIBUTE_SECTOR_SIZEY, height);
    bim->SetInt32(TBIM_ATTRIBUTE_SECTOR_TEXX, m_texx);
    bim->SetInt32(TBIM_ATTRIBUTE_SECTOR_TEXY, m_texy);
    // Length covered by one texture pixel: 500 units across 512 pixels give about 0.977.
    bim->SetFloat64(TBIM_ATTRIBUTE_SECTOR_RESX, width / m_texx);
    bim->SetFloat64(TBIM_ATTRIBUTE_SECTOR_RESY, height / m_texy);
    bim->SetInt32(TBIM_ATTRIBUTE_SECTOR_COUNTX, m_countx);
    bim->SetInt32(TBIM_ATTRIBUTE_SECTOR_COUNTY, m_county);
    const TFloat2d amin = makeFloat2d(m_min.x + Azero.x, m_min.y + Azero.y);
    const TFloat2d amax = makeFloat2d(m_max.x + Azero.x, m_max.y + Azero.y);
    if (Apictures) {
        const std::string name = TBIMHelper::GetPredefinedAttributeID(TBIM_ATTRIBUTE_SECTOR_DOP) + " ";
        int32_t n = 0;
        // References are numbered from 1 by appending the counter to the attribute name, which
        // keeps several of one kind apart in the same record.
        for (const std::unique_ptr<TBIMObject>& picture : Apictures->getCoveringBIMObjects(amin, amax))
            bim->SetReference(name + std::to_string(++n), picture.get());
    }
    if (Avertices) {
        const std::string name = TBIMHelper::GetPredefinedAttributeID(TBIM_ATTRIBUTE_SECTOR_VERTEX) + " ";
        int32_t n = 0;
        for (int32_t v = 1; v <= Avertices->getVertexCount(); ++v) {
            TvxPMVertexAbstract* source = Avertices->getVertex(v);
            // The guard lives for one turn of the loop, so a source skipped by continue is
            // released too.
            TReadGuard guard(*source);
            // Only a real gap rules a source out. One that ends exactly where the sector begins
            // still counts as touching it and is referenced.
            TFloat2d smin{}, smax{};
            if (!source->getActive() || !source->getMinMax(smin, smax) || smin.x > amax.x ||
                amin.x > smax.x || smin.y > amax.y || amin.y > smax.y)
                continue;
            // The counter moves only when a source yields an object, so the numbering has no gaps.
            if (auto target = source->getBIMObject())
                bim->SetReference(name + std::to_string(++n), target.get());
        }
    }
    return bim;
}

// --- TvxPMDBSectorEdges --------------------------------------------------------------------

TvxPMDBSectorEdges::TvxPMDBSectorEdges() : TDBAbstractSortFloat(sizeof(TvxPMDBSectorEdgesData), 64) {}

// The reset has to happen here: once the base destructor runs, virtual calls no longer reach this
// class's resetItem, and the interval lists would leak.
TvxPMDBSectorEdges::~TvxPMDBSectorEdges() {
    reset();
}

void TvxPMDBSectorEdges::resetItem(void* Aitem) {
    auto* item = static_cast<TvxPMDBSectorEdgesData*>(Aitem);
    // The list owns the intervals of its items. Nulling the pointer makes a second reset of the
    // same item harmless.
    delete item->intervalls;
    item->intervalls = nullptr;
}

// Matches the line within EPS, so edges that differ only by rounding share one interval list. The
// pointer returned still belongs to this object; null comes back only if the line is unknown and
// AcanAdd is false.
TIntervals2d* TvxPMDBSectorEdges::getIntervalls(double Ascanline, bool AcanAdd) {
    const int32_t ind = searchIndexEps(Ascanline, EPS);
    if (ind > 0)
        return static_cast<TvxPMDBSectorEdgesData*>(getItem(ind))->intervalls;
    if (!AcanAdd)
        return nullptr;
    TvxPMDBSectorEdgesData item{Ascanline, new TIntervals2d(64)};
    // The item's pointer is stored along with it, so ownership passes to the list while the local
    // copy stays usable for the return.
    addItem(&item);
    return item.intervalls;
}

// --- TvxPMDBSectors ------------------------------------------------------------------------

bool TvxPMDBSectors::getMinMax(TFloat2d& mmin, TFloat2d& mmax) const {
    mmin = {};
    mmax = {};
    for (int32_t i = 1; i <= getSectorCount(); ++i) {
        const TvxPMDBSector* s = getSector(i);
        // The first sector seeds the box. Starting from the zeroed values would pull in the
        // origin: a sector from 100 to 200 would yield 0 to 200.
        if (i == 1) {
            mmin = s->m_min;
            mmax = s->m_max;
        } else {
            mmin = makeFloat2d(std::min(mmin.x, s->m_min.x), std::min(mmin.y, s->m_min.y));
            mmax = makeFloat2d(std::max(mmax.x, s->m_max.x), std::max(mmax.y, s->m_max.y));
        }
    }
    return getSectorCount() > 0;
}

void TvxPMDBSectors::getInfo(int32_t& scnt, int64_t& ccnt, int64_t& tcnt, int64_t& vcnt) const {
    scnt = getSectorCount();
    ccnt = 0;
    vcnt = 0;
    for (int32_t i = 1; i <= scnt; ++i) {
        const TvxPMDBSector* s = getSector(i);
        // Widened before multiplying, so large grids do not overflow 32 bits. A sector of 50 x 40
        // cells adds 2000 cells, 4000 triangles and 51 x 41 = 2091 vertices; vertices on an edge
        // shared by two sectors count once for each.
        ccnt += int64_t(s->m_countx) * s->m_county;
        vcnt += (int64_t(s->m_countx) + 1) * (int64_t(s->m_county) + 1);
    }
    tcnt = 2 * ccnt;
}

// Appends to Asectors without clearing it. A sector that holds the whole box ends the search and
// sets fullIn.
void TvxPMDBSectors::getSectors(const TBBox2d& Abounding, TDBInt& Asectors, bool& fullIn) const {
    fullIn = false;
    for (int32_t i = 1; i <= getSectorCount(); ++i) {
        const TvxPMDBSector* s = getSector(i);
        // A box without width or height can be found only by this test, as the overlap test below
        // needs more than EPS in both directions.
        if (Abounding.min.x > s->m_min.x - EPS && Abounding.max.x < s->m_max.x + EPS &&
            Abounding.min.y > s->m_min.y - EPS && Abounding.max.y < s->m_max.y + EPS) {
            Asectors.add(i);
            fullIn = true;
            return;
        }
        const double ox = std::min(Abounding.max.x, s->m_max.x) - std::max(Abounding.min.x, s->m_min.x);
        const double oy = std::min(Abounding.max.y, s->m_max.y) - std::max(Abounding.min.y, s->m_min.y);
        if (ox > EPS && oy > EPS)
            Asectors.add(i);
    }
}

std::unique_ptr<TvxPMDBSectorEdges> TvxPMDBSectors::getEdgesX(bool Aleft) const {
    return collectEdges(*this, true, Aleft);
}

std::unique_ptr<TvxPMDBSectorEdges> TvxPMDBSectors::getEdgesY(bool Atop) const {
    // y grows upwards, so the top edge is the upper bound and intervals are added at the maximum.
    return collectEdges(*this, false, !Atop);
}

void TvxPMDBSectors::deleteEmptySectors() {
    // Relies on m_pointCount having been filled beforehand: a sector not yet counted, with 0
    // there, is removed as well.
    deleteSectorsIf([this](int32_t Aind) { return getSector(Aind)->m_pointCount == 0; });
}

// Closes the gaps in one pass and keeps the order: removing sector 2 of 4 moves 3 to 2 and 4 to 3,
// then drops slot 4. Adelete is asked about each sector while it is still at its old index.
// Indices gathered earlier, such as those from getSectors or the tags in edge lists, no longer fit
// once something was removed.
void TvxPMDBSectors::deleteSectorsIf(const std::function<bool(int32_t Aind)>& Adelete) {
    int32_t kept = 0;
    const int32_t count = getSectorCount();
    for (int32_t i = 1; i <= count; ++i) {
        if (Adelete(i)) {
            // The last argument is true only here, where the sector is to be destroyed. In the
            // move below the same object lives on in another slot and must not be freed.
            setObject(i, nullptr, true);
            continue;
        }
        if (++kept != i) {
            setObject(kept, getObject(i), false);
            setObject(i, nullptr, false);
        }
    }
    // The slots behind the kept sectors are already empty, so only the list gets shorter.
    deleteObjects(kept + 1, count - kept, false);
}

// --- TvxPMSectors --------------------------------------------------------------------------

TvxPMSectors::TvxPMSectors(const TvxPMProjectInterface* Aproject) : m_project(Aproject) {
    setDefaults();
}

TvxPMSectors::~TvxPMSectors() = default;

void TvxPMSectors::setDefaults() {
    m_autozero = true;
    m_zero = {};
    // Clears cutToPics and the counts as well, before the 500 x 500 cut is set.
    m_basegrid = {};
    m_basegrid.typ = 2;
    m_basegrid.ssizex = 500.0;
    m_basegrid.ssizey = 500.0;
    m_cell = {1, 10.0, 10.0};
    m_tex = {1, 512, 512};
}

void TvxPMSectors::reset() {
    TvxPMObjectBIM::reset();
    setDefaults();
    // With the sectors gone, no m_previewId can refer into the preview list emptied next.
    // m_sectorzero keeps its value until the next createSectors or load.
    m_sectors.clear();
    m_previews.reset();
    m_mapview.clear();
}

void TvxPMSectors::writeBIMObject(TBIMObject& AbimObject) {
    TvxPMObjectBIM::writeBIMObject(AbimObject);
    bimAddBaseFamily(AbimObject);
    bimSetBaseAttributes(AbimObject, "Sektoren",
                         m_project ? m_project->getResman().getInfo() : std::string());
    AbimObject.AddFamily(TBIM_FAMILY_SECTORS);
    AbimObject.SetOrReset_Table(TBIM_ATTRIBUTE_SECTORS_SECTORS, TBIM_ATTRIBUTE_SECTOR_SECTORS);
}

// Takes the sector over in either case: the caller's pointer is null afterwards, whether the
// sector was added or rejected and destroyed. A null pointer is simply refused.
bool TvxPMSectors::tryAddSector(std::unique_ptr<TvxPMDBSector>& sector) {
    if (!sector || !sector->isValid()) {
        sector.reset();
        return false;
    }
    m_sectors.add(sector.release());
    return true;
}

void TvxPMSectors::setZero(const TFloat3d& Avalue) {
    // Negated so that a NaN distance counts as a change; with > EPS, a zero that had become NaN
    // could never be replaced. The new value reaches the sectors only with the next createSectors,
    // and only if m_autozero is off.
    if (!(distance3d(m_zero, Avalue) <= EPS)) {
        m_zero = Avalue;
        setChanged();
    }
}

void TvxPMSectors::setSectorZero(const TFloat3d& Avalue) {
    if (!(distance3d(m_sectorzero, Avalue) <= EPS)) {
        m_sectorzero = Avalue;
        // Preview bounds are relative to this point, so after a move bindPreviews could match an
        // old picture to a sector lying somewhere else.
        deletePreviews();
    }
}

namespace {
// Not owned, and null while no map is set. save calls through it, so a view has to be taken out
// with setSectorsMapView(nullptr) before it is destroyed.
TvxPMSectorsMapView* g_mapView = nullptr;
} // namespace

void setSectorsMapView(TvxPMSectorsMapView* Aview) {
    g_mapView = Aview;
}

TvxPMSectorsMapView* getSectorsMapView() {
    return g_mapView;
}

// An id of 0 means no preview; every id is cleared along with the list it refers to.
void TvxPMSectors::deletePreviews() {
    for (int32_t i = 1; i <= getSectorCount(); ++i)
        getSector(i)->m_previewId = 0;
    m_previews.reset();
}

// Amode 1 drops the previews of sectors that overlap the rectangle, 2 those outside it; other
// values drop nothing. Touching edges count as overlap. The rectangle is compared with the sector
// bounds directly, so it has to be relative to m_sectorzero too.
void TvxPMSectors::deletePreviews(const TFloat2d& Amin, const TFloat2d& Amax, int32_t Amode) {
    for (int32_t i = 1; i <= getSectorCount(); ++i) {
        TvxPMDBSector* s = getSector(i);
        if (s->m_previewId <= 0)
            continue;
        const bool overlaps =
            s->m_max.x >= Amin.x && s->m_min.x <= Amax.x && s->m_max.y >= Amin.y && s->m_min.y <= Amax.y;
        if ((Amode == 1 && overlaps) || (Amode == 2 && !overlaps)) {
            m_previews.deletePreviewId(s->m_previewId);
            s->m_previewId = 0;
        }
    }
}

// Previews carry no sector index, only bounds, so the ones from an unchanged cut find their
// sectors again after regeneration, and those without a matching sector are discarded.
void TvxPMSectors::bindPreviews() {
    const auto near = [](const TFloat2d& Aa, const TFloat2d& Ab) {
        return std::abs(Aa.x - Ab.x) <= EPS && std::abs(Aa.y - Ab.y) <= EPS;
    };
    // p advances only after a match: a deletion puts another preview at the same index, which
    // still has to be looked at.
    for (int32_t p = 1; p <= m_previews.maxind();) {
        const TPainterPreviewData& preview = m_previews.getData(p);
        TvxPMDBSector* match = nullptr;
        for (int32_t i = 1; i <= getSectorCount() && !match; ++i) {
            TvxPMDBSector* s = getSector(i);
            if (near(s->m_min, preview.min) && near(s->m_max, preview.max))
                match = s;
        }
        if (match) {
            match->m_previewId = preview.id;
            ++p;
        } else {
            m_previews.deleteItem(p);
        }
    }
}

void TvxPMSectors::loadPreviews(const std::string& AstreamFile) {
    // The side file is only a cache: a missing one means rendering anew, a damaged one
    // leaves the list empty and says so once.
    std::error_code error;
    // The overload with an error code does not throw; a failed check reads as a missing file.
    if (!std::filesystem::exists(AstreamFile, error))
        return;
    TDataStreamFile stream(AstreamFile, STREAM_MODE_READ, STREAM_FLAG_HEADER);
    if (stream.error() == 0)
        m_previews.loadFromStream(stream);
    // Checked again after loading, because damage inside the data shows only then; a partly filled
    // list is thrown away.
    if (stream.error() != 0) {
        m_previews.reset();
        if (TProcessLogInterface* log = application().processLog)
            log->addWarning(resourceText(TEXT_MAP_PREVIEWS_DAMAGED, {AstreamFile}));
    }
}

std::unique_ptr<TDBSortIntIntMap> TvxPMSectors::getSectorIndices(int32_t AcountX,
                                                                 const TvxPMAreaAbstract& Aarea) const {
    auto indices = std::make_unique<TDBSortIntIntMap>(32768);
    // Keys grow with the list order of a fresh cut, so most additions append.
    for (int32_t i = 1; i <= getSectorCount(); ++i) {
        const TvxPMDBSector* s = getSector(i);
        const TFloat2d amin = makeFloat2d(s->m_min.x + m_sectorzero.x, s->m_min.y + m_sectorzero.y);
        const TFloat2d amax = makeFloat2d(s->m_max.x + m_sectorzero.x, s->m_max.y + m_sectorzero.y);
        if (Aarea.getCheck(amin, amax))
            indices->add((s->m_line - 1) * AcountX + s->m_column, i);
    }
    return indices;
}

bool TvxPMSectors::getExtent(const TvxPMAreas* Aareas, const TvxPMVertices* Avertices, TFloat2d& gmin,
                             TFloat2d& gmax, const TvxPMProjectMember* Apictures) {
    // The first member that answers gives the extent, even where a later one would be larger.
    gmin = gmax = {};
    if (Aareas && Aareas->getInitialMinmax(gmin, gmax, true))
        return true;
    // Given pictures have the last word: if they have no extent the result is false, and the
    // vertices are not asked.
    if (Apictures)
        return Apictures->getExtent(gmin, gmax);
    return Avertices && Avertices->getMinmax(gmin, gmax, true);
}

// Rebuilds the sector list from scratch; each of the three members may be null. They are taken for
// reading in the order pictures, vertices, areas and released in reverse, so an early return in
// between would leave them held.
void TvxPMSectors::createSectors(TvxPMAreas* Aareas, TvxPMVertices* Avertices,
                                 TvxPMProjectMember* Apictures) {
    m_sectors.clear();
    if (Apictures)
        Apictures->getRead();
    if (Avertices)
        Avertices->getRead();
    if (Aareas)
        Aareas->getRead();
    // Affects only the choice of extent; the generator receives the pictures either way.
    const TvxPMProjectMember* cutTo = m_basegrid.cutToPics ? Apictures : nullptr;
    TFloat2d gmin{}, gmax{};
    const bool found = getExtent(Aareas, Avertices, gmin, gmax, cutTo);
    // Truncated to whole units: an extent from 1000 to 2001 has its middle at 1500.5 and gives
    // 1500.
    const TFloat3d centre =
        found ? makeFloat3d(std::trunc((gmin.x + gmax.x) / 2), std::trunc((gmin.y + gmax.y) / 2), 0.0)
              : TFloat3d{};
    // Has to come before the generator and bindPreviews: a moved zero drops the old previews, so
    // only those that still fit are left to bind.
    setSectorZero(m_autozero ? centre : m_zero);
    if (found) {
        // Can only happen with a fixed zero, as the automatic one is the centre itself. It is a
        // warning; the cut goes on.
        if (distance3d(centre, m_sectorzero) > 100000.0)
            if (TProcessLogInterface* log = application().processLog)
                log->addWarning(resourceText(TEXT_ZERO_FAR_FROM_EXTENT));
        TvxPMSectorGenerator generator(this, Aareas, Avertices, Apictures);
        generator.generate(gmin, gmax, m_basegrid, m_cell, m_tex);
        bindPreviews();
        TDGMTexManager::SetZero(m_sectorzero.x, m_sectorzero.y, m_sectorzero.z);
    }
    if (Aareas)
        Aareas->doneRead();
    if (Avertices)
        Avertices->doneRead();
    if (Apictures)
        Apictures->doneRead();
}

// The cut, then the cell and texture sizes it starts from.
template <class V>
void TvxPMSectors::fields(V& Av, TBaseGridElement) {
    // Both save and load pass TBaseGridElement to select this list, so the two directions use the
    // same names.
    Av(&TvxPMSectors::m_basegrid, TStoredField<TvxPMSectorBaseGridProperty>{.xml = "sector"});
    Av(&TvxPMSectors::m_cell, TStoredField<TvxPMCellProperty>{.xml = "cell"});
    Av(&TvxPMSectors::m_tex, TStoredField<TvxPMTexProperty>{.xml = "tex"});
}

void TvxPMSectors::save(TXMLTag& Axmltag, const std::string& AstreamFile) {
    TXMLTag* zero = Axmltag.newChild("zero");
    // Written only for a fixed zero, since load takes the mere presence of modelzero as a reason
    // to turn m_autozero off.
    if (!m_autozero)
        zero->setParamFloat3d("modelzero", m_zero);
    zero->setParamFloat3d("sectorzero", m_sectorzero);
    writeFieldsXML(*this, *Axmltag.newChild("basegrid"), TBaseGridElement{});
    if (!AstreamFile.empty()) {
        TDataStreamFile stream(AstreamFile, STREAM_MODE_CREATE, STREAM_FLAG_HEADER);
        m_previews.writeToStream(stream);
        // The previews element appears only if the side file was closed without error; load
        // ignores the side file when the element is missing.
        if (stream.close()) {
            TXMLTag* previews = Axmltag.newChild("previews");
            // The view kept from loading goes in first, so it survives a save without a map; a
            // live map then sets its own values.
            m_mapview.writeBack(*previews);
            if (const TvxPMSectorsMapView* view = getSectorsMapView()) {
                // This zero is a point of the map view and hides the XML element of the same name
                // above.
                TFloat2d min{}, max{}, zero{};
                bool autozoom = true;
                view->getOrthoKS(min, max, zero, autozoom);
                previews->setParamFloat("minx", min.x);
                previews->setParamFloat("miny", min.y);
                previews->setParamFloat("maxx", max.x);
                previews->setParamFloat("maxy", max.y);
                previews->setParamFloat("zerox", zero.x);
                previews->setParamFloat("zeroy", zero.y);
                previews->setParamBool("autozoom", autozoom);
            }
            // Only the file name is stored, without its folder; load gets the path from its caller
            // and does not read this attribute.
            previews->setParam("stream", std::filesystem::path(AstreamFile).filename().string());
        }
    }
    setUnChanged();
}

void TvxPMSectors::load(const TXMLTag& Axmltag, const std::string& AstreamFile) {
    if (const TXMLTag* zero = Axmltag.findChild("zero")) {
        // Two spellings of a fixed zero are accepted, separate x, y and z first, then modelzero.
        // With neither, the zero is automatic.
        if (zero->hasParam("x") && zero->hasParam("y") && zero->hasParam("z")) {
            m_autozero = false;
            m_zero = makeFloat3d(zero->getParamFloat("x", 0.0), zero->getParamFloat("y", 0.0),
                                 zero->getParamFloat("z", 0.0));
        } else if (zero->hasParam("modelzero")) {
            m_autozero = false;
            m_zero = zero->getParamFloat3d("modelzero");
        } else {
            m_autozero = true;
        }
        m_sectorzero = zero->getParamFloat3d("sectorzero", m_sectorzero);
    } else {
        m_autozero = true;
        m_zero = {};
    }
    if (const TXMLTag* basegrid = Axmltag.findChild("basegrid")) {
        // Each of the three settings is then checked for its own child, so a file may hold some as
        // elements and others as attributes.
        readFieldsXML(*this, *basegrid, TBaseGridElement{});
        // Older files kept the settings as attributes of the element itself.
        if (!basegrid->findChild("sector")) {
            m_basegrid.typ = basegrid->getParamInt("stype", 0);
            m_basegrid.scntx = basegrid->getParamInt("scntx", 0);
            m_basegrid.scnty = basegrid->getParamInt("scnty", 0);
            m_basegrid.ssizex = basegrid->getParamFloat("ssizex", 0.0);
            m_basegrid.ssizey = basegrid->getParamFloat("ssizey", 0.0);
        }
        if (!basegrid->findChild("cell"))
            m_cell = {basegrid->getParamInt("celltype", 0), basegrid->getParamFloat("cellx", 0.0),
                      basegrid->getParamFloat("celly", 0.0)};
        if (!basegrid->findChild("tex"))
            m_tex = {basegrid->getParamInt("textype", 0), basegrid->getParamInt("texx", 0),
                     basegrid->getParamInt("texy", 0)};
    } else {
        // Files older than the base-grid settings were cut automatically.
        m_basegrid = {};
        // These match SECTOR_BASE_CELL and SECTOR_BASE_TEX, not setDefaults, which uses 512
        // pixels.
        m_cell = {1, 10.0, 10.0};
        m_tex = {1, 128, 128};
    }
    // Has to precede loadPreviews, or previews from before the load would mix with the new ones.
    // The ids stay 0 until createSectors binds the loaded list.
    deletePreviews();
    m_mapview.clear();
    if (const TXMLTag* previews = Axmltag.findChild("previews"); previews && !AstreamFile.empty()) {
        m_mapview.keep(*previews);
        loadPreviews(AstreamFile);
    }
    setUnChanged();
}

// Returns the view kept by the last load, and false with the outputs untouched if there was none.
// An element without view attributes yields zero bounds with autozoom on.
bool TvxPMSectors::getMapView(TFloat2d& Amin, TFloat2d& Amax, TFloat2d& Azero, bool& Aautozoom) const {
    const TXMLTag* previews = m_mapview.getElement();
    if (!previews)
        return false;
    Amin = makeFloat2d(previews->getParamFloat("minx", 0.0), previews->getParamFloat("miny", 0.0));
    Amax = makeFloat2d(previews->getParamFloat("maxx", 0.0), previews->getParamFloat("maxy", 0.0));
    Azero = makeFloat2d(previews->getParamFloat("zerox", 0.0), previews->getParamFloat("zeroy", 0.0));
    Aautozoom = previews->getParamBool("autozoom", true);
    return true;
}

} // namespace vx
