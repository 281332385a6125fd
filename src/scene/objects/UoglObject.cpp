#include "scene/objects/UoglObject.h"

#include <cmath>
#include <cstdio>

#include "core/UDBSort.h"
#include "core/UDataStream.h"
#include "core/UProcessLogInterface.h"
#include "engine/UApplicationStartup.h"
#include "resources/UResource.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "scene/objects/UoglEngineInterface.h"
#include "scene/objects/UoglImportInterface.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObjectOutlines.h"

namespace vx {

VX_REGISTER_CLASS(ToglObject, TDBAbstract)

namespace {

// Loads refuse content of the wrong form with the readers' common code.
constexpr int32_t LOAD_ERROR_FORM = 13;

// The first character of a stream's version tag orders the versions.
int32_t versionLetter(const TDataStreamInterface& Astream) {
    return static_cast<int32_t>(Astream.version() & 0xFF);
}

bool isTranslucent(float Aalpha) {
    return 1e-8 < Aalpha && Aalpha + 1e-8 < 1;
}

void logError(const char* Akey, const std::string& Aparameter) {
    if (TProcessLogInterface* log = resourceProcessLog())
        log->addError(resourceText(Akey, {Aparameter}));
}

// Every entry names one of Avertices vertices.
bool namesVerticesOnly(const ToglObjectIndices& Aindices, int32_t Avertices) {
    const int32_t* entries = Aindices.getItems();
    for (int32_t i = 0; i < Aindices.maxind(); ++i)
        if (entries[i] < 0 || entries[i] >= Avertices)
            return false;
    return true;
}

} // namespace

void ToglObjectData::setMaterial(ToglMaterial* Amaterial) {
    // The new use first, so that giving an item its own material again never passes 0.
    if (Amaterial)
        Amaterial->use();
    if (material)
        material->unuse();
    material = Amaterial;
}

ToglObject::ToglObject(int32_t Aautoinc)
    : TDBAbstract(sizeof(ToglObjectData), Aautoinc), m_vertices(std::make_unique<ToglVertices>(128)) {
    m_boundbox.zero();
}

ToglObject::ToglObject(const ToglObject& Aobject, const TMatrix& Amatrix, int32_t Aautoinc)
    : ToglObject(Aautoinc) {
    addObject(Aobject, Amatrix);
    calcBounding();
}

ToglObject::~ToglObject() {
    reset();
    if (ToglEngineInterface* engine = getOglEngine())
        engine->event_deleteObjects(this);
    m_metadata.reset();
    m_vertices.reset();
}

void ToglObject::reset() {
    m_vertices->reset();
    m_boundsphere.zero();
    m_boundbox.zero();
    TDBAbstract::reset();
}

void ToglObject::resetItem(void* Aitem) {
    auto* item = static_cast<ToglObjectData*>(Aitem);
    if (item->material)
        item->material->unuse();
    delete item->indices;
    item->material = nullptr;
    item->indices = nullptr;
}

void ToglObject::assign(const TDBAbstract& Asource) {
    const auto& source = dynamic_cast<const ToglObject&>(Asource);
    if (&source == this)
        return;
    // Items already here would otherwise be overwritten without releasing their
    // materials and lists.
    reset();
    m_vertices->assign(*source.m_vertices);
    checkDimension(source.maxind());
    for (int32_t i = 1; i <= source.maxind(); ++i) {
        const ToglObjectData& item = *source.getItemData(i);
        getItemIndices(addAndUse(item.typ, item.material)).assign(*item.indices);
    }
    m_boundsphere = source.m_boundsphere;
    m_boundbox = source.m_boundbox;
    m_metadata = source.m_metadata ? source.m_metadata->clone() : nullptr;
}

std::unique_ptr<ToglObject> ToglObject::clone() const {
    auto copy = std::make_unique<ToglObject>(8);
    copy->assign(*this);
    return copy;
}

void ToglObject::dump() const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        const ToglObjectData& item = *getItemData(i);
        const std::string material = item.material ? item.material->getInfo() : std::string();
        std::printf("%d: %d m: %s\n", i, item.indices->maxind(), material.c_str());
    }
}

