/*
 * Tests the resource tree and the choice dialog against resource files written into a temporary
 * folder. One fixture uses a manager of its own and entries whose content is mostly just their id,
 * which is enough for tree, search, saved state and table. The other puts real objects, nodes,
 * scenes and groups into the program's manager, so that previews are truly loaded. A recording
 * preview takes the viewport's place through the registered factory and keeps the camera calls.
 * The global user data folder is redirected before a dialog is made and restored afterwards,
 * because dialogs write their state there.
 */
#include "ui/trees/UObjChoiceForm.h"

#include "core/UDBSort.h"
#include "core/UDataStream.h"
#include "core/UDataViewEntry.h"
#include "core/UEncodingEncoder.h"
#include "core/UUtilsMatrix.h"
#include "geometry/UOLibraryObjectParameters.h"
#include "resources/UApplication.h"
#include "resources/UResforgeInventory.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"
#include "scene/graph/UoglContentGroup.h"
#include "scene/graph/UoglContentMulti.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglInstanzStatic.h"
#include "scene/objects/UoglMaterials.h"
#include "ui/UButtonOwn.h"
#include "ui/UPalette.h"
#include "ui/trees/UDataTreeView.h"
#include "ui/trees/UTreeViewOwn.h"

#include "ObjectGroupTestDocuments.h"
#include "ObjectLibraryFilterCases.h"
#include "ObjectLibraryTestSets.h"
#include "RecordingProcessLog.h"
#include "SceneRegistryTest.h"
#include "SceneTestObjects.h"
#include "TestSupport.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>

#include <cmath>

namespace vx {
namespace {

struct TRes {
    std::string id;
    uint16_t typ;
    int32_t tag;
    std::string path;       // inventory path; empty: no inventory entry
    std::string bytes = {}; // the entry's content; empty: its id
};

// Writes all resources first and then the inventory that lists them into the same file, and
// returns the file's path.
std::string writeRes(const test::TTempDir& Adir, const std::string& Aname, const std::vector<TRes>& Aentries,
                     const std::string& Ainfo = "") {
    const std::string path = Adir.file(Aname);
    TResourceWrite writer;
    writer.newFile(path, 0, 0);
    TResforgeInventory inv;
    inv.newInventory(Aname, Ainfo);
    for (const TRes& e : Aentries) {
        // Tests that only read the tree need no real content: OBJ_A then simply holds the five
        // bytes of its id.
        const std::string& bytes = e.bytes.empty() ? e.id : e.bytes;
        EXPECT_EQ(writer.write(e.id, bytes.data(), static_cast<int32_t>(bytes.size()), e.typ, e.tag, false),
                  0);
        // A resource without a path is in the file but not in its inventory, so the tree cannot
        // show it.
        if (!e.path.empty())
            inv.addEntry(e.id, e.path, e.typ);
    }
    EXPECT_EQ(inv.write(writer, TEncodingEncoder::getDefaultEncoding()), 0);
    return path;
}

// Two files: "lib.res" with objects, nodes and a group in folders, "other.res" with one
// object of tag 2.
class ResourceTreeTest : public ::testing::Test {
protected:
    // Declared before the manager and therefore destroyed after it, so the folder outlives the
    // manager that has files open in it.
    test::TTempDir m_dir;
    TResourceManager m_manager;
    std::string m_savedFolder;

