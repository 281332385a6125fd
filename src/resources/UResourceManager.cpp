/*
 * Keeps an ordered list of open resource files and finds entries in them by id. A look-up goes
 * through the files in opening order, first for the id itself and then for an alias, and the file
 * and record found are then used to load a block, stream, XML document or bitmap. Each list item
 * pairs a file with its inventory, which is read on first use and supplies aliases, descriptions
 * and object parameters. File and record indexes count from 1 and 0 means "not found", which the
 * functions here rely on throughout.
 */
#include "resources/UResourceManager.h"

#include <cmath>
#include <filesystem>
#include <unordered_map>

#include "core/UEncodingEncoder.h"
#include "core/UFileUtils.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "platform/SpecialFolders.h"
#include "resources/UApplication.h"
#include "resources/UResourceBitmap.h"
#include "resources/UResourceHooks.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TResourceManagerResource, TObject)
VX_REGISTER_ABSTRACT_CLASS(TResourceDataStream, TDataStreamHeap)
VX_REGISTER_ABSTRACT_CLASS(TResourceStream, TResourceDataStream)
VX_REGISTER_CLASS(TResourceManager, TDBObjectBase)

namespace {

// The "info" of an inventory element, else its "name".
const std::string& displayText(const TXMLTag& Atag) {
    // The result is a reference and not a copy, so it has to be used before the element is changed
    // or freed.
    const std::string& info = Atag.getParam("info");
    return info.empty() ? Atag.getParam("name") : info;
}

void logLine(int32_t Aflag, const std::string& Aline) {
    if (TProcessLogInterface* log = resourceProcessLog())
        log->addLine(Aflag, Aline);
}

// The first file, in opening order, in which Asearch finds a record.
template <class Search>
bool firstHit(int32_t Acount, const Search& Asearch, int32_t& Aind, int32_t& ARind) {
    // Without a hit Aind and ARind keep their old values, which is why callers set them to 0
    // beforehand.
    for (int32_t i = 1; i <= Acount; ++i) {
        const int32_t record = Asearch(i);
        if (record != 0) {
            Aind = i;
            ARind = record;
            return true;
        }
    }
    return false;
}

// The entry elements of an inventory by id; where an id occurs more than once the first in
// document order counts, as in a search of the inventory.
std::unordered_map<std::string, TXMLTag*> entriesById(TXMLTag* Aroot) {
    // The map holds pointers into the inventory tree and is usable only as long as that tree
    // stands.
    std::unordered_map<std::string, TXMLTag*> entries;
    std::vector<TXMLTag*> pending;
    if (Aroot)
        pending.push_back(Aroot);
    while (!pending.empty()) {
        TXMLTag* tag = pending.back();
        pending.pop_back();
        // emplace leaves an existing key alone, which is what lets the first occurrence of an id
        // win.
        if (tag->m_tagid == "entry")
            entries.emplace(tag->getParam("name"), tag);
        // Children go onto the stack in reverse so that they come off in document order: A, B, C
        // are pushed as C, B, A and A is taken first. Elements other than folders and entries are
        // not entered.
        for (int32_t i = tag->getChildCount() - 1; i >= 0; --i) {
            TXMLTag* child = tag->getChildAt(i);
            if (child->m_tagid == "folder" || child->m_tagid == "entry")
                pending.push_back(child);
        }
    }
    return entries;
}

// Used for file names and extensions, so that "A.RES" and "a.res" count as the same file.
bool equalsNoCase(std::string_view Aa, std::string_view Ab) {
    return upperCaseText(Aa) == upperCaseText(Ab);
}

} // namespace

// --- TResourceManagerResource ------------------------------------------------------------

TResourceManagerResource::TResourceManagerResource(std::unique_ptr<TResource> Aresource, int32_t Atag)
    : m_tag(Atag), m_resource(std::move(Aresource)) {
    // The id is made anew for each opened file; TResourceManager::search finds the item by it.
    createGuid(m_id);
}

TResforgeInventory& TResourceManagerResource::getDescription() {
    // The inventory object is created before anything is read, so a file with a missing or
    // unreadable inventory gets an empty one and is not read again on later calls.
    if (!m_description) {
        m_description = std::make_unique<TResforgeInventory>();
        const int32_t ind = m_resource->searchIndex(RES_INVENTORY_ID);
        if (ind != 0) {
            TResourceXML xml(*m_resource, ind, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding(),
                             RES_TYPE_XML);
            // The XML object ends with this block while the inventory lives on, so the inventory
            // has to take the root over.
            if (xml.hasRoot())
                m_description->ownRoot(xml);
        }
        m_aliases = m_description->hasAliases();
    }
    return *m_description;
}

