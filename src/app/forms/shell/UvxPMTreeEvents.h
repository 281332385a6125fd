#pragma once

// The main window's handling of its project tree: selection, check boxes, drag and drop, the
// small buttons in front of the entries and the context menu with its exports.

#include <cstdint>
#include <memory>

class QObject;

namespace vx {

class TObject;
class TPopup;
class TTreeViewEntry;
class TvxPMObject;
class TvxPMPainterControl;
class TvxPMProject;
class TvxPMProjectTree;
class TvxProjectMakerForm;
class TvxPMMapModes;

class TvxPMTreeEvents {
public:
    // The window, its project tree and map, and the map's modes, which a selection changes.
    TvxPMTreeEvents(TvxProjectMakerForm& Aform, TvxPMProjectTree& Atree, TvxPMPainterControl& Apainter,
                    TvxPMMapModes& Amap);

    // Hands the tree control's events to the handlers below; once, by the window.
    void connectTreeEvents();
    void frmPVChange();
    // The control has toggled bit 0 of the entry's flags already.
    void frmPVCheck(TTreeViewEntry* Aentry);
    bool frmPVDragCheck(TObject* Aentryfrom, TTreeViewEntry* Aentryto, int32_t Adragentrymode);
    void frmPVMoved(TObject* Aentryfrom, TTreeViewEntry* Aentryto, int32_t Adragentrymode);
    // Small button Abutton (0 to 4) of the selected entry.
    void frmPVButton(int32_t Abutton);
    // Shows the selection's context menu at the mouse and carries out the chosen command.
    void frmPVContextMenu(QObject* Asender);
    // The context menu of the selection; null when the selection offers none.
    std::unique_ptr<TPopup> createContextMenu();
    void doContextCommand(int32_t Acommand);

private:
    TvxProjectMakerForm* m_form;
    TvxPMProjectTree* m_tree;
    TvxPMPainterControl* m_painter;
    TvxPMMapModes* m_map;

    // The steps of doContextCommand: switching the selected branch on or off (false when the
    // command is no switch), and the exports and links of the selected object.
    bool switchBranch(int32_t Acommand, TTreeViewEntry* Aentry);
    void savePoints(TvxPMObject* Aobject);
    void saveTreeLayer(TvxPMProject& Aproject);
    void saveListPolygons(TvxPMObject* Aobject);
    void linkEnvironment(TvxPMObject* Aobject);
    void exportObject(int32_t Acommand, TvxPMObject* Aobject);
};

} // namespace vx
