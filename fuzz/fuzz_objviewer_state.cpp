// Reads arbitrary bytes as the object viewer's stored state ("resources", "sources",
// "tree") into a viewer tree. Afterwards every item entry stands for a valid source and is
// named after it, no folder is left empty, and the state written from the tree reads back
// into another tree as the same entries over the same sources.
//
// The program's folder is a folder of the process's own holding a resource file "lib.res"
// (objects "OBJ_A" and "OBJ_B" in an inventory), so that states naming it by its relative
// name find it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "FuzzInputFiles.h"
#include "app/forms/viewer/UObjviewerTree.h"
#include "core/UEncodingEncoder.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "resources/UApplication.h"
#include "resources/UResforgeInventory.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"
#include "ui/trees/UTreeViewEntry.h"
#include "ui/trees/UTreeViewOwn.h"

#include <QApplication>

namespace {

using namespace vx;
using vx::fuzz::check;

QApplication& qtApplication() {
    static int argc = 1;
    static char name[] = "fuzz_objviewer_state";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

void writeLibrary() {
    TResourceWrite writer;
    writer.newFile(fuzz::inputFolder() + "/lib.res", 0, 0);
    TResforgeInventory inventory;
    inventory.newInventory("lib.res", "Library");
    for (const auto& [id, path] : {std::pair{"OBJ_A", "F\\A"}, std::pair{"OBJ_B", "F\\G\\B"}}) {
        writer.write(id, id, 5, RES_TYPE_OBJECT, 0, false);
        inventory.addEntry(id, path, RES_TYPE_OBJECT);
    }
    inventory.write(writer, TEncodingEncoder::getDefaultEncoding());
    writer.close();
}

using TEntryKey = std::tuple<int32_t, std::string, TGUID>;

// Checks the tree's consistency with its sources and lists its entries in tree order.
std::vector<TEntryKey> checkedEntries(TObjviewerTree& Atree) {
    std::vector<TEntryKey> out;
    TTreeViewEntryIterator it(Atree.getRoot());
    for (bool ok = it.setFirst() && it.getNext(); ok; ok = it.getNext()) {
        const TTreeViewEntry* entry = it.current();
        if (entry->typ == 0) {
            check(entry->hasChildren());
        } else {
            const TObjviewerSourceInterface* source = Atree.getSource(entry);
            check(source && source->validate() && entry->text == source->getName(false));
        }
        out.emplace_back(entry->typ, entry->text, entry->tagid());
    }
    return out;
}

std::vector<TGUID> sourceIds(TObjviewerTree& Atree) {
    std::vector<TGUID> out;
    for (int32_t i = 1; i <= Atree.sources().getSourceCount(); ++i)
        out.push_back(Atree.sources().getSource(i)->id());
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_CONFIG_HOME", fuzz::inputFolder().c_str(), 1);
    setenv("XDG_DATA_HOME", fuzz::inputFolder().c_str(), 1);
    qtApplication();
    initApplication(false, "", "vireo");
    writeLibrary();
    application().programFolder = fuzz::inputFolder() + "/";
    getResourceManager()->setProgramFolder(application().programFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    TXMLFile in;
    if (!in.loadFromString(std::string(reinterpret_cast<const char*>(Adata), Asize)) || !in.getRoot())
        return 0;
    TTreeViewOwn tv(nullptr);
    TObjviewerTree tree(&tv);
    tree.load(*in.getRoot());
    const std::vector<TEntryKey> entries = checkedEntries(tree);

    TXMLTag saved("content");
    tree.save(saved);
    TTreeViewOwn otherTv(nullptr);
    TObjviewerTree other(&otherTv);
    other.load(saved);
    check(checkedEntries(other) == entries);
    check(sourceIds(other) == sourceIds(tree));

    tree.deleteResources();
    check(getResourceManager()->getCount(OBJVIEWER_RESOURCE_TAG) == 0);
    return 0;
}