    void SetUp() override {
        initColors(true);
        // The folder is a program-wide setting, so the old value is kept for TearDown. The slash
        // is needed because the dialog appends its file name directly.
        m_savedFolder = application().userDataFolder;
        application().userDataFolder = m_dir.path() + "/";
        writeRes(m_dir, "lib.res",
                 {{"OBJ_A", RES_TYPE_OBJECT, 1, "Objects\\Trees\\Oak"},
                  {"OBJ_B", RES_TYPE_OBJECT, 1, "Objects\\Trees\\Birch"},
                  {"NODE_C", RES_TYPE_OBJECTNODE, 1, "Objects\\Node C"},
                  {"SCENE_D", RES_TYPE_SCENENODE, 1, "Scenes\\Scene D"},
                  {"GROUP_E", RES_TYPE_OBJECTGROUP, 1, "Groups\\Group E"},
                  {"HIDDEN", RES_TYPE_OBJECT, 1, ""}},
                 "Library");
        writeRes(m_dir, "other.res", {{"OBJ_F", RES_TYPE_OBJECT, 2, "Misc\\Fir"}});
        // add returns the file's position counted from one, the number getResource takes further
        // down.
        ASSERT_EQ(m_manager.add(m_dir.file("lib.res"), 0, true, true, 0, -1), 1);
        ASSERT_EQ(m_manager.add(m_dir.file("other.res"), 0, true, true, 0, -1), 2);
    }
    void TearDown() override { application().userDataFolder = m_savedFolder; }
};

// Lists the tree depth first with a "+" before entries of typ 0, which are folders and files. The
// first getNext steps past the invisible root. The iterator wants a non-const entry, but nothing
// is changed through it.
std::vector<std::string> texts(const TTreeViewEntry* Aentry) {
    std::vector<std::string> out;
    TTreeViewEntryIterator it(const_cast<TTreeViewEntry*>(Aentry));
    for (bool ok = it.setFirst() && it.getNext(); ok; ok = it.getNext())
        out.push_back(std::string(it.current()->typ == 0 ? "+" : "") + it.current()->text);
    return out;
}

TEST_F(ResourceTreeTest, BuildsTheInventoriesFilteredByTagsAndTypes) {
    TTreeViewOwn tv(nullptr);
    TTreeViewResource resources(&tv, false, &m_manager);
    resources.createTree(nullptr, nullptr);
    // HIDDEN is missing because no inventory lists it. The first file shows its info text, while
    // the second has none and shows its file name.
    EXPECT_EQ(texts(tv.root()),
              (std::vector<std::string>{"+Library", "+Objects", "+Trees", "Oak", "Birch", "Node C", "+Scenes",
                                        "Scene D", "+Groups", "Group E", "+other.res", "+Misc", "Fir"}));
    const TTreeViewEntry* file = tv.root()->child(0);
    EXPECT_EQ(file->imageindex, 1);
    EXPECT_TRUE(file->expanded);
    EXPECT_EQ(file->style, fsBold);
    const TTreeViewEntry* oak = tv.root()->search(std::string("Oak"), tveMatchText, true);
    ASSERT_NE(oak, nullptr);
    EXPECT_EQ(oak->typ, 1);
    EXPECT_EQ(oak->imageindex, 3);
    // The tag id ties an entry to the file it came from.
    EXPECT_EQ(oak->tagid(), m_manager.getResource(1)->id());
    EXPECT_TRUE(TTreeViewResource::isResourceObject(oak));
    EXPECT_FALSE(TTreeViewResource::isResourceObject(file));
    EXPECT_EQ(resources.getResourceId(oak), "OBJ_A");
    EXPECT_EQ(resources.getResourceIdRId(file), "");
    // Each kind has its own typ, and all are above zero, which is what the dialog tests before it
    // allows OK.
    const struct {
        const char* text;
        int32_t typ;
    } kinds[] = {{"Node C", 2}, {"Scene D", 4}, {"Group E", 3}};
    for (const auto& k : kinds)
        EXPECT_EQ(tv.root()->search(std::string(k.text), tveMatchText, true)->typ, k.typ) << k.text;

    // Types: only scene nodes; the empty folders and the other file go.
    tv.reset();
    // The temporary filter lives to the end of the statement, so it is still there while the tree
    // is built.
    resources.createTree(TResource::makeTypes({RES_TYPE_SCENENODE}).get());
    EXPECT_EQ(texts(tv.root()), (std::vector<std::string>{"+Library", "+Scenes", "Scene D"}));
    // Tags: only the other file's object.
    tv.reset();
    resources.createTree(TResource::makeTags({2}).get(), nullptr);
    EXPECT_EQ(texts(tv.root()), (std::vector<std::string>{"+other.res", "+Misc", "Fir"}));

    // select finds the entry by id and scrolls it into view; an unknown id clears.
    tv.reset();
    resources.createTree(nullptr, nullptr);
    resources.select("GROUP_E");
    ASSERT_NE(tv.selected(), nullptr);
    EXPECT_EQ(tv.selected()->text, "Group E");
    // A failed selection must not leave the previous entry selected, or a caller would read the
    // wrong id.
    resources.select("NOPE");
    EXPECT_EQ(tv.selected(), nullptr);
    // Removes everything that came from the first file, so only the other file's entry is left
    // under the root.
    resources.deleteResource(m_manager.getResource(1)->id());
    EXPECT_EQ(tv.root()->childCount(), 1);
}

TEST_F(ResourceTreeTest, AWideFolderShowsAThousandEntriesAndWarnsOnce) {
    std::vector<TRes> many;
    for (int i = 0; i < 1500; ++i)
        many.push_back({"W" + std::to_string(10000 + i), RES_TYPE_OBJECT, 1, "Wide\\e" + std::to_string(i)});
    // Together with the 1001 entries below, this makes 1002 in the second folder, so it exceeds
    // the limit as well.
    many.push_back({"W_SECOND", RES_TYPE_OBJECT, 1, "Wide2\\x"});
    for (int i = 0; i < 1001; ++i)
        many.push_back({"V" + std::to_string(10000 + i), RES_TYPE_OBJECT, 1, "Wide2\\v" + std::to_string(i)});
    writeRes(m_dir, "wide.res", many);
    TResourceManager manager;
    ASSERT_EQ(manager.add(m_dir.file("wide.res"), 0, true, true, 0, -1), 1);
    // The same file is shown cut and complete; each round has its own log, so the warnings are
    // counted separately.
    for (bool complete : {false, true}) {
        test::TApplicationLogScope log;
        TTreeViewOwn tv(nullptr);
        TTreeViewResource resources(&tv, complete, &manager);
        resources.createTree(nullptr, nullptr);
        const TTreeViewEntry* file = tv.root()->child(0);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->child(0)->childCount(), complete ? 1500 : 1000);
        EXPECT_EQ(file->child(1)->childCount(), complete ? 1002 : 1000);
        // Two folders are cut, yet there is one warning for the file; the complete tree gives
        // none.
        EXPECT_EQ(log.log.getCount(PROCESSLOG_WARNING), complete ? 0 : 1);
        if (!complete) {
            EXPECT_NE(log.log.lines.at(0).second.find("wide.res"), std::string::npos);
        }
    }
}

// A preview that records what the form asks of it.
class TRecordingPreview : public TObjChoicePreviewInterface {
public:
    // The widget the dialog offered as parent. It stays the dialog's.
    QWidget* host;
    // Held by value although the dialog's layout makes it a child of the host. The dialog destroys
    // its preview before its child widgets, and a destroyed widget leaves its parent, so it is not
    // deleted twice.
    QWidget view;
    // Belongs to the dialog, which sets it back to null before the root is destroyed.
    ToglSceneNode* root = nullptr;
    // Keeps every camera call in order, so the last element is the current view.
    std::vector<std::pair<TFloat3d, double>> orbits;
    // Goes up with each opened context and down with each closed one, so 1 means exactly one is
    // open.
    int contexts = 0;
    int repaints = 0;

