#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/UoglColor.h"
#include "engine/MorvexBinding.h"
#include "scene/objects/UoglCameraInterface.h"
#include "scene/objects/UoglEngineInterface.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/drawing/UoglContextInterface.h"
#include "scene/objects/drawing/UoglEnginePrimitiveInterface.h"
#include "scene/objects/drawing/UoglEnginePrimitiveTextInterface.h"
#include "scene/objects/types/UoglPerspective.h"

namespace vx::test {

// A camera at an eye point of the test's choosing, of the kind the test sets. Its labels are
// textSize large everywhere. apply makes an orbit camera a perspective view from eye to
// target (fov degrees high, depth range near to far) and the plan kinds a plan window from
// planMin to planMax; it counts its calls.
class TRecordingCamera : public ToglCameraInterface {
public:
    TRecordingCamera() { m_textscale = 1; }
    int32_t getTyp() const override { return typ; }
    double getTextSize(const TFloat3d&) const override { return textSize; }
    double getDistance(const TFloat3d& Acenter) const override {
        return std::sqrt((Acenter.x - eye.x) * (Acenter.x - eye.x) +
                         (Acenter.y - eye.y) * (Acenter.y - eye.y) +
                         (Acenter.z - eye.z) * (Acenter.z - eye.z));
    }
    void apply(ToglPerspective& Aperspective, ToglEngineFrustum& Afrustum) override {
        ++applied;
        Afrustum.setZ(znear, zfar);
        if (typ == CAMERA_ORBIT) {
            TMatrixHelper::perspective(fov, Afrustum.getAspect(), znear, zfar, *Aperspective.setProjection());
            TMatrixHelper::lookAt(eye, target, *Aperspective.setModelView());
            Afrustum.set3d(fov, eye, target);
        } else {
            Afrustum.setOrtho(planMin, planMax);
        }
    }
    double getMulz() const override { return mulz; }
    // Input, symbols and persistence play no part in what the engines are tested for.
    std::unique_ptr<ToglCameraInterface> clone() const override {
        return std::make_unique<TRecordingCamera>(*this);
    }
    double getLPAlpha() const override { return 0; }
    TFloat2d getCenterPoint2d() const override { return target.f2d; }
    void trySetCenterPoint2d(const TFloat2d&) override {}
    void zoom(double, const TPoint&, int32_t, int32_t, TShiftState) override {}
    void pan(double, double, double, TShiftState, int32_t, int32_t) override {}
    void orbit(double, double, TShiftState, int32_t, int32_t) override {}
    void setData(const TFloat3d& Aa, const TFloat3d& Ab) override {
        eye = Aa;
        target = Ab;
    }
    void getData(TFloat3d& aa, TFloat3d& bb) const override {
        aa = eye;
        bb = target;
    }
    void getDatatgt(TFloat3d& aa, TFloat3d& bb) const override { getData(aa, bb); }
    void apply() override {}
    void draw(const ToglColor&) override {}
    bool pick(const ToglRay&, double&) const override { return false; }
    bool keypressed(uint16_t, TShiftState) override { return false; }

    int32_t typ = CAMERA_ORBIT;
    TFloat3d eye{0, 0, 0};
    TFloat3d target{0, 1, 0};
    double fov = 60;
    double znear = 0.1;
    double zfar = 10000;
    TFloat2d planMin{-1, -1};
    TFloat2d planMax{1, 1};
    double textSize = 1;
    double mulz = 1;
    int applied = 0;
};

// One finished primitive: its layer, kind, the material made current last and its vertices
// (points with their sizes, other vertices with size 0).
struct TRecordedShape {
    int32_t layer;
    int32_t kind;
    ToglMaterial* material;
    std::vector<TFloat3d> vertices;
    std::vector<double> sizes;
};

// Writes down every finished primitive of a builder kind.
template <class Base>
class TRecordingPrimitive : public Base {
public:
    using TShape = TRecordedShape;

    void setMaterial(ToglMaterial* Amaterial) override {
        m_material = Amaterial;
        Base::setMaterial(Amaterial);
    }
    void setLayer(int32_t Alayer) override { m_layer = Alayer; }
    void start(int32_t Aprimitive) override { m_current = TShape{m_layer, Aprimitive, m_material, {}, {}}; }
    void finish() override { shapes.push_back(m_current); }