int32_t ToglObject::searchItem(int32_t Afacetype, const ToglMaterial* Amaterial) const {
    const int32_t mid = ToglMaterial::getMaterialId(Amaterial);
    const ToglObjectData* items = getItems();
    for (int32_t i = 0; i < maxind(); ++i)
        if (items[i].typ == Afacetype && ToglMaterial::getMaterialId(items[i].material) == mid)
            return i + 1;
    return 0;
}

int32_t ToglObject::newItem(int32_t Afacetype, ToglMaterial* Amaterial) {
    auto indices = std::make_unique<ToglObjectIndices>(64);
    const ToglObjectData item{Afacetype, Amaterial, indices.get()};
    const int32_t ind = addItem(&item);
    indices.release();
    return ind;
}

int32_t ToglObject::addAndUse(int32_t Afacetype, ToglMaterial* Amaterial) {
    if (Amaterial)
        Amaterial->use();
    return newItem(Afacetype, Amaterial);
}

int32_t ToglObject::addTypedAndUse(int32_t Afacetype, ToglMaterial* Amaterial) {
    const int32_t found = searchItem(Afacetype, Amaterial);
    return found > 0 ? found : addAndUse(Afacetype, Amaterial);
}

int32_t ToglObject::getCount(int32_t Acount) const {
    if (Acount == 0)
        return 1;
    if (Acount == 1)
        return m_vertices->maxind();
    int32_t count = 0;
    const ToglObjectData* items = getItems();
    for (int32_t i = 0; i < maxind(); ++i) {
        const int32_t entries = items[i].indices->maxind();
        if (Acount == 2 && items[i].typ == OGL_FACE_LINES)
            count += entries / 2;
        else if (Acount == 3 && items[i].typ == OGL_FACE_TRIANGLES)
            count += entries / 3;
        else if (Acount == 4)
            count += entries;
    }
    return count;
}

std::unique_ptr<ToglObjectIndices> ToglObject::getCombinedIndices() const {
    auto combined = std::make_unique<ToglObjectIndices>(64);
    combined->checkDimension(getCount(4));
    const ToglObjectData* items = getItems();
    for (int32_t i = 0; i < maxind(); ++i)
        if (items[i].typ == OGL_FACE_TRIANGLES)
            combined->add(*items[i].indices, 0);
    return combined;
}

std::unique_ptr<TDBSortInt> ToglObject::getVertexEdgeIndices(int32_t Aind) const {
    std::unique_ptr<TDBSortInt> knots;
    const ToglObjectData* items = getItems();
    for (int32_t i = 0; i < maxind(); ++i) {
        if (items[i].typ == OGL_FACE_LINES)
            items[i].indices->getVertexEdgeIndicesLine(Aind, knots);
        else if (items[i].typ == OGL_FACE_TRIANGLES)
            items[i].indices->getVertexEdgeIndicesTriangle(Aind, knots);
    }
    return knots;
}

bool ToglObject::hasMaterial(const ToglMaterial* Amaterial) const {
    const int32_t mid = ToglMaterial::getMaterialId(Amaterial);
    const ToglObjectData* items = getItems();
    for (int32_t i = 0; i < maxind(); ++i)
        if (ToglMaterial::getMaterialId(items[i].material) == mid)
            return true;
    return false;
}

void ToglObject::getMaterialsTo(TDBSortInt& mids) const {
    const ToglObjectData* items = getItems();
    for (int32_t i = 0; i < maxind(); ++i)
        mids.add(ToglMaterial::getMaterialId(items[i].material));
}

int32_t ToglObject::getDefaultColor() const {
    if (maxind() == 1 && getItemData(1)->material)
        return getItemData(1)->material->color().geti(true);
    return 0xFFFFFF;
}

