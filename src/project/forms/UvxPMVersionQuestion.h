#pragma once

// The question the user is asked before a project file of a newer program version is read,
// shown with the UI kit's message dialog. Console runs and tests do without it: there the
// file is declined and the reason logged.

class QWidget;

namespace vx {

// Makes project loading ask through the message dialog, owned by Aowner (may be null).
void installProjectVersionQuestion(QWidget* Aowner);
// Back to declining without a question.
void removeProjectVersionQuestion();

} // namespace vx
