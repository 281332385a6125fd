/*
 * Reads a ground model on construction and turns its meshes into objects: merged into one, as
 * separate contents of a node, or spread over a tree of nodes. The three load methods share fill,
 * which tells a failed mesh from an empty one, and each reacts to that in its own way. The tree
 * variant also moves attribute lists out of the model into BIM objects, so it changes the state
 * held in m_dgm. The boundings need no load; they run the model's vertices through the frame.
 */
#include "exchange/import/UoglImportDGM.h"

#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "engine/bim/UMorvexBIM.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "formats/dgm/UDBDGM.h"
#include "geometry/UDBParameters.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "scene/graph/UoglContentInterface.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglObject.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglImportDGM, ToglImportAbstract)

namespace {

std::unique_ptr<ToglImportInterface> makeDGMImporter(const ToglImportSettings& Asettings) {
    return std::make_unique<ToglImportDGM>(Asettings);
}

} // namespace

VX_REGISTER_FORMAT(dgmMesh, {"Ground model", "*.landxml;*.xml;*.dre;*.stl;*.dgm;*.cpixml", TFormatKind::mesh,
                             nullptr, ToglImporterFactory(makeDGMImporter)});

ToglImportDGM::ToglImportDGM(const ToglImportSettings& Asettings) : ToglImportAbstract(Asettings) {
    TDBDGM::load(Asettings.filename, false, m_dgm, false);
    // When loading yields no model an empty one takes its place, so the other methods can use
    // m_dgm without a null check.
    if (!m_dgm)
        m_dgm = std::make_unique<TDBDGM>();
}

// Defined here because the header only declares TDBDGM, and the unique_ptr needs the complete type
// to delete it.
ToglImportDGM::~ToglImportDGM() = default;

bool ToglImportDGM::isValid() const {
    return m_dgm->hasData();
}

void ToglImportDGM::setBIMSingleTarget(bool Apersistent) {
    setBIMSingleTarget(m_dgm->m_name, Apersistent);
}

ToglImportDGM::TFill ToglImportDGM::fill(ToglObject& object_, const TDBDGMMesh& Amesh) const {
    // A mesh without a material draws its colour from makeColor, so it can differ from one load to
    // the next.
    const ToglColor color = Amesh.m_material.m_isMaterial ? Amesh.m_material.m_color : makeColor();
    const int32_t item = addColorItem(object_, color);
    if (!fillMesh(object_, item, Amesh, m_dgm->vertices(), !fullexpand()))
        return TFill::failed;
    // In a merged object the vertices may come from earlier meshes, so the indices of this mesh's
    // own item have to be checked too.
    if (object_.vertices().hasData() && object_.getItemIndices(item).hasData())
        return TFill::filled;
    if (TProcessLogInterface* log = resourceProcessLog())
        log->addWarning(resourceText(TEXT_IMPORT_MESH_EMPTY, {Amesh.m_name}));
    return TFill::empty;
}

bool ToglImportDGM::load(ToglObject& object_) {
    if (!isValid())
        return false;
    for (int32_t i = 1; i <= m_dgm->getMeshCount(); ++i) {
        // Only a failure discards the whole object. An empty mesh is accepted and keeps its item,
        // so item numbers stay in step with mesh numbers.
        if (fill(object_, *m_dgm->getMesh(i)) == TFill::failed) {
            object_.reset();
            return false;
        }
    }
    if (object_.maxind() == 0) {
        object_.reset();
        return false;
    }
    finishObject(object_);
    return true;
}

bool ToglImportDGM::load(ToglNode& node) {
    if (!isValid())
        return false;
    for (int32_t i = 1; i <= m_dgm->getMeshCount(); ++i) {
        auto object = std::make_unique<ToglObject>(8);
        // Each mesh has an object of its own here, so a failed or empty one is simply dropped and
        // the rest go on loading. The result then tells whether the node has contents, not whether
        // every mesh succeeded.
        if (fill(*object, *m_dgm->getMesh(i)) == TFill::filled) {
            finishObject(*object);
            node.addObjectStaticIdent(std::move(object));
        }
    }
    node.contents()->validateBound();
    return node.contents()->hasData();
}

