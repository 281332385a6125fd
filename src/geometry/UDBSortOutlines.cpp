/*
 * Keeps pointers to outlines sorted by outline id and streams them as a class name followed by the
 * outline's own data. Each item is a pointer slot, so item access has one more level of
 * indirection than the outline itself. Whether a removed outline is deleted depends on the
 * ownership flag given at construction. Loading makes each outline through the virtual
 * createOutline, so a subclass can choose the kinds.
 */
#include "geometry/UDBSortOutlines.h"

#include "core/UDataStream.h"

namespace vx {

VX_REGISTER_CLASS(TDBSortOutlines, TDBAbstractSortInt)

TDBSortOutlines::TDBSortOutlines(bool AownOutlines, int32_t Aautoinc)
    : TDBAbstractSortInt(sizeof(TDBOutlineAbstract*), Aautoinc), m_ownOutlines(AownOutlines) {}

// The reset must run here: once the base destructor runs, resetItem no longer dispatches to this
// class and owned outlines would not be deleted.
TDBSortOutlines::~TDBSortOutlines() {
    reset();
}

const void* TDBSortOutlines::getItemKey(const void* Aitem) const {
    // The key is read from the outline itself, so changing the id of a listed outline would upset
    // the sort order.
    return (*static_cast<TDBOutlineAbstract* const*>(Aitem))->idData();
}

void TDBSortOutlines::resetItem(void* Aitem) {
    auto** slot = static_cast<TDBOutlineAbstract**>(Aitem);
    if (m_ownOutlines)
        delete *slot;
    *slot = nullptr;
}

std::unique_ptr<TDBOutlineAbstract> TDBSortOutlines::createOutline(const std::string& AclassName) {
    return newOutline(TClassRegistry::instance().find(AclassName));
}

int32_t TDBSortOutlines::insertOutline(TDBOutlineAbstract* Aoutline) {
    TDBOutlineAbstract* slot = Aoutline;
    return addItem(&slot);
}

int32_t TDBSortOutlines::add(TDBOutlineAbstract* Aoutline) {
    return insertOutline(Aoutline);
}

TDBOutlineAbstract* TDBSortOutlines::getOutline(int32_t Aind) const {
    return *static_cast<TDBOutlineAbstract* const*>(getItem(Aind));
}

TDBOutlineAbstract* TDBSortOutlines::getOutlineId(int32_t Aid) const {
    const int32_t ind = searchIndex(Aid);
    return checkIndex(ind) ? getOutline(ind) : nullptr;
}

void TDBSortOutlines::writeToStream(TDataStreamInterface& Astream) const {
    writeToStreamBase(Astream);
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TDBOutlineAbstract* outline = getOutline(i);
        Astream.writeShortStr(outline->className());
        outline->writeToStream(Astream);
    }
}

void TDBSortOutlines::loadFromStream(TDataStreamInterface& Astream) {
    const int32_t n = loadFromStreamBase(Astream);
    for (int32_t i = 0; i < n && Astream.error() == 0; ++i) {
        std::string name;
        Astream.readShortStr(name);
        if (Astream.error() != 0)
            return;
        std::unique_ptr<TDBOutlineAbstract> outline = createOutline(name);
        if (!outline) {
            // The length of an unknown outline's data is not known, so there is no way to skip to
            // the next one.
            Astream.setError(RESULT_READ_SHORT);
            return;
        }
        outline->loadFromStream(Astream);
        // On a failed read the half-filled outline is still held by the unique_ptr and goes with
        // it.
        if (Astream.error() != 0)
            return;
        // A refused duplicate is freed by an owning list itself; otherwise nobody would.
        TDBOutlineAbstract* raw = outline.release();
        const int32_t ind = insertOutline(raw);
        if (!m_ownOutlines && getOutline(ind) != raw)
            delete raw;
    }
}

} // namespace vx
