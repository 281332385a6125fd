/*
 * Shows a modal dialog with a tree of resources and, on demand, a 3-D preview and a parameter
 * table beside it. Selection changes go to frmChanged, which sets the OK button, rebuilds the
 * preview scene and refills the table through two virtual methods of the derived form. That form
 * turns tree entries into resource ids with its tree helper. Bit 0 of m_state says whether the
 * view part is open; applyLayout turns it into widths, timer and button caption, and iniTags
 * stores it. Callers build the tree with setResource before they select or read an id.
 */
#include "ui/trees/UObjChoiceForm.h"

#include "core/UDBObject.h"
#include "core/UDBSort.h"
#include "core/UDataViewEntry.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "resources/UTextNumbers.h"
#include "scene/graph/UModeller.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglObject.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UButtonOwn.h"
#include "ui/UPages.h"
#include "ui/UPalette.h"
#include "ui/UUiServices.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/trees/UDataTreeView.h"
#include "ui/trees/UTreeViewOwn.h"
#include "ui/trees/UTreeViewOwnHelper.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace vx {

namespace {

constexpr int32_t commandSearch = 1;
constexpr int32_t modalOk = 1;
constexpr int32_t modalCancel = 2;
// Saving and loading use the same bits, folder name and expansion, so what one writes the other
// can match.
constexpr int32_t treeStateBits = tvhFolderName | tvhFolderExpanded;

// The function-local static is built on first use, so a factory can be registered from another
// file's static initialiser whatever the order.
TObjChoicePreviewFactory& previewFactory() {
    static TObjChoicePreviewFactory factory;
    return factory;
}

// The steady clock does not jump when the system time is changed. Its absolute value means
// nothing, so use it for differences only.
uint64_t tickCount() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// Returns the widget so that a caller can create, place and store it in one expression. With a
// layout that is not a box layout the widget is left unplaced.
template <class T>
T* placed(QLayout* Alayout, T* Awidget, int Astretch = 0) {
    if (auto* box = dynamic_cast<QBoxLayout*>(Alayout))
        box->addWidget(Awidget, Astretch);
    return Awidget;
}

} // namespace

// Dialogs ask the factory once, in their constructor, so a change reaches later dialogs only.
void setObjChoicePreviewFactory(TObjChoicePreviewFactory Afactory) {
    previewFactory() = std::move(Afactory);
}

