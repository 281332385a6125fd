/*
 * Adds new tree sources to a group as chosen in a dialog: an empty drawn one with a typed name, or
 * one for each picked file that can be read. chosen maps the list's current item to its format,
 * which steers the rest: frmUpdate shows the controls it uses and generateNewTrees acts on it. For
 * files, createImportSource finds the importer and has it read the file, going through
 * loadPolyImport for forest polygons, which also take the dialog's options. A source that fails to
 * load is logged and does not reach the group.
 */
#include "buildings_trees/forms/UvxPMTreesNewForm.h"

#include "buildings_trees/trees/UvxPMTrees2d.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "buildings_trees/trees/UvxPMTreesImport.h"
#include "buildings_trees/trees/UvxPMTreesPoly.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "environments/rules/UvxPMShapeRuleConstraints.h"
#include "project/UApplicationStatusbar.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UApplication.h"
#include "resources/UFormatRegistry.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonOwn.h"
#include "ui/paramview/UFileNameControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace vx {

namespace {

// The status bar entry of long operations.
constexpr int32_t STATUS_ENTRY = 2;
// The forest-polygon imports keep their filters this way.
constexpr int32_t SHAPE_FILTER_GROWTH = 4;

// The constructor copies each format into m_formats and replaces its -1 with the item's place in
// the list. load marks formats read from files, poly and shape choose the options shown, and the
// last text is the name the importer is looked up by; rows without files leave it out.
struct TFormatRow {
    int32_t text;
    TvxPMTreesNewFormat format;
};

// The formats in list order.
const TFormatRow FORMAT_ROWS[] = {
    {TEXT_TREES_FORMAT_BAA, {-1, TREES_FORMAT_BAA, true, "*.baa", false, false, "BAA"}},
    {TEXT_TREES_FORMAT_XYHT, {-1, TREES_FORMAT_XYHT, true, "*.xyht", false, false, "XYHT"}},
    {TEXT_TREES_FORMAT_DXF, {-1, TREES_FORMAT_DXF, true, "*.dxf", false, false, "DXF"}},
    {TEXT_TREES_FORMAT_CONSTRUCT, {-1, TREES_FORMAT_CONSTRUCT, false, "", false, false}},
    {TEXT_TREES_FORMAT_POLY_OUTLINE,
     {-1, TREES_FORMAT_POLY_OUTLINE, true, OUTLINE_FILE_PATTERNS, true, false, "forest outlines"}},
    {TEXT_TREES_FORMAT_POLY_TXTLR,
     {-1, TREES_FORMAT_POLY_TXTLR, true, "*.txtlr", true, false, "TXTLR forests"}},
    {TEXT_TREES_FORMAT_POLY_SHAPE,
     {-1, TREES_FORMAT_POLY_SHAPE, true, "*.shp", false, true, "shape forests"}},
    {TEXT_TREES_FORMAT_POLY_CONSTRUCT, {-1, TREES_FORMAT_POLY_CONSTRUCT, false, "", false, false}},
};

// The formulas of a shape filter typed as one text: pieces between ";" outside quotes,
// trimmed, the empty ones dropped.
void addShapeFormulas(std::string Atext, TvxPMShapeRuleConstraints& Afilter) {
    // Each pass takes one piece off the front of Atext, a private copy, until nothing is left: "A;
    // ;B" adds A and B.
    while (!Atext.empty()) {
        const std::string formula(trimView(cutTokenQuoted(Atext, ';')));
        if (!formula.empty())
            Afilter.addFormular(formula);
    }
}

} // namespace

