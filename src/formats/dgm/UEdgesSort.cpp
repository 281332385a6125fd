/*
 * Turns a list of triangles into a table of edges sorted by vertex pair, and derives neighbours
 * and boundaries from it. An edge is stored with its smaller vertex first plus a flag for its real
 * direction, so both sides of a shared edge lie next to each other and a binary search finds them.
 * Pairs standing once are the boundary; they go, with their direction restored, into a second
 * table sorted by start vertex, which is walked into vertex chains or joined into 3-D outlines.
 */
#include "formats/dgm/UEdgesSort.h"

#include <algorithm>

#include "geometry/UDBOutline3d.h"
#include "geometry/UDBOutlines.h"

namespace vx {

VX_REGISTER_CLASS(TEdgesSort, TDBAbstractSort)
VX_REGISTER_CLASS(TEdgesLines, TDBAbstractSortInt)

namespace {

// Must give the same order as comparePair, since std::sort uses this one and the searches use the
// other. Direction and triangle number take no part, so the order inside a run of equal pairs is
// open.
bool pairLess(const TEdgesSortData& Aa, const TEdgesSortData& Ab) {
    return Aa.line.inda != Ab.line.inda ? Aa.line.inda < Ab.line.inda : Aa.line.indb < Ab.line.indb;
}

int32_t comparePair(const TEdgesSortLineData& Aa, const TEdgesSortLineData& Ab) {
    if (Aa.inda != Ab.inda)
        return Aa.inda < Ab.inda ? -1 : 1;
    return (Aa.indb > Ab.indb) - (Aa.indb < Ab.indb);
}

} // namespace

bool TEdgesSortLineData::initNormaly(int32_t a, int32_t b) {
    const bool swapped = a >= b;
    inda = swapped ? b : a;
    indb = swapped ? a : b;
    return swapped;
}

// --- edge table --------------------------------------------------------------------------

TEdgesSort::TEdgesSort(int32_t Aautoinc) : TDBAbstractSort(sizeof(TEdgesSortData), Aautoinc) {}

int32_t TEdgesSort::compareKeys(const void* AkeyA, const void* AkeyB) const {
    return comparePair(static_cast<const TEdgesSortData*>(AkeyA)->line,
                       static_cast<const TEdgesSortData*>(AkeyB)->line);
}

void TEdgesSort::add(int32_t Ainda, int32_t Aindb, int32_t Atind) {
    TEdgesSortData item{};
    item.swaped = item.line.initNormaly(Ainda, Aindb);
    item.tind = Atind;
    addItem(&item);
}

void TEdgesSort::addTriangle(int32_t Ainda, int32_t Aindb, int32_t Aindc, int32_t Atind) {
    add(Ainda, Aindb, Atind);
    add(Aindb, Aindc, Atind);
    add(Aindc, Ainda, Atind);
}

void TEdgesSort::addTriangles(const TDBInt& Aindices) {
    addTriangles({static_cast<const int32_t*>(Aindices.getDataPtr()), static_cast<size_t>(Aindices.maxind())},
                 0);
}

void TEdgesSort::addTriangles(std::span<const int32_t> Aentries, int32_t Aoffset) {
    // Manual sort lets both copies of a shared edge in; sorted insertion would turn the second
    // away and make the edge look like an outer one. One sort at the end then gives the order the
    // searches need.
    setManualsort(true);
    checkIncDimension(static_cast<int32_t>(Aentries.size()));
    // Testing i + 2 skips an incomplete last triple and can't wrap on an empty list, as size() - 2
    // would. Triangle numbers restart at 0 with each call.
    for (size_t i = 0; i + 2 < Aentries.size(); i += 3)
        addTriangle(Aentries[i] + Aoffset, Aentries[i + 1] + Aoffset, Aentries[i + 2] + Aoffset,
                    static_cast<int32_t>(i / 3));
    setManualsort(false);
    auto* items = static_cast<TEdgesSortData*>(getDataPtr());
    std::sort(items, items + maxind(), pairLess);
}

// For triangles 0 = (1, 2, 3) and 1 = (3, 2, 4) the pair (2, 3) stands twice: plain for triangle
// 0, swapped for triangle 1. Asking for 2 -> 3 gives reversed = false, so Asame = true picks
// triangle 0 and Asame = false picks triangle 1.
const TEdgesSortData* TEdgesSort::findPair(int32_t Astart, int32_t Aend, bool Asame) const {
    TEdgesSortLineData key{};
    const bool reversed = key.initNormaly(Astart, Aend);
    int32_t ind = searchIndexModeWith([&](int32_t Aind) { return comparePair(key, getItemData(Aind)->line); },
                                      SEARCH_MODE_FIRST_EQUAL);
    if (!checkIndex(ind))
        return nullptr;
    // Without allowdouble the search may land anywhere in a run of equal pairs.
    while (ind > 1 && comparePair(key, getItemData(ind - 1)->line) == 0)
        --ind;
    for (; ind <= maxind() && comparePair(key, getItemData(ind)->line) == 0; ++ind) {
        const TEdgesSortData* item = getItemData(ind);
        if ((item->swaped == reversed) == Asame)
            return item;
    }
    return nullptr;
}

const TEdgesSortData* TEdgesSort::getSiblingEdge(int32_t Astart, int32_t Aend) const {
    return findPair(Astart, Aend, false);
}

int32_t TEdgesSort::getSiblingEdgeTInd(int32_t Astart, int32_t Aend) const {
    const TEdgesSortData* item = getSiblingEdge(Astart, Aend);
    return item ? item->tind : -1;
}

const TEdgesSortData* TEdgesSort::getTriangle(int32_t Astart, int32_t Aend) const {
    return findPair(Astart, Aend, true);
}

int32_t TEdgesSort::getTriangleTInd(int32_t Astart, int32_t Aend) const {
    const TEdgesSortData* item = getTriangle(Astart, Aend);
    return item ? item->tind : -1;
}

int32_t TEdgesSort::getTriangle(int32_t Aindex) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getItemData(i)->line.contains(Aindex))
            return getItemData(i)->tind;
    return -1;
}

