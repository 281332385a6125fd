#pragma once

// The engine's indexed triangle mesh, shared by its plain and sorted forms and by the
// Boolean operations.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "morvex/generic/GenericObject.h"
#include "morvex/morvex.h"

namespace vx::morvex {

using TMvxTriangle = std::array<int32_t, 3>;

class TMvxMesh : public TMvxGenericObject {
public:
    explicit TMvxMesh(int32_t AclassTag) : TMvxGenericObject(AclassTag) {}

    std::vector<MvxPoint3> m_points;
    std::vector<TMvxTriangle> m_triangles;
};

// Puts triangle Aindex of Atriangles into the out values; leaves them alone for an index
// outside the list.
void triangleAt(const std::vector<TMvxTriangle>& Atriangles, int32_t Aindex, int32_t* aimA, int32_t* aimB,
                int32_t* aimC);

// The mesh behind a TMesh or TSortedMesh reference, null for anything else.
std::shared_ptr<TMvxMesh> meshOf(int64_t Aref);
// A new mesh reference of class AclassTag holding the points and triangles.
int64_t newMeshRef(int32_t AclassTag, std::vector<MvxPoint3> Apoints, std::vector<TMvxTriangle> Atriangles);

// The corners and 0-based triangles of a mesh, wherever it is kept.
struct TMeshView {
    const std::vector<MvxPoint3>& points;
    const std::vector<TMvxTriangle>& triangles;
};

enum class TMeshOperation { Union, Difference, Intersection };

// Union, difference (Aa less Ab) or intersection of two meshes that bound volumes, into
// aimPoints and aimTriangles; corners at one position count as one. False, with the out
// lists unchanged, when either mesh bounds no volume or the operation fails.
bool meshBoolean(const TMeshView& Aa, const TMeshView& Ab, TMeshOperation Aoperation,
                 std::vector<MvxPoint3>& aimPoints, std::vector<TMvxTriangle>& aimTriangles);

} // namespace vx::morvex
