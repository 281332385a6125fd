#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/ClassRegistry.h"

namespace vx {

class TDataStreamInterface;

// How a shared 3-D object came to be (which import or generator made it, from what):
// attached to a mesh and owned by it. The scene layer supplies the concrete records and
// registers them by class name, so that layers below it can store and read them back.
class ToglMetadataInterface : public TObject {
    VX_CLASS(ToglMetadataInterface)
public:
    // A new copy, owned by the caller.
    virtual std::unique_ptr<ToglMetadataInterface> clone() const = 0;
    // The text shown for the object (its caption); for a record of where an object is
    // loaded from, that source.
    virtual std::string getString() const = 0;
    // A description; level 0 is the shortest form, higher levels say more.
    virtual std::string getInfo(int32_t Alevel) const = 0;
    // The record's own data; whoever stores it writes the class name in front.
    virtual void loadFromStream(TDataStreamInterface& Astream) = 0;
    virtual void writeToStream(TDataStreamInterface& Astream) const = 0;
};

} // namespace vx