TObjChoiceAbstractForm::TObjChoiceAbstractForm(QWidget* Aowner, bool AinitTreeStates, bool AallowMultiSelect)
    : TFormIni(Aowner), m_initTreeStates(AinitTreeStates), m_IL1(std::make_unique<TImageList>()),
      m_previewObjects(std::make_unique<ToglObjects>()),
      m_previewRoot(std::make_unique<ToglSceneNode>(m_previewObjects.get())) {
    setObjectName("ObjChoiceAbstractForm");
    m_inifile = application().userDataFolder + "dlgparam.xml";
    setWindowTitle(QString::fromStdString(getUiServices().getString("IDS_FObjChoice_C")));
    resize(TForm_::apGetDPIScaled(360), TForm_::apGetDPIScaled(480));

    auto* main = new QVBoxLayout(this);
    Pgroup = placed(main, new TEmptyPanel(this), 1);
    auto* bottom = new QHBoxLayout();
    main->addLayout(bottom);
    Bview = placed(bottom, new TButtonOwn(this));
    bottom->addStretch(1);
    BOK = placed(bottom, new TButtonOwn(this));
    BOK->caption = "IDS_FObjChoice_BOK";
    BOK->modalresult = modalOk;
    BOK->Default = true;
    BCancel = placed(bottom, new TButtonOwn(this));
    BCancel->caption = "IDS_FObjChoice_BCancel";
    BCancel->modalresult = modalCancel;
    BCancel->cancel = true;
    // OK and Cancel work through their modal results; frmAction acts on Bview and ignores the
    // other two as senders.
    for (TButtonOwn* button : {BOK, BCancel, Bview}) {
        button->setMinimumSize(TForm_::apGetDPIScaled(90), TForm_::apGetDPIScaled(26));
        button->OnClick = [this](QObject* Asender) { frmAction(Asender); };
    }

    auto* group = new QHBoxLayout(Pgroup);
    group->setContentsMargins(0, 0, 0, 0);
    STV = placed(group, new TSplitterC(Qt::Horizontal, Pgroup));
    PTV = new TEmptyPanel(STV);
    STV->addWidget(PTV);
    Pview = new TEmptyPanel(STV);
    STV->addWidget(Pview);
    // Neither side can be dragged down to nothing, so a tree width read back from the splitter
    // stays usable.
    STV->setChildrenCollapsible(false);

    auto* tree = new QVBoxLayout(PTV);
    tree->setContentsMargins(0, 0, 0, 0);
    // The panel paints nothing itself: a gap between the search bar and the tree would stay
    // unpainted.
    tree->setSpacing(0);
    buttonstree = placed(tree, new TButtonBarOwn(PTV));
    buttonstree->setFixedHeight(TForm_::apGetDPIScaled(26));
    loadSymbols(*m_IL1, 0, false);
    buttonstree->SetImages(m_IL1.get());
    buttonstree->buttons().add(std::make_unique<TButtonBarViewEntryButton>(
        commandSearch, 14, resourceText(TEXT_FIND_NEXT), "", "", 0, -1, 0));
    buttonstree->OnButtonclick = [this](QObject*, int32_t Acommand, TObject*) { frmButtonAction(Acommand); };
    SProjectSearch = new QLineEdit(buttonstree);
    SProjectSearch->setToolTip(QString::fromStdString(getUiServices().getString("IDS_FObjChoice_Search_H")));
    SProjectSearch->setFixedWidth(TForm_::apGetDPIScaled(160));
    setControlTag(SProjectSearch, 1);
    SProjectSearch->installEventFilter(this);
    TV = placed(tree, new TTreeViewOwn(PTV), 1);
    TV->AllowMultiselect = AallowMultiSelect;
    TV->OnDblClick = [this](QObject* Asender) { frmAction(Asender); };
    TV->OnChanged = [this](QObject*) { frmChanged(); };

    auto* view = new QHBoxLayout(Pview);
    view->setContentsMargins(0, 0, 0, 0);
    SDV = placed(view, new TSplitterC(Qt::Horizontal, Pview));
    m_previewHost = new QWidget(SDV);
    new QVBoxLayout(m_previewHost);
    m_previewHost->layout()->setContentsMargins(0, 0, 0, 0);
    SDV->addWidget(m_previewHost);
    DV = new TDataTreeView(SDV);
    SDV->addWidget(DV);
    Pview->setMinimumWidth(TForm_::apGetDPIScaled(200));

    anitimer = new QTimer(this);
    // A tick every 40 ms gives 25 per second. applyLayout starts the timer when the view part
    // opens and stops it when it closes.
    anitimer->setInterval(40);
    QObject::connect(anitimer, &QTimer::timeout, this, [this] { frmAnimation(); });

    // Both a missing factory and one that returns null leave m_preview null, which is why later
    // uses test it.
    if (previewFactory()) {
        m_preview = previewFactory()(m_previewHost);
        if (m_preview) {
            m_previewHost->layout()->addWidget(m_preview->widget());
            m_preview->setRoot(m_previewRoot.get());
            m_preview->initContext();
        }
    }
    setTranslation();
    setDark();
    // Defaults for when no stored state is read: view part closed, tree as wide as the inside of
    // the form.
    m_state = 0;
    m_tvwidth = width() - 2 * groupLeft();
    iniFormAction(INI_LOAD, INI_POSITION | INI_SIZE);
    // The form's size has just been restored, so the layout is applied without resizing it.
    applyLayout(false);
    DV->hide();
    // Nothing is selected yet, so this disables OK and returns before the virtual methods, which
    // are still pure while this constructor runs.
    frmChanged();
}

// Saving comes first, while the widgets can still be measured. The scene is emptied before the
// context ends. The root is then taken from the preview, because members are destroyed in reverse
// order: m_previewRoot goes before m_preview, which would otherwise be left with a dangling
// pointer.
TObjChoiceAbstractForm::~TObjChoiceAbstractForm() {
    iniFormAction(INI_SAVE, INI_POSITION | INI_SIZE);
    anitimer->stop();
    clearPreview();
    if (m_preview) {
        m_preview->doneContext();
        m_preview->setRoot(nullptr);
    }
}

// The nodes must go first: their contents hold uses of the registry's objects, and only objects
// without uses are deleted.
void TObjChoiceAbstractForm::clearPreview() {
    m_previewRoot->reset();
    m_previewObjects->deleteUnusedObjects();
}

