/*
 * Shows one drawing environment property as rows in a parameter view and writes the user's edits
 * back to it. ENVPROP_VALUE_ROWS drives the work: it pairs each drawing definition with a check
 * box row and a value row, and the building, reading, hiding and storing code loops over it or
 * looks rows up in it. Data flows from the property through readEntries into the rows, and back
 * through changedData, setExtends or extendedClick. Rows must be filled before updateEntries runs,
 * because visibility is taken from the check boxes in the view, not from the property.
 */
#include "environments/forms/UvxPMEnvironmentPropertyParams.h"

#include "core/UTrustee.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UCommonDialogs.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"

#include <cmath>

namespace vx {

namespace {

// Folder rows; their ids lie apart from every value row's.
constexpr int32_t ROW_GENERAL = 10;
constexpr int32_t ROW_RANGE = 20;
constexpr int32_t ROW_DRAWING = 30;
constexpr int32_t ROW_BORDER = 31;
constexpr int32_t ROW_FILL = 32;
constexpr int32_t ROW_LINE = 33;

// Placeholder shown in a color row whose definition is absent; reading it into the row does not
// store it in the property.
constexpr TColor UNSET_COLOR = 0xFFFFFF;

using K = TEnvPropValueKind;

// Sets the hide flag on all descendants of Aentry but leaves Aentry itself alone, so the caller
// decides about the root.
void showAll(TParamViewEntry* Aentry, bool Ashown) {
    for (int32_t i = 0; i < Aentry->childcount(); ++i) {
        Aentry->child(i)->hide = !Ashown;
        showAll(Aentry->child(i), Ashown);
    }
}

// Returns nullptr for ids that are not check box rows of the table, which changedData uses to tell
// a check box edit from other edits.
const TEnvPropValueRow* valueRowOfCheck(int32_t Aid) {
    for (const TEnvPropValueRow& value : ENVPROP_VALUE_ROWS)
        if (value.checkRow == Aid)
            return &value;
    return nullptr;
}

const TEnvPropValueRow* valueRowOfValue(int32_t Aid) {
    for (const TEnvPropValueRow& value : ENVPROP_VALUE_ROWS)
        if (value.valueRow == Aid)
            return &value;
    return nullptr;
}

} // namespace

// Order matters: createEntries puts entries 0-4 under border, 5-9 under fill and 10-14 under line.
// Row ids must be unique across the whole tree because rows are found by id alone. The last column
// is the highest style number accepted for display, and is read for Style rows only.
const TEnvPropValueRow ENVPROP_VALUE_ROWS[15] = {
    {ENVPROP_BORDERSTYLE, 311, 312, K::Style, TEXT_ENVPRP_BORDER_STYLE, 8},
    {ENVPROP_BORDERCOLOR, 313, 314, K::Color, TEXT_ENVPRP_BORDER_COLOR, 0},
    {ENVPROP_BORDERBACKCOLOR, 315, 316, K::Color, TEXT_ENVPRP_BORDER_BACKCOLOR, 0},
    {ENVPROP_BORDERWIDTH, 317, 318, K::Width, TEXT_ENVPRP_BORDER_WIDTH, 0},
    {ENVPROP_BORDERTRANSPARENCY, 319, 320, K::Transparency, TEXT_ENVPRP_BORDER_TRANSPARENCY, 0},
    {ENVPROP_FILLSTYLE, 321, 322, K::Style, TEXT_ENVPRP_FILL_STYLE, 9},
    {ENVPROP_FILLCOLOR, 323, 324, K::Color, TEXT_ENVPRP_FILL_COLOR, 0},
    {ENVPROP_FILLWIDTH, 325, 326, K::Width, TEXT_ENVPRP_FILL_WIDTH, 0},
    {ENVPROP_FILLDISTANCE, 327, 328, K::Distance, TEXT_ENVPRP_FILL_DISTANCE, 0},
    {ENVPROP_FILLTRANSPARENCY, 329, 3210, K::Transparency, TEXT_ENVPRP_FILL_TRANSPARENCY, 0},
    {ENVPROP_LINESTYLE, 331, 332, K::Style, TEXT_ENVPRP_LINE_STYLE, 7},
    {ENVPROP_LINECOLOR, 333, 334, K::Color, TEXT_ENVPRP_LINE_COLOR, 0},
    {ENVPROP_LINEBACKCOLOR, 335, 336, K::Color, TEXT_ENVPRP_LINE_BACKCOLOR, 0},
    {ENVPROP_LINEWIDTH, 337, 338, K::Width, TEXT_ENVPRP_LINE_WIDTH, 0},
    {ENVPROP_LINETRANSPARENCY, 339, 3310, K::Transparency, TEXT_ENVPRP_LINE_TRANSPARENCY, 0},
};

// Maps 0..255 to 0..100, rounding to the nearest whole percent. Several stored values share one
// percent: 127 gives 49.8 and 128 gives 50.2, so both show as 50.
int32_t transparencyPercent(int32_t Atransparency) {
    return static_cast<int32_t>(std::nearbyint(Atransparency * 100.0 / 255.0));
}

// Inverse of transparencyPercent up to rounding. 50 gives 127.5, which the default rounding mode
// takes to the even 128, and that shows as 50 again; a stored 127 would become 128 if its shown
// percent were written back.
int32_t transparencyValue(int32_t Apercent) {
    return static_cast<int32_t>(std::nearbyint(Apercent * 255.0 / 100.0));
}

TvxPMEnvironmentPropertyParams::TvxPMEnvironmentPropertyParams(QWidget* Aowner, TParamViewOwn* Apv)
    : m_owner(Aowner), m_pv(Apv) {
    m_pv->OnExtendedClick = [this](QObject*) { extendedClick(); };
    // The class-qualified call bypasses virtual dispatch. The rows have to exist before updateView
    // walks them.
    TvxPMEnvironmentPropertyParams::createEntries();
    updateView();
}

TvxPMEnvironmentPropertyParams::~TvxPMEnvironmentPropertyParams() {
    // The handler captures this, so it must be removed before the object goes away while the view
    // can still call it.
    m_pv->OnExtendedClick = nullptr;
}

TParamViewEntry* TvxPMEnvironmentPropertyParams::row(int32_t Aid) const {
    return m_pv->root()->search(Aid, true);
}

void TvxPMEnvironmentPropertyParams::createEntries() {
    TParamViewEntry* root = m_pv->root();
    TParamViewEntry* general = addGroupRow(root, ROW_GENERAL, TEXT_ENVPRP_GENERAL);
    addTypedRow(general, ENVPRP_ROW_TAG_DEFINED, pveBool, TEXT_ENVPRP_TAG_DEFINED);
    addTypedRow(general, ENVPRP_ROW_TAG, pveInt, TEXT_ENVPRP_TAG);

    TParamViewEntry* range = addGroupRow(root, ROW_RANGE, TEXT_ENVPRP_RANGE);
    addRangeRows(range, TEXT_ENVPRP_RANGE_KIND);

    TParamViewEntry* drawing = addGroupRow(root, ROW_DRAWING, TEXT_ENVPRP_DRAWING);
    TParamViewEntry* folders[] = {addGroupRow(drawing, ROW_BORDER, TEXT_ENVPRP_BORDER),
                                  addGroupRow(drawing, ROW_FILL, TEXT_ENVPRP_FILL),
                                  addGroupRow(drawing, ROW_LINE, TEXT_ENVPRP_LINE)};
    // Five values to a folder; a value's caption follows its check box's in the text table,
    // the choices of a choice row follow the caption.
    for (size_t i = 0; i < std::size(ENVPROP_VALUE_ROWS); ++i) {
        const TEnvPropValueRow& value = ENVPROP_VALUE_ROWS[i];
        // Integer division picks the folder: i = 7 gives 1, the fill folder.
        TParamViewEntry* folder = folders[i / 5];
        addTypedRow(folder, value.checkRow, pveBool, value.text);
        switch (value.kind) {
        case K::Color:
            addTypedRow(folder, value.valueRow, pveColor, value.text + 1);
            break;
        case K::Transparency:
            addTypedRow(folder, value.valueRow, pveInt, value.text + 1);
            break;
        // Style, Width and Distance rows all offer a list, whose choices come from the text two
        // places after the check box caption.
        default:
            addChoiceRow(folder, value.valueRow, value.text + 1, resourceText(value.text + 2));
            break;
        }
    }
}

// Switches to another property, or to none with nullptr. The pointer is kept, not copied, so the
// property must stay alive while it is set here. The reload flag starts afresh for each property.
void TvxPMEnvironmentPropertyParams::setProperty(TvxPMEnvironmentProperty* Aproperty) {
    m_property = Aproperty;
    m_needreload = false;
    refresh();
}

// With no property the old row data stays in place, and updateView merely hides it.
void TvxPMEnvironmentPropertyParams::refresh() {
    m_pv->hideControl();
    if (m_property != nullptr)
        readEntries();
    updateView();
}

void TvxPMEnvironmentPropertyParams::updateView() {
    m_pv->hideControl();
    const bool shown = m_property != nullptr;
    // Everything is made visible first, then updateEntries hides the rows whose check box is off.
    // In the opposite order this call would undo that hiding.
    showAll(m_pv->root(), shown);
    m_pv->root()->hide = true;
    if (shown)
        updateEntries();
    m_pv->update();
}

// Copies the property into the rows under one read guard, so that all rows are read within the
// same guarded section.
void TvxPMEnvironmentPropertyParams::readEntries() {
    TReadGuard guard(*m_property);
    const TvxPMEnvironmentProperty& property = *m_property;
    const bool tagged = property.hasDefinition(ENVPROP_TAG);
    row(ENVPRP_ROW_TAG_DEFINED)->setDataBool(tagged);
    row(ENVPRP_ROW_TAG)->setDataInt(tagged ? property.getValue(ENVPROP_TAG) : 0);

    // A null range stands for a property without a range definition.
    showRangeRows(m_pv->root(), property.hasDefinition(ENVPROP_RANGE) ? &property.getRange() : nullptr);

    for (const TEnvPropValueRow& value : ENVPROP_VALUE_ROWS) {
        const bool defined = property.hasDefinition(value.definition);
        row(value.checkRow)->setDataBool(defined);
        TParamViewEntry* shown = row(value.valueRow);
        const int32_t stored = property.getValue(value.definition);
        switch (value.kind) {
        case K::Style:
            // A style outside 1..maxStyle is shown as choice 0. With maxStyle 8, a stored 9 shows
            // as 0, while the stored value itself stays unchanged.
            shown->setDataChoice(defined && stored >= 1 && stored <= value.maxStyle ? stored : 0, true);
            break;
        case K::Color:
            shown->setDataColor(defined ? stored : UNSET_COLOR);
            break;
        case K::Width:
            shown->setDataChoice(defined ? stored : 0, true);
            break;
        case K::Distance:
            // Stored distances start at 1 and choices at 0, so a stored 3 selects choice 2;
            // changedData adds the 1 back.
            shown->setDataChoice(defined ? stored - 1 : 0, true);
            break;
        case K::Transparency:
            shown->setDataInt(defined ? transparencyPercent(stored) : 0);
            break;
        }
    }
}

void TvxPMEnvironmentPropertyParams::updateEntries() {
    row(ENVPRP_ROW_TAG)->hide = !row(ENVPRP_ROW_TAG_DEFINED)->getDataBool();
    updateRangeRows(m_pv->root());
    for (const TEnvPropValueRow& value : ENVPROP_VALUE_ROWS)
        row(value.valueRow)->hide = !row(value.checkRow)->getDataBool();
}

// Dispatches on the row id: definition check boxes first, then the tag, the range rows, and last
// the table's value rows. Unknown ids are ignored.
void TvxPMEnvironmentPropertyParams::changedData(TParamViewEntry* Aentry) {
    if (Aentry == nullptr || m_property == nullptr)
        return;
    TvxPMEnvironmentProperty& property = *m_property;
    const int32_t id = Aentry->id;
    const TEnvPropValueRow* check = id == ENVPRP_ROW_TAG_DEFINED ? nullptr : valueRowOfCheck(id);
    if (id == ENVPRP_ROW_TAG_DEFINED || check != nullptr) {
        const int32_t definition = check != nullptr ? check->definition : ENVPROP_TAG;
        {
            // The inner block ends the write guard before refresh, which takes a read guard on the
            // same property.
            TWriteGuard guard(property);
            if (Aentry->getDataBool())
                property.setDefinition(definition);
            else
                property.clearDefinition(definition);
        }
        refresh();
        return;
    }
    if (id == ENVPRP_ROW_TAG) {
        TWriteGuard guard(property);
        property.setValue(ENVPROP_TAG, Aentry->getDataInt());
        return;
    }
    // The span test relies on the four rectangle rows having consecutive ids from MINX to MAXY.
    if (id == RANGE_ROW_KIND || (id >= RANGE_ROW_MINX && id <= RANGE_ROW_MAXY) || id == RANGE_ROW_ONLYWHOLE) {
        {
            TWriteGuard guard(property);
            TvxPMRange range = property.getRange();
            bool store = true;
            switch (id) {
            case RANGE_ROW_KIND:
                switch (Aentry->getDataChoice(true)) {
                case RANGE_RECTANGLE:
                    // Passing a temporary copy keeps the setter's argument from referring to the
                    // member of the very range being changed.
                    range.setRectangle(TBBox2d(range.m_rectangle));
                    break;
                case RANGE_OUTLINE:
                    range.setOutline(std::string(range.m_filename));
                    break;
                default:
                    // Any other kind removes the range definition, and store = false keeps the
                    // setRange below from following that removal.
                    property.clearDefinition(ENVPROP_RANGE);
                    store = false;
                    break;
                }
                break;
            case RANGE_ROW_MINX:
                range.setRectangleMinX(Aentry->getDataFloat());
                break;
            case RANGE_ROW_MINY:
                range.setRectangleMinY(Aentry->getDataFloat());
                break;
            case RANGE_ROW_MAXX:
                range.setRectangleMaxX(Aentry->getDataFloat());
                break;
            case RANGE_ROW_MAXY:
                range.setRectangleMaxY(Aentry->getDataFloat());
                break;
            // Given the outer test, only RANGE_ROW_ONLYWHOLE can arrive here.
            default:
                range.setOnlyWhole(Aentry->getDataBool());
                break;
            }
            if (store)
                property.setRange(range);
        }
        // A change of kind affects which rows apply and what they hold, so they are read anew; the
        // other range rows already show the edited value.
        if (id == RANGE_ROW_KIND)
            refresh();
        m_needreload = true;
        return;
    }
    const TEnvPropValueRow* value = valueRowOfValue(id);
    if (value == nullptr)
        return;
    int32_t stored = 0;
    switch (value->kind) {
    case K::Style:
    case K::Width:
        stored = Aentry->getDataChoice(true);
        break;
    case K::Distance:
        stored = Aentry->getDataChoice(true) + 1;
        break;
    case K::Color:
        stored = Aentry->getDataColor();
        break;
    case K::Transparency:
        stored = transparencyValue(Aentry->getDataInt());
        break;
    }
    TWriteGuard guard(property);
    property.setValue(value->definition, stored);
}

// Replaces the range rectangle with the project's area. Nothing changes if no property is set or
// projectArea reports failure.
void TvxPMEnvironmentPropertyParams::setExtends() {
    TFloat2d gmin{};
    TFloat2d gmax{};
    if (m_property == nullptr || !projectArea(gmin, gmax))
        return;
    {
        TWriteGuard guard(*m_property);
        TvxPMRange range = m_property->getRange();
        range.setRectangle(gmin, gmax);
        m_property->setRange(range);
    }
    refresh();
    m_needreload = true;
}

// Acts only when the outline row is selected. The write guard is taken after the file dialog
// returns, so it is not held while the user chooses, and cancelling leaves the property as it was.
void TvxPMEnvironmentPropertyParams::extendedClick() {
    TParamViewEntry* outline = m_pv->selected();
    if (m_property == nullptr || outline == nullptr || outline->id != RANGE_ROW_OUTLINE)
        return;
    std::string chosen;
    if (!openFileDialog(m_owner, outline->getDataExtendText(), OUTLINE_FILE_PATTERNS, chosen, true))
        return;
    {
        TWriteGuard guard(*m_property);
        TvxPMRange range = m_property->getRange();
        range.setOutline(chosen);
        m_property->setRange(range);
    }
    // Only this row's text has changed, so it is set directly instead of rereading all rows.
    outline->setDataExtendText(chosen);
    m_needreload = true;
    m_pv->update();
}

} // namespace vx
