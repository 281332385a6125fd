/*
 * Places imported model points in target coordinates and manages what an import borrows or owns
 * while it does so. A point passes through scale, pan, axis order, plan rotation and import zero,
 * then through an optional transformer pair, and finally loses the target zero. The options come
 * from virtual accessors that the concrete importer stores, while the transformer pair, the hooks
 * and the BIM redirection are state of the base class. Redirecting BIM data changes a process-wide
 * default, which the destructor puts back. Importers are created through the format registry, by
 * file name and content.
 */
#include "scene/objects/UoglImportInterface.h"

#include <array>
#include <cmath>

#include "core/UDBSort.h"
#include "core/URandom.h"
#include "engine/bimelements/UBIMDatabaseManager.h"
#include "engine/bimelements/UProjectInterface.h"
#include "geodesy/transform/UTransformer.h"

namespace vx {

namespace {

// Below this the rotation in plan is taken as none.
constexpr double MIN_ALPHAXY = 1e-8;

// The palette of untextured imports, red in the high byte; some colours come twice, so
// they are drawn more often.
constexpr std::array<int32_t, 12> IMPORT_PALETTE{0x66CC66, 0xCC6666, 0x6666CC, 0xCCCC66, 0xCCCC66, 0xCC66CC,
                                                 0xCCAA33, 0xCCAA33, 0xAA6633, 0xBB9933, 0xBB9933, 0xBB6699};

} // namespace

VX_REGISTER_CLASS(ToglImporterObjects, TDBAbstract)
VX_REGISTER_ABSTRACT_CLASS(ToglImportInterface, TObject)

ToglImporterObjects::ToglImporterObjects(int32_t Aautoinc)
    : TDBAbstract(sizeof(ToglImporterObjectsData), Aautoinc) {}

// The names must be released here: once the base destructor runs, virtual calls no longer reach
// this class's resetItem.
ToglImporterObjects::~ToglImporterObjects() {
    reset();
}

void ToglImporterObjects::resetItem(void* Aitem) {
    freeTextCopy(static_cast<ToglImporterObjectsData*>(Aitem)->m_name);
}

// The item made here owns its copy of the name, which resetItem later frees.
int32_t ToglImporterObjects::add(const TGUID& Aid, std::string_view Aname, const TBBox3d& Abounding) {
    ToglImporterObjectsData item{Aid, newTextCopy(Aname), Abounding};
    return addItem(&item);
}

ToglImportInterface::ToglImportInterface(ToglImportTextureGeneratorInterface* Atexturegen)
    : m_texturegen(Atexturegen) {}

// Goes through virtual setters, so it can't run from this class's constructor, where the
// importer's overrides are not yet reachable.
void ToglImportInterface::initOptions(const TFloat3d& AimportZero, const TFloat3d& AimportPan,
                                      const TFloat3d& AimportScale, double AimportAlphaXY) {
    setSequence(0);
    setImportzero(AimportZero);
    setImportpan(AimportPan);
    setImportscale(AimportScale);
    setImportalphaxy(AimportAlphaXY);
    setDirfaces(3);
    setDirnormals(false);
    setExtnormals(true);
    setFullexpand(true);
    setOptimize(true);
    setSharpEdges(30.0);
}

ToglImportInterface::~ToglImportInterface() {
    if (m_BIMSingleTarget)
        TProjectInterface::setDefaultBIMStorage(m_BIMDefaultBackup);
    // Passing no pair makes setTransform drop the current one, deleting it only if it is owned.
    setTransform(nullptr, nullptr, TFloat3d{}, false);
}

void ToglImportInterface::setDirfaces(int32_t Avalue) {
    if (Avalue == 1)
        setDirnormals(false);
}

// Adds the bit to both defaults and keeps the others: 0x1A1 becomes 0x3A1 and 0x84 becomes 0x284.
void ToglImportInterface::setCull() {
    m_defaultMaterialFlags |= IMPORT_MATERIAL_CULL;
    m_defaultMaterialBlendFlags |= IMPORT_MATERIAL_CULL;
}

void ToglImportInterface::setBIMSingleTarget(const std::string& Afilename, bool Apersistent) {
    TBIMDatabaseManager* manager = TBIMDatabaseManager::get();
    m_bim = manager != nullptr;
    if (!manager)
        return;
    // The old default has to be read before it is replaced below. The flag, not the pointer, tells
    // the destructor to restore, so a null default is restored too.
    m_BIMDefaultBackup = manager->getDefaultStorage();
    m_BIMSingleTarget = true;
    // Every storage the manager opens stays on disk; the manager has no transient kind.
    (void)Apersistent;
    bool exists = false;
    TBIMStorageManager* storage =
        manager->add(TBIMDatabaseManager::makeBIMDatabaseFilename(Afilename), exists, false);
    m_BIMSingleTargetExists = exists;
    TProjectInterface::setDefaultBIMStorage(storage);
}

void ToglImportInterface::setTransform(TTransformerInterface* Atransformer,
                                       THeightTransformerInterface* Aheighttransformer, const TFloat3d& Azero,
                                       bool AownTransformer) {
    // Validity is asked before anything is deleted, since the arguments may be the very objects
    // held now.
    const bool take =
        Atransformer && Aheighttransformer && Atransformer->getValid() && Aheighttransformer->getValid();
    std::array<TObject*, 4> drop{};
    size_t count = 0;
    // Collects each object once, because one object may fill both roles or be both held and passed
    // in. With an owned pair A, B and the call (A, null, own), A is met twice but deleted once,
    // along with B. With a valid pair (A, C), only B goes.
    auto dropOnce = [&](TObject* Aobject) {
        if (!Aobject || (take && (Aobject == Atransformer || Aobject == Aheighttransformer)))
            return;
        for (size_t i = 0; i < count; ++i)
            if (drop[i] == Aobject)
                return;
        drop[count++] = Aobject;
    };
    if (m_ownTransformer) {
        dropOnce(m_transformer);
        dropOnce(m_heighttransformer);
    }
    if (AownTransformer) {
        dropOnce(Atransformer);
        dropOnce(Aheighttransformer);
    }
    for (size_t i = 0; i < count; ++i)
        delete drop[i];
    m_transformer = take ? Atransformer : nullptr;
    m_heighttransformer = take ? Aheighttransformer : nullptr;
    m_ownTransformer = take && AownTransformer;
    m_zero = Azero;
}

bool ToglImportInterface::transformVertexLocal(TFloat3d& vertex) const {
    const TFloat3d s = importscale();
    const TFloat3d p = importpan();
    // Scale and pan belong to the source axes, so they precede the swap: with scale 1, pan (10, 0,
    // 5) and sequence 1, (1, 2, 3) becomes (11, 2, 8) and then (11, 8, 2).
    const TFloat3d v{vertex.x * s.x + p.x, vertex.y * s.y + p.y, vertex.z * s.z + p.z};
    switch (sequence()) {
    case 0:
        vertex = v;
        break;
    case 1:
        vertex = TFloat3d{v.x, v.z, v.y};
        break;
    default:
        vertex = TFloat3d{v.y, v.x, v.z};
        break;
    }
    const double alpha = importalphaxy();
    if (std::abs(alpha) > MIN_ALPHAXY) {
        const double c = std::cos(alpha);
        const double sn = std::sin(alpha);
        // The old x is kept because the y formula needs it after vertex.x is overwritten. A
        // quarter turn takes (1, 0) to (0, 1).
        const double x = vertex.x;
        vertex.x = c * x - sn * vertex.y;
        vertex.y = sn * x + c * vertex.y;
    }
    const TFloat3d z = importzero();
    vertex.x += z.x;
    vertex.y += z.y;
    vertex.z += z.z;
    return true;
}

bool ToglImportInterface::transformVertex(TFloat3d& vertex) const {
    transformVertexLocal(vertex);
    bool result = true;
    if (m_transformer && m_heighttransformer) {
        // Results go to temporaries, so a failure in either step never leaves a half-transformed
        // point. A failed plan step also skips the height step.
        TFloat2d plan{};
        double height = 0.0;
        result = m_transformer->transformxyxy(vertex.x, vertex.y, plan) &&
                 m_heighttransformer->transform(vertex.z, height);
        if (result)
            vertex = TFloat3d{plan.x, plan.y, height};
    }
    // Runs without transformers and after a failure too, so a point reported as false is still
    // shifted by m_zero.
    vertex.x -= m_zero.x;
    vertex.y -= m_zero.y;
    vertex.z -= m_zero.z;
    return result;
}

bool ToglImportInterface::transformAxisOrder(TFloat3d& vertex) const {
    switch (sequence()) {
    case 0:
        break;
    case 1:
        vertex = TFloat3d{vertex.x, vertex.z, vertex.y};
        break;
    default:
        vertex = TFloat3d{vertex.y, vertex.x, vertex.z};
        break;
    }
    return true;
}

ToglColor ToglImportInterface::makeColor() const {
    // Scales the random number to an index: 0.3 gives 3.6, hence entry 3. The clamp keeps a value
    // of 1.0 at entry 11 instead of past the end.
    const auto index = std::min<size_t>(static_cast<size_t>(randomUniform() * IMPORT_PALETTE.size()),
                                        IMPORT_PALETTE.size() - 1);
    ToglColor color{};
    color.initi(IMPORT_PALETTE[index], false);
    if (m_onMakeColor)
        m_onMakeColor(color);
    return color;
}

// The pointer is passed by reference, so the hook's replacement reaches the caller; without a hook
// it stays as it was.
void ToglImportInterface::applyMakeMaterial(ToglMaterial*& material) const {
    if (m_onMakeMaterial)
        m_onMakeMaterial(material);
}

std::unique_ptr<ToglImportInterface> getOglImporter(const ToglImportSettings& Asettings) {
    const std::optional<TFormatReader> format =
        TFormatRegistry::instance().find(Asettings.filename, TFormatKind::mesh);
    if (!format || !format->acceptsContent(Asettings.filename))
        return nullptr;
    // Relies on each mesh entry of the registry holding a ToglImporterFactory.
    return std::get<ToglImporterFactory>(format->read)(Asettings);
}

} // namespace vx
