/*
 * Finds the vertices of an array that coincide, by hashing each rounded position and keeping the
 * (hash, vertex number) pairs sorted by hash, so that one bucket is one run of equal hashes. Pairs
 * are appended unsorted, finish puts them in order and notes where each vertex stands, and only
 * then can a search read a run. A bucket is just a list of candidates; the iterators copy it and
 * filter it by the real distances. On top of this lie a wrapper that keeps an active flag per
 * vertex and a map that copies vertices to another array once each.
 */
#include "scene/objects/UoglVerticesSort.h"

#include <algorithm>
#include <cmath>

#include "core/UCRC.h"
#include "scene/objects/UoglVertices.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TVerticesSortInterface, TObject)
VX_REGISTER_ABSTRACT_CLASS(TVerticesSortHash, TVerticesSortInterface)
VX_REGISTER_CLASS(ToglVerticesSortHash, TVerticesSortHash)
VX_REGISTER_CLASS(TVerticesSortIterator, TObject)
VX_REGISTER_CLASS(TVerticesSortHashIterator, TVerticesSortIterator)
VX_REGISTER_CLASS(ToglVerticesSortIteratorNT, TVerticesSortHashIterator)
VX_REGISTER_CLASS(TDBVerticesActive, TDBAbstractSortInt)
VX_REGISTER_ABSTRACT_CLASS(TVerticesSortActive, TVerticesSortInterface)
VX_REGISTER_CLASS(ToglVerticesSortActive, TVerticesSortActive)
VX_REGISTER_CLASS(ToglVerticesMap, TDBSortIntIntMap)

namespace {

// Candidates closer than this on every axis (and in normal and texture coordinates, for
// the NT iterator) count as the same vertex.
constexpr double SAME_VERTEX = 1e-5;

double roundToThousandths(double Avalue) {
    // nearbyint in the default rounding mode takes halves to the even neighbour; adding 0
    // turns a minus zero into zero.
    return std::nearbyint(Avalue * 1000.0) / 1000.0 + 0.0;
}

bool near(double Aa, double Ab) {
    // The comparison is strict, and a NaN on either side makes it false, so a vertex with a NaN
    // coordinate is not even near itself.
    return std::fabs(Aa - Ab) < SAME_VERTEX;
}

} // namespace

// A CRC depends on the order of its input, so x, y and z must go in the same way everywhere.
// Different positions can still meet in one 32-bit value, which is one reason why accept compares
// coordinates again.
uint32_t getVertexHash(const TFloat3d& Avertex) {
    TCRC crc;
    crc.add(roundToThousandths(Avertex.x));
    crc.add(roundToThousandths(Avertex.y));
    crc.add(roundToThousandths(Avertex.z));
    return crc.get();
}

// --- hash sort ---------------------------------------------------------------------------

TVerticesSortHash::TVerticesSortHash() : m_hashs(1024) {
    // Coinciding vertices have equal hashes, so the table has to take the same key more than once.
    m_hashs.setAllowdouble(true);
    m_hashs.setManualsort(true);
}

void TVerticesSortHash::setDimension(int32_t Adim) {
    m_hashs.checkDimension(Adim);
}

void TVerticesSortHash::clear() {
    m_hashs.clear();
    m_slots.clear();
    // finish has switched manual sorting off; the next fill needs it on again to append without
    // sorting.
    m_hashs.setManualsort(true);
}

void TVerticesSortHash::add(int32_t AvertexInd) {
    // The position is read and hashed now, not at search time. The cast to signed is repeated in
    // search, so both sides compare the same key.
    m_hashs.add(static_cast<int32_t>(getVertexHash(getVertex(AvertexInd))), AvertexInd);
}

