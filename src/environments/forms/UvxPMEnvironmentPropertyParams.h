#pragma once

// The rows of a property grid that show and edit one drawing style: for each value a check
// box telling whether the style defines it, and below it the value, shown while it is
// ticked; then the import range with its kind, rectangle and outline file.

#include <cstdint>

#include "environments/forms/UvxPMRangeRows.h"

class QWidget;

namespace vx {

class TParamViewEntry;
class TParamViewOwn;
class TvxPMEnvironmentProperty;

// Row ids of the style grid.
inline constexpr int32_t ENVPRP_ROW_TAG_DEFINED = 1;
inline constexpr int32_t ENVPRP_ROW_TAG = 11;

// One style value in the grid: its definition bit, the check-box row, the value row and how
// the value is shown.
enum class TEnvPropValueKind { Style, Color, Width, Distance, Transparency };
struct TEnvPropValueRow {
    int32_t definition;
    int32_t checkRow;
    int32_t valueRow;
    TEnvPropValueKind kind;
    // Caption of the check box; the value's caption and its choices follow it in the table.
    int32_t text;
    // The highest style number the choice offers; 0 for other kinds.
    int32_t maxStyle;
};
// The fifteen drawn values in grid order: border, fill, line.
extern const TEnvPropValueRow ENVPROP_VALUE_ROWS[15];

class TvxPMEnvironmentPropertyParams {
public:
    // Builds the style rows below the grid's root and takes over the grid's extended-click
    // handler for the outline-file button. A subclass's constructor puts its own rows in
    // front of them (createEntries).
    TvxPMEnvironmentPropertyParams(QWidget* Aowner, TParamViewOwn* Apv);
    virtual ~TvxPMEnvironmentPropertyParams();
    TvxPMEnvironmentPropertyParams(const TvxPMEnvironmentPropertyParams&) = delete;
    TvxPMEnvironmentPropertyParams& operator=(const TvxPMEnvironmentPropertyParams&) = delete;

    TParamViewOwn* pv() const { return m_pv; }
    TParamViewEntry* row(int32_t Aid) const;
    TvxPMEnvironmentProperty* property() const { return m_property; }
    // A change of the tag or the range asks for the environments to be imported again.
    bool needreload() const { return m_needreload; }

    // Shows Aproperty (not owned; null shows nothing) and clears the reload mark.
    void setProperty(TvxPMEnvironmentProperty* Aproperty);
    bool isProperty() const { return m_property != nullptr; }
    // Drops the open editor and shows the style's values again.
    void refresh();
    void updateView();
    // The range becomes the rectangle around the project's sectors.
    void setExtends();
    void setNeedReload() { m_needreload = true; }

    // A subclass inserts its rows at the front of the grid's root.
    virtual void createEntries();
    virtual void readEntries();
    virtual void updateEntries();
    // Writes the row back into the style.
    virtual void changedData(TParamViewEntry* Aentry);

protected:
    // The outline-file button of the range row.
    void extendedClick();

    QWidget* m_owner;
    TParamViewOwn* m_pv;
    TvxPMEnvironmentProperty* m_property = nullptr;
    bool m_needreload = false;
};

// Transparencies are stored as 0..255 and shown in percent, rounded half to even.
int32_t transparencyPercent(int32_t Atransparency);
int32_t transparencyValue(int32_t Apercent);

} // namespace vx
