// XYZ point files: one point a line, "x y z", each number in the shortest form that reads
// back as the same double. The file grows under a temporary name beside the target and takes
// the target's name when the exporter's last reference goes; a failed write removes it and
// leaves whatever the target held before.

#include <charconv>
#include <cstdio>
#include <mutex>
#include <string>

#include "morvex/Arrays.h"
#include "morvex/Location.h"
#include "morvex/Log.h"
#include "morvex/Values.h"
#include "morvex/catalogue/exports_services.h"
#include "morvex/catalogue/exports_tags.h"
#include "morvex/exports/ExportFiles.h"
#include "morvex/exports/PartFiles.h"
#include "morvex/mesh/Mesh.h"

namespace vx::morvex {

namespace {

constexpr int32_t kErrorLevel = 5;

class TMvxExportXYZ : public TMvxGenericObject {
public:
    TMvxExportXYZ() : TMvxGenericObject(MVX_CLASS_TExportXYZ) {}

    ~TMvxExportXYZ() override {
        if (!m_file)
            return;
        const bool ok = std::fclose(m_file) == 0 && !m_failed;
        if (!ok || !m_parts.commit({""}))
            logMessage(kErrorLevel, "XYZ file \"" + m_target + "\" could not be written");
    }

    // Opens the temporary file beside Atarget; false when that is not possible.
    bool open(const std::string& Atarget) {
        m_target = Atarget;
        if (!m_parts.open(Atarget))
            return false;
        m_file = std::fopen(m_parts.partPath("").c_str(), "w");
        return m_file != nullptr;
    }

    void write(const MvxPoint3* Apoints, size_t Acount) {
        std::lock_guard guard(m_lock);
        for (size_t i = 0; i < Acount && !m_failed; ++i) {
            char line[3 * 32];
            char* end = line;
            for (const double value : {Apoints[i].x, Apoints[i].y, Apoints[i].z}) {
                end = std::to_chars(end, line + sizeof line, value).ptr;
                *end++ = ' ';
            }
            end[-1] = '\n';
            m_failed = std::fwrite(line, 1, static_cast<size_t>(end - line), m_file) !=
                       static_cast<size_t>(end - line);
        }
        m_pointsSinceBreak += Acount;
    }

    // A break only between groups that hold points: no empty line at the start, none doubled.
    void startGroup() {
        std::lock_guard guard(m_lock);
        if (m_pointsSinceBreak == 0 || m_failed)
            return;
        m_failed = std::fputc('\n', m_file) == EOF;
        m_pointsSinceBreak = 0;
    }

private:
    std::mutex m_lock;
    TPartFiles m_parts;
    std::FILE* m_file = nullptr;
    std::string m_target;
    size_t m_pointsSinceBreak = 0;
    bool m_failed = false;
};

std::shared_ptr<TMvxExportXYZ> exporterOf(MvxRef Aref) {
    return THandleTable::instance().get<TMvxExportXYZ>(Aref, MVX_CLASS_TExportXYZ);
}

} // namespace

std::shared_ptr<TMvxGenericObject> makeExportXYZ() {
    return std::make_shared<TMvxExportXYZ>();
}

MvxRef exportXYZTryGet(MvxRef AxyzFile) {
    const std::string path = resolvedPathOf(AxyzFile);
    if (path.empty() || path.back() == '/')
        return 0;
    auto exporter = std::make_shared<TMvxExportXYZ>();
    if (!exporter->open(path))
        return 0;
    return THandleTable::instance().add(std::move(exporter));
}

void exportXYZWritePoint(MvxRef Aself, MvxRef Ap) {
    auto exporter = exporterOf(Aself);
    auto point = valueOf<TMvxPoint3>(Ap);
    if (exporter && point)
        exporter->write(&point->value, 1);
}

void exportXYZWritePoints(MvxRef Aself, MvxRef Apoints) {
    auto exporter = exporterOf(Aself);
    auto points = THandleTable::instance().get<TMvxPointD3Array>(Apoints, MVX_CLASS_POINTD3_ARRAY);
    if (exporter && points) {
        const std::vector<MvxPoint3> items = points->items();
        exporter->write(items.data(), items.size());
    }
}

void exportXYZWriteMesh(MvxRef Aself, MvxRef Amesh) {
    auto exporter = exporterOf(Aself);
    auto mesh = meshOf(Amesh);
    if (exporter && mesh)
        exporter->write(mesh->m_points.data(), mesh->m_points.size());
}

void exportXYZStartNewPointArray(MvxRef Aself) {
    if (auto exporter = exporterOf(Aself))
        exporter->startGroup();
}

bool exportXYZWriteGroup(MvxRef Aexporter, const std::vector<MvxPoint3>& Apoints) {
    auto exporter = exporterOf(Aexporter);
    if (!exporter)
        return false;
    exporter->startGroup();
    exporter->write(Apoints.data(), Apoints.size());
    return true;
}

} // namespace vx::morvex
