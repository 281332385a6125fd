#pragma once

// The dialog that asks which kind of step a batch gets next: terrain, content into a file,
// zero point, or save and close.

#include <memory>

#include "ui/UFormIni.h"

class QComboBox;
class QLabel;

namespace vx {

class TButtonOwn;
class TvxPMBatchCommandInterface;
class TvxPMBatchCommands;

class TvxPMBatcherNewCommandForm : public TFormIni {
public:
    // The dialog keeps its state in Aowner's form-state file.
    explicit TvxPMBatcherNewCommandForm(TFormIni* Aowner);
    ~TvxPMBatcherNewCommandForm() override;

    QLabel* STCommands;
    QComboBox* CBCommands;
    TButtonOwn* BOK;
    TButtonOwn* BCancel;

    // OK is possible exactly while a kind is chosen.
    void frmAction();
    // A new step of the chosen kind, owned by Acommands' list but not yet in it, without a
    // name; null when no kind is chosen.
    std::unique_ptr<TvxPMBatchCommandInterface> getNewCommand(TvxPMBatchCommands& Acommands) const;
};

} // namespace vx