// Distance from the form's left edge to the panel. Callers double it, taking the right side to be
// as wide as the left.
int32_t TObjChoiceAbstractForm::groupLeft() const {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    layout()->getContentsMargins(&left, &top, &right, &bottom);
    return left + contentsMargins().left();
}

std::string TObjChoiceAbstractForm::treeStateName() const {
    return parentWidget() ? parentWidget()->objectName().toStdString() : std::string();
}

// Expects m_tvwidth to hold the wanted tree width. With a left distance of 9, a tree of 300, a
// handle of 5 and a view of 200, the form becomes 18 + 300 + 5 + 200 = 523 wide when open and 318
// when closed.
void TObjChoiceAbstractForm::applyLayout(bool Aresize) {
    const int32_t left = groupLeft();
    if (!(m_state & 1)) {
        Pview->hide();
        if (Aresize)
            resize(2 * left + m_tvwidth, height());
        anitimer->stop();
        clearPreview();
        Bview->caption = resourceText(TEXT_SHOW_PREVIEW);
    } else {
        // A panel that has been hidden may report a width below its minimum, so the minimum is the
        // lower limit.
        const int32_t viewWidth = std::max(Pview->width(), Pview->minimumWidth());
        Pview->show();
        STV->setSizes({m_tvwidth, viewWidth});
        if (Aresize)
            resize(2 * left + m_tvwidth + STV->handleWidth() + viewWidth, height());
        // Restarts the animation clock, so the first tick does not count the time the view was
        // closed.
        m_otime = tickCount();
        anitimer->start();
        Bview->caption = resourceText(TEXT_HIDE_PREVIEW);
    }
    Bview->update();
}

void TObjChoiceAbstractForm::frmAction(QObject* Asender) {
    if (Asender == TV) {
        // A double click counts as OK only where OK is allowed, so one on a folder does not close
        // the dialog.
        if (BOK->isEnabled())
            BOK->event();
    } else if (Asender == Bview) {
        // The tree's width is measured before the layout changes, so the tree keeps it whichever
        // way the view is toggled.
        if (m_state & 1) {
            m_tvwidth = PTV->width();
            m_state &= ~1;
        } else {
            m_tvwidth = PTV->width();
            m_state |= 1;
        }
        applyLayout(true);
        // Closing emptied the scene, and selections made while closed built none, so opening must
        // build the preview for the current entry.
        frmChanged();
    }
}

// Returning true consumes the key, so Return in the search field starts a search and does not
// travel on to the default OK button.
bool TObjChoiceAbstractForm::eventFilter(QObject* Awatched, QEvent* Aevent) {
    if (Awatched == SProjectSearch && Aevent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(Aevent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            frmButtonAction(commandSearch);
            return true;
        }
    }
    return TFormIni::eventFilter(Awatched, Aevent);
}

void TObjChoiceAbstractForm::frmButtonAction(int32_t Acommand) {
    if (Acommand != commandSearch)
        return;
    const std::string text = SProjectSearch->text().toStdString();
    if (text.empty())
        return;
    // The search continues from the selected entry, so repeating it walks through the matches.
    // Without a match the selection stays as it is.
    if (TTreeViewEntry* hit = TV->root()->search(text, TV->selected())) {
        TV->resetSelected(hit, false, true, false);
        TV->showSelected(false);
    }
}

void TObjChoiceAbstractForm::frmChanged() {
    TTreeViewEntry* entry = TV->selected();
    // Folders have typ 0 and resources a typ above 0, so OK needs a resource.
    BOK->setEnabled(entry && entry->typ > 0);
    if (!entry || !(m_state & 1))
        return;
    if (m_preview) {
        clearPreview();
        // The camera frames the new node alone, since the axes with their grid may be far larger.
        // For a folder, or an entry that gives no node, it frames the root and thus the axes. The
        // raw pointer stays valid after the move because the root then owns the node.
        const ToglSceneNodeInterface* shown = m_previewRoot.get();
        if (entry->typ != 0)
            if (std::unique_ptr<ToglSceneNode> node = createPreviewNode(entry)) {
                node->setId(objChoicePreviewNodeId);
                shown = node.get();
                m_previewRoot->addChild(std::move(node));
            }
        std::unique_ptr<ToglObject> axes;
        TModeller::ks(axes, true);
        // clearPreview removed the previous axes together with the rest, so they are added anew
        // for every entry.
        m_previewRoot->getNode()->addObjectStaticIdent(std::move(axes));
        // The bounds must be brought up to date before the sphere is read.
        m_previewRoot->validateBound();
        const TBoundingSphere& sphere = *shown->getBoundSphere();
        // The distance is twice the radius, kept within 5 and 7500: a radius of 1 gives 2, raised
        // to 5; 100 gives 200; 5000 gives 10000, cut to 7500.
        if (m_preview->hasOrbitCamera())
            m_preview->setOrbit(sphere.center, std::clamp(2.0 * sphere.radius, 5.0, 7500.0));
    }
    // The old rows must go first, since fillDataView adds to the root and may judge by its
    // children whether there is a table.
    DV->reset();
    const bool table = fillDataView(entry, DV->root());
    DV->setVisible(table);
    DV->update();
    if (m_preview)
        m_preview->repaint();
}

