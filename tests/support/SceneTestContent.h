/*
 * Bounds come in two steps: box is the input, and calcBound derives placedBox and the sphere from
 * it, which are what the bound getters hand out. Setting, loading or copying a box therefore shows
 * in the bounds only after the next calcBound. Render calls and bound calculations are logged in
 * public fields for tests to read. Copying takes over the whole setup, while the stream and XML
 * methods here add just the box and the data flag to the base record.
 */
#pragma once

// A content kind for tests of content lists and nodes: it shows a box instead of an object,
// answers the BIM properties it is given, has plan rectangles as outlines and may carry a
// placement matrix. Its record holds the box and its properties after the base record, so
// it travels through streams and XML like any kind. It is stored as "TTestContent".

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/UBBox.h"
#include "core/UDataStream.h"
#include "core/UUtilsMatrix.h"
#include "core/UXMLTag.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutlines.h"
#include "scene/graph/UoglContentInterface.h"

namespace vx::test {

class TTestContent : public ToglContentInterface {
    VX_CLASS(TTestContent)
public:
    TTestContent() = default;
    explicit TTestContent(const TBBox3d& Abox) : box(Abox) {}

    TBBox3d* getBoundBox() override { return &placedBox; }
    TBoundingSphere* getBoundSphere() override { return &sphere; }
    void render(int32_t Alayer) override { renders.push_back(Alayer); }
    void render(int32_t Alayer, ToglMaterial*) override { renders.push_back(Alayer); }
    // Amode and AcopyId change places in the call to assign; a bool and an integer convert into
    // each other, so a mix-up would still compile.
    std::unique_ptr<ToglContentInterface> clone(ToglObjects* Aobjects, int32_t Amode, bool AcopyId) override {
        auto copy = std::make_unique<TTestContent>();
        copy->assign(Aobjects, this, AcopyId, Amode);
        return copy;
    }
    void assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId, int32_t Amode) override {
        ToglContentInterface::assign(Aobjects, Asource, AcopyId, Amode);
        // A source of another kind gives only its base part. The logs renders and boundCalcs are
        // not taken over, so a copy counts its own calls.
        if (auto* source = dynamic_cast<TTestContent*>(Asource)) {
            box = source->box;
            data = source->data;
            squares = source->squares;
            properties = source->properties;
            checkResult = source->checkResult;
            matrix = source->matrix;
        }
    }
    // The box, moved by the matrix when there is one.
    void calcBound() override {
        ++boundCalcs;
        if (matrix)
            placedBox.init(box, *matrix);
        else
            placedBox = box;
        // Must follow the choice above, since the sphere is built from the placed box and not from
        // the raw one.
        sphere.init(placedBox);
    }
    bool hasData() override { return data; }
    // Points at the stored matrix, so a change through it reaches the bounds only with the next
    // calcBound.
    TMatrix* getMatrix() override { return matrix ? &*matrix : nullptr; }
    int32_t getGeometryCheckResults() override { return checkResult; }
    int32_t getCount(int32_t, bool) override { return 1; }
    using ToglContentInterface::getBIMProperty;
    // A value in the map wins over the base class, which is asked only for properties the map
    // lacks.
    bool getBIMProperty(int32_t Aproperty, double& value) override {
        const auto found = properties.find(Aproperty);
        if (found == properties.end())
            return ToglContentInterface::getBIMProperty(Aproperty, value);
        value = found->second;
        return true;
    }
    using ToglContentInterface::addToOutlines;
    // The requested outline class is ignored. A square from (0, 0) to (2, 1) gives the corners (0,
    // 0), (2, 0), (2, 1), (0, 1), counter-clockwise, and is then closed.
    void addToOutlines(TDBOutlines& outlines, TDBOutlineClass) override {
        for (const TBBox2d& square : squares) {
            auto outline = std::make_unique<TDBOutline2d>();
            outline->add(square.min.x, square.min.y, 0);
            outline->add(square.max.x, square.min.y, 0);
            outline->add(square.max.x, square.max.y, 0);
            outline->add(square.min.x, square.max.y, 0);
            outline->close();
            outlines.add(outline.release());
        }
    }
    void loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                        TVireoContainer* Acontainer) override {
        ToglContentInterface::loadFromStream(Aobjects, Astream, Acontainer);
        Astream.readFloat(box.min);
        Astream.readFloat(box.max);
        // The corners are read straight into the fields without init, so the state has to be set
        // by hand; the box counts as defined whatever its state was when written.
        box.m_state = BBOX_DEFINED;
        Astream.readBool(data);
    }
    void writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                       TVireoContainer* Acontainer) override {
        // The order of base record, min, max and data must stay the same as in loadFromStream, as
        // the fields carry no names.
        ToglContentInterface::writeToStream(Aobjects, Astream, Acontainer);
        Astream.writeFloat(box.min);
        Astream.writeFloat(box.max);
        Astream.writeBool(data);
    }
    void loadFromXML(ToglObjects* Aobjects, TXMLTag& Axmltag) override {
        ToglContentInterface::loadFromXML(Aobjects, Axmltag);
        box.init(Axmltag.getParamFloat3d("min"), Axmltag.getParamFloat3d("max"));
        data = Axmltag.getParamBool("data", true);
    }
    void writeToXML(ToglObjects* Aobjects, TXMLTag& Axmltag) override {
        ToglContentInterface::writeToXML(Aobjects, Axmltag);
        Axmltag.setParamFloat3d("min", box.min);
        Axmltag.setParamFloat3d("max", box.max);
        Axmltag.setParamBool("data", data);
    }

    TBBox3d box;
    TBBox3d placedBox;
    TBoundingSphere sphere;
    bool data = true;
    std::vector<TBBox2d> squares;
    std::map<int32_t, double> properties;
    int32_t checkResult = 1;
    std::optional<TMatrix> matrix;
    // Layer numbers in call order from both render overloads; a material passed along leaves no
    // trace.
    std::vector<int32_t> renders;
    int32_t boundCalcs = 0;
};

inline TObjectClass TTestContent::classInfo() {
    static const TClassInfo info{"TTestContent", ToglContentInterface::classInfo(),
                                 &::vx::detail::makeObject<TTestContent>};
    return &info;
}

// An inline variable is one object for the whole program, however many sources include this
// header, so the kind is registered once. Calling classInfo, with its function-local static,
// avoids depending on the order of static initialization.
inline const ::vx::detail::TContentClassRegistrar testContentKind{"TTestContent", TTestContent::classInfo()};

// A content of the box from Amin to Amax.
inline std::unique_ptr<TTestContent> makeTestContent(const TFloat3d& Amin, const TFloat3d& Amax) {
    // Only the raw box is filled here; the caller needs calcBound before reading the bounds.
    TBBox3d box;
    box.init(Amin, Amax);
    return std::make_unique<TTestContent>(box);
}

} // namespace vx::test
