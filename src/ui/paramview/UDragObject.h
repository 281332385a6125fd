#pragma once

#include "core/UDBObject.h"

#include <QPointer>
#include <QWidget>

namespace vx {

// Drop positions relative to the drop target, shared by every view that drags entries.
inline constexpr int32_t dragModeNone = 0;
inline constexpr int32_t dragModeBefore = 1;
inline constexpr int32_t dragModeAfter = 2;
inline constexpr int32_t dragModeInto = 3;
// On the empty area of a view; only for entries that come from another view.
inline constexpr int32_t dragModeEmpty = 4;

// The one drag in progress, shared by the program's views so that a drag started in one
// can be dropped on another and both paint their drop markers. Main thread only.
class TDragObject {
public:
    TDragObject() = delete;

    // The dragged entries in selection order (not owned).
    static TDBObject& dragEntries();
    // The entry that would receive the drop, null for none.
    static TObject* dragEntryTo();
    static bool ownDragEntryTo();
    // The drop position (dragMode... constants).
    static int32_t m_dragMode;
    // The view that last handled the drag; clears itself when that view goes.
    static QPointer<QWidget> m_dragView;

    // Ends a drag whatever its outcome: no entries, no target (an owned one is freed),
    // mode 0, no view.
    static void reset();
    static bool hasDragEntry();
    static void setDragEntry(TObject* AdragEntry);
    // Frees the current target when the state owns it, then stores the new one.
    static void setDragEntryTo(TObject* AdragEntryTo, bool Aown);
};

} // namespace vx
