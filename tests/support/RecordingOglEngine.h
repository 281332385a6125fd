#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/UoglColor.h"
#include "engine/MorvexBinding.h"
#include "scene/objects/UoglCameraInterface.h"
#include "scene/objects/UoglEngineInterface.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/drawing/UoglEnginePrimitiveTextInterface.h"

namespace vx::test {

// A camera at an eye point of the test's choosing, of the kind the test sets.
class TRecordingCamera : public ToglCameraInterface {
public:
    int32_t getTyp() const override { return typ; }
    double getDistance(const TFloat3d& Acenter) const override {
        return std::sqrt((Acenter.x - eye.x) * (Acenter.x - eye.x) +
                         (Acenter.y - eye.y) * (Acenter.y - eye.y) +
                         (Acenter.z - eye.z) * (Acenter.z - eye.z));
    }

    int32_t typ = CAMERA_ORBIT;
    TFloat3d eye{0, 0, 0};
};

// Writes down every finished primitive: its layer, kind, the material made current last and
// its vertices (points with their sizes, other vertices with size 0).
class TRecordingPrimitive3D : public ToglEnginePrimitiveInterface3D {
public:
    struct TShape {
        int32_t layer;
        int32_t kind;
        ToglMaterial* material;
        std::vector<TFloat3d> vertices;
        std::vector<double> sizes;
    };

    void setMaterial(ToglMaterial* Amaterial) override {
        m_material = Amaterial;
        ToglEnginePrimitiveInterface3D::setMaterial(Amaterial);
    }
    void setLayer(int32_t Alayer) override { m_layer = Alayer; }
    void start(int32_t Aprimitive) override { m_current = TShape{m_layer, Aprimitive, m_material, {}, {}}; }
    void finish() override { shapes.push_back(m_current); }
    void add(double Aax, double Aay, double Aaz) override { vertex({Aax, Aay, Aaz}, 0); }
    void add(double Aax, double Aay, double Aaz, double Abx, double Aby, double Abz) override {
        vertex({Aax, Aay, Aaz}, 0);
        vertex({Abx, Aby, Abz}, 0);
    }
    void addPoint(double Ax, double Ay, double Az, double Asize) override { vertex({Ax, Ay, Az}, Asize); }
    using ToglEnginePrimitiveInterface3D::add;
    using ToglEnginePrimitiveInterface3D::addPoint;

    std::vector<TShape> shapes;

private:
    void vertex(const TFloat3d& Apoint, double Asize) {
        m_current.vertices.push_back(Apoint);
        m_current.sizes.push_back(Asize);
    }
    int32_t m_layer = 0;
    ToglMaterial* m_material = nullptr;
    TShape m_current{0, 0, nullptr, {}, {}};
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

// A render engine that only writes down what it is told: the deletion notices, in order,
// with the address of the object named, and the materials made current. It takes the
// current-engine slot for its lifetime and empties it again. onNotice, when set, runs
// inside each notice, so a test can look at the object while it must still be whole
// (under ASan a freed object would be caught there). Point materials are the registry's
// colour materials with the symbol flags; text sizes are textSize everywhere. Drawn objects
// are written down with their layer, placement (identity when none was given) and
// material; hasContext answers context, and without a context there are no primitives.
// Filled and outlined polygons are written down with their points, clouds with their view.
class TRecordingOglEngine : public ToglEngineInterface {
public:
    TRecordingOglEngine() {
        m_camera = &camera;
        setOglEngine(this);
    }
    ~TRecordingOglEngine() override { setOglEngine(nullptr); }
    TRecordingOglEngine(const TRecordingOglEngine&) = delete;
    TRecordingOglEngine& operator=(const TRecordingOglEngine&) = delete;

    void event_deleteVertices(ToglVertices* Avertices) override { note("vertices", Avertices); }
    void event_deleteIndices(ToglObjectIndices* Aindices) override { note("indices", Aindices); }
    void event_deleteObjects(ToglObject* Aobject) override { note("object", Aobject); }
    void event_deleteMaterial(ToglMaterial* Amaterial) override { note("material", Amaterial); }
    void event_deleteInstances(ToglInstanzStatic* Ainstances) override { note("instances", Ainstances); }
    void event_deleteTexture(ToglTexture* Atexture) override { note("texture", Atexture); }

    bool hasContext() override { return context; }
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

    void setMaterial(ToglMaterial* Amaterial, int32_t Alevelmin, int32_t Alevelmax) override {
        materials.push_back({Amaterial, Alevelmin, Alevelmax});
    }
    ToglMaterial* getPointMaterial(const ToglColor& Acolor, int32_t Atype) override {
        pointTypes.push_back(Atype);
        return oglMaterials ? oglMaterials->addC(Acolor, 44, 1, 1.0f) : nullptr;
    }
    double getTextSize(const TFloat3d&) override { return textSize; }

    ToglEnginePrimitiveInterface3D* getPrimitive3D() override { return context ? &primitive3D : nullptr; }
    ToglEnginePrimitiveTextInterface3D* getPrimitiveText() override {
        return context ? &primitiveText : nullptr;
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
    struct TDrawCall {
        int32_t layer;
        ToglObject* object;
        TMatrix matrix;
        bool placed;
        ToglMaterial* material;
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
    std::vector<TDrawCall> draws;
    bool context = true;
    std::vector<TMaterialCall> materials;
    std::vector<int32_t> pointTypes;
    double textSize = 1;
    std::function<void(const std::string& Akind, const void* Aobject)> onNotice;
    // The camera is the engine's from the start; a test takes it away by clearing m_camera.
    TRecordingCamera camera;
    TRecordingPrimitive3D primitive3D;
    TRecordingPrimitiveText primitiveText;
    std::vector<TPolygonCall> polygons;
    std::vector<TCloudCall> clouds;

private:
    static std::vector<TFloat3d> points(const TPolygon3D& Apolygon) {
        std::vector<TFloat3d> result;
        for (int32_t i = 0; i < Apolygon.GetNumPoints(); ++i)
            result.push_back(Apolygon.GetPointAt(i));
        return result;
    }
    void drawn(int32_t Alayer, ToglObject* Aobject, const TMatrix* Amatrix, ToglMaterial* Amaterial) {
        TDrawCall call{Alayer, Aobject, {}, Amatrix != nullptr, Amaterial};
        if (Amatrix)
            call.matrix = *Amatrix;
        else
            TMatrixHelper::ident(call.matrix);
        draws.push_back(call);
    }
    void note(const std::string& Akind, const void* Aobject) {
        notices.emplace_back(Akind, Aobject);
        if (onNotice)
            onNotice(Akind, Aobject);
    }
};

} // namespace vx::test
