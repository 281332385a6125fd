/*
 * Turns the contents of a Wavefront OBJ file into a single mesh, the contents of one node or a
 * scene tree, and registers itself as the importer for that format. The constructor reads the
 * file, and each load then walks the same list of contents, skipping prototypes. An ordinary
 * content becomes a mesh with the global transform already applied, while a reference pulls in its
 * prototype meshes and places them by a matrix. Prototype meshes are built once and kept in a map
 * that the loads share.
 */
#include "exchange/import/UoglImportOBJ.h"

#include <set>

#include "core/UDBObject.h"
#include "core/UProcessLogInterface.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "scene/graph/UoglContentInterface.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglObject.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglImportObj, ToglImportInterface)

namespace {

std::unique_ptr<ToglImportInterface> makeObjImporter(const ToglImportSettings& Asettings) {
    return std::make_unique<ToglImportObj>(Asettings.filename, Asettings.importZero, Asettings.pan,
                                           Asettings.scale, Asettings.alphaxy, Asettings.textureGenerator);
}

// Tags a mesh with metadata made from the sub name of its content. It is applied to meshes that
// are stored as objects of their own, not to those merged into one mesh.
void setGenerated(ToglObject& Aobject, const ToglWavefrontContent& Acontent) {
    Aobject.setMetadata(std::make_unique<ToglMetadataGenerate>(
        ToglWavefrontContent::makeSubName(Acontent.getContentName(true))));
}

} // namespace

VX_REGISTER_FORMAT(objMesh, {"Wavefront OBJ", "*.obj", TFormatKind::mesh, nullptr,
                             ToglImporterFactory(makeObjImporter)});

// The nodes of a scene tree built from the contents' ways; flat nodes take everything
// below them.
class ToglImportObj::TSceneBuilder {
public:
    TSceneBuilder(ToglWavefrontContents& Acontents, ToglSceneNode& Aroot, bool AgenerateNewIds)
        : m_contents(Acontents), m_root(Aroot), m_generateNewIds(AgenerateNewIds) {}

    // Walks the way of a content from its highest index, the outermost level, down to `last` and
    // returns the node reached, creating missing ones. Index 1 is the content's own level: with a
    // way of three entries, the leaf variant visits 3, 2, 1 and the other stops after 2. A way too
    // short for that gives the root.
    ToglSceneNode& getNode(ToglWavefrontContent& Acontent, bool AwithLeaf) {
        m_way.clear();
        m_contents.getWay(Acontent, m_way);
        const int32_t last = AwithLeaf ? 1 : 2;
        if (m_way.maxind() < last)
            return m_root;
        ToglSceneNode* current = &m_root;
        for (int32_t i = m_way.maxind(); i >= last; --i) {
            const ToglWavefrontContentsWayData& entry = m_way.getItemData(i);
            // A content on the way remembers its node, so later contents below it reach the same
            // node without a search by name.
            ToglSceneNode* node =
                entry.content ? static_cast<ToglSceneNode*>(entry.content->scene()) : nullptr;
            if (!node) {
                const std::string name = ToglWavefrontContent::makeSubName(entry.name);
                // Entries with the same sub name under one parent share a node. A node found this
                // way keeps the id it has; the id from the file is set only on a newly created
                // one.
                node = static_cast<ToglSceneNode*>(current->getChildName(name, false));
                if (!node) {
                    auto child = std::make_unique<ToglSceneNode>(*current, name, 0);
                    if (entry.content && !m_generateNewIds && !(entry.content->oId() == GUID_NULL))
                        child->setId(entry.content->oId());
                    node = child.get();
                    current->addChild(std::move(child));
                }
                if (entry.content)
                    entry.content->setScene(node);
            }
            // A flat content marks the first node it meets, the outermost of its way, and is
            // returned that node at once. Later contents whose way passes through a marked node
            // stop there too, even if they are not flat themselves.
            if (Acontent.flat())
                m_flat.insert(node);
            if (m_flat.contains(node))
                return *node;
            current = node;
        }
        return *current;
    }

private:
    ToglWavefrontContents& m_contents;
    ToglSceneNode& m_root;
    bool m_generateNewIds;
    ToglWavefrontContentsWay m_way{64};
    std::set<ToglSceneNode*> m_flat;
};