    explicit TRecordingPreview(QWidget* Ahost) : host(Ahost) {}
    QWidget* widget() override { return &view; }
    void initContext() override { ++contexts; }
    void doneContext() override { --contexts; }
    void setRoot(ToglSceneNode* Aroot) override { root = Aroot; }
    bool hasOrbitCamera() override { return true; }
    void setOrbit(const TFloat3d& Aposition, double Adistance) override {
        orbits.emplace_back(Aposition, Adistance);
    }
    void repaint() override { ++repaints; }
};

// Registers a recording preview for the dialogs made while it lives.
class TScopedRecordingPreview {
public:
    // Set when a dialog is constructed and owned by that dialog, so it may be used only while the
    // dialog lives. With several dialogs it points to the latest preview.
    TRecordingPreview* preview = nullptr;
    TScopedRecordingPreview() {
        setObjChoicePreviewFactory([this](QWidget* Ahost) {
            auto made = std::make_unique<TRecordingPreview>(Ahost);
            preview = made.get();
            return made;
        });
    }
    // The factory captures this object, so it must not stay registered beyond its life.
    ~TScopedRecordingPreview() { setObjChoicePreviewFactory({}); }
};

// A dialog whose every leaf shows a cube of edge `edge` with its lower corner at `corner`.
class TPreviewForm : public TObjChoiceForm {
public:
    using TObjChoiceForm::TObjChoiceForm;
    // Both values are read when a node is made, so a test sets them before it causes the next
    // preview.
    float edge = 1;
    TFloat3d corner{0, 0, 0};

protected:
    // The entry can be ignored: frmChanged does not ask for a node on folders, so these still show
    // none.
    std::unique_ptr<ToglSceneNode> createPreviewNode(TTreeViewEntry*) override {
        auto node = std::make_unique<ToglSceneNode>(previewObjects());
        // A new object for each call lets the tests see whether the previous ones are released.
        auto cube = std::make_unique<ToglObject>(8);
        test::addCube(*cube, static_cast<float>(corner.x), static_cast<float>(corner.y),
                      static_cast<float>(corner.z), edge);
        node->getNode()->addObjectStaticIdent(std::move(cube));
        return node;
    }
};

TEST_F(ResourceTreeTest, DialogAllowsOkOnlyOnResourcesSearchesAndListsIds) {
    TObjChoiceForm form(nullptr, false, true, false, &m_manager);
    form.setResource(nullptr, nullptr);
    EXPECT_FALSE(form.BOK->isEnabled());
    // Selects the file's own entry, which has typ 0 like any folder.
    form.TV->resetSelected(form.TV->root()->child(0), false, true, false);
    EXPECT_FALSE(form.BOK->isEnabled()) << "a folder";
    form.setSelection("OBJ_B");
    EXPECT_TRUE(form.BOK->isEnabled());
    EXPECT_EQ(form.getResourceId(), "OBJ_B");

    // Search: Enter in the field finds the next match after the focus, wrapping around.
    form.SProjectSearch->setText("sCeNe");
    // Sent straight to the field, the event passes the dialog's event filter and is handled before
    // sendEvent returns, so the selection can be checked at once.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form.SProjectSearch, &enter);
    // The search ignores case. "Scenes" and "Scene D" are the two matches, so the third Enter
    // comes back to the first.
    EXPECT_EQ(form.TV->selected()->text, "Scenes");
    QApplication::sendEvent(form.SProjectSearch, &enter);
    EXPECT_EQ(form.TV->selected()->text, "Scene D");
    QApplication::sendEvent(form.SProjectSearch, &enter);
    EXPECT_EQ(form.TV->selected()->text, "Scenes");

    // Three selected resources give their ids joined by "|", folders give none.
    for (const char* text : {"Oak", "Fir", "Objects", "Group E"})
        form.TV->resetSelected(form.TV->root()->search(std::string(text), tveMatchText, true), true, false,
                               false);
    // The entries were added as Oak, Fir, Objects, Group E, but the ids follow the tree, where
    // Group E stands before Fir.
    EXPECT_EQ(form.getResourceIds(), "OBJ_A|GROUP_E|OBJ_F");
    EXPECT_FALSE(form.DV->isVisible()) << "no parameter sets registered";
}

TEST_F(ResourceTreeTest, ViewToggleWidthsAndTreeStateAreKeptInTheFormStateFile) {
    QWidget owner;
    // The tree state is stored under the owner's object name, so both dialogs of this test need
    // the same owner name.
    owner.setObjectName("mainwindow");
    const std::string file = m_dir.file("dlgparam.xml");
    {
        // The destructor writes the state file, so this dialog lives in a block that ends before
        // the file is read.
        TObjChoiceForm form(&owner, true, false, false, &m_manager);
        // As a window of its own the dialog can be visible although its owner is never shown.
        form.setWindowFlag(Qt::Window);
        form.setResource(nullptr, nullptr);
        form.show();
        // There is no state file yet, so the view part starts closed.
        EXPECT_FALSE(form.Pview->isVisible());
        form.Bview->event();
        EXPECT_EQ(form.state(), 1);
        EXPECT_TRUE(form.Pview->isVisible());
        form.TV->root()->search(std::string("Scenes"), tveMatchText, true)->expanded = true;
        form.TV->root()->search(std::string("Groups"), tveMatchText, true)->expanded = true;
        // Changes the entry in this tree only; the inventory keeps the name "Groups", so the next
        // dialog finds no stored state for it.
        form.TV->root()->search(std::string("Groups"), tveMatchText, true)->text = "Renamed";
        QApplication::processEvents();
    }
    auto xpath = [&](const std::string& Aexpression) { return test::xmlXPath(file, Aexpression); };
    const std::string element = "//form[@name='ObjChoiceAbstractForm']";
    EXPECT_EQ(xpath("string(" + element + "/@state)"), "1");
    // The tree's width is written because the view part was open when the dialog closed.
    EXPECT_NE(xpath("string(" + element + "/@tvwidth)"), "");
    EXPECT_NE(xpath("string(" + element + "/@dvwidth)"), "");
    // The three are Objects, Scenes and the renamed Groups.
    EXPECT_EQ(xpath("count(" + element + "/treeview[@name='mainwindow']/folder[@name='Library']/folder)"),
              "3");
    // A collapsed folder is stored without the attribute, not with a false value.
    EXPECT_EQ(xpath("count(" + element + "//folder[@name='Objects']/@expanded)"), "0");
    EXPECT_EQ(xpath("string(" + element + "//folder[@name='Scenes']/@expanded)"), "true");

    // The constructor restores the view state and the widths; the folders follow in setResource,
    // once they exist.
    TObjChoiceForm again(&owner, true, false, false, &m_manager);
    again.setResource(nullptr, nullptr);
    EXPECT_EQ(again.state(), 1) << "the view part opens again";
    const TTreeViewEntry* objects = again.TV->root()->search(std::string("Objects"), tveMatchText, true);
    EXPECT_FALSE(objects->expanded) << "restored by name";
    EXPECT_TRUE(again.TV->root()->search(std::string("Scenes"), tveMatchText, true)->expanded);
    EXPECT_FALSE(again.TV->root()->search(std::string("Groups"), tveMatchText, true)->expanded)
        << "saved under another name";
}

// Rendered over black, as a fresh window on the X server starts, the tree's side shows no row of
// black across its width: the search bar meets the tree, leaving none of the panel behind them
// unpainted.
TEST_F(ResourceTreeTest, TheSearchBarMeetsTheTreeWithoutAnUnpaintedGap) {
    TObjChoiceForm form(nullptr, false, true, false, &m_manager);
    form.setResource(nullptr, nullptr);
    form.show();
    // Lets the pending layout and show events run, so that the positions measured below are final.
    QApplication::processEvents();
    QImage image(form.size(), QImage::Format_RGB32);
    // What no widget paints keeps this colour and can be found afterwards.
    image.fill(Qt::black);
    // With DrawChildren alone the form's own background is left out; it would otherwise cover a
    // gap and hide it from the test.
    form.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The tree panel's area in the form's coordinates, which are also those of the image.
    const QRect side(form.PTV->mapTo(&form, QPoint(0, 0)), form.PTV->size());
    int32_t blackRows = 0;
    for (int y = side.top(); y <= side.bottom(); ++y) {
        bool black = true;
        // The row is given up at the first pixel that is not black, so only a row black over its
        // full width counts.
        for (int x = side.left(); x <= side.right() && black; ++x)
            black = (image.pixel(x, y) & 0xFFFFFF) == 0;
        blackRows += black ? 1 : 0;
    }
    EXPECT_EQ(blackRows, 0);
}

TEST_F(ResourceTreeTest, PreviewGetsTheFixedNodeIdAndAClampedDistance) {
    // The registries must exist before scene objects are made and outlast them, so the dialogs
    // live in inner blocks that end before freeOglRegistries.
    createOglRegistries();
    {
        TScopedRecordingPreview recording;
        TPreviewForm form(nullptr, false, false, false, &m_manager);
        // Read after the dialog is built, since the factory sets the pointer during its
        // construction.
        TRecordingPreview* preview = recording.preview;
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->contexts, 1);
        EXPECT_EQ(preview->root, form.previewRoot());
        form.setResource(nullptr, nullptr);
        // Opens the view part; while it is closed no preview node would be made.
        form.Bview->event();
        // Edges whose doubled sphere radius (edge times the square root of 3) falls below,
        // inside and above the allowed distances.
        const struct {
            float edge;
            double distance;
        } cases[] = {{1.0f, 5.0}, {100.0f, 100.0 * std::sqrt(3.0)}, {10000.0f, 7500.0}};
        // Twice the radius of a cube's sphere is its edge times 1.732: edge 1 gives 1.73, raised
        // to 5; edge 100 gives 173.2, used as it is; edge 10000 gives 17320, cut to 7500.
        for (const auto& c : cases) {
            form.edge = c.edge;
            form.corner = {1, 2, 3};
            form.setSelection("OBJ_A");
            // From the second round on OBJ_A is already selected, so the explicit call makes sure
            // a cube with the new edge is built.
            form.frmChanged();
            ASSERT_FALSE(preview->orbits.empty());
            EXPECT_NEAR(preview->orbits.back().second, c.distance, 1e-3 * c.distance) << c.edge;
            // The centre lies half an edge above the lower corner: 3 + 50 = 53 for edge 100.
            EXPECT_NEAR(preview->orbits.back().first.z, 3.0 + c.edge / 2.0, 1e-3 * c.edge);
            ASSERT_EQ(form.previewRoot()->getChildCount(), 1) << "the old node is cleared";
            // Children are counted from one.
            EXPECT_EQ(form.previewRoot()->getChild(1)->id(), objChoicePreviewNodeId);
        }
        EXPECT_EQ(form.previewObjects()->maxind(), 2)
            << "the cube and the axes; earlier objects are released";
        form.TV->resetSelected(form.TV->root()->child(0), false, true, false);
        EXPECT_EQ(form.previewRoot()->getChildCount(), 0) << "a folder has no node";
        // Without a node the camera takes in the axes with their ground grid of ±50 m.
        ASSERT_EQ(form.previewRoot()->getNode()->contents()->getContentCount(), 1);
        const ToglObject* axes = form.previewRoot()->getNode()->contents()->getContentObject(1);
        EXPECT_EQ(axes->metadata()->getString(), "modeller.ks");
        // A grid reaching 50 m to each side needs a radius above 50, so the distance exceeds 100
        // and is well inside the limits, which leaves it unclamped.
        EXPECT_DOUBLE_EQ(preview->orbits.back().second, 2 * form.previewRoot()->getBoundSphere()->radius);
        EXPECT_GT(preview->orbits.back().second, 100.0);
    }

