/*
 * Keeps one device buffer per vertex or index list and hands out its name, refilling it when the
 * list has changed. The array and element-array classes differ in target, log text and growth step
 * and share the rest. A deletion event merely flags the entry; a later sweep, which needs the
 * graphics context current, deletes the buffer and removes the entry.
 */
#include "render/UoglEngineBuffers.h"

#include <GL/gl.h>

#include "core/UProcessLogInterface.h"
#include "render/UoglProbe.h"
#include "resources/UApplication.h"
#include "scene/objects/UoglObjectIndices.h"
#include "scene/objects/UoglVertices.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglEngineBuffers, TDBAbstractSortObject)
VX_REGISTER_CLASS(ToglEngineVBO, ToglEngineBuffers)
VX_REGISTER_CLASS(ToglEngineIBO, ToglEngineBuffers)

ToglEngineBuffers::ToglEngineBuffers(uint32_t Atarget, std::string Amismatch, int32_t Aautoinc)
    : TDBAbstractSortObject(sizeof(ToglEngineBufferData), Aautoinc), m_target(Atarget),
      m_mismatch(std::move(Amismatch)) {}

// Fills the buffer Aname and clears the list's changed mark, so the next getBuffer finds it up to
// date. The target is left bound to 0: callers must bind the returned name themselves.
void ToglEngineBuffers::upload(ToglBufferItems& Alist, uint32_t Aname) const {
    const ToglEntryPoints& gl = oglEntryPoints();
    gl.glBindBuffer(m_target, Aname);
    gl.glBufferData(m_target, static_cast<GLsizeiptr>(Alist.getDataSize()), Alist.getDataPtr(),
                    GL_STATIC_DRAW);
    gl.glBindBuffer(m_target, 0);
    Alist.setUnChanged();
}

uint32_t ToglEngineBuffers::getBuffer(ToglBufferItems* Alist) {
    const ToglEntryPoints& gl = oglEntryPoints();
    const int32_t ind = getIndex(Alist);
    if (ind > 0) {
        auto& entry = *static_cast<ToglEngineBufferData*>(getItem(ind));
        // Catches a list resized without its mark. If 300 items were uploaded and the list now
        // holds 360, the mismatch is logged and the mark set, so the code below uploads again and
        // stores 360.
        if (!Alist->changed() && Alist->maxind() != entry.count) {
            if (TProcessLogInterface* log = application().processLog)
                log->addError(m_mismatch);
            Alist->setChanged();
        }
        if (!Alist->changed())
            return entry.name;
        // The replacement gets a newly generated name, so callers should ask again for each use
        // instead of keeping an old one.
        gl.glDeleteBuffers(1, &entry.name);
        gl.glGenBuffers(1, &entry.name);
        upload(*Alist, entry.name);
        entry.count = Alist->maxind();
        return entry.name;
    }
    // The name must be filled in before addItem takes the entry.
    ToglEngineBufferData entry{Alist, Alist->maxind(), 0, false};
    gl.glGenBuffers(1, &entry.name);
    upload(*Alist, entry.name);
    addItem(&entry);
    return entry.name;
}

void ToglEngineBuffers::markDeleted(ToglBufferItems* Alist) {
    // A list that never got a buffer has no entry and is ignored.
    const int32_t ind = getIndex(Alist);
    if (ind > 0)
        static_cast<ToglEngineBufferData*>(getItem(ind))->marked = true;
}

void ToglEngineBuffers::deleteWhere(bool AmarkedOnly) {
    const ToglEntryPoints& gl = oglEntryPoints();
    // Counts down so that a removal leaves the indexes still to visit untouched: with 2 and 3 of
    // three entries marked, 3 goes, then 2, then 1 is checked.
    for (int32_t i = maxind(); i >= 1; --i) {
        const ToglEngineBufferData& entry = getItemData(i);
        if (AmarkedOnly && !entry.marked)
            continue;
        // The name is read from the entry, so this has to come before deleteItem.
        gl.glDeleteBuffers(1, &entry.name);
        deleteItem(i);
    }
    glFlush();
}

void ToglEngineBuffers::deleteMarked() {
    deleteWhere(true);
}

void ToglEngineBuffers::deleteAll() {
    deleteWhere(false);
}

ToglEngineVBO::ToglEngineVBO()
    : ToglEngineBuffers(GL_ARRAY_BUFFER, "Vertices size invalid. Rebuild Vertices.", 1024) {}

uint32_t ToglEngineVBO::getVBO(ToglVertices* Avertices) {
    return getBuffer(Avertices);
}

void ToglEngineVBO::event_deleteVertices(ToglVertices* Avertices) {
    markDeleted(Avertices);
}

ToglEngineIBO::ToglEngineIBO()
    : ToglEngineBuffers(GL_ELEMENT_ARRAY_BUFFER, "Indices size invalid. Rebuild Indices.", 512) {}

uint32_t ToglEngineIBO::getIBO(ToglObjectIndices* Aindices) {
    return getBuffer(Aindices);
}

void ToglEngineIBO::event_deleteIndices(ToglObjectIndices* Aindices) {
    markDeleted(Aindices);
}

} // namespace vx
