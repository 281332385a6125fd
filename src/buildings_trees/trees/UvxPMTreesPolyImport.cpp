/*
 * Builds forest polygons from outline files, axis lines with left and right offsets, and shape
 * files. Every import runs through importPolys, which reads the file, sorts holes first if asked
 * and then places the trees. Reading moves the points into the project's coordinates, cuts the
 * outlines to the group's range, turns the results counter-clockwise and hands them to addPoly.
 * The first two kinds share readTransformed and addTransformed, while shape files go through an
 * importer whose callbacks do the same work shape by shape. Points that cannot be transformed are
 * counted, and their number is logged after reading.
 */
#include "buildings_trees/trees/UvxPMTreesPolyImport.h"

#include <algorithm>
#include <array>

#include "buildings_trees/trees/UDBOutline2dLR.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "core/UProcessLogInterface.h"
#include "core/UResultCodes.h"
#include "core/UStoredFileNames.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "environments/rules/UShapeRuleEvaluator.h"
#include "environments/rules/UvxPMShapeRuleConstraints.h"
#include "geodesy/transform/UTransformer.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutlines.h"
#include "geometry/UDBShapeFields.h"
#include "project/UvxPMObject.h"
#include "project/UvxPMProjectInterface.h"
#include "project/UvxPMTransform.h"
#include "resources/UFormatRegistry.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "scene/objects/UoglStoredFields.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMTreesPolyImportAbstract, TvxPMTreesPolyAbstract)
VX_REGISTER_CLASS(TvxPMTreesPolyImport, TvxPMTreesPolyImportAbstract)
VX_REGISTER_CLASS(TvxPMTreesPolyImportTXTLR, TvxPMTreesPolyImportAbstract)
VX_REGISTER_CLASS(TvxPMTreesPolyImportShape, TvxPMTreesPolyImportAbstract)
VX_REGISTER_ABSTRACT_CLASS(TvxPMTreesShapeImporter, TImportShapeAbstract)

namespace {

// Closeness of an outline's ends.
constexpr double CLOSED_EPS = 1e-8;
constexpr const char* CONSTRAINTS_CHILD = "constraints";

// Transforms every point of Aoutline in place; the number of points that failed.
int64_t transformPoints(TDBOutlineAbstract& Aoutline, const TTransformerInterface& Atransformer) {
    // A failed point keeps its old coordinates, so after a result above 0 the outline mixes two
    // coordinate systems and must not be used.
    int64_t failed = 0;
    for (int32_t i = 1; i <= Aoutline.count(); ++i) {
        TFloat2d* p = Aoutline.getItemFloat2dData(i);
        TFloat2d r{};
        if (Atransformer.transformxyxy(p->x, p->y, r))
            *p = r;
        else
            ++failed;
    }
    // The points were changed through pointers into the outline, so it is refreshed once after the
    // loop.
    Aoutline.refresh();
    return failed;
}

// The band of an axis line into band: its first edge forwards, its second backwards, both
// offset along the axis's left normal.
void bandOf(const TDBOutline2dLR& Aaxis, TDBOutline2d& band) {
    const auto edge = [&](int32_t Aind, bool Aleft) {
        const TDBOutline2dLRData& v = *Aaxis.getItemData(Aind);
        const TFloat2d d = Aaxis.getDirection(Aind);
        const double offset = Aleft ? v.left : v.right;
        // The left normal of direction (1, 0) is (0, 1): an axis point (10, 5) with left 3 gives
        // (10, 8), and with right -2 gives (10, 3). The sign of the offset decides the side.
        band.add(makeFloat2d(v.vertex.x - offset * d.y, v.vertex.y + offset * d.x), 0);
    };
    for (int32_t j = 1; j <= Aaxis.count(); ++j)
        edge(j, true);
    // Running back along the second edge makes one ring around the axis; forwards again, the ring
    // would cross itself. The ring is left open here.
    for (int32_t j = Aaxis.count(); j >= 1; --j)
        edge(j, false);
}

} // namespace

VX_REGISTER_FORMAT(outlineForests, {"forest outlines", "", TFormatKind::trees, nullptr,
                                    TTreesImportFactory(newTreesSource<TvxPMTreesPolyImport>)})
VX_REGISTER_FORMAT(txtlrForests, {"TXTLR forests", "", TFormatKind::trees, nullptr,
                                  TTreesImportFactory(newTreesSource<TvxPMTreesPolyImportTXTLR>)})