void TVerticesSortHash::finish() {
    // One sort of the plain records; ties by vertex number, so a bucket lists its vertices
    // in ascending order whatever order they were entered in.
    auto* first = static_cast<TDBSortIntIntMapData*>(m_hashs.getDataPtr());
    std::sort(first, first + m_hashs.maxind(),
              [](const TDBSortIntIntMapData& Aa, const TDBSortIntIntMapData& Ab) {
                  return Aa.id != Ab.id ? Aa.id < Ab.id : Aa.data < Ab.data;
              });
    m_hashs.setManualsort(false);
    // Only for a table that covers most numbers up to its highest: a small one (the
    // vertices of one item of a large mesh) is searched fast enough and should not cost
    // memory in proportion to the whole mesh.
    int32_t highest = 0;
    for (int32_t i = 0; i < m_hashs.maxind(); ++i)
        highest = std::max(highest, first[i].data);
    m_slots.clear();
    // With 100 entries a highest number of 400 still gets the slot table, while 401 leaves it
    // empty and search goes by hash. The 64-bit product keeps the factor 4 from overflowing.
    if (static_cast<int64_t>(m_hashs.maxind()) * 4 < highest)
        return;
    m_slots.assign(static_cast<size_t>(highest) + 1, 0);
    // Slots are stored 1-based so that 0 can mean not entered. For a vertex entered twice the
    // later slot wins, which does no harm, as collectRun works from any position in the run.
    for (int32_t i = 0; i < m_hashs.maxind(); ++i)
        if (first[i].data >= 0)
            m_slots[first[i].data] = i + 1;
}

// Steps back to the start of the run, then forward to its end. With the hashes 3, 7, 7, 9 and
// Aslot 3 it goes back to the second entry and collects the second and third. The caller clears
// indices first.
void TVerticesSortHash::collectRun(int32_t Aslot, TDBSortInt& indices) const {
    const auto* entries = static_cast<const TDBSortIntIntMapData*>(m_hashs.getDataPtr());
    const int32_t hash = entries[Aslot - 1].id;
    int32_t i = Aslot - 1;
    while (i > 0 && entries[i - 1].id == hash)
        --i;
    for (; i < m_hashs.maxind() && entries[i].id == hash; ++i)
        indices.add(entries[i].data);
}

bool TVerticesSortHash::search(const TFloat3d& Avertex, TDBSortInt& indices) const {
    indices.clear();
    const auto hash = static_cast<int32_t>(getVertexHash(Avertex));
    const int32_t slot = m_hashs.searchIndexMode(hash, SEARCH_MODE_FIRST_NOT_SMALLER);
    // The place found is that of the first hash not below the wanted one, which may belong to
    // another bucket or lie past the end, so both are checked.
    if (m_hashs.checkIndex(slot) && m_hashs.getItemData(slot)->id == hash)
        collectRun(slot, indices);
    return indices.hasData();
}

bool TVerticesSortHash::search(int32_t AvertexInd, TDBSortInt& indices) const {
    // Without a usable slot the vertex is looked up by its position. Both ways agree only while
    // the vertex has not moved since it was added, because the slot leads to the hash taken then.
    if (AvertexInd < 0 || AvertexInd >= static_cast<int32_t>(m_slots.size()) || m_slots[AvertexInd] == 0)
        return search(getVertex(AvertexInd), indices);
    indices.clear();
    collectRun(m_slots[AvertexInd], indices);
    return true;
}

std::unique_ptr<TVerticesSortIterator> TVerticesSortHash::getIterator() const {
    return std::make_unique<TVerticesSortHashIterator>(this, true);
}

TFloat3d ToglVerticesSortHash::getVertex(int32_t AvertexInd) const {
    return getVertexData(AvertexInd)->getVertex3d();
}

const ToglVertexData* ToglVerticesSortHash::getVertexData(int32_t AvertexInd) const {
    return m_vertices->getItemData(AvertexInd);
}

// --- iterators ---------------------------------------------------------------------------