    std::vector<TShape> shapes;

protected:
    void vertex(const TFloat3d& Apoint, double Asize) {
        m_current.vertices.push_back(Apoint);
        m_current.sizes.push_back(Asize);
    }

private:
    int32_t m_layer = 0;
    ToglMaterial* m_material = nullptr;
    TShape m_current{0, 0, nullptr, {}, {}};
};

class TRecordingPrimitive3D : public TRecordingPrimitive<ToglEnginePrimitiveInterface3D> {
public:
    void add(double Aax, double Aay, double Aaz) override { vertex({Aax, Aay, Aaz}, 0); }
    void add(double Aax, double Aay, double Aaz, double Abx, double Aby, double Abz) override {
        vertex({Aax, Aay, Aaz}, 0);
        vertex({Abx, Aby, Abz}, 0);
    }
    void addPoint(double Ax, double Ay, double Az, double Asize) override { vertex({Ax, Ay, Az}, Asize); }
    using ToglEnginePrimitiveInterface3D::add;
    using ToglEnginePrimitiveInterface3D::addPoint;
};

// The same in the plane of the view: every vertex has z 0.
class TRecordingPrimitive2D : public TRecordingPrimitive<ToglEnginePrimitiveInterface2D> {
public:
    void add(double Aax, double Aay) override { vertex({Aax, Aay, 0}, 0); }
    void add(double Aax, double Aay, double Abx, double Aby) override {
        vertex({Aax, Aay, 0}, 0);
        vertex({Abx, Aby, 0}, 0);
    }
    void addUV(double Aax, double Aay, double, double) override { vertex({Aax, Aay, 0}, 0); }
    void addPoint(double Ax, double Ay, double Asize) override { vertex({Ax, Ay, 0}, Asize); }
    using ToglEnginePrimitiveInterface2D::add;
    using ToglEnginePrimitiveInterface2D::addPoint;
    using ToglEnginePrimitiveInterface2D::addUV;
};

// A fixed-width font: charWidth units a character of the widest line, one unit a line. Each
// dText is written down with the state the text had then.
class TRecordingPrimitiveText : public ToglEnginePrimitiveTextInterface3D {
public:
    struct TTextDraw {
        int32_t layer;
        std::string text;
        TMatrix matrix;
        double width, height;
        bool background, rect;
        ToglColor backgroundColor;
        double depth;
        ToglColor rectColor;
        ToglMaterial* material;
    };

    double getTextWidth(const std::string& Astr) override {
        size_t widest = 0, start = 0;
        for (;;) {
            const size_t end = Astr.find('#', start);
            widest = std::max(widest, (end == std::string::npos ? Astr.size() : end) - start);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return charWidth * static_cast<double>(widest);
    }
    double getTextHeight(const std::string& Astr) override {
        return 1.0 + static_cast<double>(std::count(Astr.begin(), Astr.end(), '#'));
    }
    void validateText(std::string& Astr) override {
        ++validated;
        ToglEnginePrimitiveTextInterface3D::validateText(Astr);
    }
    void dText(int32_t Alayer, bool AdrawBackground, bool AdrawRect) override {
        draws.push_back({Alayer, m_text, m_matrix, m_width, m_height, AdrawBackground, AdrawRect,
                         m_backgroundColor, m_depth, m_rectColor, m_material});
    }

    double charWidth = 0.5;
    int validated = 0;
    std::vector<TTextDraw> draws;
};

// A drawing context that writes its calls into a log shared with other contexts, each line
// its name and the call ("A.init B" for init with context B as the main one, "A.init -"
// without one). beginDraw answers canDraw. Its builders record what they are given.
class TRecordingContext : public ToglContextInterface {
public:
    TRecordingContext(std::string Aname, std::vector<std::string>* Alog)
        : name(std::move(Aname)), log(Alog) {}

