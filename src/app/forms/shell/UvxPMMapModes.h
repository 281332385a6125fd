#pragma once

// The main window's map modes: navigating, zooming by a window, picking, deleting, and
// drawing single trees, forest polygons and building lines into what the tree has selected.
// No field remembers the mode; the pressed map buttons are the mode, so that they can never
// show one the map is not in.

#include <cstdint>

namespace vx {

class TvxPMApplicationPropertyEditor;
class TvxPMBuildingsPoly;
class TvxPMPainterControl;
class TvxPMPolyBuilding;
class TvxPMProjectTree;
class TvxProjectMakerForm;

class TvxPMMapModes {
public:
    // The window, and its map, tree and property part the modes work on.
    TvxPMMapModes(TvxProjectMakerForm& Aform, TvxPMPainterControl& Apainter, TvxPMProjectTree& Atree,
                  TvxPMApplicationPropertyEditor& Apropedit);

    // The drawing mode the selection allows: 2 single trees, 3 forest polygons, 4 building
    // lines; 0 when it is nothing drawn by hand.
    int32_t getConstructMode() const;
    // The mode the map buttons stand for (MAP_MODE_*), decided by their down state alone.
    int32_t getEditMode() const;
    // Sets buttons, the map's construction mode and the property part for the mode; any
    // other value changes nothing.
    void setEditMode(int32_t Amode);
    void resetEditMode();
    // The map's events: a click that picked something or nothing, and the points and shapes
    // of a construction.
    void frmPick();
    void frmPropertyChanged();
    void frmNewPointConstruction();
    void frmFinishConstruction();
    void frmAbortConstruction();

private:
    TvxProjectMakerForm* m_form;
    TvxPMPainterControl* m_painter;
    TvxPMProjectTree* m_tree;
    TvxPMApplicationPropertyEditor* m_propedit;

    // The steps of frmFinishConstruction, one for each mode that ends a construction; false
    // when the selection does not take what was drawn.
    void finishZoom();
    bool finishTree();
    bool finishForest();
    bool finishBuildingLine();
    // The building a drawn line goes to, and its drawn list: a new building of the selected
    // list, named in the property part, or the selected building; false when there is none.
    bool lineTarget(TvxPMBuildingsPoly*& Alist, TvxPMPolyBuilding*& Abuilding);
};

} // namespace vx