bool ToglObject::hasCapacity(const ToglObject& Aobject, int32_t Acount) const {
    const ToglObjectData* items = Aobject.getItems();
    for (int32_t i = 0; i < Aobject.maxind(); ++i) {
        const int32_t match = searchItem(items[i].typ, items[i].material);
        if (match == 0)
            continue;
        const int64_t total =
            static_cast<int64_t>(Acount) * items[i].indices->maxind() + getItemData(match)->indices->maxind();
        if (total > OGL_ITEM_CAPACITY)
            return false;
    }
    return true;
}

void ToglObject::calcBounding() {
    TFloat3d min;
    TFloat3d max;
    m_vertices->getMinMax(min, max);
    m_boundbox.init(min, max);
    m_boundsphere.init(m_boundbox);
}

TBBox3d ToglObject::getBoundBox(int32_t Aind) const {
    TBBox3d box;
    box.zero();
    const ToglObjectIndices& indices = getItemIndices(Aind);
    const ToglVertexData* vertices = m_vertices->getItems();
    const int32_t* entries = indices.getItems();
    for (int32_t i = 0; i < indices.maxind(); ++i) {
        const TFloat3d p = vertices[entries[i]].getVertex3d();
        if (i == 0)
            box.init(p);
        else
            box.add(p);
    }
    return box;
}

std::string ToglObject::tryGetCaption() const {
    return m_metadata ? m_metadata->getString() : std::string();
}

std::string ToglObject::tryGetCaption(const std::string& Adefault) const {
    std::string caption = tryGetCaption();
    return caption.empty() ? Adefault : caption;
}

void ToglObject::setExportAllowed(bool Aenable) {
    if (Aenable)
        m_tag |= OGL_TAG_EXPORT;
    else
        m_tag &= ~OGL_TAG_EXPORT;
}

template <class Make>
void ToglObject::rematerial(const Make& Amake) {
    for (int32_t i = 1; i <= maxind(); ++i) {
        ToglObjectData& item = *getItemData(i);
        const ToglMaterialValues old = item.material ? item.material->values() : ToglMaterialValues{};
        item.setMaterial(Amake(old));
    }
}

void ToglObject::recolor(const ToglColor& Acolor, bool AuseTexture) {
    rematerial([&](const ToglMaterialValues& Aold) {
        ToglTexture* texture = AuseTexture ? Aold.texture : nullptr;
        if (isTranslucent(Acolor.a))
            return oglMaterials->add(texture, Acolor, Aold.flags | MATERIAL_BLEND, MATERIAL_BLEND_ALPHA,
                                     Aold.linewidth);
        return oglMaterials->add(texture, Acolor, Aold.flags, Aold.blendmode, Aold.linewidth);
    });
}

void ToglObject::retransparency(double Aalpha) {
    rematerial([&](const ToglMaterialValues& Aold) {
        ToglColor color = Aold.color;
        color.a = static_cast<float>(Aold.color.a * Aalpha);
        if (isTranslucent(color.a))
            return oglMaterials->add(Aold.texture, color, Aold.flags | MATERIAL_BLEND, MATERIAL_BLEND_ALPHA,
                                     Aold.linewidth);
        return oglMaterials->add(Aold.texture, color, Aold.flags, Aold.blendmode, Aold.linewidth);
    });
}

void ToglObject::addMesh(int32_t Aind, const ToglVertices& Avertices, const ToglObjectIndices& Aindizes) {
    const int32_t offset = m_vertices->maxind();
    m_vertices->addItems(Avertices.getDataPtr(), Avertices.maxind());
    getItemIndices(Aind).add(Aindizes, offset);
}

void ToglObject::addItemsOf(const ToglObject& Aobject, int32_t Aoffset) {
    // Counted first: Aobject may be this object, which grows below.
    const int32_t count = Aobject.maxind();
    for (int32_t i = 1; i <= count; ++i) {
        const ToglObjectData source = *Aobject.getItemData(i);
        ToglObjectIndices& target = getItemIndices(addTypedAndUse(source.typ, source.material));
        target.checkIncDimension(source.indices->maxind());
        target.add(*source.indices, Aoffset);
    }
}

