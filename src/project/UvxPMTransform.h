#pragma once

// How the coordinates of one imported file reach the project's target system: the file's
// plan system, an optional identical-point map, the datum change (grid shift or Helmert set)
// and a constant height shift. The systems, maps, sets and grids are shared entries of the
// transformation data server; each reference held here counts as one use.

#include <cstdint>
#include <functional>
#include <memory>

#include "geodesy/transform/UvxPMTransformDataServer.h"
#include "project/UvxPMObject.h"

namespace vx {

class TBIMObject;
class THeightTransformerInterface;
class TProjectionInterface;
class TTransformerInterface;
class TXMLTag;
class TvxPMProjectInterface;

// Datum modes.
inline constexpr int32_t TRANSFORM_MODE_NONE = 0;
inline constexpr int32_t TRANSFORM_MODE_NTV2 = 1;
inline constexpr int32_t TRANSFORM_MODE_HELMERT = 2;

// Makes the height transformer for a height difference. A plain difference never fails,
// so tests install one that refuses chosen heights to see how imports take a failed point;
// an empty one restores THeightTransformer.
using TvxPMHeightTransformerMaker =
    std::function<std::unique_ptr<THeightTransformerInterface>(double Adelta)>;
void setHeightTransformerMaker(TvxPMHeightTransformerMaker Amaker);

class TvxPMTransform : public TvxPMObject {
    VX_CLASS(TvxPMTransform)
public:
    // The defaults; reports changed, as the source system is set through its setter. Aproject
    // is the project whose target system the coordinates go to (may be null: then WGS84 9/0).
    explicit TvxPMTransform(const TvxPMProjectInterface* Aproject = nullptr);
    ~TvxPMTransform() override;

    void reset() override;

    int32_t getMode() const { return m_mode; }
    int32_t getHeightmode() const { return m_heightmode; }
    TvxPMMap* getMap() const { return m_map; }
    TvxPMSystem* getSourceSystem() const { return m_sourceSystem; }
    TvxPMHelmert* getSourceHelmert() const { return m_sourceHelmert; }
    TvxPMHelmert* getSourceHelmertInv() const { return m_sourceHelmertInv; }
    TvxPMNTv2* getNTv2() const { return m_NTv2; }
    TvxPMNTv2* getNTv2Inv() const { return m_NTv2Inv; }
    double getHeightdelta() const { return m_heightdelta; }

    // A datum mode drops the reference the mode does not use.
    void setMode(int32_t Avalue);
    void setHeightmode(int32_t Avalue) { changeValue(m_heightmode, Avalue); }
    void setMap(TvxPMMap* Avalue);
    void setSourceSystem(TvxPMSystem* Avalue);
    void setSourceHelmert(TvxPMHelmert* Avalue);
    void setNTv2(TvxPMNTv2* Avalue);
    // The inverse references are no settings: they never mark the object changed.
    void setSourceHelmertInv(TvxPMHelmert* Avalue);
    void setNTv2Inv(TvxPMNTv2* Avalue);
    // Shifts below 1e-8 are noise and keep the stored value.
    void setHeightdelta(double Avalue);

    template <class V>
    static void fields(V& Av);
    // Takes every setting of Asource (read-locked here); the caller holds this one's write lock.
    void assign(TvxPMTransform& Asource);
    // A copy for the same project, owned by the caller, who holds this one's read lock.
    std::unique_ptr<TvxPMTransform> clone();
    // Same modes, source system and height shift; a map, Helmert set or grid only counts
    // when both sides have one.
    bool isEqual(const TvxPMTransform& Atransform) const;

    // The transformer from the file's system to the project's target system; made in every
    // case (the caller frees it), the result tells whether it is usable.
    bool getTransformer(std::unique_ptr<TTransformerInterface>& transformer) const;
    bool getHeightTransformer(std::unique_ptr<THeightTransformerInterface>& transformer) const;

    void save(TXMLTag& Axmltag);
    void load(const TXMLTag& Axmltag);
    void writeToBIM(TBIMObject& AbimObject) const;

    // The project's target projection and Helmert set (WGS84 9/0 and none without a project).
    std::unique_ptr<TProjectionInterface> getTargetProjection() const;
    TvxPMHelmert* getTargetHelmert() const;
    // The projection of the source system, WGS84 9/0 when it has none.
    std::unique_ptr<TProjectionInterface> getSourceProjection() const;

private:
    const TvxPMProjectInterface* m_project;
    int32_t m_mode = TRANSFORM_MODE_NONE;
    int32_t m_heightmode = 0;
    TvxPMMap* m_map = nullptr;
    TvxPMSystem* m_sourceSystem = nullptr;
    TvxPMHelmert* m_sourceHelmert = nullptr;
    TvxPMHelmert* m_sourceHelmertInv = nullptr;
    TvxPMNTv2* m_NTv2 = nullptr;
    TvxPMNTv2* m_NTv2Inv = nullptr;
    double m_heightdelta = 0.0;

    void setDefaults();
    void releaseReferences();
};

// A source's transformation as its child "transform", under the transformation's read lock.
void saveTransformChild(TXMLTag& Aparent, TvxPMTransform& Atransform);
// Reads the child "transform" into Atransform under its write lock; without the child the
// transformation is reset.
void loadTransformChild(const TXMLTag& Aparent, TvxPMTransform& Atransform);

// Exchanges a use-counted reference: the old one loses its use, the new one gains one.
// False when Avalue is the one already held.
template <class T>
bool exchangeShared(T*& Afield, T* Avalue) {
    if (Afield == Avalue)
        return false;
    if (Afield)
        Afield->unuse();
    Afield = Avalue;
    if (Afield)
        Afield->use();
    return true;
}

} // namespace vx
