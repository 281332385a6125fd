/*
 * Flattens a tree of groups by recursion: a walk visits the entities of a group, hands a placement
 * matrix down and appends rows to a list that grows by doubling. getEyes and getMatrices prepare
 * the starting matrix, add the top group's zero point and run their walk with a fresh
 * ToglObjectGroupWalk, whose visit and follow decide which entities are seen and which references
 * are entered. The rows keep bare pointers to entities, so the groups must outlive the returned
 * lists.
 */
#include "scene/graph/UoglObjectGroupEyes.h"

#include <algorithm>
#include <cmath>

#include "scene/graph/UoglObjectGroup.h"

namespace vx {

VX_REGISTER_CLASS(ToglObjectGroupEyes, TDBAbstract)
VX_REGISTER_CLASS(ToglObjectGroupMatrices, TDBAbstract)

namespace {

// Walks of large groups append many rows: grow geometrically rather than by the fixed step.
void makeRoom(TDBAbstract& Alist) {
    // Doubling an empty list would leave it at 0 rows, so the list's own step is the least it
    // grows to.
    if (Alist.maxind() == Alist.getDimension())
        Alist.setDimension(std::max(Alist.getAutoInc(), 2 * Alist.maxind()));
}

} // namespace

void ToglObjectGroupEyes::add(const TGUID& AeyeId, const TFloat3d& Aeye,
                              ToglObjectGroupEntityInterface* Aentity) {
    makeRoom(*this);
    const ToglObjectGroupEyesData data{AeyeId, Aeye, Aentity};
    addItem(&data);
}

bool ToglObjectGroupEyes::containsEye(const TGUID& AeyeId) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (static_cast<const ToglObjectGroupEyesData*>(getItem(i))->eyeId == AeyeId)
            return true;
    return false;
}

void ToglObjectGroupMatrices::add(const TMatrix& Amatrix, const TFloat3d& Apos, const TFloat3d& Ascale,
                                  double AalphaXY, ToglObjectGroupEntityInterface* Aentity, uint32_t Acolor,
                                  double Apointsize) {
    makeRoom(*this);
    // The initialiser follows the field order of the struct, where the entity comes last, not the
    // order of the parameters.
    const ToglObjectGroupMatricesData data{Amatrix, Apos, Ascale, AalphaXY, Acolor, Apointsize, Aentity};
    addItem(&data);
}

void ToglObjectGroupMatrices::multiply(const TMatrix& Amatrix) {
    for (int32_t i = 1; i <= maxind(); ++i) {
        TMatrix& matrix = getItemData(i)->matrix;
        matrix = objectGroupMultiply(Amatrix, matrix);
    }
}

// Scales first, then turns, then moves. A positive angle turns y towards x: at a quarter turn (1,
// 0) becomes (0, -1) before Apos is added.
void ToglObjectGroupMatrices::transform(const TFloat3d& Apos, const TFloat3d& Ascale, double AalphaXY) {
    const double c = std::cos(AalphaXY);
    const double s = std::sin(AalphaXY);
    for (int32_t i = 1; i <= maxind(); ++i) {
        ToglObjectGroupMatricesData& row = *getItemData(i);
        // Both scaled values are taken before row.pos.x is overwritten, since the new y needs the
        // old x.
        const double x = row.pos.x * Ascale.x;
        const double y = row.pos.y * Ascale.y;
        row.pos.x = c * x + s * y + Apos.x;
        row.pos.y = -s * x + c * y + Apos.y;
        row.pos.z = row.pos.z * Ascale.z + Apos.z;
        row.scale.x *= Ascale.x;
        row.scale.y *= Ascale.y;
        row.scale.z *= Ascale.z;
        row.alphaXY += AalphaXY;
    }
}

// --- the walks of a group ---

namespace {

struct TEyeWalk {
    const TFloat2d& loc;
    ToglObjectGroupConnectorInterface* groups;
    ToglObjectGroupEyes& eyes;
    // One walk object serves the whole recursion, so its count of placements spans all levels.
    ToglObjectGroupWalk walk;

