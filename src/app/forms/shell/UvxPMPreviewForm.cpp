/*
 * Shows generated project content in a modal 3-D window with an orbit camera. The constructor
 * builds the bars, viewport and scene and makes an engine if there is none yet; the set methods
 * then generate content into scene nodes found by fixed ids, and ShowModal aims the camera at it
 * and runs the dialog. Content has to be set before ShowModal, because the bounds the camera is
 * aimed by are validated there. The destructor undoes the set-up in a fixed order. The form keeps
 * a plain pointer to the project, which may be null but must otherwise outlive it.
 */
#include "app/forms/shell/UvxPMPreviewForm.h"

#include "app/forms/map/UvxPMPainterControl.h"
#include "app/forms/shell/UvxProjectMakerForm.h"
#include "buildings_trees/buildings/UvxPMBuildingInterface.h"
#include "buildings_trees/buildings/UvxPMBuildingsBuildings.h"
#include "buildings_trees/buildings/UvxPMBuildingsGenerate.h"
#include "buildings_trees/buildings/UvxPMBuildingsGroup.h"
#include "buildings_trees/forms/UvxPMBuildingsPreviewHook.h"
#include "buildings_trees/trees/UvxPMTreesGenerate.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "buildings_trees/trees/UvxPMTreesInterface.h"
#include "core/UTrustee.h"
#include "environments/objects/UvxPMEnvironmentObjectGenerator.h"
#include "environments/tree/UvxPMEnvironment.h"
#include "environments/tree/UvxPMEnvironmentInterface.h"
#include "project/UvxPMProjectInterface.h"
#include "project/UvxPMProjectResourceManager.h"
#include "render/UoglCameraFactory.h"
#include "render/UoglEngineChoice.h"
#include "render/UoglOrbitCamera.h"
#include "render/UoglScene.h"
#include "render/forms/UoglVPControl.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "scene/graph/UModeller.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglMetadataSourceManager.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglEngineInterface.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/types/UoglSetup.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UPalette.h"
#include "ui/UStatusBarViewOwn.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace vx {

namespace {

// The form keeps where it stood and how large it was.
constexpr int32_t STATE_FLAGS = INI_POSITION | INI_SIZE;
// All five height buttons show the same symbol and differ only in their hints. They share one
// group, while the line button has its own.
constexpr int32_t SYMBOL_LINES = 48;
constexpr int32_t SYMBOL_HEIGHT = 43;
constexpr int32_t GROUP_LINES = 1;
constexpr int32_t GROUP_HEIGHT = 2;

// The hourglass while a set operation works.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    // Qt stacks override cursors, so each instance must restore exactly once; a copy would restore
    // a second time.
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

} // namespace

