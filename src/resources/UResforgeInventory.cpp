/*
 * Builds and queries a tree of XML elements that lists resource ids in folders, along with their
 * aliases. The methods work directly on the element tree held by the base class, below one
 * "inventory" element that the adding methods create on demand and the lookups merely search for.
 * addEntry turns a folder path into nested elements, and search later finds an id by walking that
 * nesting. write serialises the tree into memory and hands it to a resource writer, so entries and
 * aliases must be added before it is called.
 */
#include "resources/UResforgeInventory.h"

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrUtils.h"
#include "core/UTextOutput.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceWrite.h"
#include "resources/UTextNumbers.h"

namespace vx {

namespace {

constexpr const char* TAG_ROOT = "zvdatafile";
constexpr const char* TAG_INVENTORY = "inventory";
constexpr const char* TAG_ALIASES = "aliases";
constexpr const char* TAG_ALIAS = "alias";
constexpr const char* TAG_FOLDER = "folder";
constexpr const char* TAG_ENTRY = "entry";

// The parts of a path split at "\" outside double or single quotes.
std::vector<std::string> splitPath(std::string_view Apath) {
    // Starts with one empty part, so the result is never empty and parts.back() is valid. A path
    // ending in "\" gives an empty last part.
    std::vector<std::string> parts(1);
    char quote = 0;
    for (const char ch : Apath) {
        if (quote != 0) {
            // Just the kind of quote that opened a section closes it; the other kind inside is
            // ordinary text. Quotes stay in the parts: a\"b\c" gives a and "b\c".
            if (ch == quote)
                quote = 0;
        } else if (ch == '"' || ch == '\'') {
            quote = ch;
        } else if (ch == '\\') {
            parts.emplace_back();
            continue;
        }
        parts.back() += ch;
    }
    return parts;
}

// Folder and entry names are compared and stored in this form, so a quoted and an unquoted
// spelling of a part meet in the same element.
std::string unquoted(std::string Apart) {
    stripQuotes(Apart, '"');
    stripQuotes(Apart, '\'');
    return Apart;
}

// The first child named Atag whose "name" is Aname.
TXMLTag* childNamed(TXMLTag& Aparent, const char* Atag, const std::string& Aname) {
    for (int32_t i = 0; i < Aparent.getChildCount(); ++i) {
        TXMLTag* child = Aparent.getChildAt(i);
        if (child->m_tagid == Atag && child->getParam("name") == Aname)
            return child;
    }
    return nullptr;
}

} // namespace

void TResforgeInventory::newInventory(const std::string& Aname, const std::string& Ainfo) {
    // Drops the old document first, so entries and aliases of an earlier inventory do not carry
    // over.
    reset();
    setRoot(std::make_unique<TXMLTag>(TAG_ROOT));
    TXMLTag* inv = getRoot(true);
    inv->setParam("name", Aname);
    if (!trimView(Ainfo).empty())
        inv->setParam("info", Ainfo);
}

// Callers that add something pass true and can use the result at once; with false a missing
// document root gives null. The base class's getRoot is hidden by these overloads and has to be
// called by its qualified name.
TXMLTag* TResforgeInventory::getRoot(bool Acreate) {
    if (!hasRoot()) {
        if (!Acreate)
            return nullptr;
        setRoot(std::make_unique<TXMLTag>(TAG_ROOT));
    }
    return TXMLFile::getRoot()->getChild(TAG_INVENTORY, Acreate);
}

TXMLTag* TResforgeInventory::getRoot() const {
    // Uses findChild, so that asking for the inventory does not create one.
    return hasRoot() ? TXMLFile::getRoot()->findChild(TAG_INVENTORY) : nullptr;
}

bool TResforgeInventory::hasAliases() const {
    const TXMLTag* inv = getRoot();
    return inv && inv->hasChild(TAG_ALIASES);
}

void TResforgeInventory::addAlias(const std::string& Asymbol, const std::string& Aalias) {
    if (Asymbol.empty() || Aalias.empty())
        return;
    // One element per symbol collects its aliases: adding "x" and then "y" for the same symbol
    // leaves "x,y". A repeated alias is appended again, and a comma inside an alias would make two
    // of it on lookup.
    TXMLTag* alias = getRoot(true)->getChild(TAG_ALIASES, true)->getChild(TAG_ALIAS, "name", Asymbol, true);
    if (!alias->m_plaintext.empty())
        alias->m_plaintext += ',';
    alias->m_plaintext += Aalias;
}

bool TResforgeInventory::getSymbolFromAlias(std::string_view Arid, TResourceId& Asymbol) const {
    const TXMLTag* inv = getRoot();
    const TXMLTag* aliases = inv ? inv->findChild(TAG_ALIASES) : nullptr;
    if (!aliases)
        return false;
    const std::string wanted = TResource::resourceIdToString(Arid);
    for (int32_t i = 0; i < aliases->getChildCount(); ++i) {
        const TXMLTag* alias = aliases->getChildAt(i);
        std::string_view rest = alias->m_plaintext;
        while (true) {
            const size_t comma = rest.find(',');
            // Compares whole pieces without trimming blanks. For "x,y" and wanted "y", "x" fails,
            // two characters are removed and "y" matches; with no comma left, substr takes all
            // that remains.
            if (rest.substr(0, comma) == wanted) {
                Asymbol = TResource::stringToResourceId(alias->getParam("name"));
                return true;
            }
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
    }
    return false;
}

std::string TResforgeInventory::getTypeFolder(int32_t Atyp) {
    switch (Atyp) {
    case RES_TYPE_BMP:
        return resourceText(TEXT_FOLDER_BITMAPS);
    case RES_TYPE_BMP32:
    case RES_TYPE_DDS:
        return resourceText(TEXT_FOLDER_TEXTURES);
    case RES_TYPE_XML:
        return resourceText(TEXT_FOLDER_XML);
    case RES_TYPE_STREAM:
        return resourceText(TEXT_FOLDER_STREAMS);
    case RES_TYPE_STRING:
        return resourceText(TEXT_FOLDER_STRING_TABLES);
    case RES_TYPE_OBJECT:
        return resourceText(TEXT_FOLDER_OBJECTS);
    default:
        return resourceText(TEXT_FOLDER_OTHER);
    }
}

TXMLTag* TResforgeInventory::addEntry(const std::string& Asymbol, const std::string& AinventoryName,
                                      int32_t Artyp) {
    // After this line the path is never empty, which path.back() below needs. With no path given,
    // the entry lands in its type's folder and, through the trailing "\", is shown as its id.
    std::string path = AinventoryName.empty() ? getTypeFolder(Artyp) + "\\" : AinventoryName;
    if (path.back() == '\\')
        path += Asymbol;
    const std::vector<std::string> parts = splitPath(path);
    TXMLTag* current = getRoot(true);
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string part = unquoted(parts[i]);
        // An existing entry with the part's name is preferred to a folder, so entries can hold
        // further entries. A new folder is made just when neither is there.
        TXMLTag* entry = childNamed(*current, TAG_ENTRY, part);
        current = entry ? entry : current->getChild(TAG_FOLDER, "name", part, true);
    }
    const std::string last = unquoted(parts.back());
    // Looks for a folder alone: an entry of the same name is not reused, and a new element is
    // added beside it.
    TXMLTag* entry = childNamed(*current, TAG_FOLDER, last);
    if (entry)
        entry->m_tagid = TAG_ENTRY; // a folder that is an entry too keeps what it holds
    else
        entry = current->newChild(TAG_ENTRY);
    // The id is what search compares, so it goes into "name", and a differing last part becomes
    // "info". Symbol "ID7" with path Maps\Town gives folder "Maps" holding an entry named "ID7"
    // with info "Town".
    entry->setParam("name", Asymbol);
    if (last != Asymbol)
        entry->setParam("info", last);
    return entry;
}

int32_t TResforgeInventory::write(TResourceWrite& Aresource, int32_t Aencoding) {
    // The document is composed in memory first, because the writer takes the entry's data as a
    // stream.
    TDataStreamHeap stream(0);
    TTextOutput output(&stream, DECODING_UTF8, true);
    TXMLFile::write(output, Aencoding);
    return Aresource.write(RES_INVENTORY_ID, stream, RES_TYPE_XML, 0, false);
}

// Checks an entry before the entries inside it, so the outer one wins when an id occurs twice on a
// branch. Folder names are not compared, and other elements, such as the aliases, are skipped with
// all they hold.
TXMLTag* TResforgeInventory::search(const TXMLTag* Aroot, std::string_view Arid) {
    if (!Aroot)
        return nullptr;
    const std::string wanted = TResource::resourceIdToString(Arid);
    for (int32_t i = 0; i < Aroot->getChildCount(); ++i) {
        TXMLTag* child = Aroot->getChildAt(i);
        if (child->m_tagid == TAG_FOLDER) {
            if (TXMLTag* hit = search(child, Arid))
                return hit;
        } else if (child->m_tagid == TAG_ENTRY) {
            if (child->getParam("name") == wanted)
                return child;
            if (TXMLTag* hit = search(child, Arid))
                return hit;
        }
    }
    return nullptr;
}

TXMLTag* TResforgeInventory::search(std::string_view Arid) const {
    // An inventory that does not exist arrives as null, which the static search answers with null.
    return search(getRoot(), Arid);
}

} // namespace vx