    void run(const ToglObjectGroupEntitiesInterface& Agroup, const TMatrix& Amatrix) {
        walk.visit(Agroup, [&](ToglObjectGroupEntityInterface& Aentity) {
            TMatrix matrix = Aentity.getMatrix(Amatrix);
            auto* eye = dynamic_cast<ToglObjectGroupEntityEyeResource*>(&Aentity);
            if (eye && eye->isEye()) {
                TFloat3d placed;
                TMatrixHelper::multiply(matrix, eye->getEye(), placed);
                eyes.add(eye->getEyeId(), TFloat3d{{{placed.x + loc.x, placed.z + loc.y, placed.y}}}, eye);
            } else if (ToglObjectGroupEntitiesInterface* group = walk.follow(Aentity, groups)) {
                // The zero point goes in after the reference's own placement, so it is turned and
                // scaled with the reference and inherited by everything below.
                group->addZero(matrix);
                run(*group, matrix);
            }
        });
    }
};

struct TMatrixWalk {
    ToglObjectGroupConnectorInterface* groups;
    ToglObjectGroupMatrices& table;
    ToglObjectGroupWalk walk;

    void run(const ToglObjectGroupEntitiesInterface& Agroup, const TMatrix& Amatrix, const TFloat3d& Apos,
             const TFloat3d& Ascale, double Aalpha) {
        walk.visit(Agroup, [&](ToglObjectGroupEntityInterface& Aentity) {
            TMatrix matrix = Aentity.getMatrix(Amatrix);
            const TFloat3d& pos = Aentity.getPos();
            const TFloat3d& scale = Aentity.getScale();
            // Plain sums ignore the turns and scales above, so pos can differ from the translation
            // held in the matrix.
            TFloat3d rowPos{{{Apos.x + pos.x, Apos.y + pos.y, Apos.z + pos.z}}};
            const TFloat3d rowScale{{{Ascale.x * scale.x, Ascale.y * scale.y, Ascale.z * scale.z}}};
            const double rowAlpha = Aalpha + Aentity.getAlpha();
            // Added before the reference is followed: its row precedes those of its group and
            // exists even when follow refuses.
            table.add(matrix, rowPos, rowScale, rowAlpha, &Aentity, ToglObjectGroupMatrices::ROW_COLOR,
                      ToglObjectGroupMatrices::ROW_POINTSIZE);
            if (ToglObjectGroupEntitiesInterface* group = walk.follow(Aentity, groups)) {
                group->addZero(matrix);
                const TFloat3d& zero = group->getZero();
                // Changed only after the reference's row is written, so the referenced group's
                // zero point shows in its children's rows alone.
                rowPos = TFloat3d{{{rowPos.x + zero.x, rowPos.y + zero.y, rowPos.z + zero.z}}};
                run(*group, matrix, rowPos, rowScale, rowAlpha);
            }
        });
    }
};

} // namespace

std::unique_ptr<ToglObjectGroupEyes>
ToglObjectGroupEntities::getEyes(const TFloat2d& Aloc, bool Anegative,
                                 ToglObjectGroupConnectorInterface* Agroups) const {
    auto eyes = std::make_unique<ToglObjectGroupEyes>();
    TMatrix matrix;
    TMatrixHelper::ident(matrix);
    // Negating x and y together is a half turn about z. It precedes addZero so that the zero point
    // is turned too.
    if (Anegative) {
        matrix[0] = -1.0f;
        matrix[5] = -1.0f;
    }
    addZero(matrix);
    TEyeWalk walk{Aloc, Agroups, *eyes, ToglObjectGroupWalk()};
    walk.run(*this, matrix);
    return eyes;
}

std::unique_ptr<ToglObjectGroupMatrices>
ToglObjectGroupEntities::getMatrices(ToglObjectGroupConnectorInterface* Agroups) const {
    auto table = std::make_unique<ToglObjectGroupMatrices>();
    TMatrix matrix;
    TMatrixHelper::ident(matrix);
    addZero(matrix);
    TMatrixWalk walk{Agroups, *table, ToglObjectGroupWalk()};
    walk.run(*this, matrix, m_zero, TFloat3d{{{1.0, 1.0, 1.0}}}, 0.0);
    return table;
}

} // namespace vx
