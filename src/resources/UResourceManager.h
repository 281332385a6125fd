#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/UDBObject.h"
#include "core/UDataStream.h"
#include "core/UResultCodes.h"
#include "core/UXMLFile.h"
#include "platform/Guid.h"
#include "resources/UResforgeInventory.h"
#include "resources/UResource.h"
#include "resources/UStringResource.h"

namespace vx {

class TBitmapMemory;
class TResourceBitmapInterface;

// Error of an XML view whose entry is missing, of another type or does not parse.
inline constexpr int32_t RES_ERROR_XML = 50;

// One opened file inside the manager: its reader, the tag it was opened with, and its
// inventory, read on first use.
class TResourceManagerResource : public TObject {
    VX_CLASS(TResourceManagerResource)
public:
    TResourceManagerResource(std::unique_ptr<TResource> Aresource, int32_t Atag);

    const TGUID& id() const { return m_id; }
    int32_t tag() const { return m_tag; }
    TResource& resource() const { return *m_resource; }

    // The inventory; one without root when the file has none.
    TResforgeInventory& getDescription();
    bool hasAliases();
    // The inventory's "info", else the file's name without folder.
    std::string getInfo();
    // The display text of an entry, with up to |Alevel| enclosing folders in front
    // (outward from the entry for Alevel > 0, inward from the outermost for Alevel < 0).
    std::string getDescription(std::string_view Arid, bool& Afound, int32_t Alevel);
    TXMLTag* getDescriptionTag(std::string_view Arid);
    TXMLTag* getDescriptionTagParameters(std::string_view Arid);
    bool getSymbolFromAlias(std::string_view Arid, TResourceId& Asymbol);
    int32_t getTyp(int32_t Aind) const;

private:
    TGUID m_id{};
    int32_t m_tag;
    std::unique_ptr<TResource> m_resource;
    std::unique_ptr<TResforgeInventory> m_description;
    bool m_aliases = false;
};

// A memory data stream over one entry's unpacked bytes; empty and not valid when the entry
// cannot be loaded or has another type.
class TResourceDataStream : public TDataStreamHeap {
    VX_CLASS(TResourceDataStream)
public:
    TResourceDataStream(TResource& Ares, int32_t Aind, uint16_t Atyp, uint32_t Aflags);
    bool valid() const { return m_valid; }

private:
    struct TLoaded {
        TResourceBlock block;
        int64_t size = 0;
        bool valid = false;
    };
    static TLoaded load(TResource& Ares, int32_t Aind, uint16_t Atyp);
    TResourceDataStream(TLoaded Aloaded, uint32_t Aflags);

    bool m_valid;
};

// A plain memory stream over one entry's unpacked bytes, which it owns; empty when the
// entry cannot be loaded or has another type.
class TResourceStream : public TResourceDataStream {
    VX_CLASS(TResourceStream)
public:
    TResourceStream(TResource& Ares, int32_t Aind, uint16_t Atyp);
};

// An XML document read from one entry.
class TResourceXML : public TXMLFile {
public:
    TResourceXML(TResource& Ares, int32_t Aind, int32_t Adecoding, int32_t Aencoding, uint16_t Atyp);
    // The parser's first error, else RES_ERROR_XML when the entry gave no document.
    int32_t getError() const { return m_error; }

private:
    int32_t m_error = 0;
};

// The program's opened resource files. An entry is asked for by its id alone: the file
// opened first that holds it wins, directly or, failing that, through an alias in a file's
// inventory. Files stay open until they are removed or the manager ends; a file being
// written can be registered and shows what its writer has added so far.
class TResourceManager : public TDBObjectBase {
    VX_CLASS(TResourceManager)
public:
    explicit TResourceManager(int32_t Aautoinc = 64);

    // The folder that names are also looked up in (the program's folder by default).
    void setProgramFolder(const std::string& Afolder);

    int32_t getResourceCount() const { return maxind(); }
    TResourceManagerResource* getResource(int32_t Aind) const;
    TResourceManagerResource* getResource(std::string_view Arid);
    TResource* getResourceFile(int32_t Aind) const;
    TResforgeInventory* getResourceDescription(int32_t Aind) const;
    std::string getResourceInfo(int32_t Aind) const;

