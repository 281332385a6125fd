#pragma once

// The preview of what the generator makes of the project: the generated terrain model, the
// trees of a tree group or source, buildings and environments, each kind in a node of its
// own in a scene of the window's own, shown in a 3-D viewport. The caller makes the window,
// adds content with the set operations and runs ShowModal, which frames the content first.

#include "platform/Guid.h"
#include "ui/UFormIni.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vx {

class TButtonBarOwn;
class TEmptyPanel;
class TImageList;
class TResourceWriterManager;
class TStatusBarViewOwn;
class ToglOrbitCamera;
class ToglScene;
class ToglSceneNode;
class ToglSceneNodeInterface;
class ToglVPControlSingleCam;
class TvxPMBuildingAbstract;
class TvxPMBuildingInterface;
class TvxPMBuildingsBuildings;
class TvxPMBuildingsGenerate;
class TvxPMBuildingsGroup;
class TvxPMEnvironmentInterface;
class TvxPMProjectInterface;
class TvxPMTreesAbstract;
class TvxPMTreesGroup;

// The content nodes below the scene root; each is found again by its id, so that further
// calls add to it.
inline constexpr TGUID PREVIEW_MODEL_ID = {
    0x516C6A76, 0xC171, 0x47B3, {0xBD, 0x1F, 0x88, 0x29, 0x28, 0x0E, 0x01, 0x0A}};
inline constexpr TGUID PREVIEW_TREES_ID = {
    0x44A70CB5, 0x809D, 0x4242, {0x93, 0x00, 0xB5, 0x5E, 0x85, 0xD7, 0x19, 0x49}};
inline constexpr TGUID PREVIEW_BUILDINGS_ID = {
    0xCF7113E0, 0x3BE6, 0x468F, {0x8C, 0x69, 0x00, 0xD2, 0x20, 0xBD, 0x84, 0xC5}};
inline constexpr TGUID PREVIEW_ENVIRONMENTS_ID = {
    0x3D114897, 0xB4DB, 0x49E1, {0x9C, 0x4D, 0xAC, 0xAC, 0x4C, 0xF6, 0xFD, 0x9B}};

class TvxPMPreviewForm : public TFormIni {
public:
    // Button commands: 1 toggles the lines over the filled faces, 2 to 6 choose the height
    // factor 1 to 5.
    static constexpr int32_t CMD_LINES = 1;
    static constexpr int32_t CMD_HEIGHT1 = 2;
    static constexpr int32_t CMD_HEIGHT5 = 6;

    // Opens the output files of Aproject's last generation run for reading while the window
    // lives; without a project there are none.
    TvxPMPreviewForm(QWidget* Aowner, TvxPMProjectInterface* Aproject);
    // Closes them again and lets go of the data sources nobody uses any more.
    ~TvxPMPreviewForm() override;

    TButtonBarOwn* buttons;
    TEmptyPanel* PView;
    TStatusBarViewOwn* statbar;

    // The generated terrain model, from the resource "ONDGM_" and the project's composed id.
    void setModel();
    void setTreesGroup(TvxPMTreesGroup* Atreesgroup);
    void setTrees(TvxPMTreesAbstract* Atrees);
    // The generated buildings of a group, of a list, or one building of a list.
    void setBuildingsGroup(TvxPMBuildingsGroup* Abuildingsgroup);
    void setBuildings(TvxPMBuildingsBuildings* Abuildings);
    void setBuilding(TvxPMBuildingAbstract* Abuilding);
    // A single environment or an environment group; other kinds add nothing.
    void setEnvironment(TvxPMEnvironmentInterface* Aenvironment);

    // Frames the content, then runs the window modally; its result.
    int32_t ShowModal();

    void frmButtonsAction(int32_t Acommand);
    // Puts the camera on the first content node (or the scene root) at twice its radius.
    void frmPanic();
    void frmPicked();

    // The first of "Model", "Trees", "Buildings" and "Environments" the scene holds; null
    // for none.
    ToglSceneNodeInterface* getFocusNode() const;

    ToglVPControlSingleCam* panel() const { return m_panel; }
    ToglScene* scene() const { return m_scene.get(); }
    ToglOrbitCamera* camera() const;

protected:
    bool eventFilter(QObject* Awatched, QEvent* Aevent) override;

private:
    // Moves the window beside its owner's window by previewPlace, unless the position it
    // loaded (Astored) leaves the owner's map centre visible.
    void placeBeside(QWidget* Aowner, bool Astored);
    // Appends what Agenerate makes with a building generator on the scene's registry, for the
    // project of Abuildings (may be null), to "Buildings" when it holds data.
    void addBuildingsNode(
        TvxPMBuildingInterface* Abuildings,
        const std::function<std::unique_ptr<ToglSceneNodeInterface>(TvxPMBuildingsGenerate&)>& Agenerate);
    // The content node of that id below the scene root, made with Aname when it is missing.
    ToglSceneNode& getContentNode(const TGUID& Aid, const std::string& Aname);

    // The project's output writer; null without a project.
    TResourceWriterManager* projectOutput() const;

    TvxPMProjectInterface* m_project;
    std::unique_ptr<TImageList> m_IL1;
    std::unique_ptr<ToglScene> m_scene;
    ToglVPControlSingleCam* m_panel = nullptr;
};

// The position designed for the preview, where nothing better is found.
inline constexpr QPoint PREVIEW_DESIGNED_POSITION{152, 19};

// Where a preview window of Asize (its frame) opens on the work area Awork so that it hides as
// little as it can of the window Aowner (its frame), whose point Akeep the user watches (the
// map's centre): beside Aowner, on the side with more free room, when it fits there; else in
// the corner of the work area farthest from Akeep that leaves Akeep visible; else at the
// designed position.
QPoint previewPlace(const QRect& Awork, const QRect& Aowner, QPoint Akeep, QSize Asize);

// Makes the building dialogs' preview button open this window for a group, a list or a
// single building, as the kind of what they hand over says.
void registerBuildingsPreview();

} // namespace vx
