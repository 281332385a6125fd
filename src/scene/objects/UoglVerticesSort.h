#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/ClassRegistry.h"
#include "core/UDBSort.h"
#include "core/UUtils3d.h"
#include "core/UoglVertexData.h"

namespace vx {

class ToglVertices;
class TVerticesSortIterator;

// Finds the vertices of an array that lie at (about) the same place as a given one. Fill
// it (setDimension, add for each vertex, finish), then search; searching before finish
// sees an unsorted table, and moving a vertex after adding it invalidates the sort.
class TVerticesSortInterface : public TObject {
    VX_CLASS(TVerticesSortInterface)
public:
    virtual void setDimension(int32_t Adim) = 0;
    virtual void clear() = 0;
    // Enters the vertex with this 1-based number.
    virtual void add(int32_t AvertexInd) = 0;
    virtual void finish() = 0;
    // indices := the candidates near the position; true when there is one.
    virtual bool search(const TFloat3d& Avertex, TDBSortInt& indices) const = 0;
    virtual bool search(int32_t AvertexInd, TDBSortInt& indices) const = 0;
    // A new iterator over this sort; it must not outlive the sort.
    virtual std::unique_ptr<TVerticesSortIterator> getIterator() const = 0;
    // The position of an entered vertex.
    virtual TFloat3d getVertex(int32_t AvertexInd) const = 0;
};

// The bucket of a position: each coordinate rounded to thousandths (halves to even), the
// three rounded doubles run through CRC-32. Minus zero counts as zero, so that equal
// positions always share a bucket.
uint32_t getVertexHash(const TFloat3d& Avertex);

// Buckets the vertices by getVertexHash; a subclass says where the positions are.
class TVerticesSortHash : public TVerticesSortInterface {
    VX_CLASS(TVerticesSortHash)
public:
    TVerticesSortHash();

    void setDimension(int32_t Adim) override;
    void clear() override;
    void add(int32_t AvertexInd) override;
    void finish() override;
    bool search(const TFloat3d& Avertex, TDBSortInt& indices) const override;
    bool search(int32_t AvertexInd, TDBSortInt& indices) const override;
    // A position iterator with the candidates in bucket order.
    std::unique_ptr<TVerticesSortIterator> getIterator() const override;

protected:
    // Collects the entries of the bucket whose run in m_hashs holds position Aslot.
    void collectRun(int32_t Aslot, TDBSortInt& indices) const;

    // (hash, vertex) pairs, appended unsorted and sorted once by finish.
    TDBSortIntIntMap m_hashs;
    // Where each entered vertex stands in m_hashs after finish (0: not entered), so that
    // searching for an entered vertex needs no binary search through a large table.
    std::vector<int32_t> m_slots;
};

// The hash sort over a vertex array, which it does not own.
class ToglVerticesSortHash : public TVerticesSortHash {
    VX_CLASS(ToglVerticesSortHash)
public:
    explicit ToglVerticesSortHash(const ToglVertices* Avertices = nullptr) : m_vertices(Avertices) {}

    TFloat3d getVertex(int32_t AvertexInd) const override;
    const ToglVertexData* getVertexData(int32_t AvertexInd) const;

private:
    const ToglVertices* m_vertices;
};

// Walks the candidates of a search that a subclass accepts. The plain iterator accepts
// every candidate of the bucket, the base vertex among them.
class TVerticesSortIterator : public TObject {
    VX_CLASS(TVerticesSortIterator)
public:
    // AresultManualSort true keeps the candidates in bucket order.
    explicit TVerticesSortIterator(const TVerticesSortInterface* AverticesSort = nullptr,
                                   bool AresultManualSort = true);

    virtual bool accept() const { return true; }
    // Makes AvertexInd the base vertex and moves to the first accepted candidate near it.
    virtual bool setFirst(int32_t AvertexInd);
    // The first accepted candidate near a position; the base vertex stays.
    bool setFirst(const TFloat3d& Avertex);
    // The next accepted candidate; false past the last.
    virtual bool getNext();
    // The current candidate's vertex number.
    int32_t vertexInd() const { return m_result.getItemData(m_index); }
    int32_t baseVertexInd() const { return m_baseVertexInd; }

protected:
    bool moveToAccepted();

