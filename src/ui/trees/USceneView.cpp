/*
 * Connects a window, its tree widget TV and the tree object built on it. The constructor lays out
 * the controls and loads the window's position and size; setScene then fills TV, and can do so
 * again for another scene. A click on a check box runs from TV through OnCheckClick to the current
 * m_tree. The destructor saves position and size before it tells the opener through
 * OnFormDestroyed.
 */
#include "ui/trees/USceneView.h"

#include "resources/UApplication.h"
#include "ui/UButtonOwn.h"
#include "ui/trees/UTreeViewOwn.h"
#include "ui/trees/UTreeViewScene.h"

#include <QBoxLayout>

namespace vx {

namespace {

constexpr int32_t modalCancel = 2;

} // namespace

TSceneView::TSceneView(QWidget* Aowner) : TFormIni(Aowner) {
    setObjectName("sceneView");
    setWindowTitle("Scene dispatcher");
    BorderIcons = biSystemMenu;
    const QMargins frame = contentsMargins();
    setGeometry(TForm_::apGetDPIScaled(65), TForm_::apGetDPIScaled(77),
                TForm_::apGetDPIScaled(329) + frame.left() + frame.right(),
                TForm_::apGetDPIScaled(419) + frame.top() + frame.bottom());

    // The tree takes every change of the window's size; the button keeps to the lower
    // right corner.
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(TForm_::apGetDPIScaled(8), TForm_::apGetDPIScaled(8), TForm_::apGetDPIScaled(7),
                             TForm_::apGetDPIScaled(10));
    main->setSpacing(TForm_::apGetDPIScaled(7));
    TV = new TTreeViewOwn(this);
    TV->Setdark(true);
    main->addWidget(TV, 1);
    auto* bottom = new QHBoxLayout();
    main->addLayout(bottom);
    bottom->addStretch(1);
    BClose = new TButtonOwn(this);
    BClose->caption = "Schließen";
    BClose->Default = true;
    BClose->modalresult = modalCancel;
    BClose->setFixedSize(TForm_::apGetDPIScaled(80), TForm_::apGetDPIScaled(25));
    BClose->OnClick = [this](QObject* Asender) { frmButtons(Asender); };
    bottom->addWidget(BClose);

    // Check box 0 mirrors the node's visibility.
    TV->Checker = 1;
    TV->initSymbols(0);
    TV->OnCheckClick = [this](QObject*, TTreeViewEntry* Aentry, int32_t Achecker) {
        // Box numbers become bit flags here: box 0 gives 1 << 0 = 1, box 2 would give 4. Before
        // the first setScene there is no m_tree, so clicks do nothing.
        if (m_tree && (1 << Achecker) == m_tree->getVisibleFlag())
            m_tree->checkAndUpdate(Aentry);
    };

    setDark();
    m_inifile = application().userDataFolder + "dlgparam.xml";
    iniFormAction(INI_LOAD, INI_POSITION | INI_SIZE);
}

TSceneView::~TSceneView() {
    iniFormAction(INI_SAVE, INI_POSITION | INI_SIZE);
    if (OnFormDestroyed)
        OnFormDestroyed();
}

void TSceneView::frmButtons(QObject* Asender) {
    if (Asender == BClose)
        close();
}

void TSceneView::setScene(ToglSceneNodeInterface* Ascene) {
    // The old tree is destroyed before the new one is built, so two trees are not attached to TV
    // at once.
    m_tree.reset();
    m_scene = Ascene;
    m_tree = std::make_unique<TTreeViewSceneComplete>(TV, Ascene);
    m_tree->createTree();
}

} // namespace vx
