/*
 * Turns typed tile settings into one run of the picture builder. Changes to the lists and edits,
 * as well as the OK button, lead to frmAktionen, which enables the controls for the chosen mode,
 * asks isValid and, for OK, calls run. That copies the inputs into locals, hands them to a TJob
 * that makes and drives the generator, and spins a local event loop until the job is over.
 * m_running ties the two together: while it is set, events from that loop leave frmAktionen
 * without effect. The control state is stored between dialogs through iniFormAction.
 */
#include "pictures/forms/UvxPMPicBuilderForm.h"

#include "core/UStrNumbers.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UResourceHooks.h"
#include "ui/UButtonOwn.h"
#include "ui/UJob.h"

#include <QComboBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace vx {

namespace {
// A typed pixel length must exceed this.
constexpr double MIN_PIXEL_LENGTH = 0.001;
// The colour of the bar while the builder runs.
constexpr int32_t PROGRESS_STAGE = 1;
// Interval at which run looks at its job; the bar and the end of the job can lag behind by about
// this much.
constexpr int POLL_MILLISECONDS = 10;

QGroupBox* addGroup(QWidget* Aparent, const char* Aname) {
    auto* box = new QGroupBox(Aparent);
    box->setObjectName(Aname);
    return box;
}

// Blank input is refused by its own test, so the result does not depend on what tryStrToInt makes
// of an empty text. Range checks are left to the caller.
bool readInteger(const QLineEdit* Aedit, int32_t& Avalue) {
    return tryStrToInt(Aedit->text().trimmed().toStdString(), Avalue) && !Aedit->text().trimmed().isEmpty();
}

// Besides being a number, the value has to pass fitsSingle, so input that parses as a double can
// still be refused. As in readInteger, blank text counts as invalid.
bool readNumber(const QLineEdit* Aedit, double& Avalue) {
    return tryStrToFloat(Aedit->text().toStdString(), Avalue) && fitsSingle(Avalue) &&
           !Aedit->text().trimmed().isEmpty();
}

} // namespace

