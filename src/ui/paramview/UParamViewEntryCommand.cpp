/*
 * Gives a list of row commands their push buttons and lays these out in a line at the right end of
 * the row. makeControls creates the buttons and then calls updateControls, which can be called
 * again with a new Ay to move them. searchByControl leads from a clicked button back to its
 * command.
 */
#include "ui/paramview/UParamViewEntryCommand.h"

#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonOwn.h"
#include "ui/paramview/UParamViewOwn.h"

#include <QFontMetrics>

namespace vx {

TParamViewEntryCommand::~TParamViewEntryCommand() {
    // Deleting null does nothing, so a command that never got a button needs no check.
    delete m_control.data();
}

TButtonOwn* TParamViewEntryCommand::control() const {
    return static_cast<TButtonOwn*>(m_control.data());
}

void TParamViewEntryCommand::makeControl(QWidget* Aowner, const std::function<void(QObject*)>& AonClick) {
    auto* button = new TButtonOwn(Aowner);
    button->caption = m_text;
    QFont font = Aowner->font();
    // The button starts from the owner's current font, so styles set there must be cleared to keep
    // them out of the caption.
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    button->setFont(font);
    button->OnClick = AonClick;
    m_control = button;
}

bool TParamViewEntryCommands::hasControls() const {
    // An empty list answers true, just like one whose buttons exist.
    if (maxind() == 0)
        return true;
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getCommand(i)->hasControl())
            return true;
    return false;
}

TParamViewEntryCommand* TParamViewEntryCommands::searchByControl(const QObject* Acontrol) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getCommand(i)->control() && getCommand(i)->control() == Acontrol)
            return getCommand(i);
    return nullptr;
}

void TParamViewEntryCommands::makeControls(TParamViewOwn* Aowner, int32_t Ay,
                                           const std::function<void(QObject*)>& AonClick) {
    for (int32_t i = maxind(); i >= 1; --i) {
        getCommand(i)->makeControl(Aowner, AonClick);
        getCommand(i)->control()->show();
    }
    updateControls(Aowner, Ay);
}

void TParamViewEntryCommands::updateControls(TParamViewOwn* Aowner, int32_t Ay) {
    const QFontMetrics metrics(Aowner->font());
    int32_t x = Aowner->paintGetMaxX();
    // Runs backwards because x moves left from the right edge, which leaves the first command
    // leftmost. With a right edge of 400 and a last text 50 wide, that button spans 342 to 400 and
    // the next one ends at 338.
    for (int32_t i = maxind(); i >= 1; --i) {
        TButtonOwn* button = getCommand(i)->control();
        if (!button)
            continue;
        const int32_t width = metrics.horizontalAdvance(QString::fromStdString(getCommand(i)->text())) + 8;
        x -= width;
        button->setGeometry(x, Ay, width, Aowner->lineheight() - 1);
        x -= 4;
    }
}

std::unique_ptr<TParamViewEntryCommands> TParamViewEntryCommands::getDocumentsCommands(bool Aedit) {
    auto commands = std::make_unique<TParamViewEntryCommands>(4);
    if (Aedit) {
        commands->add(std::make_unique<TParamViewEntryCommand>(1, resourceText(TEXT_DOCUMENT_ADD)));
        commands->add(std::make_unique<TParamViewEntryCommand>(2, resourceText(TEXT_DOCUMENT_REMOVE)));
    }
    // Keeps the number 3 even as the sole command, so the number is not the position in the list.
    commands->add(std::make_unique<TParamViewEntryCommand>(3, resourceText(TEXT_DOCUMENT_OPEN)));
    return commands;
}

} // namespace vx
