/*
 * Reads a DXF drawing on construction and turns its layers into objects: merged into one, as
 * contents of a node, or with one child node per layer. The load methods and the boundings all
 * walk the layers through eachMesh, so they agree on which meshes exist. The load methods pass
 * each mesh to fill, which reports failed and empty meshes alike as false; what follows from that
 * differs between them.
 */
#include "exchange/import/UoglImportDXF.h"

#include "core/UStrUtils.h"
#include "formats/dgm/UDBDGM.h"
#include "formats/dxf/UDXFReader.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglObject.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglImportDXF, ToglImportAbstract)

namespace {

std::unique_ptr<ToglImportInterface> makeDXFImporter(const ToglImportSettings& Asettings) {
    return std::make_unique<ToglImportDXF>(Asettings);
}

} // namespace

VX_REGISTER_FORMAT(dxfMesh, {"DXF drawing", "*.dxf", TFormatKind::mesh, nullptr,
                             ToglImporterFactory(makeDXFImporter)});

ToglImportDXF::ToglImportDXF(const ToglImportSettings& Asettings)
    : ToglImportAbstract(Asettings), m_DXF(std::make_unique<TDXFReader>()) {
    // The result is not looked at here; isValid asks the reader for data instead, and the loads
    // and boundings depend on that answer.
    m_DXF->load(Asettings.filename, true);
}

ToglImportDXF::~ToglImportDXF() = default;

bool ToglImportDXF::isValid() const {
    return m_DXF->hasData();
}

void ToglImportDXF::setBIMSingleTarget(bool Apersistent) {
    setBIMSingleTarget(m_DXF->filename(), Apersistent);
}

// Visits the initialised meshes of a layer first and then its face mesh, if that is initialised. A
// layer may have no mesh list at all, hence the null test in the loop condition. The callback
// returns nothing, so it cannot stop the walk.
void ToglImportDXF::eachMesh(const TDXFReaderData& Alayer,
                             const std::function<void(const TDXFLayerMeshsData&)>& Amesh) {
    for (int32_t i = 1; Alayer.meshs && i <= Alayer.meshs->maxind(); ++i)
        if (Alayer.meshs->getItemData(i)->isInit())
            Amesh(*Alayer.meshs->getItemData(i));
    if (Alayer.face.isInit())
        Amesh(Alayer.face);
}

bool ToglImportDXF::fill(ToglObject& object_, const TDXFLayerMeshsData& Amesh) const {
    // Every mesh draws its own random colour, even within one layer, because no colour is taken
    // from the drawing.
    const int32_t item = addColorItem(object_, makeColor());
    return fillMesh(object_, item, *Amesh.m_mesh, *Amesh.m_vertices, !fullexpand()) &&
           object_.vertices().hasData() && object_.getItemIndices(item).hasData();
}

bool ToglImportDXF::load(ToglObject& object_) {
    if (!isValid())
        return false;
    bool filled = true;
    // One unusable mesh rejects the whole object. The flag ends the loop over layers, but eachMesh
    // still visits the rest of the current layer; the test inside the callback keeps those meshes
    // from being filled.
    for (int32_t l = 1; l <= m_DXF->maxind() && filled; ++l)
        eachMesh(*m_DXF->getItemData(l),
                 [&](const TDXFLayerMeshsData& Amesh) { filled = filled && fill(object_, Amesh); });
    if (!filled) {
        object_.reset();
        return false;
    }
    finishObject(object_);
    return true;
}

bool ToglImportDXF::load(ToglNode& node) {
    if (!isValid())
        return false;
    // False means that at least one mesh was dropped, not that the node is empty: the meshes that
    // could be filled have been added all the same.
    bool all = true;
    for (int32_t l = 1; l <= m_DXF->maxind(); ++l)
        eachMesh(*m_DXF->getItemData(l), [&](const TDXFLayerMeshsData& Amesh) {
            auto object = std::make_unique<ToglObject>(8);
            if (fill(*object, Amesh)) {
                finishObject(*object);
                node.addObjectStaticIdent(std::move(object));
            } else {
                all = false;
            }
        });
    node.contents()->validateBound();
    return all;
}

bool ToglImportDXF::load(ToglSceneNode& scene, bool) {
    if (!isValid())
        return false;
    for (int32_t l = 1; l <= m_DXF->maxind(); ++l) {
        const TDXFReaderData& layer = *m_DXF->getItemData(l);
        // Layers without mesh or face data get no node. The test comes before filling, so a layer
        // whose meshes all turn out unusable still leaves a node without contents.
        if (!(layer.meshs && layer.meshs->hasData()) && !layer.face.isInit())
            continue;
        // The trimmed layer name becomes a single direct child of the scene; it is not split into
        // a path.
        auto child = std::make_unique<ToglSceneNode>(scene, std::string(trimView(layer.layer)), 0);
        eachMesh(layer, [&](const TDXFLayerMeshsData& Amesh) {
            auto object = std::make_unique<ToglObject>(8);
            if (fill(*object, Amesh)) {
                finishObject(*object);
                child->getNode()->addObjectStaticIdent(std::move(object));
            }
        });
        // The child is filled first and handed over last, since the move gives up the pointer the
        // callback works with.
        scene.addChild(std::move(child));
    }
    scene.validateBound();
    return true;
}

// Both boundings share this walk over the vertices and differ only in the transform. Every vertex
// of a visited mesh counts, even one that no triangle uses.
bool ToglImportDXF::boundingWith(const ToglTransformVertexFunc& Atransform, TBBox3d& bounding) const {
    return boundingOf(
        isValid(),
        [this](const ToglTransformVertexFunc& Apoint) {
            for (int32_t l = 1; l <= m_DXF->maxind(); ++l)
                eachMesh(*m_DXF->getItemData(l),
                         [&](const TDXFLayerMeshsData& Amesh) { eachVertex(*Amesh.m_vertices, Apoint); });
        },
        Atransform, bounding);
}

bool ToglImportDXF::getLocalBounding(TBBox3d& bounding) {
    return boundingWith(localTransform(), bounding);
}

bool ToglImportDXF::getBounding(TBBox3d& bounding) {
    return boundingWith(globalTransform(), bounding);
}

} // namespace vx