    // Without a registered preview the view part opens empty.
    {
        // The recording's scope has ended and has taken its factory back, so this dialog is built
        // without a preview.
        TObjChoiceForm plain(nullptr, false, false, false, &m_manager);
        plain.setResource(nullptr, nullptr);
        plain.Bview->event();
        EXPECT_EQ(plain.preview(), nullptr);
        plain.setSelection("OBJ_A");
        // OK depends on the selected entry alone, not on whether it can be shown.
        EXPECT_TRUE(plain.BOK->isEnabled());
        EXPECT_EQ(plain.previewRoot()->getChildCount(), 0);
    }
    freeOglRegistries();
}

TEST_F(ResourceTreeTest, DataViewListsTheParameterSetsOfTheSelectedComponent) {
    createOglRegistries();
    // Registers the reader for the whole program, which is why the hook is reset at the end of the
    // test.
    TOLibraryObjectParametersReader::install();
    m_manager.add(test::writeObjectLibrary(
                      m_dir, "lamps.res", 1,
                      {{"LAMP", {"General/Kind=Lamp", "Geometry/Height=4.5", "Hidden/Note=x"}}},
                      [](TXMLTag& Aparameters, const std::string& Aset, const std::string& Aname,
                         const std::string& Avalue) {
                          // This runs for each parameter in turn. The Hidden set exists only once
                          // its own parameter has been written, so it is looked for and marked
                          // only if found.
                          test::writeSetParameter(Aparameters, Aset, Aname, Avalue);
                          // A set kept out of exports is not shown.
                          if (TXMLTag* hidden = Aparameters.getChildName("parameterset", "Hidden", false))
                              hidden->setParamInt("source", PARAMETERSET_SOURCE_NO_EXPORT);
                      }),
                  0, true, true, 0, -1);
    {
        TObjChoiceForm form(nullptr, false, false, false, &m_manager);
        form.setResource(nullptr, nullptr);
        form.Bview->event();
        form.setSelection("LAMP");
        form.frmChanged();
        // The dialog itself is never shown, so isVisible would be false in any case; isVisibleTo
        // asks whether the table would appear with the dialog.
        EXPECT_TRUE(form.DV->isVisibleTo(&form));
        // Each set gives a line with its name, followed by its parameters. The marked set is
        // missing with its parameter.
        EXPECT_EQ(form.DV->root()->AsText(true), "General\r\nKind=Lamp\r\nGeometry\r\nHeight=4.5");
        form.setSelection("OBJ_A");
        form.frmChanged();
        EXPECT_FALSE(form.DV->isVisibleTo(&form)) << "a component without sets";
        // The rows of the previous entry must be gone, not merely hidden.
        EXPECT_FALSE(form.DV->root()->hasChildren());
    }
    // Takes the reader back, so later tests start without parameter sets again.
    setResourceObjectParameters(nullptr);
    freeOglRegistries();
}