void ToglObject::addObject(const ToglObject& Aobject) {
    const int32_t offset = m_vertices->maxind();
    m_vertices->addItems(Aobject.m_vertices->getDataPtr(), Aobject.m_vertices->maxind());
    addItemsOf(Aobject, offset);
}

void ToglObject::addObject(const ToglObject& Aobject, const TMatrix& Amatrix) {
    const int32_t offset = m_vertices->maxind();
    m_vertices->add(*Aobject.m_vertices, Amatrix);
    addItemsOf(Aobject, offset);
}

void ToglObject::addToOutlines(TDBOutlines& outlines, TDBOutlineClass AoutlineClass) const {
    addFusedOutlines(*this, outlines, AoutlineClass);
}

void ToglObject::addToOutlines(const TMatrix& Amatrix, TDBOutlines& outlines,
                               TDBOutlineClass AoutlineClass) const {
    addFusedOutlinesTransformed(*this, Amatrix, outlines, AoutlineClass);
}

void ToglObject::addToLines(TDBOutlines& outlines, TDBOutlineClass AoutlineClass) const {
    addLineOutlines(*this, outlines, AoutlineClass);
}

void ToglObject::addToLines(const TMatrix& Amatrix, TDBOutlines& outlines,
                            TDBOutlineClass AoutlineClass) const {
    addLineOutlinesTransformed(*this, Amatrix, outlines, AoutlineClass);
}

double ToglObject::getCoverage() const {
    return getFusedCoverage(*this);
}

double ToglObject::getCoverage(const TMatrix& Amatrix) const {
    return getFusedCoverageTransformed(*this, Amatrix);
}

double ToglObject::getArea() const {
    return getFusedArea(*this);
}

double ToglObject::getArea(const TMatrix& Amatrix) const {
    return getFusedAreaTransformed(*this, Amatrix);
}

void ToglObject::deleteVertexIndex(int32_t Aind) {
    ToglObjectData* items = getItems();
    for (int32_t i = 0; i < maxind(); ++i) {
        if (items[i].typ == OGL_FACE_LINES)
            items[i].indices->deleteVertexIndexLine(Aind);
        else if (items[i].typ == OGL_FACE_TRIANGLES)
            items[i].indices->deleteVertexIndexTriangle(Aind);
    }
    m_vertices->deleteItem(Aind);
}

void ToglObject::writeToStream(TDataStreamInterface& Astream) const {
    Astream.writeFloat(m_boundsphere.center);
    Astream.writeFloat(m_boundsphere.radius);
    Astream.writeFloat(m_boundbox.min);
    Astream.writeFloat(m_boundbox.max);
    Astream.writeInt(m_tag);
    m_vertices->writeToStream(Astream);
    writeToStreamBase(Astream);
    for (int32_t i = 1; i <= maxind(); ++i) {
        const ToglObjectData& item = *getItemData(i);
        Astream.writeInt(item.typ);
        ToglMaterials::writeMatToStream(item.material ? *item.material : *oglMaterials->getDefaultMat(),
                                        Astream);
        item.indices->writeToStream(Astream);
    }
}

void ToglObject::loadBounds(TDataStreamInterface& Astream) {
    TBoundingSphere sphere;
    TFloat3d min;
    TFloat3d max;
    Astream.readFloat(sphere.center);
    Astream.readFloat(sphere.radius);
    Astream.readFloat(min);
    Astream.readFloat(max);
    if (Astream.error() != 0)
        return;
    m_boundsphere = sphere;
    m_boundbox.min = min;
    m_boundbox.max = max;
}

