/*
 * Shows the picked tree, forest polygon or building in a property panel and writes edited rows
 * back to it. The constructor builds all row groups once and hides them; the load and show methods
 * fill a group under read locks and reveal it, while the change and set methods store a row's
 * value under a write lock. The panel also holds state: the chosen building line, the
 * own-placement switch and the texture choice are read back from their rows. Filling can itself
 * trigger a change report, so locks must be released before a polygon is reloaded.
 */
#include "app/forms/shell/UvxPMApplicationPropertyEditor.h"

#include "app/forms/map/UPainterControl.h"
#include "buildings_trees/buildings/UvxPMBuildingInterface.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyConstruct.h"
#include "buildings_trees/forms/UvxPMTreesPropertyPolyForm.h"
#include "buildings_trees/trees/UvxPMTrees2d.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "buildings_trees/trees/UvxPMTreesPoly.h"
#include "buildings_trees/trees/UvxPMTreesPolyProperty.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"

#include <memory>
#include <optional>

namespace vx {

namespace {

// Handed to both getTypes() and setChoices(), which have to agree on it, or the list of types
// would be split in the wrong places.
constexpr char CHOICE_SEPARATOR = '\n';
// Choice 0 of the texture row. It is also the answer for a building without its own material and
// for a mode the row does not offer.
constexpr int32_t TEXTURE_NONE = 0;

void addFloatRow(TParamViewEntry* Agroup, int32_t Aid, int32_t Atext, double Avalue) {
    addTypedRow(Agroup, Aid, pveFloat, Atext)->setDataFloat(Avalue, FORM_ROW_DIGITS);
}

// Whether Adata is one of the rows Afirst to Alast.
bool inGroup(const TParamViewEntry* Adata, int32_t Afirst, int32_t Alast) {
    // Both ends count. The test relies on the ids of a group lying together in order: a new row
    // with an id outside the range would have its edits ignored.
    return Adata != nullptr && Adata->id >= Afirst && Adata->id <= Alast;
}

} // namespace

// The editor keeps plain pointers to the form, the control and the map, so these have to outlive
// it. Amap may be null, in which case nothing ever counts as picked. The values set here are only
// initial ones, which the load and show methods replace.
TvxPMApplicationPropertyEditor::TvxPMApplicationPropertyEditor(QWidget* Aform, TParamViewOwn* Acontrol,
                                                               const TPainterControl* Amap)
    : m_form(Aform), m_control(Acontrol), m_map(Amap), m_root(Acontrol->root()) {
    TParamViewEntry* tree = addGroupRow(m_root, APP_PROPERTY_TREE, TEXT_PANEL_TREE);
    // No choices yet: they depend on the tree's source and its group, and are set each time a tree
    // is loaded.
    addChoiceRow(tree, APP_PROPERTY_TREE_TYPE, TEXT_PANEL_TREE_TYPE, "");
    addFloatRow(tree, APP_PROPERTY_TREE_X, TEXT_PANEL_TREE_X, 0.0);
    addFloatRow(tree, APP_PROPERTY_TREE_Y, TEXT_PANEL_TREE_Y, 0.0);
    addFloatRow(tree, APP_PROPERTY_TREE_HEIGHT, TEXT_PANEL_TREE_HEIGHT, 30.0);
    addFloatRow(tree, APP_PROPERTY_TREE_ENDHEIGHT, TEXT_PANEL_TREE_ENDHEIGHT, 30.0);

    TParamViewEntry* poly = addGroupRow(m_root, APP_PROPERTY_POLY, TEXT_PANEL_POLY);
    addTypedRow(poly, APP_PROPERTY_POLY_OWN, pveBool, TEXT_PANEL_POLY_OWN)->setDataBool(false);
    addChoiceRow(poly, APP_PROPERTY_POLY_MODE, TEXT_PANEL_POLY_MODE, resourceText(TEXT_PANEL_POLY_MODES))
        ->setDataChoice(TREES_POLY_MODE_FOREST, true);
    addTypedRow(poly, APP_PROPERTY_POLY_TYPES, pveExtend, TEXT_PANEL_POLY_TYPES);
    addFloatRow(poly, APP_PROPERTY_POLY_DENSITY, TEXT_PANEL_POLY_DENSITY, 0.0);
    addFloatRow(poly, APP_PROPERTY_POLY_ENDHEIGHT, TEXT_PANEL_POLY_ENDHEIGHT, 0.0);
    addFloatRow(poly, APP_PROPERTY_POLY_RELMIN, TEXT_PANEL_POLY_RELMIN, 0.0);
    addFloatRow(poly, APP_PROPERTY_POLY_RELMAX, TEXT_PANEL_POLY_RELMAX, 0.0);

    TParamViewEntry* building = addGroupRow(m_root, APP_PROPERTY_BUILDING, TEXT_PANEL_BUILDING);
    addTypedRow(building, APP_PROPERTY_BUILDING_NAME, pveText, TEXT_PANEL_BUILDING_NAME);
    addChoiceRow(building, APP_PROPERTY_BUILDING_LINE, TEXT_PANEL_BUILDING_LINE,
                 resourceText(TEXT_PANEL_BUILDING_LINES))
        ->setDataChoice(APP_PROPERTY_LINE_GROUND, true);
    addFloatRow(building, APP_PROPERTY_BUILDING_HEIGHT, TEXT_PANEL_BUILDING_HEIGHT, 0.0);
    addTypedRow(building, APP_PROPERTY_BUILDING_RELATIVE, pveBool, TEXT_PANEL_BUILDING_RELATIVE)
        ->setDataBool(true);

    TParamViewEntry* texture = addGroupRow(m_root, APP_PROPERTY_TEXTURE, TEXT_PANEL_BUILDING);
    addChoiceRow(texture, APP_PROPERTY_TEXTURE_MODE, TEXT_PANEL_TEXTURE, resourceText(TEXT_PANEL_TEXTURES))
        ->setDataChoice(TEXTURE_NONE, true);

    // Nothing is picked at first; showGroup() reveals a group when it is needed.
    for (TParamViewEntry* group : {tree, poly, building, texture})
        group->setHide(true);
}

TParamViewEntry* TvxPMApplicationPropertyEditor::getProperty(int32_t Aproperty) const {
    // Callers use the result without a null check, so each id asked for must belong to a row built
    // in the constructor.
    return m_root->search(Aproperty, true);
}

void TvxPMApplicationPropertyEditor::resetview() {
    m_control->resetControl();
    // Goes over whatever top-level rows the root has, so a group added later is hidden as well.
    for (int32_t i = 0; i < m_root->childcount(); ++i)
        m_root->child(i)->setHide(true);
}

void TvxPMApplicationPropertyEditor::invalidate() {
    m_control->update();
}

TParamViewEntry* TvxPMApplicationPropertyEditor::getSelection() const {
    return m_control->selected();
}

bool TvxPMApplicationPropertyEditor::getContext(const TParamViewEntry*, TObject*& obj, int32_t& index) const {
    // A null obj stands for both no map and no pick. The next line may therefore use m_map as soon
    // as obj is set; otherwise index is 0 and the result false.
    obj = m_map != nullptr ? m_map->picked().obj : nullptr;
    index = obj != nullptr ? m_map->picked().index : 0;
    return obj != nullptr;
}

TParamViewEntry* TvxPMApplicationPropertyEditor::showGroup(int32_t Agroup) {
    TParamViewEntry* group = getProperty(Agroup);
    group->setHide(false);
    return group;
}

// --- single trees --------------------------------------------------------------------------------

void TvxPMApplicationPropertyEditor::loadTreeConstructProperty(TvxPMTrees2d& Atrees, int32_t Atreeind) {
    // The source is locked first, then its group, and last the two type tables. Both outer locks
    // are held to the end of the method, so the tree and the type lists belong together. A source
    // without a group simply skips the group's locks.
    TReadGuard source(Atrees);
    TvxPMTreesGroupInterface* owner = Atrees.getOwner();
    std::optional<TReadGuard<TvxPMTreesGroupInterface>> group;
    if (owner != nullptr)
        group.emplace(*owner);
    // A pick that outlived its tree shows nothing.
    if (Atreeind < 1 || Atreeind > Atrees.getTreeCount())
        return;
    // A copy of the geometry. Tree indexes run from 1 to getTreeCount(), as tested above.
    const TvxPMTreeGeometryData tree = *Atrees.getTree(Atreeind);
    TvxPMTreeType type{};
    Atrees.getTreeType(Atreeind, type);
    showGroup(APP_PROPERTY_TREE);

    std::string choices;
    {
        // The group's types the source's own table lacks, then the source's own: no type twice.
        std::optional<TReadGuard<TvxPMTreesConvertTable>> groupTable;
        if (owner != nullptr)
            groupTable.emplace(owner->table());
        TReadGuard ownTable(Atrees.table());
        const std::string fromGroup =
            owner != nullptr ? owner->table().getTypes(CHOICE_SEPARATOR, &Atrees.table()) : std::string();
        const std::string fromSource = Atrees.table().getTypes(CHOICE_SEPARATOR, nullptr);
        // The separator goes in only between two lists that both have entries. "oak" and "pine"
        // become two choices, while an empty group list and "pine" give just "pine", without a
        // blank choice in front.
        choices = fromGroup.empty() || fromSource.empty() ? fromGroup + fromSource
                                                          : fromGroup + CHOICE_SEPARATOR + fromSource;
    }
    TParamViewEntry* typeRow = getProperty(APP_PROPERTY_TREE_TYPE);
    typeRow->setChoices(choices, nullptr, false, false, false, 0, CHOICE_SEPARATOR);
    // The choice is set by its text, so the new list has to be in place before this line.
    typeRow->setDataChoiceText(type.get());
    getProperty(APP_PROPERTY_TREE_X)->setDataFloat(tree.pos.x, FORM_ROW_DIGITS);
    getProperty(APP_PROPERTY_TREE_Y)->setDataFloat(tree.pos.y, FORM_ROW_DIGITS);
    getProperty(APP_PROPERTY_TREE_HEIGHT)->setDataFloat(tree.hgt, FORM_ROW_DIGITS);
    getProperty(APP_PROPERTY_TREE_ENDHEIGHT)->setDataFloat(tree.hgtend, FORM_ROW_DIGITS);
}

void TvxPMApplicationPropertyEditor::changeTreeConstructProperty(TvxPMTrees2d& Atrees, int32_t Atreeind,
                                                                 const TParamViewEntry* Adata) {
    // Rows of other groups are ignored before any lock is taken.
    if (!inGroup(Adata, APP_PROPERTY_TREE_TYPE, APP_PROPERTY_TREE_ENDHEIGHT))
        return;
    TWriteGuard source(Atrees);
    if (Atreeind < 1 || Atreeind > Atrees.getTreeCount())
        return;
    // The type is not part of the geometry record, so it has its own setter and is done here.
    if (Adata->id == APP_PROPERTY_TREE_TYPE) {
        Atrees.setTreeType(Atreeind, Adata->getDataChoiceText());
        return;
    }
    // Changes one field of a copy and hands the whole record back through setTree(), so the other
    // three values stay as they were.
    TvxPMTreeGeometryData tree = *Atrees.getTree(Atreeind);
    const double value = Adata->getDataFloat();
    switch (Adata->id) {
    case APP_PROPERTY_TREE_X:
        tree.pos.x = value;
        break;
    case APP_PROPERTY_TREE_Y:
        tree.pos.y = value;
        break;
    case APP_PROPERTY_TREE_HEIGHT:
        tree.hgt = value;
        break;
    // Takes every id of the range not named above, which is meant for the end height; a new
    // numeric row needs a case of its own or it would overwrite that height.
    default:
        tree.hgtend = value;
        break;
    }
    Atrees.setTree(Atreeind, tree);
}

// --- forest polygons -----------------------------------------------------------------------------

void TvxPMApplicationPropertyEditor::loadTreePolyConstructProperty(TvxPMTreesPoly& Atrees, int32_t Apolyind) {
    // A value being edited is written to its row first; that may report a change, which
    // takes the source's write lock, so the editor is closed before the lock is taken.
    m_control->hideControl();
    TReadGuard source(Atrees);
    // Gives the polygon's own property or, if it has none, the default of the whole source. The
    // rows look the same in both cases; only the own switch, set further down, tells them apart.
    const TvxPMTreesPolyPropertyInterface& property = Atrees.getPolyProperties(Apolyind);
    showGroup(APP_PROPERTY_POLY);
    TParamViewEntry* mode = getProperty(APP_PROPERTY_POLY_MODE);
    // Any other mode leaves the row's previous choice standing.
    if (property.mode() == TREES_POLY_MODE_FOREST || property.mode() == TREES_POLY_MODE_CLEARING)
        mode->setDataChoice(property.mode(), true);
    // Density, types and heights are shown only for a forest; for a clearing these rows are
    // hidden, though still filled.
    const bool values = property.mode() == TREES_POLY_MODE_FOREST;
    std::string types = property.types();
    // The types are stored with bars between them and shown with commas: "oak|pine" appears as
    // "oak, pine".
    replaceCharByText(types, '|', ", ");
    getProperty(APP_PROPERTY_POLY_TYPES)->setDataExtendText(types);
    getProperty(APP_PROPERTY_POLY_DENSITY)->setDataFloat(property.density(), FORM_ROW_DIGITS);
    getProperty(APP_PROPERTY_POLY_ENDHEIGHT)->setDataFloat(property.endHeight(), FORM_ROW_DIGITS);
    // Counts through the ids, so the rows from types to end height must keep consecutive numbers.
    for (int32_t id = APP_PROPERTY_POLY_TYPES; id <= APP_PROPERTY_POLY_ENDHEIGHT; ++id)
        getProperty(id)->hide = !values;
    // Only this kind of property has relative heights. For another kind the pointer is null and
    // both rows are hidden, even for a forest.
    const auto* relative = dynamic_cast<const TvxPMTreesPolyPropertyRelHeight*>(&property);
    if (relative != nullptr) {
        // Stored as a fraction and shown in percent: 0.4 appears as 40. The change method divides
        // by 100 again.
        getProperty(APP_PROPERTY_POLY_RELMIN)->setDataFloat(relative->relHeight().x * 100.0, FORM_ROW_DIGITS);
        getProperty(APP_PROPERTY_POLY_RELMAX)->setDataFloat(relative->relHeight().y * 100.0, FORM_ROW_DIGITS);
    }
    for (int32_t id : {APP_PROPERTY_POLY_RELMIN, APP_PROPERTY_POLY_RELMAX})
        getProperty(id)->hide = !values || relative == nullptr;
    // Compares addresses, not contents: an own property equal to the default still counts as own.
    getProperty(APP_PROPERTY_POLY_OWN)->setDataBool(&property != &Atrees.getPolyProperties());
    invalidate();
}

void TvxPMApplicationPropertyEditor::changeTreePolyConstructProperty(TvxPMTreesPoly& Atrees, int32_t Apolyind,
                                                                     const TParamViewEntry* Adata) {
    // An edit goes through up to three stages: the polygon gets its own property if it lacks one,
    // the value is written under the write lock, and after a change of mode the rows are loaded
    // again.
    if (!inGroup(Adata, APP_PROPERTY_POLY_OWN, APP_PROPERTY_POLY_RELMAX))
        return;
    {
        // Without its polygon, the default property would be the one edited.
        TReadGuard source(Atrees);
        // This read lock ends with the block, because setPolyOwn() and the writing part below take
        // the write lock themselves.
        if (Apolyind < 1 || Apolyind > Atrees.getPolyCount())
            return;
    }
    if (Adata->id == APP_PROPERTY_POLY_OWN) {
        setPolyOwn(Atrees, Apolyind, Adata->getDataBool());
        // The rows show the property in force now.
        loadTreePolyConstructProperty(Atrees, Apolyind);
        return;
    }
    // Editing any value of a polygon that follows the default first gives it a copy. Without this
    // step the edit would land in the default and change every polygon that uses it.
    if (TParamViewEntry* own = getProperty(APP_PROPERTY_POLY_OWN); !own->getDataBool()) {
        own->setDataBool(true);
        setPolyOwn(Atrees, Apolyind, true);
        invalidate();
    }
    // Only noted under the lock and carried out after it: loading closes the row editor, which may
    // report a change and ask for the write lock again.
    bool redisplay = false;
    {
        TWriteGuard source(Atrees);
        TvxPMTreesPolyPropertyInterface& property = Atrees.getPolyProperties(Apolyind);
        switch (Adata->id) {
        case APP_PROPERTY_POLY_MODE:
            // Choice 1 is the clearing; anything else, also no choice, counts as forest.
            property.setMode(Adata->getDataChoice(true) == 1 ? TREES_POLY_MODE_CLEARING
                                                             : TREES_POLY_MODE_FOREST);
            redisplay = true;
            break;
        case APP_PROPERTY_POLY_TYPES:
            // Types are chosen only through the dialog: an edited text clears them.
            property.setTypes("");
            getProperty(APP_PROPERTY_POLY_TYPES)->setDataExtendText("");
            invalidate();
            break;
        case APP_PROPERTY_POLY_DENSITY:
            property.setDensity(Adata->getDataFloat());
            break;
        case APP_PROPERTY_POLY_ENDHEIGHT:
            property.setEndHeight(Adata->getDataFloat());
            break;
        default:
            // Both limits are stored together, so whichever row was edited, both are read from the
            // panel. Rows of 40 and 60 are stored as 0.4 and 0.6.
            if (auto* relative = dynamic_cast<TvxPMTreesPolyPropertyRelHeight*>(&property))
                relative->setRelHeight(
                    makeFloat2d(getProperty(APP_PROPERTY_POLY_RELMIN)->getDataFloat() / 100.0,
                                getProperty(APP_PROPERTY_POLY_RELMAX)->getDataFloat() / 100.0));
            break;
        }
        // The source does not ask its polygons' properties whether they changed, so an edited
        // placement would otherwise not count as a change of the project.
        if (property.getChanged())
            Atrees.setChanged();
    }
    // The mode decides which rows are visible, so the whole group is loaded anew.
    if (redisplay)
        loadTreePolyConstructProperty(Atrees, Apolyind);
}

void TvxPMApplicationPropertyEditor::setPolyOwn(TvxPMTreesPoly& Atrees, int32_t Apolyind, bool Aown) {
    TWriteGuard source(Atrees);
    // Asking for an own property twice must not replace the first one by a fresh copy of the
    // default, since that would discard the polygon's edits. Switching off drops the own property,
    // and the default applies again.
    const bool hasOwn = &Atrees.getPolyProperties(Apolyind) != &Atrees.getPolyProperties();
    if (!Aown)
        Atrees.deletePolyProperties(Apolyind);
    else if (!hasOwn)
        Atrees.setPolyProperties(Apolyind, Atrees.getPolyProperties().clone());
}

// --- buildings -----------------------------------------------------------------------------------

TvxPMBuildingsPolyConstruct*
TvxPMApplicationPropertyEditor::constructList(const TvxPMBuildingInterface& Abuilding) {
    // Null when the building's owner is not such a list. The callers then leave both the panel and
    // the building untouched.
    return dynamic_cast<TvxPMBuildingsPolyConstruct*>(Abuilding.getOwner());
}

double TvxPMApplicationPropertyEditor::lineHeight(const TvxPMBuildingsPolyConstruct& Alist) const {
    // The list has two heights but the panel has one height row; the line row says which of the
    // two it stands for. setBuildingConstructProperty() makes the same choice when it writes.
    return getProperty(APP_PROPERTY_BUILDING_LINE)->getDataChoice(true) == APP_PROPERTY_LINE_RIDGE
               ? Alist.getHgtFL()
               : Alist.getHgtTL();
}

void TvxPMApplicationPropertyEditor::showBuildingsConstructProperty(TvxPMBuildingsPolyConstruct& Abuildings) {
    TReadGuard list(Abuildings);
    showGroup(APP_PROPERTY_BUILDING);
    // Offers a number for the next building: with 4 in the list the row reads 5. For an existing
    // building the caller replaces it with the real name.
    getProperty(APP_PROPERTY_BUILDING_NAME)->setDataText(intToStr(Abuildings.getBuildingCount() + 1));
    getProperty(APP_PROPERTY_BUILDING_HEIGHT)->setDataFloat(lineHeight(Abuildings), FORM_ROW_DIGITS);
    getProperty(APP_PROPERTY_BUILDING_RELATIVE)->setDataBool(Abuildings.getHgtRelative());
}

void TvxPMApplicationPropertyEditor::showBuildingConstructProperty(TvxPMBuildingInterface& Abuilding) {
    TvxPMBuildingsPolyConstruct* list = constructList(Abuilding);
    if (list == nullptr)
        return;
    // Fills the rows shared by the whole list. Its own lock is gone when it returns, so the list
    // is locked again below before the name is read.
    showBuildingsConstructProperty(*list);
    // The list's lock comes before its building's, as everywhere else.
    TReadGuard listGuard(*list);
    TReadGuard building(Abuilding);
    getProperty(APP_PROPERTY_BUILDING_NAME)->setDataText(Abuilding.getName());
}

void TvxPMApplicationPropertyEditor::setBuildingConstructProperty(TvxPMBuildingInterface& Abuilding,
                                                                  const TParamViewEntry* Adata) {
    TvxPMBuildingsPolyConstruct* list = constructList(Abuilding);
    // The range starts at the line row, so an edited name is not stored here.
    if (list == nullptr || !inGroup(Adata, APP_PROPERTY_BUILDING_LINE, APP_PROPERTY_BUILDING_RELATIVE))
        return;
    TWriteGuard listGuard(*list);
    switch (Adata->id) {
    // Switching the line changes nothing in the list; it only makes the height row show the other
    // of the two heights.
    case APP_PROPERTY_BUILDING_LINE:
        getProperty(APP_PROPERTY_BUILDING_HEIGHT)->setDataFloat(lineHeight(*list), FORM_ROW_DIGITS);
        invalidate();
        break;
    case APP_PROPERTY_BUILDING_HEIGHT:
        if (getProperty(APP_PROPERTY_BUILDING_LINE)->getDataChoice(true) == APP_PROPERTY_LINE_RIDGE)
            list->setHgtFL(Adata->getDataFloat());
        else
            list->setHgtTL(Adata->getDataFloat());
        break;
    default:
        list->setHgtRelative(Adata->getDataBool());
        break;
    }
}

void TvxPMApplicationPropertyEditor::loadBuildingConstructProperty(TvxPMBuildingInterface& Abuilding) {
    TReadGuard building(Abuilding);
    showGroup(APP_PROPERTY_TEXTURE);
    int32_t choice = TEXTURE_NONE;
    // Only the building's own material counts. Without one the row shows no texture.
    if (const TvxPMBuildingsMaterial* material = Abuilding.getOwnMaterial()) {
        const int32_t mode = material->getTextureMode();
        // The mode doubles as the index of the choice, so the order of the row's choices has to
        // match the mode numbers.
        choice = mode == TEXTURE_MODE_DEFAULT || mode == TEXTURE_MODE_FILE ? mode : TEXTURE_NONE;
    }
    getProperty(APP_PROPERTY_TEXTURE_MODE)->setDataChoice(choice, true);
}

void TvxPMApplicationPropertyEditor::changeBuildingConstructProperty(TvxPMBuildingInterface& Abuilding,
                                                                     const TParamViewEntry* Adata) {
    TWriteGuard building(Abuilding);
    // The choice comes from the panel's row, not from Adata, so the material is brought in line
    // with it even if another row or null was passed.
    const int32_t choice = getProperty(APP_PROPERTY_TEXTURE_MODE)->getDataChoice(true);
    // No texture means no material at all. Any other choice needs one, so it is created if the
    // building lacks it; an existing material is kept with its other settings.
    if (choice <= TEXTURE_NONE) {
        if (Abuilding.hasMaterial())
            Abuilding.setMaterial(nullptr);
    } else if (!Abuilding.hasMaterial()) {
        Abuilding.setMaterial(std::make_unique<TvxPMBuildingsMaterial>());
    }
    // The mode is written only if the texture row itself was edited. After a removal there is no
    // own material left and the step is skipped.
    if (TvxPMBuildingsMaterial* material = Abuilding.getOwnMaterial();
        material != nullptr && Adata != nullptr && Adata->id == APP_PROPERTY_TEXTURE_MODE)
        material->setTextureMode(choice == 1 || choice == 2 ? choice : 0);
    bool needReload = false;
    // Runs on each call, after material and mode are settled, so that the texturing is made from
    // the new state.
    Abuilding.generateDefaultTexturing(needReload);
}

// --- the placement dialog ------------------------------------------------------------------------

void TvxPMApplicationPropertyEditor::action() {
    TObject* picked = nullptr;
    int32_t index = 0;
    const TParamViewEntry* selected = getSelection();
    // Opens the dialog only for the row of tree types, and only while something is picked on the
    // map. The kind of the picked object is tested in the other action().
    if (selected != nullptr && selected->id == APP_PROPERTY_POLY_TYPES && getContext(selected, picked, index))
        action(APP_PROPERTY_ACTION_POLY, picked, index);
}

bool TvxPMApplicationPropertyEditor::action(int32_t Aaction, TObject* Aobject, int32_t Aindex) {
    // The cast gives null for a null object as well as for one of another kind, so both end in the
    // false below.
    auto* trees = dynamic_cast<TvxPMTreesPoly*>(Aobject);
    if (Aaction != APP_PROPERTY_ACTION_POLY || trees == nullptr)
        return false;
    TvxPMTreesPropertyPolyForm form(m_form);
    form.setPolyParameter(*trees, Aindex);
    // A dialog that was not confirmed leaves the polygon as it is, because its values are taken
    // over only by makePolyParameter() below.
    if (form.exec() != DIALOG_OK)
        return false;
    form.makePolyParameter(*trees, Aindex);
    // Has to come before the write lock: loading takes the read lock itself and may cause a row
    // still being edited to be stored first. The recalculation thus also sees that last value.
    loadTreePolyConstructProperty(*trees, Aindex);
    TWriteGuard source(*trees);
    trees->calculate(Aindex);
    // True means that the placement was taken over and the polygon calculated again, not merely
    // that the dialog was shown.
    return true;
}

} // namespace vx