TEST_F(ResourceTreeTest, ChooseObjectResourceAnsweredByATimer) {
    TResourceId id = "SCENE_D";
    bool chosen = false;
    // The dialog's exec blocks, so the first function answers from within its event loop while the
    // second opens it and receives the result.
    uitest::answerModal<TObjChoiceForm>(
        [](TObjChoiceForm& Aform) {
            EXPECT_EQ(Aform.getResourceId(), "SCENE_D") << "starts at the given id";
            Aform.setSelection("NODE_C");
            Aform.BOK->event();
        },
        [&] { chosen = chooseObjectResourceOfTypes(nullptr, {}, id, false, &m_manager); });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(id, "NODE_C");

    // The id is now NODE_C, left by the first part.
    uitest::answerModal<TObjChoiceForm>(
        [](TObjChoiceForm& Aform) {
            EXPECT_EQ(Aform.TV->root()->search(std::string("Group E"), tveMatchText, true), nullptr)
                << "groups are not among the types";
            // Selects something other than the given id, so an unchanged id shows that Cancel
            // discards the choice.
            Aform.setSelection("OBJ_A");
            Aform.BCancel->event();
        },
        [&] { chosen = chooseObjectResourceOfTypes(nullptr, {}, id, false, &m_manager); });
    EXPECT_FALSE(chosen);
    EXPECT_EQ(id, "NODE_C") << "cancel keeps the id";
}

