#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vx {

class TProcessLogInterface;

// Texts shown to the user come from the engine's text table, which this library cannot
// reach. The start-up registers a provider that answers text keys and text numbers; until
// then, and for anything the provider leaves empty, the texts built in here answer (the
// default folder names of inventories, the class words and run texts of the process log,
// the error texts). A key or number without a built-in text answers with itself.
using TResourceTextProvider = std::function<std::string(std::string_view Akey, int32_t Anumber)>;
void setResourceTextProvider(TResourceTextProvider Aprovider);
// The text of a key ("IDS_...").
std::string resourceText(std::string_view Akey);
// The text of a text number.
std::string resourceText(int32_t Anumber);
// The key's text with "|" marks filled by the parameters in order; a text without marks
// gets the parameters appended.
std::string resourceText(std::string_view Akey, std::initializer_list<std::string_view> Aparameters);

// The text of an error code ("IDS_err_<code>"); "Error: <code>" when there is none.
std::string resourceErrorText(int32_t Acode);

// The process log that resource operations report to (not owned); null while no window
// has created one, and then their lines are dropped.
TProcessLogInterface* resourceProcessLog();
void setResourceProcessLog(TProcessLogInterface* Alog);

} // namespace vx