bool TResourceManagerResource::hasAliases() {
    // Called for its side effect: m_aliases has its real value only after the inventory has been
    // read.
    getDescription();
    return m_aliases;
}

std::string TResourceManagerResource::getInfo() {
    const TXMLTag* inventory = getDescription().getRoot();
    const std::string info = inventory ? inventory->getParam("info") : std::string();
    // Falls back to the bare file name when the inventory is missing or has no "info".
    return info.empty() ? getFileName(m_resource->filename()) : info;
}

TXMLTag* TResourceManagerResource::getDescriptionTag(std::string_view Arid) {
    // The element belongs to the inventory of this item; callers must not keep it beyond the
    // item's life.
    return getDescription().search(Arid);
}

TXMLTag* TResourceManagerResource::getDescriptionTagParameters(std::string_view Arid) {
    TXMLTag* entry = getDescriptionTag(Arid);
    return entry ? entry->findChild("parameters") : nullptr;
}

bool TResourceManagerResource::getSymbolFromAlias(std::string_view Arid, TResourceId& Asymbol) {
    // The check for aliases comes first and spares files without them the search.
    return hasAliases() && getDescription().getSymbolFromAlias(Arid, Asymbol);
}

int32_t TResourceManagerResource::getTyp(int32_t Aind) const {
    TResourceData record;
    return m_resource->getRecord(Aind, record) ? record.typ : 0;
}

// Afound tells an entry that is not listed from one whose text is empty. Alevel 0 gives the
// entry's own text; a positive value puts up to that many enclosing elements in front. For "Chair"
// in "Seats" in "Furniture", 1 gives "Seats\Chair" and 2 gives "Furniture\Seats\Chair".
std::string TResourceManagerResource::getDescription(std::string_view Arid, bool& Afound, int32_t Alevel) {
    const TXMLTag* entry = getDescriptionTag(Arid);
    Afound = entry != nullptr;
    if (!entry)
        return {};
    std::string text = displayText(*entry);
    if (Alevel > 0) {
        int32_t steps = 0;
        // An enclosing element without a text adds nothing but still uses up one step of Alevel.
        for (const TXMLTag* up = entry->getOwner(); up && steps < Alevel; up = up->getOwner(), ++steps) {
            const std::string& part = displayText(*up);
            if (!part.empty())
                text = part + "\\" + text;
        }
    } else if (Alevel < 0) {
        // The enclosing folders inside the inventory element, outermost first.
        std::vector<const TXMLTag*> chain;
        // An element joins the chain only while it has two ancestors above it, so the two topmost
        // levels of the tree stay out.
        for (const TXMLTag* up = entry->getOwner(); up && up->getOwner() && up->getOwner()->getOwner();
             up = up->getOwner())
            chain.insert(chain.begin(), up);
        for (size_t i = 0; i < chain.size() && static_cast<int32_t>(i) < -Alevel; ++i)
            text = displayText(*chain[i]) + "\\" + text;
    }
    return text;
}

// --- entry views -------------------------------------------------------------------------

TResourceDataStream::TLoaded TResourceDataStream::load(TResource& Ares, int32_t Aind, uint16_t Atyp) {
    TLoaded loaded;
    TResourceData record;
    // The entry must have exactly the requested type. A block of another type is released again,
    // so an invalid result carries neither data nor size.
    if (Ares.loadRes(Aind, loaded.block) == Atyp && loaded.block && Ares.getRecord(Aind, record)) {
        // The size is that of the unpacked data, which is what the block holds.
        loaded.size = record.sizeUnPack;
        loaded.valid = true;
    } else {
        loaded.block.reset();
    }
    return loaded;
}

// The stream always owns the block: a view that left it to nobody would leak it.
TResourceDataStream::TResourceDataStream(TLoaded Aloaded, uint32_t Aflags)
    : TDataStreamHeap(std::move(Aloaded.block), Aloaded.size, Aflags & ~STREAM_FLAG_NOTOWNED),
      m_valid(Aloaded.valid) {}

// The base class needs block and size when it is constructed, so the entry is loaded first and
// passed on to the other constructor.
TResourceDataStream::TResourceDataStream(TResource& Ares, int32_t Aind, uint16_t Atyp, uint32_t Aflags)
    : TResourceDataStream(load(Ares, Aind, Atyp), Aflags) {}

