#pragma once

// Tree entries to and from XML elements: whole trees ("folder" and "entry" elements nested
// like the tree), or only the state of a tree that was built anew, matched by a key.

#include "ui/trees/UTreeViewEntry.h"

#include <functional>
#include <string>

namespace vx {

class TTreeViewOwn;
class TXMLTag;

// Parameter bits: which attributes are written and read.
inline constexpr int32_t tvhId = 1;
inline constexpr int32_t tvhUserId = 2;
inline constexpr int32_t tvhFolderName = 4;
inline constexpr int32_t tvhEntryName = 8;
inline constexpr int32_t tvhType = 16;
inline constexpr int32_t tvhTag = 32;
inline constexpr int32_t tvhStyle = 64;
inline constexpr int32_t tvhColor = 128;
inline constexpr int32_t tvhFolderFlags = 256;
inline constexpr int32_t tvhEntryFlags = 512;
inline constexpr int32_t tvhEntryExpanded = 1024;
inline constexpr int32_t tvhFolderExpanded = 2048;
// No attribute of its own: only offered to the read and write handlers.
inline constexpr int32_t tvhUser = 4096;

// False: the entry and its subtree are not written.
using TTreeViewOwnHelperFilterFunc = std::function<bool(TTreeViewEntry* Aentry)>;
// Asked before each built-in read or write of one parameter bit; true means handled.
using TTreeViewOwnHelperHandleEntryFunc = std::function<bool(TTreeViewEntry* Aentry, TXMLTag* Axmltag,
                                                             int32_t Aparam, const std::string& Aversion)>;

class TTreeViewOwnHelper {
public:
    TTreeViewOwnHelper(int32_t Aparams, bool Aonlyfolders, TTreeViewEntryGetUserIdFunc AgetUserId = {});

    // The given entry itself corresponds to the given element; otherwise only its children.
    bool root = false;
    std::string version;
    TTreeViewOwnHelperFilterFunc onFilterEntrySave;
    TTreeViewOwnHelperHandleEntryFunc onReadEntryData;
    TTreeViewOwnHelperHandleEntryFunc onWriteEntryData;

    // Replaces the child elements of Axmltag (its attributes stay) by the tree.
    void save(TTreeViewEntry* Aentry, TXMLTag* Axmltag);
    void save(TTreeViewOwn& Atv, TXMLTag* Axmltag);
    // Into the child "treeview" of Aroot named Atvname, made when missing.
    void save(TTreeViewEntry* Aentry, TXMLTag* Aroot, const std::string& Atvname);
    void save(TTreeViewOwn& Atv, TXMLTag* Aroot, const std::string& Atvname);
    // Replaces the children of Aentry by entries built from the elements.
    void load(TTreeViewEntry* Aentry, TXMLTag* Axmltag);
    void load(TTreeViewOwn& Atv, TXMLTag* Axmltag);
    // Leaves the tree alone when Aroot has no "treeview" named Atvname.
    void load(TTreeViewEntry* Aentry, TXMLTag* Aroot, const std::string& Atvname);
    void load(TTreeViewOwn& Atv, TXMLTag* Aroot, const std::string& Atvname);

    void saveParameter(TTreeViewEntry* Aentry, TXMLTag* Axmltag) { save(Aentry, Axmltag); }
    void saveParameter(TTreeViewOwn& Atv, TXMLTag* Axmltag) { save(Atv, Axmltag); }
    void saveParameter(TTreeViewEntry* Aentry, TXMLTag* Aroot, const std::string& Atvname) {
        save(Aentry, Aroot, Atvname);
    }
    void saveParameter(TTreeViewOwn& Atv, TXMLTag* Aroot, const std::string& Atvname) {
        save(Atv, Aroot, Atvname);
    }
    // Applies saved attributes to existing entries matched by Aid: 1 GUID anywhere in the
    // tree, or level by level 2 user id, 8 name, 32 tag. Unmatched elements are ignored.
    void loadParameter(TTreeViewEntry* Aentry, TXMLTag* Axmltag, int32_t Aid);
    void loadParameter(TTreeViewOwn& Atv, TXMLTag* Axmltag, int32_t Aid);
    void loadParameter(TTreeViewEntry* Aentry, TXMLTag* Aroot, const std::string& Atvname, int32_t Aid);
    void loadParameter(TTreeViewOwn& Atv, TXMLTag* Aroot, const std::string& Atvname, int32_t Aid);

private:
    bool m_onlyfolders;
    int32_t m_params;
    TTreeViewEntryGetUserIdFunc m_getUserId;

    void writeAttributes(TTreeViewEntry* Aentry, TXMLTag* Axmltag);
    void writeChildren(TTreeViewEntry* Aentry, TXMLTag* Axmltag);
    void readAttributes(TTreeViewEntry* Aentry, TXMLTag* Axmltag);
    void readChildren(TTreeViewEntry* Aentry, TXMLTag* Axmltag);
    void matchChildren(TTreeViewEntry* Aentry, TXMLTag* Axmltag, int32_t Aid);
};

} // namespace vx
