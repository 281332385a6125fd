/*
 * Keeps the entries and the drop target of the one drag in a single state object, which is built
 * on first use and lives until the program ends. Every method works on it; reset also clears the
 * mode and the view, which are held outside it.
 */
#include "ui/paramview/UDragObject.h"

#include <memory>

namespace vx {

namespace {

struct TDragState {
    TDBObject entries{false, 64};
    TObject* entryTo = nullptr;
    bool ownEntryTo = false;

    ~TDragState() {
        if (ownEntryTo)
            delete entryTo;
    }
};

TDragState& state() {
    static TDragState s;
    return s;
}

} // namespace

int32_t TDragObject::m_dragMode = dragModeNone;
QPointer<QWidget> TDragObject::m_dragView;

TDBObject& TDragObject::dragEntries() {
    return state().entries;
}

TObject* TDragObject::dragEntryTo() {
    return state().entryTo;
}

bool TDragObject::ownDragEntryTo() {
    return state().ownEntryTo;
}

void TDragObject::reset() {
    state().entries.clear();
    setDragEntryTo(nullptr, false);
    m_dragMode = dragModeNone;
    m_dragView = nullptr;
}

bool TDragObject::hasDragEntry() {
    return state().entries.hasData();
}

void TDragObject::setDragEntry(TObject* AdragEntry) {
    state().entries.clear();
    state().entries.add(AdragEntry);
}

void TDragObject::setDragEntryTo(TObject* AdragEntryTo, bool Aown) {
    TDragState& s = state();
    // Storing the same target again changes only its ownership; deleting it here would leave
    // entryTo dangling.
    if (s.ownEntryTo && s.entryTo != AdragEntryTo)
        delete s.entryTo;
    s.entryTo = AdragEntryTo;
    s.ownEntryTo = Aown;
}

} // namespace vx
