// The engine's elevation model (sections in the order they were added), its evaluator, and
// the cut-outs and profiles over it. Positions find their sections through a grid of
// buckets over the section boxes, built when first needed after a change; each bucket lists
// its sections in added order, so the earliest section that holds a position answers.

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "morvex/Values.h"
#include "morvex/catalogue/elevation_services.h"
#include "morvex/catalogue/elevation_tags.h"
#include "morvex/catalogue/polygons_services.h"
#include "morvex/elevation/ElevationSection.h"
#include "morvex/elevation/Restriction.h"
#include "morvex/polygons/PolygonObjects.h"

namespace vx::morvex {

namespace {

using TSections = std::vector<std::shared_ptr<TMvxElevationSection>>;

// The bucket grid over a fixed list of sections.
class TSectionIndex {
public:
    // Takes its own copy of the list and changes nothing after construction, so threads can share
    // one index without a lock. With no sections, or with a total extent that is infinite or NaN,
    // it returns early; m_cols stays 0 and find answers null.
    explicit TSectionIndex(TSections Asections) : m_sections(std::move(Asections)) {
        MvxBox2 all{};
        for (const auto& section : m_sections)
            widen(all, section->box());
        if (m_sections.empty() || !std::isfinite(all.maxX - all.minX) || !std::isfinite(all.maxY - all.minY))
            return;
        // About two buckets a side for each whole unit of the root of the section count: 10
        // sections give 3 * 2 = 6, so 36 buckets, and one section gives 2 by 2. The cap of 1024
        // bounds the memory of a very long list.
        const auto side = std::clamp(static_cast<int32_t>(std::sqrt(double(m_sections.size()))) * 2, 1, 1024);
        // Origin, counts and cell sizes must be set before forBuckets runs, because row() and
        // column() read them.
        m_origin = {all.minX, all.minY};
        m_cols = m_rows = side;
        // The floor keeps the later divisions from dividing by zero when all boxes share one x or
        // one y.
        m_cellX = std::max((all.maxX - all.minX) / side, 1e-9);
        m_cellY = std::max((all.maxY - all.minY) / side, 1e-9);
        std::vector<int32_t> counts(static_cast<size_t>(m_cols) * m_rows + 1, 0);
        // Visits every bucket the box touches. It uses the same row() and column() as find, so a
        // point inside a box lands in one of the buckets that box was filed under.
        auto forBuckets = [&](const MvxBox2& Abox, auto&& Avisit) {
            for (int32_t r = row(Abox.minY); r <= row(Abox.maxY); ++r)
                for (int32_t c = column(Abox.minX); c <= column(Abox.maxX); ++c)
                    Avisit(r * m_cols + c);
        };
        // The first pass only counts, one slot to the right, so that the running sum turns counts
        // into start offsets. Buckets with 2, 0 and 1 sections give 0, 2, 0, 1 and then 0, 2, 2,
        // 3: bucket 0 owns items 0 and 1, bucket 1 none, bucket 2 item 2.
        for (const auto& section : m_sections)
            forBuckets(section->box(), [&](int32_t Ab) { ++counts[Ab + 1]; });
        for (size_t b = 1; b < counts.size(); ++b)
            counts[b] += counts[b - 1];
        // The offsets are copied before the second pass, which moves the entries of counts forward
        // as write positions.
        m_start = counts;
        m_items.resize(counts.back());
        // Going through the sections by rising index is what leaves each bucket in added order, on
        // which find relies.
        for (int32_t i = 0; i < static_cast<int32_t>(m_sections.size()); ++i)
            forBuckets(m_sections[i]->box(), [&](int32_t Ab) { m_items[counts[Ab]++] = i; });
    }

    const TSections& sections() const { return m_sections; }