    const TVerticesSortInterface* m_verticesSort;
    TDBSortInt m_result;
    int32_t m_baseVertexInd = 0;
    int32_t m_index = 0;
};

// Accepts the candidates within 1e-5 of the base vertex on every axis.
class TVerticesSortHashIterator : public TVerticesSortIterator {
    VX_CLASS(TVerticesSortHashIterator)
public:
    using TVerticesSortIterator::TVerticesSortIterator;
    bool accept() const override;
    bool setFirst(int32_t AvertexInd) override;
    using TVerticesSortIterator::setFirst;

protected:
    TFloat3d m_base{};
};

// Accepts the candidates that also agree with the base vertex in normal and texture
// coordinates (within 1e-5 each); for a ToglVerticesSortHash only.
class ToglVerticesSortIteratorNT : public TVerticesSortHashIterator {
    VX_CLASS(ToglVerticesSortIteratorNT)
public:
    explicit ToglVerticesSortIteratorNT(const ToglVerticesSortHash* AverticesSort = nullptr,
                                        bool AresultManualSort = true);
    bool accept() const override;
};

struct TDBVerticesActiveData {
    int32_t vertexInd;
    bool active;
};

// Active flags by vertex number, one record per vertex.
class TDBVerticesActive : public TDBAbstractSortInt {
    VX_CLASS(TDBVerticesActive)
public:
    TDBVerticesActive();

    int32_t add(int32_t AvertexInd, bool Aactive);
    bool getActive(int32_t Aind) const { return getItemData(Aind)->active; }
    void setActive(int32_t Aind, bool Aactive) { getItemData(Aind)->active = Aactive; }
    TDBVerticesActiveData* getItemData(int32_t Aind) {
        return static_cast<TDBVerticesActiveData*>(getItem(Aind));
    }
    const TDBVerticesActiveData* getItemData(int32_t Aind) const {
        return static_cast<const TDBVerticesActiveData*>(getItem(Aind));
    }
};

// Wraps a sort (owned) and keeps an active flag per vertex, so that each duplicate is
// dealt with once. With Afillactive every entered vertex starts active; without it only
// vertices given a flag have a record, and the first flag given stays.
class TVerticesSortActive : public TVerticesSortInterface {
    VX_CLASS(TVerticesSortActive)
public:
    TVerticesSortActive(std::unique_ptr<TVerticesSortInterface> Avertexsort, bool Afillactive);

    void setDimension(int32_t Adim) override;
    void clear() override;
    void add(int32_t AvertexInd) override;
    void finish() override;
    bool search(const TFloat3d& Avertex, TDBSortInt& indices) const override {
        return m_vertexsort->search(Avertex, indices);
    }
    bool search(int32_t AvertexInd, TDBSortInt& indices) const override {
        return m_vertexsort->search(AvertexInd, indices);
    }
    std::unique_ptr<TVerticesSortIterator> getIterator() const override {
        return m_vertexsort->getIterator();
    }
    TFloat3d getVertex(int32_t AvertexInd) const override { return m_vertexsort->getVertex(AvertexInd); }

    // True for a vertex without a record.
    bool getActive(int32_t AvertexInd) const;
    void setActive(int32_t AvertexInd, bool Aactive);

protected:
    // The record of a vertex, 0 when it has none.
    int32_t recordOf(int32_t AvertexInd) const;

    std::unique_ptr<TVerticesSortInterface> m_vertexsort;
    TDBVerticesActive m_active;
    bool m_fillactive;
};

// The active sort over a new hash sort of a vertex array, every entered vertex active.
class ToglVerticesSortActive : public TVerticesSortActive {
    VX_CLASS(ToglVerticesSortActive)
public:
    explicit ToglVerticesSortActive(const ToglVertices* Avertices = nullptr);
    // An iterator over equal vertices (position, normal, texture), in bucket order.
    std::unique_ptr<ToglVerticesSortIteratorNT> getIteratorNT() const;
};

// Copies the vertices that part of one mesh uses into another array, each once, and
// gives their numbers there (1-based old number -> 1-based new number).
class ToglVerticesMap : public TDBSortIntIntMap {
    VX_CLASS(ToglVerticesMap)
public:
    ToglVerticesMap(const ToglVertices* AverticesOld = nullptr, ToglVertices* AverticesNew = nullptr);

    // The new number of old vertex Aindex, copying the vertex over on first use.
    int32_t getIndex(int32_t Aindex);
    // The same; a vertex copied on first use is placed at Avertex instead (later calls
    // give the first copy whatever position they pass).
    int32_t getIndex(int32_t Aindex, const TFloat3d& Avertex);

private:
    template <class Place>
    int32_t mapIndex(int32_t Aindex, const Place& Aplace);

    const ToglVertices* m_verticesOld;
    ToglVertices* m_verticesNew;
};

} // namespace vx
