#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vx {

// How a shared 3-D object came to be (which import or generator made it, from what):
// attached to a mesh and owned by it. The scene layer supplies the concrete records.
class ToglMetadataInterface {
public:
    virtual ~ToglMetadataInterface() = default;

    // A new copy, owned by the caller.
    virtual std::unique_ptr<ToglMetadataInterface> clone() const = 0;
    // The text shown for the object (its caption).
    virtual std::string getString() const = 0;
    // A description; level 0 is the shortest form, higher levels say more.
    virtual std::string getInfo(int32_t Alevel) const = 0;
};

} // namespace vx
