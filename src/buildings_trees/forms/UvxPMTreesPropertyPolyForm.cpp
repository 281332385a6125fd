/*
 * Builds a dialog that shows one planting property of a forest-polygon source and makes a new
 * property from its controls. The set methods read the source under a read guard and pass its
 * property to showProperty, which fills the controls and keeps a copy. The make methods build a
 * new property from that copy plus the enabled controls and hand it to the source under a write
 * guard, so a set call belongs before its make call. Control events end in frmUpdate, which works
 * out visibility and button states from the current contents. The offered tree types are computed
 * into m_typeslib, and the library list is refilled from that string.
 */
#include "buildings_trees/forms/UvxPMTreesPropertyPolyForm.h"

#include "buildings_trees/forms/UvxPMTreesPropertyTableForm.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "buildings_trees/trees/UvxPMTreesPoly.h"
#include "buildings_trees/trees/UvxPMTreesPolyProperty.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonOwn.h"
#include "ui/UCommonDialogs.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>

namespace vx {

namespace {

// Index of the forest entry in CBproperty; showProperty and applyProperty use index 1 for a
// clearing.
constexpr int32_t PROPERTY_FOREST = 0;
constexpr char TYPE_SEPARATOR = '|';
constexpr const char* HEIGHT_POINT_PATTERNS = "*.txt";

bool holds(const QListWidget* Alist, const QString& Atext) {
    return !Alist->findItems(Atext, Qt::MatchExactly).isEmpty();
}

// Appends each type of the "|"-list Atypes that neither list holds yet.
void addTypes(QListWidget* Alist, const QListWidget* Aother, std::string Atypes) {
    // Atypes is a by-value copy that cutToken shortens from the front, so the loop ends when the
    // last token is taken and the caller's string stays whole.
    while (!Atypes.empty()) {
        const QString type = QString::fromStdString(cutToken(Atypes, TYPE_SEPARATOR));
        // Empty tokens, as from "Oak||Ash", are skipped, and a type repeated in the string is
        // added once because Alist already holds it the second time.
        if (!type.isEmpty() && !holds(Alist, type) && !holds(Aother, type))
            Alist->addItem(type);
    }
}

// A null Ahint leaves the hint text empty and switches hint display off, as Btable uses it.
TButtonOwn* addButton(QWidget* Aparent, const char* Aname, const char* Acaption, const char* Ahint) {
    auto* button = new TButtonOwn(Aparent);
    button->setObjectName(Aname);
    button->caption = Acaption;
    button->Hint = Ahint != nullptr ? Ahint : "";
    button->showhint = Ahint != nullptr;
    button->setMinimumSize(TForm_::apGetDPIScaled(32), TForm_::apGetDPIScaled(26));
    return button;
}

} // namespace

TvxPMTreesPropertyPolyForm::TvxPMTreesPropertyPolyForm(QWidget* Aowner) : TFormIni(Aowner) {
    setObjectName("vxPMTreesPropertyPolyForm");
    setWindowTitle("IDS_FvxPMTPP_C");
    m_inifile = dialogStateFile();
    auto* grid = new QGridLayout(this);
    STproperty = addLabel(this, "STproperty", "IDS_FvxPMTPP_STprop_C");
    CBproperty = addList(this, "CBproperty", "IDS_FvxPMTPP_CBprop_S");
    Btable = addButton(this, "Btable", "IDS_FvxPMTPP_Btable_C", nullptr);
    GBtypes = new QGroupBox("IDS_FvxPMTPP_GBtypes_C", this);
    GBtypes->setObjectName("GBtypes");
    LBtypes = new QListWidget(GBtypes);
    LBtypes->setObjectName("LBtypes");
    LBtypeslib = new QListWidget(GBtypes);
    LBtypeslib->setObjectName("LBtypeslib");
    for (QListWidget* list : {LBtypes, LBtypeslib})
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    BmoveType = addButton(GBtypes, "BmoveType", "IDS_FvxPMTPP_BmoveType_C", "IDS_FvxPMTPP_BmoveType_H");
    BmoveLibType =
        addButton(GBtypes, "BmoveLibType", "IDS_FvxPMTPP_BmoveLibType_C", "IDS_FvxPMTPP_BmoveLibType_H");
    auto* types = new QGridLayout(GBtypes);
    types->addWidget(LBtypes, 0, 0, 2, 1);
    types->addWidget(BmoveType, 0, 1);
    types->addWidget(BmoveLibType, 1, 1);
    types->addWidget(LBtypeslib, 0, 2, 2, 1);
    pv = new TParamViewOwn(this);
    pv->setObjectName("pv");
    pv->setMinimumSize(TForm_::apGetDPIScaled(360), TForm_::apGetDPIScaled(150));
    grid->addWidget(STproperty, 0, 0);
    grid->addWidget(CBproperty, 0, 1);
    grid->addWidget(Btable, 0, 2);
    grid->addWidget(GBtypes, 1, 0, 1, 3);
    grid->addWidget(pv, 2, 0, 1, 3);
    addOkCancel(this, grid, BOK, BCancel, "IDS_FvxPMTPP_BOK_C", "IDS_FvxPMTPP_BCancel_C");
    // The widgets above were given text ids as captions, so this has to follow their creation; the
    // grid rows below take their texts from text numbers instead.
    setTranslation();

    TParamViewEntry* group = addGroupRow(pv->root(), TREES_POLY_ROW_GROUP, TEXT_TREES_POLY_PROPERTY);
    addTypedRow(group, TREES_POLY_ROW_DENSITY, pveFloat, TEXT_TREES_POLY_DENSITY);
    addTypedRow(group, TREES_POLY_ROW_ENDHEIGHT, pveFloat, TEXT_TREES_POLY_ENDHEIGHT);
    addChoiceRow(group, TREES_POLY_ROW_HEIGHTKIND, TEXT_TREES_POLY_HEIGHTKIND,
                 resourceText(TEXT_TREES_POLY_HEIGHTKIND_CHOICES));
    addTypedRow(group, TREES_POLY_ROW_HEIGHTMIN, pveFloat, TEXT_TREES_POLY_HEIGHTMIN);
    addTypedRow(group, TREES_POLY_ROW_HEIGHTMAX, pveFloat, TEXT_TREES_POLY_HEIGHTMAX);
    addTypedRow(group, TREES_POLY_ROW_HEIGHTFILE, pveExtend, TEXT_TREES_POLY_HEIGHTFILE);
    // Gives the height kind a defined choice before the first frmUpdate, which derives the hidden
    // rows from it.
    row(TREES_POLY_ROW_HEIGHTKIND)->setDataChoice(TREES_HEIGHT_RELATIVE, true);

    // Connected after the rows exist, because frmUpdate looks them up and uses the results without
    // a null check.
    QObject::connect(CBproperty, &QComboBox::currentIndexChanged, this, [this] { frmUpdate(); });
    for (QListWidget* list : {LBtypes, LBtypeslib}) {
        QObject::connect(list, &QListWidget::itemSelectionChanged, this, [this] { frmUpdate(); });
        // A double click does nothing more than the click before it.
    }
    // BOK and BCancel are not among these, so frmAction does not handle them.
    for (TButtonOwn* button : {Btable, BmoveType, BmoveLibType})
        button->OnClick = [this](QObject* Asender) { frmAction(Asender); };
    pv->OnChangedData = [this](QObject*) { frmChanged(); };
    pv->OnExtendedClick = [this](QObject* Asender) { frmAction(Asender); };
    iniFormAction(INI_LOAD, INI_POSITION);
    frmUpdate();
}

TvxPMTreesPropertyPolyForm::~TvxPMTreesPropertyPolyForm() {
    iniFormAction(INI_SAVE, INI_POSITION);
}

// Searches from the root entry, so rows inside the group are found too. Callers use the result
// unchecked, which means Aid must be one of the TREES_POLY_ROW ids added in the constructor.
TParamViewEntry* TvxPMTreesPropertyPolyForm::row(int32_t Aid) const {
    return pv->root()->search(Aid, true);
}

// Fills the dialog from Aproperty. Atrees is kept by pointer for the table dialog and
// calcTypesLib, so it must outlive their use here. Aproperty is cloned, since makeProperty needs
// its values later, when the source may already hold another property.
void TvxPMTreesPropertyPolyForm::showProperty(TvxPMTreesPolyAbstract& Atrees,
                                              const TvxPMTreesPolyPropertyInterface& Aproperty,
                                              bool Aeditable) {
    m_trees = &Atrees;
    m_shown = Aproperty.clone();
    CBproperty->setCurrentIndex(Aproperty.mode() == TREES_POLY_MODE_CLEARING ? 1 : 0);
    CBproperty->setEnabled(Aeditable);
    row(TREES_POLY_ROW_DENSITY)->setDataFloat(Aproperty.density(), FORM_ROW_DIGITS);
    row(TREES_POLY_ROW_ENDHEIGHT)->setDataFloat(Aproperty.endHeight(), FORM_ROW_DIGITS);
    // Relies on the row ids from density to height file being consecutive, 11 to 16; a new row
    // with an id outside that range would not follow Aeditable.
    for (int32_t id = TREES_POLY_ROW_DENSITY; id <= TREES_POLY_ROW_HEIGHTFILE; ++id)
        row(id)->enable = Aeditable;
    // The concrete class of the property decides the height kind. Just the rows of that kind are
    // filled; those of the other kind keep what they held and are hidden by frmUpdate.
    if (const auto* relative = dynamic_cast<const TvxPMTreesPolyPropertyRelHeight*>(&Aproperty)) {
        row(TREES_POLY_ROW_HEIGHTKIND)->setDataChoice(TREES_HEIGHT_RELATIVE, true);
        // The property stores factors and the rows show percent: 0.7 appears as 70 and 1.3 as 130.
        row(TREES_POLY_ROW_HEIGHTMIN)->setDataFloat(relative->relHeight().x * 100.0, FORM_ROW_DIGITS);
        row(TREES_POLY_ROW_HEIGHTMAX)->setDataFloat(relative->relHeight().y * 100.0, FORM_ROW_DIGITS);
    } else if (const auto* absolute = dynamic_cast<const TvxPMTreesPolyPropertyAbsEndHeight*>(&Aproperty)) {
        row(TREES_POLY_ROW_HEIGHTKIND)->setDataChoice(TREES_HEIGHT_POINTS, true);
        row(TREES_POLY_ROW_HEIGHTFILE)->setDataExtendText(absolute->filename());
    }
    m_types = Aproperty.types();
    // For the two move buttons this is provisional: the frmUpdate at the end also asks for a
    // selection before it enables them.
    for (QWidget* control : std::initializer_list<QWidget*>{LBtypes, LBtypeslib, BmoveType, BmoveLibType})
        control->setEnabled(Aeditable);
    m_changed = false;
    // Both lists are emptied before addTypes runs, because it skips types that either list holds;
    // an entry left in LBtypeslib would keep a chosen type out of LBtypes.
    LBtypes->clear();
    LBtypeslib->clear();
    addTypes(LBtypes, LBtypeslib, m_types);
    calcTypesLib();
    fillTypesLib();
    frmUpdate();
}

// Recomputes m_typeslib from the source's table and, if the source has an owner, the group's
// table. Without a source the result is empty. The widgets are not touched, so fillTypesLib has to
// follow for the list to show the change.
void TvxPMTreesPropertyPolyForm::calcTypesLib() {
    m_typeslib.clear();
    if (m_trees == nullptr)
        return;
    // Read guards are taken from the source to its table, then from the group to its table. When
    // called through setTreesPolyParameter or setPolyParameter, the source is already under a read
    // guard of the same thread.
    TReadGuard source(*m_trees);
    TvxPMTreesConvertTable& own = m_trees->table();
    TReadGuard ownTable(own);
    std::string fromGroup;
    if (TvxPMTreesGroupInterface* group = m_trees->getOwner()) {
        TReadGuard groupGuard(*group);
        TReadGuard groupTable(group->table());
        // Passing the source's own table leaves out the group types it also has. With Oak and Ash
        // in the group and Ash and Birch in the source, this yields "Oak", and the join below
        // gives "Oak|Ash|Birch".
        fromGroup = group->table().getTypes(TYPE_SEPARATOR, &own);
    }
    m_typeslib = joinTokens(fromGroup, own.getTypes(TYPE_SEPARATOR, nullptr), TYPE_SEPARATOR, false);
}

// Rebuilds the library list as m_typeslib minus the types in LBtypes, so LBtypes must be up to
// date first. A type dropped from LBtypes returns at its place in m_typeslib, or not at all if
// neither table offers it.
void TvxPMTreesPropertyPolyForm::fillTypesLib() {
    LBtypeslib->clear();
    std::string types = m_typeslib;
    while (!types.empty()) {
        const QString type = QString::fromStdString(cutToken(types, TYPE_SEPARATOR));
        if (!type.isEmpty() && !holds(LBtypes, type) && !holds(LBtypeslib, type))
            LBtypeslib->addItem(type);
    }
}

// Whether a control is written depends on its enabled state, not its visibility. For a clearing
// the grid and type lists are hidden but still enabled, so density, types and heights are stored
// for it as well.
void TvxPMTreesPropertyPolyForm::applyProperty(TvxPMTreesPolyPropertyInterface& Aproperty) const {
    if (CBproperty->isEnabled())
        Aproperty.setMode(CBproperty->currentIndex() == 1 ? TREES_POLY_MODE_CLEARING
                                                          : TREES_POLY_MODE_FOREST);
    if (const TParamViewEntry* density = row(TREES_POLY_ROW_DENSITY); density->enable)
        Aproperty.setDensity(density->getDataFloat());
    if (const TParamViewEntry* endHeight = row(TREES_POLY_ROW_ENDHEIGHT); endHeight->enable)
        Aproperty.setEndHeight(endHeight->getDataFloat());
    // The class of Aproperty picks the height rows to read, not the height-kind row; makeProperty
    // keeps the two in step by creating the class that the row names.
    if (auto* relative = dynamic_cast<TvxPMTreesPolyPropertyRelHeight*>(&Aproperty)) {
        const TParamViewEntry* low = row(TREES_POLY_ROW_HEIGHTMIN);
        const TParamViewEntry* high = row(TREES_POLY_ROW_HEIGHTMAX);
        // Turns percent back into factors, 80 and 120 becoming 0.8 and 1.2. The pair is set in one
        // call, hence the test on both rows.
        if (low->enable && high->enable)
            relative->setRelHeight(makeFloat2d(low->getDataFloat() / 100.0, high->getDataFloat() / 100.0));
    } else if (auto* absolute = dynamic_cast<TvxPMTreesPolyPropertyAbsEndHeight*>(&Aproperty)) {
        if (const TParamViewEntry* file = row(TREES_POLY_ROW_HEIGHTFILE); file->enable)
            absolute->setFilename(file->getDataExtendText());
    }
    if (LBtypes->isEnabled()) {
        // The types are joined in list order, so the order in which they were chosen is stored; an
        // empty list stores an empty string.
        std::string types;
        for (int i = 0; i < LBtypes->count(); ++i)
            types = joinTokens(types, LBtypes->item(i)->text().toStdString(), TYPE_SEPARATOR, false);
        Aproperty.setTypes(types);
    }
}

std::unique_ptr<TvxPMTreesPolyPropertyInterface> TvxPMTreesPropertyPolyForm::makeProperty() const {
    std::unique_ptr<TvxPMTreesPolyPropertyInterface> property;
    // The height kind cannot be switched on an existing property because it is its class, so a
    // fresh object is created for the chosen kind.
    if (row(TREES_POLY_ROW_HEIGHTKIND)->getDataChoice(true) == TREES_HEIGHT_POINTS)
        property = std::make_unique<TvxPMTreesPolyPropertyAbsEndHeight>();
    else
        property = std::make_unique<TvxPMTreesPolyPropertyRelHeight>();
    // What a disabled control shows stays as shown, rather than falling back to the values a
    // new property is made with.
    if (m_shown)
        property->assign(*m_shown);
    // Must come after assign, which would otherwise overwrite the values just read from the
    // controls.
    applyProperty(*property);
    return property;
}

void TvxPMTreesPropertyPolyForm::setTreesPolyParameter(TvxPMTreesPolyAbstract& Atrees) {
    // Held until showProperty returns, because the property is passed by reference to an object
    // the source owns.
    TReadGuard guard(Atrees);
    showProperty(Atrees, Atrees.getPolyProperties(), true);
}

void TvxPMTreesPropertyPolyForm::makeTreesPolyParameter(TvxPMTreesPolyAbstract& Atrees) {
    // Built before the guard is taken, since it reads just the dialog and its copy; the write lock
    // then covers no more than the handover.
    std::unique_ptr<TvxPMTreesPolyPropertyInterface> property = makeProperty();
    TWriteGuard guard(Atrees);
    Atrees.setPolyProperties(std::move(property));
}

void TvxPMTreesPropertyPolyForm::setPolyParameter(TvxPMTreesPolyAbstract& Atrees, int32_t Aind) {
    TReadGuard guard(Atrees);
    const TvxPMTreesPolyPropertyInterface& property = Atrees.getPolyProperties(Aind);
    // For a polygon without its own property the source returns the default object itself, so
    // equal addresses mean that the polygon follows the default and must not be edited here.
    showProperty(Atrees, property, &property != &Atrees.getPolyProperties());
}

void TvxPMTreesPropertyPolyForm::makePolyParameter(TvxPMTreesPolyAbstract& Atrees, int32_t Aind) {
    std::unique_ptr<TvxPMTreesPolyPropertyInterface> property = makeProperty();
    TWriteGuard guard(Atrees);
    Atrees.setPolyProperties(Aind, std::move(property));
}

// Derives visibility and enabled states from the controls alone, so it can be called repeatedly
// and in any order with other events. Code that changes the selection, the kind, the height choice
// or m_changed without raising a connected event has to call it.
void TvxPMTreesPropertyPolyForm::frmUpdate() {
    const bool forest = CBproperty->currentIndex() == PROPERTY_FOREST;
    pv->setVisible(forest);
    GBtypes->setVisible(forest);
    const int32_t kind = row(TREES_POLY_ROW_HEIGHTKIND)->getDataChoice(true);
    // hide is a plain member of the row, so the new state becomes visible through the pv->update()
    // at the end.
    row(TREES_POLY_ROW_HEIGHTMIN)->hide = kind != TREES_HEIGHT_RELATIVE;
    row(TREES_POLY_ROW_HEIGHTMAX)->hide = kind != TREES_HEIGHT_RELATIVE;
    row(TREES_POLY_ROW_HEIGHTFILE)->hide = kind != TREES_HEIGHT_POINTS;
    BmoveType->setEnabled(LBtypes->isEnabled() && !LBtypes->selectedItems().isEmpty());
    BmoveLibType->setEnabled(LBtypeslib->isEnabled() && !LBtypeslib->selectedItems().isEmpty());
    BCancel->setEnabled(!m_changed);
    pv->update();
}

void TvxPMTreesPropertyPolyForm::frmChanged() {
    // Of the grid's rows, the height kind alone affects which others are hidden, so edits
    // elsewhere need no update. The edited row is recognised by being the selected one.
    if (pv->selected() != nullptr && pv->selected()->id == TREES_POLY_ROW_HEIGHTKIND)
        frmUpdate();
}

// Removes the selected items of Afrom, first appending their texts to Ato; a null Ato just drops
// them.
void TvxPMTreesPropertyPolyForm::moveSelected(QListWidget* Afrom, QListWidget* Ato) {
    // selectedItems returns a separate list, so taking items out of Afrom does not disturb the
    // loop.
    for (QListWidgetItem* item : Afrom->selectedItems()) {
        if (Ato != nullptr)
            Ato->addItem(item->text());
        // takeItem releases the item from the widget, which leaves its deletion to this code.
        delete Afrom->takeItem(Afrom->row(item));
    }
}

void TvxPMTreesPropertyPolyForm::frmAction(QObject* Asender) {
    if (Asender == pv) {
        TParamViewEntry* file = pv->selected();
        std::string chosen;
        // An extended click on another row, or a cancelled file dialog, leaves the grid unchanged.
        if (file != nullptr && file->id == TREES_POLY_ROW_HEIGHTFILE &&
            openFileDialog(this, file->getDataExtendText(), HEIGHT_POINT_PATTERNS, chosen, true)) {
            file->setDataExtendText(chosen);
            pv->update();
        }
        return;
    }
    if (Asender == BmoveType) {
        // No target is needed: fillTypesLib clears the library list and puts the type back from
        // m_typeslib.
        moveSelected(LBtypes, nullptr);
        fillTypesLib();
    } else if (Asender == BmoveLibType) {
        moveSelected(LBtypeslib, LBtypes);
        fillTypesLib();
    } else if (Asender == Btable && m_trees != nullptr) {
        TvxPMTreesPropertyTableForm table(this);
        table.setTreesParameter(*m_trees);
        if (table.exec() == DIALOG_OK) {
            // Written to the source at once, without waiting for this dialog's OK; m_changed then
            // makes frmUpdate disable Cancel.
            table.makeTreesParameter(*m_trees);
            m_changed = true;
        }
        // The tables are read again whatever the answer was. Types already in LBtypes stay chosen
        // even if the tables no longer offer them.
        calcTypesLib();
        fillTypesLib();
    }
    // The refilled library list has no selection, so the move buttons must be judged anew.
    frmUpdate();
}

} // namespace vx
