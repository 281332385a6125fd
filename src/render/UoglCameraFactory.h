#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/Guid.h"

namespace vx {

class ToglCameraInterface;
class TXMLTag;

// Creates cameras by kind or class name and keeps them as XML elements with their class
// name in "type".
class ToglCameraFactory {
public:
    ToglCameraFactory() = delete;

    // The orbit camera of the preview and the object views: near 2.5, far 50000.
    static std::unique_ptr<ToglCameraInterface> createOrbitCamera();
    // By the decimal text of Atype.
    static std::unique_ptr<ToglCameraInterface> createCamera(int32_t Atype);
    // By exact class name, or "0", "1", "2" (an orbit camera of old files walks); null for
    // any other text, in any other letter case too.
    static std::unique_ptr<ToglCameraInterface> createCamera(std::string_view Aclassname);
    static void saveCamera(const ToglCameraInterface& Acamera, TXMLTag& Axmltag);
    // Clears the element first and writes the id.
    static void saveCamera(const TGUID& Aid, const ToglCameraInterface& Acamera, TXMLTag& Axmltag);
    // The camera of the element's "type", loaded from it; null for an unknown type.
    static std::unique_ptr<ToglCameraInterface> loadCamera(const TXMLTag& Axmltag);
};

} // namespace vx