TVerticesSortIterator::TVerticesSortIterator(const TVerticesSortInterface* AverticesSort,
                                             bool AresultManualSort)
    : m_verticesSort(AverticesSort), m_result(1024) {
    m_result.setManualsort(AresultManualSort);
    m_result.setAllowdouble(true);
}

bool TVerticesSortIterator::moveToAccepted() {
    // Candidates are numbered from 1; index 0 means that there is no current one, and vertexInd
    // must not be asked then.
    m_index = 1;
    if (!m_result.hasData()) {
        m_index = 0;
        return false;
    }
    // getNext steps on before it tests, so the first candidate has to be tested here.
    return accept() || getNext();
}

bool TVerticesSortIterator::setFirst(int32_t AvertexInd) {
    m_baseVertexInd = AvertexInd;
    // The result of search is not needed, since moveToAccepted looks at m_result itself.
    m_verticesSort->search(AvertexInd, m_result);
    return moveToAccepted();
}

bool TVerticesSortIterator::setFirst(const TFloat3d& Avertex) {
    m_verticesSort->search(Avertex, m_result);
    return moveToAccepted();
}

bool TVerticesSortIterator::getNext() {
    while (m_index < m_result.maxind()) {
        ++m_index;
        if (accept())
            return true;
    }
    // Parked one past the last candidate, so that further calls also give false.
    m_index = m_result.maxind() + 1;
    return false;
}

bool TVerticesSortHashIterator::setFirst(int32_t AvertexInd) {
    // Must come before the base class call, which already runs accept on the first candidate and
    // so compares with m_base.
    m_base = m_verticesSort->getVertex(AvertexInd);
    return TVerticesSortIterator::setFirst(AvertexInd);
}

bool TVerticesSortHashIterator::accept() const {
    const TFloat3d p = m_verticesSort->getVertex(vertexInd());
    return near(p.x, m_base.x) && near(p.y, m_base.y) && near(p.z, m_base.z);
}

ToglVerticesSortIteratorNT::ToglVerticesSortIteratorNT(const ToglVerticesSortHash* AverticesSort,
                                                       bool AresultManualSort)
    : TVerticesSortHashIterator(AverticesSort, AresultManualSort) {}

bool ToglVerticesSortIteratorNT::accept() const {
    if (!TVerticesSortHashIterator::accept())
        return false;
    // The cast holds because the constructor takes nothing but a ToglVerticesSortHash.
    const auto* sort = static_cast<const ToglVerticesSortHash*>(m_verticesSort);
    const ToglVertexData& a = *sort->getVertexData(vertexInd());
    // The base is read by number, as a bare position has no normal or texture coordinates; the
    // vertex must therefore have been set through setFirst with a number.
    const ToglVertexData& b = *sort->getVertexData(m_baseVertexInd);
    return near(a.nx, b.nx) && near(a.ny, b.ny) && near(a.nz, b.nz) && near(a.tx, b.tx) && near(a.ty, b.ty);
}

// --- active flags ------------------------------------------------------------------------

TDBVerticesActive::TDBVerticesActive() : TDBAbstractSortInt(sizeof(TDBVerticesActiveData), 1024) {}

int32_t TDBVerticesActive::add(int32_t AvertexInd, bool Aactive) {
    TDBVerticesActiveData item{AvertexInd, Aactive};
    return addItem(&item);
}

TVerticesSortActive::TVerticesSortActive(std::unique_ptr<TVerticesSortInterface> Avertexsort,
                                         bool Afillactive)
    : m_vertexsort(std::move(Avertexsort)), m_fillactive(Afillactive) {
    // With filling, records are appended and put in order by finish; without it setActive enters
    // them one by one into a table that stays sorted.
    m_active.setManualsort(Afillactive);
}

void TVerticesSortActive::setDimension(int32_t Adim) {
    m_vertexsort->setDimension(Adim);
    if (m_fillactive)
        m_active.checkDimension(Adim);
}

void TVerticesSortActive::clear() {
    m_vertexsort->clear();
    m_active.clear();
    m_active.setManualsort(m_fillactive);
}