ToglSceneNode& ToglImportDGM::getNodePath(ToglSceneNode& Ascene, const std::string& Aname) {
    if (Aname.empty())
        return Ascene;
    ToglSceneNode* current = &Ascene;
    std::string rest = Aname;
    while (true) {
        const size_t cut = rest.find('\\');
        const std::string part = rest.substr(0, cut);
        ToglSceneNode* next = nullptr;
        // Only parts before a backslash are looked up. For A\B with A present, A is reused and B
        // is created even if a B exists, which keeps meshes of equal name apart as siblings.
        if (cut != std::string::npos)
            next = static_cast<ToglSceneNode*>(current->getChildName(part, false));
        if (!next) {
            auto child = std::make_unique<ToglSceneNode>(*current, part, 0);
            // The pointer is taken before ownership moves to the parent; the node itself stays
            // where it is on the heap, so the returned reference remains good.
            next = child.get();
            current->addChild(std::move(child));
        }
        current = next;
        if (cut == std::string::npos)
            return *current;
        rest.erase(0, cut + 1);
    }
}

void ToglImportDGM::writeParameters(TBIMElementInterface& Aelement, const TGUID& Aid,
                                    const std::string& Aname, bool AwithBase) {
    TDBSortGuidObjectMap& parameters = m_dgm->parameters();
    if (!bim() || !parameters.contains(Aid))
        return;
    std::unique_ptr<TBIMObject> object = Aelement.createBIMObject(false);
    if (!object)
        return;
    // Several lists can share one id. The index is searched again after each deletion, since the
    // old one no longer stands for the same entry, and the loop ends when the search finds none. A
    // later load by this importer will not write these lists again.
    for (int32_t ind = parameters.searchIndex(Aid); parameters.checkIndex(ind);
         ind = parameters.searchIndex(Aid)) {
        if (AwithBase) {
            bimAddBaseFamily(*object);
            bimSetBaseAttributes(*object, Aname, "");
        }
        static_cast<const TDBParameters*>(parameters.getItemData(ind)->data)
            ->writeToBIMObject(Aname, *object);
        parameters.deleteItem(ind);
    }
    Aelement.freeBIMObject(object, false);
}

bool ToglImportDGM::load(ToglSceneNode& scene, bool) {
    if (!isValid())
        return false;
    // Roots come before meshes: a root's last part always creates its node, so a mesh path handled
    // earlier would already have made a Site and the root would add a second. For the same reason
    // a parent root has to precede its children in the model.
    for (int32_t i = 1; i <= m_dgm->getRootCount(); ++i) {
        const TDBDGMRoot& root = *m_dgm->getRoot(i);
        ToglSceneNode& node = getNodePath(scene, root.m_name);
        writeParameters(node, root.m_id, node.name(), false);
    }
    for (int32_t i = 1; i <= m_dgm->getMeshCount(); ++i) {
        const TDBDGMMesh& mesh = *m_dgm->getMesh(i);
        auto object = std::make_unique<ToglObject>(8);
        // Tested before the path is built, so a mesh without triangles leaves no node behind.
        if (fill(*object, mesh) != TFill::filled)
            continue;
        finishObject(*object);
        ToglSceneNode& node = getNodePath(scene, mesh.m_name);
        if (ToglContentInterface* content = node.getNode()->addObjectStaticIdent(std::move(object)))
            writeParameters(*content, mesh.m_id, node.name(), true);
    }
    scene.validateBound();
    return scene.hasData();
}

bool ToglImportDGM::getLocalBounding(TBBox3d& bounding) {
    // The model's whole vertex list counts here, whether or not a triangle uses the vertex;
    // getBounding differs only in the transform.
    return boundingOf(
        isValid(), [this](const ToglTransformVertexFunc& Apoint) { eachVertex(m_dgm->vertices(), Apoint); },
        localTransform(), bounding);
}

bool ToglImportDGM::getBounding(TBBox3d& bounding) {
    return boundingOf(
        isValid(), [this](const ToglTransformVertexFunc& Apoint) { eachVertex(m_dgm->vertices(), Apoint); },
        globalTransform(), bounding);
}

} // namespace vx
