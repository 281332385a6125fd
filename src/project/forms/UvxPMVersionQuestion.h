#pragma once

// The question the user is asked before a project file of a newer program version is read,
// shown with the UI kit's message dialog; a file read on Yes leaves a warning in the process
// log. The window installs it; the console does without it: there the file is declined and
// the reason logged.

class QWidget;

namespace vx {

// Makes project loading ask through the message dialog, owned by Aowner (may be null).
void installProjectVersionQuestion(QWidget* Aowner);
// Back to declining without a question.
void removeProjectVersionQuestion();

} // namespace vx