TvxPMPreviewForm::TvxPMPreviewForm(QWidget* Aowner, TvxPMProjectInterface* Aproject)
    : TFormIni(Aowner), m_project(Aproject), m_IL1(std::make_unique<TImageList>()),
      m_scene(std::make_unique<ToglScene>()) {
    setObjectName("vxPMPreviewForm");
    m_inifile = application().userDataFolder + "dlgparam.xml";
    setWindowTitle("IDS_FvxPMPV_C");
    BorderIcons = biSystemMenu;
    // The designed place and size, which hold until stored values or placeBeside change them.
    move(PREVIEW_DESIGNED_POSITION);
    resize(apGetDPIScaled(577), apGetDPIScaled(347));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buttons = new TButtonBarOwn(this);
    buttons->setObjectName("buttons");
    buttons->setFixedHeight(apGetDPIScaled(30));
    PView = new TEmptyPanel(this);
    PView->setObjectName("PView");
    statbar = new TStatusBarViewOwn(this);
    statbar->setObjectName("statbar");
    statbar->setFixedHeight(apGetDPIScaled(24));
    layout->addWidget(buttons);
    // The stretch of 1 gives the view all the height that the two fixed bars leave.
    layout->addWidget(PView, 1);
    layout->addWidget(statbar);
    setTranslation();

    loadSymbols(*m_IL1, 0, false);
    buttons->SetImages(m_IL1.get());
    TButtonBarViewEntries& entries = buttons->buttons();
    entries.add(std::make_unique<TButtonBarViewEntryButton>(
        CMD_LINES, SYMBOL_LINES, resourceText(TEXT_PREVIEW_HINT_LINES), "", "", 0, GROUP_LINES, 0));
    entries.add();
    // The hint ids must run in the same unbroken order as the commands: CMD_HEIGHT1 + 2 takes
    // TEXT_PREVIEW_HINT_HEIGHT1 + 2.
    for (int32_t command = CMD_HEIGHT1; command <= CMD_HEIGHT5; ++command)
        entries.add(std::make_unique<TButtonBarViewEntryButton>(
            command, SYMBOL_HEIGHT, resourceText(TEXT_PREVIEW_HINT_HEIGHT1 + command - CMD_HEIGHT1), "", "",
            0, GROUP_HEIGHT, 0));
    // Matches the height factor of 1.0 that frmButtonsAction sets for this button. The handler is
    // attached only afterwards, so this first state cannot run it.
    buttons->trySetDown(CMD_HEIGHT1, true);
    buttons->OnButtonclick = [this](QObject*, int32_t Acommand, TObject*) { frmButtonsAction(Acommand); };
    statbar->add(std::make_unique<TStatusBarViewEntry>(0, resourceText(TEXT_PREVIEW_STATUS_HEAD), -1, -1, 0));

    // The main window leaves the engine to the first 3-D view; one the program already has
    // is used as it is.
    if (getOglEngine() == nullptr)
        createOglEngine();
    m_panel = new ToglVPControlSingleCam(PView, ToglCameraFactory::createOrbitCamera());
    m_panel->setObjectName("panel");
    m_panel->setScene(m_scene.get());
    m_panel->setPicker();
    auto* view = new QVBoxLayout(PView);
    view->setContentsMargins(0, 0, 0, 0);
    view->addWidget(m_panel);
    // The viewport has no double-click event of its own.
    m_panel->installEventFilter(this);
    m_panel->onPicked = [this](QObject*) { frmPicked(); };
    // Paired with freeContext in the destructor.
    m_panel->initContext();
    setDark();
    statbar->Setdark(true);

    // The axes hang on the root's own node, not on a content node, so getFocusNode never picks
    // them as the thing to look at.
    std::unique_ptr<ToglObject> axes;
    TModeller::ks(axes, true);
    if (auto* root = dynamic_cast<ToglSceneNode*>(m_scene->scene()))
        root->getNode()->addObjectStaticIdent(std::move(axes));

    // The stored geometry is loaded first, as the argument, and its result tells placeBeside
    // whether there is a place of the user's to respect.
    placeBeside(Aowner, iniFormAction(INI_LOAD, STATE_FLAGS));
    if (TResourceWriterManager* output = projectOutput()) {
        // Paired with deinitResources in the destructor, likewise under the project's read lock.
        TReadGuard guard(*m_project);
        output->initResources();
    }
}

TvxPMPreviewForm::~TvxPMPreviewForm() {
    iniFormAction(INI_SAVE, STATE_FLAGS);
    // Scene and viewport are reset while the context still exists; freeContext ends it.
    m_scene->reset();
    m_panel->reset();
    m_panel->freeContext();
    // The viewport's pickers look into the scene: the viewport goes first.
    delete m_panel;
    // Qt takes a deleted child out of its parent's list, so PView will not delete the viewport
    // again.
    m_panel = nullptr;
    m_scene.reset();
    // Comes after the scene is gone, so that sources held only by it can count as unused.
    if (ToglMetadataSourceManager* sources = metadataSourceManager())
        sources->deleteUnused();
    if (TResourceWriterManager* output = projectOutput()) {
        TReadGuard guard(*m_project);
        output->deinitResources();
    }
}

TResourceWriterManager* TvxPMPreviewForm::projectOutput() const {
    // Null without a project; the constructor and the destructor then skip the resource set-up and
    // its undoing.
    return m_project ? &m_project->getResman().getWriter() : nullptr;
}

void TvxPMPreviewForm::placeBeside(QWidget* Aowner, bool Astored) {
    QWidget* window = Aowner ? Aowner->window() : nullptr;
    // Without a visible owner on a screen there is nothing to stand beside, and the stored or
    // designed place remains.
    if (window == nullptr || !window->isVisible() || window->screen() == nullptr)
        return;
    const QRect owner = window->frameGeometry();
    // The point to keep in view is the centre of the map when the owner is the main window,
    // otherwise the centre of the owner's frame.
    QPoint keep = owner.center();
    if (auto* main = dynamic_cast<TvxProjectMakerForm*>(window); main && main->painter())
        keep = main->painter()->mapToGlobal(main->painter()->rect().center());
    // The window manager frames this window as it frames its owner.
    const QSize frame = size() + owner.size() - window->size();
    // A place the user chose is kept unless it hides what the user watches.
    if (Astored && !QRect(pos(), frame).contains(keep))
        return;
    // The size handed over includes the frame. If the owner's frame adds 16 by 39 pixels to its
    // window, a preview of 577 by 347 is placed as 593 by 386.
    move(previewPlace(window->screen()->availableGeometry(), owner, keep, frame));
}