std::vector<int32_t> TEdgesSort::getVertexTriangles(int32_t AvertexCount) const {
    std::vector<int32_t> result(static_cast<size_t>(std::max(AvertexCount, 0)) + 1, -1);
    const auto note = [&](int32_t Avertex, int32_t Atind) {
        // Only the first record touching a vertex counts, which keeps this equal to getTriangle's
        // walk from the front.
        if (Avertex >= 1 && Avertex <= AvertexCount && result[Avertex] < 0)
            result[Avertex] = Atind;
    };
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TEdgesSortData* item = getItemData(i);
        note(item->line.inda, item->tind);
        note(item->line.indb, item->tind);
    }
    return result;
}

void TEdgesSort::getOutEdges(TEdgesLines& lines) const {
    lines.setManualsort(true);
    // i stands on the first record of a run of equal pairs and next moves just past the run. Only
    // a run of length one is an outer edge; a pair standing two or more times is skipped whole.
    for (int32_t i = 1; i <= maxind();) {
        int32_t next = i + 1;
        while (next <= maxind() && comparePair(getItemData(i)->line, getItemData(next)->line) == 0)
            ++next;
        if (next == i + 1)
            lines.add(*getItemData(i));
        i = next;
    }
    // The records came in pair order, but a swapped one starts at its larger vertex: (1, 3)
    // swapped starts at 3, so sorting by start is still needed.
    lines.sortStable();
    lines.setManualsort(false);
}

// Each round opens a chain with the first unused edge and keeps adding an edge that starts where
// the chain ends. With 1->2, 2->4, 3->1 and 4->3 it collects 1 2 4 3 1 and stops, as the only edge
// leaving 1 is used. The used flags live in the local table, so the call can be repeated.
void TEdgesSort::getOutEdges(TDBObjectBase& indices) const {
    TEdgesLines lines(1024);
    getOutEdges(lines);
    int32_t firstUnused = 1;
    for (;;) {
        while (firstUnused <= lines.maxind() && lines.getItemData(firstUnused)->used)
            ++firstUnused;
        if (firstUnused > lines.maxind())
            break;
        TEdgesLinesData* line = lines.getItemData(firstUnused);
        auto chain = std::make_unique<TDBInt>(512);
        chain->add(line->start);
        chain->add(line->ende);
        line->used = true;
        for (;;) {
            const int32_t last = chain->getItemData(chain->maxind());
            TEdgesLinesData* nextLine = nullptr;
            // The search lands on the first edge starting at last or later; several edges may
            // start at one vertex, so the run is scanned for an unused one.
            for (int32_t k = lines.searchIndexMode(last, SEARCH_MODE_FIRST_NOT_SMALLER);
                 lines.checkIndex(k) && lines.getItemData(k)->start == last; ++k)
                if (!lines.getItemData(k)->used) {
                    nextLine = lines.getItemData(k);
                    break;
                }
            if (!nextLine)
                break;
            chain->add(nextLine->ende);
            nextLine->used = true;
        }
        indices.add(chain.release());
    }
}

// --- outer edges -------------------------------------------------------------------------

TEdgesLines::TEdgesLines(int32_t Aautoinc) : TDBAbstractSortInt(sizeof(TEdgesLinesData), Aautoinc) {
    setAllowdouble(true);
}

void TEdgesLines::add(const TEdgesSortData& Aline) {
    TEdgesLinesData item{};
    item.start = Aline.swaped ? Aline.line.indb : Aline.line.inda;
    item.ende = Aline.swaped ? Aline.line.inda : Aline.line.indb;
    addItem(&item);
}

void TEdgesLines::sortStable() {
    auto* items = static_cast<TEdgesLinesData*>(getDataPtr());
    std::stable_sort(items, items + maxind(), [](const TEdgesLinesData& Aa, const TEdgesLinesData& Ab) {
        return Aa.start < Ab.start;
    });
}

