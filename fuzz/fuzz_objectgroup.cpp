// Reads arbitrary bytes as an object-group document and runs everything a placement does
// with it: the main group expanded into contents (as instances and as singles), its light
// points, its placement table and the list of referenced groups. Every walk must end, also
// on cycles and fanned-out references, and a main group that is saved and read again must
// save to the same element.

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglObjectGroup.h"
#include "scene/graph/UoglObjectGroupEyes.h"

namespace {

void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

// The element's attributes and children as one text, for comparing two saves.
std::string flatten(const vx::TXMLTag& Atag) {
    std::string text = "<" + Atag.m_tagid;
    for (int32_t i = 0; i < Atag.getParamCount(); ++i)
        text += " " + Atag.getParamIdAt(i) + "=" + Atag.getParamValueAt(i);
    text += ">";
    for (int32_t i = 0; i < Atag.getChildCount(); ++i)
        text += flatten(*Atag.getChildAt(i));
    return text + "</>";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    vx::TDataStreamHeap in(Adata, static_cast<int64_t>(Asize), 0);
    vx::TXMLFile document;
    if (!document.load(in, vx::DECODING_UTF8, vx::ENCODING_WESTERN) || !document.getRoot())
        return 0;
    vx::ToglObjectGroupXML connector(document.getRoot());
    auto* model = dynamic_cast<vx::ToglObjectGroupEntities*>(connector.getModel());
    if (!model)
        return 0;
    vx::TMatrix ident;
    vx::TMatrixHelper::ident(ident);
    for (const bool singles : {false, true}) {
        vx::ToglContents contents;
        contents.loadFromGroup(nullptr, *model, ident, &connector, singles);
        check(contents.getContentCount() == 0); // no registry, so no component loads
    }
    const auto eyes = model->getEyes({1, 2}, true, &connector);
    const auto table = model->getMatrices(&connector);
    check(table->maxind() <= vx::OBJECTGROUP_MAX_PLACEMENTS);
    check(eyes->maxind() <= table->maxind());
    vx::TDBObject referenced(false);
    connector.addReferences(*model, referenced);
    check(referenced.isUnique());

    vx::TXMLTag saved("model");
    model->save(saved);
    vx::ToglObjectGroupEntities again;
    again.load(saved);
    vx::TXMLTag resaved("model");
    again.save(resaved);
    vx::TXMLTag thrice("model");
    vx::ToglObjectGroupEntities third;
    third.load(resaved);
    third.save(thrice);
    check(flatten(resaved) == flatten(thrice));
    return 0;
}
