#pragma once

// The scene dispatcher: a non-modal window listing the nodes of the scene a 3-D view shows,
// where each node is switched on and off by its check box.

#include "ui/UFormIni.h"

#include <functional>
#include <memory>

namespace vx {

class TButtonOwn;
class TTreeViewOwn;
class TTreeViewSceneComplete;
class ToglSceneNodeInterface;

class TSceneView : public TFormIni {
public:
    explicit TSceneView(QWidget* Aowner);
    ~TSceneView() override;

    TButtonOwn* BClose = nullptr;
    TTreeViewOwn* TV = nullptr;

    // Called while the form is destroyed; the view that opened it forgets it there.
    std::function<void()> OnFormDestroyed;

    // Shows the tree of Ascene (the caller's) in place of the previous one.
    void setScene(ToglSceneNodeInterface* Ascene);
    ToglSceneNodeInterface* scene() const { return m_scene; }
    TTreeViewSceneComplete* tree() const { return m_tree.get(); }

private:
    ToglSceneNodeInterface* m_scene = nullptr;
    std::unique_ptr<TTreeViewSceneComplete> m_tree;

    void frmButtons(QObject* Asender);
};

} // namespace vx
