#pragma once

// Everything the object viewer shows comes from a source: a model file on disk, a saved
// node tree, or a resource entry. Sources outlive what they point at, so each one checks
// that its data is still there before the viewer builds a node from it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/ClassRegistry.h"
#include "core/UDBObject.h"
#include "platform/Guid.h"
#include "resources/UResource.h"
#include "ui/trees/UTreeViewResource.h"

namespace vx {

class TResourceManagerResource;
class TXMLTag;
class ToglObjects;
class ToglSceneInterface;
class ToglSceneNode;
class ToglSceneNodeInterface;
struct TFloat3d;

class TObjviewerSourceInterface : public TObject {
    VX_CLASS(TObjviewerSourceInterface)
public:
    // Every new source has a fresh id; loading from XML replaces it by the stored one.
    TObjviewerSourceInterface();

    const TGUID& id() const { return m_id; }

    // Reads "id"; subclasses read their own attributes after it.
    virtual void load(const TXMLTag& Axmltag);
    // Writes "id"; subclasses write their own attributes after it.
    virtual void save(TXMLTag& Axmltag) const;
    // The technical identification: a file name or a resource id.
    virtual std::string getIdent() const = 0;
    virtual std::string getName(bool Along) const = 0;
    // Whether the data can still be reached.
    virtual bool validate() const = 0;
    // A new node of the source's data on the registry of Ascene; null when nothing could
    // be built.
    virtual std::unique_ptr<ToglSceneNodeInterface> load(ToglSceneInterface& Ascene) = 0;

protected:
    TGUID m_id;
};

// A source that is a file on disk, kept by the name the caller gave.
class TObjviewerSourceFile : public TObjviewerSourceInterface {
    VX_CLASS(TObjviewerSourceFile)
public:
    explicit TObjviewerSourceFile(const std::string& Afilename);

    const std::string& source() const { return m_source; }
    void setSource(const std::string& Afilename) { m_source = Afilename; }

    void load(const TXMLTag& Axmltag) override;
    using TObjviewerSourceInterface::load;
    void save(TXMLTag& Axmltag) const override;
    std::string getIdent() const override { return m_source; }
    // Long: relative to the current folder at the time of the call; short: without folder.
    std::string getName(bool Along) const override;
    bool validate() const override;

protected:
    std::string m_source;
};

// A 3-D file read through the registered importers.
class TObjviewerSourceObjfile : public TObjviewerSourceFile {
    VX_CLASS(TObjviewerSourceObjfile)
public:
    explicit TObjviewerSourceObjfile(const std::string& Afilename = {});

    using TObjviewerSourceFile::load;
    std::unique_ptr<ToglSceneNodeInterface> load(ToglSceneInterface& Ascene) override;
};

// A file holding one scene node tree as a binary data stream.
class TObjviewerSourceSceneStream : public TObjviewerSourceFile {
    VX_CLASS(TObjviewerSourceSceneStream)
public:
    explicit TObjviewerSourceSceneStream(const std::string& Afilename = {});

    using TObjviewerSourceFile::load;
    // Files the stream names relative to itself are found: its folder is the current
    // folder while it is read, and the previous one is back afterwards, also on failure.
    std::unique_ptr<ToglSceneNodeInterface> load(ToglSceneInterface& Ascene) override;
};

// One entry of a resource file opened in the program's resource manager.
class TObjviewerSourceRes : public TObjviewerSourceInterface {
    VX_CLASS(TObjviewerSourceRes)
public:
    // Ids longer than RESOURCE_ID_MAX are cut.
    explicit TObjviewerSourceRes(const std::string& Aresid = {});

    const TResourceId& resid() const { return m_resid; }
    void setSource(const std::string& Aresid);
    // The opened file that holds the entry; null when none does.
    TResourceManagerResource* getResource() const;

    void load(const TXMLTag& Axmltag) override;
    using TObjviewerSourceInterface::load;
    void save(TXMLTag& Axmltag) const override;
    std::string getIdent() const override;
    // The entry's text in the inventories, with all its folders when Along; the id itself
    // when no inventory describes it.
    std::string getName(bool Along) const override;
    // An empty id is never valid.
    bool validate() const override;
    // By the entry's type: an object, an object group, an object node or a scene node.
    std::unique_ptr<ToglSceneNodeInterface> load(ToglSceneInterface& Ascene) override;

private:
    TResourceId m_resid;
};

// The viewer's sources in the order of adding (1-based); the list owns them.
class TObjviewerSources : public TObject {
    VX_CLASS(TObjviewerSources)
public:
    TObjviewerSources();

    void reset() { m_sources.reset(); }
    int32_t getSourceCount() const { return m_sources.maxind(); }
    TObjviewerSourceInterface* getSource(int32_t Aind) const;
    bool checkIndex(int32_t Aind) const { return Aind >= 1 && Aind <= getSourceCount(); }
    void addSource(std::unique_ptr<TObjviewerSourceInterface> Asource);
    void deleteSource(int32_t Aind);
    // A source that is not in the list is left alone.
    void deleteSource(TObjviewerSourceInterface* Asource);
    // Index of the first source with that id; 0 when none.
    int32_t search(const TGUID& Aid) const;
    // Drops every source whose data cannot be reached.
    void deleteInvalid();

    // One "source" child per source, its class name in "type".
    void save(TXMLTag& Axmltag) const;
    // Appends the sources of the "source" children of known type; others are skipped.
    void load(const TXMLTag& Axmltag);

private:
    TDBObjectBase m_sources;
};

// Makes one resource source for every resource entry the resource-tree filler puts into a
// tree, and gives the entry the source's id.
class TObjviewerSourceResHelper : public TTreeViewResourceHelper {
public:
    // Over the program's resource manager, which the sources ask; Asources is not owned.
    explicit TObjviewerSourceResHelper(TObjviewerSources* Asources);

    std::unique_ptr<TTreeViewEntry> createResourceEntry(const TResourceId& Arid) override;
    std::unique_ptr<TTreeViewEntry> createFolderEntry(const TXMLTag& Axmltag) override;

private:
    TObjviewerSources* m_sources;
};

} // namespace vx
