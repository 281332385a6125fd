#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/ClassRegistry.h"
#include "core/UUtils2d.h"
#include "geodesy/transform/UTransformer.h"
#include "platform/Guid.h"

namespace vx {

class TBIMObject;
class TTransform2d;
class TXMLTag;

// Modes of an identical-point map: how many point pairs it uses.
inline constexpr int32_t MAP_NONE = 0;
inline constexpr int32_t MAP_SHIFT = 1;
inline constexpr int32_t MAP_SIMILARITY = 2;
inline constexpr int32_t MAP_AFFINE = 3;

// A plane fit given by up to three pairs of identical points: source points Q in the
// import's coordinates and target points Z in the project's. Pairs are numbered 1 to 3.
// Modes beyond 3 are kept as they are, use all three pairs and give the identity.
class TMap : public TObject {
    VX_CLASS(TMap)
public:
    TGUID m_id{};
    int32_t m_mode = MAP_NONE;
    TFloat2d m_q[3]{};
    TFloat2d m_z[3]{};

    TMap();

    // Mode and points; the identity stays.
    void assign(const TMap& Asource);
    std::unique_ptr<TMap> clone() const;
    void reset();
    void setData(int32_t Amode, const TFloat2d& Aq1, const TFloat2d& Aq2, const TFloat2d& Aq3,
                 const TFloat2d& Az1, const TFloat2d& Az2, const TFloat2d& Az3);
    void setTranslation(const TFloat2d& Afrom, const TFloat2d& Ato);
    void setQ(int32_t Aindex, const TFloat2d& Apoint) { m_q[Aindex - 1] = Apoint; }
    void setZ(int32_t Aindex, const TFloat2d& Apoint) { m_z[Aindex - 1] = Apoint; }
    TFloat2d getQ(int32_t Aindex) const { return m_q[Aindex - 1]; }
    TFloat2d getZ(int32_t Aindex) const { return m_z[Aindex - 1]; }

    // Same mode and, for the pairs the mode uses, every coordinate strictly within 1e-8.
    bool isEqual(int32_t Amode, const TFloat2d& Aq1, const TFloat2d& Aq2, const TFloat2d& Aq3,
                 const TFloat2d& Az1, const TFloat2d& Az2, const TFloat2d& Az3) const;
    bool isEqual(const TMap& Amap) const;

    // "mode, q1x, q1y, z1x, z1y, ..." for the pairs the mode uses.
    std::string getDefinition() const;
    void setDefinition(const std::string& Adefinition);
    void load(const TXMLTag& Axmltag);
    void save(TXMLTag& Axmltag) const;
    // The point pairs the mode uses, as coordinates of the affine-map family; the mode
    // itself is not written.
    void writeToBIM(TBIMObject& AbimObject) const;

    // The fitted plane transformation (the caller owns it), null for mode 0. A degenerate
    // point configuration gives an invalid one.
    std::unique_ptr<TTransform2d> getTransform() const;

private:
    // The number of pairs the mode uses.
    int32_t usedPairs() const { return m_mode < 0 ? 0 : (m_mode > 3 ? 3 : m_mode); }
};

// Adds a constant height difference.
class THeightTransformer : public THeightTransformerInterface {
    VX_CLASS(THeightTransformer)
public:
    double m_heightdelta = 0;

    explicit THeightTransformer(double Aheightdelta = 0) : m_heightdelta(Aheightdelta) {}
    bool getValid() const override { return true; }
    bool transform(double Azz, double& zz) const override {
        zz = Azz + m_heightdelta;
        return true;
    }
};

} // namespace vx
