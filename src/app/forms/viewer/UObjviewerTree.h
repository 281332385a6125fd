#pragma once

// The object viewer's sources and the tree control that shows them, kept in step: every
// entry standing for a source is an item entry carrying the source's id. The whole state
// (the resource files the viewer opened, the sources, the tree) goes into one XML element
// that the viewer keeps from one opening of its window to the next.

#include <cstdint>
#include <memory>
#include <string>

#include "app/forms/viewer/UObjviewerSources.h"
#include "core/ClassRegistry.h"

namespace vx {

class TResourceManagerResource;
class TTreeViewEntry;
class TTreeViewOwn;
class TXMLTag;

// The resource manager's tag of the files the viewer opens. The project marks its own files
// with a tag of their own, so closing and storing the viewer's files never touches them.
inline constexpr int32_t OBJVIEWER_RESOURCE_TAG = 160;
// The tree-state attributes kept per entry: id, folder names, tag, style, colour, item
// flags and the expansion of items and folders.
inline constexpr int32_t OBJVIEWER_TREE_PARAMS = 3813;
// The viewer's default resource file.
inline constexpr const char* OBJVIEWER_DEFAULT_RESOURCES = "app3d.res";

class TObjviewerTree : public TObject {
    VX_CLASS(TObjviewerTree)
public:
    // Atree is not owned.
    explicit TObjviewerTree(TTreeViewOwn* Atree);
    ~TObjviewerTree() override;

    TObjviewerSources& sources() { return *m_sources; }
    TTreeViewEntry* getRoot() const;
    void invalidate();
    // Clears the tree control; the sources stay.
    void reset();

    // The entries of one opened resource file, of the types the viewer shows, below the
    // root in a folder of the file; a file contributing nothing adds no folder.
    void addResource(TResourceManagerResource* Aresource, bool Aselect);
    // Opens the file as one of the viewer's and adds its entries; a file already open adds
    // nothing.
    void addResourceFile(const std::string& Aresourcefile, bool Aselect);
    void addResourceFileToManager(const std::string& Aresourcefile);
    // Closes the files the viewer opened, then drops what lost its data.
    void deleteResources();
    // Opens the default resource file as one of the viewer's, without touching the tree.
    void loadDefault();
    void addObjectFile(const std::string& Aobjectfile, bool Aselect);
    void addSceneStreamFile(const std::string& Aobjectfile, bool Aselect);
    void deleteSource(TObjviewerSourceInterface* Asource);

    // Into / from the children "resources", "sources" and "tree" of Axmltag; loading
    // makes a missing "tree" (and so empties the tree control).
    void save(TXMLTag& Axmltag) const;
    void load(TXMLTag& Axmltag);

    // The source of an entry; null for folders and entries whose source is gone.
    TObjviewerSourceInterface* getSource(const TTreeViewEntry* Aentry) const;
    bool isSelectedSource() const { return getSelectedSource() != nullptr; }
    TObjviewerSourceInterface* getSelectedSource() const;
    // Drops invalid sources, then every item entry without a source and every folder left
    // empty by that.
    void deleteInvalid();
    // Selects the next entry after the selected one (then from the top) whose text holds
    // Atext, ignoring case.
    void search(const std::string& Atext);

private:
    void addFileSource(std::unique_ptr<TObjviewerSourceFile> Asource, bool Aselect);
    void select(TTreeViewEntry* Aentry);
    void deleteEntriesWithoutSource(TTreeViewEntry* Aentry);
    void renameEntries(TTreeViewEntry* Aentry);

    TTreeViewOwn* m_tree;
    std::unique_ptr<TObjviewerSources> m_sources;
};

} // namespace vx
