/*
 * Carries a form's bounds and control values between its widgets and an XML file that several
 * forms and programs share. A call opens the document through iniBegin, finds or creates the
 * form's element, passes it to iniTags and the walk over the child objects, and on a save writes
 * the whole document back. Load and save take the same route with the mode deciding the direction,
 * so both visit the same controls under the same names. The lock of a save is a local of the outer
 * call and so spans reading, changing and writing.
 */
#include "ui/UFormIni.h"

#include "core/UCharSet.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UXMLFile.h"
#include "platform/UFileLock.h"
#include "resources/UResourceHooks.h"
#include "ui/UUiServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace vx {

namespace {

constexpr int32_t DECODING_UTF8 = 3;
constexpr int32_t ENCODING_1252 = 2;

// Without a process log the message is dropped; the callers still report the failure through their
// result.
void logError(const std::string& Aline) {
    if (TProcessLogInterface* log = getUiServices().getProcessLog())
        log->addError(Aline);
}

// With AcanCreate false the result can be null and has to be checked; iniSetControlValue passes
// true and uses it directly.
TXMLTag* controlTag(TXMLTag& Atag, const std::string& Aname, bool AcanCreate) {
    return Atag.getChild("control", "name", Aname, AcanCreate);
}

void iniSetControlValue(TXMLTag& Atag, const std::string& Aname, const std::string& Aattribute,
                        const std::string& Avalue) {
    controlTag(Atag, Aname, true)->setParam(Aattribute, Avalue);
}

// A control without an element reads as an empty text, so restoring resets that control instead of
// skipping it.
std::string iniGetControlValue(TXMLTag& Atag, const std::string& Aname, const std::string& Aattribute) {
    const TXMLTag* control = controlTag(Atag, Aname, false);
    return control != nullptr ? control->getParam(Aattribute) : std::string();
}

// A number typed under another decimal separator reads with today's; texts that are not
// numbers keep their characters.
std::string iniGetControlText(TXMLTag& Atag, const std::string& Aname, char Aseparator,
                              const std::string& AcharSet) {
    std::string value = iniGetControlValue(Atag, Aname, "text");
    // With "," stored and "." in use today, "3,5" becomes "3.5", while "3,5 m" stays as it is
    // because "m" is not in the set.
    if (Aseparator != getDecimalSeparator() && isAllInCharSet(value, AcharSet))
        replaceChar(value, Aseparator, getDecimalSeparator());
    return value;
}

// Controls whose value the form keeps; the walk does not look inside them.
bool isStateControl(QObject* Aobject) {
    // An editable combo box has a line edit of its own among its children. Treating the box as one
    // value keeps that inner edit from being visited as a separate control.
    return dynamic_cast<TFormStateValueInterface*>(Aobject) != nullptr || qobject_cast<QLineEdit*>(Aobject) ||
           qobject_cast<QSlider*>(Aobject) || qobject_cast<QCheckBox*>(Aobject) ||
           qobject_cast<QComboBox*>(Aobject) || qobject_cast<QRadioButton*>(Aobject);
}

// Plain containers are walked through; other windows keep their own state.
bool isContainer(QObject* Aobject) {
    // Layouts and other children that are not widgets fail the cast and are not descended into.
    auto* widget = qobject_cast<QWidget*>(Aobject);
    return widget != nullptr && !widget->isWindow() && !isStateControl(Aobject);
}

// Opening the file asks the system for this very process. Any failure to open counts as
// unreadable, which makes a save stop rather than replace the file.
bool isReadable(const std::string& Apath) {
    const int fd = ::open(Apath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

int32_t clampedIndex(const std::string& Avalue, int32_t Acount) {
    // Index 7 in a list of 3 gives 2, and an empty list gives -1, which selects nothing. There is
    // no lower limit here, so a stored -1 passes unchanged.
    return std::min(strToInt(Avalue), Acount - 1);
}

} // namespace

TFormIni::TFormIni(QWidget* Aowner) : TOwnForm(Aowner) {}

std::string TFormIni::iniGetFormName() const {
    return getToken(objectName().toStdString(), 0, '_');
}

bool TFormIni::iniFormAction(int32_t Amode, int32_t Aflags) {
    return iniFormNameAction(iniGetFormName(), Amode, Aflags);
}

bool TFormIni::iniOpenFile(TXMLFile& Axml, bool AcanCreate) {
    std::error_code error;
    const bool exists = std::filesystem::exists(m_inifile, error);
    if (AcanCreate && exists && !isReadable(m_inifile)) {
        // Not damaged but closed to us: a new file would replace every other form's state.
        logError(resourceText("IDS_app_formstate_unread_unwritten", {m_inifile}));
        return false;
    }
    const bool loaded = Axml.load(m_inifile, DECODING_UTF8, ENCODING_1252) && Axml.getError() == 0;
    // A missing or empty file just means that nothing is stored yet and is not logged.
    if (!loaded && exists && std::filesystem::file_size(m_inifile, error) > 0)
        logError(resourceText("IDS_app_formstate_unread", {m_inifile}));
    if (loaded)
        return true;
    if (!AcanCreate)
        return false;
    if (exists && std::filesystem::file_size(m_inifile, error) > 0) {
        // Keep what could not be read; the user may still want it.
        std::filesystem::rename(m_inifile, m_inifile + ".damaged", error);
    }
    Axml.reset();
    // The callers dereference getRoot() after a true result, so a fresh document needs its root
    // here.
    Axml.createRoot("", "", "", true);
    return true;
}

// Alock belongs to the caller, because the lock has to outlast this method until the document is
// written. A load takes none: the file is replaced in one step, so it meets either the old or the
// new document.
bool TFormIni::iniBegin(int32_t Amode, TXMLFile& Axml, std::unique_ptr<TFileLock>& Alock) {
    if (m_inifile.empty() || (Amode != INI_LOAD && Amode != INI_SAVE))
        return false;
    if (Amode == INI_SAVE) {
        // Several programs share the file: each save reads, changes and replaces it while
        // holding the lock, so no save undoes another one's forms.
        Alock = std::make_unique<TFileLock>(m_inifile + ".lock");
        // Going on without the lock could overwrite what another program saves between this read
        // and this write, so the save is given up.
        if (!Alock->locked()) {
            logError(resourceText("IDS_app_formstate_unlocked", {m_inifile}));
            return false;
        }
    }
    return iniOpenFile(Axml, Amode == INI_SAVE);
}

TXMLTag* TFormIni::iniGetFormTag(TXMLTag& Aroot, const std::string& Aname, bool AcanCreate) {
    return Aroot.getChild("form", "name", Aname, AcanCreate);
}

bool TFormIni::iniWriteFile(TXMLFile& Axml) {
    // The document replaces the file in one step through a temporary file of its own.
    if (Axml.write(m_inifile, DECODING_UTF8, ENCODING_1252) == 0)
        return true;
    logError(resourceText("IDS_app_formstate_unwritten", {m_inifile}));
    return false;
}

// Gives false before touching the form when a load finds no element of that name. A save creates
// the element, and its result is that of the final write.
bool TFormIni::iniFormNameAction(const std::string& Aname, int32_t Amode, int32_t Aflags) {
    TXMLFile xml;
    std::unique_ptr<TFileLock> lock;
    if (!iniBegin(Amode, xml, lock))
        return false;
    TXMLTag* form = iniGetFormTag(*xml.getRoot(), Aname, Amode == INI_SAVE);
    if (form == nullptr)
        return false;
    iniTags(*form, Amode, Aflags);
    return Amode == INI_LOAD || iniWriteFile(xml);
}

// Works like iniFormNameAction but one level deeper, and goes straight to the controls, so the
// element Aname holds no position or size.
bool TFormIni::iniComponentAction(int32_t Amode, const std::string& Aname, QObject* Acomponent) {
    TXMLFile xml;
    std::unique_ptr<TFileLock> lock;
    if (!iniBegin(Amode, xml, lock))
        return false;
    TXMLTag* form = iniGetFormTag(*xml.getRoot(), iniGetFormName(), Amode == INI_SAVE);
    TXMLTag* element = form != nullptr ? form->getChild(Aname, Amode == INI_SAVE) : nullptr;
    if (element == nullptr)
        return false;
    iniControlsAction(Amode, *element, Acomponent);
    return Amode == INI_LOAD || iniWriteFile(xml);
}

// A save sets single attributes on the existing element; whatever the flags leave out keeps its
// stored value.
void TFormIni::iniTags(TXMLTag& Axmltag, int32_t Amode, int32_t Aflags) {
    if (Amode == INI_SAVE) {
        if (Aflags & INI_POSITION) {
            Axmltag.setParamInt("left", x());
            Axmltag.setParamInt("top", y());
        }
        if (Aflags & INI_SIZE) {
            Axmltag.setParamInt("width", width());
            Axmltag.setParamInt("height", height());
        }
    } else if (Amode == INI_LOAD) {
        // The present bounds are the starting values, so a form with a stored place but no stored
        // size keeps its current size. A pair counts when both halves are there: "left" without
        // "top" is ignored.
        int32_t left = x(), top = y(), w = width(), h = height();
        const bool placed = (Aflags & INI_POSITION) && Axmltag.hasParam("left") && Axmltag.hasParam("top");
        const bool sized = (Aflags & INI_SIZE) && Axmltag.hasParam("width") && Axmltag.hasParam("height");
        if (placed) {
            left = strToInt(Axmltag.getParam("left"));
            top = strToInt(Axmltag.getParam("top"));
        }
        if (sized) {
            w = strToInt(Axmltag.getParam("width"));
            h = strToInt(Axmltag.getParam("height"));
        }
        TRect bounds{left, top, left + w, top + h};
        // Without a stored place the form stays unplaced, so its first opening centres it.
        if (placed)
            setBoundsInWorkArea(bounds);
        else if (sized)
            resize(w, h);
    }
    if (Aflags & INI_CONTROLS)
        iniControlsAction(Amode, Axmltag, this);
}

void TFormIni::iniControlsAction(int32_t Amode, TXMLTag& Atag, QObject* Acomponent) {
    if (Amode == INI_SAVE) {
        Atag.setParam("decsep", std::string(1, getDecimalSeparator()));
        iniWriteComponents(Atag, Acomponent);
        return;
    }
    // Without a stored separator today's is assumed, and the texts then come back unchanged.
    const std::string stored = Atag.getParam("decsep");
    const char separator = stored.empty() ? getDecimalSeparator() : stored[0];
    const std::string charSet = addCharsToCharSet("+-0123456789Ee", std::string(" ") + separator);
    iniReadComponents(Atag, Acomponent, separator, charSet);
}

// However deep a control sits, its element goes directly below Atag. Names must therefore be
// unique across the whole form: two controls with the same name would share one element, and the
// later one would overwrite the earlier.
void TFormIni::iniWriteComponents(TXMLTag& Atag, QObject* Acomponent) {
    for (QObject* child : Acomponent->children()) {
        iniWriteControl(Atag, child);
        if (isContainer(child))
            iniWriteComponents(Atag, child);
    }
}

void TFormIni::iniReadComponents(TXMLTag& Atag, QObject* Acomponent, char Aseparator,
                                 const std::string& AcharSet) {
    for (QObject* child : Acomponent->children()) {
        iniReadControl(Atag, child, Aseparator, AcharSet);
        if (isContainer(child))
            iniReadComponents(Atag, child, Aseparator, AcharSet);
    }
}

void TFormIni::iniWriteControl(TXMLTag& Atag, QObject* Acomponent) {
    const std::string name = Acomponent->objectName().toStdString();
    if (name.empty())
        return;
    // The kit's interface is asked first, so a control that is also one of the Qt types below
    // still uses its own attribute. iniReadControl must test in the same order.
    if (auto* own = dynamic_cast<TFormStateValueInterface*>(Acomponent)) {
        iniSetControlValue(Atag, name, own->iniAttribute(), own->getIniValue());
    } else if (auto* edit = qobject_cast<QLineEdit*>(Acomponent)) {
        iniSetControlValue(Atag, name, "text", edit->text().toStdString());
    } else if (auto* slider = qobject_cast<QSlider*>(Acomponent)) {
        iniSetControlValue(Atag, name, "pos", int32ToStr(slider->value()));
    } else if (auto* check = qobject_cast<QCheckBox*>(Acomponent)) {
        iniSetControlValue(Atag, name, "check", boolToStr(check->isChecked()));
    } else if (auto* combo = qobject_cast<QComboBox*>(Acomponent)) {
        // The index is stored even when it is -1. When the shown text is the entry's own, a "text"
        // left by an earlier save is deleted, since reading would otherwise put it over the entry.
        iniSetControlValue(Atag, name, "index", int32ToStr(combo->currentIndex()));
        // Typing into an editable list keeps the chosen entry, so a typed text is kept
        // beside it.
        if (combo->currentIndex() == -1 ||
            (combo->isEditable() && combo->currentText() != combo->itemText(combo->currentIndex())))
            iniSetControlValue(Atag, name, "text", combo->currentText().toStdString());
        else
            controlTag(Atag, name, true)->deleteParam("text");
    } else if (auto* radio = qobject_cast<QRadioButton*>(Acomponent)) {
        iniSetControlValue(Atag, name, "check", boolToStr(radio->isChecked()));
    }
}

void TFormIni::iniReadControl(TXMLTag& Atag, QObject* Acomponent, char Aseparator,
                              const std::string& AcharSet) {
    const std::string name = Acomponent->objectName().toStdString();
    if (name.empty())
        return;
    auto text = [&] { return QString::fromStdString(iniGetControlText(Atag, name, Aseparator, AcharSet)); };
    if (auto* own = dynamic_cast<TFormStateValueInterface*>(Acomponent)) {
        const std::string attribute = own->iniAttribute();
        // Just a "text" value has its separator converted; a file name, for example, comes back
        // character by character.
        own->setIniValue(attribute == "text" ? iniGetControlText(Atag, name, Aseparator, AcharSet)
                                             : iniGetControlValue(Atag, name, attribute));
    } else if (auto* edit = qobject_cast<QLineEdit*>(Acomponent)) {
        edit->setText(text());
    } else if (auto* slider = qobject_cast<QSlider*>(Acomponent)) {
        // QSlider limits the value to its range, so the range has to be set before loading.
        slider->setValue(strToInt(iniGetControlValue(Atag, name, "pos")));
    } else if (auto* check = qobject_cast<QCheckBox*>(Acomponent)) {
        check->setChecked(strToBool(iniGetControlValue(Atag, name, "check")));
    } else if (auto* combo = qobject_cast<QComboBox*>(Acomponent)) {
        // The items must be in the list before loading, or the index is cut to -1. Choosing the
        // entry comes first because it replaces the edit text; a stored typed text then goes over
        // it. With no entry chosen, even an empty text is set, which clears the field.
        combo->setCurrentIndex(clampedIndex(iniGetControlValue(Atag, name, "index"), combo->count()));
        if (combo->isEditable() && (combo->currentIndex() == -1 || !text().isEmpty()))
            combo->setEditText(text());
    } else if (auto* radio = qobject_cast<QRadioButton*>(Acomponent)) {
        // In an auto-exclusive group Qt does not let the checked button be unchecked directly; it
        // changes when the stored one is checked.
        radio->setChecked(strToBool(iniGetControlValue(Atag, name, "check")));
    }
}

} // namespace vx
