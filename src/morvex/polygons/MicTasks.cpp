// Polygon sets and the operation trees over them. A set keeps its geometry as a clipper mesh,
// a 2-D polygon mesh or both (attributes of the generic object). A task is a leaf holding
// sets or an operation over the results of other tasks; calculating it calculates what it
// is built from first. Every computed result is one set carrying both meshes; an empty
// outcome gives no set at all.

#include <algorithm>
#include <cmath>
#include <mutex>

#include "morvex/Arrays.h"
#include "morvex/catalogue/polygons_services.h"
#include "morvex/catalogue/polygons_tags.h"
#include "morvex/polygons/PolygonSets.h"

namespace vx::morvex {

namespace {

// Trivial and Container are the leaf kinds, whose operands are polygon sets. For the others the
// operands are tasks, and compute() works on their result rings. None matches no case in compute()
// and ends in the error state.
enum class TTaskKind {
    None, // made without a meaning (the operations the library does not know)
    Trivial,
    Container,
    Offset,
    Fusion,
    UnaryIntersection,
    Union,
    Intersection,
    Difference,
    MultiUnion,
    MultiDifference,
    MultiOffset
};

// INIT and PREPARED still let calculate() do its work. CALCULATED and ERROR make it return at once
// until reset() goes back to INIT.
constexpr int32_t STATE_INIT = 0;
constexpr int32_t STATE_PREPARED = 1;
constexpr int32_t STATE_CALCULATED = 2;
constexpr int32_t STATE_ERROR = 3;

bool isSet(int64_t Aref) {
    return mvx_ClassOf(Aref) == MVX_CLASS_TMICMesh;
}

// Takes the first mesh present, clipper before polygon mesh, and never adds the two: a computed
// set holds the same rings in both, so a sum would count its area twice. A clipper mesh without
// rings still hides the polygon mesh.
TRings2 setRings(int64_t Aset) {
    for (const char* key : {"ClipperMesh", "PolyMesh2D"}) {
        const int64_t mesh = getAttrRef(Aset, key);
        auto rings = ringSetOf(mesh);
        mvx_Release(mesh);
        if (rings)
            return rings->rings();
    }
    return {};
}

// Starts with state 0, which means empty; widenBox() sets 1 at the first point. A set without
// points therefore keeps an empty box, which boxesMeet() rejects.
MvxBox2 setBox(int64_t Aset) {
    MvxBox2 box{};
    for (const TRing2& ring : setRings(Aset))
        widenBox(box, ring);
    return box;
}

// The comparison is closed, so boxes sharing just an edge meet: x 0..4 and x 4..5 pass on 4 <= 4,
// while 5..6 fails. Without the state test an empty box would act as a point at the origin, since
// it holds zeros.
bool boxesMeet(const MvxBox2& Aa, const MvxBox2& Ab) {
    return Aa.state != 0 && Ab.state != 0 && Aa.minX <= Ab.maxX && Ab.minX <= Aa.maxX && Aa.minY <= Ab.maxY &&
           Ab.minY <= Aa.maxY;
}

// A new set holding Arings as both meshes, 0 for an empty outcome.
int64_t newSet(const std::optional<TRings2>& Arings) {
    // A failed operation (no value) and an empty list both become 0 here, so a caller that must
    // tell them apart has to look at the optional first, as calculate() does.
    if (!Arings || Arings->empty())
        return 0;
    const int64_t set = makeObject(MVX_CLASS_TMICMesh);
    if (auto object = genericOf(set)) {
        // The reference from newRingSet() is handed over, hence no release here. The two meshes
        // hold separate copies of the rings.
        object->adoptRef("ClipperMesh", newRingSet(MVX_CLASS_TClipperMesh, *Arings));
        object->adoptRef("PolyMesh2D", newRingSet(MVX_CLASS_TPolyMesh2D, *Arings));
    }
    return set;
}

// One node of the tree. build() sets kind, operands and offset right after creation; calculate()
// pulls results up from the operands and keeps them until reset(). m_taskLock guards state and
// results only. The other fields are read without it, which relies on build() not running again
// once the task is shared.
class TMvxMICTask : public TMvxGenericObject {
public:
    TMvxMICTask() : TMvxGenericObject(MVX_CLASS_TMICTask) {}
    // Gives back one count per operand, taken in newTask(), and one per result, which a leaf added
    // itself or which came with the set from newSet().
    ~TMvxMICTask() override {
        for (int64_t ref : m_operands)
            mvx_Release(ref);
        for (int64_t ref : m_results)
            mvx_Release(ref);
    }