TvxPMTreesNewForm::TvxPMTreesNewForm(QWidget* Aowner) : TFormIni(Aowner) {
    setObjectName("vxPMTreesNewForm");
    setWindowTitle("IDS_FvxPMTN_C");
    m_inifile = dialogStateFile();
    auto* grid = new QGridLayout(this);
    CBformat = addList(this, "CBformat", nullptr);
    Ffile = new TFileNameControl(this);
    Ffile->setObjectName("Ffile");
    Ffile->Caption = "IDS_FvxPMTN_Ffile_C";
    Ffile->Settyp(fncTypFileFiles);
    Ffile->showreadonly = false;
    STname = addLabel(this, "STname", "IDS_FvxPMTN_STname_C");
    Sname = addEdit(this, "Sname");
    CBNoOrientate = addCheck(this, "CBNoOrientate", "IDS_FvxPMTN_CBNoOrientate_C");
    CBSortHolesUp = addCheck(this, "CBSortHolesUp", "IDS_FvxPMTN_CBSortHolesUp_C");
    STShapeFilter = addLabel(this, "STShapeFilter", "IDS_FvxPMTN_STShapeFilter_C");
    SShapeFilter = addEdit(this, "SShapeFilter");
    STShapeEndHeight = addLabel(this, "STShapeEndHeight", "IDS_FvxPMTN_STShapeEndHeight_C");
    SShapeEndHeight = addEdit(this, "SShapeEndHeight");
    grid->addWidget(CBformat, 0, 0, 1, 2);
    grid->addWidget(Ffile, 1, 0, 1, 2);
    grid->addWidget(STname, 2, 0);
    grid->addWidget(Sname, 2, 1);
    grid->addWidget(CBNoOrientate, 3, 0, 1, 2);
    grid->addWidget(CBSortHolesUp, 4, 0, 1, 2);
    grid->addWidget(STShapeFilter, 5, 0);
    grid->addWidget(SShapeFilter, 5, 1);
    grid->addWidget(STShapeEndHeight, 6, 0);
    grid->addWidget(SShapeEndHeight, 6, 1);
    // The room a grown dialog gains goes to an empty row above the buttons, not to the file
    // field, which would push the options away from it.
    grid->setRowStretch(7, 1);
    addOkCancel(this, grid, BOK, BCancel, "IDS_FvxPMTN_BOK_C", "IDS_FvxPMTN_BCancel_C");
    setTranslation();
    for (const TFormatRow& row : FORMAT_ROWS) {
        m_formats.push_back(row.format);
        // The count before addItem is the place the new item is about to take, so the eight rows
        // get 0 to 7.
        m_formats.back().itemindex = CBformat->count();
        CBformat->addItem(QString::fromStdString(resourceText(row.text)));
    }
    // A combo box selects the first item added to it. Clearing that leaves the choice to the
    // stored controls, and frmUpdate falls back to the first format if none was restored.
    CBformat->setCurrentIndex(-1);
    // Comes before the signal is connected, so that a restored format does not run frmUpdate by
    // itself; the call below does so once.
    iniFormAction(INI_LOAD, INI_POSITION | INI_CONTROLS);
    QObject::connect(CBformat, &QComboBox::currentIndexChanged, this, [this] { frmUpdate(); });
    frmUpdate();
}

TvxPMTreesNewForm::~TvxPMTreesNewForm() {
    iniFormAction(INI_SAVE, INI_POSITION | INI_CONTROLS);
}

// Null when no item is chosen: the index is then -1, while the entries in m_formats have been
// given 0 or more.
const TvxPMTreesNewFormat* TvxPMTreesNewForm::chosen() const {
    for (const TvxPMTreesNewFormat& format : m_formats)
        if (format.itemindex == CBformat->currentIndex())
            return &format;
    return nullptr;
}

// Outlines and TXTLR show the orientation and hole boxes, shapes the orientation box, filter and
// end height, and formats without files just the name.
void TvxPMTreesNewForm::frmUpdate() {
    if (CBformat->currentIndex() < 0 && CBformat->count() > 0) {
        // Choosing the first format runs this again through the list's change signal.
        CBformat->setCurrentIndex(0);
        return;
    }
    const TvxPMTreesNewFormat* format = chosen();
    const bool load = format != nullptr && format->load;
    const bool poly = format != nullptr && format->poly;
    const bool shape = format != nullptr && format->shape;
    Ffile->setVisible(load);
    if (load)
        Ffile->SetFileFilterStr(format->filter);
    CBNoOrientate->setVisible(poly || shape);
    CBSortHolesUp->setVisible(poly);
    for (QWidget* control :
         std::initializer_list<QWidget*>{STShapeFilter, SShapeFilter, STShapeEndHeight, SShapeEndHeight})
        control->setVisible(shape);
    STname->setVisible(!load);
    Sname->setVisible(!load);
    BOK->setEnabled(format != nullptr);
}