// A failed read is logged and does not throw, so the importer exists either way. Options are set
// before the file is read.
ToglImportObj::ToglImportObj(const std::string& Afilename, const TFloat3d& AimportZero,
                             const TFloat3d& AimportPan, const TFloat3d& AimportScale, double AimportAlphaXY,
                             ToglImportTextureGeneratorInterface* AtextureGenerator)
    : ToglImportInterface(AtextureGenerator), m_wavefront(std::make_unique<ToglWavefront>(false)),
      m_prototypes(std::make_unique<TDBSortInt64ObjectMap>(false, 64)) {
    initOptions(AimportZero, AimportPan, AimportScale, AimportAlphaXY);
    if (const int32_t result = m_wavefront->loadFromASCII(Afilename); result != 0) {
        if (TProcessLogInterface* log = resourceProcessLog())
            log->addError(resourceText("IDS_app_wavefrontload_obj", {Afilename, getErrorText(result)}));
    }
}

ToglImportObj::~ToglImportObj() = default;

// The value is kept twice, in the base class and in the wavefront reader that builds the meshes,
// and both must agree.
void ToglImportObj::setDirfaces(int32_t Avalue) {
    ToglImportInterface::setDirfaces(Avalue);
    m_wavefront->m_dirfaces = Avalue;
}

// Besides opening the target, this makes a scene load give each ordinary mesh its own leaf node
// instead of placing it in the parent's node.
void ToglImportObj::setBIMSingleTarget(bool Apersistent) {
    m_terimale = true;
    setBIMSingleTarget(m_wavefront->filename(), Apersistent);
}

// Each load calls this after its loop, when the meshes have been built; a count of zero logs
// nothing.
void ToglImportObj::logDroppedFaces() {
    if (const int32_t dropped = m_wavefront->takeDroppedFaces(); dropped > 0) {
        if (TProcessLogInterface* log = resourceProcessLog())
            log->addWarning(resourceText("IDS_app_wavefrontload_dropped",
                                         {std::to_string(dropped), m_wavefront->filename()}));
    }
}

// The result may be null, which callers must check. The global transform is part of the mesh, so
// it is added without a matrix.
std::unique_ptr<ToglObject> ToglImportObj::buildMesh(const ToglWavefrontContent& Acontent) {
    return m_wavefront->getObject(Acontent, m_texturegen, globalTransform(), onMakeMaterial());
}

// Collects the meshes of the prototypes visited from the content with the given id; an unknown id
// gives an empty list. New meshes are handed to the registry and the map keeps only their
// pointers, so the registry must live as long as the map refers to them.
std::unique_ptr<TDBObject> ToglImportObj::getPrototypeObjects(int64_t Aid, ToglObjects& Aobjects) {
    auto list = std::make_unique<TDBObject>(false, 16);
    ToglWavefrontContents& contents = m_wavefront->contents();
    ToglWavefrontContent* target = contents.search(Aid);
    if (!target)
        return list;
    contents.visitDescendants(*target, [&](ToglWavefrontContent& Acontent) {
        if (!Acontent.prototype())
            return;
        // Two references to one prototype get the same mesh: the first builds and registers it,
        // the second finds it here.
        if (TObject* cached = m_prototypes->get(Acontent.id())) {
            list->add(cached);
            return;
        }
        // Only the axis order is applied here, because the matrix of each reference brings in the
        // global transform. Using the global transform here as well would apply it twice.
        std::unique_ptr<ToglObject> mesh =
            m_wavefront->getObject(Acontent, m_texturegen, axisOrderTransform(), onMakeMaterial());
        if (!mesh)
            return;
        setGenerated(*mesh, Acontent);
        ToglObject* registered = Aobjects.add(std::move(mesh));
        m_prototypes->add(Acontent.id(), registered);
        list->add(registered);
    });
    return list;
}

// Lists what the map holds at the moment, so it is empty before a load and after a load into a
// single mesh.
std::unique_ptr<TDBObject> ToglImportObj::getPrototypes() const {
    auto list = std::make_unique<TDBObject>(false, 64);
    for (int32_t i = 1; i <= m_prototypes->maxind(); ++i)
        list->add(m_prototypes->getItemData(i)->data);
    return list;
}

