#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/ClassRegistry.h"

namespace vx {

class TCRC;
class TDataStreamInterface;
class TXMLTag;

// How a shared 3-D object came to be (which import or generator made it, from what):
// attached to a mesh and owned by it. The scene layer supplies the concrete records and
// registers them by class name, so that layers below it can store and read them back.
class ToglMetadataInterface : public TObject {
    VX_CLASS(ToglMetadataInterface)
public:
    // Takes over what this record has in common with Ametadata; nothing here.
    virtual void assign(const ToglMetadataInterface& Ametadata);
    // A new copy, owned by the caller.
    virtual std::unique_ptr<ToglMetadataInterface> clone() const = 0;
    // The mesh cannot be rebuilt from the record, so it is stored along with it.
    virtual bool isGenerated() const { return false; }
    // Asked of a stored record with a searched one: here, both are of the very same class.
    virtual bool isEqual(const ToglMetadataInterface& Ametadata) const;
    // Feeds the values that identify the record into a running checksum; none here.
    virtual void addHash(TCRC& Acrc) const;
    // The text shown for the object (its caption); for a record of where an object is
    // loaded from, that source.
    virtual std::string getString() const = 0;
    // A description; level 0 is the shortest form, higher levels say more.
    virtual std::string getInfo(int32_t Alevel) const = 0;
    // The record's own data; whoever stores it writes the class name in front.
    virtual void loadFromStream(TDataStreamInterface& Astream) = 0;
    virtual void writeToStream(TDataStreamInterface& Astream) const = 0;
    // Attributes (and children) in an element that whoever stores the record provides.
    virtual void loadFromXML(const TXMLTag& Axmltag);
    virtual void writeToXML(TXMLTag& Axmltag) const;

    // The CRC-32 of what addHash feeds: 0 when it feeds nothing, so such records are never
    // found by their hash. Equal records have equal hashes only where addHash covers
    // exactly what isEqual compares.
    uint32_t getHash() const;
};

} // namespace vx