template <class T>
std::string streamBytes(const T& Awrite) {
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    Awrite(out);
    EXPECT_EQ(out.error(), 0);
    // The length is passed because the bytes may contain zeros, and the copy is made before the
    // stream goes out of scope.
    return std::string(reinterpret_cast<const char*>(out.stream()), static_cast<size_t>(out.getSize()));
}

// Resources of every previewed kind in the program's resource manager: a cube object
// "OBJ_CUBE" in one file; in a second, a node "NODE_N" placing it at the origin and 10 m
// east, a scene "SCENE_S" with the node as child "Part", a group "GROUP_G" placing the
// cube at the origin and 20 m east, a group entry "GROUP_X" holding no document and a
// damaged object "BROKEN".
class PreviewNodeTest : public test::SceneRegistryTest {
protected:
    void SetUp() override {
        // The base comes first: it provides the registry, folder and log used from here on.
        test::SceneRegistryTest::SetUp();
        initColors(true);
        m_savedFolder = application().userDataFolder;
        application().userDataFolder = dir.path() + "/";
        std::unique_ptr<ToglObject> cube = test::makeCube();
        const std::string cubeBytes =
            streamBytes([&](TDataStreamInterface& Aout) { cube->writeToStream(Aout); });
        // This file must be open before the lines below, which load the cube from it by its id.
        open(writeRes(dir, "objects.res", {{"OBJ_CUBE", RES_TYPE_OBJECT, 1, "Cube", cubeBytes}}));

        // The registry keeps the object; both placements below refer to this one cube.
        ToglObject* shared = objects.loadItemFromResource("OBJ_CUBE");
        ASSERT_NE(shared, nullptr);
        ToglNode node(&objects);
        TMatrix east;
        // The translation is applied to an existing matrix, so it has to start as the identity.
        TMatrixHelper::ident(east);
        TMatrixHelper::translate(10, 0, 0, east);
        ASSERT_NE(node.addStaticIdent(shared), nullptr);
        ASSERT_NE(node.addStaticSingle(shared, east), nullptr);
        const std::string nodeBytes =
            streamBytes([&](TDataStreamInterface& Aout) { node.writeToStream(Aout, nullptr); });
        ToglSceneNode scene(&objects, "Scene");
        auto part = std::make_unique<ToglSceneNode>(&objects, "Part");
        // The part gets a copy of the node's contents and so holds both placements too.
        part->getNode()->copyFrom(node, false, 0, nullptr);
        scene.addChild(std::move(part));
        const std::string sceneBytes =
            streamBytes([&](TDataStreamInterface& Aout) { scene.writeToStream(Aout, nullptr); });
        test::TGroupDocument group;
        const int lamp = group.addGroup("lamp");
        group.addResource(lamp, "OBJ_CUBE");
        // The second placement stands 20 m along x and the first at the origin, so the group
        // reaches from 0 to 21.
        group.addResource(lamp, "OBJ_CUBE", {{{20, 0, 0}}});
        const std::string groupBytes = test::readFile(group.write(dir, "group.xml"));
        // GROUP_X has empty bytes, so writeRes stores its id as content, which is no group
        // document. BROKEN holds plain text where an object is expected.
        open(writeRes(dir, "lib.res",
                      {{"NODE_N", RES_TYPE_OBJECTNODE, 1, "Node", nodeBytes},
                       {"SCENE_S", RES_TYPE_SCENENODE, 1, "Scene", sceneBytes},
                       {"GROUP_G", RES_TYPE_OBJECTGROUP, 1, "Group", groupBytes},
                       {"GROUP_X", RES_TYPE_OBJECTGROUP, 1, "No group", ""},
                       {"BROKEN", RES_TYPE_OBJECT, 1, "Broken", "not an object"}}));
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the setting first, then the base.
        application().userDataFolder = m_savedFolder;
        test::SceneRegistryTest::TearDown();
    }
    void open(const std::string& Afile) {
        int32_t error = 0;
        // A positive result is the file's position; the error code is printed when opening fails.
        // A failed assertion leaves this helper only, not the calling SetUp.
        ASSERT_GT(getResourceManager()->addWithError(Afile, 0, error, true, true, 0, -1), 0) << error;
    }