// Advances by the time really passed and not by the nominal 40 ms: a tick that comes after 100 ms
// moves the animation by 100. The same reading becomes the next starting point, so no time is lost
// between ticks.
void TObjChoiceAbstractForm::frmAnimation() {
    const uint64_t now = tickCount();
    m_previewRoot->fullyUpdateAnimation(static_cast<uint32_t>(now - m_otime));
    if (m_preview)
        m_preview->repaint();
    m_otime = now;
}

void TObjChoiceAbstractForm::iniTags(TXMLTag& Axmltag, int32_t Amode, int32_t Aflags) {
    TFormIni::iniTags(Axmltag, Amode, Aflags);
    if (Amode == INI_SAVE) {
        Axmltag.setParamInt("state", m_state);
        // With the view closed the tree fills the form, so its width follows from the form's and
        // is not stored.
        if (m_state & 1)
            Axmltag.setParamInt("tvwidth", PTV->width());
        Axmltag.setParamInt("dvwidth", DV->width());
        if (m_initTreeStates) {
            TTreeViewOwnHelper helper(treeStateBits, true);
            helper.save(*TV, &Axmltag, treeStateName());
        }
    } else {
        // The tree is still empty when the constructor loads this, so folder states are not read
        // here but in setResource.
        m_state = Axmltag.getParamInt("state", 0);
        m_tvwidth = (m_state & 1) ? Axmltag.getParamInt("tvwidth", PTV->width()) : width() - 2 * groupLeft();
        const int32_t dvwidth = Axmltag.getParamInt("dvwidth", DV->width());
        // The preview gets what the table leaves: 500 wide with a stored 150 gives 350 and 150. A
        // stored width above the present one would go negative, hence the lower limit of 0.
        SDV->setSizes({std::max(SDV->width() - dvwidth, 0), dvwidth});
        // Saving reads DV->width(), so the widget itself takes the restored width too.
        DV->resize(dvwidth, DV->height());
    }
}

// --- the form over the resource files -----------------------------------------------------

TObjChoiceForm::TObjChoiceForm(QWidget* Aowner, bool AinitTreeStates, bool AallowMultiSelect, bool Acomplete,
                               TResourceManager* Amanager)
    : TObjChoiceAbstractForm(Aowner, AinitTreeStates, AallowMultiSelect),
      m_tvrhelper(std::make_unique<TTreeViewResource>(TV, Acomplete, Amanager)) {}

// The tree helper is destroyed before the base destructor saves the tree state, so saving has to
// manage with TV alone.
TObjChoiceForm::~TObjChoiceForm() = default;

void TObjChoiceForm::setResource(const TDBSortInt* Atags, const TDBSortInt* Atypes) {
    m_tvrhelper->createTree(Atags, Atypes);
    // The states are matched to folders by name, so the tree must exist first.
    if (m_initTreeStates) {
        TXMLFile xml;
        if (iniOpenFile(xml, false) && xml.getRoot())
            if (TXMLTag* form = iniGetFormTag(*xml.getRoot(), iniGetFormName(), false)) {
                TTreeViewOwnHelper helper(treeStateBits, true);
                helper.loadParameter(*TV, form, treeStateName(), tvhEntryName);
            }
    }
    // The tree has new entries, so OK and the preview are brought in line with whatever is
    // selected now.
    frmChanged();
}

// Needs the tree from setResource. An id that is not in the tree clears the selection.
void TObjChoiceForm::setSelection(const TResourceId& Aresid) {
    m_tvrhelper->select(Aresid);
}