ToglOrbitCamera* TvxPMPreviewForm::camera() const {
    // Null when the viewport's camera is not an orbit camera, so callers have to test the result.
    return dynamic_cast<ToglOrbitCamera*>(m_panel->getCamera());
}

ToglSceneNode& TvxPMPreviewForm::getContentNode(const TGUID& Aid, const std::string& Aname) {
    // A node is made on first use and found again by its id afterwards, so repeated set calls work
    // on the same node.
    ToglSceneNodeInterface* root = m_scene->scene();
    if (auto* found = dynamic_cast<ToglSceneNode*>(root->getChildId(Aid, true)))
        return *found;
    auto node = std::make_unique<ToglSceneNode>(m_scene->objects(), Aname, 0);
    node->setId(Aid);
    // Taken before the move empties the pointer; from addChild on the root owns the node, and the
    // reference stays good as long as the root keeps it.
    ToglSceneNode& made = *node;
    root->addChild(std::move(node));
    return made;
}

ToglSceneNodeInterface* TvxPMPreviewForm::getFocusNode() const {
    ToglSceneNodeInterface* root = m_scene->scene();
    // The order is a ranking: with several nodes present the model wins, then trees, buildings and
    // environments. A node counts as soon as a set method has made it, whether or not it received
    // data.
    for (const TGUID& id :
         {PREVIEW_MODEL_ID, PREVIEW_TREES_ID, PREVIEW_BUILDINGS_ID, PREVIEW_ENVIRONMENTS_ID})
        if (ToglSceneNodeInterface* node = root->getChildId(id, true))
            return node;
    return nullptr;
}

void TvxPMPreviewForm::setModel() {
    TWaitCursor wait;
    ToglSceneNode& node = getContentNode(PREVIEW_MODEL_ID, "Model");
    if (!m_project)
        return;
    TResourceId id;
    {
        // The lock covers only the composing of the id; the loading below runs without it.
        TReadGuard guard(*m_project);
        id = "ONDGM_" + m_project->getResman().getComposedRID();
    }
    node.getNode()->loadFromResource(id, nullptr);
}

void TvxPMPreviewForm::setTreesGroup(TvxPMTreesGroup* Atreesgroup) {
    TWaitCursor wait;
    TvxPMTreesGenerateNode generator(Atreesgroup ? Atreesgroup->getProject() : nullptr);
    // The node is made even for a null group, which then just generates nothing.
    ToglSceneNode& node = getContentNode(PREVIEW_TREES_ID, "Trees");
    if (Atreesgroup)
        generator.generate(*Atreesgroup, *node.getNode());
    // Comes last so that it covers what has just been generated.
    node.getNode()->expandInstances();
}

void TvxPMPreviewForm::setTrees(TvxPMTreesAbstract* Atrees) {
    TWaitCursor wait;
    // Takes the same steps as setTreesGroup and fills the same node, so the two share one place in
    // the scene.
    TvxPMTreesGenerateNode generator(Atrees ? Atrees->getProject() : nullptr);
    ToglSceneNode& node = getContentNode(PREVIEW_TREES_ID, "Trees");
    if (Atrees)
        generator.generate(*Atrees, *node.getNode());
    node.getNode()->expandInstances();
}

// The common frame for groups and lists of buildings: the caller's function generates under its
// own lock, and the result is hung into the scene here. The function is called for null input too
// and must cope with that by returning null.
void TvxPMPreviewForm::addBuildingsNode(
    TvxPMBuildingInterface* Abuildings,
    const std::function<std::unique_ptr<ToglSceneNodeInterface>(TvxPMBuildingsGenerate&)>& Agenerate) {
    TWaitCursor wait;
    TvxPMBuildingsGenerate generator(Abuildings ? Abuildings->getProject() : nullptr, m_scene->objects());
    ToglSceneNode& node = getContentNode(PREVIEW_BUILDINGS_ID, "Buildings");
    std::unique_ptr<ToglSceneNodeInterface> made = Agenerate(generator);
    // A result without data is dropped here instead of becoming an empty child.
    if (made && made->hasData())
        node.addChild(std::move(made));
}

