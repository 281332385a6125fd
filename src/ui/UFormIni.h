#pragma once

#include "ui/UForm.h"

#include <memory>
#include <string>

namespace vx {

class TFileLock;
class TXMLFile;
class TXMLTag;

// What a form remembers: 1 position, 2 size, 4 values of its input controls.
inline constexpr int32_t INI_POSITION = 1;
inline constexpr int32_t INI_SIZE = 2;
inline constexpr int32_t INI_CONTROLS = 4;
inline constexpr int32_t INI_LOAD = 1;
inline constexpr int32_t INI_SAVE = 2;

// Controls of the kit that keep one value in the form-state file (the file-name control's
// "filename", the edit label's "text") implement this. A "text" value is a text the user
// typed and gets its decimal separator adjusted when it is restored.
class TFormStateValueInterface {
public:
    virtual ~TFormStateValueInterface() = default;
    virtual std::string iniAttribute() const = 0;
    virtual std::string getIniValue() const = 0;
    virtual void setIniValue(const std::string& Avalue) = 0;
};

// A form that keeps its position, size and the values of its named input controls from
// one run to the next, in one "form" element of a shared XML file (m_inifile, normally
// "dlgparam.xml" in the settings folder; empty keeps nothing). All instances of a form
// share the element named after the form's object name up to its first "_".
//
// A derived form sets m_inifile, builds its controls, loads with iniFormAction(1, flags)
// and saves with iniFormAction(2, flags) in its destructor, with the same flags.
//
// Controls are found by their object name below the form, through plain containers;
// stored are line edits ("text"), sliders ("pos"), check boxes and radio buttons
// ("check"), combo boxes ("index", and "text" when nothing is selected) and the kit's
// controls with a form-state value.
//
// The file is read and written anew by every call. A damaged file is reported to the
// process log and left alone when loading; when saving it is kept beside the new one with
// the ending ".damaged". A file that may not be read is never replaced. Saves of several
// programs at once follow one another under a lock on a file beside it (ending ".lock"),
// each reading the file afresh; the file is replaced in one step, never left half written.
class TFormIni : public TOwnForm {
public:
    explicit TFormIni(QWidget* Aowner);

    std::string m_inifile;

    std::string iniGetFormName() const;
    // Loads (1) or saves (2) the form's element; false when there was nothing to load or
    // the file could not be written.
    bool iniFormAction(int32_t Amode, int32_t Aflags);
    bool iniFormNameAction(const std::string& Aname, int32_t Amode, int32_t Aflags);
    // Loads or saves the control values of Acomponent's children in a child element
    // named Aname of the form's element.
    bool iniComponentAction(int32_t Amode, const std::string& Aname, QObject* Acomponent);
    // Saves (2) or restores (any other mode) the values of Acomponent's controls in Atag.
    void iniControlsAction(int32_t Amode, TXMLTag& Atag, QObject* Acomponent);

protected:
    virtual void iniWriteControl(TXMLTag& Atag, QObject* Acomponent);
    virtual void iniReadControl(TXMLTag& Atag, QObject* Acomponent, char Aseparator,
                                const std::string& AcharSet);
    // Reads (1) or writes (2) the form's element; forms keeping more values override it
    // and call this one.
    virtual void iniTags(TXMLTag& Axmltag, int32_t Amode, int32_t Aflags);
    // Loads the file; with AcanCreate a missing or damaged file gives a fresh document.
    bool iniOpenFile(TXMLFile& Axml, bool AcanCreate);
    static TXMLTag* iniGetFormTag(TXMLTag& Aroot, const std::string& Aname, bool AcanCreate);

private:
    // Checks the mode, takes the lock for a save (Alock) and loads the file.
    bool iniBegin(int32_t Amode, TXMLFile& Axml, std::unique_ptr<TFileLock>& Alock);
    bool iniWriteFile(TXMLFile& Axml);
    void iniWriteComponents(TXMLTag& Atag, QObject* Acomponent);
    void iniReadComponents(TXMLTag& Atag, QObject* Acomponent, char Aseparator, const std::string& AcharSet);
};

} // namespace vx