TResourceStream::TResourceStream(TResource& Ares, int32_t Aind, uint16_t Atyp)
    : TResourceDataStream(Ares, Aind, Atyp, 0) {}

// The whole document is parsed here, because the stream and its block are gone when the
// constructor ends.
TResourceXML::TResourceXML(TResource& Ares, int32_t Aind, int32_t Adecoding, int32_t Aencoding,
                           uint16_t Atyp) {
    TResourceDataStream stream(Ares, Aind, Atyp, 0);
    const bool loaded = stream.valid() && load(stream, Adecoding, Aencoding);
    // An error code from the parser takes precedence. RES_ERROR_XML covers the failures that leave
    // none, such as an entry of the wrong type, where parsing is not even tried.
    m_error = TXMLFile::getError();
    if (!loaded && m_error == 0)
        m_error = RES_ERROR_XML;
}

// --- TResourceManager --------------------------------------------------------------------

TResourceManager::TResourceManager(int32_t Aautoinc)
    : TDBObjectBase(Aautoinc), m_programFolder(programFolder()) {}

void TResourceManager::setProgramFolder(const std::string& Afolder) {
    // resolve appends file names directly to this folder, so it has to end with a separator.
    m_programFolder = includeBackslash(Afolder);
}

TResourceManagerResource* TResourceManager::getResource(int32_t Aind) const {
    // The cast relies on the list holding nothing but TResourceManagerResource items, which is
    // what add puts into it. An index out of range, 0 included, gives null.
    return checkIndex(Aind) ? static_cast<TResourceManagerResource*>(getObject(Aind)) : nullptr;
}

TResourceManagerResource* TResourceManager::getResource(std::string_view Arid) {
    int32_t ind = 0;
    // Finds the file through find, so an alias leads to its file as well.
    return find(Arid, ind) ? getResource(ind) : nullptr;
}

TResource* TResourceManager::getResourceFile(int32_t Aind) const {
    TResourceManagerResource* item = getResource(Aind);
    // The file stays the property of its item; the pointer is invalid once the item is deleted.
    return item ? &item->resource() : nullptr;
}

TResforgeInventory* TResourceManager::getResourceDescription(int32_t Aind) const {
    TResourceManagerResource* item = getResource(Aind);
    // The first call for a file reads its inventory.
    return item ? &item->getDescription() : nullptr;
}

std::string TResourceManager::getResourceInfo(int32_t Aind) const {
    TResourceManagerResource* item = getResource(Aind);
    return item ? item->getInfo() : std::string();
}

int32_t TResourceManager::add(std::unique_ptr<TResource> Aresource, int32_t Atag) {
    // The new item takes over the file, and the list is the only holder of the item from here on.
    return TDBObjectBase::add(new TResourceManagerResource(std::move(Aresource), Atag));
}

// With AsearchMode 0 the name as given comes first, then the program folder; any other value tries
// the program folder first. With the folder "C:\App\" and the name "lib\a.res" the folder
// candidates are "C:\App\lib\a.res" and then "C:\App\a.res". The last candidate is returned
// without a check, so the caller has to test that the file exists.
std::string TResourceManager::resolve(const std::string& Afilename, int32_t AsearchMode) const {
    const std::string inFolder = m_programFolder + Afilename;
    const std::string fileInFolder = m_programFolder + getFileName(Afilename);
    std::string name;
    if (AsearchMode != 0)
        name = fileExists(inFolder) ? inFolder : fileExists(fileInFolder) ? fileInFolder : Afilename;
    else
        name = fileExists(Afilename) ? Afilename : fileExists(inFolder) ? inFolder : fileInFolder;
    return getFullFileName(name);
}

