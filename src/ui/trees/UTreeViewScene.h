#pragma once

// A tree of scene nodes shown in the owner-drawn tree control: one entry per shown node,
// found again by the node's id, with the node's visibility in a check-box bit of the entry.
// The expansion and check states can be kept as world views in XML files.

#include "core/UDBObject.h"
#include "platform/Guid.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace vx {

class TDBStrings;
class TTreeViewEntry;
class TTreeViewOwn;
class TXMLTag;
class ToglSceneNodeInterface;

// Entry types of scene trees: node folders, objects placed by a node, other nodes.
inline constexpr int32_t tvsTypeFolder = 0;
inline constexpr int32_t tvsTypeObject = 1;
inline constexpr int32_t tvsTypeNode = 4;

struct TGuidHash {
    size_t operator()(const TGUID& Aid) const;
};

class TTreeViewScene : public TObject {
    VX_CLASS(TTreeViewScene)
public:
    // Atree stays the caller's.
    explicit TTreeViewScene(TTreeViewOwn* Atree);
    ~TTreeViewScene() override;

    TTreeViewOwn* tv() const { return m_tv; }
    TTreeViewEntry* root() const;

    virtual bool acceptScene(ToglSceneNodeInterface* Ascene);
    virtual bool isSceneFolder(ToglSceneNodeInterface* Ascene);
    virtual void initEntry(ToglSceneNodeInterface* Ascene, TTreeViewEntry* Aentry);
    virtual void initFolder(ToglSceneNodeInterface* Ascene, TTreeViewEntry* Aentry);
    virtual ToglSceneNodeInterface* getRootScene() = 0;
    // The flag bit of an entry that mirrors its node's visibility.
    virtual int32_t getVisibleFlag() const { return 1; }
    // Applies a saved state to the entries below Aroot, matched by id; Amanageroot: Aroot
    // itself corresponds to Axmltag.
    virtual void loadState(TTreeViewEntry* Aroot, TXMLTag* Axmltag, int32_t Aparams, bool Amanageroot);
    virtual void saveState(TTreeViewEntry* Aroot, TXMLTag* Axmltag, int32_t Aparams, bool Amanageroot);
    // From the child "worldtreeview" of Atag; false, and nothing changed, without one.
    virtual bool load(TXMLTag& Atag, int32_t Aparams);
    // Into the child "worldtreeview" of Atag, made when missing.
    virtual void save(TXMLTag& Atag, int32_t Aparams);
    // Gives every entry the state of its node again.
    virtual void updateTree();
    virtual void updateTreeStates(bool Afilter);

    void loadState(TXMLTag* Axmltag, int32_t Aparams, bool Amanageroot);
    void saveState(TXMLTag* Axmltag, int32_t Aparams, bool Amanageroot);
    // A world-view file; false when it cannot be read or holds no world view.
    bool load(const std::string& Afilename, int32_t Aparams);
    // False when the file cannot be written.
    bool save(const std::string& Afilename, int32_t Aparams);
    // Every file AbasePath + "*.tree.xml" (not folders), as AbasePath + name, sorted.
    // AbasePath ends with a path delimiter.
    static std::unique_ptr<TDBStrings> getWorldviews(const std::string& AbasePath);

    void reset();
    void createTree();
    // The entry of Ascene below Aroot (or where it already stands), with the entries of its
    // shown subtree; null, and an earlier entry removed, when the node is not shown.
    TTreeViewEntry* createEntry(TTreeViewEntry* Aroot, ToglSceneNodeInterface* Ascene);
    void addById(ToglSceneNodeInterface* Aroot);
    void addChildsById(ToglSceneNodeInterface* Aroot);
    void addChildsById(TTreeViewEntry* Atvroot, ToglSceneNodeInterface* Aroot);

    ToglSceneNodeInterface* getScene(const TTreeViewEntry* Aentry);
    TTreeViewEntry* getEntry(const ToglSceneNodeInterface* Ascene) const;
    TTreeViewEntry* getSelected() const;
    bool isSelection() const { return getSelected() != nullptr; }
    ToglSceneNodeInterface* getSelectedScene();
    // The nodes of all selected entries in tree order; the list does not own them.
    std::unique_ptr<TDBObject> getSelectedScenes();
    TTreeViewEntry* getEntryFromSelection(const std::string& Atext) const;
    void search(const std::string& Atext);

    // Shows or hides the entry's node by the entry's visibility bit; hidden child nodes
    // follow it.
    void updateScene(TTreeViewEntry* Aentry, bool Arecursive);
    void updateScene();
    // After the user switched the entry's flags: a multi-selection takes them over as a
    // whole.
    void checkAndUpdate(TTreeViewEntry* Aentry);

protected:
    using TEntryIndex = std::unordered_map<TGUID, TTreeViewEntry*, TGuidHash>;
    using TNodeIndex = std::unordered_map<TGUID, ToglSceneNodeInterface*, TGuidHash>;

    // Frees an entry through the control, which first forgets what points into it.
    void freeEntry(TTreeViewEntry* Aentry);
    TNodeIndex nodeIndex();

    TTreeViewOwn* m_tv;

private:
    TEntryIndex entryIndex() const;
    TTreeViewEntry* createEntry(TEntryIndex& Aindex, TTreeViewEntry* Aroot, ToglSceneNodeInterface* Ascene);
    void removeEmptyFolders(TTreeViewEntry* Aentry);
    void updateScene(const TNodeIndex& Anodes, TTreeViewEntry* Aentry, bool Arecursive);
    void setVisibleBit(ToglSceneNodeInterface* Ascene, TTreeViewEntry* Aentry) const;
};

// The tree of one given root node.
class TTreeViewSceneScene : public TTreeViewScene {
    VX_CLASS(TTreeViewSceneScene)
public:
    // Ascene stays the caller's.
    TTreeViewSceneScene(TTreeViewOwn* Atree, ToglSceneNodeInterface* Ascene);
    ToglSceneNodeInterface* getRootScene() override { return m_scene; }

protected:
    ToglSceneNodeInterface* m_scene;
};

// Every node, hidden ones too, with an entry below each node for every object its
// contents place.
class TTreeViewSceneComplete : public TTreeViewSceneScene {
    VX_CLASS(TTreeViewSceneComplete)
public:
    using TTreeViewSceneScene::TTreeViewSceneScene;
    bool acceptScene(ToglSceneNodeInterface*) override { return true; }
    // Replaces the object entries below the node's entry, so that updating the tree
    // never doubles them.
    void initEntry(ToglSceneNodeInterface* Ascene, TTreeViewEntry* Aentry) override;
};

} // namespace vx
