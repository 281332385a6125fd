#pragma once

// What the desktop program hands its windows when it starts: the services of the layers
// below that the windows reach only through hooks.

namespace vx {

// The object viewer's export dialog writes its file formats through the 3-D exporter.
void registerObjviewerExport();

} // namespace vx