// Returns the index of the new item, or 0 if nothing was added. Aerror alone does not tell the two
// apart: a file turned away because of its tag gives 0 with Aerror 0.
int32_t TResourceManager::addWithError(const std::string& Afilename, int32_t AsearchMode, int32_t& Aerror,
                                       bool AshowErrorNotExists, bool AshowErrorDuplicate, int32_t Atag,
                                       int32_t Aresfiletag) {
    const std::string path = resolve(Afilename, AsearchMode);
    // The search among the open files comes first, so a file that is open already is reported as
    // such even if it has since vanished from the disk.
    Aerror = findResourceFilenamePath(path) != 0 ? RESULT_ALREADY_OPEN
             : !fileExists(path)                 ? RESULT_CANNOT_OPEN
                                                 : 0;
    if (Aerror != 0) {
        // The two flags silence only these two warnings; an error while reading an existing file
        // is always passed to the log.
        if ((Aerror == RESULT_CANNOT_OPEN && AshowErrorNotExists) ||
            (Aerror == RESULT_ALREADY_OPEN && AshowErrorDuplicate))
            logLine(PROCESSLOG_WARNING, resourceText("IDS_app_wrn_res", {Afilename, getErrorText(Aerror)}));
        return 0;
    }
    auto reader = std::make_unique<TResource>();
    Aerror = reader->loadResourceFile(path, STREAM_MODE_READ);
    if (Aerror != 0) {
        logLine(PROCESSLOG_ERROR, resourceText("IDS_app_err_res", {Afilename, getErrorText(Aerror)}));
        return 0;
    }
    // The file's own tag is known only after loading. -1 accepts any tag; on a mismatch the reader
    // is freed on return and the file is not added.
    if (Aresfiletag != -1 && reader->tag() != Aresfiletag)
        return 0;
    return add(std::move(reader), Atag);
}

int32_t TResourceManager::add(const std::string& Afilename, int32_t AsearchMode, bool AshowErrorNotExists,
                              bool AshowErrorDuplicate, int32_t Atag, int32_t Aresfiletag) {
    // The error code is dropped here; callers who need it use addWithError.
    int32_t error = 0;
    return addWithError(Afilename, AsearchMode, error, AshowErrorNotExists, AshowErrorDuplicate, Atag,
                        Aresfiletag);
}

void TResourceManager::addResources(const std::string& Afilenames, int32_t AsearchMode,
                                    bool AshowErrorNotExists, bool AshowErrorDuplicate, int32_t Atag) {
    std::string rest = Afilenames;
    while (!rest.empty()) {
        const std::string name = cutToken(rest, '|');
        // Empty names are skipped, so "a.res||b.res" adds two files.
        if (!name.empty())
            add(name, AsearchMode, AshowErrorNotExists, AshowErrorDuplicate, Atag, -1);
    }
}

void TResourceManager::addResourcesInPath(const std::string& Apath, int32_t Atag, int32_t Aresfiletag) {
    std::error_code error;
    std::vector<std::string> names;
    // With the error code passed in, a folder that is missing or cannot be opened gives an empty
    // range and nothing is added.
    for (const auto& entry : std::filesystem::directory_iterator(Apath, error))
        if (entry.is_regular_file(error) && equalsNoCase(entry.path().extension().string(), ".res"))
            names.push_back(entry.path().string());
    // The order in which a folder lists its files is unspecified, yet opening order decides which
    // file wins when an id occurs twice. Sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        if (findResourceFilenamePath(name) == 0)
            add(name, 0, true, true, Atag, Aresfiletag);
}

bool TResourceManager::deleteResource(const std::string& Afilename) {
    // The name goes through the same resolution as in add with search mode 0, so a relative name
    // is compared as a full path.
    const int32_t ind = findResourceFilenamePath(resolve(Afilename, 0));
    if (ind == 0)
        return false;
    deleteObject(ind);
    return true;
}

void TResourceManager::deleteResource(TResourceManagerResource* Aresource) {
    // Pointers to the item, its file or its inventory elements must not be used after this.
    deleteObject(Aresource);
}

void TResourceManager::deleteResources(const std::string& Afilenames) {
    std::string rest = Afilenames;
    // Names that are not open are ignored, since the result of each deletion is not looked at.
    while (!rest.empty())
        deleteResource(cutToken(rest, '|'));
}

void TResourceManager::deleteResources(int32_t Atag) {
    // Runs from the end so that a deletion cannot shift an item that is still to be visited. Atag
    // is the tag given to add, not the one stored in the file.
    for (int32_t i = maxind(); i >= 1; --i)
        if (getResource(i)->tag() == Atag)
            deleteObject(i);
}

TResourceManagerResource* TResourceManager::search(const TGUID& Aid) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getResource(i)->id() == Aid)
            return getResource(i);
    return nullptr;
}

TResourceManagerResource* TResourceManager::searchFile(const std::string& Afilename) const {
    // For a file that is not open the index is 0, which getResource turns into null.
    return getResource(findResourceFilenamePath(resolve(Afilename, 0)));
}

