// Transformers and geo systems. A transformer changes points in place: the matrix kind by
// its 4 x 4 matrix, the event kind by handing each job to the handlers of its Transform
// event as x, y, z triples. A geo system keeps a code and a local origin; its matrices
// follow the origin.

#include "morvex/transformers/Transformers.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "morvex/Values.h"
#include "morvex/catalogue/transformers_services.h"
#include "morvex/catalogue/transformers_tags.h"

namespace vx::morvex {

namespace {

using TMatrix16 = std::array<double, 16>;

// Gauss-Jordan with partial pivoting on the column-major matrix; false when singular.
bool invert(const TMatrix16& Am, TMatrix16& Ainverse) {
    // The left half starts as the matrix and the right half as the identity. The row steps that
    // turn the left into the identity turn the right into the inverse.
    double rows[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Row i, column j sits at i + 4 * j, so a translation occupies elements 12 to 14.
            rows[i][j] = Am[i + 4 * j];
            rows[i][4 + j] = i == j ? 1.0 : 0.0;
        }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(rows[r][c]) > std::fabs(rows[pivot][c]))
                pivot = r;
        // Returns before Ainverse is written, so a failed call leaves the caller's old values
        // there.
        if (std::fabs(rows[pivot][c]) < 1e-300)
            return false;
        std::swap(rows[c], rows[pivot]);
        // Copied first, because the loop overwrites rows[c][c] with 1 on its way; f below is
        // copied for the same reason.
        const double d = rows[c][c];
        for (double& v : rows[c])
            v /= d;
        // Clears the column above the pivot as well as below it, so no back substitution is
        // needed.
        for (int r = 0; r < 4; ++r)
            if (r != c && rows[r][c] != 0.0) {
                const double f = rows[r][c];
                for (int k = 0; k < 8; ++k)
                    rows[r][k] -= f * rows[c][k];
            }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            Ainverse[i + 4 * j] = rows[i][4 + j];
    return true;
}

// Replaces the reference in *aimMatrix and releases the old one, so the caller must initialise
// that variable before the call and gives up what it held.
void putMatrix(const TMatrix16& Am, MvxRef* aimMatrix) {
    if (!aimMatrix)
        return;
    const MvxRef matrix = mvx_Matrix_Create();
    mvx_Matrix_Fill(matrix, Am.data());
    mvx_Release(*aimMatrix);
    *aimMatrix = matrix;
}

// What every transformer does with a job of AnumPoints triples.
class TMvxTransformer : public TMvxGenericObject {
public:
    using TMvxGenericObject::TMvxGenericObject;
    // Axyz holds 3 * AnumPoints values and is overwritten with the result.
    virtual void transform(int32_t AnumPoints, double* Axyz) const = 0;
    // The matrix towards the target or back; false when the transformation is no matrix.
    virtual bool matrix(bool AtoTarget, TMatrix16& Am) const = 0;
};

class TMvxMatrixTransformer : public TMvxTransformer {
public:
    TMvxMatrixTransformer() : TMvxTransformer(MVX_CLASS_TMatrixD44Transformer) {
        // Indexes 0, 5, 10 and 15 are the diagonal, so a new transformer is the identity until
        // setMatrix is called.
        for (int i = 0; i < 16; ++i)
            m_matrix[i] = i % 5 == 0 ? 1.0 : 0.0;
        m_inverse = m_matrix;
        m_invertible = true;
    }
    void setMatrix(const double* Amatrix16) {
        std::memcpy(m_matrix.data(), Amatrix16, sizeof(double) * 16);
        // Inverted once here, not on each request. If that fails, m_inverse still belongs to an
        // earlier matrix, and m_invertible keeps matrix() from handing it out.
        m_invertible = invert(m_matrix, m_inverse);
    }
    void transform(int32_t AnumPoints, double* Axyz) const override {
        const TMatrix16& m = m_matrix;
        for (int32_t i = 0; i < AnumPoints; ++i) {
            // Widened before multiplying, since 3 * i would overflow 32 bits beyond about 715
            // million points.
            double* p = Axyz + 3 * static_cast<ptrdiff_t>(i);
            // Each output row needs all three inputs, and p is overwritten row by row.
            const double x = p[0], y = p[1], z = p[2];
            const double w = m[3] * x + m[7] * y + m[11] * z + m[15];
            // An affine matrix has w = 1 and is unaffected; w = 2 halves the coordinates. For w =
            // 0 the undivided values are kept.
            const double s = w != 0.0 ? 1.0 / w : 1.0;
            p[0] = (m[0] * x + m[4] * y + m[8] * z + m[12]) * s;
            p[1] = (m[1] * x + m[5] * y + m[9] * z + m[13]) * s;
            p[2] = (m[2] * x + m[6] * y + m[10] * z + m[14]) * s;
        }
    }
    bool matrix(bool AtoTarget, TMatrix16& Am) const override {
        // The forward matrix is available even when singular; only the way back depends on the
        // inverse.
        if (!AtoTarget && !m_invertible)
            return false;
        Am = AtoTarget ? m_matrix : m_inverse;
        return true;
    }

private:
    TMatrix16 m_matrix;
    TMatrix16 m_inverse;
    bool m_invertible;
};

class TMvxEventTransformer : public TMvxTransformer {
public:
    TMvxEventTransformer() : TMvxTransformer(MVX_CLASS_TEventTransformer) {}
    void transform(int32_t AnumPoints, double* Axyz) const override {
        // Handlers get the array's address as an integer and must write their results there before
        // they return, because callers read the array straight after transform(). With no handler
        // writing, the points stay as they were.
        if (AnumPoints > 0)
            raisePlain("Transform", AnumPoints, reinterpret_cast<int64_t>(Axyz));
    }
    bool matrix(bool, TMatrix16&) const override { return false; }
};

// Null both for an unknown reference and for an object that is no transformer.
std::shared_ptr<TMvxTransformer> transformerOf(MvxRef Aself) {
    return std::dynamic_pointer_cast<TMvxTransformer>(genericOf(Aself));
}

MvxRef newGeoSystem(int32_t Acode, const MvxPoint3& Aorigin) {
    const MvxRef system = makeObject(MVX_CLASS_TGeoSystem);
    if (auto object = genericOf(system)) {
        object->setInt("EpsgCode", Acode, false);
        const MvxRef origin = mvx_Point3_Create(Aorigin.x, Aorigin.y, Aorigin.z);
        object->setRef("LocalOrigin", origin);
        // The point's creation reference is given up once the attribute is set.
        mvx_Release(origin);
    }
    return system;
}

MvxPoint3 pointOf(MvxRef Apoint) {
    const MvxPoint3* point = mvx_Point3_Read(Apoint);
    return point ? *point : MvxPoint3{0, 0, 0};
}

// The translation by the origin (system to world) or back.
void putTranslation(MvxRef Asystem, double Asign, MvxRef* aimMatrix) {
    // Read anew on each call, so a changed LocalOrigin shows in the next matrix. With origin (100,
    // 200, 0) and sign 1, the local point (1, 2, 3) becomes (101, 202, 3); sign -1 takes it back.
    const MvxPoint3 origin = originOf(Asystem);
    TMatrix16 m{};
    m[0] = m[5] = m[10] = m[15] = 1.0;
    m[12] = Asign * origin.x;
    m[13] = Asign * origin.y;
    m[14] = Asign * origin.z;
    putMatrix(m, aimMatrix);
}

} // namespace

