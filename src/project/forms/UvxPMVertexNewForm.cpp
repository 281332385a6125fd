/*
 * Turns files picked by the user into height-point sources of a project. The chosen list entry
 * decides the file patterns, whether OK is enabled and which source class reads a file. Each file
 * is then loaded and checked for points before the project takes the new source over under a write
 * guard. An elevation tile takes a detour: its first geometry is set from the file, shown in a
 * second dialog and written back before the load. Both dialogs restore their state at the end of
 * construction and store it when they are destroyed.
 */
#include "project/forms/UvxPMVertexNewForm.h"

#include "core/UFileUtils.h"
#include "core/UProcessLogInterface.h"
#include "core/UResultCodes.h"
#include "core/UTrustee.h"
#include "project/UApplicationStatusbar.h"
#include "project/UvxPMProject.h"
#include "project/UvxPMVertexImport.h"
#include "project/UvxPMVertexImportHGT.h"
#include "project/UvxPMVertices.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonOwn.h"
#include "ui/UUiServices.h"
#include "ui/paramview/UFileNameControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

namespace vx {

namespace {

// The status bar entry of long operations.
constexpr int32_t STATUS_ENTRY = 2;

// The picture above the tile dialog's fields.
constexpr const char* HGT_DIALOG_PICTURE = "B_VXPMLOADHGTP";

// The list entry of a format text: what stands before its first ";".
QString formatEntry(int32_t Atext) {
    const std::string text = resourceText(Atext);
    // Without a ";" find gives npos and substr returns the whole text; "Points;*.xyz" would give
    // "Points".
    return QString::fromStdString(text.substr(0, text.find(';')));
}

} // namespace

// --- TvxPMVertexNewForm ------------------------------------------------------------------

TvxPMVertexNewForm::TvxPMVertexNewForm(QWidget* Aowner, TvxPMProject& Aproject)
    : TFormIni(Aowner), m_project(Aproject) {
    setObjectName("vxPMVertexNewForm");
    setWindowTitle("IDS_FvxPMVN_C");
    m_inifile = dialogStateFile();
    auto* grid = new QGridLayout(this);
    CBformat = addList(this, "CBformat", nullptr);
    Ffile = new TFileNameControl(this);
    Ffile->setObjectName("Ffile");
    Ffile->Caption = "IDS_FvxPMVN_Ffile_C";
    Ffile->Settyp(fncTypFileFiles);
    Ffile->showreadonly = false;
    grid->addWidget(CBformat, 0, 0);
    grid->addWidget(Ffile, 1, 0);
    addOkCancel(this, grid, BOK, BCancel, "IDS_FvxPMVN_BOK_C", "IDS_FvxPMVN_BCancel_C");
    setTranslation();
    // The first tuple names the type, and the braces of the others convert to it. The stored state
    // refers to an entry by its index, so another order here would make a stored choice mean
    // another format.
    for (const auto& [id, text, filter] :
         {std::tuple{VERTEX_FORMAT_XY, TEXT_VERTEX_FORMAT_XY, VERTEX_FILE_PATTERNS},
          {VERTEX_FORMAT_YX, TEXT_VERTEX_FORMAT_YX, VERTEX_FILE_PATTERNS},
          {VERTEX_FORMAT_HGT, TEXT_VERTEX_FORMAT_HGT, HGT_FILE_PATTERNS}}) {
        // count() is read before addItem and so is the index the new entry is about to get: 0, 1
        // and 2 for the formats 1, 2 and 3.
        m_formats.push_back({CBformat->count(), id, filter});
        CBformat->addItem(formatEntry(text));
    }
    // Qt selects the first entry added to an empty list. This takes it back, so that OK stays off
    // until a format is chosen or restored.
    CBformat->setCurrentIndex(-1);
    // A stored index beyond the list chooses its last entry.
    iniFormAction(INI_LOAD, INI_POSITION | INI_CONTROLS);
    // Connected only after the stored state is in; the direct call that follows sets the filter
    // and OK once for whatever was restored.
    QObject::connect(CBformat, &QComboBox::currentIndexChanged, this, [this] { frmUpdate(); });
    frmUpdate();
}

TvxPMVertexNewForm::~TvxPMVertexNewForm() {
    // Runs after OK and Cancel alike. The child controls still exist here, because the QWidget
    // base deletes them only after this body.
    iniFormAction(INI_SAVE, INI_POSITION | INI_CONTROLS);
}

// Gives null for index -1, since the entries count from 0. The pointer leads into m_formats and
// stays valid because only the constructor changes that vector.
const TvxPMVertexNewFormat* TvxPMVertexNewForm::chosen() const {
    for (const TvxPMVertexNewFormat& format : m_formats)
        if (format.itemindex == CBformat->currentIndex())
            return &format;
    return nullptr;
}

void TvxPMVertexNewForm::frmUpdate() {
    const TvxPMVertexNewFormat* format = chosen();
    if (format != nullptr)
        Ffile->SetFileFilterStr(format->filter);
    BOK->setEnabled(format != nullptr);
}

bool TvxPMVertexNewForm::generateNewVertex() {
    bool added = false;
    // A file that gives no source is skipped and the others still run. The call has to stand
    // before "|| added": the other way round, short-circuiting would drop every source after the
    // first one added.
    for (const std::string& file : Ffile->getFileNamesList())
        if (std::unique_ptr<TvxPMVertexAbstract> vertex = createVertex(file))
            added = addVertexToProject(std::move(vertex)) || added;
    return added;
}

bool TvxPMVertexNewForm::addVertexToProject(std::unique_ptr<TvxPMVertexAbstract> Avertex) {
    if (!Avertex)
        return false;
    TvxPMVertices& vertices = m_project.getVertices();
    // Held for the append alone; the file has been read by then, so the project's sources are not
    // locked during a long load.
    TWriteGuard guard(vertices);
    vertices.addVertex(std::move(Avertex));
    return true;
}

std::unique_ptr<TvxPMVertexAbstract> TvxPMVertexNewForm::createVertex(const std::string& Afilename) {
    const TvxPMVertexNewFormat* format = chosen();
    if (format == nullptr)
        return nullptr;
    const std::string loading = resourceText(TEXT_INPUT_LOADING, {Afilename});
    TApplicationStatusbar::status(loading, STATUS_ENTRY);
    std::unique_ptr<TvxPMVertexImport> vertex;
    if (format->formatid == VERTEX_FORMAT_HGT) {
        // Checked before the dialog opens, so that nobody is asked about the geometry of a missing
        // tile.
        if (!fileExists(Afilename))
            return nullptr;
        auto tile = std::make_unique<TvxPMVertexImportHGT>();
        {
            // Ends with this block, so the tile is not locked while the dialog waits for the user;
            // setParameters and makeParameters take guards of their own.
            TWriteGuard guard(*tile);
            // A new source starts from the default transformation of its project.
            tile->setProject(m_project);
            tile->defineFromFilename(Afilename);
        }
        TvxPMLoadHGTPropertyForm dialog(this);
        dialog.setParameters(*tile);
        if (dialog.exec() != DIALOG_OK)
            return nullptr;
        dialog.makeParameters(*tile);
        vertex = std::move(tile);
    } else {
        // The argument is true for x before y. Only formats 1 and 2 get here, so anything but 1
        // means y before x.
        vertex = std::make_unique<TvxPMVertexImportBase>(format->formatid == VERTEX_FORMAT_XY);
        TWriteGuard guard(*vertex);
        vertex->setProject(m_project);
    }
    int32_t code = 0;
    {
        TBusyCursor busy;
        TWriteGuard guard(*vertex);
        code = vertex->load(Afilename);
    }
    // The points decide, not the code: a file read with an error code still becomes a source if it
    // gave points.
    if (!vertex->hasData()) {
        // A file that could not be read has had its reason logged by the source; one that was
        // read without giving a point says so here, or nothing would tell the user.
        if (code == 0)
            logProjectLine(PROCESSLOG_ERROR,
                           resourceText(TEXT_INPUT_UNREADABLE, {Afilename, getErrorText(RESULT_NO_DATA)}));
        return nullptr;
    }
    // Logged only now that the source has points, with the same text the status bar showed before
    // the load.
    logProjectLine(PROCESSLOG_MESSAGE, loading);
    return vertex;
}

// --- TvxPMLoadHGTPropertyForm ------------------------------------------------------------

TvxPMLoadHGTPropertyForm::TvxPMLoadHGTPropertyForm(QWidget* Aowner) : TFormIni(Aowner) {
    setObjectName("vxLoadHGTPropertyForm");
    setWindowTitle("IDS_FvxLHGTP_C");
    m_inifile = dialogStateFile();
    auto* grid = new QGridLayout(this);
    Itop = new QLabel(this);
    Itop->setObjectName("Itop");
    QImage picture;
    // A missing picture is no error; the label just stays empty.
    if (getUiServices().getBmp(HGT_DIALOG_PICTURE, picture) && !picture.isNull())
        Itop->setPixmap(QPixmap::fromImage(picture));
    CBborderbf = addCheck(this, "CBborderbf", "IDS_FvxLHGTP_CBbdbf_C");
    CBborderbl = addCheck(this, "CBborderbl", "IDS_FvxLHGTP_CBbdbl_C");
    CBborderlf = addCheck(this, "CBborderlf", "IDS_FvxLHGTP_CBbdlf_C");
    CBborderll = addCheck(this, "CBborderll", "IDS_FvxLHGTP_CBbdll_C");
    PGB1 = new QGroupBox(this);
    PGB1->setObjectName("PGB1");
    STzero = addLabel(PGB1, "STzero", "IDS_FvxLHGTP_Szero_C");
    STsize = addLabel(PGB1, "STsize", "IDS_FvxLHGTP_Ssize_C");
    STres = addLabel(PGB1, "STres", "IDS_FvxLHGTP_Sres_C");
    Szerob = addEdit(PGB1, "Szerob");
    Szerol = addEdit(PGB1, "Szerol");
    Ssizeb = addEdit(PGB1, "Ssizeb");
    Ssizel = addEdit(PGB1, "Ssizel");
    Sresb = addEdit(PGB1, "Sresb");
    Sresl = addEdit(PGB1, "Sresl");
    auto* fields = new QGridLayout(PGB1);
    int row = 0;
    for (const auto& [label, b, l] :
         {std::tuple{STzero, Szerob, Szerol}, {STsize, Ssizeb, Ssizel}, {STres, Sresb, Sresl}}) {
        fields->addWidget(label, row, 0);
        fields->addWidget(b, row, 1);
        fields->addWidget(l, row, 2);
        ++row;
    }
    grid->addWidget(Itop, 0, 0, 1, 2);
    grid->addWidget(CBborderbf, 1, 0);
    grid->addWidget(CBborderbl, 1, 1);
    grid->addWidget(CBborderlf, 2, 0);
    grid->addWidget(CBborderll, 2, 1);
    grid->addWidget(PGB1, 3, 0, 1, 2);
    // A grown dialog leaves its room above OK and Cancel; the picture and the fields stay together.
    grid->setRowStretch(4, 1);
    addOkCancel(this, grid, BOK, BCancel, "IDS_FvxLHGTP_BOK_C", "IDS_FvxLHGTP_BCancel_C");
    setTranslation();
    // Only the position is restored: the fields describe one tile, and setParameters fills them
    // from it.
    iniFormAction(INI_LOAD, INI_POSITION);
}

TvxPMLoadHGTPropertyForm::~TvxPMLoadHGTPropertyForm() {
    iniFormAction(INI_SAVE, INI_POSITION);
}

// The x of each pair is the latitude and goes to the field ending in b, the y is the longitude and
// goes to the one ending in l.
void TvxPMLoadHGTPropertyForm::setParameters(TvxPMVertexImportHGT& Avertex) {
    TReadGuard guard(Avertex);
    for (const auto& [value, b, l] : {std::tuple{Avertex.getRes(), Sresb, Sresl},
                                      {Avertex.getSize(), Ssizeb, Ssizel},
                                      {Avertex.getZero(), Szerob, Szerol}}) {
        b->setText(numberText(value.x));
        l->setText(numberText(value.y));
    }
    const int32_t borders = Avertex.getBorders();
    // Each edge is a bit of its own, so one mask can tick several boxes: north and west together
    // tick CBborderbf and CBborderlf.
    CBborderbf->setChecked((borders & HGT_BORDER_NORTH) != 0);
    CBborderbl->setChecked((borders & HGT_BORDER_SOUTH) != 0);
    CBborderlf->setChecked((borders & HGT_BORDER_WEST) != 0);
    CBborderll->setChecked((borders & HGT_BORDER_EAST) != 0);
}

// Writes every field back, edited or not, so a field the user emptied sets its value to 0 instead
// of keeping the tile's old one.
void TvxPMLoadHGTPropertyForm::makeParameters(TvxPMVertexImportHGT& Avertex) const {
    TWriteGuard guard(Avertex);
    Avertex.setRes(makeFloat2d(numberOf(Sresb), numberOf(Sresl)));
    Avertex.setSize(makeFloat2d(numberOf(Ssizeb), numberOf(Ssizel)));
    Avertex.setZero(makeFloat2d(numberOf(Szerob), numberOf(Szerol)));
    // Built up from 0, so that an unticked box takes its edge out even if the tile had it before.
    int32_t borders = 0;
    for (const auto& [box, bit] : {std::pair{CBborderbf, HGT_BORDER_NORTH},
                                   {CBborderbl, HGT_BORDER_SOUTH},
                                   {CBborderlf, HGT_BORDER_WEST},
                                   {CBborderll, HGT_BORDER_EAST}})
        if (box->isChecked())
            borders |= bit;
    Avertex.setBorders(borders);
}

} // namespace vx