void TVerticesSortActive::add(int32_t AvertexInd) {
    m_vertexsort->add(AvertexInd);
    if (m_fillactive)
        m_active.add(AvertexInd, true);
}

void TVerticesSortActive::finish() {
    m_vertexsort->finish();
    if (!m_fillactive)
        return;
    // Vertices are usually entered in ascending order, which needs no sort.
    if (!m_active.isSorted())
        m_active.sort();
    m_active.setManualsort(false);
}

// If vertices 3, 5 and 9 were entered, record 3 holds vertex 9, so the shortcut fails for vertex 3
// and the search finds it at record 1.
int32_t TVerticesSortActive::recordOf(int32_t AvertexInd) const {
    // Vertices 1 to n entered in order have their records at their own numbers.
    if (m_active.checkIndex(AvertexInd) && m_active.getItemData(AvertexInd)->vertexInd == AvertexInd)
        return AvertexInd;
    return m_active.searchIndex(AvertexInd);
}

bool TVerticesSortActive::getActive(int32_t AvertexInd) const {
    const int32_t ind = recordOf(AvertexInd);
    return ind > 0 ? m_active.getActive(ind) : true;
}

void TVerticesSortActive::setActive(int32_t AvertexInd, bool Aactive) {
    if (!m_fillactive) {
        // A vertex that has a record already keeps its first flag.
        m_active.add(AvertexInd, Aactive);
        return;
    }
    // With filling, records come from add alone; for a vertex never entered the call changes
    // nothing and getActive goes on giving true.
    const int32_t ind = recordOf(AvertexInd);
    if (ind > 0)
        m_active.setActive(ind, Aactive);
}

ToglVerticesSortActive::ToglVerticesSortActive(const ToglVertices* Avertices)
    : TVerticesSortActive(std::make_unique<ToglVerticesSortHash>(Avertices), true) {}

std::unique_ptr<ToglVerticesSortIteratorNT> ToglVerticesSortActive::getIteratorNT() const {
    // The cast relies on the constructor above, which wraps a ToglVerticesSortHash. The iterator
    // points into that owned sort and must not outlive this object.
    return std::make_unique<ToglVerticesSortIteratorNT>(
        static_cast<const ToglVerticesSortHash*>(m_vertexsort.get()), true);
}

// --- vertex map --------------------------------------------------------------------------

ToglVerticesMap::ToglVerticesMap(const ToglVertices* AverticesOld, ToglVertices* AverticesNew)
    : TDBSortIntIntMap(64), m_verticesOld(AverticesOld), m_verticesNew(AverticesNew) {}

template <class Place>
int32_t ToglVerticesMap::mapIndex(int32_t Aindex, const Place& Aplace) {
    int32_t found = 0;
    if (get(Aindex, found))
        return found;
    // A copy by value, so that Aplace changes the new vertex and leaves the old array as it is.
    ToglVertexData vertex = *m_verticesOld->getItemData(Aindex);
    Aplace(vertex);
    const int32_t created = m_verticesNew->add(vertex);
    // Entered after the append, which is what gives the number: if the target already holds one
    // vertex, the first one mapped becomes 2.
    add(Aindex, created);
    return created;
}

int32_t ToglVerticesMap::getIndex(int32_t Aindex) {
    return mapIndex(Aindex, [](ToglVertexData&) {});
}

int32_t ToglVerticesMap::getIndex(int32_t Aindex, const TFloat3d& Avertex) {
    // Only the position is replaced, narrowed to single precision; normal and texture coordinates
    // stay those of the old vertex.
    return mapIndex(Aindex, [&](ToglVertexData& Avertexdata) {
        Avertexdata.x = static_cast<float>(Avertex.x);
        Avertexdata.y = static_cast<float>(Avertex.y);
        Avertexdata.z = static_cast<float>(Avertex.z);
    });
}

} // namespace vx
