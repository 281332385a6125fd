/*
 * Adds, fills and shows or hides the property rows of an import range. The three functions share
 * no stored state: they meet only through the fixed row ids, so the rows have to be added before
 * the other two can look them up. Filling sets values and leaves the hide flags alone, and the
 * hiding pass reads the kind from its row, so it belongs after filling and after a change of kind.
 */
#include "environments/forms/UvxPMRangeRows.h"

#include "environments/range/UvxPMRange.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UResourceHooks.h"
#include "ui/paramview/UParamViewEntry.h"

namespace vx {

void addRangeRows(TParamViewEntry* Agroup, int32_t AkindText) {
    addChoiceRow(Agroup, RANGE_ROW_KIND, AkindText, resourceText(AkindText + 1));
    // The ids run without gaps from MINX to MAXY, so the id also picks the caption: MAXX, id 23,
    // gets AkindText + 4.
    for (int32_t id = RANGE_ROW_MINX; id <= RANGE_ROW_MAXY; ++id)
        addTypedRow(Agroup, id, pveFloat, AkindText + 2 + id - RANGE_ROW_MINX);
    addTypedRow(Agroup, RANGE_ROW_OUTLINE, pveExtend, AkindText + 6);
    addTypedRow(Agroup, RANGE_ROW_ONLYWHOLE, pveBool, AkindText + 7);
    Agroup->search(RANGE_ROW_KIND, false)->setDataChoice(RANGE_UNDEFINED, true);
}

void showRangeRows(TParamViewEntry* Aroot, const TvxPMRange* Arange) {
    const auto row = [Aroot](int32_t Aid) { return Aroot->search(Aid, true); };
    // Everything is cleared first, so the rows a kind doesn't use keep nothing from the range
    // shown before.
    for (int32_t id = RANGE_ROW_MINX; id <= RANGE_ROW_MAXY; ++id)
        row(id)->setDataFloat(0.0, FORM_ROW_DIGITS);
    row(RANGE_ROW_OUTLINE)->setDataExtendText("");
    row(RANGE_ROW_ONLYWHOLE)->setDataBool(false);
    // A null range, or one that is neither rectangle nor outline, is shown as undefined with the
    // cleared values.
    int32_t kind = RANGE_UNDEFINED;
    if (Arange != nullptr && Arange->m_defined == RANGE_RECTANGLE) {
        kind = RANGE_RECTANGLE;
        row(RANGE_ROW_MINX)->setDataFloat(Arange->m_rectangle.min.x, FORM_ROW_DIGITS);
        row(RANGE_ROW_MINY)->setDataFloat(Arange->m_rectangle.min.y, FORM_ROW_DIGITS);
        row(RANGE_ROW_MAXX)->setDataFloat(Arange->m_rectangle.max.x, FORM_ROW_DIGITS);
        row(RANGE_ROW_MAXY)->setDataFloat(Arange->m_rectangle.max.y, FORM_ROW_DIGITS);
        row(RANGE_ROW_ONLYWHOLE)->setDataBool(Arange->m_onlyWhole);
    } else if (Arange != nullptr && Arange->m_defined == RANGE_OUTLINE) {
        kind = RANGE_OUTLINE;
        row(RANGE_ROW_OUTLINE)->setDataExtendText(Arange->m_filename);
        row(RANGE_ROW_ONLYWHOLE)->setDataBool(Arange->m_onlyWhole);
    }
    row(RANGE_ROW_KIND)->setDataChoice(kind, true);
}

void updateRangeRows(TParamViewEntry* Aroot) {
    const auto row = [Aroot](int32_t Aid) { return Aroot->search(Aid, true); };
    const int32_t kind = row(RANGE_ROW_KIND)->getDataChoice(true);
    for (int32_t id = RANGE_ROW_MINX; id <= RANGE_ROW_MAXY; ++id)
        row(id)->hide = kind != RANGE_RECTANGLE;
    row(RANGE_ROW_OUTLINE)->hide = kind != RANGE_OUTLINE;
    // Both defined kinds use this flag; with any other kind only the kind row stays visible.
    row(RANGE_ROW_ONLYWHOLE)->hide = kind != RANGE_RECTANGLE && kind != RANGE_OUTLINE;
}

} // namespace vx