VX_REGISTER_FORMAT(shapeForests, {"shape forests", "", TFormatKind::trees, nullptr,
                                  TTreesImportFactory(newTreesSource<TvxPMTreesPolyImportShape>)})

// --- TvxPMTreesPolyImportAbstract ----------------------------------------------------------------

TvxPMTreesPolyImportAbstract::TvxPMTreesPolyImportAbstract(TvxPMTreesGroupInterface* Aowner,
                                                           bool AmanualOrientate, bool AsortHolesUp)
    : TvxPMTreesPolyAbstract(Aowner), m_transform(newSourceTransform(getProject())),
      m_manualOrientate(AmanualOrientate), m_sortHolesUp(AsortHolesUp) {}

TvxPMTreesPolyImportAbstract::~TvxPMTreesPolyImportAbstract() = default;

void TvxPMTreesPolyImportAbstract::setProject(TvxPMProjectInterface* Aproject) {
    // The former transform is replaced with all its settings. Polygons already read are not moved
    // by this.
    m_transform = newSourceTransform(Aproject);
}

bool TvxPMTreesPolyImportAbstract::getChanged() const {
    return TvxPMTreesPolyAbstract::getChanged() || m_transform->getChanged();
}

void TvxPMTreesPolyImportAbstract::reset() {
    TvxPMTreesPolyAbstract::reset();
    m_filename.clear();
}

// With manual orientation the default property decides for all polygons. Otherwise the hole flag
// does: 1 for a hole, 0 for a planted polygon, and also 0 when there is no polygon at Aind.
int32_t TvxPMTreesPolyImportAbstract::getPolyMode(int32_t Aind) const {
    if (m_manualOrientate)
        return TvxPMTreesPolyAbstract::getPolyMode(Aind);
    const TDBPolygon2d* poly = getPoly(Aind);
    return poly && poly->isHole() ? 1 : 0;
}

// How the polygons are told apart: by hand (on when the attribute is missing), and holes first.
template <class V>
void TvxPMTreesPolyImportAbstract::fields(V& Av) {
    // One list serves both writeFieldsXML and readFieldsXML, so a field added here is saved and
    // loaded alike.
    Av(&TvxPMTreesPolyImportAbstract::m_manualOrientate,
       TStoredField<bool>{.xml = "orientate", .fallback = true});
    Av(&TvxPMTreesPolyImportAbstract::m_sortHolesUp, TStoredField<bool>{.xml = "sortholesup"});
}

// The polygons themselves are not written, only what is needed to read them again: the flags, the
// file name and the transform.
void TvxPMTreesPolyImportAbstract::save(TXMLTag& Axmltag) {
    TvxPMTreesPolyAbstract::save(Axmltag);
    writeFieldsXML(*this, Axmltag);
    Axmltag.setParam("name", storedFileName(m_filename));
    saveTransformChild(Axmltag, *m_transform);
}

int32_t TvxPMTreesPolyImportAbstract::load(const TXMLTag& Axmltag) {
    const int32_t code = TvxPMTreesPolyAbstract::load(Axmltag);
    readFieldsXML(*this, Axmltag);
    m_filename = Axmltag.getParam("name");
    loadTransformChild(Axmltag, *m_transform);
    // The import comes last because it uses the flags, file name and transform read above. The
    // larger of the two result codes is returned.
    return std::max(code, importPolys());
}

int32_t TvxPMTreesPolyImportAbstract::load(const std::string& Afilename) {
    m_filename = Afilename;
    const int32_t code = importPolys();
    // Set even when the import failed, since the file name has changed in any case.
    setChanged();
    return code;
}

int32_t TvxPMTreesPolyImportAbstract::reloadPolys() {
    // Reading appends to the list, so without this every polygon would be there twice.
    m_polys->reset();
    return importPolys();
}

void TvxPMTreesPolyImportAbstract::setTransform(TvxPMTransform& Atransform) {
    // Readers hold a read guard on the same transform for a whole import, so the values cannot
    // change halfway through a file.
    TWriteGuard guard(*m_transform);
    m_transform->assign(Atransform);
}

bool TvxPMTreesPolyImportAbstract::updateTransform() {
    // The polygons hold transformed coordinates only, so a changed transform can be applied only
    // by reading the file again.
    reloadPolys();
    return true;
}

