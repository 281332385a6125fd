// Parses arbitrary bytes as an XML document and walks the result: every attribute through
// the typed getters, the tree written in the encoding it was read with, and written as a
// string and parsed again, which must give back the same text.
//
// Input: byte 0 chooses the decoding and the encoding the document is read with; the rest
// is the document.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/UDataStream.h"
#include "core/UTextOutput.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"

namespace {

using vx::TXMLTag;

void check(bool Acondition) {
    if (!Acondition)
        abort();
}

// Visits every element without recursion, so that the walk itself cannot be what fails on
// a deep tree.
void walk(TXMLTag* Aroot) {
    std::vector<TXMLTag*> pending{Aroot};
    while (!pending.empty()) {
        TXMLTag* tag = pending.back();
        pending.pop_back();
        for (int32_t i = 0; i < tag->getParamCount(); ++i) {
            const std::string& id = tag->getParamIdAt(i);
            check(!id.empty());
            tag->getParamFloat(id, 0);
            tag->getParamFloat2d(id);
            tag->getParamFloat3d(id);
            tag->getParamInt(id, 0);
            tag->getParamBool(id, false);
            tag->getParamGuid(id);
            tag->getParamScript(id, true);
            try {
                tag->getParamHash(id, 0);
            } catch (const std::invalid_argument&) {
            }
        }
        std::string version;
        tag->getVersion(version);
        for (int32_t i = 0; i < tag->getChildCount(); ++i) {
            TXMLTag* child = tag->getChildAt(i);
            check(child->getOwner() == tag);
            pending.push_back(child);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    if (Asize < 1)
        return 0;
    const int32_t decoding = 3 + Adata[0] % 4;
    const int32_t encoding = 1 + (Adata[0] / 4) % 3;
    vx::TDataStreamHeap stream(Adata + 1, static_cast<int64_t>(Asize - 1), 0);
    vx::TXMLFile doc;
    const bool loaded = doc.load(stream, decoding, encoding);
    check(loaded == doc.hasRoot());
    if (!loaded)
        return 0;
    walk(doc.getRoot());
    doc.checkVersionMsg();

    // Written in the encoding it was read with, the stream takes every byte.
    vx::TDataStreamHeap out;
    vx::TTextOutput output(&out, decoding, true);
    check(doc.write(output, encoding) == 0);

    // What the writer makes of any tree reads back to a tree that writes the same text.
    const std::string text = doc.writeToString();
    vx::TXMLFile again;
    again.loadFromString(text);
    if (again.getError() == 0 && again.hasRoot())
        check(again.writeToString() == text);
    return 0;
}
