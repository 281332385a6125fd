#pragma once

// A project of the process for the map's tests, filled by hand: sectors, pictures with a
// fixed frame and pixel count, height-point sources with their points, and areas of many
// outlines. Header only, so the shared test-support library needs nothing of the project.

#include "core/UXMLTag.h"
#include "engine/binding/dgmtex.h"
#include "geometry/UDBOutline2dmm.h"
#include "geometry/UDBOutlines.h"
#include "pictures/UvxPMPictures.h"
#include "project/UApplicationStatusbar.h"
#include "project/UvxPMProject.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vx::test {

// A picture that is only a frame of a given pixel count.
class TFramePicture : public TvxPMPictureAbstract {
public:
    TFramePicture(const TFloat2d& Amin, const TFloat2d& Amax, int32_t Apixelsx = 100, int32_t Apixelsy = 100)
        : m_min(Amin), m_max(Amax), m_px(Apixelsx), m_py(Apixelsy) {}
    std::string getName() const override { return "frame"; }
    bool getMinmax(TFloat2d& gmin, TFloat2d& gmax) const override {
        gmin = m_min;
        gmax = m_max;
        return true;
    }
    void getPixels(int32_t& pixelsx, int32_t& pixelsy) const override {
        pixelsx = m_px;
        pixelsy = m_py;
    }
    std::string getFileExtanders() const override { return "*.TGA"; }
    bool hasData() const override { return true; }
    void load(const std::string&, const std::string&) override {}
    void doneConvert() override {}

private:
    TFloat2d m_min, m_max;
    int32_t m_px, m_py;
};

// A height-point source holding its points (global).
class TPointSource : public TvxPMVertexAbstract {
public:
    explicit TPointSource(std::vector<TFloat3d> Apoints) : m_points(std::move(Apoints)) {}
    bool hasData() const override { return !m_points.empty(); }
    std::string getName() const override { return "points"; }
    int32_t getVertexCount() const override { return static_cast<int32_t>(m_points.size()); }
    const TFloat3d* getVertex(int32_t Aind) const override {
        return &m_points[static_cast<size_t>(Aind - 1)];
    }
    bool getMinMax(TFloat2d& gmin, TFloat2d& gmax) const override {
        if (m_points.empty())
            return false;
        gmin = gmax = makeFloat2d(m_points[0].x, m_points[0].y);
        for (const TFloat3d& p : m_points) {
            gmin = makeFloat2d(std::min(gmin.x, p.x), std::min(gmin.y, p.y));
            gmax = makeFloat2d(std::max(gmax.x, p.x), std::max(gmax.y, p.y));
        }
        return true;
    }
    void getMinMaxZ(double& zgmin, double& zgmax) const override {
        zgmin = zgmax = m_points.empty() ? 0.0 : m_points[0].z;
        for (const TFloat3d& p : m_points) {
            zgmin = std::min(zgmin, p.z);
            zgmax = std::max(zgmax, p.z);
        }
    }
    bool save(const TFloat2d&, const TFloat2d&, const std::string&) const override { return false; }

private:
    std::vector<TFloat3d> m_points;
};

// An outline area of any number of outlines, relative to its zero point.
class TOutlinesArea : public TvxPMAreaOutlineAbstract {
public:
    explicit TOutlinesArea(const TFloat2d& Azero) { m_zero = Azero; }
    std::string getName() const override { return "outlines"; }
    const TDBOutlines* getOLs() const override { return &m_ols; }
    // Points relative to the zero point.
    void addOutline(const std::vector<TFloat2d>& Apoints) {
        auto outline =
            std::make_unique<TDBOutline2dmm>(std::max<int32_t>(1, static_cast<int32_t>(Apoints.size())));
        for (const TFloat2d& p : Apoints)
            outline->add(p, 0);
        m_ols.add(outline.release());
    }

private:
    TDBOutlines m_ols{1024};
};

// What reached the status bar, by entry.
class TRecordingStatus : public TApplicationStatusTarget {
public:
    TRecordingStatus() { TApplicationStatusbar::setForm(this); }
    ~TRecordingStatus() override { TApplicationStatusbar::setForm(nullptr); }
    void frmStatusMessage(const std::string& Astr, int32_t Aindex) override {
        texts[Aindex] = Astr;
        ++counts[Aindex];
    }
    void message(int32_t) override {}
    std::map<int32_t, std::string> texts;
    std::map<int32_t, int32_t> counts;
};

// The process's project for one test; its sector zero at Azero.
class TMapTestProject {
public:
    explicit TMapTestProject(const TFloat3d& Azero = {}) : project(std::make_unique<TvxPMProject>()) {
        TXMLTag tag("sectors");
        tag.newChild("zero")->setParamFloat3d("sectorzero", Azero);
        project->getSectors().load(tag);
        // As the window's cut of the sectors does on opening a project: the process-wide
        // texture manager may still hold the zero of a project an earlier test opened.
        TDGMTexManager::SetZero(Azero.x, Azero.y, Azero.z);
        vxPMProject = project.get();
    }
    ~TMapTestProject() { vxPMProject = nullptr; }
    TMapTestProject(const TMapTestProject&) = delete;
    TMapTestProject& operator=(const TMapTestProject&) = delete;

    TvxPMDBSector& addSector(int32_t Aline, int32_t Acol, const TFloat2d& Amin, const TFloat2d& Amax,
                             int32_t Acntx = 1, int32_t Acnty = 1, int32_t Atexx = 512, int32_t Atexy = 512) {
        auto sector = std::make_unique<TvxPMDBSector>(Aline, Acol, Amin, Amax, Acntx, Acnty, Atexx, Atexy);
        TvxPMDBSector& added = *sector;
        project->getSectors().addSector(std::move(sector));
        return added;
    }
    TvxPMPictures& pictures() { return dynamic_cast<TvxPMPictures&>(project->getPictures()); }

    std::unique_ptr<TvxPMProject> project;
};

// Lets the event loop run until Adone holds or 20 s passed; false on the timeout.
template <class F>
bool waitFor(const F& Adone) {
    QElapsedTimer clock;
    clock.start();
    while (!Adone()) {
        if (clock.elapsed() > 20000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace vx::test