// Sorting changes the order and the ids of the polygons, so it has to come before the trees are
// placed. The trees are calculated even after a failed read, so that they match whatever polygons
// the list then holds.
int32_t TvxPMTreesPolyImportAbstract::importPolys() {
    const int32_t code = readPolys();
    if (m_sortHolesUp)
        sortHolesUp();
    calculate();
    return code;
}

int32_t TvxPMTreesPolyImportAbstract::readTransformed(
    const std::function<int32_t(const TTransformerInterface& Atransformer, TvxPMRange& Arange)>& Aread) {
    // Held until Aread returns, so all outlines of a file go through the same transform.
    TReadGuard guard(*m_transform);
    std::unique_ptr<TTransformerInterface> transformer;
    if (!m_transform->getTransformer(transformer) || !transformer)
        return RESULT_TRANSFORM_FAILED;
    TvxPMRange range;
    // Works on a copy of the group's range; initRange follows the assignment, so it prepares the
    // copied values.
    if (m_owner)
        range.assign(m_owner->range());
    range.initRange();
    return Aread(*transformer, range);
}

void TvxPMTreesPolyImportAbstract::addTransformed(const TDBOutlineAbstract& Aoutline,
                                                  const TTransformerInterface& Atransformer,
                                                  const TvxPMRange& Arange, bool Ahole, int64_t& failed) {
    // The transformation works in place, so it is done on a copy and Aoutline stays as it was
    // read.
    TDBOutline2d placed;
    placed.add(Aoutline, true);
    // A polygon with points left where the file put them would stand far off in the project.
    if (const int64_t n = transformPoints(placed, Atransformer); n > 0) {
        // Counts points, not outlines: when 3 of 50 points fail, 3 is added and the whole outline
        // is left out.
        failed += n;
        return;
    }
    const auto add = [&](const TDBOutlineAbstract& Aring, bool AringHole) {
        // The points go into the store shared by all polygons of the list, which the polygon does
        // not own.
        auto poly = std::make_unique<TDBPolygon2d>(m_polys->points(), false);
        for (int32_t i = 1; i <= Aring.count(); ++i)
            poly->add(Aring.item2d(i), 0);
        if (!poly->hasData())
            return;
        poly->close();
        poly->orientate(false);
        // Set after orientate, so the flag tells what the caller decided, whatever the turning did
        // to it.
        poly->setSwaped(AringHole);
        addPoly(std::move(poly));
    };
    // The range is drawn on the project's map, so the outline is cut where it lands.
    TDBOutlines pieces;
    if (!Arange.cut(placed, pieces))
        return;
    // A successful cut without pieces means that the outline is taken whole.
    if (pieces.maxind() == 0)
        add(placed, Ahole);
    for (int32_t i = 1; i <= pieces.maxind(); ++i)
        add(*pieces.getOutline(i), Ahole != pieces.getOutline(i)->swaped());
}

int32_t TvxPMTreesPolyImportAbstract::reportUntransformed(int64_t Afailed) const {
    // The result is a failure as soon as one point failed, but the polygons that could be placed
    // stay in the list.
    if (Afailed == 0)
        return RESULT_OK;
    logProjectLine(PROCESSLOG_WARNING,
                   resourceText(TEXT_TREES_NOT_TRANSFORMED, {std::to_string(Afailed), m_filename}));
    return RESULT_TRANSFORM_FAILED;
}

// --- outline files -------------------------------------------------------------------------------

int32_t TvxPMTreesPolyImport::readPolys() {
    return readTransformed([this](const TTransformerInterface& Atransformer, TvxPMRange& Arange) {
        // Nothing read is no success when the file is of no kind an outline reader knows.
        if (!TFormatRegistry::instance().find(m_filename, TFormatKind::outlines2d))
            return RESULT_UNSUPPORTED;
        TDBOutlines outlines;
        if (!outlines.load2d(m_filename, true, false, true, TDBOutline2d::classInfo(), true))
            return RESULT_BAD_FORM;
        // The reader closed every outline and turned it counter-clockwise, marking those it
        // had to turn.
        int64_t failed = 0;
        for (int32_t i = 1; i <= outlines.maxind(); ++i) {
            const TDBOutlineAbstract& outline = *outlines.getOutline(i);
            // With manual orientation no outline is passed on as a hole, however it turned in the
            // file.
            addTransformed(outline, Atransformer, Arange, !m_manualOrientate && outline.isHole(), failed);
        }
        return reportUntransformed(failed);
    });
}

// --- TXT-LR files --------------------------------------------------------------------------------