bool TEdgesLines::getSibling(const TEdgesSort& Aedges, int32_t Aind, int32_t& succ, int32_t& pred,
                             int32_t& trisucc, int32_t& tripred) const {
    // Clearing first means a vertex with only one neighbour returns false with that half filled
    // in. 0 is also a valid triangle number, so only the return value tells success.
    succ = pred = trisucc = tripred = 0;
    bool hasSucc = false;
    bool hasPred = false;
    for (int32_t i = 1; i <= maxind() && !(hasSucc && hasPred); ++i) {
        const TEdgesLinesData* line = getItemData(i);
        if (!hasSucc && line->start == Aind) {
            succ = line->ende;
            trisucc = Aedges.getTriangleTInd(line->start, line->ende);
            hasSucc = true;
        }
        if (!hasPred && line->ende == Aind) {
            pred = line->start;
            tripred = Aedges.getTriangleTInd(line->start, line->ende);
            hasPred = true;
        }
    }
    return hasSucc && hasPred;
}

std::vector<TEdgesSibling> TEdgesLines::getSiblings(const TEdgesSort& Aedges, int32_t AvertexCount) const {
    std::vector<TEdgesSibling> result(static_cast<size_t>(std::max(AvertexCount, 0)) + 1);
    std::vector<uint8_t> seen(result.size(), 0); // bit 1: successor found, bit 2: predecessor found
    const auto inRange = [&](int32_t Av) { return Av >= 1 && Av <= AvertexCount; };
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TEdgesLinesData* line = getItemData(i);
        if (inRange(line->start) && !(seen[line->start] & 1)) {
            seen[line->start] |= 1;
            result[line->start].succ = line->ende;
            result[line->start].trisucc = Aedges.getTriangleTInd(line->start, line->ende);
        }
        if (inRange(line->ende) && !(seen[line->ende] & 2)) {
            seen[line->ende] |= 2;
            result[line->ende].pred = line->start;
            result[line->ende].tripred = Aedges.getTriangleTInd(line->start, line->ende);
        }
    }
    for (size_t v = 1; v < result.size(); ++v)
        result[v].found = seen[v] == 3;
    return result;
}

std::unique_ptr<TDBOutlines>
TEdgesLines::getOutlines(const std::function<TFloat3d(int32_t)>& AgetVertex) const {
    if (!hasData())
        return nullptr;
    constexpr double eps = 1e-8;
    auto outlines = std::make_unique<TDBOutlines>(64);
    const auto outline = [&](int32_t Aind) { return static_cast<TDBOutline3d*>(outlines->getOutline(Aind)); };
    const auto first = [&](int32_t Aind) { return *outline(Aind)->getItemFloat3dData(1); };
    const auto last = [&](int32_t Aind) {
        return *outline(Aind)->getItemFloat3dData(outline(Aind)->maxind());
    };
    int32_t current = 0;
    // An edge extends the current piece, else the first piece ending at its start, else it opens a
    // new one. 1->2, 2->4, 3->1, 4->3 give the pieces 1 2 4 3 and 3 1, which the join below turns
    // into 1 2 4 3 1. Points are compared by position, not by vertex number.
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TFloat3d a = AgetVertex(getItemData(i)->start);
        const TFloat3d b = AgetVertex(getItemData(i)->ende);
        if (current == 0 || !last(current).isEqual(a, eps)) {
            current = 0;
            for (int32_t k = 1; k <= outlines->maxind() && current == 0; ++k)
                if (last(k).isEqual(a, eps))
                    current = k;
        }
        if (current == 0) {
            auto created = std::make_unique<TDBOutline3d>(64);
            created->add(a, 0);
            current = outlines->add(created.release());
        }
        outline(current)->add(b, 0);
    }
    // Join pieces whose ends meet, always looking from the last piece backwards.
    const auto appendTail = [&](int32_t Atarget, int32_t Asource) {
        TDBOutline3d* target = outline(Atarget);
        TDBOutline3d* source = outline(Asource);
        for (int32_t p = 2; p <= source->maxind(); ++p)
            target->add(*source->getItemFloat3dData(p), 0);
    };
    int32_t k = outlines->maxind();
    // After a merge the search starts again from the last piece, since the longer piece may now
    // meet others. Each round drops a piece or lowers k, so the loop ends.
    while (k > 1) {
        bool merged = false;
        for (int32_t j = k - 1; j >= 1 && !merged; --j) {
            if (first(k).isEqual(last(j), eps)) {
                appendTail(j, k);
                outlines->deleteObject(k, true);
                merged = true;
            } else if (last(k).isEqual(first(j), eps)) {
                appendTail(k, j);
                // The joined outline is k, but it has to take j's place. It is taken out with
                // false so that it stays alive, and as k > j the removal doesn't shift j.
                TObject* moved = outlines->getObject(k);
                outlines->deleteObject(k, false);
                outlines->setObject(j, moved);
                merged = true;
            }
        }
        k = merged ? outlines->maxind() : k - 1;
    }
    return outlines;
}

} // namespace vx