    // Calls Avisit with each section that holds the point, in added order, until it answers
    // true; the section that answered, or null.
    template <class Visit>
    TMvxElevationSection* find(double Ax, double Ay, Visit&& Avisit) const {
        // An index without a grid must leave here: row() and column() need at least one cell for
        // their clamps.
        if (m_cols == 0 || !std::isfinite(Ax) || !std::isfinite(Ay))
            return nullptr;
        const double fx = (Ax - m_origin.x) / m_cellX, fy = (Ay - m_origin.y) / m_cellY;
        // A coarse rejection with one cell of slack for rounding. Points within the slack are
        // clamped to a border bucket, and holds() gives the exact answer.
        if (fx < -1.0 || fy < -1.0 || fx > m_cols + 1.0 || fy > m_rows + 1.0)
            return nullptr;
        const int32_t b = row(Ay) * m_cols + column(Ax);
        for (int32_t k = m_start[b]; k < m_start[b + 1]; ++k) {
            TMvxElevationSection* section = m_sections[m_items[k]].get();
            // A section that holds the point but gets false from Avisit does not end the search,
            // so a later, overlapping section can still answer.
            if (section->holds(Ax, Ay) && Avisit(*section))
                return section;
        }
        return nullptr;
    }

    // Grows Aall to cover Abox. State 0 marks a box with nothing in it yet, so the first box is
    // taken whole; otherwise the zeros of a fresh box would count, and a box from 100 to 200 would
    // give 0 to 200.
    static void widen(MvxBox2& Aall, const MvxBox2& Abox) {
        if (Aall.state == 0) {
            Aall = Abox;
            Aall.state = 1;
            return;
        }
        Aall.minX = std::min(Aall.minX, Abox.minX), Aall.maxX = std::max(Aall.maxX, Abox.maxX);
        Aall.minY = std::min(Aall.minY, Abox.minY), Aall.maxY = std::max(Aall.maxY, Abox.maxY);
    }

private:
    int32_t column(double Ax) const {
        // A NaN coordinate would pass the clamp and make the conversion undefined.
        const double c = std::floor((Ax - m_origin.x) / m_cellX);
        // Clamped while still a double, since converting a value beyond the range of int32_t is
        // undefined. The upper border of the grid, where floor gives m_cols, falls into the last
        // column.
        return std::isnan(c) ? 0 : static_cast<int32_t>(std::clamp(c, 0.0, m_cols - 1.0));
    }
    int32_t row(double Ay) const {
        const double r = std::floor((Ay - m_origin.y) / m_cellY);
        return std::isnan(r) ? 0 : static_cast<int32_t>(std::clamp(r, 0.0, m_rows - 1.0));
    }

    // Bucket b, numbered row * m_cols + column, lists its sections in m_items from m_start[b] up
    // to but not including m_start[b + 1]; the items are indices into m_sections.
    TSections m_sections;
    MvxPoint2 m_origin{};
    double m_cellX = 1.0, m_cellY = 1.0;
    int32_t m_cols = 0, m_rows = 0;
    std::vector<int32_t> m_start;
    std::vector<int32_t> m_items;
};

// Holds the sections twice, as counted handles and as object pointers, and drops the cached index
// at each change. Indexes already handed out keep their own list and stay usable.
class TMvxElevationModel : public TMvxGenericObject {
public:
    TMvxElevationModel() : TMvxGenericObject(MVX_CLASS_TElevationModel) {}
    ~TMvxElevationModel() override { reset(); }

    // Takes its own reference to the handle, which reset gives back. A section added twice is
    // listed twice and holds two references.
    void add(int64_t Aref, std::shared_ptr<TMvxElevationSection> Asection) {
        THandleTable::instance().addRef(Aref);
        std::lock_guard guard(m_lock);
        m_refs.push_back(Aref);
        m_sections.push_back(std::move(Asection));
        m_index.reset();
    }
    void reset() {
        std::vector<int64_t> refs;
        {
            std::lock_guard guard(m_lock);
            // The handles are moved out under the lock but released after it, so whatever a
            // release sets off does not run while the model is locked.
            refs.swap(m_refs);
            m_sections.clear();
            m_index.reset();
        }
        for (int64_t ref : refs)
            THandleTable::instance().release(ref);
    }
    int32_t count() const {
        std::lock_guard guard(m_lock);
        return static_cast<int32_t>(m_refs.size());
    }
    // A new counted reference to section Aindex (from 0), 0 outside the list.
    int64_t sectionAt(int32_t Aindex) const {
        std::lock_guard guard(m_lock);
        if (Aindex < 0 || Aindex >= static_cast<int32_t>(m_refs.size()))
            return 0;
        THandleTable::instance().addRef(m_refs[Aindex]);
        return m_refs[Aindex];
    }
    // The index of the sections as they stand; callers use it without the model's lock, so
    // that a load handler may call back into the model.
    std::shared_ptr<const TSectionIndex> index() const {
        std::lock_guard guard(m_lock);
        // Built under the lock, so callers that arrive together share one index instead of each
        // building their own.
        if (!m_index)
            m_index = std::make_shared<const TSectionIndex>(m_sections);
        return m_index;
    }