    bool init(ToglContextInterface* AmainContext) override {
        auto* main = dynamic_cast<TRecordingContext*>(AmainContext);
        note("init " + (main ? main->name : std::string("-")));
        return true;
    }
    void release() override { note("release"); }
    bool beginDraw() override {
        note("beginDraw");
        return canDraw;
    }
    void endDraw() override { note("endDraw"); }
    void setTarget() override { note("setTarget"); }
    void unsetTarget() override { note("unsetTarget"); }
    ToglEnginePrimitiveInterface2D* getPrimitive2D() override { return &primitive2D; }
    ToglEnginePrimitiveInterface3D* getPrimitive3D() override { return &primitive3D; }
    ToglEnginePrimitiveInterface2D* getPrimitiveClient() override { return &primitiveClient; }
    ToglEnginePrimitiveTextInterface3D* getPrimitiveText() override { return &primitiveText; }
    bool getBitmap(TBitmapMemory&) override { return false; }

    std::string name;
    std::vector<std::string>* log;
    bool canDraw = true;
    TRecordingPrimitive2D primitive2D;
    TRecordingPrimitive3D primitive3D;
    TRecordingPrimitive2D primitiveClient;
    TRecordingPrimitiveText primitiveText;

private:
    void note(const std::string& Acall) {
        if (log)
            log->push_back(name + "." + Acall);
    }
};

// Writes down the meshes an engine is asked to draw: layer, placement (identity when none
// was given), material and the render flags at that moment.
template <class Base>
class TRecordingDraws : public Base {
public:
    using Base::Base;

    void dObject(int32_t Alayer, ToglObject* Aobject) override { drawn(Alayer, Aobject, nullptr, nullptr); }
    void dObject(int32_t Alayer, ToglObject* Aobject, const TMatrix& Amatrix) override {
        drawn(Alayer, Aobject, &Amatrix, nullptr);
    }
    void dObject(int32_t Alayer, ToglObject* Aobject, ToglMaterial* Amaterial) override {
        drawn(Alayer, Aobject, nullptr, Amaterial);
    }
    void dObject(int32_t Alayer, ToglObject* Aobject, const TMatrix& Amatrix,
                 ToglMaterial* Amaterial) override {
        drawn(Alayer, Aobject, &Amatrix, Amaterial);
    }

    struct TDrawCall {
        int32_t layer;
        ToglObject* object;
        TMatrix matrix;
        bool placed;
        ToglMaterial* material;
        int32_t state;
    };
    std::vector<TDrawCall> draws;

private:
    void drawn(int32_t Alayer, ToglObject* Aobject, const TMatrix* Amatrix, ToglMaterial* Amaterial) {
        TDrawCall call{Alayer, Aobject, {}, Amatrix != nullptr, Amaterial, this->getState()};
        if (Amatrix)
            call.matrix = *Amatrix;
        else
            TMatrixHelper::ident(call.matrix);
        draws.push_back(call);
    }
};

// A render engine that only writes down what it is told: the deletion notices, in order,
// with the address of the object named, and the materials made current. It takes the
// current-engine slot for its lifetime and empties it again. onNotice, when set, runs
// inside each notice, so a test can look at the object while it must still be whole
// (under ASan a freed object would be caught there). Point materials are the registry's
// colour materials with the symbol flags; text sizes are textSize everywhere (the camera's).
// Drawn objects are written down with their layer, placement (identity when none was given)
// and material. The engine stands inside a frame of its recording context from the start;
// setContext(false) leaves it, and without a context there are no primitives. Filled and
// outlined polygons are written down with their points, clouds with their view, and the
// frame and scene operations a scene never calls by their names in `calls`.
class TRecordingOglEngine : public TRecordingDraws<ToglEngineInterface> {
public:
    TRecordingOglEngine() {
        m_camera = &camera;
        m_context = &recordingContext;
        setOglEngine(this);
    }
    ~TRecordingOglEngine() override { setOglEngine(nullptr); }

    void setContext(bool Ahas) { m_context = Ahas ? &recordingContext : nullptr; }

    void event_deleteVertices(ToglVertices* Avertices) override { note("vertices", Avertices); }
    void event_deleteIndices(ToglObjectIndices* Aindices) override { note("indices", Aindices); }
    void event_deleteObjects(ToglObject* Aobject) override { note("object", Aobject); }
    void event_deleteMaterial(ToglMaterial* Amaterial) override { note("material", Amaterial); }
    void event_deleteInstances(ToglInstanzStatic* Ainstances) override { note("instances", Ainstances); }
    void event_deleteTexture(ToglTexture* Atexture) override { note("texture", Atexture); }

