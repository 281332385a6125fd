#pragma once

// The dialog that edits how forest polygons are planted: the default placement of a
// forest-polygon source, or the placement of one of its polygons. It shows whether the polygon
// is a forest or a clearing, the tree types chosen from the conversion tables of the source and
// its group, the density, the end height and where the tree heights come from.

#include "ui/UFormIni.h"

#include <cstdint>
#include <memory>
#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;

namespace vx {

class TButtonOwn;
class TParamViewEntry;
class TParamViewOwn;
class TvxPMTreesPolyAbstract;
class TvxPMTreesPolyPropertyInterface;

// Rows of the placement grid.
inline constexpr int32_t TREES_POLY_ROW_GROUP = 1;
inline constexpr int32_t TREES_POLY_ROW_DENSITY = 11;
inline constexpr int32_t TREES_POLY_ROW_ENDHEIGHT = 12;
inline constexpr int32_t TREES_POLY_ROW_HEIGHTKIND = 13;
inline constexpr int32_t TREES_POLY_ROW_HEIGHTMIN = 14;
inline constexpr int32_t TREES_POLY_ROW_HEIGHTMAX = 15;
inline constexpr int32_t TREES_POLY_ROW_HEIGHTFILE = 16;
// Choices of the height-kind row.
inline constexpr int32_t TREES_HEIGHT_RELATIVE = 0;
inline constexpr int32_t TREES_HEIGHT_POINTS = 1;

class TvxPMTreesPropertyPolyForm : public TFormIni {
public:
    explicit TvxPMTreesPropertyPolyForm(QWidget* Aowner);
    ~TvxPMTreesPropertyPolyForm() override;

    QLabel* STproperty;
    QComboBox* CBproperty;
    TButtonOwn* Btable;
    QGroupBox* GBtypes;
    QListWidget* LBtypes;
    QListWidget* LBtypeslib;
    TButtonOwn* BmoveType;
    TButtonOwn* BmoveLibType;
    TParamViewOwn* pv;
    TButtonOwn* BOK;
    TButtonOwn* BCancel;

    TParamViewEntry* row(int32_t Aid) const;
    // A nested dialog applied a change, which Cancel can no longer undo.
    bool changed() const { return m_changed; }
    const std::string& typeslib() const { return m_typeslib; }

    void setTreesPolyParameter(TvxPMTreesPolyAbstract& Atrees);
    void makeTreesPolyParameter(TvxPMTreesPolyAbstract& Atrees);
    // A polygon with a placement of its own can be edited; one following the default shows it
    // with every control disabled.
    void setPolyParameter(TvxPMTreesPolyAbstract& Atrees, int32_t Aind);
    void makePolyParameter(TvxPMTreesPolyAbstract& Atrees, int32_t Aind);
    void showProperty(TvxPMTreesPolyAbstract& Atrees, const TvxPMTreesPolyPropertyInterface& Aproperty,
                      bool Aeditable);
    // Reads the enabled controls into Aproperty; disabled ones leave its values.
    void applyProperty(TvxPMTreesPolyPropertyInterface& Aproperty) const;
    // The types both conversion tables offer, the source's own after the group's.
    void calcTypesLib();
    void fillTypesLib();
    void frmUpdate();
    void frmChanged();
    void frmAction(QObject* Asender);

private:
    TvxPMTreesPolyAbstract* m_trees = nullptr; // not owned
    std::string m_types;
    std::string m_typeslib;
    bool m_changed = false;
    // A copy of the property shown, which a new property starts from.
    std::unique_ptr<TvxPMTreesPolyPropertyInterface> m_shown;

    // A new property of the chosen height kind holding what the dialog shows.
    std::unique_ptr<TvxPMTreesPolyPropertyInterface> makeProperty() const;
    void moveSelected(QListWidget* Afrom, QListWidget* Ato);
};

} // namespace vx
