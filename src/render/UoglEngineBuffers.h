#pragma once

#include <cstdint>
#include <string>

#include "core/UDBObject.h"

namespace vx {

class ToglBufferItems;
class ToglObjectIndices;
class ToglVertices;

// One device buffer: the list it copies (key), the item count of the last upload, the
// buffer's name and whether the list was deleted meanwhile.
struct ToglEngineBufferData {
    ToglBufferItems* list;
    int32_t count;
    uint32_t name;
    bool marked;
};

// Device buffers of vertex or index lists, uploaded once and again only when the list
// changed. Deletions are only marked: buffers can be deleted only with the context current,
// at the start of the next frame.
class ToglEngineBuffers : public TDBAbstractSortObject {
    VX_CLASS(ToglEngineBuffers)
public:
    // The device buffer of Alist, uploaded when new or changed; a list whose count changed
    // without its changed mark is logged as an error and uploaded again.
    uint32_t getBuffer(ToglBufferItems* Alist);
    void markDeleted(ToglBufferItems* Alist);
    void deleteMarked();
    void deleteAll();
    // 1-based.
    const ToglEngineBufferData& getItemData(int32_t Aind) const {
        return *static_cast<const ToglEngineBufferData*>(getItem(Aind));
    }

protected:
    // Atarget: the device's array or element-array target; Amismatch: the log line of a
    // count that changed unmarked.
    ToglEngineBuffers(uint32_t Atarget, std::string Amismatch, int32_t Aautoinc);

private:
    void upload(ToglBufferItems& Alist, uint32_t Aname) const;
    void deleteWhere(bool AmarkedOnly);

    uint32_t m_target;
    std::string m_mismatch;
};

class ToglEngineVBO : public ToglEngineBuffers {
    VX_CLASS(ToglEngineVBO)
public:
    ToglEngineVBO();
    uint32_t getVBO(ToglVertices* Avertices);
    void event_deleteVertices(ToglVertices* Avertices);
    void deleteMarkedVBOs() { deleteMarked(); }
    void deleteVBOs() { deleteAll(); }
};

class ToglEngineIBO : public ToglEngineBuffers {
    VX_CLASS(ToglEngineIBO)
public:
    ToglEngineIBO();
    uint32_t getIBO(ToglObjectIndices* Aindices);
    void event_deleteIndices(ToglObjectIndices* Aindices);
    void deleteMarkedIBOs() { deleteMarked(); }
    void deleteIBOs() { deleteAll(); }
};

} // namespace vx