void TvxPMPreviewForm::setBuildingsGroup(TvxPMBuildingsGroup* Abuildingsgroup) {
    addBuildingsNode(Abuildingsgroup, [Abuildingsgroup](TvxPMBuildingsGenerate& Agenerator) {
        std::unique_ptr<ToglSceneNodeInterface> made;
        if (Abuildingsgroup) {
            // The lock ends with this block, so the scene is changed only after the group has been
            // released.
            TReadGuard guard(*Abuildingsgroup);
            made = Abuildingsgroup->generate(Agenerator);
        }
        return made;
    });
}

void TvxPMPreviewForm::setBuildings(TvxPMBuildingsBuildings* Abuildings) {
    addBuildingsNode(Abuildings, [Abuildings](TvxPMBuildingsGenerate& Agenerator) {
        std::unique_ptr<ToglSceneNodeInterface> made;
        if (Abuildings) {
            // The list itself is locked here, in the way setBuildingsGroup locks its group.
            TReadGuard guard(*Abuildings);
            made = Abuildings->generate(Agenerator);
        }
        return made;
    });
}

void TvxPMPreviewForm::setBuilding(TvxPMBuildingAbstract* Abuilding) {
    TWaitCursor wait;
    TvxPMBuildingsGenerate generator(Abuilding ? Abuilding->getProject() : nullptr, m_scene->objects());
    ToglSceneNode& node = getContentNode(PREVIEW_BUILDINGS_ID, "Buildings");
    if (!Abuilding)
        return;
    // The list before the building, as every reader of both takes them.
    TvxPMBuildingInterface* list = Abuilding->getOwner();
    // Locked by hand because a building may have no owner. The doneRead below must match it, so no
    // return may come between the two.
    if (list)
        list->getRead();
    {
        // The inner block releases the building before the list, the reverse of the order in which
        // they were locked.
        TReadGuard guard(*Abuilding);
        std::unique_ptr<ToglContentInterface> content = Abuilding->generate(generator);
        if (content)
            node.getNode()->contents()->addContentCheck(content);
    }
    if (list)
        list->doneRead();
}

void TvxPMPreviewForm::setEnvironment(TvxPMEnvironmentInterface* Aenvironment) {
    TWaitCursor wait;
    TvxPMEnvironmentObjectGenerator generator(Aenvironment ? Aenvironment->getProject() : nullptr,
                                              m_scene->objects());
    ToglSceneNode& node = getContentNode(PREVIEW_ENVIRONMENTS_ID, "Environments");
    std::unique_ptr<ToglSceneNodeInterface> made;
    // The kind is found by casting, a single environment first and then a group. Null or any other
    // kind fails both casts and adds nothing.
    if (auto* single = dynamic_cast<TvxPMEnvironmentAbstract*>(Aenvironment))
        made = single->generate(generator);
    else if (auto* group = dynamic_cast<TvxPMEnvironmentGroupAbstract*>(Aenvironment))
        made = group->generate(generator);
    if (made)
        node.addChild(std::move(made));
}

int32_t TvxPMPreviewForm::ShowModal() {
    // frmPanic reads the bounding sphere, so the bounds have to be brought up to date before it.
    m_scene->scene()->validateBound();
    frmPanic();
    return exec();
}

void TvxPMPreviewForm::frmButtonsAction(int32_t Acommand) {
    if (Acommand == CMD_LINES) {
        // The draw mode follows the button's present state, which has already changed by the time
        // its click arrives here.
        m_panel->getSetup()->m_drawmode =
            buttons->tryIsDown(CMD_LINES) ? ToglSetup::DRAW_FILLED_EDGES : ToglSetup::DRAW_FILLED;
    } else if (Acommand >= CMD_HEIGHT1 && Acommand <= CMD_HEIGHT5) {
        // The commands must be consecutive: CMD_HEIGHT1 gives a factor of 1.0 and CMD_HEIGHT1 + 4
        // gives 5.0.
        if (ToglOrbitCamera* orbit = camera())
            orbit->setMulz(Acommand - CMD_HEIGHT1 + 1.0);
    } else {
        // An unknown command returns before the repaint below.
        return;
    }
    m_panel->update();
}

void TvxPMPreviewForm::frmPanic() {
    // Resets the view to the content; without a content node the whole scene, axes included, is
    // framed instead.
    ToglSceneNodeInterface* node = getFocusNode();
    if (!node)
        node = m_scene->scene();
    if (ToglOrbitCamera* orbit = camera()) {
        const TBoundingSphere& sphere = *node->getBoundSphere();
        orbit->setPosition(sphere.center);
        // The distance grows with the content: a sphere of radius 50 is viewed from 100 away.
        orbit->setDistance(2 * sphere.radius);
    }
    m_panel->update();
}

