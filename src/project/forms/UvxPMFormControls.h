#pragma once

// Building blocks that the project's small modal dialogs share: standard controls named for
// the form-state file and carrying their text keys until the form translates itself, the
// OK and Cancel pair, and the readers of typed numbers.

#include "core/UUtils2d.h"
#include "ui/UFormIni.h"

#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace vx {

class TButtonOwn;
class TParamViewEntry;

// Modal results of the dialogs' buttons.
inline constexpr int32_t DIALOG_OK = 1;
inline constexpr int32_t DIALOG_CANCEL = 2;

// The form-state file every dialog shares, in the settings folder.
std::string dialogStateFile();

QLabel* addLabel(QWidget* Aparent, const char* Aname, const char* Akey);
QLineEdit* addEdit(QWidget* Aparent, const char* Aname);
QCheckBox* addCheck(QWidget* Aparent, const char* Aname, const char* Akey);
// A drop-down list (or, Aeditable, a list whose text may be typed) whose items are the lines
// of the text Aitems; none without a key.
QComboBox* addList(QWidget* Aparent, const char* Aname, const char* Aitems, bool Aeditable = false);

// The default OK button (result 1) and the cancel button (result 2) in the last row of
// Agrid, right-aligned.
void addOkCancel(QWidget* Aform, QGridLayout* Agrid, TButtonOwn*& BOK, TButtonOwn*& BCancel,
                 const char* AokKey, const char* AcancelKey);

// Whether single precision holds Avalue: typed numbers end up in single-precision
// coordinates, where a larger value becomes infinite. A dialog refuses a number it does not
// hold as it refuses letters.
bool fitsSingle(double Avalue);
// A typed number: either decimal separator, 0 when empty, unreadable or beyond single
// precision.
double numberOf(const QLineEdit* Aedit);
double numberOf(const QComboBox* Abox);
// A typed whole number, blanks around it allowed: 0 when empty or unreadable.
int32_t integerOf(const QLineEdit* Aedit);
int32_t integerOf(const QComboBox* Abox);
// The shortest text that reads back as Avalue (at most 8 decimals).
QString numberText(double Avalue);

// The outline files the geometry layer reads, as a file-dialog pattern list.
inline constexpr const char* OUTLINE_FILE_PATTERNS = "*.txt;*.c4dtxt;*.noi;*.landxml;*.dxf;*.shp;*.pol;*.hlg";

// The rectangle around the process's project's sectors in project coordinates (the sector
// zero point added); false without a project or sectors.
bool projectArea(TFloat2d& gmin, TFloat2d& gmax);

// The hourglass cursor for one scope.
class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// Number rows of the dialogs' property grids show this many decimals.
inline constexpr int32_t FORM_ROW_DIGITS = 5;

// Rows of a property grid below Aparent; captions are text numbers of the text table, the
// choices of a choice row its lines. A group row starts expanded, a number row at 0.
TParamViewEntry* addGroupRow(TParamViewEntry* Aparent, int32_t Aid, int32_t Atext);
TParamViewEntry* addChoiceRow(TParamViewEntry* Aparent, int32_t Aid, int32_t Atext,
                              const std::string& Achoices);
TParamViewEntry* addTypedRow(TParamViewEntry* Aparent, int32_t Aid, int32_t Atyp, int32_t Atext);

} // namespace vx
