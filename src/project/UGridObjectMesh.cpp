/*
 * Serves a terrain tile from a triangle mesh held in an engine section. Height queries arrive in
 * tile coordinates, are shifted by m_origin and answered by the section. Loading and writing pass
 * the mesh through a sorted-mesh stream.
 */
#include "project/UGridObjectMesh.h"

#include <cstring>

#include "engine/UApplicationStartup.h"
#include "engine/UMorvexStreams.h"
#include "engine/UResourceManagerMorvex.h"
#include "engine/binding/elevation.h"
#include "engine/binding/meshes.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TGridObjectMesh, TGridObjectInterface)

TGridObjectMesh::TGridObjectMesh(const std::string& AresId, const TBBox2d& Abbox, const TSortedMesh* Amesh)
    : m_section(TElevationSectionMesh::Factory::Get(AresId, Abbox)), m_origin(Abbox.min) {
    setMesh(Amesh);
    // The mesh given here counts as loaded data, and load returns at once when this flag is set.
    m_initialized = true;
}

// Defined here because the header only forward declares TElevationSectionMesh, and unique_ptr
// needs the complete type to delete it.
TGridObjectMesh::~TGridObjectMesh() = default;

void TGridObjectMesh::setMesh(const TSortedMesh* Amesh) {
    m_section->SetMeshData(Amesh);
}

std::unique_ptr<TSortedMesh> TGridObjectMesh::getMesh() const {
    return m_section->GetMeshData();
}

bool TGridObjectMesh::hasData() const {
    return m_section->IsLoaded();
}

double TGridObjectMesh::getHeight(double Ax, double Ay) const {
    // With the origin at (100, 200), the tile point (1.5, 2) is asked for as (101.5, 202).
    return m_section->GetHeight(Ax + m_origin.x, Ay + m_origin.y);
}

bool TGridObjectMesh::isDefined(double Ax, double Ay) const {
    return m_section->IsDefined(Ax + m_origin.x, Ay + m_origin.y);
}

bool TGridObjectMesh::getMinMaxZ(TFloat2d& minmax) const {
    return m_section->TryGetHeightRange(minmax.x, minmax.y);
}

bool TGridObjectMesh::loadFromStream(TStream& Astream) {
    if (!Astream.IsOpen() && !Astream.Open())
        return false;
    // Parsed completely before setMesh, so an unreadable stream leaves the section's mesh in
    // place.
    std::unique_ptr<TSortedMesh> mesh = TSortedMeshSAL::TryLoadFromStream(&Astream);
    if (!mesh)
        return false;
    setMesh(mesh.get());
    return true;
}

void TGridObjectMesh::load(std::string_view Arid) {
    if (m_initialized)
        return;
    TResourceManager* manager = getResourceManager();
    if (!manager)
        return;
    if (std::unique_ptr<TStream> stream =
            TResourceManagerMorvex::createMorvexStream(*manager, Arid, RES_TYPE_STREAM)) {
        loadFromStream(*stream);
        m_initialized = true;
    }
}

int32_t TGridObjectMesh::write(TResourceWrite& Awriter, std::string_view Arid) const {
    std::unique_ptr<TSortedMesh> mesh = getMesh();
    std::unique_ptr<TStream> stream = TLocationUtil::CreateMemoryStream();
    // The order matters: mesh and stream are tested for null before use, and the stream is opened
    // before the mesh is saved into it.
    if (!mesh || !stream || !stream->Open() || !TSortedMeshSAL::TrySaveToStream(mesh.get(), stream.get()))
        return RESULT_UNSUPPORTED;
    int64_t size = 0;
    // The address points into the stream's own memory, so stream has to live until the writer has
    // returned.
    const int64_t at = TLocationUtil::TryGetRawMemoryPointer(size, stream.get());
    if (!at || size <= 0 || size > INT32_MAX)
        return RESULT_UNSUPPORTED;
    return Awriter.write(Arid, reinterpret_cast<const void*>(at), static_cast<int32_t>(size), RES_TYPE_STREAM,
                         0, false);
}

} // namespace vx
