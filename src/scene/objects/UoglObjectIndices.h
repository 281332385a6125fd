#pragma once

#include <memory>
#include <string>

#include "scene/objects/UoglBufferItems.h"

namespace vx {

class TDBSortInt;
class TDBSortIntIntMap;
class ToglVertices;
class TXMLTag;

// The vertex numbers of one mesh item: pairs form line segments, triples triangles. They
// are stored 0-based in one contiguous block, as an index buffer takes them, and read and
// written 1-based everywhere else; contains and checkDeleteIndex work on stored values.
// Changes set the changed mark that the render engine clears after uploading.
class ToglObjectIndices : public ToglBufferItems {
    VX_CLASS(ToglObjectIndices)
public:
    explicit ToglObjectIndices(int32_t Aautoinc = 64);
    // Tells the current render engine, so that it frees its index buffer.
    ~ToglObjectIndices() override;

    // The stored (0-based) entries.
    int32_t* getItems() { return static_cast<int32_t*>(getDataPtr()); }
    const int32_t* getItems() const { return static_cast<const int32_t*>(getDataPtr()); }

    // Nothing to check: the owning object keeps its entries valid.
    void checkIndices(const ToglVertices& Avertices) const;

    // Vertex numbers below are 1-based.
    int32_t add(int32_t Aindex);
    void addLine(int32_t AindexA, int32_t AindexB);
    // A, B, C when Adir, else C, B, A.
    void addTriangle(bool Adir, int32_t AindexA, int32_t AindexB, int32_t AindexC);
    // As addTriangle; gives the position of the triangle's first entry.
    int32_t addTriangleIndex(bool Adir, int32_t AindexA, int32_t AindexB, int32_t AindexC);
    // The triangles (A, B, C) and (A, C, D).
    void addQuad(bool Adir, int32_t AindexA, int32_t AindexB, int32_t AindexC, int32_t AindexD);
    // Every stored entry of Aindices plus Aoffset, in one pass after one reservation.
    void add(const ToglObjectIndices& Aindices, int32_t Aoffset);
    void setIndex(int32_t Aind, int32_t Aindex);
    int32_t getIndex(int32_t Aind) const { return getItems()[Aind - 1] + 1; }
    // Positions Aind .. Aind + 2 := A, B, C; leaves the changed mark as it is.
    void redefineTriangle(int32_t Aind, int32_t AindexA, int32_t AindexB, int32_t AindexC);
    // Some stored entry equals the stored value Aindex.
    bool contains(int32_t Aindex) const;
    // The first whole triangle with at least two entries equal to A or B; index := its
    // number (1 for the first).
    bool searchTriangle(int32_t AindexA, int32_t AindexB, int32_t& index) const;

    // After vertex AdeletedVertexInd (stored value) was removed: larger entries move down by
    // one, equal ones become AnewRefVertexInd (only this marks the list changed).
    void checkDeleteIndex(int32_t AdeletedVertexInd, int32_t AnewRefVertexInd);
    // After several vertices were removed: Amap sends each removed vertex (stored value) to
    // the one that replaces it, in the new numbering; other entries move down by the number
    // of removed vertices below them.
    void checkDeleteIndex(const TDBSortIntIntMap& Amap);

    // The other ends of the segments (triangles) that use vertex Aind, added to knots (made
    // when null).
    void getVertexEdgeIndicesLine(int32_t Aind, std::unique_ptr<TDBSortInt>& knots) const;
    void getVertexEdgeIndicesTriangle(int32_t Aind, std::unique_ptr<TDBSortInt>& knots) const;
    // Removes every segment (triangle) using vertex Aind and renumbers the entries above it.
    void deleteVertexIndexLine(int32_t Aind);
    void deleteVertexIndexTriangle(int32_t Aind);

    // The vertex numbers as decimal text separated by single blanks.
    void save(TXMLTag& Axmltag) const;
    // Appends the numbers of the element's text; a piece that is no number reads as 0.
    void load(const TXMLTag& Axmltag);
    // The stream block is the growth step, the count and the raw stored entries, written as
    // every record array writes it; loading appends complete entries only.
    void loadFromStream(TDataStreamInterface& Astream) override;
    // One line per whole triangle: its three vertex numbers.
    void dump(const std::string& Afilename) const;

private:
    // Removes every whole group of Agroup entries that uses stored value Avertex.
    void deleteGroupsUsing(int32_t Agroup, int32_t Avertex);
    void addGroupNeighbours(int32_t Agroup, int32_t Aind, std::unique_ptr<TDBSortInt>& knots) const;
};

} // namespace vx