MvxPoint3 originOf(MvxRef Asystem) {
    const MvxRef origin = getAttrRef(Asystem, "LocalOrigin");
    const MvxPoint3* point = mvx_Point3_Read(origin);
    // The value is copied before the release, since point refers to data of the origin object. A
    // missing origin counts as zero.
    const MvxPoint3 result = point ? *point : MvxPoint3{0, 0, 0};
    mvx_Release(origin);
    return result;
}

std::shared_ptr<TMvxGenericObject> makeMatrixTransformer() {
    return std::make_shared<TMvxMatrixTransformer>();
}

std::shared_ptr<TMvxGenericObject> makeEventTransformer() {
    return std::make_shared<TMvxEventTransformer>();
}

int32_t transformerMatrixToTarget(MvxRef Aself, MvxRef* aimMatrix) {
    TMatrix16 m;
    auto self = transformerOf(Aself);
    // On failure *aimMatrix stays untouched and keeps its old reference.
    if (!self || !self->matrix(true, m))
        return 0;
    putMatrix(m, aimMatrix);
    return 1;
}

int32_t transformerMatrixToSource(MvxRef Aself, MvxRef* aimMatrix) {
    TMatrix16 m;
    auto self = transformerOf(Aself);
    if (!self || !self->matrix(false, m))
        return 0;
    putMatrix(m, aimMatrix);
    return 1;
}