// Compares bare names and ignores folders: "D:\x\A.RES" finds an open "C:\y\a.res", which
// findResourceFilenamePath would not.
int32_t TResourceManager::findResourceFilename(const std::string& Afilename) const {
    const std::string name = getFileName(Afilename);
    for (int32_t i = 1; i <= maxind(); ++i)
        if (equalsNoCase(getFileName(getResourceFile(i)->filename()), name))
            return i;
    return 0;
}

int32_t TResourceManager::findResourceFilenamePath(const std::string& Afilename) const {
    // Both sides are made full paths first, so a relative and an absolute spelling of the same
    // file match.
    const std::string path = getFullFileName(Afilename);
    for (int32_t i = 1; i <= maxind(); ++i)
        if (equalsNoCase(getFullFileName(getResourceFile(i)->filename()), path))
            return i;
    return 0;
}

// Looks for real ids only; an alias that find would resolve gives false here.
bool TResourceManager::hasResource(std::string_view Arid) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getResourceFile(i)->searchIndex(Arid) != 0)
            return true;
    return false;
}

// The alias pass starts only after the id has been missed in every file, so a real id beats an
// alias even in an earlier file. If file 1 has the alias X for Y and file 2 a record X, the answer
// is the record in file 2. This pass may read inventories, which is why the method is not const.
bool TResourceManager::find(std::string_view Arid, int32_t& Aind, int32_t& ARind) {
    return firstHit(
               maxind(), [&](int32_t Afile) { return getResourceFile(Afile)->searchIndex(Arid); }, Aind,
               ARind) ||
           firstHit(
               maxind(),
               [&](int32_t Afile) {
                   // An alias counts only where its own file holds the id it stands for.
                   TResourceId symbol;
                   return getResource(Afile)->getSymbolFromAlias(Arid, symbol)
                              ? getResourceFile(Afile)->searchIndex(symbol)
                              : 0;
               },
               Aind, ARind);
}

TResource* TResourceManager::findEntry(std::string_view Arid, int32_t& ARind) {
    int32_t ind = 0;
    // The file remains owned by the manager; ARind is its record index and has no meaning in
    // another file.
    return find(Arid, ind, ARind) ? getResourceFile(ind) : nullptr;
}

bool TResourceManager::find(std::string_view Arid, int32_t& Aind) {
    int32_t record = 0;
    return find(Arid, Aind, record);
}

// Unlike find it takes no account of aliases, so no inventory is read.
bool TResourceManager::findUpper(std::string_view Arid, int32_t& Aind, int32_t& ARind) const {
    return firstHit(
        maxind(), [&](int32_t Afile) { return getResourceFile(Afile)->searchUpper(Arid); }, Aind, ARind);
}

TResourceId TResourceManager::getResIdFromAlias(std::string_view Arid) {
    for (int32_t i = 1; i <= maxind(); ++i) {
        TResourceId symbol;
        // The first file that has aliases decides alone: if it does not know Arid, later files are
        // not asked and Arid comes back unchanged.
        if (getResource(i)->hasAliases())
            return getResource(i)->getSymbolFromAlias(Arid, symbol) ? symbol : TResourceId(Arid);
    }
    return TResourceId(Arid);
}

uint16_t TResourceManager::get(std::string_view Arid, TResourceBlock& Ares, int32_t& Asize) {
    // The outputs are cleared first, so an unknown id leaves no data from an earlier call behind.
    Ares.reset();
    Asize = 0;
    int32_t record = 0;
    TResource* file = findEntry(Arid, record);
    if (!file)
        return 0;
    const uint16_t type = file->loadRes(record, Ares);
    TResourceData loaded;
    // The size is set only when a block was loaded. The type is returned either way, so callers
    // should test the block and not just the type.
    if (Ares && file->getRecord(record, loaded))
        Asize = loaded.sizeUnPack;
    return type;
}

// This is the tag of the record, not that of its file or list item. An unknown id gives 0, the
// same as a record whose tag is 0.
int32_t TResourceManager::getTag(std::string_view Arid) {
    int32_t record = 0;
    const TResource* file = findEntry(Arid, record);
    TResourceData loaded;
    return file && file->getRecord(record, loaded) ? loaded.tag : 0;
}

int32_t TResourceManager::getTyp(std::string_view Arid) {
    int32_t ind = 0;
    int32_t record = 0;
    return find(Arid, ind, record) ? getResource(ind)->getTyp(record) : 0;
}

