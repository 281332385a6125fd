#pragma once

// The dialog that edits the conversion table of a tree source or a tree group: one row per
// tree type with the model it becomes. Every edit works on a copy of the table; only the make
// operations write it back.

#include "ui/UFormIni.h"
#include "ui/UPalette.h"

#include <cstdint>
#include <memory>

class QLabel;

namespace vx {

class TButtonBarOwn;
class TButtonOwn;
class TParamViewOwn;
class TvxPMObject;
class TvxPMTreesAbstract;
class TvxPMTreesConvertTable;
class TvxPMTreesGroup;

// Commands of the dialog's button bar.
inline constexpr int32_t TREES_TABLE_RESET = 1;
inline constexpr int32_t TREES_TABLE_UPDATE = 2;
inline constexpr int32_t TREES_TABLE_ADD = 3;
inline constexpr int32_t TREES_TABLE_DELETE = 4;
// The resources the models are chosen from.
inline constexpr int32_t TREES_MODEL_RESOURCE_TAG = 6;

class TvxPMTreesPropertyTableForm : public TFormIni {
public:
    explicit TvxPMTreesPropertyTableForm(QWidget* Aowner);
    ~TvxPMTreesPropertyTableForm() override;

    QLabel* STtable;
    TParamViewOwn* PVtable;
    TButtonBarOwn* buttons;
    TButtonOwn* BOK;
    TButtonOwn* BCancel;

    // The working copy the dialog edits.
    TvxPMTreesConvertTable& table() const { return *m_table; }

    void setTreesParameter(TvxPMTreesAbstract& Atrees);
    void makeTreesParameter(TvxPMTreesAbstract& Atrees);
    void setTreesGroupParameter(TvxPMTreesGroup& Atreesgroup);
    void makeTreesGroupParameter(TvxPMTreesGroup& Atreesgroup);
    // One row per entry in table order: the entry's index as id, its type as caption and the
    // description of its model as value.
    void fillTable();
    void frmUpdate();
    // The browse button of the selected row: lets the user choose its model.
    void frmAction();
    // The selected row's value was cleared: its model goes.
    void frmChangedData();
    void frmButtonAction(int32_t Acommand);

private:
    TvxPMTreesAbstract* m_trees = nullptr;   // not owned
    TvxPMTreesGroup* m_treesgroup = nullptr; // not owned
    std::unique_ptr<TvxPMTreesConvertTable> m_table;
    TImageList m_images;

    void copyFrom(TvxPMObject& Aowner, TvxPMTreesConvertTable& Atable);
    void copyTo(TvxPMObject& Aowner, TvxPMTreesConvertTable& Atable);
    // Whether the table may be edited by hand: a group's or that of a drawn or forest-polygon
    // source.
    bool editable() const;
    bool runCommand(int32_t Acommand);
};

} // namespace vx
