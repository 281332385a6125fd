// Reads arbitrary bytes as a tree-state document: builds a tree from it with every
// attribute, applies it as saved state to that tree by every matching key, and writes the
// tree out again. What was built must come back whole from what was written: the same
// number of entries with the same texts, types, tags and ids in the same order.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "ui/trees/UTreeViewEntry.h"
#include "ui/trees/UTreeViewOwnHelper.h"

namespace {

using namespace vx;

void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

constexpr int32_t allBits = tvhId | tvhUserId | tvhFolderName | tvhEntryName | tvhType | tvhTag | tvhStyle |
                            tvhColor | tvhFolderFlags | tvhEntryFlags | tvhEntryExpanded | tvhFolderExpanded |
                            tvhUser;

std::vector<const TTreeViewEntry*> preorder(TTreeViewEntry* Aroot) {
    std::vector<const TTreeViewEntry*> out;
    TTreeViewEntryIterator it(Aroot);
    for (bool ok = it.setFirst(); ok; ok = it.getNext())
        out.push_back(it.current());
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    TDataStreamHeap stream(Adata, static_cast<int64_t>(Asize), 0);
    TXMLFile doc;
    if (!doc.load(stream, DECODING_UTF8, ENCODING_WESTERN) || !doc.hasRoot())
        return 0;
    TXMLTag* top = doc.getRoot();
    const TTreeViewEntryGetUserIdFunc userId = [](const TTreeViewEntry* Ae) { return Ae->text; };

    TTreeViewEntry root(0, "", nullptr);
    TTreeViewOwnHelper helper(allBits, false, userId);
    helper.root = Asize % 2 == 0;
    helper.load(&root, top);
    helper.load(&root, top, "tree");
    for (int32_t key : {tvhId, tvhUserId, tvhEntryName, tvhTag, 0})
        helper.loadParameter(&root, top, key);

    TXMLTag saved("state");
    helper.save(&root, &saved);
    TTreeViewEntry again(0, "", nullptr);
    helper.load(&again, &saved);
    const std::vector<const TTreeViewEntry*> built = preorder(&root);
    const std::vector<const TTreeViewEntry*> read = preorder(&again);
    check(built.size() == read.size());
    for (size_t i = helper.root ? 0 : 1; i < built.size(); ++i) {
        check(built[i]->text == read[i]->text);
        check(built[i]->typ == read[i]->typ);
        check(built[i]->tag == read[i]->tag);
        check(built[i]->flags == read[i]->flags);
        check(built[i]->tagid() == read[i]->tagid() || built[i]->tagid() == GUID_NULL);
    }

    // The written state is a document the reader takes back.
    TXMLFile out;
    out.setRoot(std::make_unique<TXMLTag>("state"));
    TTreeViewOwnHelper(allBits, true, userId).save(&root, out.getRoot());
    TXMLFile reread;
    check(reread.loadFromString(out.writeToString()) && reread.getError() == 0);
    return 0;
}
