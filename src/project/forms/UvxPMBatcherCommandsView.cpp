/*
 * Keeps three things in agreement: the batch, the entries of the list box and the pointer to the
 * active step. Requests come in through command(). One that changes the batch or a step does so
 * under a write lock, then calls update() to rebuild the entries, and calls setActiveCommand()
 * after that if another step is to become active. The active step is a plain pointer into the
 * batch, so it is cleared or replaced when its step leaves the batch. Steps count from 1 in the
 * batch, entries from 0 in the box.
 */
#include "project/forms/UvxPMBatcherCommandsView.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QVariant>

#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "project/UvxPMBatchCommands.h"
#include "project/forms/UvxPMBatcherNewCommandForm.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UCommonDialogs.h"
#include "ui/UMsgDlgForm.h"

namespace vx {

namespace {

constexpr const char* BATCH_FILE_FILTER = "*.vxbatch|*.vxbatch";
constexpr int32_t QUESTION_YES_NO_CANCEL = 5;

} // namespace

TvxPMBatcherCommandsView::TvxPMBatcherCommandsView(TFormIni* Aowner, QComboBox* Alist,
                                                   TvxPMBatchCommands* Acommands)
    : m_owner(Aowner), m_list(Alist), m_commands(Acommands) {}

// Rebuilds every entry instead of patching single ones, so it serves after a rename, a move, an
// insertion or a deletion alike. It leaves m_active alone.
void TvxPMBatcherCommandsView::update() {
    // Refilling the box is no choice of the user's.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    // Stays -1, which selects nothing, when no step is active or the active one is not in the
    // batch.
    int32_t selected = -1;
    {
        TReadGuard guard(*m_commands);
        for (int32_t i = 1; i <= m_commands->getCommandsCount(); ++i) {
            TvxPMBatchCommandInterface* step = m_commands->getCommand(i);
            std::string info;
            {
                // The step's lock is taken inside the batch's lock and held only while its text is
                // copied.
                TReadGuard stepGuard(*step);
                info = step->getInfo();
            }
            // The entry carries the step's address, not a copy. The entries are therefore out of
            // date as soon as a step is deleted, until the next update().
            m_list->addItem(QString::fromStdString(info), QVariant::fromValue(static_cast<void*>(step)));
            if (step == m_active)
                selected = i - 1;
        }
    }
    m_list->setCurrentIndex(selected);
    m_list->update();
}

// Needs entries that are up to date: a step added since the last update() would become active but
// have no entry to select.
void TvxPMBatcherCommandsView::setActiveCommand(TvxPMBatchCommandInterface* Acommand) {
    m_active = Acommand;
    int32_t selected = -1;
    for (int32_t i = 0; i < m_list->count(); ++i)
        if (getListCommand(i) == Acommand && Acommand != nullptr)
            selected = i;
    const QSignalBlocker blocker(m_list);
    m_list->setCurrentIndex(selected);
}

TvxPMBatchCommandInterface* TvxPMBatcherCommandsView::getListCommand(int32_t Aindex) const {
    // Also covers the -1 that currentIndex() gives when the box has no selection.
    if (Aindex < 0 || Aindex >= m_list->count())
        return nullptr;
    // The cast must name the same pointer type that update() turned into void*.
    return static_cast<TvxPMBatchCommandInterface*>(m_list->itemData(Aindex).value<void*>());
}

bool TvxPMBatcherCommandsView::load(const std::string& Afilename) {
    // Read into a list of its own first, so that a damaged file costs nothing of the batch
    // being edited (and its name is not taken, so no save overwrites the file unasked).
    TvxPMBatchCommands read;
    if (!read.load(Afilename))
        return false;
    // The steps pass over as an XML tag, so the batch gets exactly what was read above and the
    // file is not opened a second time.
    TXMLTag batch("batch");
    read.save(batch);
    m_new = false;
    m_filename = Afilename;
    // Cleared before the reset, because it may point at a step of the batch being replaced.
    m_active = nullptr;
    {
        TWriteGuard guard(*m_commands);
        m_commands->reset();
        m_commands->load(batch);
    }
    update();
    setActiveCommand(m_commands->getCommandsCount() > 0 ? m_commands->getCommand(1) : nullptr);
    return true;
}

// The answer matters to callers: the form's close query takes the result of BATCHER_SAVE as leave
// to close.
bool TvxPMBatcherCommandsView::command(int32_t Acommand) {
    switch (Acommand) {
    case BATCHER_SELECT:
        m_active = getListCommand(m_list->currentIndex());
        return true;
    case BATCHER_RENAME:
        return rename();
    case BATCHER_NEW_BATCH:
        if (!mayDiscard())
            return false;
        m_new = true;
        m_filename.clear();
        m_active = nullptr;
        {
            TWriteGuard guard(*m_commands);
            m_commands->reset();
        }
        update();
        return true;
    case BATCHER_OPEN:
        return open();
    case BATCHER_SAVE:
        return save();
    case BATCHER_PREVIOUS:
        return step(-1);
    case BATCHER_NEXT:
        return step(1);
    case BATCHER_MOVE_UP:
        return move(true);
    case BATCHER_MOVE_DOWN:
        return move(false);
    case BATCHER_DELETE:
        return deleteActive();
    case BATCHER_NEW_STEP:
        return newStep();
    default:
        return false;
    }
}

// No and Cancel count alike here: anything but Yes keeps the batch.
bool TvxPMBatcherCommandsView::mayDiscard() {
    bool changed;
    {
        TReadGuard guard(*m_commands);
        changed = m_commands->getChanged();
    }
    return !changed ||
           showMessageDialog(m_owner, resourceText(TEXT_BATCH_NEW_QUESTION), QUESTION_YES_NO_CANCEL) == mrYes;
}

bool TvxPMBatcherCommandsView::rename() {
    if (m_active == nullptr)
        return false;
    std::string name;
    {
        // The name is copied out so that the step is not locked while the dialog waits for the
        // user.
        TReadGuard guard(*m_active);
        name = m_active->getName();
    }
    if (!inputQueryDialog(m_owner, resourceText(TEXT_BATCH_RENAME_CAPTION),
                          resourceText(TEXT_BATCH_RENAME_PROMPT), name))
        return false;
    {
        TWriteGuard guard(*m_active);
        m_active->setName(name);
    }
    update();
    return true;
}

bool TvxPMBatcherCommandsView::open() {
    if (!mayDiscard())
        return false;
    std::string chosen;
    if (!openFileDialog(m_owner, getFullFileName(m_filename), BATCH_FILE_FILTER, chosen, true))
        return false;
    return load(getFullFileName(chosen));
}

// False covers an unchanged batch, a cancelled dialog, a refused overwrite and a failed write;
// true means that the file was written.
bool TvxPMBatcherCommandsView::save() {
    {
        TReadGuard guard(*m_commands);
        if (!m_commands->getChanged())
            return false;
    }
    std::string chosen;
    // The overwrite question comes only after a file was chosen, as || stops at a cancelled
    // dialog.
    if (!saveFileDialog(m_owner, getFullFileName(m_filename), BATCH_FILE_FILTER, BATCH_FILE_EXTENSION, chosen,
                        true) ||
        !confirmOverwrite(m_owner, chosen))
        return false;
    bool saved;
    {
        TReadGuard guard(*m_commands);
        saved = m_commands->save(chosen);
    }
    // A batch that could not be written keeps its old file, and so its old name.
    if (saved) {
        m_new = false;
        m_filename = chosen;
    }
    return saved;
}

bool TvxPMBatcherCommandsView::step(int32_t Astep) {
    TvxPMBatchCommandInterface* next = nullptr;
    {
        TReadGuard guard(*m_commands);
        const int32_t count = m_commands->getCommandsCount();
        if (m_active != nullptr) {
            // With step 2 of 3 active, +1 gives index 3. From step 3 it gives 4, which is out of
            // range, so next stays null and no step is active afterwards.
            const int32_t index = m_commands->getIndex(m_active) + Astep;
            if (index >= 1 && index <= count)
                next = m_commands->getCommand(index);
        } else if (count > 0) {
            next = m_commands->getCommand(Astep < 0 ? 1 : count);
        }
    }
    setActiveCommand(next);
    return true;
}

bool TvxPMBatcherCommandsView::move(bool Aup) {
    if (m_active == nullptr)
        return false;
    {
        TWriteGuard guard(*m_commands);
        if (Aup)
            m_commands->moveUp(m_active);
        else
            m_commands->moveDown(m_active);
    }
    // The pointer in m_active still names the same step, so update() finds it at its new position
    // and selects it there.
    update();
    return true;
}

bool TvxPMBatcherCommandsView::deleteActive() {
    if (m_active == nullptr)
        return false;
    std::string info;
    {
        TReadGuard guard(*m_active);
        info = m_active->getInfo();
    }
    if (showMessageDialog(m_owner, resourceText(TEXT_BATCH_DELETE_QUESTION, {info}),
                          QUESTION_YES_NO_CANCEL) != mrYes)
        return false;
    TvxPMBatchCommandInterface* next = nullptr;
    {
        TWriteGuard guard(*m_commands);
        // The position must be read before the deletion, while the step can still be found.
        const int32_t index = m_commands->getIndex(m_active);
        m_commands->deleteCommand(m_active);
        m_active = nullptr;
        const int32_t count = m_commands->getCommandsCount();
        // The step that moved up into the gap becomes active, or the new last one. Deleting 3 of 5
        // picks index 3, the former step 4; deleting 5 of 5 leaves a count of 4 and picks index 4.
        if (count > 0)
            next = m_commands->getCommand(index <= count ? index : count);
    }
    update();
    setActiveCommand(next);
    return true;
}

bool TvxPMBatcherCommandsView::newStep() {
    TvxPMBatcherNewCommandForm dialog(m_owner);
    if (dialog.exec() != DIALOG_OK)
        return false;
    std::unique_ptr<TvxPMBatchCommandInterface> created = dialog.getNewCommand(*m_commands);
    if (!created)
        return false;
    // The plain pointer is taken now because created is empty once the batch has taken ownership.
    TvxPMBatchCommandInterface* step = created.get();
    {
        TWriteGuard guard(*m_commands);
        m_commands->addCommand(std::move(created));
    }
    update();
    setActiveCommand(step);
    return true;
}

} // namespace vx