void ToglObject::loadItems(TDataStreamInterface& Astream) {
    // The growth step and count guard: a count cannot exceed the bytes left.
    const int32_t count = loadFromStreamBase(Astream);
    const bool oldest = versionLetter(Astream) < 'U';
    if (oldest) {
        uint16_t skipped = 0;
        Astream.readWord(skipped);
        loadBounds(Astream);
    }
    for (int32_t k = 0; k < count && Astream.error() == 0; ++k) {
        int32_t typ = 0;
        Astream.readInt(typ);
        if (Astream.error() != 0)
            break;
        ToglMaterial* material = oglMaterials->loadMatFromStream(Astream);
        if (Astream.error() != 0)
            break;
        if (!material)
            material = oglMaterials->getDefaultMat();
        const int32_t ind = addAndUse(typ, material);
        ToglObjectIndices& indices = getItemIndices(ind);
        indices.loadFromStream(Astream);
        if (Astream.error() == 0 && !namesVerticesOnly(indices, m_vertices->maxind()))
            Astream.setError(LOAD_ERROR_FORM);
        // Only whole, valid items stay: a renderer or exporter would read past the
        // vertices through a bad entry.
        if (Astream.error() != 0)
            deleteItem(ind);
    }
    if (oldest && Astream.error() == 0 && std::fabs(m_boundsphere.radius) < 1e-8)
        calcBounding();
}

void ToglObject::loadFromStream(TDataStreamInterface& Astream) {
    if (versionLetter(Astream) >= 'U') {
        loadBounds(Astream);
        if (versionLetter(Astream) >= '[')
            Astream.readInt(m_tag);
        else
            m_tag = OGL_TAG_EXPORT;
    } else {
        uint16_t skipped = 0;
        Astream.readWord(skipped);
    }
    if (Astream.error() != 0)
        return;
    m_vertices->loadFromStream(Astream);
    if (Astream.error() != 0)
        return;
    loadItems(Astream);
}

bool ToglObject::loadFromResource(const std::string& AresourceId) {
    TResourceManager* manager = getResourceManager();
    std::unique_ptr<TResourceDataStream> stream =
        manager ? manager->getDataStream(AresourceId, RES_TYPE_OBJECT, STREAM_FLAG_HEADER) : nullptr;
    if (stream) {
        loadFromStream(*stream);
        // The stream goes with this call, so a damaged entry is reported here.
        if (stream->error() == 0)
            return true;
    }
    if (!AresourceId.empty())
        logError("IDS_app_streamload_obj_res", AresourceId);
    return false;
}

bool ToglObject::loadFromStreamFile(const std::string& Astreamfile) {
    TDataStreamFile stream(Astreamfile, STREAM_MODE_READ, STREAM_FLAG_HEADER);
    if (stream.error() == 0) {
        loadFromStream(stream);
        if (stream.error() == 0)
            return true;
    }
    logError("IDS_app_streamload_obj_stream", Astreamfile);
    return false;
}

bool ToglObject::loadFromFile(const std::string& Afilename,
                              ToglImportTextureGeneratorInterface* AtextureGenerator) {
    ToglImportSettings settings;
    settings.filename = Afilename;
    settings.scale = makeFloat3d(1, 1, 1);
    settings.textureGenerator = AtextureGenerator;
    bool loaded = false;
    if (std::unique_ptr<ToglImportInterface> importer = getOglImporter(settings)) {
        loaded = importer->load(*this);
        calcBounding();
    }
    if (!loaded)
        logError("IDS_app_streamload_obj_file", Afilename);
    return loaded;
}

bool ToglObject::getSizeFromResource(const std::string& AresourceId, double& sizex, double& sizey,
                                     double& sizez) {
    sizex = sizey = sizez = 0.0;
    TResourceManager* manager = getResourceManager();
    if (!manager)
        return false;
    for (auto [name, size] :
         {std::pair<const char*, double*>{"Length X", &sizex}, {"Length Y", &sizey}, {"Length Z", &sizez}})
        if (!manager->getObjectParameter(AresourceId, "Geometry", name, *size))
            return false;
    return true;
}

bool ToglObject::getSizeFromResource(const std::string& AresourceId, TBBox3d& bounding) {
    double sx = 0.0;
    double sy = 0.0;
    double sz = 0.0;
    const bool found = getSizeFromResource(AresourceId, sx, sy, sz);
    bounding.init(-sx / 2, -sy / 2, -sz / 2, sx / 2, sy / 2, sz / 2);
    return found;
}

} // namespace vx