    // Takes counted references to the operands.
    void build(TTaskKind Akind, std::vector<int64_t> Aoperands, double Aoffset = 0) {
        m_kind = Akind;
        m_operands = std::move(Aoperands);
        m_offset = Aoffset;
    }

    // Calculates the operands while holding this task's own lock, so a second caller waits and
    // then finds the finished state. Locks are taken from parent to operand, an order that needs a
    // graph without cycles; newTask() keeps to it by accepting only tasks that already exist.
    void calculate() {
        std::lock_guard guard(m_taskLock);
        // Finished states stick: a failed task is not tried again before reset(), and a repeated
        // call does not store the results twice.
        if (m_state == STATE_CALCULATED || m_state == STATE_ERROR)
            return;
        const bool leaf = m_kind == TTaskKind::Trivial || m_kind == TTaskKind::Container;
        std::vector<TRings2> inputs;
        if (!leaf) {
            for (int64_t operand : m_operands) {
                auto task = taskOf(operand);
                // A failing operand fails its parent, so an error climbs to the root. An operand
                // that calculated to nothing is no failure and hands over an empty ring list.
                if (!task || !task->calculated()) {
                    m_state = STATE_ERROR;
                    return;
                }
                // An empty operand still takes its slot, because compute() finds the left side or
                // minuend by position, at Ainputs[0].
                inputs.push_back(task->resultRings());
            }
        }
        m_state = STATE_PREPARED;
        if (leaf) {
            for (int64_t set : m_operands) {
                // A leaf passes its sets on unmerged: a container of three sets has three results.
                // They are counted again because operands and results are released separately.
                mvx_AddRef(set);
                m_results.push_back(set);
            }
            m_state = STATE_CALCULATED;
            return;
        }
        std::optional<TRings2> outcome = compute(inputs);
        if (!outcome) {
            m_state = STATE_ERROR;
            return;
        }
        // An empty outcome stores no set but still ends in CALCULATED, as with the intersection of
        // two disjoint squares.
        if (const int64_t set = newSet(outcome))
            m_results.push_back(set);
        m_state = STATE_CALCULATED;
    }

    // Clears this task only: its operands keep their results, and the next calculate() starts from
    // those. The references are swapped out first so that sets are freed after the lock is gone.
    void reset() {
        std::vector<int64_t> results;
        {
            std::lock_guard guard(m_taskLock);
            results.swap(m_results);
            m_state = STATE_INIT;
        }
        for (int64_t ref : results)
            mvx_Release(ref);
    }

    int32_t state() const {
        std::lock_guard guard(m_taskLock);
        return m_state;
    }
    // The references carry no added count and last only while the task holds its results; whoever
    // hands one out must count it, as micTaskResultAt() does.
    std::vector<int64_t> results() const {
        std::lock_guard guard(m_taskLock);
        return m_results;
    }
    std::vector<int64_t> operands() const { return m_operands; }
    bool isLeaf() const { return m_kind == TTaskKind::Trivial || m_kind == TTaskKind::Container; }

    static std::shared_ptr<TMvxMICTask> taskOf(int64_t Aref) {
        return THandleTable::instance().get<TMvxMICTask>(Aref, MVX_CLASS_TMICTask);
    }

private:
    // calculate() and state() lock the operand one after the other. The caller must not hold that
    // lock already, since std::mutex is not recursive.
    bool calculated() {
        calculate();
        return state() == STATE_CALCULATED;
    }

    // All rings of all results: under the sets' winding rule they cover the results' union.
    TRings2 resultRings() const {
        TRings2 rings;
        for (int64_t set : results())
            for (TRing2& ring : setRings(set))
                rings.push_back(std::move(ring));
        return rings;
    }

