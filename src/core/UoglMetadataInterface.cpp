/*
 * Supplies defaults for records that add no data of their own, and derives the hash by letting the
 * virtual addHash feed a checksum obtained from TCRC before its result is read.
 */
#include "core/UoglMetadataInterface.h"

#include "core/UCRC.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglMetadataInterface, TObject)

void ToglMetadataInterface::assign(const ToglMetadataInterface&) {}

// Compares classes only; a record whose data matters must override this.
bool ToglMetadataInterface::isEqual(const ToglMetadataInterface& Ametadata) const {
    return Ametadata.classType() == classType();
}

void ToglMetadataInterface::addHash(TCRC&) const {}

void ToglMetadataInterface::loadFromXML(const TXMLTag&) {}

void ToglMetadataInterface::writeToXML(TXMLTag&) const {}

uint32_t ToglMetadataInterface::getHash() const {
    TCRC* crc = TCRC::getCRC();
    addHash(*crc);
    return crc->get();
}

} // namespace vx