TResourceId TObjChoiceForm::getResourceId() const {
    return m_tvrhelper->getResourceIdRId(TV->selected());
}

std::string TObjChoiceForm::getResourceIds() const {
    std::string ids;
    TTreeViewEntrySelectionIterator it(TV->root());
    for (bool ok = it.setFirst(); ok; ok = it.getNext()) {
        const TResourceId id = m_tvrhelper->getResourceIdRId(it.current());
        // Folders have no id and are skipped, and the separator is put before every id but the
        // first, so no empty parts arise.
        if (id.empty())
            continue;
        if (!ids.empty())
            ids += '|';
        ids += id;
    }
    return ids;
}

// Null stands for an entry without an id, a missing manager, a failed load or a type that has no
// preview; frmChanged then shows the axes alone.
std::unique_ptr<ToglSceneNode> TObjChoiceForm::createPreviewNode(TTreeViewEntry* Aentry) {
    const TResourceId rid = m_tvrhelper->getResourceIdRId(Aentry);
    if (rid.empty() || !m_tvrhelper->manager())
        return nullptr;
    auto node = std::make_unique<ToglSceneNode>(previewObjects());
    switch (m_tvrhelper->manager()->getTyp(rid)) {
    case RES_TYPE_OBJECT: {
        // The object belongs to the registry and the node only holds a use of it, which
        // clearPreview later releases.
        ToglObject* object = previewObjects()->loadItemFromResource(rid);
        if (!object || !node->getNode()->addStaticIdent(object))
            return nullptr;
        return node;
    }
    case RES_TYPE_OBJECTNODE:
        return node->getNode()->loadFromResource(rid, nullptr) ? std::move(node) : nullptr;
    case RES_TYPE_SCENENODE:
        return node->loadFromResource(rid, nullptr) ? std::move(node) : nullptr;
    case RES_TYPE_OBJECTGROUP: {
        // The document owns the tags, so it has to live until addGroup has read them.
        const std::unique_ptr<TResourceXML> document = m_tvrhelper->manager()->getObjectGroup(rid);
        TXMLTag* root = document ? document->getRoot() : nullptr;
        if (!root)
            return nullptr;
        // A group that places nothing leaves the node empty.
        node->getNode()->addGroup(*root, false);
        return node;
    }
    default:
        return nullptr;
    }
}

// Aroot must arrive empty, because the result is read from its children.
bool TObjChoiceForm::fillDataView(TTreeViewEntry* Aentry, TDataViewEntry* Aroot) {
    const TResourceId rid = m_tvrhelper->getResourceIdRId(Aentry);
    if (rid.empty() || !m_tvrhelper->manager())
        return false;
    const std::unique_ptr<TDBObjectBase> sets = m_tvrhelper->manager()->getObjectParameters(rid);
    if (!sets)
        return false;
    // The list decides which of its sets are shown.
    if (const auto* generator = dynamic_cast<const TDataViewEntryGeneratorInterface*>(sets.get()))
        generator->generateDataViewEntry(*Aroot);
    // A list may exist and still show none of its sets, so the rows made decide, not the list.
    return Aroot->hasChildren();
}

bool chooseObjectResource(QWidget* Aowner, std::initializer_list<int32_t> Atags,
                          std::initializer_list<int32_t> Atypes, TResourceId& Aresid, bool Acomplete,
                          TResourceManager* Amanager) {
    TObjChoiceForm form(Aowner, true, false, Acomplete, Amanager);
    const std::unique_ptr<TDBSortInt> tags = TResource::makeTags(Atags);
    const std::unique_ptr<TDBSortInt> types = TResource::makeTypes(Atypes);
    // The filters stay owned by this function and outlive the dialog's run. The tree must be built
    // before the given id can be selected in it.
    form.setResource(tags.get(), types.get());
    form.setSelection(Aresid);
    if (form.exec() != modalOk)
        return false;
    // OK is enabled only on resource entries, and Aresid is written on this path alone.
    Aresid = form.getResourceId();
    return true;
}

bool chooseObjectResourceOfTypes(QWidget* Aowner, std::initializer_list<int32_t> Atags, TResourceId& Aresid,
                                 bool Acomplete, TResourceManager* Amanager) {
    return chooseObjectResource(Aowner, Atags, {RES_TYPE_OBJECT, RES_TYPE_OBJECTNODE, RES_TYPE_SCENENODE},
                                Aresid, Acomplete, Amanager);
}

} // namespace vx
