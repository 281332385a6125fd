/*
 * Keeps one replaceable function for each of the two nested editors and runs whichever is
 * installed. Each function sits in a function-local static that starts as the real dialog and is
 * handed out by reference, so the set functions can swap it in place and return the old one for
 * restoring later. The run functions call it, or give a default outcome when it is empty.
 */
#include "environments/forms/UvxPMEnvironmentEditors.h"

#include <utility>

#include "environments/forms/UvxPMEnvironmentPropertyGroupsForm.h"
#include "environments/forms/UvxPMEnvironmentRulesForm.h"
#include "project/forms/UvxPMFormControls.h"

namespace vx {

namespace {

TvxPMEnvironmentEditorRun& groupsEditor() {
    static TvxPMEnvironmentEditorRun run = [](QWidget* Aowner) {
        TvxPMEnvironmentPropertyGroupsForm editor(Aowner);
        editor.ShowModal();
        return TvxPMEnvironmentEditorOutcome{editor.updategroups(), editor.needreload()};
    };
    return run;
}

TvxPMEnvironmentEditorRun& rulesEditor() {
    static TvxPMEnvironmentEditorRun run = [](QWidget* Aowner) {
        TvxPMEnvironmentRulesForm editor(Aowner);
        // Cancelling reports no change, yet the reload flag is passed on either way.
        const bool accepted = editor.exec() == DIALOG_OK;
        return TvxPMEnvironmentEditorOutcome{accepted, editor.getNeedreload()};
    };
    return run;
}

} // namespace

TvxPMEnvironmentEditorRun setPropertyGroupsEditor(TvxPMEnvironmentEditorRun Arun) {
    return std::exchange(groupsEditor(), std::move(Arun));
}

TvxPMEnvironmentEditorRun setRulesEditor(TvxPMEnvironmentEditorRun Arun) {
    return std::exchange(rulesEditor(), std::move(Arun));
}

TvxPMEnvironmentEditorOutcome runPropertyGroupsEditor(QWidget* Aowner) {
    const TvxPMEnvironmentEditorRun& run = groupsEditor();
    return run ? run(Aowner) : TvxPMEnvironmentEditorOutcome{};
}

TvxPMEnvironmentEditorOutcome runRulesEditor(QWidget* Aowner) {
    const TvxPMEnvironmentEditorRun& run = rulesEditor();
    return run ? run(Aowner) : TvxPMEnvironmentEditorOutcome{};
}

} // namespace vx