std::unique_ptr<TResourceDataStream> TResourceManager::getDataStream(std::string_view Arid, uint16_t Atyp,
                                                                     uint32_t Aflags) {
    int32_t record = 0;
    TResource* file = findEntry(Arid, record);
    if (!file)
        return nullptr;
    auto stream = std::make_unique<TResourceDataStream>(*file, record, Atyp, Aflags);
    // An entry of another type counts as not found here, so a stream that is returned has data
    // behind it.
    return stream->valid() ? std::move(stream) : nullptr;
}

std::unique_ptr<TResourceDataStream> TResourceManager::getDataStreamForMorvexStream(std::string_view Arid,
                                                                                    uint16_t Atyp) {
    return getDataStream(Arid, Atyp, 0);
}

std::unique_ptr<TResourceStream> TResourceManager::getStream(std::string_view Arid, uint16_t Atyp) {
    int32_t record = 0;
    TResource* file = findEntry(Arid, record);
    // Null means only that the id is unknown. An entry of the wrong type still gives a stream, so
    // the caller has to ask valid().
    return file ? std::make_unique<TResourceStream>(*file, record, Atyp) : nullptr;
}

std::unique_ptr<TResourceXML> TResourceManager::getXML(std::string_view Arid, int32_t Adecoding,
                                                       int32_t Aencoding, uint16_t Atyp) {
    int32_t record = 0;
    TResource* file = findEntry(Arid, record);
    // The document is returned even when it could not be parsed; its error code tells.
    return file ? std::make_unique<TResourceXML>(*file, record, Adecoding, Aencoding, Atyp) : nullptr;
}

std::unique_ptr<TResourceXML> TResourceManager::getXML(std::string_view Arid, uint16_t Atyp) {
    return getXML(Arid, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding(), Atyp);
}

std::unique_ptr<TResourceXML> TResourceManager::getObjectGroup(std::string_view Arid) {
    return getXML(Arid, RES_TYPE_OBJECTGROUP);
}

bool TResourceManager::getBmp(std::string_view Arid, TResourceBitmapInterface& Abitmap) {
    int32_t record = 0;
    TResource* file = findEntry(Arid, record);
    // False stands both for an unknown id and for an entry that could not be loaded as a bitmap.
    return file && file->loadBmp(record, Abitmap) != 0;
}

std::unique_ptr<TBitmapMemory> TResourceManager::getBmp(std::string_view Arid) {
    int32_t record = 0;
    TResource* file = findEntry(Arid, record);
    if (!file)
        return nullptr;
    auto bitmap = std::make_unique<TBitmapMemory>();
    // The view only refers to the bitmap, so the pixels loaded through it land in the object that
    // is returned.
    TResourceBitmapMemory view(*bitmap);
    file->loadBmp(record, view);
    return bitmap;
}

TXMLTag* TResourceManager::getDescriptionTag(std::string_view Arid) {
    int32_t ind = 0;
    // Only the inventory of the file that holds the record is searched, unlike in getDescription,
    // which also tries the others.
    return find(Arid, ind) ? getResource(ind)->getDescriptionTag(Arid) : nullptr;
}

TXMLTag* TResourceManager::getDescriptionTagParameters(std::string_view Arid) {
    int32_t ind = 0;
    return find(Arid, ind) ? getResource(ind)->getDescriptionTagParameters(Arid) : nullptr;
}

// Asks the inventory of the file holding the record first, then those of all files in opening
// order. The id as text is the last resort, so the caller has something to show for unlisted
// entries too.
std::string TResourceManager::getDescription(std::string_view Arid, int32_t Alevel) {
    int32_t ind = 0;
    if (find(Arid, ind)) {
        bool found = false;
        std::string text = getResource(ind)->getDescription(Arid, found, Alevel);
        // found is tested before each step, so the text of the first hit is not overwritten.
        for (int32_t i = 1; !found && i <= maxind(); ++i)
            text = getResource(i)->getDescription(Arid, found, Alevel);
        if (found)
            return text;
    }
    return TResource::resourceIdToString(Arid);
}

std::unique_ptr<TDBObjectBase> TResourceManager::getObjectParameters(std::string_view Arid) {
    TResourceObjectParameters* reader = resourceObjectParameters();
    // Without a registered reader the element could not be interpreted, so the search for it is
    // skipped.
    TXMLTag* parameters = reader ? getDescriptionTagParameters(Arid) : nullptr;
    if (!parameters)
        return nullptr;
    std::unique_ptr<TDBObjectBase> sets = reader->load(*parameters);
    // An empty list is turned into null, which leaves callers a single case to test for "no
    // parameters".
    return sets && sets->maxind() > 0 ? std::move(sets) : nullptr;
}