TvxPMPicBuilderForm::TvxPMPicBuilderForm(QWidget* Aowner, TvxPMProject& Aproject) : TFormIni(Aowner) {
    setObjectName("vxPMPicBuilderForm");
    setWindowTitle("IDS_FvxPMPB_C");
    m_inifile = dialogStateFile();
    // Holds the project by reference, and the maker is called on the job's thread during a run, so
    // the project has to outlive the dialog.
    m_makeGenerator = [&Aproject](TvxPMPicBuilderGenerator::TProgress Aprogress) {
        return std::make_unique<TvxPMPicBuilderGenerator>(Aproject, std::move(Aprogress));
    };
    auto* grid = new QGridLayout(this);

    QGroupBox* PGrid = addGroup(this, "PGrid");
    auto* parts = new QGridLayout(PGrid);
    STParts = addLabel(PGrid, "STParts", "IDS_FvxPMPB_RParts_C");
    CBParts = addList(PGrid, "CBParts", "IDS_FvxPMPB_RParts_S");
    parts->addWidget(STParts, 0, 0);
    parts->addWidget(CBParts, 0, 1, 1, 2);
    // A titled row of an x and a y edit.
    const auto addPair = [&](const char* Alabel, const char* Akey, const char* Ax, const char* Ay,
                             QLabel*& label, QLineEdit*& x, QLineEdit*& y) {
        // Taken once before anything is added, because the first addWidget would already raise
        // rowCount. The list sits in row 0, so the four pairs land in rows 1 to 4.
        const int row = parts->rowCount();
        label = addLabel(PGrid, Alabel, Akey);
        x = addEdit(PGrid, Ax);
        y = addEdit(PGrid, Ay);
        parts->addWidget(label, row, 0);
        parts->addWidget(x, row, 1);
        parts->addWidget(y, row, 2);
    };
    addPair("STPartsN", "IDS_FvxPMPB_STPartsN_C", "SPartsNX", "SPartsNY", STPartsN, SPartsNX, SPartsNY);
    addPair("STPartsB", "IDS_FvxPMPB_STPartsB_C", "SPartsBX", "SPartsBY", STPartsB, SPartsBX, SPartsBY);
    addPair("STAreaMin", "IDS_FvxPMPB_STAreaMin_C", "SAreaMinX", "SAreaMinY", STAreaMin, SAreaMinX,
            SAreaMinY);
    addPair("STAreaMax", "IDS_FvxPMPB_STAreaMax_C", "SAreaMaxX", "SAreaMaxY", STAreaMax, SAreaMaxX,
            SAreaMaxY);

    QGroupBox* PAufl = addGroup(this, "PAufl");
    auto* resolution = new QGridLayout(PAufl);
    STAuflP = addLabel(PAufl, "STAuflP", "IDS_FvxPMPB_STAuflP_C");
    CBAuflRes = addList(PAufl, "CBAuflRes", "IDS_FvxPMPB_STAufl_S", true);
    STAufl = addLabel(PAufl, "STAufl", "IDS_FvxPMPB_STAufl_C");
    CBAuflX = addList(PAufl, "CBAuflX", "IDS_FvxPMPB_STAuflxy_S", true);
    CBAuflY = addList(PAufl, "CBAuflY", "IDS_FvxPMPB_STAuflxy_S", true);
    resolution->addWidget(STAuflP, 0, 0);
    resolution->addWidget(CBAuflRes, 0, 1, 1, 2);
    resolution->addWidget(STAufl, 1, 0);
    resolution->addWidget(CBAuflX, 1, 1);
    resolution->addWidget(CBAuflY, 1, 2);

    STFile = addLabel(this, "STFile", "IDS_FvxPMPB_STFile_C");
    Sfilename = addEdit(this, "Sfilename");
    STtfw = addLabel(this, "STtfw", "IDS_FvxPMPB_Rtfw_C");
    CBtfw = addList(this, "CBtfw", "IDS_FvxPMPB_Rtfw_S");
    STFormat = addLabel(this, "STFormat", "IDS_FvxPMPB_STFormat_C");
    CBFormat = addList(this, "CBFormat", "IDS_FvxPMPB_CBFormat_S");
    Progress = new TProgressBarOwn(this);
    Progress->setObjectName("Progress");
    Progress->setMinimumHeight(TForm_::apGetDPIScaled(6));
    STResult = addLabel(this, "STResult", "");
    STResult->setWordWrap(true);
    grid->addWidget(PGrid, 0, 0, 1, 2);
    grid->addWidget(PAufl, 1, 0, 1, 2);
    grid->addWidget(STFile, 2, 0);
    grid->addWidget(Sfilename, 2, 1);
    grid->addWidget(STtfw, 3, 0);
    grid->addWidget(CBtfw, 3, 1);
    grid->addWidget(STFormat, 4, 0);
    grid->addWidget(CBFormat, 4, 1);
    grid->addWidget(Progress, 5, 0, 1, 2);
    grid->addWidget(STResult, 6, 0, 1, 2);
    addOkCancel(this, grid, BOK, BCancel, "IDS_FvxPMPB_BOK_C", "IDS_FvxPMPB_BCancel_C");
    // OK closes the dialog only once the run wrote every tile.
    BOK->modalresult = 0;
    setTranslation();
    // Defaults go in before the INI_LOAD below, so that state restored there can replace them.
    CBAuflRes->setEditText("0.2");
    CBAuflX->setEditText("256");
    CBAuflY->setEditText("256");
    Progress->hide();
    STResult->hide();
    iniFormAction(INI_LOAD, INI_POSITION | INI_CONTROLS);

    BOK->OnClick = [this](QObject* Asender) { frmAktionen(Asender); };
    // Both signals are needed: typing into an editable list changes its text but not its index,
    // while a fixed list only reports the index. Two calls for one change do no harm, as
    // frmAktionen just works the state out again.
    for (QComboBox* box : {CBParts, CBAuflRes, CBAuflX, CBAuflY, CBtfw, CBFormat}) {
        QObject::connect(box, &QComboBox::currentIndexChanged, this, [this, box] { frmAktionen(box); });
        QObject::connect(box, &QComboBox::editTextChanged, this, [this, box] { frmAktionen(box); });
    }
    for (QLineEdit* edit :
         {SPartsNX, SPartsNY, SPartsBX, SPartsBY, SAreaMinX, SAreaMinY, SAreaMaxX, SAreaMaxY, Sfilename})
        QObject::connect(edit, &QLineEdit::textChanged, this, [this, edit] { frmAktionen(edit); });
    // The handlers were connected after the defaults and stored values were set, so this one call
    // brings the enabled states and OK in line with them.
    frmAktionen(nullptr);
}

TvxPMPicBuilderForm::~TvxPMPicBuilderForm() {
    // The controls are children of the dialog and are deleted by the base destructors, so they can
    // still be read at this point.
    iniFormAction(INI_SAVE, INI_POSITION | INI_CONTROLS);
}

// Compares the text rather than using currentIndex, which in an editable list keeps pointing at
// the old entry after something else was typed.
int32_t TvxPMPicBuilderForm::typedIndex(const QComboBox* Abox) {
    return Abox->findText(Abox->currentText(), Qt::MatchExactly);
}