    std::unique_ptr<ToglContextInterface> createVPControlContext(ToglEngineClientInterface*) override {
        called("vpcontext");
        return nullptr;
    }
    std::unique_ptr<ToglContextInterface> createOffscreenContext(int32_t, int32_t) override {
        called("offscreencontext");
        return nullptr;
    }
    void draw(ToglEngineClientInterface*) override { called("drawClient"); }
    void draw(ToglEngineTargetInterface*) override { called("drawTarget"); }
    int32_t getMaxClipPlanes() override { return 0; }
    void setClipPlane(int32_t, const TglClipPlane&) override { called("setClipPlane"); }
    void unsetClipPlane(int32_t) override { called("unsetClipPlane"); }
    void dScene(ToglSceneNodeInterface*) override { called("dScene"); }
    void dBoundingSceneNode(ToglSceneNodeInterface*, ToglMaterial*) override { called("dBoundingSceneNode"); }
    void dBoundingNode(ToglSceneNodeInterface*, ToglMaterial*) override { called("dBoundingNode"); }
    void dBoundingActiveScene() override { called("dBoundingActiveScene"); }
    void dSelection(ToglSceneNodeInterface*) override { called("dSelection"); }
    void dAxes() override { called("dAxes"); }

    void setMaterial(ToglMaterial* Amaterial, int32_t Alevelmin, int32_t Alevelmax) override {
        materials.push_back({Amaterial, Alevelmin, Alevelmax});
    }
    ToglMaterial* getPointMaterial(const ToglColor& Acolor, int32_t Atype) override {
        pointTypes.push_back(Atype);
        return oglMaterials ? oglMaterials->addC(Acolor, 44, 1, 1.0f) : nullptr;
    }

    void dPolygon(int32_t Alayer, const TPolygon3D& Apolygon, ToglMaterial* Amaterial) override {
        polygons.push_back({Alayer, true, Amaterial, points(Apolygon)});
    }
    void dPolyline(int32_t Alayer, const TPolygon3D& Apolygon, ToglMaterial* Amaterial) override {
        polygons.push_back({Alayer, false, Amaterial, points(Apolygon)});
    }
    void dCloud(int32_t Alayer, TCloudAccess* Acloud) override { clouds.push_back({Alayer, Acloud}); }

    // How many notices of Akind named Aobject.
    int count(const std::string& Akind, const void* Aobject) const {
        int n = 0;
        for (const auto& [kind, object] : notices)
            if (kind == Akind && object == Aobject)
                ++n;
        return n;
    }

    struct TMaterialCall {
        ToglMaterial* material;
        int32_t levelmin, levelmax;
    };
    struct TPolygonCall {
        int32_t layer;
        bool filled; // dPolygon, else dPolyline
        ToglMaterial* material;
        std::vector<TFloat3d> points;
    };
    struct TCloudCall {
        int32_t layer;
        TCloudAccess* cloud;
    };
    std::vector<std::pair<std::string, const void*>> notices;
    std::vector<TMaterialCall> materials;
    std::vector<int32_t> pointTypes;
    std::function<void(const std::string& Akind, const void* Aobject)> onNotice;
    // The camera is the engine's from the start; a test takes it away by clearing m_camera.
    TRecordingCamera camera;
    double& textSize = camera.textSize;
    TRecordingContext recordingContext{"engine", nullptr};
    TRecordingPrimitive3D& primitive3D = recordingContext.primitive3D;
    TRecordingPrimitiveText& primitiveText = recordingContext.primitiveText;
    std::vector<TPolygonCall> polygons;
    std::vector<TCloudCall> clouds;
    std::vector<std::string> calls;

protected:
    void applyLineWidth(double) override { called("applyLineWidth"); }

private:
    void called(const std::string& Aname) { calls.push_back(Aname); }
    static std::vector<TFloat3d> points(const TPolygon3D& Apolygon) {
        std::vector<TFloat3d> result;
        for (int32_t i = 0; i < Apolygon.GetNumPoints(); ++i)
            result.push_back(Apolygon.GetPointAt(i));
        return result;
    }
    void note(const std::string& Akind, const void* Aobject) {
        notices.emplace_back(Akind, Aobject);
        if (onNotice)
            onNotice(Akind, Aobject);
    }
};

} // namespace vx::test
