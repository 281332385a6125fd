/*
 * Turns a REB survey file into mesh, node or scene content and measures its bounds. The
 * constructor reads the whole file into m_reb, and every later call works from that data without
 * opening the file again. The scene load calls the node load, which calls the object load, where
 * triangles are built from point indices. Both bounding calls run over the points alone, so they
 * need no mesh to be built first.
 */
#include "exchange/import/UoglImportREB.h"

#include "formats/reb/UDBREB.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglObject.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglImportREB, ToglImportAbstract)

namespace {

std::unique_ptr<ToglImportInterface> makeREBImporter(const ToglImportSettings& Asettings) {
    return std::make_unique<ToglImportREB>(Asettings);
}

} // namespace

VX_REGISTER_FORMAT(rebMesh, {"REB survey data", "*.reb;*.gel;*.d45", TFormatKind::mesh, nullptr,
                             ToglImporterFactory(makeREBImporter)});

ToglImportREB::ToglImportREB(const ToglImportSettings& Asettings) : ToglImportAbstract(Asettings) {
    TDBREB::load(Asettings.filename, m_reb, true);
    // Guarantees that m_reb is never null, so the other methods dereference it unchecked; an
    // unread file shows up through hasData instead.
    if (!m_reb)
        m_reb = std::make_unique<TDBREB>();
}

ToglImportREB::~ToglImportREB() = default;

bool ToglImportREB::isValid() const {
    return m_reb->hasData();
}

void ToglImportREB::setBIMSingleTarget(bool Apersistent) {
    setBIMSingleTarget(m_reb->m_filename, Apersistent);
}

bool ToglImportREB::load(ToglObject& object_) {
    if (!isValid())
        return false;
    const int32_t item = addColorItem(object_, makeColor());
    const TDBREBMesh& mesh = m_reb->getMesh();
    const TDBREBPoints& points = m_reb->getPoints();
    // Three consecutive indices make one triangle, so 12 indices give 4. A mesh of another type
    // counts as having none.
    const int32_t count = mesh.m_type == DGM_MESH_TRIANGLES ? mesh.maxind() / 3 : 0;
    // Survey points are always shared: a point index stands for one measured point.
    const bool filled = fillMesh(
        object_, item, static_cast<const int32_t*>(mesh.getDataPtr()), count,
        [&points](int32_t Aref, TFloat3d& vertex) {
            // A triangle may name a point number that was not read, so the index is checked before
            // the point is dereferenced.
            if (!points.checkIndex(Aref))
                return false;
            vertex = *points.getItemPoint(Aref);
            return true;
        },
        true);
    if (!filled)
        return false;
    finishObject(object_);
    return true;
}

bool ToglImportREB::load(ToglNode& node) {
    if (!isValid())
        return false;
    auto object = std::make_unique<ToglObject>(8);
    if (load(*object))
        node.addObjectStaticIdent(std::move(object));
    node.contents()->validateBound();
    return node.contents()->hasData();
}

bool ToglImportREB::load(ToglSceneNode& scene, bool) {
    const bool loaded = load(*scene.getNode());
    scene.validateBound();
    return loaded;
}

bool ToglImportREB::boundingWith(const ToglTransformVertexFunc& Atransform, TBBox3d& bounding) const {
    const TDBREBPoints& points = m_reb->getPoints();
    return boundingOf(
        isValid(),
        [&points](const ToglTransformVertexFunc& Apoint) {
            // Points are numbered from 1 up to and including maxind. Each is copied first, as the
            // transform changes its argument in place.
            for (int32_t i = 1; i <= points.maxind(); ++i) {
                TFloat3d vertex = *points.getItemPoint(i);
                Apoint(vertex);
            }
        },
        Atransform, bounding);
}

bool ToglImportREB::getLocalBounding(TBBox3d& bounding) {
    return boundingWith(localTransform(), bounding);
}

bool ToglImportREB::getBounding(TBBox3d& bounding) {
    return boundingWith(globalTransform(), bounding);
}

} // namespace vx
