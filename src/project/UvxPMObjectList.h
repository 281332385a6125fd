#pragma once

// What the project's owning lists of sources (height points, areas, pictures) share: finding
// an item by identity or by name, and where a drag-and-drop move in the project tree lands.
// Indices are 1-based; 0 means none.

#include <cstdint>
#include <string>

#include "core/UDBObject.h"
#include "core/UStrUtils.h"
#include "platform/Guid.h"

namespace vx {

// The first item of kind T (which has getId) whose identity is Aid.
template <class T>
int32_t searchListById(const TDBObjectBase& Alist, const TGUID& Aid) {
    for (int32_t i = 1; i <= Alist.maxind(); ++i)
        if (static_cast<const T*>(Alist.getObject(i))->getId() == Aid)
            return i;
    return 0;
}

// The first item of kind T (which has getName) whose name equals Aname ignoring case.
template <class T>
int32_t searchListByName(const TDBObjectBase& Alist, const std::string& Aname) {
    const std::string wanted = upperCaseText(Aname);
    for (int32_t i = 1; i <= Alist.maxind(); ++i)
        if (upperCaseText(static_cast<const T*>(Alist.getObject(i))->getName()) == wanted)
            return i;
    return 0;
}

// Where the item at Afrom lands when dropped on the item at Ato: drag mode 2 takes the
// other's place, mode 1 lands just before it. 0 for any other mode or a missing item.
inline int32_t getDragTarget(int32_t Afrom, int32_t Ato, int32_t Adragmode) {
    if (Afrom == 0 || Ato == 0 || (Adragmode != 1 && Adragmode != 2))
        return 0;
    return (Adragmode == 1 && Afrom < Ato) ? Ato - 1 : Ato;
}

} // namespace vx
