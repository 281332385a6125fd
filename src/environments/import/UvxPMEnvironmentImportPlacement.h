#pragma once

// Where an import's outlines land in an environment: every point goes through the import's
// transformation and becomes relative to the target's zero point (the first accepted point
// fixes it), and closed outlines turn as fills do and are cut to the target's import range.
// Shape-file and ADV importers place their outlines the same way.

#include <cstdint>
#include <functional>
#include <memory>

#include "core/UBBox.h"
#include "core/UUtils3d.h"
#include "environments/range/UvxPMRange.h"
#include "geometry/UDBPolygon.h"

namespace vx {

class TTransformerInterface;
class TvxPMEnvironmentInterface;
class TvxPMTransform;

class TvxPMEnvironmentImportPlacement {
public:
    TvxPMEnvironmentImportPlacement();
    ~TvxPMEnvironmentImportPlacement();

    // Takes the transformer over (null allowed).
    void setTransformer(std::unique_ptr<TTransformerInterface> Atransformer);
    // The transformer of Atransform, read under its lock; without a usable one the import
    // fails with 43.
    void setTransformer(TvxPMTransform& Atransform);
    // The target whose zero point and import range apply from now on; a target without an
    // import range of its own imports unclipped.
    void setEnvironment(TvxPMEnvironmentInterface* Aenvironment);
    TvxPMEnvironmentInterface* getEnvironment() const { return m_environment; }
    // 0, or 43 once a transformation failed.
    int32_t getError() const { return m_error; }

    // Transforms one point in place and makes it relative to the zero point; false (and
    // 43) when it cannot be transformed.
    bool acceptPoint(TFloat3d& point);
    // Whether the transformed box overlaps the import range (always without one).
    bool checkBox(const TBBox2d& Abox);
    // Turns a closed Aoutline as fills turn and cuts it to the import range: Astore gets
    // what to keep (Aoutline itself, or each piece the range cuts from it, with its hole
    // flag) and whether it stays an area. False when nothing of it lies in the range.
    bool place(TDBOutlineAbstract& Aoutline, bool Aclosed,
               const std::function<void(const TDBOutlineAbstract& Aplaced, bool Aarea)>& Astore);

private:
    std::unique_ptr<TTransformerInterface> m_transformer;
    TvxPMEnvironmentInterface* m_environment = nullptr;
    TvxPMRange m_globalRange;
    TvxPMRange m_localRange;
    int32_t m_error = 0;
};

// What an environment adds to a land-use import, of a shape file or an ADV file alike: the
// import's transformation, the target's zero point and import range. Base reads the file
// and stores the polygons of each item through m_polygonTarget and addPolygon.
template <class Base>
class TvxPMEnvironmentPlacedImporter : public Base {
public:
    using Base::Base;

    // The placement's.
    void setTransformer(std::unique_ptr<TTransformerInterface> Atransformer) {
        m_placement.setTransformer(std::move(Atransformer));
    }
    void setTransformer(TvxPMTransform& Atransform) { m_placement.setTransformer(Atransform); }
    void setEnvironment(TvxPMEnvironmentInterface* Aenvironment) { m_placement.setEnvironment(Aenvironment); }
    bool acceptPoint(TFloat3d& point) override { return m_placement.acceptPoint(point); }
    bool checkBox(const TBBox2d& Abox) { return m_placement.checkBox(Abox); }
    // Turned and cut to the import range before it is stored.
    bool finishPolygon(bool Aclosed) override {
        return m_placement.place(*this->m_importpolygon, Aclosed,
                                 [this](const TDBOutlineAbstract& Aplaced, bool Aarea) {
                                     this->addPolygon(this->m_polygonTarget.makePolygon(Aplaced, Aarea));
                                 });
    }

protected:
    // Base's load with Aargs; a failed transformation (43) stops the import before the file
    // is read, and one during the read is the result.
    template <class... Args>
    int32_t loadPlaced(Args... Aargs) {
        if (m_placement.getError() != 0)
            return m_placement.getError();
        const int32_t code = Base::load(Aargs...);
        return code != 0 ? code : m_placement.getError();
    }

    TvxPMEnvironmentImportPlacement m_placement;
};

} // namespace vx
