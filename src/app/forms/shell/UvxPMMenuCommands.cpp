/*
 * Carries out the main window's menu entries by number. An entry either goes through a table to a
 * button event on one of the window's three bars, or turns over a map view button and fires it, or
 * runs a tool directly. The tools take the project from mapProject(), and those that cannot work
 * without one return quietly when it is null. The isophone export is the longest path: it reads a
 * level file, asks for absolute or difference levels, then asks for and writes day and night
 * separately.
 */
#include "app/forms/shell/UvxPMMenuCommands.h"

#include "app/forms/dialogs/UvxPMAnpassenForm.h"
#include "app/forms/map/UvxPMPainterSectors.h"
#include "app/forms/shell/UvxPMProjectTree.h"
#include "app/forms/shell/UvxProjectMakerForm.h"
#include "app/forms/viewer/UobjviewerForm.h"
#include "buildings_trees/buildings/UvxPMRoofTexturureGenerator.h"
#include "core/UProcessLogInterface.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/forms/UvxPMEnvironmentRulesForm.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "noise/UDBSonicPoints.h"
#include "noise/UDBSonicResult.h"
#include "noise/UDBSonicResultExporter.h"
#include "pictures/forms/UvxPMPicBuilderForm.h"
#include "project/UvxPMProjectResourceManager.h"
#include "project/forms/UvxPMBatcherForm.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UCommonDialogs.h"
#include "ui/UMsgDlgForm.h"

#include <filesystem>

