// The preview window on an X server (run under xvfb-run with Mesa's llvmpipe), with the
// OpenGL contexts the desktop program installs (see UDesktopStartupWindow_test.cpp): the generated model,
// framed as ShowModal frames it, lies in the middle of the viewport's picture with either engine, and the
// picking engine draws a picked content's marker over it. The generated terrain shows from
// above with either engine, also where the preview is the first 3-D view and chooses the engine.

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

// The engine first: Qt's keyword macros (emit) would clash with its names.
#include "app/forms/shell/UvxPMEngine.h"

#include "DialogTestSupport.h"
#include "PreviewTestProject.h"
#include "StartedProgram.h"
#include "TreesTestSources.h"
#include "app/forms/shell/UvxPMPreviewForm.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "core/URandom.h"
#include "render/UoglEngine.h"
#include "render/UoglEngineChoice.h"
#include "render/UoglProbe.h"
#include "render/UoglScene.h"
#include "render/UvreEngine.h"
#include "render/forms/UoglVPControl.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglMetadataSourceManager.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/types/UoglSetup.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace vx {
namespace {

const ToglColor BACKGROUND{0.2f, 0.4f, 0.6f, 1};

int colourDistance(const QColor& Aa, const QColor& Ab) {
    return std::abs(Aa.red() - Ab.red()) + std::abs(Aa.green() - Ab.green()) +
           std::abs(Aa.blue() - Ab.blue());
}

// Pixels that are not the background.
bool isContent(const QColor& Apixel) {
    return colourDistance(Apixel, QColor(51, 102, 153)) > 12;
}

// The extent of the content pixels on the middle row and column of Aimage.
struct TSpan {
    int first = -1, last = -1;
};
TSpan span(const QImage& Aimage, bool Arow) {
    TSpan result;
    const int n = Arow ? Aimage.width() : Aimage.height();
    for (int i = 0; i < n; ++i) {
        const QColor c =
            Arow ? Aimage.pixelColor(i, Aimage.height() / 2) : Aimage.pixelColor(Aimage.width() / 2, i);
        if (isContent(c)) {
            if (result.first < 0)
                result.first = i;
            result.last = i;
        }
    }
    return result;
}

// The generated terrain's own colour (a lit green), which neither the background nor the
// panel of a viewport without engine has.
bool isTerrain(const QColor& Apixel) {
    return Apixel.green() > Apixel.red() + 60 && Apixel.green() > Apixel.blue() + 60;
}

// The two engines the setting "enginevr" chooses between: OpenGL (here the picking engine over
// it) and the engine library's renderer.
class PreviewWindow : public test::TDialogTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The project's output goes through the started program's resource manager.
    PreviewWindow() : m_program(std::make_unique<test::TStartedProgram>(m_dir)) {
        createOglRegistries();
        createMetadataSourceManager();
        m_project = std::make_unique<test::TPreviewProject>();
        vxPMProject = m_project.get();
    }
    ~PreviewWindow() override {
        vxPMProject = nullptr;
        m_project.reset();
        freeMetadataSourceManager();
        // The registries go while the engine still hears of their deletions; an engine the
        // preview chose itself goes with them.
        freeOglEngine();
        setOglEngine(nullptr);
        m_engine.reset();
        m_program.reset();
    }

    std::unique_ptr<test::TStartedProgram> m_program;
    std::unique_ptr<ToglEngineInterface> m_engine;

    // The viewport's picture as the screen shows it, after framing the model.
    QImage picture(TvxPMPreviewForm& Aform) {
        ToglVPControlSingleCam& panel = *Aform.panel();
        panel.repaint();
        QApplication::processEvents();
        const QRect at(panel.mapTo(&Aform, QPoint(0, 0)), panel.size());
        return Aform.screen()->grabWindow(Aform.winId()).toImage().copy(at);
    }
};

