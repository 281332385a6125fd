#pragma once

#include "core/UDBAbstract.h"

namespace vx {

// A record array that a render engine keeps a copy of (a vertex or index buffer): every
// change made through the class sets the changed mark, and the engine clears it once it
// has uploaded the records again.
class ToglBufferItems : public TDBAbstract {
    VX_CLASS(ToglBufferItems)
public:
    bool changed() const { return m_changed; }
    void setChanged() { m_changed = true; }
    void setUnChanged() { m_changed = false; }

    void reset() override;
    void assign(const TDBAbstract& Asource) override;
    void addItems(const void* Aitems, int32_t Amaxind) override;
    void deleteItem(int32_t Aind) override;
    void deleteItems(int32_t AindA, int32_t AindB) override;
    using TDBAbstract::deleteItems;

protected:
    // Created changed: nothing has been uploaded yet.
    using TDBAbstract::TDBAbstract;

    // Appends the Acount records of type T (the list's record type) that Amake writes into
    // their place; returns the index of the first. A mesh of millions of records is written
    // into its block once this way, not copied there record by record.
    template <class T, class F>
    int32_t appendRecords(int32_t Acount, F&& Amake) {
        checkIncDimension(Acount);
        T* slot = static_cast<T*>(getDataPtr()) + maxind();
        Amake(slot);
        setMaxind(maxind() + Acount);
        m_changed = true;
        return maxind() - Acount + 1;
    }

    bool m_changed = true;
};

} // namespace vx
