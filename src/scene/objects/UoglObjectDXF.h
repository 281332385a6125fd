#pragma once

#include "formats/dxf/UDXFObjectBlocks.h"

namespace vx {

// The metadata look-up the DXF block table needs for mesh objects (ToglObject); any other
// object has none.
TDXFObjectMetadataLookup oglObjectMetadataLookup();

} // namespace vx