bool TResourceManager::getObjectParameter(std::string_view Arid, const std::string& Aset,
                                          const std::string& Aparameter, double& parameter) {
    TResourceObjectParameters* reader = resourceObjectParameters();
    TXMLTag* parameters = reader ? getDescriptionTagParameters(Arid) : nullptr;
    // Without a reader or a "parameters" element the call ends early and the output argument keeps
    // its value.
    return parameters && reader->getValue(*parameters, Aset, Aparameter, parameter);
}

// Calls Aaction for the records that meet all conditions, in opening order of the files and then
// in record order. An id that matches in two files is reported twice. With no conditions, each
// record that has parameters passes. The action must not add or delete files, as the loops hold
// references into the list.
void TResourceManager::forEachMatch(
    const std::vector<int32_t>& Arestags, std::initializer_list<TParameterCondition> Aconditions,
    const std::function<void(std::string_view Aid, TXMLTag& Aparameters)>& Aaction) {
    TResourceObjectParameters* reader = resourceObjectParameters();
    if (!reader)
        return;
    for (int32_t i = 1; i <= maxind(); ++i) {
        TResource& file = *getResourceFile(i);
        // Compared with the tag stored in the file, not the one given to add; an empty list of
        // tags therefore selects no file.
        if (std::find(Arestags.begin(), Arestags.end(), file.tag()) == Arestags.end())
            continue;
        // One pass over the inventory instead of a search of it for every record.
        const auto entries = entriesById(getResource(i)->getDescription().getRoot());
        if (entries.empty())
            continue;
        // The loop runs over records and not over the inventory, so an inventory entry without a
        // record is not reported.
        for (int32_t r = 1; r <= file.getCount(); ++r) {
            const std::string_view id = file.getItemData(r)->id();
            // The map is keyed by the "name" texts of the inventory, so the record's id has to be
            // put into text form first.
            const auto entry = entries.find(TResource::resourceIdToString(id));
            TXMLTag* parameters = entry == entries.end() ? nullptr : entry->second->findChild("parameters");
            if (!parameters)
                continue;
            if (std::all_of(Aconditions.begin(), Aconditions.end(),
                            [&](const TParameterCondition& Acondition) {
                                return reader->isSatisfy(*parameters, Acondition.set, Acondition.param,
                                                         Acondition.value);
                            }))
                Aaction(id, *parameters);
        }
    }
}

std::string TResourceManager::filter(const std::vector<int32_t>& Arestags,
                                     std::initializer_list<TParameterCondition> Aconditions) {
    std::string ids;
    forEachMatch(Arestags, Aconditions, [&](std::string_view Aid, TXMLTag&) {
        // The mark goes in front of every id but the first, so two hits give "A|B" and none gives
        // an empty text.
        if (!ids.empty())
            ids += '|';
        ids += TResource::resourceIdToString(Aid);
    });
    return ids;
}

std::string TResourceManager::filterByParameter(const std::vector<int32_t>& Arestags,
                                                const std::string& Aset1, const std::string& Aparam1,
                                                const std::string& Avalue1) {
    // The condition overloads differ only in how many triples they pass on; with more than one, a
    // record has to meet them all.
    return filter(Arestags, {{Aset1, Aparam1, Avalue1}});
}

std::string TResourceManager::filterByParameter(const std::vector<int32_t>& Arestags,
                                                const std::string& Aset1, const std::string& Aparam1,
                                                const std::string& Avalue1, const std::string& Aset2,
                                                const std::string& Aparam2, const std::string& Avalue2) {
    return filter(Arestags, {{Aset1, Aparam1, Avalue1}, {Aset2, Aparam2, Avalue2}});
}

std::string TResourceManager::filterByParameter(const std::vector<int32_t>& Arestags,
                                                const std::string& Aset1, const std::string& Aparam1,
                                                const std::string& Avalue1, const std::string& Aset2,
                                                const std::string& Aparam2, const std::string& Avalue2,
                                                const std::string& Aset3, const std::string& Aparam3,
                                                const std::string& Avalue3) {
    return filter(Arestags,
                  {{Aset1, Aparam1, Avalue1}, {Aset2, Aparam2, Avalue2}, {Aset3, Aparam3, Avalue3}});
}