void transformerPoint2D(MvxRef Aself, MvxPoint2* aimPoint) {
    auto self = transformerOf(Aself);
    if (!self || !aimPoint)
        return;
    // The point travels at height 0, and the height that comes out is dropped.
    double xyz[3] = {aimPoint->x, aimPoint->y, 0.0};
    self->transform(1, xyz);
    aimPoint->x = xyz[0];
    aimPoint->y = xyz[1];
}

void transformerPoint3D(MvxRef Aself, MvxPoint3* aimPoint) {
    auto self = transformerOf(Aself);
    if (!self || !aimPoint)
        return;
    double xyz[3] = {aimPoint->x, aimPoint->y, aimPoint->z};
    self->transform(1, xyz);
    aimPoint->x = xyz[0];
    aimPoint->y = xyz[1];
    aimPoint->z = xyz[2];
}

void transformerFloats(MvxRef Aself, double* AxValues, double* AyValues, double* AzValues,
                       int32_t AnumPoints) {
    auto self = transformerOf(Aself);
    if (!self || !AxValues || !AyValues || !AzValues || AnumPoints <= 0)
        return;
    // The caller's three arrays go through the transformer as triples, in blocks, so a
    // large job needs no second copy of all its points.
    constexpr int32_t BLOCK = 4096;
    // Sized for the first block, which is the largest. 10000 points run as 4096, 4096 and 1808, so
    // an event transformer raises its event three times for such a job.
    std::vector<double> xyz(3 * static_cast<size_t>(std::min(AnumPoints, BLOCK)));
    for (int32_t start = 0; start < AnumPoints; start += BLOCK) {
        const int32_t n = std::min(BLOCK, AnumPoints - start);
        for (int32_t i = 0; i < n; ++i) {
            xyz[3 * i] = AxValues[start + i];
            xyz[3 * i + 1] = AyValues[start + i];
            xyz[3 * i + 2] = AzValues[start + i];
        }
        self->transform(n, xyz.data());
        for (int32_t i = 0; i < n; ++i) {
            AxValues[start + i] = xyz[3 * i];
            AyValues[start + i] = xyz[3 * i + 1];
            AzValues[start + i] = xyz[3 * i + 2];
        }
    }
}

// False only means that Atransformer is no transformer; an empty job or a null array still gives
// true with nothing done.
bool transformPoints(MvxRef Atransformer, int32_t AnumPoints, double* Axyz) {
    auto self = transformerOf(Atransformer);
    if (!self)
        return false;
    if (AnumPoints > 0 && Axyz)
        self->transform(AnumPoints, Axyz);
    return true;
}

std::shared_ptr<TMvxGenericObject> makeGeoSystem() {
    return std::make_shared<TMvxGenericObject>(MVX_CLASS_TGeoSystem);
}

MvxRef geoSystemGet(int32_t AepsgCode, MvxRef Aorigin) {
    return newGeoSystem(AepsgCode, pointOf(Aorigin));
}

MvxRef geoSystemGetAbsolute(int32_t AepsgCode) {
    return newGeoSystem(AepsgCode, MvxPoint3{0, 0, 0});
}

MvxRef geoSystemCopy(MvxRef Arhs) {
    if (!genericOf(Arhs))
        return 0;
    // The copy gets an origin point of its own, so later changes to the source's point do not
    // reach it.
    return newGeoSystem(static_cast<int32_t>(getAttrInt(Arhs, "EpsgCode")), originOf(Arhs));
}

void geoSystemToWorld(MvxRef Aself, MvxRef* aimMatrix) {
    putTranslation(Aself, 1.0, aimMatrix);
}

void geoSystemToSystem(MvxRef Aself, MvxRef* aimMatrix) {
    putTranslation(Aself, -1.0, aimMatrix);
}

} // namespace vx::morvex

extern "C" {

// Amatrix16 holds 16 column-major values, which are copied. With a null pointer the transformer
// stays the identity.
MvxRef mvx_MatrixD44Transformer_Create(const double* Amatrix16) {
    const MvxRef ref = vx::morvex::makeObject(MVX_CLASS_TMatrixD44Transformer);
    if (auto transformer =
            std::dynamic_pointer_cast<vx::morvex::TMvxMatrixTransformer>(vx::morvex::genericOf(ref));
        transformer && Amatrix16)
        transformer->setMatrix(Amatrix16);
    return ref;
}

} // extern "C"
