#pragma once

// The nested editors of the land-use dialogs: the property-group editor and the rules editor
// open from several dialogs, which reach them here, so that tests can put recording ones in
// their place.

#include <functional>

class QWidget;

namespace vx {

// What a nested editor of the project's property groups or rules reports when it closes.
struct TvxPMEnvironmentEditorOutcome {
    // The groups or rules the dialog offers must be read again.
    bool changed = false;
    bool needreload = false;
};
// Runs a nested editor modally over Aowner.
using TvxPMEnvironmentEditorRun = std::function<TvxPMEnvironmentEditorOutcome(QWidget* Aowner)>;

// Install another editor (an empty one makes the buttons do nothing); each returns the one
// installed before. Until then the real dialogs run.
TvxPMEnvironmentEditorRun setPropertyGroupsEditor(TvxPMEnvironmentEditorRun Arun);
TvxPMEnvironmentEditorRun setRulesEditor(TvxPMEnvironmentEditorRun Arun);

// Run the installed editor; an empty outcome when none is installed.
TvxPMEnvironmentEditorOutcome runPropertyGroupsEditor(QWidget* Aowner);
TvxPMEnvironmentEditorOutcome runRulesEditor(QWidget* Aowner);

} // namespace vx