    // Takes over an opened reader (or writer) under a manager tag; its index.
    int32_t add(std::unique_ptr<TResource> Aresource, int32_t Atag);
    // Opens a file and appends it; its index, or 0 with Aerror telling why (11 missing,
    // 34 open already, the reader's code when unreadable; 0 when the file tag did not
    // match Aresfiletag, unless that is -1). Failures are reported to the process log.
    int32_t addWithError(const std::string& Afilename, int32_t AsearchMode, int32_t& Aerror,
                         bool AshowErrorNotExists, bool AshowErrorDuplicate, int32_t Atag,
                         int32_t Aresfiletag);
    int32_t add(const std::string& Afilename, int32_t AsearchMode, bool AshowErrorNotExists,
                bool AshowErrorDuplicate, int32_t Atag, int32_t Aresfiletag);
    // Adds each name of a "|"-separated list.
    void addResources(const std::string& Afilenames, int32_t AsearchMode, bool AshowErrorNotExists,
                      bool AshowErrorDuplicate, int32_t Atag);
    // Adds every "*.res" file of a folder that is not open yet.
    void addResourcesInPath(const std::string& Apath, int32_t Atag, int32_t Aresfiletag);
    // Closes and removes a file; false when it is not open.
    bool deleteResource(const std::string& Afilename);
    void deleteResource(TResourceManagerResource* Aresource);
    void deleteResources(const std::string& Afilenames);
    // Removes every file opened with the manager tag Atag.
    void deleteResources(int32_t Atag);

    TResourceManagerResource* search(const TGUID& Aid) const;
    TResourceManagerResource* searchFile(const std::string& Afilename) const;
    // Index of the first file with the same name without folder (ignoring case) / the same
    // path; 0 when none.
    int32_t findResourceFilename(const std::string& Afilename) const;
    int32_t findResourceFilenamePath(const std::string& Afilename) const;

    // Some file's index holds the id itself (aliases do not count).
    bool hasResource(std::string_view Arid) const;
    // The file (Aind) and record (ARind) of an id, directly or through an alias.
    bool find(std::string_view Arid, int32_t& Aind, int32_t& ARind);
    bool find(std::string_view Arid, int32_t& Aind);
    // The same ignoring the case of ASCII letters, without aliases.
    bool findUpper(std::string_view Arid, int32_t& Aind, int32_t& ARind) const;
    // The id that the first file with aliases maps Arid to; Arid when none does.
    TResourceId getResIdFromAlias(std::string_view Arid);

    // The entry's unpacked bytes and their number; its type, 0 (size 0) when not found.
    uint16_t get(std::string_view Arid, TResourceBlock& Ares, int32_t& Asize);
    int32_t getTag(std::string_view Arid);
    int32_t getTyp(std::string_view Arid);
    // A memory stream over the entry; null when the id is not found, the entry has
    // another type or cannot be loaded.
    std::unique_ptr<TResourceDataStream> getDataStream(std::string_view Arid, uint16_t Atyp, uint32_t Aflags);
    // The same without stream flags: the bytes that an engine stream is filled from.
    std::unique_ptr<TResourceDataStream> getDataStreamForMorvexStream(std::string_view Arid, uint16_t Atyp);
    // A plain memory stream over the entry; null when the id is not found, empty when the
    // entry has another type.
    std::unique_ptr<TResourceStream> getStream(std::string_view Arid, uint16_t Atyp);
    // The entry as an XML document; null when the id is not found (a document of another
    // type or one that does not parse carries an error).
    std::unique_ptr<TResourceXML> getXML(std::string_view Arid, int32_t Adecoding, int32_t Aencoding,
                                         uint16_t Atyp);
    std::unique_ptr<TResourceXML> getXML(std::string_view Arid, uint16_t Atyp);
    std::unique_ptr<TResourceXML> getObjectGroup(std::string_view Arid);
    // Fills Abitmap from the entry; false unless the entry exists and holds a bitmap.
    bool getBmp(std::string_view Arid, TResourceBitmapInterface& Abitmap);
    // A new memory bitmap filled from the entry (empty when the entry is not a bitmap);
    // null only when the id is not found.
    std::unique_ptr<TBitmapMemory> getBmp(std::string_view Arid);

