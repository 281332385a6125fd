#pragma once

// The main window's commands on the object selected in the project tree: its property
// dialog, its preview, its export into a file, its deletion and the emptying of a list or
// group. The window owns them and hands each of its bars' commands over.

#include <cstdint>

namespace vx {

class TProcessLogStringsDBView;
class TvxPMBuildingAbstract;
class TvxPMBuildingsGroup;
class TvxPMEnvironmentInterface;
class TvxPMObject;
class TvxPMPainterControl;
class TvxPMPictureAbstract;
class TvxPMProject;
class TvxPMProjectTree;
class TvxPMTreesAbstract;
class TvxPMTreesGroup;
class TvxPMTreesPolyAbstract;
class TvxPMVertexAbstract;
class TvxProjectMakerForm;

class TvxPMSelectionCommands {
public:
    // The window the dialogs open over and whose state follows a command, its tree (the
    // selection), its map and its log.
    TvxPMSelectionCommands(TvxProjectMakerForm* Aform, TvxPMProjectTree* Atree, TvxPMPainterControl* Apainter,
                           TProcessLogStringsDBView* Alog);

    // Opens the property dialog of the selected object.
    void editSelection();
    // Shows what the selected object generates in a modal preview.
    void previewSelection();
    // Writes the selected object's output into a file the user names.
    void exportSelection();
    // Deletes the selected object from the project after asking.
    void deleteSelection();
    // Asks, then removes everything below the selected list or group.
    void emptySelectedContainer();

private:
    TvxProjectMakerForm* m_form;
    TvxPMProjectTree* m_tree;
    TvxPMPainterControl* m_painter;
    TProcessLogStringsDBView* m_log;

    // The property dialogs by kind of object; each carries what OK changed over to the
    // project, the map and the tree.
    void editEnvironment(TvxPMEnvironmentInterface* Aenvironment, bool Aeditname);
    void editPicture(TvxPMPictureAbstract& Apicture);
    void editVertex(TvxPMVertexAbstract& Avertex);
    void editArea(TvxPMObject* Aobject);
    void editTreesGroup(TvxPMTreesGroup& Agroup);
    void editTrees(TvxPMTreesAbstract& Asource);
    // The dialog of the tree source's kind; true when its trees are to be planted anew.
    bool editTreesDialog(TvxPMTreesAbstract& Asource, TvxPMTreesPolyAbstract* Apoly);
    void editBuildingsGroup(TvxPMBuildingsGroup& Agroup);
    void editBuildingsList(TvxPMObject* Aobject);
    void editBuilding(TvxPMBuildingAbstract& Abuilding);

    // What a deletion leaves the window to do: nothing (it was refused), bring tree and map
    // up to date, or also leave the sectors to be cut anew.
    enum class TDeleted { nothing, map, sectors };
    TDeleted deleteObject(TvxPMProject& Aproject, int32_t Atype, TvxPMObject& Aobject);
    TDeleted deleteEnvironment(TvxPMObject& Aobject);
};

} // namespace vx