// Returns true only if at least one file was added; a drawn source is added too, yet gives false.
// A file that cannot be read is skipped and the others still go in.
bool TvxPMTreesNewForm::generateNewTrees(TvxPMTreesGroup& Atreesgroup) {
    const TvxPMTreesNewFormat* format = chosen();
    if (format == nullptr)
        return false;
    if (!format->load) {
        // Taken as typed: only an empty field gets the default name, while spaces alone count as a
        // name.
        const std::string typed = Sname->text().toStdString();
        std::unique_ptr<TvxPMTreesAbstract> source;
        if (format->formatid == TREES_FORMAT_CONSTRUCT)
            source = std::make_unique<TvxPMTreesConstruct>(
                &Atreesgroup, typed.empty() ? resourceText(TEXT_TREES_CONSTRUCT_NAME) : typed);
        else
            source = std::make_unique<TvxPMTreesPolyConstruct>(
                &Atreesgroup, typed.empty() ? resourceText(TEXT_TREES_POLY_CONSTRUCT_NAME) : typed);
        TWriteGuard guard(Atreesgroup);
        Atreesgroup.addTrees(std::move(source));
        return false;
    }
    bool added = false;
    for (const std::string& file : Ffile->getFileNamesList()) {
        // The file is read before the group's write guard is taken, so the guard covers just the
        // insertion and is taken anew for each file.
        std::unique_ptr<TvxPMTreesAbstract> source = createImportSource(file, Atreesgroup);
        if (!source)
            continue;
        TWriteGuard guard(Atreesgroup);
        Atreesgroup.addTrees(std::move(source));
        added = true;
    }
    return added;
}

// Needs a chosen format, which createImportSource has checked before it calls this. The result is
// load's code, and the caller takes one above 0 as failure.
int32_t TvxPMTreesNewForm::loadPolyImport(TvxPMTreesAbstract& Asource, const std::string& Afilename) {
    const int32_t format = chosen()->formatid;
    TWriteGuard guard(Asource);
    // The new source's own stored form (its id, the project's default source transformation,
    // the default placement) with the file and the options chosen here; loading it reads the
    // file, as the imports do when a project is opened.
    TXMLTag stored("d");
    Asource.save(stored);
    stored.setParam("name", Afilename);
    // TXTLR is stored as oriented whatever the box says; a ticked box gives false for outlines and
    // shapes.
    stored.setParamBool("orientate", format == TREES_FORMAT_POLY_TXTLR || !CBNoOrientate->isChecked());
    // Shapes get true without being asked, as the box is hidden for them; outlines follow the box,
    // and TXTLR gets false.
    stored.setParamBool("sortholesup",
                        format == TREES_FORMAT_POLY_SHAPE ||
                            (format == TREES_FORMAT_POLY_OUTLINE && CBSortHolesUp->isChecked()));
    if (format == TREES_FORMAT_POLY_SHAPE) {
        TvxPMShapeRuleConstraints filter(SHAPE_FILTER_GROWTH);
        addShapeFormulas(SShapeFilter->text().toStdString(), filter);
        // A text such as " ; " yields no formula, and then no constraints entry is written.
        if (filter.maxind() > 0)
            filter.save(*stored.getChild("constraints", true));
        const std::string field = SShapeEndHeight->text().trimmed().toStdString();
        if (!field.empty())
            stored.setParam("fieldnameendheight", field);
    }
    const int32_t code = Asource.load(stored);
    Asource.setChanged();
    return code;
}

// Null means there is nothing to add: the format reads no files, no trees importer has its name,
// or loading returned an error code. In that last case the unique_ptr destroys the half-loaded
// source here.
std::unique_ptr<TvxPMTreesAbstract> TvxPMTreesNewForm::createImportSource(const std::string& Afilename,
                                                                          TvxPMTreesGroup& Agroup) {
    const TvxPMTreesNewFormat* format = chosen();
    if (format == nullptr || !format->load)
        return nullptr;
    const std::optional<TFormatReader> importer =
        TFormatRegistry::instance().named(format->importer, TFormatKind::trees);
    if (!importer)
        return nullptr;
    const std::string name = getRelativeFileName(Afilename);
    const std::string status = resourceText(TEXT_INPUT_LOADING, {name});
    std::unique_ptr<TvxPMTreesAbstract> source;
    int32_t code = 0;
    {
        TApplicationStatusbar::status(status, STATUS_ENTRY);
        TBusyCursor busy;
        // std::get throws if the importer holds another kind of factory, so the kind asked for
        // above and the factory type named here must stay matched.
        source = std::get<TTreesImportFactory>(importer->read)(Agroup);
        // Single trees read the file alone; forest polygons take the dialog's options too.
        if (auto* single = dynamic_cast<TvxPMTreesImportAbstract*>(source.get())) {
            TWriteGuard guard(*single);
            code = single->load(name);
        } else {
            // No guard is taken here, as loadPolyImport takes its own write guard on the source.
            code = loadPolyImport(*source, name);
        }
    }
    if (code > 0) {
        logProjectLine(PROCESSLOG_ERROR, resourceText(TEXT_INPUT_UNREADABLE, {name, getErrorText(code)}));
        return nullptr;
    }
    logProjectLine(PROCESSLOG_MESSAGE, status);
    return source;
}

} // namespace vx
