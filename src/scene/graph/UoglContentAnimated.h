#pragma once

// Contents that show a shared object whose placement changes over time: one placement
// driven by an animator, or a set of animated placements.

#include <cstdint>
#include <memory>

#include "scene/graph/UoglAnimator.h"
#include "scene/graph/UoglContentRefObjInterface.h"

namespace vx {

// Without an animator it has no data, so lists drop it. Only streams store the animator;
// XML keeps the object reference alone.
class ToglContentAnimated : public ToglContentRefObjInterface {
    VX_CLASS(ToglContentAnimated)
public:
    // Takes Aanimator over (it may be null).
    explicit ToglContentAnimated(ToglObject* Arefobj = nullptr,
                                 std::unique_ptr<ToglAnimatorInterface> Aanimator = nullptr);
    ~ToglContentAnimated() override;

    // The animator is stored in streams only (no XML form).
    template <class V>
    static void fields(V& Av);

    ToglAnimatorInterface* animator() const { return m_animator.get(); }

    TBBox3d* getBoundBox() override { return &m_boundbox; }
    TBoundingSphere* getBoundSphere() override { return &m_boundsphere; }
    void render(int32_t Alayer) override;
    void render(int32_t Alayer, ToglMaterial* Amaterial) override;
    // Takes a copy of the source's animator besides the referencing values.
    void assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId, int32_t Amode) override;
    std::unique_ptr<ToglContentInterface> clone(ToglObjects* Aobjects, int32_t Amode, bool AcopyId) override;
    // The object's box placed by the animator's current matrix.
    void calcBound() override;
    bool hasData() override;
    // Advances the animator and follows with the bounds; always true.
    bool updateAnimation(uint32_t Adtime) override;
    // After the object reference: the animator's class name and its parameters. An
    // unknown class leaves parameters of unknown length behind, so the stream fails
    // (header error) rather than being read on from inside them.
    void loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                        TVireoContainer* Acontainer) override;
    void writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                       TVireoContainer* Acontainer) override;
    // The pose of the moment: the animator's current matrix.
    void writeToFile(ToglExportStructure& Astructure, int64_t Aparent,
                     const ToglContentInterfaceCheckBoundingFunc& AcheckBounding,
                     const ToglContentInterfaceValidatorFunc& AcheckContent) override;
    void writeToDXF(TDXFFile& Adxf, const TStyleBorderParams& Aborder,
                    const TStyleFillParams& Afill) override;
    void addToEngine(ToglEngineCullingInterface& Aculling) override;

private:
    std::unique_ptr<ToglAnimatorInterface> m_animator;
    TBoundingSphere m_boundsphere;
    TBBox3d m_boundbox;
};

// Shows its object at every placement of a set of animated instances. Lists never write
// it, and its own records hold the object reference alone.
class ToglContentMultiAnimated : public ToglContentRefObjInterface {
    VX_CLASS(ToglContentMultiAnimated)
public:
    // Takes Aanimators over (it may be null).
    explicit ToglContentMultiAnimated(ToglObject* Arefobj = nullptr,
                                      std::unique_ptr<ToglInstanzAnimatedInterface> Aanimators = nullptr);
    ~ToglContentMultiAnimated() override;

    ToglInstanzAnimatedInterface* animators() const { return m_animators.get(); }

    TBBox3d* getBoundBox() override { return &m_boundbox; }
    TBoundingSphere* getBoundSphere() override { return &m_boundsphere; }
    // Every instance, hidden ones too.
    void render(int32_t Alayer) override;
    void render(int32_t Alayer, ToglMaterial* Amaterial) override;
    void assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId, int32_t Amode) override;
    std::unique_ptr<ToglContentInterface> clone(ToglObjects* Aobjects, int32_t Amode, bool AcopyId) override;
    // Each visible instance's bounds, and the box over them (the origin when none is visible).
    void calcBound() override;
    bool hasData() override;
    bool updateAnimation(uint32_t Adtime) override;
    int32_t getCount(int32_t Acount, bool Aexpand) override;
    // One record with the visible instances at their current placements.
    void writeToFile(ToglExportStructure& Astructure, int64_t Aparent,
                     const ToglContentInterfaceCheckBoundingFunc& AcheckBounding,
                     const ToglContentInterfaceValidatorFunc& AcheckContent) override;
    // A mesh per visible instance in 2-D and 3-D files alike: it has no outline form.
    void writeToDXF(TDXFFile& Adxf, const TStyleBorderParams& Aborder,
                    const TStyleFillParams& Afill) override;
    // The visible instances the frustum sees.
    void addToEngine(ToglEngineCullingInterface& Aculling) override;
    void getRefObjCount(ToglObject* Arefobj, bool AcountMultisAs1, int32_t& count) override;

private:
    std::unique_ptr<ToglInstanzAnimatedInterface> m_animators;
    TBoundingSphere m_boundsphere;
    TBBox3d m_boundbox;
};

} // namespace vx
