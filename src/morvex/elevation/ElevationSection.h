#pragma once

// The engine's terrain sections. A section is a rectangle of the plan named after the
// resource entry that holds its data; the data comes on demand: the first call that needs
// it raises LoadRequested, whose handler hands the data over by calling back into the
// section. No lock is held while the handler runs.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "morvex/generic/GenericObject.h"
#include "morvex/mesh/Mesh.h"
#include "morvex/morvex.h"

namespace vx::morvex {

// A terrain triangle of a section, corners counter-clockwise in the plan.
struct TTerrainTriangle {
    MvxPoint3 a, b, c;
};

class TMvxElevationSection : public TMvxGenericObject {
public:
    TMvxElevationSection(int32_t AclassTag, std::string AresourceId, const MvxBox2& Abox)
        : TMvxGenericObject(AclassTag), m_resourceId(std::move(AresourceId)), m_box(Abox) {}

    const std::string& resourceId() const { return m_resourceId; }
    const MvxBox2& box() const { return m_box; }
    // The point lies in the box, borders included.
    bool holds(double Ax, double Ay) const {
        return Ax >= m_box.minX && Ax <= m_box.maxX && Ay >= m_box.minY && Ay <= m_box.maxY;
    }

    // Raises LoadRequested when the section holds no data and no request is running;
    // whether it holds data afterwards.
    bool ensureLoaded();
    bool isLoaded() const;
    bool loadFailed() const;

    // The height at the plan position, loading the data first; false where there is none.
    bool heightAt(double Ax, double Ay, double& Aheight);
    bool heightRange(double& Amin, double& Amax);
    // The terrain as triangles, with every point that carries a height; false without data.
    bool mesh(std::vector<MvxPoint3>& Apoints, std::vector<TMvxTriangle>& Atriangles);
    // Calls Avisit for each terrain triangle whose plan box meets the box (all of them for
    // an empty box).
    void forTriangles(const MvxBox2& Abox, const std::function<void(const TTerrainTriangle&)>& Avisit);
    // The parameters t in (0, 1) at which the segment from Aa to Ab crosses a cell line or a
    // triangle edge of the section.
    void crossings(const MvxPoint2& Aa, const MvxPoint2& Ab, std::vector<double>& At);

protected:
    // What the kinds answer on their data, under m_lock.
    virtual bool hasData() const = 0;
    virtual bool dataHeightAt(double Ax, double Ay, double& Aheight) const = 0;
    virtual bool dataHeightRange(double& Amin, double& Amax) const = 0;
    virtual void dataMesh(std::vector<MvxPoint3>& Apoints, std::vector<TMvxTriangle>& Atriangles) const = 0;
    virtual void dataTriangles(const MvxBox2& Abox,
                               const std::function<void(const TTerrainTriangle&)>& Avisit) const = 0;
    virtual void dataCrossings(const MvxPoint2& Aa, const MvxPoint2& Ab, std::vector<double>& At) const = 0;

    mutable std::mutex m_lock;

private:
    const std::string m_resourceId;
    const MvxBox2 m_box;
    bool m_loading = false;
    bool m_failed = false;
};

// The section behind Aref (either kind), null for anything else.
std::shared_ptr<TMvxElevationSection> elevationSectionOf(int64_t Aref);
// The value that stands for "no height" where a height must be answered.
double noHeight();
// The parameters t in (0, 1) at which the segment from Aa to Ab crosses the segment from Ac
// to Ad, appended to At.
void segmentCrossing(const MvxPoint2& Aa, const MvxPoint2& Ab, const MvxPoint2& Ac, const MvxPoint2& Ad,
                     std::vector<double>& At);

} // namespace vx::morvex
