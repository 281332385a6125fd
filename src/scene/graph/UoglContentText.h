#pragma once

// A text label in the 3-D model: at one anchor (facing the viewer, lying flat, or running
// along a direction from the anchor) or along the line between two points, with a size in
// model units or one that follows the camera.

#include <cstdint>
#include <memory>
#include <string>

#include "core/UBBox.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"
#include "core/UoglColor.h"
#include "scene/graph/UoglContentInterface.h"

namespace vx {

class ToglEnginePrimitiveTextInterface3D;

// Layout and drawing bits of a text's own flags.
inline constexpr int32_t TEXT_FLAG_CAMERASIZE = 1;   // size follows the camera
inline constexpr int32_t TEXT_FLAG_BILLBOARD = 2;    // faces the viewer
inline constexpr int32_t TEXT_FLAG_BACKGROUND = 4;   // background rectangle
inline constexpr int32_t TEXT_FLAG_DIR_END = 8;      // along the angle, ending at the anchor
inline constexpr int32_t TEXT_FLAG_DIR_START = 16;   // along the angle, beginning at the anchor
inline constexpr int32_t TEXT_FLAG_LINE_CENTER = 32; // between two points, centred
inline constexpr int32_t TEXT_FLAG_LINE_START = 64;  // between two points, at the start
inline constexpr int32_t TEXT_FLAG_LINE_END = 128;   // between two points, at the end
inline constexpr int32_t TEXT_FLAG_LEADER = 256;     // line from the reference point
inline constexpr int32_t TEXT_FLAG_READABLE = 512;   // never upside down
inline constexpr int32_t TEXT_FLAG_BELOW = 1024;     // below the line
inline constexpr int32_t TEXT_FLAG_SHIFTED = 2048;   // shifted by the shift in text sizes
inline constexpr int32_t TEXT_FLAG_RECT = 4096;      // frame rectangle
inline constexpr int32_t TEXT_FLAGS_DEFAULT = TEXT_FLAG_CAMERASIZE | TEXT_FLAG_BILLBOARD | TEXT_FLAG_READABLE;

class ToglContentText : public ToglContentInterface {
    VX_CLASS(ToglContentText)
public:
    explicit ToglContentText(const std::string& Atext = "");
    ToglContentText(const std::string& Atext, const TFloat3d& Apostion);
    ToglContentText(const std::string& Atext, const TFloat3d& ApostionA, const TFloat3d& ApostionB);

    // The text's own flags (TEXT_FLAG_ bits), apart from the content flags of the base.
    int32_t flags() const { return m_textflags; }
    void setFlags(int32_t Aflags);
    void addFlags(int32_t Aflags) { setFlags(m_textflags | Aflags); }
    const std::string& text() const { return m_text; }
    void setText(const std::string& Atext);
    const TFloat3d& positionA() const { return m_positionA; }
    void setPositionA(const TFloat3d& Aposition);
    const TFloat3d& positionB() const { return m_positionB; }
    void setPositionB(const TFloat3d& Aposition);
    const TFloat3d& reference() const { return m_reference; }
    void setReference(const TFloat3d& Areference);
    const TFloat2d& deltaxy() const { return m_deltaXY; }
    void setDeltaXY(const TFloat2d& Adelta);
    double deltaz() const { return m_deltaZ; }
    void setDeltaZ(double Adelta);
    double size() const { return m_size; }
    void setSize(double Asize);
    double alphaXY() const { return m_alphaXY; }
    void setAlphaXY(double Aalpha);
    double shift() const { return m_shift; }
    void setShift(double Ashift);
    const ToglColor& textcolor() const { return m_textcolor; }
    void setTextcolor(const ToglColor& Acolor) { m_textcolor = Acolor; }
    const ToglColor& backcolor() const { return m_backcolor; }
    void setBackcolor(const ToglColor& Acolor) { m_backcolor = Acolor; }
    const ToglColor& rectcolor() const { return m_rectcolor; }
    void setRectcolor(const ToglColor& Acolor) { m_rectcolor = Acolor; }
    double cullAtDistance() const { return m_cullAtDistance; }
    void setCullAtDistance(double Adistance) { m_cullAtDistance = Adistance; }
    // The size the text had when last drawn; the bounds of the anchored modes scale with it.
    double actualSize() const { return m_actualSize; }

    // The drawn size: in model units, or following the camera at the text's centre.
    double getTextSize() const;

    TBBox3d* getBoundBox() override;
    TBoundingSphere* getBoundSphere() override;
    void render(int32_t Alayer) override;
    void render(int32_t Alayer, ToglMaterial* Amaterial) override;
    void assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId, int32_t Amode) override;
    std::unique_ptr<ToglContentInterface> clone(ToglObjects* Aobjects, int32_t Amode, bool AcopyId) override;
    void calcBound() override;
    bool hasData() override { return !m_text.empty(); }
    void loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                        TVireoContainer* Acontainer) override;
    void loadFromXML(ToglObjects* Aobjects, TXMLTag& Axmltag) override;
    void writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                       TVireoContainer* Acontainer) override;
    void writeToXML(ToglObjects* Aobjects, TXMLTag& Axmltag) override;
    // The label as a drawing text at its drawn size: along its two points when it runs
    // along a line or a direction, else centred on the anchor.
    void writeToDXF(TDXFFile& Adxf, const TStyleBorderParams& Aborder,
                    const TStyleFillParams& Afill) override;

private:
    bool isTwoPoint() const;
    bool isDirection() const;
    // The anchor with the offsets added.
    TFloat3d offsetPoint(const TFloat3d& Apoint) const;
    void render3D(ToglEnginePrimitiveTextInterface3D& Aprimitive, int32_t Alayer, ToglMaterial* Amaterial);
    void renderHeightPlan(ToglEnginePrimitiveTextInterface3D& Aprimitive, int32_t Alayer,
                          ToglMaterial* Amaterial);
    void takeActualSize(double Asize);

    int32_t m_textflags = TEXT_FLAGS_DEFAULT;
    std::string m_text;
    TFloat3d m_positionA{0, 0, 0};
    TFloat3d m_positionB{0, 0, 0};
    TFloat3d m_reference{0, 0, 0};
    TFloat2d m_deltaXY{0, 0};
    double m_deltaZ = 0;
    double m_size = 1;
    double m_alphaXY = 0;
    double m_shift = 0;
    ToglColor m_textcolor{1, 1, 1, 0};
    ToglColor m_backcolor{1, 1, 1, 0.5f};
    ToglColor m_rectcolor{1, 1, 1, 0};
    double m_cullAtDistance = 0;
    TBBox3d m_boundbox;
    TBoundingSphere m_boundsphere;
    double m_actualSize = 100;
    bool m_invalid = true;
};

} // namespace vx