int32_t TvxPMTreesPolyImportTXTLR::readPolys() {
    return readTransformed([this](const TTransformerInterface& Atransformer, TvxPMRange& Arange) {
        TDBOutlines axes;
        const int32_t code = TDBOutline2dLR::loadOutlinesTXTLR(m_filename, true, axes);
        if (code != RESULT_OK)
            return code;
        int64_t failed = 0;
        for (int32_t i = 1; i <= axes.maxind(); ++i) {
            // Room for both edges and the closing point: an axis of 3 points needs 7.
            TDBOutline2d band(2 * axes.getOutline(i)->count() + 1);
            // The cast relies on loadOutlinesTXTLR filling the list with TDBOutline2dLR only.
            bandOf(static_cast<const TDBOutline2dLR&>(*axes.getOutline(i)), band);
            // Closed and counter-clockwise before the cut, which takes such outlines only.
            band.close();
            band.orientate(false);
            addTransformed(band, Atransformer, Arange, false, failed);
        }
        return reportUntransformed(failed);
    });
}

// --- shape files ---------------------------------------------------------------------------------

TvxPMTreesPolyImportShape::TvxPMTreesPolyImportShape(TvxPMTreesGroupInterface* Aowner, bool AmanualOrientate,
                                                     const std::string& AfieldNameEndHeight)
    : TvxPMTreesPolyImportAbstract(Aowner, AmanualOrientate, true),
      m_filter(std::make_unique<TvxPMShapeRuleConstraints>(4)), m_fieldNameEndHeight(AfieldNameEndHeight) {}

TvxPMTreesPolyImportShape::~TvxPMTreesPolyImportShape() = default;

// Adds to the formulas already held and does not clear them. Empty parts are skipped, so "a;;b"
// adds two formulas. The polygons are not read again here.
void TvxPMTreesPolyImportShape::setFilter(const std::string& Astrings) {
    std::string rest = Astrings;
    while (!rest.empty()) {
        const std::string formula = std::string(trimView(cutTokenQuoted(rest, ';')));
        if (!formula.empty())
            m_filter->addFormular(formula);
    }
    setChanged();
}

// The shape field that gives each polygon's end height; written only when one is named.
template <class V>
void TvxPMTreesPolyImportShape::fields(V& Av) {
    Av(&TvxPMTreesPolyImportShape::m_fieldNameEndHeight,
       TStoredField<std::string>{.xml = "fieldnameendheight", .xmlOmitsFallback = true});
}

void TvxPMTreesPolyImportShape::save(TXMLTag& Axmltag) {
    TvxPMTreesPolyImportAbstract::save(Axmltag);
    // The child is created only when there are formulas; load takes a missing child as no filter.
    if (m_filter->hasData())
        m_filter->save(*Axmltag.getChild(CONSTRAINTS_CHILD, true));
    writeFieldsXML(*this, Axmltag);
}

int32_t TvxPMTreesPolyImportShape::load(const TXMLTag& Axmltag) {
    // The filter and the field name must be in place before the base class loads, because its load
    // ends by importing the file and readPolys uses both.
    m_filter->clear();
    if (const TXMLTag* constraints = Axmltag.findChild(CONSTRAINTS_CHILD))
        m_filter->load(*constraints);
    readFieldsXML(*this, Axmltag);
    return TvxPMTreesPolyImportAbstract::load(Axmltag);
}

int32_t TvxPMTreesPolyImportShape::readPolys() {
    // Does not go through readTransformed, because the importer takes ownership of the transformer
    // and keeps a range of its own.
    TReadGuard guard(*m_transform);
    std::unique_ptr<TTransformerInterface> transformer;
    if (!m_transform->getTransformer(transformer) || !transformer)
        return RESULT_TRANSFORM_FAILED;
    TvxPMTreesShapeImporter importer(m_filename, *this);
    importer.setTransformer(std::move(transformer));
    // The importer only borrows the filter, which outlives it as a member of this source.
    if (m_filter->hasData())
        importer.setFilter(m_filter.get());
    importer.setEndHeightFieldName(m_fieldNameEndHeight);
    const int32_t code = importer.load(nullptr);
    // Called before the codes are compared, so failed points are logged even when the read itself
    // failed; the read's code then wins.
    const int32_t transformed = reportUntransformed(importer.failedPoints());
    return code != RESULT_OK ? code : transformed;
}

// --- TvxPMTreesShapeImporter ---------------------------------------------------------------------

