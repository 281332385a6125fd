/*
 * Keeps an ordered list of receivers and passes a command to them one after another. A floating
 * form enters the list inside a wrapper made by addForm, and findForm leads from the form back to
 * that wrapper for removeForm. Positions start at 1, so an index of 0 means not found.
 */
#include "resources/UApplicationReceivers.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TApplicationReceiverInterface, TObject)
VX_REGISTER_ABSTRACT_CLASS(TApplicationReceiverFormInterface, TApplicationReceiverInterface)

TApplicationReceiverInterface* TApplicationReceivers::getReceiver(int32_t Aind) const {
    return m_receivers.checkIndex(Aind)
               ? static_cast<TApplicationReceiverInterface*>(m_receivers.getObject(Aind))
               : nullptr;
}

void TApplicationReceivers::addForm(TApplicationFloatingFormInterface* Aform) {
    m_receivers.add(new TApplicationReceiverFormInterface(Aform));
}

void TApplicationReceivers::removeReceiver(TApplicationReceiverInterface* Areceiver, bool Afree) {
    const int32_t ind = m_receivers.getIndex(Areceiver);
    // getIndex gives 0 for a receiver that is not in the list; it is then left alone, even with
    // Afree set.
    if (ind > 0)
        m_receivers.deleteObject(ind, Afree);
}

TApplicationReceiverFormInterface*
TApplicationReceivers::findForm(const TApplicationFloatingFormInterface* Aform) const {
    for (int32_t i = 1; i <= m_receivers.maxind(); ++i)
        if (auto* wrapper = dynamic_cast<TApplicationReceiverFormInterface*>(m_receivers.getObject(i));
            wrapper && wrapper->m_form == Aform)
            return wrapper;
    return nullptr;
}

void TApplicationReceivers::removeForm(const TApplicationFloatingFormInterface* Aform) {
    // A form added twice loses one wrapper per call. The wrapper is freed because addForm made it.
    if (TApplicationReceiverFormInterface* wrapper = findForm(Aform))
        removeReceiver(wrapper, true);
}

int32_t TApplicationReceivers::sendCommand(int32_t Amessageid, int32_t Acommand, TObject* Adata) {
    int32_t i = 1;
    // The end is read anew on each turn, since a call can shorten or lengthen the list.
    while (i <= m_receivers.maxind())
        if (getReceiver(i)->command_s_(Amessageid, Acommand, Adata) != 1)
            ++i;
    return m_receivers.maxind();
}

TApplicationReceivers& applicationReceivers() {
    static TApplicationReceivers receivers;
    return receivers;
}

} // namespace vx
