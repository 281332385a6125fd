#pragma once

// A remark pinned to a point of the model. Its symbol keeps one apparent size however far
// the camera is and always shows its face, so a remark stays findable; the text sits next
// to it.

#include <memory>
#include <string>

#include "core/UBBox.h"
#include "core/UUtilsMatrix.h"
#include "core/UoglColor.h"
#include "scene/graph/UoglContentRefObjInterface.h"

namespace vx {

class ToglContentComment : public ToglContentRefObjInterface {
    VX_CLASS(ToglContentComment)
public:
    ToglContentComment();
    ToglContentComment(const std::string& Atext, const TFloat3d& Aposition, ToglObject* Arefobj);

    const std::string& text() const { return m_text; }
    void setText(const std::string& Atext);
    const ToglColor& color() const { return m_color; }
    void setColor(const ToglColor& Acolor);
    // A packed colour with red in the low byte.
    void setColor(int32_t Acolor);
    const TFloat3d& position() const { return m_position; }
    void setPosition(const TFloat3d& Aposition);
    // The placement as last computed; the next placement replaces any change made here.
    TMatrix* getMatrix() override { return &m_matrix; }

    TBBox3d* getBoundBox() override;
    TBoundingSphere* getBoundSphere() override;
    void render(int32_t Alayer) override;
    void render(int32_t Alayer, ToglMaterial* Amaterial) override;
    void assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId, int32_t Amode) override;
    std::unique_ptr<ToglContentInterface> clone(ToglObjects* Aobjects, int32_t Amode, bool AcopyId) override;
    void calcBound() override;
    void loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                        TVireoContainer* Acontainer) override;
    void writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                       TVireoContainer* Acontainer) override;

private:
    // Sizes the symbol by the camera's text size at the point and turns it to the viewer.
    void place();

    bool m_invalid = true;
    TMatrix m_matrix{};
    ToglColor m_color{};
    std::string m_text;
    TFloat3d m_position{};
    TBoundingSphere m_boundsphere;
    TBBox3d m_boundbox;
};

} // namespace vx