    // Runs under the lock taken by calculate(), so it must not call this task's own state() or
    // results(). No value means failure.
    std::optional<TRings2> compute(const std::vector<TRings2>& Ainputs) const {
        // Joins the inputs from Afrom on. all(1) leaves out the minuend, so A minus B minus C
        // becomes A minus the joined rings of B and C; with a single input it is empty.
        const auto all = [&](size_t Afrom) {
            TRings2 rings;
            for (size_t i = Afrom; i < Ainputs.size(); ++i)
                rings.insert(rings.end(), Ainputs[i].begin(), Ainputs[i].end());
            return rings;
        };
        switch (m_kind) {
        case TTaskKind::Fusion:
        case TTaskKind::MultiUnion:
        case TTaskKind::Union:
            return uniteSet(all(0));
        case TTaskKind::Intersection:
            // The binary factories pass two operands and calculate() adds one input for each, so
            // both indexes exist.
            return combineSets(TSetOperation::Intersection, Ainputs[0], Ainputs[1]);
        case TTaskKind::Difference:
        case TTaskKind::MultiDifference:
            return combineSets(TSetOperation::Difference, Ainputs[0], all(1));
        case TTaskKind::Offset:
        case TTaskKind::MultiOffset:
            return offsetSet(all(0), m_offset);
        case TTaskKind::UnaryIntersection:
            // Ainputs has the source's sets already joined, which loses where one ends and the
            // next begins, so this kind goes back to the source task.
            return intersectResults();
        default:
            return std::nullopt;
        }
    }

    // The common part of all result sets of the single source task.
    std::optional<TRings2> intersectResults() const {
        auto source = taskOf(m_operands.front());
        const std::vector<int64_t> sets = source->results();
        if (sets.empty())
            return TRings2{};
        // Even a single set passes through uniteSet(). The loop stops at the first failed or empty
        // step, as a further intersection cannot bring area back.
        std::optional<TRings2> common = uniteSet(setRings(sets.front()));
        for (size_t i = 1; common && !common->empty() && i < sets.size(); ++i)
            common = combineSets(TSetOperation::Intersection, *common, setRings(sets[i]));
        return common;
    }

