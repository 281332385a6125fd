#pragma once

#include <string>

#include "core/UDBSort.h"
#include "geometry/UDBOutlineAbstract.h"

namespace vx {

// Outlines of any kind sorted by their id, streamed by class name. An owning list frees its
// outlines when they are removed, refused as duplicates or the list is reset.
class TDBSortOutlines : public TDBAbstractSortInt {
    VX_CLASS(TDBSortOutlines)
public:
    explicit TDBSortOutlines(bool AownOutlines = true, int32_t Aautoinc = OUTLINE_AUTOINC);
    ~TDBSortOutlines() override;

    bool ownOutlines() const { return m_ownOutlines; }

    const void* getItemKey(const void* Aitem) const override;
    void resetItem(void* Aitem) override;

    // An empty outline of the stored class name; null for a name it does not know. Here
    // every registered outline kind that can be made without arguments.
    virtual std::unique_ptr<TDBOutlineAbstract> createOutline(const std::string& AclassName);
    // Inserts at the outline's place by id and returns its index. An owning list takes the
    // outline over; a duplicate id (unless duplicates are allowed) is refused, freed when the
    // list owns it, and the index of the present outline returned.
    virtual int32_t add(TDBOutlineAbstract* Aoutline);

    TDBOutlineAbstract* getOutline(int32_t Aind) const;
    // The first outline with that id, null when none has it.
    TDBOutlineAbstract* getOutlineId(int32_t Aid) const;

    // Growth step, count, then per outline its class name and its own block.
    void writeToStream(TDataStreamInterface& Astream) const override;
    // Appends the stored outlines (a list that does not own its outlines hands them to the
    // caller, who frees them). A class name the list cannot make stops the read with
    // error 21: the bytes after it belong to a kind it does not know.
    void loadFromStream(TDataStreamInterface& Astream) override;

protected:
    // The plain sorted insert, whatever add does in a subclass.
    int32_t insertOutline(TDBOutlineAbstract* Aoutline);

    bool m_ownOutlines;
};

} // namespace vx
