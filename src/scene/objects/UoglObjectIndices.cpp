/*
 * Keeps a growing list of vertex numbers, stored one lower than callers give them, and edits it as
 * lines and triangles are added, merged, looked up or removed. Removing a vertex takes two steps:
 * deleteGroupsUsing drops the groups that use it, then checkDeleteIndex closes the gap in the
 * numbering. m_changed is the state shared by the edits, but redefineTriangle and a mere lowering
 * of entries do not raise it. The text, stream and dump methods carry the list in and out.
 */
#include "scene/objects/UoglObjectIndices.h"

#include "core/UDBSort.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UTextOutput.h"
#include "core/UXMLTag.h"
#include "scene/objects/UoglEngineInterface.h"

namespace vx {

VX_REGISTER_CLASS(ToglObjectIndices, ToglBufferItems)

ToglObjectIndices::ToglObjectIndices(int32_t Aautoinc) : ToglBufferItems(sizeof(int32_t), Aautoinc) {}

// The list is emptied before the engine is told, so during the notice the object still exists but
// has no entries. Without a current engine the notice is skipped.
ToglObjectIndices::~ToglObjectIndices() {
    reset();
    if (ToglEngineInterface* engine = getOglEngine())
        engine->event_deleteIndices(this);
}

void ToglObjectIndices::checkIndices(const ToglVertices& /*Avertices*/) const {}

int32_t ToglObjectIndices::add(int32_t Aindex) {
    const int32_t stored = Aindex - 1;
    m_changed = true;
    return addItem(&stored);
}

void ToglObjectIndices::addLine(int32_t AindexA, int32_t AindexB) {
    checkIncDimension(2);
    add(AindexA);
    add(AindexB);
}

// Swapping A and C reverses the winding while B stays in the middle: (false, 1, 2, 3) stores 2, 1,
// 0.
void ToglObjectIndices::addTriangle(bool Adir, int32_t AindexA, int32_t AindexB, int32_t AindexC) {
    // Stored 0-based, the three in one step: meshes of millions of triangles are built
    // through here.
    const int32_t first = Adir ? AindexA : AindexC, last = Adir ? AindexC : AindexA;
    appendRecords<int32_t>(3, [&](int32_t* Aslot) {
        Aslot[0] = first - 1;
        Aslot[1] = AindexB - 1;
        Aslot[2] = last - 1;
    });
}

int32_t ToglObjectIndices::addTriangleIndex(bool Adir, int32_t AindexA, int32_t AindexB, int32_t AindexC) {
    addTriangle(Adir, AindexA, AindexB, AindexC);
    // With one triangle there before, the list now holds 6 entries and the new triangle starts at
    // 4.
    return maxind() - 2;
}

// Both halves share the diagonal A-C and the direction Adir, so their windings agree: 1, 2, 3, 4
// stores 0, 1, 2, 0, 2, 3.
void ToglObjectIndices::addQuad(bool Adir, int32_t AindexA, int32_t AindexB, int32_t AindexC,
                                int32_t AindexD) {
    addTriangle(Adir, AindexA, AindexB, AindexC);
    addTriangle(Adir, AindexA, AindexC, AindexD);
}

void ToglObjectIndices::add(const ToglObjectIndices& Aindices, int32_t Aoffset) {
    // Both counts are read before the append, because maxind() grows with it, and so does the
    // source when the list is added to itself.
    const int32_t first = maxind();
    const int32_t count = Aindices.maxind();
    // One block copy (safe when Aindices is this list), then the offset in one pass.
    TDBAbstract::addItems(Aindices.getDataPtr(), count);
    // Fetched after the append, which may move the block.
    int32_t* entries = getItems() + first;
    for (int32_t i = 0; i < count; ++i)
        entries[i] += Aoffset;
    m_changed = true;
}

void ToglObjectIndices::setIndex(int32_t Aind, int32_t Aindex) {
    getItems()[Aind - 1] = Aindex - 1;
    m_changed = true;
}

// Aind is the position of an entry, not a triangle number: the second triangle starts at 4. Three
// entries must exist from there on, as nothing is checked.
void ToglObjectIndices::redefineTriangle(int32_t Aind, int32_t AindexA, int32_t AindexB, int32_t AindexC) {
    int32_t* entries = getItems() + (Aind - 1);
    entries[0] = AindexA - 1;
    entries[1] = AindexB - 1;
    entries[2] = AindexC - 1;
}

bool ToglObjectIndices::contains(int32_t Aindex) const {
    const int32_t* entries = getItems();
    for (int32_t i = 0; i < maxind(); ++i)
        if (entries[i] == Aindex)
            return true;
    return false;
}

bool ToglObjectIndices::searchTriangle(int32_t AindexA, int32_t AindexB, int32_t& index) const {
    const int32_t a = AindexA - 1;
    const int32_t b = AindexB - 1;
    const int32_t* entries = getItems();
    // Steps over whole triples, so a trailing partial one can't match. A hit at i = 3 gives
    // triangle number 2; without a hit index keeps its old value.
    for (int32_t i = 0; i + 3 <= maxind(); i += 3) {
        int32_t hits = 0;
        for (int32_t k = 0; k < 3; ++k)
            if (entries[i + k] == a || entries[i + k] == b)
                ++hits;
        if (hits >= 2) {
            index = i / 3 + 1;
            return true;
        }
    }
    return false;
}

void ToglObjectIndices::checkDeleteIndex(int32_t AdeletedVertexInd, int32_t AnewRefVertexInd) {
    int32_t* entries = getItems();
    for (int32_t i = 0; i < maxind(); ++i) {
        if (entries[i] > AdeletedVertexInd) {
            --entries[i];
        } else if (entries[i] == AdeletedVertexInd) {
            // The replacement is stored as given, so it must already be in the new numbering:
            // removing 4 with replacement 9 turns 3, 4, 5 into 3, 9, 4.
            entries[i] = AnewRefVertexInd;
            m_changed = true;
        }
    }
}

void ToglObjectIndices::checkDeleteIndex(const TDBSortIntIntMap& Amap) {
    const int32_t removed = Amap.maxind();
    int32_t* entries = getItems();
    for (int32_t i = 0; i < maxind(); ++i) {
        const int32_t v = entries[i];
        // On a miss the position tells how many removed vertices lie below v. With 2 and 5
        // removed, 1 stays, 3 becomes 2 and 6 becomes 4; on a hit the map's data is stored without
        // lowering.
        const int32_t pos = Amap.searchIndexMode(v, SEARCH_MODE_FIRST_EQUAL);
        if (pos < 1)
            continue;
        if (pos > removed) {
            entries[i] = v - removed;
        } else if (Amap.getItemData(pos)->id == v) {
            entries[i] = Amap.getItemData(pos)->data;
            m_changed = true;
        } else {
            entries[i] = v - pos;
        }
    }
}

// knots stays null when no group uses the vertex, so callers that pass null must test for it
// afterwards. The vertex itself is left out, and the others go in 1-based again.
void ToglObjectIndices::addGroupNeighbours(int32_t Agroup, int32_t Aind,
                                           std::unique_ptr<TDBSortInt>& knots) const {
    const int32_t v = Aind - 1;
    const int32_t* entries = getItems();
    for (int32_t i = 0; i + Agroup <= maxind(); i += Agroup) {
        bool uses = false;
        for (int32_t k = 0; k < Agroup; ++k)
            uses = uses || entries[i + k] == v;
        if (!uses)
            continue;
        if (!knots)
            knots = std::make_unique<TDBSortInt>(64);
        for (int32_t k = 0; k < Agroup; ++k)
            if (entries[i + k] != v)
                knots->add(entries[i + k] + 1);
    }
}

void ToglObjectIndices::getVertexEdgeIndicesLine(int32_t Aind, std::unique_ptr<TDBSortInt>& knots) const {
    addGroupNeighbours(2, Aind, knots);
}

void ToglObjectIndices::getVertexEdgeIndicesTriangle(int32_t Aind, std::unique_ptr<TDBSortInt>& knots) const {
    addGroupNeighbours(3, Aind, knots);
}

void ToglObjectIndices::deleteGroupsUsing(int32_t Agroup, int32_t Avertex) {
    // One compacting pass; the result equals removing the groups one by one.
    int32_t* entries = getItems();
    const int32_t whole = maxind() - maxind() % Agroup;
    // kept never passes i, so groups move down in place without overwriting unread ones. Removing
    // 1 from the pairs 0 1, 1 2, 2 3, 3 1 keeps just 2 3.
    int32_t kept = 0;
    for (int32_t i = 0; i < whole; i += Agroup) {
        bool uses = false;
        for (int32_t k = 0; k < Agroup; ++k)
            uses = uses || entries[i + k] == Avertex;
        if (uses)
            continue;
        for (int32_t k = 0; k < Agroup; ++k)
            entries[kept + k] = entries[i + k];
        kept += Agroup;
    }
    // A trailing partial group stays where it was, behind the kept groups.
    for (int32_t i = whole; i < maxind(); ++i)
        entries[kept++] = entries[i];
    if (kept != maxind()) {
        setMaxind(kept);
        m_changed = true;
    }
}

// The groups must go first: renumbering would overwrite the vertex with 0 and hide them. After
// that, the replacement 0 can reach only a trailing partial group.
void ToglObjectIndices::deleteVertexIndexLine(int32_t Aind) {
    deleteGroupsUsing(2, Aind - 1);
    checkDeleteIndex(Aind - 1, 0);
}

void ToglObjectIndices::deleteVertexIndexTriangle(int32_t Aind) {
    deleteGroupsUsing(3, Aind - 1);
    checkDeleteIndex(Aind - 1, 0);
}

void ToglObjectIndices::save(TXMLTag& Axmltag) const {
    std::string text;
    for (int32_t i = 1; i <= maxind(); ++i) {
        if (i > 1)
            text += ' ';
        text += std::to_string(getIndex(i));
    }
    Axmltag.m_plaintext = text;
}

void ToglObjectIndices::load(const TXMLTag& Axmltag) {
    // An empty list is saved as empty text; without this return the loop would append one entry
    // for the empty piece.
    if (Axmltag.m_plaintext.empty())
        return;
    const std::string_view text = Axmltag.m_plaintext;
    size_t start = 0;
    while (true) {
        const size_t blank = text.find(' ', start);
        // At the last piece blank is npos and the length runs past the end; substr cuts it to what
        // is left.
        add(strToInt(trimView(text.substr(start, blank - start))));
        if (blank == std::string_view::npos)
            break;
        start = blank + 1;
    }
}

void ToglObjectIndices::loadFromStream(TDataStreamInterface& Astream) {
    appendFromStream(Astream);
}

void ToglObjectIndices::dump(const std::string& Afilename) const {
    TTextOutputFile file(Afilename, DECODING_CODEPAGE, false, true);
    for (int32_t i = 1; i + 2 <= maxind(); i += 3)
        file.writeln(std::to_string(getIndex(i)) + " " + std::to_string(getIndex(i + 1)) + " " +
                     std::to_string(getIndex(i + 2)));
    file.close();
}

} // namespace vx