    std::string m_savedFolder;
};

TEST_F(PreviewNodeTest, ObjectsNodesAndScenesArePreviewedAsLoaded) {
    TScopedRecordingPreview recording;
    // Without a manager argument the dialog uses the program's, where SetUp opened the files.
    TObjChoiceForm form(nullptr, false, false, false);
    form.setResource(nullptr, nullptr);
    // Opened first, so that from here on each selection alone builds its preview.
    form.Bview->event();
    ToglSceneNode& root = *form.previewRoot();
    // Gives the previewed node, or null when the root has no child. The cast holds because
    // frmChanged adds nothing but a ToglSceneNode to this root.
    auto shown = [&]() {
        return root.getChildCount() ? static_cast<ToglSceneNode*>(root.getChild(1)) : nullptr;
    };

    form.setSelection("OBJ_CUBE");
    ASSERT_NE(shown(), nullptr);
    ASSERT_EQ(shown()->getNode()->contents()->getContentCount(), 1);
    const ToglObject* object = shown()->getNode()->contents()->getContentObject(1);
    EXPECT_EQ(object->metadata()->getString(), "OBJ_CUBE");
    // The cube reaches from 0 to 1 along x, so the centre is 0.5. The camera aims at the node and
    // leaves the axes out.
    EXPECT_NEAR(recording.preview->orbits.back().first.x, 0.5, 1e-6) << "centred on the cube";

    form.setSelection("NODE_N");
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->getNode()->contents()->getContentCount(), 2);
    // The cube's edge of 1 added to its offset of 10 gives 11, and the middle between 0 and 11 is
    // the 5.5 expected next.
    EXPECT_NEAR(shown()->getBoundBox()->max.x, 11.0, 1e-6) << "the second cube stands 10 m east";
    EXPECT_NEAR(recording.preview->orbits.back().first.x, 5.5, 1e-6);

    form.setSelection("SCENE_S");
    ASSERT_NE(shown(), nullptr);
    // The id is set after loading and so replaces whatever the scene brought along.
    EXPECT_EQ(shown()->id(), objChoicePreviewNodeId);
    ASSERT_EQ(shown()->getChildCount(), 1);
    EXPECT_EQ(shown()->getSceneChild(1)->name(), "Part");
    EXPECT_EQ(shown()->getSceneChild(1)->getNode()->contents()->getContentCount(), 2);
    // Both placements in the child refer to the same object, and those of the earlier selections
    // have been released.
    EXPECT_EQ(form.previewObjects()->maxind(), 2) << "one shared cube, loaded once, and the axes";

    // An object group becomes one group content holding both placements of the cube.
    form.setSelection("GROUP_G");
    ASSERT_NE(shown(), nullptr);
    ASSERT_EQ(shown()->getNode()->contents()->getContentCount(), 1);
    auto* placed = dynamic_cast<ToglContentGroup*>(shown()->getNode()->contents()->getContent(1));
    ASSERT_NE(placed, nullptr);
    // Placements of the same object are gathered in one content with two instances, not kept as
    // two contents.
    ASSERT_EQ(placed->group()->getContentCount(), 1);
    auto* multi = dynamic_cast<ToglContentMulti*>(placed->group()->getContent(1));
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->data()->m_instances->maxind(), 2);
    EXPECT_NEAR(shown()->getBoundBox()->max.x, 21.0, 1e-6) << "the second cube stands 20 m east";
    // The middle between 0 and 21.
    EXPECT_NEAR(recording.preview->orbits.back().first.x, 10.5, 1e-6);

    // A group entry without a document, like a damaged object, gives no node; the damaged
    // object is reported.
    for (const char* id : {"GROUP_X", "BROKEN"}) {
        // Emptied in each round, so the lines checked after the loop belong to BROKEN, which comes
        // last.
        log.lines.clear();
        form.setSelection(id);
        // The entry's typ comes from the inventory, so a resource can be chosen even if its
        // content does not load.
        EXPECT_TRUE(form.BOK->isEnabled()) << id;
        EXPECT_EQ(shown(), nullptr) << id;
        // The group shown before and anything begun by the failed load must be released.
        EXPECT_EQ(form.previewObjects()->maxind(), 1) << id << ": only the axes";
    }
    EXPECT_FALSE(log.lines.empty()) << "the damaged object is reported";
}

} // namespace
} // namespace vx
