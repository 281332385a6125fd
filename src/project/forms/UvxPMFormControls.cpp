/*
 * Gives the project's forms shared helpers: named controls, an OK and cancel row, numbers read
 * from and written to text, the extent of the project, a busy cursor and rows for parameter views.
 * The control helpers take text keys as captions, which the form translates afterwards. Unreadable
 * numbers come back as 0, so callers cannot tell them from a typed zero.
 */
#include "project/forms/UvxPMFormControls.h"

#include "core/UStrNumbers.h"
#include "core/UTrustee.h"
#include "project/UvxPMProject.h"
#include "project/UvxPMSectors.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "ui/UButtonOwn.h"
#include "ui/paramview/UParamViewEntry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <cmath>
#include <limits>
#include <memory>

namespace vx {

namespace {

template <class T>
T* named(T* Awidget, const char* Aname) {
    Awidget->setObjectName(Aname);
    return Awidget;
}

// Surrounding blanks are removed first, so " 12 " gives 12 and "abc" gives 0.
int32_t integerText(const QString& Atext) {
    int32_t value = 0;
    return tryStrToInt(Atext.trimmed().toStdString(), value) ? value : 0;
}

// A value beyond single precision counts as unreadable: 1e39 gives 0, as the largest float is
// about 3.4e38.
double numberIn(const QString& Atext) {
    double value = 0;
    return tryStrToFloat(Atext.toStdString(), value) && fitsSingle(value) ? value : 0;
}

} // namespace

// Infinities and NaN are refused by the first test.
bool fitsSingle(double Avalue) {
    return std::isfinite(Avalue) && std::fabs(Avalue) <= std::numeric_limits<float>::max();
}

std::string dialogStateFile() {
    return application().userDataFolder + "dlgparam.xml";
}

QLabel* addLabel(QWidget* Aparent, const char* Aname, const char* Akey) {
    return named(new QLabel(Akey, Aparent), Aname);
}

QLineEdit* addEdit(QWidget* Aparent, const char* Aname) {
    return named(new QLineEdit(Aparent), Aname);
}

QCheckBox* addCheck(QWidget* Aparent, const char* Aname, const char* Akey) {
    return named(new QCheckBox(Akey, Aparent), Aname);
}

// Aitems is added as one entry holding the key; null leaves the list empty.
QComboBox* addList(QWidget* Aparent, const char* Aname, const char* Aitems, bool Aeditable) {
    auto* box = named(new QComboBox(Aparent), Aname);
    box->setEditable(Aeditable);
    if (Aitems != nullptr)
        box->addItem(Aitems);
    return box;
}

void addOkCancel(QWidget* Aform, QGridLayout* Agrid, TButtonOwn*& BOK, TButtonOwn*& BCancel,
                 const char* AokKey, const char* AcancelKey) {
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    BOK = new TButtonOwn(Aform);
    BOK->setObjectName("BOK");
    BOK->caption = AokKey;
    BOK->Default = true;
    BOK->modalresult = DIALOG_OK;
    BCancel = new TButtonOwn(Aform);
    BCancel->setObjectName("BCancel");
    BCancel->caption = AcancelKey;
    BCancel->cancel = true;
    BCancel->modalresult = DIALOG_CANCEL;
    for (TButtonOwn* button : {BOK, BCancel}) {
        button->setMinimumSize(TForm_::apGetDPIScaled(90), TForm_::apGetDPIScaled(26));
        row->addWidget(button);
    }
    // Takes the next free row and spans the columns present now, so the form's other controls must
    // be in the grid before the call.
    Agrid->addLayout(row, Agrid->rowCount(), 0, 1, Agrid->columnCount());
}

double numberOf(const QLineEdit* Aedit) {
    return numberIn(Aedit->text());
}

double numberOf(const QComboBox* Abox) {
    return numberIn(Abox->currentText());
}

int32_t integerOf(const QLineEdit* Aedit) {
    return integerText(Aedit->text());
}

int32_t integerOf(const QComboBox* Abox) {
    return integerText(Abox->currentText());
}

QString numberText(double Avalue) {
    return QString::fromStdString(floatToStr(Avalue, 8));
}

// False without a project of this type or when the sectors have no extent.
bool projectArea(TFloat2d& gmin, TFloat2d& gmax) {
    auto* project = dynamic_cast<TvxPMProject*>(vxPMProject);
    if (project == nullptr)
        return false;
    TvxPMSectors& sectors = project->getSectors();
    TReadGuard guard(sectors);
    if (!sectors.getMinMax(gmin, gmax))
        return false;
    // The extent is relative to the sector zero, which is added to get absolute coordinates: a
    // minimum of (5, 6) with a zero of (1000, 2000) becomes (1005, 2006).
    const TFloat3d& zero = sectors.getSectorZero();
    gmin.init(gmin.x + zero.x, gmin.y + zero.y);
    gmax.init(gmax.x + zero.x, gmax.y + zero.y);
    return true;
}

// Qt stacks override cursors, so these objects may be nested; each destructor takes back one.
TBusyCursor::TBusyCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

TBusyCursor::~TBusyCursor() {
    QApplication::restoreOverrideCursor();
}

// The parent owns the row; the returned pointer is for adding children.
TParamViewEntry* addGroupRow(TParamViewEntry* Aparent, int32_t Aid, int32_t Atext) {
    auto group = std::make_unique<TParamViewEntry>(Aid, pveGroup, resourceText(Atext), nullptr);
    group->expanded = true;
    return Aparent->addChild(std::move(group));
}

// Choices are separated by line breaks, so a choice may contain commas; the first is preset.
TParamViewEntry* addChoiceRow(TParamViewEntry* Aparent, int32_t Aid, int32_t Atext,
                              const std::string& Achoices) {
    return Aparent->addChild(
        TParamViewEntry::createchoice(Aid, resourceText(Atext), Achoices, 0, nullptr, false, '\n'));
}

TParamViewEntry* addTypedRow(TParamViewEntry* Aparent, int32_t Aid, int32_t Atyp, int32_t Atext) {
    TParamViewEntry* row =
        Aparent->addChild(std::make_unique<TParamViewEntry>(Aid, Atyp, resourceText(Atext), nullptr));
    // Sets the number of digits along with a starting value of 0.
    if (Atyp == pveFloat)
        row->setDataFloat(0.0, FORM_ROW_DIGITS);
    return row;
}

} // namespace vx
