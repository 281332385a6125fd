#pragma once

// What the project's owning lists of sources (height points, areas, pictures) share: finding
// an item by identity or by name, where a drag-and-drop move in the project tree lands, and
// their children in the project file, kinds this build does not know among them. Indices are
// 1-based; 0 means none.

#include <cstdint>
#include <memory>
#include <string>

#include "core/UDBObject.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "platform/Guid.h"
#include "project/UApplicationStatusbar.h"
#include "project/UvxPMObject.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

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

// The list changed itself (Aown) or an item of kind T in it did.
template <class T>
bool isListChanged(bool Aown, const TDBObjectBase& Alist) {
    if (Aown)
        return true;
    for (int32_t i = 1; i <= Alist.maxind(); ++i)
        if (static_cast<const T*>(Alist.getObject(i))->getChanged())
            return true;
    return false;
}

// Writes each item of kind T as a "d" child of Axmltag, under the item's read lock, with its
// class name as "type"; an item of kind TKept writes back the element it was read from, type
// included.
template <class T, class TKept>
void saveListItems(TXMLTag& Axmltag, const TDBObjectBase& Alist) {
    for (int32_t i = 1; i <= Alist.maxind(); ++i) {
        T& item = *static_cast<T*>(Alist.getObject(i));
        TReadGuard guard(item);
        TXMLTag& child = *Axmltag.newChild("d");
        if (!dynamic_cast<TKept*>(&item))
            child.setParam("type", item.className());
        item.save(child);
    }
}

// Reads each "d" child of Axmltag into an item appended to Alist, shown and logged as loading.
// Aread(child, loaded) gives the item: one of the kind the child's "type" names, or one kept
// as it was read where this build cannot use it, so that the next save writes it back;
// loaded tells whether it holds data, which the log then says.
template <class T, class F>
void loadListItems(const TXMLTag& Axmltag, TDBObjectBase& Alist, const F& Aread) {
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag& child = *Axmltag.getChildAt(i);
        if (child.m_tagid != "d")
            continue;
        const std::string read = resourceText(TEXT_INPUT_LOADING, {child.getParam("name")});
        TApplicationStatusbar::status(read, 2);
        bool loaded = false;
        std::unique_ptr<T> item = Aread(child, loaded);
        if (loaded)
            logProjectLine(PROCESSLOG_MESSAGE, read);
        Alist.add(item.release());
    }
}

} // namespace vx