    TXMLTag* getDescriptionTag(std::string_view Arid);
    TXMLTag* getDescriptionTagParameters(std::string_view Arid);
    // The entry's display text from the inventories; the id itself when none describes it.
    std::string getDescription(std::string_view Arid, int32_t Alevel);

    // The object-library parameter sets of the entry's "parameters" element; null when it
    // has none, they hold no set, or the engine layer has not registered their reader.
    std::unique_ptr<TDBObjectBase> getObjectParameters(std::string_view Arid);
    // One number of that element; false when there is no element or no such value.
    bool getObjectParameter(std::string_view Arid, const std::string& Aset, const std::string& Aparameter,
                            double& parameter);
    // The ids, joined by "|" in file and index order, of the entries of every file whose
    // file tag is one of Arestags and whose parameters meet every condition (set, parameter,
    // value); "" when none does.
    std::string filterByParameter(const std::vector<int32_t>& Arestags, const std::string& Aset1,
                                  const std::string& Aparam1, const std::string& Avalue1);
    std::string filterByParameter(const std::vector<int32_t>& Arestags, const std::string& Aset1,
                                  const std::string& Aparam1, const std::string& Avalue1,
                                  const std::string& Aset2, const std::string& Aparam2,
                                  const std::string& Avalue2);
    std::string filterByParameter(const std::vector<int32_t>& Arestags, const std::string& Aset1,
                                  const std::string& Aparam1, const std::string& Avalue1,
                                  const std::string& Aset2, const std::string& Aparam2,
                                  const std::string& Avalue2, const std::string& Aset3,
                                  const std::string& Aparam3, const std::string& Avalue3);
    std::string filterByParameter(const std::vector<int32_t>& Arestags, const std::string& Aset1,
                                  const std::string& Aparam1, const std::string& Avalue1,
                                  const std::string& Aset2, const std::string& Aparam2,
                                  const std::string& Avalue2, const std::string& Aset3,
                                  const std::string& Aparam3, const std::string& Avalue3,
                                  const std::string& Aset4, const std::string& Aparam4,
                                  const std::string& Avalue4);
    // Of the entries that meet the one condition, the one whose number AsetCritera /
    // AparamCritera lies nearest to AvalueCritera (the first found on a tie); its id, with
    // that number in Abest. An empty id and 0 when no entry has such a number.
    TResourceId filterBestByParameter(const std::vector<int32_t>& Arestags, const std::string& Aset1,
                                      const std::string& Aparam1, const std::string& Avalue1,
                                      const std::string& AsetCritera, const std::string& AparamCritera,
                                      double AvalueCritera, double& Abest);

    // Number of files opened with the manager tag Atag.
    int32_t getCount(int32_t Atag) const;
    // Warns in the process log of every id (other than the inventory) that a later file
    // holds too.
    void checkDoubleIdentifyers();

    // The program's text table, owned by the manager (the id is not looked at); null until
    // the start-up installs one. The table is made by the engine layer, which knows every
    // language's texts.
    TStringResourceInterface* apStrings(std::string_view Arid) const;
    void setStrings(std::unique_ptr<TStringResourceInterface> Astrings);
    // Callers hand the table back when done; it stays with the manager.
    static void freeStrings(TStringResourceInterface*& Astrres);

private:
    // Files go in only through the typed overloads above.
    using TDBObjectBase::add;
    struct TParameterCondition {
        const std::string& set;
        const std::string& param;
        const std::string& value;
    };
    // Calls Aaction with the id and "parameters" element of every entry, in file and index
    // order, of the files tagged with one of Arestags whose parameters meet all conditions.
    void forEachMatch(const std::vector<int32_t>& Arestags,
                      std::initializer_list<TParameterCondition> Aconditions,
                      const std::function<void(std::string_view Aid, TXMLTag& Aparameters)>& Aaction);
    std::string filter(const std::vector<int32_t>& Arestags,
                       std::initializer_list<TParameterCondition> Aconditions);

    std::string resolve(const std::string& Afilename, int32_t AsearchMode) const;
    // The file holding Arid (directly or by alias) and its record; null when none.
    TResource* findEntry(std::string_view Arid, int32_t& ARind);

    std::string m_programFolder;
    std::unique_ptr<TStringResourceInterface> m_strings;
};

} // namespace vx
