#pragma once

#include <cstdint>
#include <string>

class QImage;

namespace vx {

class TProcessLogInterface;

// What the UI kit needs from the application services built above it: the text table,
// the process log, the bitmaps of the program's resources and the online help. The
// application installs its implementation at start-up; until then, and in tests that
// install nothing, a fallback answers: texts stay their keys, nothing is logged, no bitmap
// is found, shortcuts read in English and help does nothing.
class TUiServicesInterface {
public:
    virtual ~TUiServicesInterface() = default;
    // The translated text of the text key Akey.
    virtual std::string getString(const std::string& Akey) = 0;
    // The log that failures of forms are reported to; null when there is none.
    virtual TProcessLogInterface* getProcessLog() = 0;
    // Loads the bitmap resource Aname; false when there is none.
    virtual bool getBmp(const std::string& Aname, QImage& Abitmap) = 0;
    // The display text of a keyboard shortcut (modifier words and the key's name); empty
    // for a shortcut without a nameable key.
    virtual std::string shortCutToText(uint16_t Ashortcut) = 0;
    // Opens the online help.
    virtual void openHelp() = 0;
};

TUiServicesInterface& getUiServices();
// Installs Aservices (not owned; null restores the fallback); returns the previous one,
// null when the fallback was in place.
TUiServicesInterface* setUiServices(TUiServicesInterface* Aservices);

} // namespace vx
