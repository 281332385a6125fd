#pragma once

#include <string>

namespace vx {

// What the core library needs from the application around it: the user's name for the
// headers of saved data files, and the question and warning about a file written by a
// newer program version. The application installs its implementation at start-up (the
// dialog comes from the UI kit, the warning goes to the process log). Until then, and in
// console runs and tests, a built-in fallback answers without ever blocking.
class TCoreServicesInterface {
public:
    virtual ~TCoreServicesInterface() = default;
    // The name written as creator and editor into data-file headers.
    virtual std::string getUserName() = 0;
    // Asks whether to go on with a file of the newer version Aversion; true to go on.
    virtual bool askNewerVersion(const std::string& Aversion) = 0;
    // Records that a file of the newer version Aversion is being used.
    virtual void logNewerVersionWarning(const std::string& Aversion) = 0;
};

// The installed services, or the fallback: the login name of the process's user, "no"
// to the newer-version question (what an unanswered question gives, so nothing written
// by a newer program is silently taken over), and no warning.
TCoreServicesInterface& getCoreServices();
// Installs Aservices (not owned; null restores the fallback). Returns the previous one,
// null when the fallback was in place.
TCoreServicesInterface* setCoreServices(TCoreServicesInterface* Aservices);

} // namespace vx
