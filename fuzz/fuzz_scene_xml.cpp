// Reads arbitrary text as the XML of a scene. Whatever the elements claim, the reader must
// not nest past its bound, and the tree it builds must write to XML that reads back to the
// same XML.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "scene/graph/UoglSceneNode.h"

namespace {

void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

std::string xmlOf(const vx::ToglSceneNode& Aroot) {
    vx::TXMLFile document;
    document.setRoot(std::make_unique<vx::TXMLTag>("scene"));
    Aroot.writeToXML(*document.getRoot());
    return document.writeToString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    vx::TXMLFile document;
    if (!document.loadFromString(std::string(reinterpret_cast<const char*>(Adata), Asize)) ||
        !document.hasRoot())
        return 0;
    vx::ToglSceneNode root;
    root.loadFromXML(*document.getRoot());
    const std::string first = xmlOf(root);
    vx::TXMLFile reread;
    check(reread.loadFromString(first));
    vx::ToglSceneNode again;
    again.loadFromXML(*reread.getRoot());
    check(xmlOf(again) == first);
    return 0;
}
