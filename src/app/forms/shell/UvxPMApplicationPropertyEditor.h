#pragma once

// The property panel of the main window. It edits, row by row, whatever is being drawn or was
// picked on the map: one single tree, how one forest polygon is planted, the heights new
// building lines get, and whether a drawn building has a texture setting of its own. The main
// window decides which of the four groups to show; every edited row goes straight into the
// object, so nothing is held back that a later save could miss.

#include "core/ClassRegistry.h"

#include <cstdint>

class QWidget;

namespace vx {

class TPainterControl;
class TParamViewEntry;
class TParamViewOwn;
class TvxPMBuildingInterface;
class TvxPMBuildingsPolyConstruct;
class TvxPMTrees2d;
class TvxPMTreesPoly;

// Row ids of the panel: the groups 1 to 4 and their rows.
inline constexpr int32_t APP_PROPERTY_TREE = 1;
inline constexpr int32_t APP_PROPERTY_TREE_TYPE = 11;
inline constexpr int32_t APP_PROPERTY_TREE_X = 12;
inline constexpr int32_t APP_PROPERTY_TREE_Y = 13;
inline constexpr int32_t APP_PROPERTY_TREE_HEIGHT = 14;
inline constexpr int32_t APP_PROPERTY_TREE_ENDHEIGHT = 15;
inline constexpr int32_t APP_PROPERTY_POLY = 2;
inline constexpr int32_t APP_PROPERTY_POLY_OWN = 21;
inline constexpr int32_t APP_PROPERTY_POLY_MODE = 22;
inline constexpr int32_t APP_PROPERTY_POLY_TYPES = 23;
inline constexpr int32_t APP_PROPERTY_POLY_DENSITY = 24;
inline constexpr int32_t APP_PROPERTY_POLY_ENDHEIGHT = 25;
inline constexpr int32_t APP_PROPERTY_POLY_RELMIN = 26;
inline constexpr int32_t APP_PROPERTY_POLY_RELMAX = 27;
inline constexpr int32_t APP_PROPERTY_BUILDING = 3;
inline constexpr int32_t APP_PROPERTY_BUILDING_NAME = 31;
inline constexpr int32_t APP_PROPERTY_BUILDING_LINE = 32;
inline constexpr int32_t APP_PROPERTY_BUILDING_HEIGHT = 33;
inline constexpr int32_t APP_PROPERTY_BUILDING_RELATIVE = 34;
inline constexpr int32_t APP_PROPERTY_TEXTURE = 4;
inline constexpr int32_t APP_PROPERTY_TEXTURE_MODE = 41;

// Choices of the line-kind row: what the next drawn line becomes.
inline constexpr int32_t APP_PROPERTY_LINE_GROUND = 0;
inline constexpr int32_t APP_PROPERTY_LINE_EAVES = 1;
inline constexpr int32_t APP_PROPERTY_LINE_RIDGE = 2;

// The panel's one action: edit a forest polygon's placement in its dialog.
inline constexpr int32_t APP_PROPERTY_ACTION_POLY = 1;

class TvxPMApplicationPropertyEditor : public TObject {
public:
    // Builds the rows, every group hidden, below the grid's root. Aform owns the dialogs the
    // panel opens; Amap is the map whose pick the panel's actions work on (null: none).
    TvxPMApplicationPropertyEditor(QWidget* Aform, TParamViewOwn* Acontrol, const TPainterControl* Amap);
    TvxPMApplicationPropertyEditor(const TvxPMApplicationPropertyEditor&) = delete;
    TvxPMApplicationPropertyEditor& operator=(const TvxPMApplicationPropertyEditor&) = delete;

    TParamViewOwn* control() const { return m_control; }
    // The row of the id anywhere below the root; null when there is none.
    TParamViewEntry* getProperty(int32_t Aproperty) const;
    // Drops an edit in progress and hides every group.
    void resetview();
    void invalidate();
    TParamViewEntry* getSelection() const;
    // The map's picked object and the element's index in it; false when nothing is picked.
    bool getContext(const TParamViewEntry* Aentry, TObject*& obj, int32_t& index) const;

    // Group 1 for tree Atreeind (1-based) of a drawn single-tree source.
    void loadTreeConstructProperty(TvxPMTrees2d& Atrees, int32_t Atreeind);
    void changeTreeConstructProperty(TvxPMTrees2d& Atrees, int32_t Atreeind, const TParamViewEntry* Adata);
    // Group 2 for polygon Apolyind (1-based) of a drawn forest-polygon source.
    void loadTreePolyConstructProperty(TvxPMTreesPoly& Atrees, int32_t Apolyind);
    // Editing a value of a polygon that follows the source's default first gives the polygon
    // a copy of its own, so the default never changes here.
    void changeTreePolyConstructProperty(TvxPMTreesPoly& Atrees, int32_t Apolyind,
                                         const TParamViewEntry* Adata);
    // Group 3 for a drawn list before a new building is drawn, and for a building of one.
    void showBuildingsConstructProperty(TvxPMBuildingsPolyConstruct& Abuildings);
    void showBuildingConstructProperty(TvxPMBuildingInterface& Abuilding);
    // Writes a changed row of group 3 into the building's list.
    void setBuildingConstructProperty(TvxPMBuildingInterface& Abuilding, const TParamViewEntry* Adata);
    // Group 4: the building's own texture setting.
    void loadBuildingConstructProperty(TvxPMBuildingInterface& Abuilding);
    void changeBuildingConstructProperty(TvxPMBuildingInterface& Abuilding, const TParamViewEntry* Adata);

    // The grid's ellipsis button: the placement dialog for the picked polygon when the
    // tree-types row is selected.
    void action();
    // Action 1 edits the placement of polygon Aindex of the forest-polygon source Aobject in
    // its dialog; true when the user confirmed it.
    bool action(int32_t Aaction, TObject* Aobject, int32_t Aindex);

private:
    // Makes the group and all its rows visible.
    TParamViewEntry* showGroup(int32_t Agroup);
    // Gives the polygon a copy of the source's default property (unless it has one of its
    // own already), or drops its own.
    static void setPolyOwn(TvxPMTreesPoly& Atrees, int32_t Apolyind, bool Aown);
    // The drawn list that holds the building; null for a building of another kind of list.
    static TvxPMBuildingsPolyConstruct* constructList(const TvxPMBuildingInterface& Abuilding);
    // The list's height for the line kind row 32 holds.
    double lineHeight(const TvxPMBuildingsPolyConstruct& Alist) const;

    QWidget* m_form;              // not owned
    TParamViewOwn* m_control;     // not owned
    const TPainterControl* m_map; // not owned
    TParamViewEntry* m_root;
};

} // namespace vx