namespace vx {

namespace {

// Which bar a forwarding entry fires its command on.
enum class TBar { application, tree, map };

// Menu numbers and button commands are separate numberings that need not run in step: 110 fires
// 10, but 111 fires 9.
struct TMenuForward {
    int32_t menu;
    int32_t command;
    TBar bar;
};

constexpr TMenuForward MENU_FORWARDS[] = {
    {101, 1, TBar::application},
    {104, 2, TBar::application},
    {105, 3, TBar::application},
    {MENU_SAVE, CMD_SAVE, TBar::application},
    {MENU_SAVE_AS, CMD_SAVE_AS, TBar::application},
    {108, 6, TBar::application},
    {110, 10, TBar::application},
    {111, 9, TBar::application},
    {112, 11, TBar::application},
    {113, 12, TBar::application},
    {114, 13, TBar::application},
    {115, 14, TBar::application},
    {116, 15, TBar::application},
    {120, CMD_PROPERTIES, TBar::tree},
    {121, CMD_PREVIEW, TBar::tree},
    {122, 23, TBar::tree},
    {123, CMD_DELETE, TBar::tree},
    {MENU_GENERATE, CMD_GENERATE, TBar::application},
    {126, 37, TBar::map},
    {132, 33, TBar::application},
    {136, 20, TBar::application},
};

// The map view buttons the entries 127, 128 and 129 turn over.
int32_t mapViewCommand(int32_t Amenu) {
    // Zero stands for "no view button", and toggleMapView relies on it to ignore other menu
    // numbers.
    switch (Amenu) {
    case 127:
        return CMD_VIEW_SECTORINFO;
    case 128:
        return CMD_VIEW_CELLGRID;
    case 129:
        return CMD_VIEW_VERTICES;
    default:
        return 0;
    }
}

// Dialog filters: the shown text before the bar, the file pattern after it.
constexpr const char* NOISE_FILTER = "Receiver levels|*.txt";
constexpr const char* SHAPE_FILTER = "Shape file|*.shp";
constexpr const char* OBJ_FILTER = "Wavefront OBJ|*.obj";

} // namespace

TvxPMMenuCommands::TvxPMMenuCommands(TvxProjectMakerForm* Aform, TvxPMProjectTree* Atree)
    : m_form(Aform), m_tree(Atree) {}

bool TvxPMMenuCommands::forwardMenuCommand(int32_t Acommand) {
    // The menu numbers in the table are unique, so the order of its rows does not matter.
    for (const TMenuForward& forward : MENU_FORWARDS) {
        if (forward.menu != Acommand)
            continue;
        TButtonBarOwn* bar = forward.bar == TBar::application ? m_form->buttonsApp
                             : forward.bar == TBar::tree      ? m_form->buttonspv
                                                              : m_form->buttons;
        bar->event(forward.command);
        return true;
    }
    return false;
}

void TvxPMMenuCommands::toggleMapView(int32_t Acommand) {
    const int32_t command = mapViewCommand(Acommand);
    if (command == 0)
        return;
    // The button is turned before its event fires, so whatever handles the event already finds the
    // new state.
    m_form->buttons->tryToggleDown(command);
    m_form->buttons->event(command);
}

void TvxPMMenuCommands::showObjectViewer() {
    auto viewer = std::make_unique<TobjviewerForm>(m_form);
    viewer->loadSources();
    viewer->exec();
    // The viewer may have closed any resource file; the program's own must stay open.
    TvxPMProjectResourceManager::initApplicationResources();
}

void TvxPMMenuCommands::showOptions() {
    TvxPMAnpassenForm form(m_form, mapProject());
    // The form's values are taken over only on DIALOG_OK; any other result drops them with the
    // form.
    form.setParameter();
    if (form.exec() == DIALOG_OK)
        form.makeParameter();
}

void TvxPMMenuCommands::showBatcher() {
    // The batch editor is not modal: this returns while it is open, and a further call keeps the
    // same instance. The project is passed on even when it is null.
    TvxPMBatcherForm::run(m_form, mapProject());
}

void TvxPMMenuCommands::showPicBuilder() {
    // The form takes the project by reference, so without a project it cannot be opened.
    if (TvxPMProject* current = mapProject()) {
        TvxPMPicBuilderForm form(m_form, *current);
        form.exec();
    }
}

void TvxPMMenuCommands::showEnvironmentRules() {
    TvxPMProject* current = mapProject();
    if (!current)
        return;
    {
        TvxPMEnvironmentRulesForm form(m_form);
        form.exec();
        // Only a TvxPMEnvironments has the root that can be reloaded; with another implementation
        // the cast gives null and the reload is skipped.
        auto* environments = dynamic_cast<TvxPMEnvironments*>(&current->getEnvironments());
        if (form.getNeedreload() && environments) {
            TBusyCursor busy;
            // The write lock covers just the reload and is released at the end of this block,
            // before the tree and the map are refreshed.
            TWriteGuard guard(environments->getRoot());
            environments->getRoot().reload();
        }
    }
    // Both are refreshed after every run of the editor, even when no reload was asked for.
    m_tree->update();
    m_form->refreshMap();
}

void TvxPMMenuCommands::roofTexturePass() {
    std::string model;
    if (!openFileDialog(m_form, "", OBJ_FILTER, model, true))
        return;
    TBusyCursor busy;
    // The generator reports in the process log what it could not read or write.
    TvxPMRoofTexturureGenerator::generate(model, TvxPMRoofTexturureGenerator::outputFilename(model));
}

void TvxPMMenuCommands::exportIsophones() {
    TvxPMProject* current = mapProject();
    if (!current)
        return;
    std::string levels;
    if (!openFileDialog(m_form, "", NOISE_FILTER, levels, true))
        return;
    // Why nothing is exported goes to the log and to the user at once.
    const auto refuse = [this](const std::string& Areason) {
        logProjectLine(PROCESSLOG_ERROR, Areason);
        showMessageDialog(m_form, Areason, 1);
    };
    TDBSonicPoints points(2048);
    // The project may have no zero point; the levels are then loaded with a default TFloat3d in
    // its place.
    const TFloat3d* zero = current->getZero();
    if (!points.load(levels, zero ? *zero : TFloat3d{})) {
        refuse(points.faultText(levels));
        return;
    }
    bool difference = false;
    // Yes means differences and no means absolute levels; any other answer ends the whole export
    // before a file is written.
    switch (showMessageDialog(m_form, resourceText(TEXT_MAIN_NOISE_DIFFERENCE), 5)) {
    case mrYes:
        difference = true;
        break;
    case mrNo:
        break;
    default:
        return;
    }
    // A return in here leaves only this period. A cancelled save dialog or a failed file for the
    // day therefore still lets the night be asked for.
    const auto exportGrid = [&](bool Aday) {
        const std::unique_ptr<TDBSonicResult> grid =
            Aday ? points.getDay(difference) : points.getNight(difference);
        // Only the last extension is replaced: "levels.txt" proposes "levels.day.shp" and
        // "levels.night.shp". The same string then receives the user's choice.
        std::string shape = std::filesystem::path(levels).replace_extension(Aday ? ".day.shp" : ".night.shp");
        if (!grid || !saveFileDialog(m_form, shape, SHAPE_FILTER, "shp", shape, true) ||
            !confirmOverwrite(m_form, shape))
            return;
        // The exporter works on a raw pointer to the grid. The grid is declared first and so
        // destroyed last, which keeps it alive for as long as the exporter.
        TDBSonicResultExporter exporter(grid.get(), shape);
        if (!exporter.isOpen()) {
            refuse(resourceText("IDS_noise_shape_not_created", {shape}));
            return;
        }
        // Limits are written only along with absolute isophones; a difference file holds none.
        if (difference) {
            exporter.writeShapeDeltaIsophones();
        } else {
            exporter.writeShapeIsophones();
            exporter.writeLimits(Aday);
        }
    };
    // Day comes before night. No skips just that period, while any other answer than yes or no
    // ends the loop, so cancelling at the day also drops the night. A day file already written
    // stays when the night is cancelled.
    for (const bool day : {true, false}) {
        const int32_t answer =
            showMessageDialog(m_form, resourceText(day ? TEXT_MAIN_NOISE_DAY : TEXT_MAIN_NOISE_NIGHT), 5);
        if (answer == mrYes)
            exportGrid(day);
        else if (answer != mrNo)
            return;
    }
}

} // namespace vx
