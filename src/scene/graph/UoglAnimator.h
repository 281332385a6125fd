#pragma once

// What moves a placed object over time: animators that turn one placement, and sets of
// animated placements of one object.

#include <cstdint>
#include <memory>
#include <string>

#include "core/ClassRegistry.h"
#include "core/UBBox.h"
#include "core/UUtilsMatrix.h"

namespace vx {

class TDataStreamInterface;
class TXMLTag;

// Changes one placement matrix as time passes.
class ToglAnimatorInterface : public TObject {
    VX_CLASS(ToglAnimatorInterface)
public:
    // A new animator of the kind stored under Aclassname; null for any other name.
    static std::unique_ptr<ToglAnimatorInterface> createAnimator(const std::string& Aclassname);

    // An independent copy.
    virtual std::unique_ptr<ToglAnimatorInterface> clone() const = 0;
    // The placement to animate.
    virtual void setMatrix(const TMatrix& Amatrix) = 0;
    // The current placement.
    virtual TMatrix* getMatrix() = 0;
    // Advances by Adtime milliseconds.
    virtual void update(uint32_t Adtime) = 0;
    // Whether scene streams can store this animator (its class name and parameters).
    virtual bool canWriteToStream() const = 0;
    // The animator's parameters; none here.
    virtual void loadFromStream(TDataStreamInterface& Astream);
    virtual void writeToStream(TDataStreamInterface& Astream) const;
    // Parameters from an object group's "animator" element; none here.
    virtual void load(const TXMLTag& Axmltag);
};

// Turns its placement about the placed object's own y axis, one full turn every
// ROTATION_PERIOD milliseconds, in the negative sense. Each new animator starts at an
// angle of its own, so that objects placed together do not turn in step.
class ToglAnimatorRotateYZ : public ToglAnimatorInterface {
    VX_CLASS(ToglAnimatorRotateYZ)
public:
    static constexpr uint32_t ROTATION_PERIOD = 5000;

    // The start angle comes from the program's random source; both matrices are zero
    // until setMatrix.
    ToglAnimatorRotateYZ();

    double angle() const { return m_angle; }
    void setAngle(double Aangle) { m_angle = Aangle; }
    const TMatrix& origin() const { return m_origin; }

    std::unique_ptr<ToglAnimatorInterface> clone() const override;
    // The current placement becomes Amatrix as well, until the next update.
    void setMatrix(const TMatrix& Amatrix) override;
    TMatrix* getMatrix() override { return &m_matrix; }
    void update(uint32_t Adtime) override;
    bool canWriteToStream() const override { return true; }
    // The angle, then the placement, which becomes the current one.
    void loadFromStream(TDataStreamInterface& Astream) override;
    void writeToStream(TDataStreamInterface& Astream) const override;

private:
    // In radians, never negative after an update.
    double m_angle;
    TMatrix m_origin{};
    TMatrix m_matrix{};
};

// Animated placements of one object, numbered from 1. The multi animated content fills
// the bounds of each placement; the set only keeps them.
class ToglInstanzAnimatedInterface : public TObject {
    VX_CLASS(ToglInstanzAnimatedInterface)
public:
    virtual std::unique_ptr<ToglInstanzAnimatedInterface> clone() const = 0;
    virtual int32_t getCount() const = 0;
    virtual bool getVisible(int32_t Aind) const = 0;
    virtual TBoundingSphere* getBoundSphere(int32_t Aind) = 0;
    virtual TBBox3d* getBoundBox(int32_t Aind) = 0;
    virtual TMatrix* getMatrix(int32_t Aind) = 0;
    virtual void update(uint32_t Adtime) = 0;

    // At least one visible placement.
    bool hasData() const;
};

} // namespace vx