bool ToglImportObj::load(ToglObject& object_) {
    {
        // A temporary registry owns the prototype meshes while they are merged into the target
        // with each reference's matrix.
        ToglObjects registry;
        ToglWavefrontContents& contents = m_wavefront->contents();
        for (int32_t i = 1; i <= contents.getContentCount(); ++i) {
            const ToglWavefrontContent& content = *contents.getContent(i);
            if (content.prototype())
                continue;
            if (content.isReference()) {
                const std::unique_ptr<TDBObject> prototypes =
                    getPrototypeObjects(content.reference(), registry);
                TMatrix matrix{};
                m_wavefront->getMatrix(content, globalTransform(), matrix);
                for (int32_t p = 1; p <= prototypes->maxind(); ++p) {
                    const auto& mesh = static_cast<const ToglObject&>(*prototypes->getObject(p));
                    if (mesh.hasData())
                        object_.addObject(mesh, matrix);
                }
            } else if (const std::unique_ptr<ToglObject> mesh = buildMesh(content)) {
                object_.addObject(*mesh);
            }
        }
        // The cached meshes die with the registry that holds them.
        m_prototypes->clear();
    }
    logDroppedFaces();
    object_.optimize();
    object_.calcBounding();
    return object_.hasData();
}

bool ToglImportObj::load(ToglNode& node) {
    ToglWavefrontContents& contents = m_wavefront->contents();
    for (int32_t i = 1; i <= contents.getContentCount(); ++i) {
        const ToglWavefrontContent& content = *contents.getContent(i);
        if (content.prototype())
            continue;
        if (content.isReference()) {
            const std::unique_ptr<TDBObject> prototypes =
                getPrototypeObjects(content.reference(), *node.objects());
            TMatrix matrix{};
            m_wavefront->getMatrix(content, globalTransform(), matrix);
            for (int32_t p = 1; p <= prototypes->maxind(); ++p) {
                auto* mesh = static_cast<ToglObject*>(prototypes->getObject(p));
                // Empty prototypes are registered and cached like others, so they are filtered out
                // here, where they are placed.
                if (mesh->hasData())
                    node.addSearchStaticMulti(mesh, matrix);
            }
        } else if (std::unique_ptr<ToglObject> mesh = buildMesh(content)) {
            setGenerated(*mesh, content);
            if (mesh->hasData())
                node.addObjectStaticIdent(std::move(mesh));
        }
    }
    logDroppedFaces();
    node.contents()->validateBound();
    return node.contents()->hasData();
}

bool ToglImportObj::load(ToglSceneNode& scene, bool Aoptimize) {
    ToglWavefrontContents& contents = m_wavefront->contents();
    {
        TSceneBuilder builder(contents, scene, m_generateNewIds);
        for (int32_t i = 1; i <= contents.getContentCount(); ++i) {
            ToglWavefrontContent& content = *contents.getContent(i);
            if (content.prototype())
                continue;
            if (content.isNull()) {
                // A null content has no mesh, yet its node is created so that the tree keeps it.
                builder.getNode(content, true);
            } else if (content.isReference()) {
                const std::unique_ptr<TDBObject> prototypes =
                    getPrototypeObjects(content.reference(), *scene.getObjects());
                // A reference gets its own leaf node whatever m_terimale says, unless a flat node
                // above takes it.
                ToglSceneNode& node = builder.getNode(content, true);
                TMatrix matrix{};
                m_wavefront->getMatrix(content, globalTransform(), matrix);
                for (int32_t p = 1; p <= prototypes->maxind(); ++p) {
                    auto* mesh = static_cast<ToglObject*>(prototypes->getObject(p));
                    if (mesh->hasData())
                        node.getNode()->addSearchStaticMulti(mesh, matrix);
                }
            } else if (std::unique_ptr<ToglObject> mesh = buildMesh(content)) {
                setGenerated(*mesh, content);
                // Tested before the node is requested, so an empty mesh leaves no node behind.
                if (!mesh->hasData())
                    continue;
                ToglSceneNode& node = builder.getNode(content, m_terimale);
                ToglContentInterface* added = node.getNode()->addObjectStaticIdent(std::move(mesh));
                // Without a file id the content keeps the one the scene gave it, so that
                // plain files never give two contents one id.
                if (added && !m_generateNewIds && !(content.oId() == GUID_NULL))
                    added->setId(content.oId());
            }
        }
    }
    logDroppedFaces();
    // The builder, which holds plain node pointers, is gone before the tree is optimized. Bounds
    // are validated afterwards, on the final tree.
    scene.optimize(Aoptimize ? 1 : 0);
    scene.validateBound();
    return scene.hasData();
}

// Both bounding queries ask the wavefront reader directly, so no load is needed first; they differ
// only in the transform.
bool ToglImportObj::getLocalBounding(TBBox3d& bounding) {
    return m_wavefront->getBounding(localTransform(), bounding);
}

bool ToglImportObj::getBounding(TBBox3d& bounding) {
    return m_wavefront->getBounding(globalTransform(), bounding);
}

} // namespace vx