    // Asks the sections that hold the point in turn until one has a height there, which may
    // request loads on the way. The temporary index lives until the whole expression ends, so the
    // search survives a handler that resets the model.
    bool height(double Ax, double Ay, double& Aheight) const {
        return index()->find(Ax, Ay, [&](TMvxElevationSection& Asection) {
            return Asection.heightAt(Ax, Ay, Aheight);
        }) != nullptr;
    }

    // The profile along the chain: every crossing of a segment with a cell line, a triangle
    // edge or a section border, and the chain's corners, where the terrain has a height.
    std::vector<MvxPoint3> profile(const std::vector<MvxPoint2>& Achain) const {
        std::vector<MvxPoint3> result;
        auto sections = index();
        // Adding 1 to s, instead of taking 1 from the size, keeps an empty chain from wrapping
        // around; it gives no points. A chain of one point gets a single pass with both ends
        // equal.
        for (size_t s = 0; s + 1 < Achain.size() || (s == 0 && Achain.size() == 1); ++s) {
            const MvxPoint2 a = Achain[s], b = Achain.size() == 1 ? a : Achain[s + 1];
            // Positions along the segment as fractions, 0 at a and 1 at b, gathered from all
            // sections before any height is asked for.
            std::vector<double> at{0.0};
            const MvxBox2 reach{std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y),
                                std::max(a.y, b.y), 1};
            for (const auto& section : sections->sections()) {
                const MvxBox2& box = section->box();
                // Sections that only touch the segment's box stay in. Skipping the others matters
                // beyond speed, because crossings() requests the load of a section without data.
                if (box.minX > reach.maxX || box.maxX < reach.minX || box.minY > reach.maxY ||
                    box.maxY < reach.minY)
                    continue;
                // The corners run round the box, and the modulo below closes the ring from the
                // fourth back to the first.
                const MvxPoint2 corners[] = {
                    {box.minX, box.minY}, {box.maxX, box.minY}, {box.maxX, box.maxY}, {box.minX, box.maxY}};
                for (int32_t k = 0; k < 4; ++k)
                    segmentCrossing(a, b, corners[k], corners[(k + 1) % 4], at);
                section->crossings(a, b, at);
            }
            // Only the last segment adds its own end; elsewhere that corner is the 0.0 of the next
            // segment. With three points, s = 0 gives 2 >= 3 and adds nothing, while s = 1 gives 3
            // >= 3 and adds it.
            if (s + 2 >= Achain.size())
                at.push_back(1.0);
            std::sort(at.begin(), at.end());
            // One crossing can be reported several times, for example by two sections with a
            // common border. The list must be sorted first, as unique compares neighbours only.
            at.erase(std::unique(at.begin(), at.end(), [](double Al, double Ar) { return Ar - Al < 1e-12; }),
                     at.end());
            for (double t : at) {
                // Uses b itself at the end, because a.x + (b.x - a.x) can differ from b.x by
                // rounding.
                const double x = t == 1.0 ? b.x : a.x + t * (b.x - a.x);
                const double y = t == 1.0 ? b.y : a.y + t * (b.y - a.y);
                double h = 0.0;
                // Points without a height are left out with no mark, so the points on both sides
                // of a gap follow each other in the result.
                if (height(x, y, h))
                    result.push_back({x, y, h});
            }
            if (Achain.size() == 1)
                break;
        }
        return result;
    }

private:
    // Guards the three members below. m_refs and m_sections run in parallel, one entry each per
    // added section, and a null m_index means it must be built again.
    mutable std::mutex m_lock;
    std::vector<int64_t> m_refs;
    TSections m_sections;
    mutable std::shared_ptr<const TSectionIndex> m_index;
};

class TMvxElevationEvaluator : public TMvxGenericObject {
public:
    TMvxElevationEvaluator() : TMvxGenericObject(MVX_CLASS_TElevationEvaluator) {}
    // Shared with the model, not a copy: sections added later count at once, and the model object
    // lives on while the evaluator does.
    std::shared_ptr<TMvxElevationModel> m_model;
};

std::shared_ptr<TMvxElevationModel> modelOf(int64_t Aref) {
    return THandleTable::instance().get<TMvxElevationModel>(Aref, MVX_CLASS_TElevationModel);
}

// Null both for a handle that is no evaluator and for an evaluator that was made without a model.
std::shared_ptr<TMvxElevationModel> evaluatedModel(int64_t Aref) {
    auto evaluator =
        THandleTable::instance().get<TMvxElevationEvaluator>(Aref, MVX_CLASS_TElevationEvaluator);
    return evaluator ? evaluator->m_model : nullptr;
}

// Puts the profile into the polyline of the slot; false when it has no point.
int32_t answerProfile(MvxRef* aimPolyline, const std::vector<MvxPoint3>& Aprofile) {
    if (Aprofile.empty())
        return 0;
    // A polyline already in the slot is refilled in place; a new one is made only when the slot
    // holds none. An empty profile has returned before this and leaves the slot as it was.
    auto chain = chain3Of(*aimPolyline);
    if (!chain) {
        replaceSlot(aimPolyline, polyline3DCreate());
        chain = chain3Of(*aimPolyline);
    }
    chain->setPoints(Aprofile);
    return 1;
}

} // namespace

