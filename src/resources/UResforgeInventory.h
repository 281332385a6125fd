#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/UXMLFile.h"
#include "resources/UResource.h"

namespace vx {

class TResourceWrite;

// The id of the entry that holds a file's inventory.
inline constexpr std::string_view RES_INVENTORY_ID = "INVENTORY";

// A resource file's table of contents, stored in the file as an XML entry: the ids arranged
// in named folders with display texts, per-entry data such as object-library parameters,
// and aliases (other names under which an id is found). Generators build it while they
// write a file and store it last; readers use it to resolve aliases and describe entries.
//
//   <zvdatafile>
//     <inventory name="..." info="...">
//       <aliases><alias name="ID">other,names</alias></aliases>
//       <folder name="..."><entry name="ID" info="display text"/></folder>
//     </inventory>
//   </zvdatafile>
class TResforgeInventory : public TXMLFile {
public:
    TResforgeInventory() = default;

    // Starts an empty inventory named Aname; Ainfo is kept when it is not blank.
    void newInventory(const std::string& Aname, const std::string& Ainfo);
    bool hasAliases() const;
    // Adds Aalias to the aliases of Asymbol; nothing when either is empty.
    void addAlias(const std::string& Asymbol, const std::string& Aalias);
    // The id that Arid is an alias of (case-sensitive); false when it is none.
    bool getSymbolFromAlias(std::string_view Arid, TResourceId& Asymbol) const;
    // Adds the entry of Asymbol at the folder path AinventoryName ("\"-separated; quoted
    // parts may hold "\"). A path ending in "\" names a folder and the entry shows as its
    // id; otherwise the last part is the entry's display text. An empty path puts the entry
    // into a folder named after its type. Returns the entry's element.
    TXMLTag* addEntry(const std::string& Asymbol, const std::string& AinventoryName, int32_t Artyp);
    // Stores the document as the XML entry "INVENTORY" of Aresource, UTF-8 with byte-order
    // mark, texts in Aencoding. Returns the writer's result.
    int32_t write(TResourceWrite& Aresource, int32_t Aencoding);
    // The entry element of Arid below Aroot, depth first in document order; null when none.
    static TXMLTag* search(const TXMLTag* Aroot, std::string_view Arid);
    TXMLTag* search(std::string_view Arid) const;
    // The "inventory" element; null when there is none.
    TXMLTag* getRoot() const;

    // The default folder of an entry type (an empty path in addEntry).
    static std::string getTypeFolder(int32_t Atyp);

private:
    // The "inventory" element; with Acreate made (and the document root) when missing.
    TXMLTag* getRoot(bool Acreate);
};

} // namespace vx
