/*
 * Forwards requests from the windows and the core library to free functions and the application
 * object, keeping no state of its own. The process log and resource manager are looked up on every
 * call, so a later replacement is picked up.
 */
#include "app/forms/UApplicationUiServices.h"

#include "engine/UApplicationStartup.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "ui/UBitmapImage.h"
#include "ui/UCommonDialogs.h"

namespace vx {

std::string TApplicationUiServices::getString(const std::string& Akey) {
    return resourceText(Akey);
}

TProcessLogInterface* TApplicationUiServices::getProcessLog() {
    return application().processLog;
}

bool TApplicationUiServices::getBmp(const std::string& Aname, QImage& Abitmap) {
    TResourceManager* manager = getResourceManager();
    // Without a manager the test stops here and Abitmap stays untouched.
    return manager && vx::getBmp(*manager, Aname, Abitmap);
}

std::string TApplicationUiServices::shortCutToText(uint16_t Ashortcut) {
    // The qualifier selects the free function; the bare name would find this method and recurse.
    return vx::shortCutToText(Ashortcut);
}

std::string TApplicationCoreServices::getUserName() {
    return vx::getUserName();
}

bool TApplicationCoreServices::askNewerVersion(const std::string& Aversion) {
    return vx::askNewerVersion(Aversion);
}

void TApplicationCoreServices::logNewerVersionWarning(const std::string& Aversion) {
    vx::logNewerVersionWarning(Aversion);
}

} // namespace vx