std::shared_ptr<TMvxGenericObject> makeElevationModel() {
    return std::make_shared<TMvxElevationModel>();
}

std::shared_ptr<TMvxGenericObject> makeElevationEvaluator() {
    return std::make_shared<TMvxElevationEvaluator>();
}

// An unknown handle or a model without sections gives a box whose state is still 0.
MvxRef elevationModelBox(MvxRef Aself) {
    MvxBox2 all{};
    if (auto model = modelOf(Aself))
        for (const auto& section : model->index()->sections())
            TSectionIndex::widen(all, section->box());
    return newRef<TMvxBox2>(all);
}

void elevationModelHeightRange(MvxRef Aself, double* aimMinHeight, double* aimMaxHeight) {
    auto model = modelOf(Aself);
    if (!model)
        return;
    // Starting from reversed infinities lets the first range replace both. Ranges 10 to 50 and -5
    // to 20 give -5 to 50; if no section has a range, low stays above high and the caller's
    // variables are left unchanged.
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (const auto& section : model->index()->sections()) {
        double sectionLow = 0.0, sectionHigh = 0.0;
        if (section->heightRange(sectionLow, sectionHigh))
            low = std::min(low, sectionLow), high = std::max(high, sectionHigh);
    }
    if (low > high)
        return;
    *aimMinHeight = low;
    *aimMaxHeight = high;
}

void elevationModelReset(MvxRef Aself) {
    if (auto model = modelOf(Aself))
        model->reset();
}

int32_t elevationModelNumSections(MvxRef Aself) {
    auto model = modelOf(Aself);
    return model ? model->count() : 0;
}

MvxRef elevationModelSectionAt(MvxRef Aself, int32_t Aindex) {
    auto model = modelOf(Aself);
    return model ? model->sectionAt(Aindex) : 0;
}

void elevationModelAddSection(MvxRef Aself, MvxRef Asection) {
    auto model = modelOf(Aself);
    auto section = elevationSectionOf(Asection);
    if (model && section)
        model->add(Asection, std::move(section));
}