// The model is framed in the middle: the centre pixel shows it, and on the middle row it
// reaches equally far to both sides. Before framing the camera looks at the origin, where
// the model is not.
TEST_P(PreviewWindow, TheGeneratedModelLiesInTheMiddleOfTheFrame) {
    ASSERT_NE(QApplication::primaryScreen(), nullptr) << "no X server: run under xvfb-run";
    ASSERT_TRUE(isEngineUsable("ogl")) << "no OpenGL through Qt on this display";
    ASSERT_NO_FATAL_FAILURE(test::generatePreviewModel(*m_project, m_dir.file("out"), "MODELL"));
    const bool opengl = std::string(GetParam()) == "ogl";
    if (opengl)
        m_engine = std::make_unique<TvxPMEngine>();
    else
        m_engine = std::make_unique<TvreEngine>();
    setOglEngine(m_engine.get());
    {
        TvxPMPreviewForm form(nullptr, m_project.get());
        form.resize(480, 360);
        form.panel()->getSetup()->setBackgroundColor(BACKGROUND);
        ASSERT_NO_FATAL_FAILURE(test::openPreviewTreeModels(m_dir.file("models.res")));
        TvxPMTreesGroup group("g");
        const int32_t entry = group.table().addEntry("Type");
        group.table().setRid(entry, "T_TALL");
        // Five unturned cubes, one in the middle; all off the generated terrain, so they stand
        // at 0.
        TRandomSourceGuard unturned([] { return 0.0; });
        auto source = std::make_unique<test::TTestTrees>();
        for (const auto& [x, y] : {std::pair{1480.0, 2480.0},
                                   {1520.0, 2480.0},
                                   {1500.0, 2500.0},
                                   {1480.0, 2520.0},
                                   {1520.0, 2520.0}})
            source->addTree(x, y, "Type", 0, 10);
        source->setOwner(&group);
        group.addTrees(std::move(source));
        group.calcTreesActive(0);
        form.setTreesGroup(&group);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        ASSERT_NE(form.panel()->getContext(), nullptr);

        const QImage unframed = picture(form);
        ASSERT_FALSE(unframed.isNull());

        form.scene()->scene()->validateBound();
        form.frmPanic();
        QImage image = picture(form);
        const QPoint centre(image.width() / 2, image.height() / 2);
        const QColor model = image.pixelColor(centre);
        EXPECT_TRUE(isContent(model)) << "the centre shows the model";
        EXPECT_GT(colourDistance(unframed.pixelColor(centre), model), 12)
            << "before framing the camera looks at the origin's axes, far from the model";
        const TSpan row = span(image, true);
        ASSERT_GE(row.first, 0);
        EXPECT_NEAR((row.first + row.last) / 2.0, centre.x(), 3) << row.first << ".." << row.last;
        const TSpan column = span(image, false);
        ASSERT_GE(column.first, 0);
        EXPECT_LT(column.first, centre.y());
        EXPECT_GT(column.last, centre.y());

        // A pick of the model's content: the picking engine draws its marker over it.
        if (opengl) {
            auto* node =
                dynamic_cast<ToglSceneNode*>(form.scene()->scene()->getChildId(PREVIEW_TREES_ID, true));
            form.panel()->pick(node->getNode()->contents()->getContent(1), false);
            image = picture(form);
            EXPECT_GT(colourDistance(image.pixelColor(centre), model), 12)
                << "the marker changes the model's colour";
        }
        form.hide();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, PreviewWindow, ::testing::Values("ogl", "vre"));

// "" leaves the engine to the preview, as the program leaves it to its first 3-D view.
class PreviewModelWindow : public PreviewWindow {};

// The terrain's faces look up: framed as ShowModal frames it, the generated model fills the
// middle of the viewport in its own colour.
TEST_P(PreviewModelWindow, TheGeneratedTerrainShowsInTheMiddleOfTheFrame) {
    ASSERT_NE(QApplication::primaryScreen(), nullptr) << "no X server: run under xvfb-run";
    ASSERT_TRUE(isEngineUsable("ogl")) << "no OpenGL through Qt on this display";
    ASSERT_NO_FATAL_FAILURE(test::generatePreviewModel(*m_project, m_dir.file("out"), "MODELL"));
    const std::string engine = GetParam();
    if (engine == "ogl")
        m_engine = std::make_unique<ToglEngine>();
    else if (engine == "vre")
        m_engine = std::make_unique<TvreEngine>();
    setOglEngine(m_engine.get());
    TvxPMPreviewForm form(nullptr, m_project.get());
    if (engine.empty())
        EXPECT_NE(dynamic_cast<ToglEngine*>(getOglEngine()), nullptr) << "OpenGL where the probe passes";
    form.resize(480, 360);
    form.panel()->getSetup()->setBackgroundColor(BACKGROUND);
    form.setModel();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_NE(form.panel()->getContext(), nullptr);
    form.scene()->scene()->validateBound();
    form.frmPanic();
    const QImage image = picture(form);
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
    EXPECT_TRUE(isTerrain(centre)) << centre.name().toStdString();
    form.hide();
}

INSTANTIATE_TEST_SUITE_P(Engines, PreviewModelWindow, ::testing::Values("ogl", "vre", ""));

} // namespace
} // namespace vx