    mutable std::mutex m_taskLock;
    TTaskKind m_kind = TTaskKind::None;
    std::vector<int64_t> m_operands;
    double m_offset = 0;
    int32_t m_state = STATE_INIT;
    std::vector<int64_t> m_results;
};

// A new task over counted references to Aoperands (0 when an operand is missing or of the
// wrong class: ArequireSets asks for polygon sets, otherwise tasks).
int64_t newTask(TTaskKind Akind, const std::vector<int64_t>& Aoperands, bool ArequireSets,
                double Aoffset = 0) {
    // The operands are checked before anything is created or counted, so a refusal has nothing to
    // undo. An empty list passes.
    for (int64_t operand : Aoperands)
        if (ArequireSets ? !isSet(operand) : !TMvxMICTask::taskOf(operand))
            return 0;
    const int64_t ref = makeObject(MVX_CLASS_TMICTask);
    auto task = TMvxMICTask::taskOf(ref);
    // Counts go by entry: a task named twice gets two, matching the releases in the destructor.
    for (int64_t operand : Aoperands)
        mvx_AddRef(operand);
    task->build(Akind, Aoperands, Aoffset);
    return ref;
}

std::vector<int64_t> arrayItems(int64_t Aarray) {
    auto array = THandleTable::instance().get<TMvxArrayObject>(Aarray, MVX_CLASS_ARRAY_OBJECT);
    return array ? array->items() : std::vector<int64_t>{};
}

void appendInfo(int64_t Ainfos, int64_t Atask, int64_t Aset) {
    const int64_t info = makeObject(MVX_CLASS_TMICMeshInfo);
    auto object = genericOf(info);
    object->setRef("Task", Atask);
    object->setRef("MICMesh", Aset);
    mvx_ArrayObject_Add(Ainfos, info);
    mvx_Release(info);
}

// Adds to Ainfos the leaf sets under Atask whose extent meets Abox, each with its leaf.
void appendSources(const std::shared_ptr<TMvxMICTask>& Atask, const MvxBox2& Abox, int64_t Ainfos) {
    // Visits operands in order, so the infos follow the tree from left to right. Only extents are
    // compared: a set whose box meets Abox is listed even if its outline does not, and a leaf
    // reached by two paths appears twice.
    if (!Atask->isLeaf()) {
        for (int64_t operand : Atask->operands())
            appendSources(TMvxMICTask::taskOf(operand), Abox, Ainfos);
        return;
    }
    for (int64_t set : Atask->operands()) {
        if (boxesMeet(setBox(set), Abox))
            appendInfo(Ainfos, Atask->ref(), set);
    }
}

int64_t setFromMesh(int64_t Amesh, int32_t AmeshClass, const char* Akey) {
    if (mvx_ClassOf(Amesh) != AmeshClass)
        return 0;
    const int64_t set = makeObject(MVX_CLASS_TMICMesh);
    setAttrRef(set, Akey, Amesh);
    return set;
}

int32_t hasMesh(int64_t Aself, const char* Akey) {
    const int64_t mesh = getAttrRef(Aself, Akey);
    mvx_Release(mesh);
    return mesh ? 1 : 0;
}

// Only the named form changes. While a set carries both, the geometry queries go on reading the
// clipper mesh.
void setMesh(int64_t Aself, int64_t Amesh, int32_t AmeshClass, const char* Akey) {
    if (isSet(Aself) && (Amesh == 0 || mvx_ClassOf(Amesh) == AmeshClass))
        setAttrRef(Aself, Akey, Amesh);
}

} // namespace

std::shared_ptr<TMvxGenericObject> makeMICTask() {
    return std::make_shared<TMvxMICTask>();
}

int64_t micMeshFromClipper(int64_t Amesh) {
    return setFromMesh(Amesh, MVX_CLASS_TClipperMesh, "ClipperMesh");
}

int64_t micMeshFromPolyMesh(int64_t Amesh) {
    return setFromMesh(Amesh, MVX_CLASS_TPolyMesh2D, "PolyMesh2D");
}

int64_t micMeshID(int64_t Aself) {
    if (!isSet(Aself))
        return mvx_Guid_Empty();
    // A set over a shape's clipper mesh goes by the shape's id.
    const int64_t clipper = getAttrRef(Aself, "ClipperMesh");
    const int64_t id = clipper ? getAttrRef(clipper, "ID") : 0;
    mvx_Release(clipper);
    return id ? id : instanceGuidOf(Aself);
}

// Adds up in size_t and caps the sum, so a huge set cannot wrap to a negative count.
int32_t micMeshTotalNumPoints(int64_t Aself) {
    size_t total = 0;
    for (const TRing2& ring : setRings(Aself))
        total += ring.size();
    return static_cast<int32_t>(std::min<size_t>(total, INT32_MAX));
}

int64_t micMeshBBox(int64_t Aself) {
    const MvxBox2 box = setBox(Aself);
    const int64_t handle = mvx_Box2_Create();
    mvx_Box2_Fill(handle, &box);
    return handle;
}

// Holes run the other way round and count as negative: an outer ring of 100 with a hole of 16
// gives 84.
double micMeshArea(int64_t Aself) {
    double area = 0;
    for (const TRing2& ring : setRings(Aself))
        area += ringSignedArea(ring);
    return area;
}

double micMeshPerimeter(int64_t Aself) {
    double perimeter = 0;
    for (const TRing2& ring : setRings(Aself))
        perimeter += chainLength(ring, true);
    return perimeter;
}

int32_t micMeshMeetsBox(int64_t Aself, int64_t Abox) {
    const MvxBox2* box = mvx_Box2_Read(Abox);
    return box && boxesMeet(setBox(Aself), *box) ? 1 : 0;
}

int32_t micMeshHasClipper(int64_t Aself) {
    return hasMesh(Aself, "ClipperMesh");
}

int64_t micMeshClipper(int64_t Aself) {
    return getAttrRef(Aself, "ClipperMesh");
}

void micMeshSetClipper(int64_t Aself, int64_t Amesh) {
    setMesh(Aself, Amesh, MVX_CLASS_TClipperMesh, "ClipperMesh");
}

int32_t micMeshHasPolyMesh(int64_t Aself) {
    return hasMesh(Aself, "PolyMesh2D");
}

int64_t micMeshPolyMesh(int64_t Aself) {
    return getAttrRef(Aself, "PolyMesh2D");
}

void micMeshSetPolyMesh(int64_t Aself, int64_t Amesh) {
    setMesh(Aself, Amesh, MVX_CLASS_TPolyMesh2D, "PolyMesh2D");
}

int64_t micMeshTryIntersect(int64_t Aself, int64_t Abox) {
    const MvxBox2* box = mvx_Box2_Read(Abox);
    if (!isSet(Aself) || !box || box->state == 0)
        return 0;
    // The corners run counter-clockwise, which makes the rectangle a fill. The box 1..3 by -1..1
    // starts at (1, -1), goes on to (3, -1) and has area 4.
    const TRings2 rectangle{
        {{box->minX, box->minY}, {box->maxX, box->minY}, {box->maxX, box->maxY}, {box->minX, box->maxY}}};
    return newSet(combineSets(TSetOperation::Intersection, setRings(Aself), rectangle));
}

int64_t micMeshClip(int32_t Aoperation, int64_t Aleft, int64_t Aright, int32_t /*AdeepCopy*/) {
    // Results are always new geometry, so a deep copy is what every call gets.
    if (!isSet(Aleft) || Aoperation < 0 || Aoperation > 3)
        return 0;
    return newSet(combineSets(static_cast<TSetOperation>(Aoperation), setRings(Aleft), setRings(Aright)));
}

int64_t micMeshClipList(int32_t Aoperation, int64_t Aleft, int64_t Arights) {
    if (!isSet(Aleft) || Aoperation < 0 || Aoperation > 3)
        return 0;
    // The list counts as one set: the union of its members.
    TRings2 rights;
    for (int64_t set : arrayItems(Arights))
        for (TRing2& ring : setRings(set))
            rights.push_back(std::move(ring));
    return newSet(combineSets(static_cast<TSetOperation>(Aoperation), setRings(Aleft), rights));
}

int64_t micInfoTask(int64_t Aself) {
    return getAttrRef(Aself, "Task");
}

int64_t micInfoMesh(int64_t Aself) {
    return getAttrRef(Aself, "MICMesh");
}

int64_t micTaskTrivial(int64_t Amesh) {
    return newTask(TTaskKind::Trivial, {Amesh}, true);
}

int64_t micTaskContainer(int64_t Ameshes) {
    if (mvx_ClassOf(Ameshes) != MVX_CLASS_ARRAY_OBJECT)
        return 0;
    std::vector<int64_t> sets = arrayItems(Ameshes);
    // A single 0 would make newTask() refuse the whole list, so empty slots go first. The task
    // lists of the multi operations are not filtered this way.
    std::erase(sets, 0);
    return newTask(TTaskKind::Container, sets, true);
}

int64_t micTaskOffset(int64_t Asource, double Aoffset) {
    return newTask(TTaskKind::Offset, {Asource}, false, Aoffset);
}

int64_t micTaskFusion(int64_t Asource) {
    return newTask(TTaskKind::Fusion, {Asource}, false);
}

int64_t micTaskUnaryIntersection(int64_t Asource) {
    return newTask(TTaskKind::UnaryIntersection, {Asource}, false);
}

int64_t micTaskUnion(int64_t Aleft, int64_t Aright) {
    return newTask(TTaskKind::Union, {Aleft, Aright}, false);
}

int64_t micTaskIntersection(int64_t Aleft, int64_t Aright) {
    return newTask(TTaskKind::Intersection, {Aleft, Aright}, false);
}

int64_t micTaskDifference(int64_t Aleft, int64_t Aright) {
    return newTask(TTaskKind::Difference, {Aleft, Aright}, false);
}

int64_t micTaskMultiUnion(int64_t Aterms) {
    // arrayItems() reads a wrong object as an empty list, so the class test is what separates it
    // from a real array without terms.
    if (mvx_ClassOf(Aterms) != MVX_CLASS_ARRAY_OBJECT)
        return 0;
    return newTask(TTaskKind::MultiUnion, arrayItems(Aterms), false);
}

int64_t micTaskMultiDifference(int64_t Aminuend, int64_t Asubtrahends) {
    if (mvx_ClassOf(Asubtrahends) != MVX_CLASS_ARRAY_OBJECT)
        return 0;
    // The minuend must come first, because compute() subtracts everything after position 0 from
    // it.
    std::vector<int64_t> operands{Aminuend};
    for (int64_t task : arrayItems(Asubtrahends))
        operands.push_back(task);
    return newTask(TTaskKind::MultiDifference, operands, false);
}

int64_t micTaskMultiOffset(int64_t Asources, double Aoffset) {
    if (mvx_ClassOf(Asources) != MVX_CLASS_ARRAY_OBJECT)
        return 0;
    return newTask(TTaskKind::MultiOffset, arrayItems(Asources), false, Aoffset);
}

void micTaskCalculate(int64_t Aself) {
    if (auto task = TMvxMICTask::taskOf(Aself))
        task->calculate();
}

void micTaskReset(int64_t Aself) {
    if (auto task = TMvxMICTask::taskOf(Aself))
        task->reset();
}

int32_t micTaskState(int64_t Aself) {
    auto task = TMvxMICTask::taskOf(Aself);
    return task ? task->state() : STATE_INIT;
}

int32_t micTaskNumResults(int64_t Aself) {
    auto task = TMvxMICTask::taskOf(Aself);
    return task ? static_cast<int32_t>(task->results().size()) : 0;
}

// Does not calculate: before micTaskCalculate() there are no results and the answer is 0. The
// caller gets a counted reference to release.
int64_t micTaskResultAt(int64_t Aself, int32_t Aindex) {
    auto task = TMvxMICTask::taskOf(Aself);
    if (!task)
        return 0;
    const std::vector<int64_t> results = task->results();
    if (Aindex < 0 || Aindex >= static_cast<int32_t>(results.size()))
        return 0;
    mvx_AddRef(results[Aindex]);
    return results[Aindex];
}

// Adds set by set without uniting, so the overlap of two sets in a container counts twice.
double micTaskResultArea(int64_t Aself) {
    auto task = TMvxMICTask::taskOf(Aself);
    double area = 0;
    if (task)
        for (int64_t set : task->results())
            area += micMeshArea(set);
    return area;
}

int64_t micTaskBBox(int64_t Aself) {
    MvxBox2 plan{};
    if (auto task = TMvxMICTask::taskOf(Aself))
        for (int64_t set : task->results())
            for (const TRing2& ring : setRings(set))
                widenBox(plan, ring);
    // Sets are flat, so z spans 0..0. Passing the state on keeps an empty extent an empty box.
    const MvxBox3 box{plan.minX, plan.maxX, plan.minY, plan.maxY, 0, 0, plan.state};
    const int64_t handle = mvx_Box3_Create();
    mvx_Box3_Fill(handle, &box);
    return handle;
}

int32_t micTaskFindIndex(int64_t Aself, int64_t Amesh) {
    auto task = TMvxMICTask::taskOf(Aself);
    if (!task || Amesh == 0)
        return -1;
    // A leaf is searched in its operands and so answers before it is calculated; other tasks know
    // only their results. The comparison goes by handle, and the first match wins.
    const std::vector<int64_t> sets = task->isLeaf() ? task->operands() : task->results();
    const auto it = std::find(sets.begin(), sets.end(), Amesh);
    return it == sets.end() ? -1 : static_cast<int32_t>(it - sets.begin());
}

void micTaskAppendInformation(int64_t Aself, int64_t* AaimInfos, int32_t AresultIndex) {
    auto task = TMvxMICTask::taskOf(Aself);
    if (!task || !AaimInfos)
        return;
    const std::vector<int64_t> results = task->results();
    if (AresultIndex < 0 || AresultIndex >= static_cast<int32_t>(results.size()))
        return;
    // Comes after the index check, so a bad index leaves the caller's slot alone. An array already
    // there is kept and appended to.
    if (mvx_ClassOf(*AaimInfos) != MVX_CLASS_ARRAY_OBJECT)
        replaceSlot(AaimInfos, mvx_ArrayObject_Create(MVX_CLASS_TMICMeshInfo));
    const int64_t set = results[AresultIndex];
    if (task->isLeaf())
        appendInfo(*AaimInfos, Aself, set);
    else
        appendSources(task, setBox(set), *AaimInfos);
}

} // namespace vx::morvex