// Returns a new counted reference, or 0 if no section holds the position. The visitor accepts the
// first holder without asking for a height, so this can be another section than the one that
// supplies the height there.
MvxRef elevationModelSectionOf(MvxRef Aself, MvxRef Aposition) {
    auto model = modelOf(Aself);
    auto position = valueOf<TMvxPoint2>(Aposition);
    if (!model || !position)
        return 0;
    TMvxElevationSection* section = model->index()->find(position->value.x, position->value.y,
                                                         [](TMvxElevationSection&) { return true; });
    if (!section)
        return 0;
    THandleTable::instance().addRef(section->ref());
    return section->ref();
}

// Of the two operation codes only one value each is told apart: 0 for AmeshOp and 1 for AheightOp;
// the rest are treated alike.
MvxRef elevationModelRestrictedMesh(MvxRef Aself, MvxRef Apolygons, int32_t AmeshOp, int32_t AheightOp) {
    auto model = modelOf(Aself);
    if (!model)
        return 0;
    return restrictedMesh(model->index()->sections(), polygonsOfArray(Apolygons), AmeshOp == 0,
                          AheightOp == 1);
}

MvxRef elevationModelRestrictedPolyMesh(MvxRef Aself, MvxRef ApolyMesh, int32_t AmeshOp) {
    auto model = modelOf(Aself);
    if (!model)
        return 0;
    // Passes false for the height operation, the same as any AheightOp other than 1 above.
    return restrictedMesh(model->index()->sections(), polygonsOfPolyMesh(ApolyMesh), AmeshOp == 0, false);
}

int32_t elevationModelProfile(MvxRef Aself, MvxRef* aimPolyline, MvxRef Astart, MvxRef Aend) {
    auto model = modelOf(Aself);
    auto start = valueOf<TMvxPoint2>(Astart);
    auto end = valueOf<TMvxPoint2>(Aend);
    if (!model || !start || !end)
        return 0;
    return answerProfile(aimPolyline, model->profile({start->value, end->value}));
}

int32_t elevationModelProfileAlong(MvxRef Aself, MvxRef* aimPolyline, MvxRef Aintervals) {
    auto model = modelOf(Aself);
    auto chain = chain2Of(Aintervals);
    if (!model || !chain)
        return 0;
    return answerProfile(aimPolyline, model->profile(chain->points()));
}

MvxRef elevationEvaluatorGet(MvxRef Amodel) {
    auto model = modelOf(Amodel);
    if (!model)
        return 0;
    auto evaluator = std::make_shared<TMvxElevationEvaluator>();
    evaluator->m_model = std::move(model);
    return THandleTable::instance().add(std::move(evaluator));
}

// Does the full height lookup and drops the value, so it can request loads just as
// elevationEvaluatorHeight does.
int32_t elevationEvaluatorHasHeight(MvxRef Aself, double Ax, double Ay) {
    auto model = evaluatedModel(Aself);
    double height = 0.0;
    return model && model->height(Ax, Ay, height) ? 1 : 0;
}

int32_t elevationEvaluatorHasHeightAt(MvxRef Aself, MvxRef Aposition) {
    auto position = valueOf<TMvxPoint2>(Aposition);
    return position ? elevationEvaluatorHasHeight(Aself, position->value.x, position->value.y) : 0;
}

double elevationEvaluatorHeight(MvxRef Aself, double Ax, double Ay) {
    auto model = evaluatedModel(Aself);
    double height = 0.0;
    // The answer without a height is NaN, which is unequal even to itself, so callers must test it
    // with isnan and not by comparison.
    return model && model->height(Ax, Ay, height) ? height : noHeight();
}

double elevationEvaluatorHeightAt(MvxRef Aself, MvxRef Aposition) {
    auto position = valueOf<TMvxPoint2>(Aposition);
    return position ? elevationEvaluatorHeight(Aself, position->value.x, position->value.y) : noHeight();
}

} // namespace vx::morvex