TvxPMTreesShapeImporter::TvxPMTreesShapeImporter(const std::string& Afilename, TvxPMTreesPolyAbstract& Atrees)
    : TImportShapeAbstract(Afilename), m_trees(&Atrees) {
    // Copied, so preparing and ending the range here leaves the group's own untouched.
    if (TvxPMTreesGroupInterface* group = Atrees.getOwner())
        m_range.assign(group->range());
    m_range.initRange();
}

TvxPMTreesShapeImporter::~TvxPMTreesShapeImporter() {
    // Matches the initRange of the constructor.
    m_range.done();
}

void TvxPMTreesShapeImporter::setTransformer(std::unique_ptr<TTransformerInterface> Atransformer) {
    m_transformer = std::move(Atransformer);
}

// Decides from the record and the bounding box whether a shape is wanted: first the formulas, then
// the range.
bool TvxPMTreesShapeImporter::selectShape(int32_t Aindex, const TBBox2d& Abox) {
    TImportShapeAbstract::selectShape(Aindex, Abox);
    if (m_filter) {
        TShapeRuleEvaluator evaluator;
        // Set up anew for each shape, since the formulas are checked against the current record.
        evaluator.init(*m_importDBLine);
        if (!m_filter->isSatisfyed(evaluator))
            return false;
    }
    if (!m_range.isDefined())
        return true;
    // Every corner: under a rotating transformation two opposite corners do not span the
    // transformed box.
    const std::array<TFloat2d, 4> corners = {Abox.min, makeFloat2d(Abox.max.x, Abox.min.y), Abox.max,
                                             makeFloat2d(Abox.min.x, Abox.max.y)};
    // Under a turn of 45 degrees the corners (0, 0) and (1, 1) land on one vertical line, so a box
    // from these two alone would have no width.
    TBBox2d box;
    for (const TFloat2d& corner : corners) {
        TFloat2d transformed{};
        if (!m_transformer || !m_transformer->transformxyxy(corner.x, corner.y, transformed)) {
            // One corner that cannot be transformed rejects the whole shape and counts as one
            // failed point.
            ++m_failed;
            return false;
        }
        box.add(transformed);
    }
    const TBBox2d& range = m_range.m_rectangle;
    // Boxes that merely touch count as overlapping. This is a coarse choice; finishPolygon cuts
    // the ring itself.
    return box.min.x <= range.max.x && box.max.x >= range.min.x && box.min.y <= range.max.y &&
           box.max.y >= range.min.y;
}

// Replaces x and y and keeps z. On failure the point stays unchanged and is counted.
bool TvxPMTreesShapeImporter::acceptPoint(TFloat3d& point) {
    TFloat2d transformed{};
    if (!m_transformer || !m_transformer->transformxyxy(point.x, point.y, transformed)) {
        ++m_failed;
        return false;
    }
    point.x = transformed.x;
    point.y = transformed.y;
    return true;
}

bool TvxPMTreesShapeImporter::finishPolygon(bool Aclosed) {
    if (!Aclosed)
        return false;
    TDBOutlineAbstract& read = *m_importpolygon;
    if (read.isClosed(CLOSED_EPS))
        read.orientate(true);
    TDBOutlines pieces;
    // The points were transformed by acceptPoint, so the ring already lies in the coordinates of
    // the range.
    if (!m_range.cut(read, pieces))
        return false;
    if (pieces.maxind() == 0)
        addRing(read);
    for (int32_t i = 1; i <= pieces.maxind(); ++i)
        addRing(*pieces.getOutline(i));
    return true;
}

void TvxPMTreesShapeImporter::addRing(const TDBOutlineAbstract& Aring) {
    auto poly = std::make_unique<TDBPolygon2dTag>(m_trees->getPolygons().points(), false);
    static_cast<TDBPolygonAbstract&>(*poly).add(Aring, true);
    poly->optimize();
    // A cut piece may turn either way; the hole flag is the ring's own.
    poly->orientate(false);
    poly->setSwaped(Aring.swaped());
    // The tag is set only when the named field exists, is a float field and holds a value. A value
    // of 0 counts as an end height too; without a tag the polygon takes that of its property.
    if (!m_endHeightFieldName.empty())
        if (const auto* field =
                dynamic_cast<const TDBShapeFieldFloat*>(m_importDBLine->tryGetField(m_endHeightFieldName));
            field && field->maxind() > 0)
            poly->setTag(field->getFloat(1));
    m_trees->addPoly(std::move(poly));
}

} // namespace vx