void TvxPMPreviewForm::frmPicked() {
    // Nothing of a pick is shown: the status entry only loses its old text.
    if (TStatusBarViewEntry* entry = statbar->getEntry(0))
        entry->setText("");
    statbar->repaint();
}

bool TvxPMPreviewForm::eventFilter(QObject* Awatched, QEvent* Aevent) {
    // A double click resets the view but is not swallowed; it goes on to the base class like any
    // other event.
    if (Awatched == m_panel && Aevent->type() == QEvent::MouseButtonDblClick)
        frmPanic();
    return TFormIni::eventFilter(Awatched, Aevent);
}

// Tries the free strip beside the owner first, then the corners of the work area, and last the
// designed position. Asize is the size with the frame.
QPoint previewPlace(const QRect& Awork, const QRect& Aowner, QPoint Akeep, QSize Asize) {
    // QRect's right() is the last column inside. In a work area of columns 0 to 1919, an owner on
    // columns 100 to 1299 leaves 620 to its right and 100 to its left, so a frame 593 wide goes to
    // column 1300.
    const int32_t rightRoom = Awork.right() - Aowner.right();
    const int32_t leftRoom = Aowner.left() - Awork.left();
    if (std::max(rightRoom, leftRoom) >= Asize.width()) {
        // Level with the owner, but moved up if it would reach below the work area: with rows 0 to
        // 1039 and a height of 386 the lowest top is 654. The max keeps the upper limit from
        // falling below the lower one, which std::clamp does not allow, when the frame is taller
        // than the work area.
        const int32_t top =
            std::clamp(Aowner.top(), Awork.top(), std::max(Awork.top(), Awork.bottom() + 1 - Asize.height()));
        // Equal room on both sides goes to the right.
        return rightRoom >= leftRoom ? QPoint(Aowner.right() + 1, top)
                                     : QPoint(Aowner.left() - Asize.width(), top);
    }
    // The 1 makes up for the inclusive right(): with a last column of 1919 and a width of 593 the
    // left edge is 1327, and the frame ends exactly on 1919.
    const int32_t left = Awork.left(), right = Awork.right() + 1 - Asize.width();
    const int32_t top = Awork.top(), bottom = Awork.bottom() + 1 - Asize.height();
    std::array<QRect, 4> corners{QRect(QPoint(left, top), Asize), QRect(QPoint(right, top), Asize),
                                 QRect(QPoint(left, bottom), Asize), QRect(QPoint(right, bottom), Asize)};
    // The square is enough for comparing; 64 bits keep it from overflowing for far-apart points.
    const auto distance = [Akeep](const QRect& Arect) {
        const QPoint d = Arect.center() - Akeep;
        return int64_t{d.x()} * d.x() + int64_t{d.y()} * d.y();
    };
    // Farthest first, so the first corner that passes below is the one that stays clearest of the
    // point to keep visible.
    std::sort(corners.begin(), corners.end(),
              [&](const QRect& Aa, const QRect& Ab) { return distance(Aa) > distance(Ab); });
    // A frame larger than the work area fails contains() at all four corners and ends at the
    // designed position.
    for (const QRect& corner : corners)
        if (Awork.contains(corner) && !corner.contains(Akeep))
            return corner.topLeft();
    return PREVIEW_DESIGNED_POSITION;
}

void registerBuildingsPreview() {
    // The hook lets building forms open the preview without knowing this class. The form lives on
    // the stack, so it is gone, and its resources given back, when the modal run ends.
    setBuildingsPreviewHook([](QWidget* Aowner, TvxPMBuildingInterface* Abuildings) {
        TvxPMPreviewForm form(Aowner, Abuildings ? Abuildings->getProject() : nullptr);
        // The casts pick the set method for the kind passed in. Null or another kind sets nothing,
        // and the window opens with just the axes.
        if (auto* group = dynamic_cast<TvxPMBuildingsGroup*>(Abuildings))
            form.setBuildingsGroup(group);
        else if (auto* list = dynamic_cast<TvxPMBuildingsBuildings*>(Abuildings))
            form.setBuildings(list);
        else if (auto* building = dynamic_cast<TvxPMBuildingAbstract*>(Abuildings))
            form.setBuilding(building);
        form.ShowModal();
    });
}

} // namespace vx