// Text that is no integer gives -1, but a typed negative number is returned as it is: "abc" gives
// -1 and "-5" gives -5. Callers therefore test for below zero, not for -1.
int32_t TvxPMPicBuilderForm::pixelCount(const QComboBox* Abox) {
    if (typedIndex(Abox) == 0)
        return 0;
    int32_t count = -1;
    const std::string text = Abox->currentText().trimmed().toStdString();
    return !text.empty() && tryStrToInt(text, count) ? count : -1;
}

// False for the first list entry, which hands the resolution over to the pixel counts, and Avalue
// is then 0. The limit itself is refused: "0.001" fails, "0.002" passes.
bool TvxPMPicBuilderForm::pixelLength(double& Avalue) const {
    Avalue = 0;
    return typedIndex(CBAuflRes) != 0 && tryStrToFloat(CBAuflRes->currentText().toStdString(), Avalue) &&
           Avalue > MIN_PIXEL_LENGTH;
}

// Checks only what the chosen mode and resolution use, so a leftover "abc" in a disabled edit does
// not block OK. The file name is not part of the check.
bool TvxPMPicBuilderForm::isValid() const {
    const int32_t mode = CBParts->currentIndex();
    bool valid = mode >= PICBUILDER_MODE_SECTORS && mode <= PICBUILDER_MODE_AREA_SIZES &&
                 CBFormat->currentIndex() >= 0 && CBtfw->currentIndex() >= 0;
    double length = 0;
    if (typedIndex(CBAuflRes) != 0) {
        valid = valid && pixelLength(length);
    } else {
        // One of the two counts may be 0, but not both: 256 and 0 pass, 0 and 0 fail.
        const int32_t x = pixelCount(CBAuflX), y = pixelCount(CBAuflY);
        valid = valid && x >= 0 && y >= 0 && (x > 0 || y > 0);
    }
    if (mode == PICBUILDER_MODE_COUNTS || mode == PICBUILDER_MODE_AREA_COUNTS) {
        int32_t x = 0, y = 0;
        valid = valid && readInteger(SPartsNX, x) && readInteger(SPartsNY, y) && x > 0 && y > 0;
    }
    if (mode == PICBUILDER_MODE_SIZES || mode == PICBUILDER_MODE_AREA_SIZES) {
        double x = 0, y = 0;
        valid = valid && readNumber(SPartsBX, x) && readNumber(SPartsBY, y) && x >= 1 && y >= 1;
    }
    if (mode == PICBUILDER_MODE_AREA_COUNTS || mode == PICBUILDER_MODE_AREA_SIZES) {
        // An area without width or height has nothing to divide.
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        valid = valid && readNumber(SAreaMinX, minX) && readNumber(SAreaMinY, minY) &&
                readNumber(SAreaMaxX, maxX) && readNumber(SAreaMaxY, maxY) && maxX > minX && maxY > minY;
    }
    return valid;
}

void TvxPMPicBuilderForm::frmAktionen(QObject* Asender) {
    // The event loop in run keeps delivering events, so without this return a signal could enable
    // controls again or start a second run inside the first.
    if (m_running)
        return;
    const int32_t mode = CBParts->currentIndex();
    const bool counts = mode == PICBUILDER_MODE_COUNTS || mode == PICBUILDER_MODE_AREA_COUNTS;
    const bool sizes = mode == PICBUILDER_MODE_SIZES || mode == PICBUILDER_MODE_AREA_SIZES;
    const bool area = mode == PICBUILDER_MODE_AREA_COUNTS || mode == PICBUILDER_MODE_AREA_SIZES;
    const bool byCounts = typedIndex(CBAuflRes) == 0;
    // The count boxes matter only while the resolution list shows its first entry.
    CBAuflX->setEnabled(byCounts);
    CBAuflY->setEnabled(byCounts);
    for (QWidget* control : std::initializer_list<QWidget*>{STPartsN, SPartsNX, SPartsNY})
        control->setEnabled(counts);
    for (QWidget* control : std::initializer_list<QWidget*>{STPartsB, SPartsBX, SPartsBY})
        control->setEnabled(sizes);
    for (QWidget* control :
         std::initializer_list<QWidget*>{STAreaMin, SAreaMinX, SAreaMinY, STAreaMax, SAreaMaxX, SAreaMaxY})
        control->setEnabled(area);
    const bool valid = isValid();
    BOK->setEnabled(valid);
    if (Asender == BOK && valid)
        run();
}