std::string TResourceManager::filterByParameter(const std::vector<int32_t>& Arestags,
                                                const std::string& Aset1, const std::string& Aparam1,
                                                const std::string& Avalue1, const std::string& Aset2,
                                                const std::string& Aparam2, const std::string& Avalue2,
                                                const std::string& Aset3, const std::string& Aparam3,
                                                const std::string& Avalue3, const std::string& Aset4,
                                                const std::string& Aparam4, const std::string& Avalue4) {
    return filter(Arestags, {{Aset1, Aparam1, Avalue1},
                             {Aset2, Aparam2, Avalue2},
                             {Aset3, Aparam3, Avalue3},
                             {Aset4, Aparam4, Avalue4}});
}

// Among the records meeting the condition, picks the one whose criterion value lies nearest to
// AvalueCritera. For a target of 10 and the values 8, 13 and 12 it is 8: 13 is farther away and 12
// only ties, and a tie keeps the earlier record. Without a candidate the id is empty and Abest is
// 0; since 0 can also be a real value, test the id.
TResourceId TResourceManager::filterBestByParameter(const std::vector<int32_t>& Arestags,
                                                    const std::string& Aset1, const std::string& Aparam1,
                                                    const std::string& Avalue1,
                                                    const std::string& AsetCritera,
                                                    const std::string& AparamCritera, double AvalueCritera,
                                                    double& Abest) {
    TResourceId best;
    bool found = false;
    Abest = 0;
    // May be null, but forEachMatch then returns before it calls the function below.
    TResourceObjectParameters* reader = resourceObjectParameters();
    forEachMatch(Arestags, {{Aset1, Aparam1, Avalue1}}, [&](std::string_view Aid, TXMLTag& Aparameters) {
        double value = 0;
        if (!reader->getValue(Aparameters, AsetCritera, AparamCritera, value))
            return;
        // The first candidate must be taken unseen, because Abest is still the placeholder 0: with
        // a target of 1 a value of 5 is 4 away, while 0 would seem to be only 1 away.
        if (!found || std::fabs(value - AvalueCritera) < std::fabs(Abest - AvalueCritera)) {
            found = true;
            // Makes an id of its own from the view, which only refers to the record's data.
            best = TResourceId(Aid);
            Abest = value;
        }
    });
    return best;
}

int32_t TResourceManager::getCount(int32_t Atag) const {
    int32_t count = 0;
    // Counts by the tag given to add; the tag stored in the file plays no part.
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getResource(i)->tag() == Atag)
            ++count;
    return count;
}

void TResourceManager::checkDoubleIdentifyers() {
    for (int32_t i = 1; i <= maxind(); ++i) {
        TResource& file = *getResourceFile(i);
        for (int32_t r = 1; r <= file.getCount(); ++r) {
            const std::string_view id = file.getItemData(r)->id();
            // The inventory has the same id in whichever file it occurs, so it is no duplicate
            // worth a warning.
            if (id == RES_INVENTORY_ID)
                continue;
            // Only later files are searched, so a pair is not reported from both sides. The break
            // ends the search at the first one: an id in files 1, 2 and 3 gives the warnings 1
            // with 2 and 2 with 3, but not 1 with 3.
            for (int32_t j = i + 1; j <= maxind(); ++j) {
                TResource& later = *getResourceFile(j);
                if (later.searchIndex(id) != 0) {
                    logLine(PROCESSLOG_WARNING,
                            resourceText("IDS_app_double_res",
                                         {TResource::resourceIdToString(id), getFileName(file.filename()),
                                          getFileName(later.filename())}));
                    break;
                }
            }
        }
    }
}

// The id is ignored and the same table serves every request; null until setStrings has been
// called. The manager keeps ownership.
TStringResourceInterface* TResourceManager::apStrings(std::string_view /*Arid*/) const {
    return m_strings.get();
}

void TResourceManager::setStrings(std::unique_ptr<TStringResourceInterface> Astrings) {
    // The former table is freed here, so pointers obtained from apStrings before must no longer be
    // used.
    m_strings = std::move(Astrings);
}

// Does nothing on purpose of ownership: the table belongs to the manager, so a caller giving it
// back must not free it, and the caller's pointer is left as it was.
void TResourceManager::freeStrings(TStringResourceInterface*& /*Astrres*/) {}

} // namespace vx
