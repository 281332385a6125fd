#pragma once

// Where users choose one resource out of all opened libraries: a tree of the inventories,
// and beside it, on request, a live look at the object and its parameter table.

#include "core/UBBox.h"
#include "resources/UResource.h"
#include "ui/UFormIni.h"
#include "ui/trees/UTreeViewResource.h"

#include <functional>
#include <initializer_list>
#include <memory>

class QLineEdit;
class QTimer;

namespace vx {

class TButtonBarOwn;
class TButtonOwn;
class TDataTreeView;
class TDataViewEntry;
class TEmptyPanel;
class TImageList;
class TResourceManager;
class TSplitterC;
class TTreeViewOwn;
class ToglObjects;
class ToglSceneNode;

// The 3-D preview of the dialog. The viewport lies above the widget kit, so it registers
// a factory; without one the dialog's view part stays empty. The dialog keeps the scene:
// a root node over an object registry of its own, which the preview shows.
class TObjChoicePreviewInterface {
public:
    virtual ~TObjChoicePreviewInterface() = default;
    // The viewport widget, placed into the view part.
    virtual QWidget* widget() = 0;
    virtual void initContext() = 0;
    virtual void doneContext() = 0;
    // The node to show from now on; it stays the dialog's and outlives the preview's use.
    virtual void setRoot(ToglSceneNode* Aroot) = 0;
    virtual bool hasOrbitCamera() = 0;
    virtual void setOrbit(const TFloat3d& Aposition, double Adistance) = 0;
    virtual void repaint() = 0;
};

using TObjChoicePreviewFactory = std::function<std::unique_ptr<TObjChoicePreviewInterface>(QWidget* Aparent)>;
// Registers the viewport's preview; an empty factory takes it back.
void setObjChoicePreviewFactory(TObjChoicePreviewFactory Afactory);

// The id every preview node gets, so the viewport can find it again.
inline constexpr TGUID objChoicePreviewNodeId{
    0x631751AE, 0x45FB, 0x4CCF, {0x8C, 0xA0, 0xC7, 0x1E, 0xDF, 0xE0, 0xFE, 0x20}};

class TObjChoiceAbstractForm : public TFormIni {
public:
    TObjChoiceAbstractForm(QWidget* Aowner, bool AinitTreeStates, bool AallowMultiSelect);
    ~TObjChoiceAbstractForm() override;

    TButtonOwn* BCancel = nullptr;
    TButtonOwn* BOK = nullptr;
    TButtonOwn* Bview = nullptr;
    TEmptyPanel* Pgroup = nullptr;
    TEmptyPanel* PTV = nullptr;
    TButtonBarOwn* buttonstree = nullptr;
    QLineEdit* SProjectSearch = nullptr;
    TTreeViewOwn* TV = nullptr;
    TSplitterC* STV = nullptr;
    TEmptyPanel* Pview = nullptr;
    TDataTreeView* DV = nullptr;
    TSplitterC* SDV = nullptr;
    QTimer* anitimer = nullptr;

    // Bit 0: the view part is open.
    int32_t state() const { return m_state; }
    int32_t tvwidth() const { return m_tvwidth; }
    TObjChoicePreviewInterface* preview() const { return m_preview.get(); }
    // The preview scene: its root node and the registry of the objects it shows.
    ToglSceneNode* previewRoot() const { return m_previewRoot.get(); }
    ToglObjects* previewObjects() const { return m_previewObjects.get(); }

    void frmAction(QObject* Asender);
    void frmButtonAction(int32_t Acommand);
    void frmChanged();
    void frmAnimation();

protected:
    // The preview node of the entry; null for none.
    virtual std::unique_ptr<ToglSceneNode> createPreviewNode(TTreeViewEntry* Aentry) = 0;
    // Fills Aroot with the entry's parameter table; false when there is none.
    virtual bool fillDataView(TTreeViewEntry* Aentry, TDataViewEntry* Aroot) = 0;
    void iniTags(TXMLTag& Axmltag, int32_t Amode, int32_t Aflags) override;
    bool eventFilter(QObject* Awatched, QEvent* Aevent) override;
    // The name the tree state is kept under: the owner's object name.
    std::string treeStateName() const;

    bool m_initTreeStates;

private:
    int32_t m_state = 0;
    int32_t m_tvwidth = 0;
    std::unique_ptr<TImageList> m_IL1;
    QWidget* m_previewHost = nullptr;
    std::unique_ptr<TObjChoicePreviewInterface> m_preview;
    // The registry outlives the nodes, whose contents hold uses of its objects.
    std::unique_ptr<ToglObjects> m_previewObjects;
    std::unique_ptr<ToglSceneNode> m_previewRoot;
    uint64_t m_otime = 0;

    void applyLayout(bool Aresize);
    void clearPreview();
    int32_t groupLeft() const;
};

class TObjChoiceForm : public TObjChoiceAbstractForm {
public:
    // The program's resource manager unless another is given.
    TObjChoiceForm(QWidget* Aowner, bool AinitTreeStates, bool AallowMultiSelect, bool Acomplete,
                   TResourceManager* Amanager = nullptr);
    ~TObjChoiceForm() override;

    TTreeViewResource& tvrhelper() { return *m_tvrhelper; }
    // Builds the tree and, when the form keeps tree states, restores the folders' expansion.
    void setResource(const TDBSortInt* Atags, const TDBSortInt* Atypes);
    void setSelection(const TResourceId& Aresid);
    TResourceId getResourceId() const;
    // The ids of all selected entries in tree order, joined by "|".
    std::string getResourceIds() const;

protected:
    std::unique_ptr<ToglSceneNode> createPreviewNode(TTreeViewEntry* Aentry) override;
    bool fillDataView(TTreeViewEntry* Aentry, TDataViewEntry* Aroot) override;

private:
    std::unique_ptr<TTreeViewResource> m_tvrhelper;
};

// Lets the user choose a resource of the given tags and types; true with Aresid set on OK,
// false with Aresid unchanged otherwise.
bool chooseObjectResource(QWidget* Aowner, std::initializer_list<int32_t> Atags,
                          std::initializer_list<int32_t> Atypes, TResourceId& Aresid, bool Acomplete,
                          TResourceManager* Amanager = nullptr);
// The same for 3-D objects, object nodes and scene nodes.
bool chooseObjectResourceOfTypes(QWidget* Aowner, std::initializer_list<int32_t> Atags, TResourceId& Aresid,
                                 bool Acomplete, TResourceManager* Amanager = nullptr);

} // namespace vx