void TvxPMPicBuilderForm::run() {
    // Everything the run needs is read here, on the main thread.
    const int32_t mode = CBParts->currentIndex();
    const std::string filename = Sfilename->text().toStdString();
    // Index 0 ends up at BMP through the last branch; isValid has already ruled out -1, an empty
    // selection.
    const int32_t format = CBFormat->currentIndex() == 1   ? PICBUILDER_FORMAT_TGA
                           : CBFormat->currentIndex() == 2 ? PICBUILDER_FORMAT_TIF
                                                           : PICBUILDER_FORMAT_BMP;
    const int32_t geoformat = CBtfw->currentIndex() == 1   ? PICBUILDER_GEO_TFW
                              : CBtfw->currentIndex() == 2 ? PICBUILDER_GEO_BGR
                                                           : PICBUILDER_GEO_NONE;
    // The return value is not needed: with the first entry length stays 0, and any other text has
    // passed isValid and is above MIN_PIXEL_LENGTH.
    double length = 0;
    pixelLength(length);
    // With a pixel length given, the count boxes may hold anything, so negative results are raised
    // to 0.
    const int32_t pixelsX = std::max(0, pixelCount(CBAuflX)), pixelsY = std::max(0, pixelCount(CBAuflY));
    // Edits of other modes were not validated and may hold anything; the switch below passes on
    // only those of the current mode.
    const int32_t countX = integerOf(SPartsNX), countY = integerOf(SPartsNY);
    const double sizeX = numberOf(SPartsBX), sizeY = numberOf(SPartsBY);
    const TFloat2d areaMin = makeFloat2d(numberOf(SAreaMinX), numberOf(SAreaMinY));
    const TFloat2d areaMax = makeFloat2d(numberOf(SAreaMaxX), numberOf(SAreaMaxY));

    bool result = false;
    int32_t failed = 0;
    // Declared apart from its creation because the job's own function captures it to report
    // progress. The function also writes result and failed by reference, which works because run
    // does not return before the loop has seen the job end.
    std::unique_ptr<TJob> job;
    job = std::make_unique<TJob>([&] {
        std::unique_ptr<TvxPMPicBuilderGenerator> generator =
            m_makeGenerator([&job](int32_t Apercent) { job->setProgress(Apercent, PROGRESS_STAGE); });
        generator->setOutput(filename, format, geoformat);
        // The dialog takes the length of one pixel; the builder pixels per unit.
        if (std::abs(length) > 1e-8)
            generator->setResolution(1 / length);
        else
            generator->setPixels(pixelsX, pixelsY);
        switch (mode) {
        case PICBUILDER_MODE_SECTORS:
            result = generator->generatePicturesSecs();
            break;
        case PICBUILDER_MODE_COUNTS:
            result = generator->generatePicturesAnz(countX, countY);
            break;
        case PICBUILDER_MODE_SIZES:
            result = generator->generatePicturesSize(sizeX, sizeY);
            break;
        case PICBUILDER_MODE_AREA_COUNTS:
            result = generator->generatePicturesAreaGlobalAnz(areaMin, areaMax, countX, countY);
            break;
        // Only PICBUILDER_MODE_AREA_SIZES gets here, since isValid limits the mode to the five
        // constants.
        default:
            result = generator->generatePicturesAreaGlobalSize(areaMin, areaMax, sizeX, sizeY);
            break;
        }
        failed = generator->failed();
    });

    // Set before the loop starts, so that no event handled there gets past the first test in
    // frmAktionen.
    m_running = true;
    setControlsEnabled(false);
    STResult->hide();
    // Comes after setControlsEnabled(false), so the bar is enabled while the inputs are not.
    Progress->setEnabled(true);
    Progress->setStage(PROGRESS_STAGE);
    Progress->setProgress(0);
    Progress->show();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        Progress->follow(*job);
        // Both states have to be over; the loop goes on while the job is either prepared or busy.
        if (!job->isBusy() && !job->isPrepared())
            loop.quit();
    });
    // The timer fires only when events are processed, which happens in exec, after the job was
    // started.
    poll.start(POLL_MILLISECONDS);
    job->start();
    loop.exec();
    job.reset();
    // Must be cleared before the frmAktionen call below, which would otherwise return at once and
    // leave controls enabled that the mode does not use.
    m_running = false;
    setControlsEnabled(true);
    Progress->hide();
    frmAktionen(nullptr);
    if (result) {
        done(DIALOG_OK);
        return;
    }
    // A run can fail without a failed tile; the count is then 0 and the other message is shown.
    STResult->setText(
        QString::fromStdString(failed > 0 ? resourceText("IDS_FvxPMPB_Failed", {std::to_string(failed)})
                                          : resourceText("IDS_FvxPMPB_Refused")));
    STResult->show();
}

} // namespace vx
