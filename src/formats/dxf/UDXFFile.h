#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/UBBox.h"
#include "core/UDBSort.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"
#include "formats/UExportInterface.h"

namespace vx {

class TDBOutlineAbstract;
class TDBParameters;
class TDXFFileOutlineHelper;
class TDXFPat;
class TResourceManager;
class TTextOutput;
class TTransform2d;
struct TStyleBorderParams;
struct TStyleFillParams;
struct TStyleLineParams;

// Section numbers of sectionEnter.
inline constexpr int32_t DXF_SECTION_HEADER = 1;
inline constexpr int32_t DXF_SECTION_TABLES = 2;
inline constexpr int32_t DXF_SECTION_BLOCKS = 3;
inline constexpr int32_t DXF_SECTION_ENTITIES = 4;
inline constexpr int32_t DXF_SECTION_OBJECTS = 5;

// Axis bits of the pass-through and extent-tracking settings.
inline constexpr int32_t DXF_AXIS_X = 1;
inline constexpr int32_t DXF_AXIS_Y = 2;
inline constexpr int32_t DXF_AXIS_Z = 4;

struct TDXFBlocksData {
    char* blockName;
    int32_t blockTableHandle; // of the block's BLOCK_RECORD
    int32_t blockHandle;      // of its BLOCK entity; 0 until the block is written
};
using PDXFBlocksData = TDXFBlocksData*;

// The blocks a drawing declares, by name, with the handles their records took.
class TDXFBlocks : public TDBAbstractSortString {
    VX_CLASS(TDXFBlocks)
public:
    explicit TDXFBlocks(int32_t Aautoinc = 64);
    ~TDXFBlocks() override;
    void resetItem(void* Aitem) override;

    void addBlock(std::string_view AblockName, int32_t AblockTableHandle);
    // False when the name was never declared.
    bool setBlockHandle(std::string_view AblockName, int32_t AblockHandle);
    bool hasBlock(std::string_view AblockName) const;
    // The entry of a declared name; null for any other.
    PDXFBlocksData getBlock(std::string_view AblockName);
    PDXFBlocksData getItemData(int32_t Aind) { return static_cast<PDXFBlocksData>(getItem(Aind)); }
};

// Writes one ASCII drawing: group-code/value pairs in sections, with handles and owners as
// CAD programs expect them. Every exported point passes the exporter's target
// transformation, an optional clip rectangle and the drawing's own zero and scale (or a
// normalising transform); written coordinates widen the tracked extent unless a block is
// being written. The fixed parts of the document (sections, hatch patterns) come from the
// resources the writer is given, the program's own in the program.
//
// A writer makes one file; close() (or the destructor) finishes it.
class TDXFFile : public TExportInterface {
    VX_CLASS(TDXFFile)
public:
    // Takes an open text output and writes the HEADER section at once.
    TDXFFile(std::unique_ptr<TTextOutput> Atopf, bool Amode3d, TResourceManager& Aresources);
    // A new file in the code-page decoding with CR LF line ends. An existing file is only
    // replaced when the whole drawing was written without error.
    TDXFFile(const std::string& Afilename, bool Amode3d, TResourceManager& Aresources);
    ~TDXFFile() override;
    TDXFFile(const TDXFFile&) = delete;
    TDXFFile& operator=(const TDXFFile&) = delete;

    // Finishes the drawing (OBJECTS section and end mark), closes the output and reports the
    // points a transformer failed on; the output's error code, 0 when every byte arrived.
    // Later calls give the same code.
    int32_t close();

    TTextOutput* topf() const { return m_topf.get(); }
    TDXFBlocks& blocks() { return *m_blocks; }
    bool mode3d() const { return m_mode3d; }
    const std::string& layer() const { return m_layer; }
    const TFloat3d& min() const { return m_min; }
    const TFloat3d& max() const { return m_max; }
    int32_t minmaxDefined() const { return m_minmaxDefined; }
    const TFloat3d& dxfzero() const { return m_dxfzero; }
    const TFloat3d& dxfscale() const { return m_dxfscale; }
    int32_t dxfks() const { return m_dxfks; }
    int32_t dxfminmax() const { return m_dxfminmax; }
    TDXFFileOutlineHelper& polyhelper() { return *m_polyhelper; }
    double scale() const { return m_scale; }
    void setScale(double Ascale) { m_scale = Ascale; }
    double txtsize() const { return m_txtsize; }
    void setTxtsize(double Atxtsize) { m_txtsize = Atxtsize; }
    const std::string& txtstyle() const { return m_txtstyle; }
    void setTxtstyle(const std::string& Atxtstyle) { m_txtstyle = Atxtstyle; }

    // A minimal document after the header: tables with the layer "0", the fixed blocks,
    // and the ENTITIES section opened.
    void makeDefault();

    void setDXF(const TBBox3d* Aboundbox, const TFloat3d& AexportZero, const TFloat3d& AexportScale,
                bool Anormalize);
    void setDXF(const TFloat3d& AexportZero, const TFloat3d& AexportScale) {
        setDXF(nullptr, AexportZero, AexportScale, false);
    }
    void setDXFZero(double Ax, double Ay, double Az) { m_dxfzero = makeFloat3d(Ax, Ay, Az); }
    void setDXFZero(const TFloat3d& Azero) { m_dxfzero = Azero; }
    void setDXFKS(bool Adxfks) { setDXFKS(Adxfks, Adxfks, Adxfks); }
    void setDXFKS(bool AdxfksX, bool AdxfksY, bool AdxfksZ) { m_dxfks = axisBits(AdxfksX, AdxfksY, AdxfksZ); }
    void setDXFMinMax(bool Adxfminmax) { setDXFMinMax(Adxfminmax, Adxfminmax, Adxfminmax); }
    void setDXFMinMax(bool AdxfminmaxX, bool AdxfminmaxY, bool AdxfminmaxZ) {
        m_dxfminmax = axisBits(AdxfminmaxX, AdxfminmaxY, AdxfminmaxZ);
    }
    void setMinMaxZero();
    void exflate(double Asize) { exflate(-Asize, -Asize, Asize, Asize); }
    void exflate(double Adminx, double Adminy, double Admaxx, double Admaxy);
    void setLayer(const std::string& Alayer);
    double getDrawingSizeMM(double AtargetSize, bool AdoScale) const;
    bool checkBounding(const TBBox3d& Aboundbox) const;
    bool isNormalized() const { return m_dxftransform != nullptr; }

    // Document skeleton.
    void sectionEnter(int32_t Asection);
    // Copies a stream resource of the program into the file as it stands.
    void sectionAdd(std::string_view AresID);
    void sectionEnd();
    // Copies a DXF fragment pair by pair, with new handles, entities owned by the model
    // space and "%name%" placeholders of texts filled from Aparameters.
    void addContentFromFile(const std::string& Afilename, const TDBParameters* Aparameters);
    void tablesLayersEnter();
    void tablesLayer(const std::string& Alayer, int32_t Apen, int32_t Acolor);
    void tablesLayersEnd() { writeGroup(0, "ENDTAB"); }
    void tablesBlocksDefault();
    void tablesBlocksEnter();
    void tablesBlock(const std::string& Ablockname);
    void tablesBlocksEnd() { writeGroup(0, "ENDTAB"); }
    // False (nothing written, an error in the process log) for a name no tablesBlock
    // declared: a BLOCK without its record would make the drawing unreadable.
    bool blockEnter(const std::string& Ablockname);
    void blockEnd();
    void blockInsert(const std::string& Ablockname, double Ax, double Ay, double Asx, double Asy,
                     double Aalpha);
    void blockInsert(const std::string& Ablockname, double Ax, double Ay, double Az, double Asx, double Asy,
                     double Aalpha);

    static std::string clearName(std::string_view Aname);
    static std::string clearBlocName(std::string_view Aname) { return clearName(Aname); }
    static std::string makeLayerName(std::string_view Apath, int32_t Apathdepth);
    // A colour reference with red in the low byte.
    static int32_t makeColor(int32_t Acolorr, int32_t Acolorg, int32_t Acolorb) {
        return Acolorr + 256 * Acolorg + 65536 * Acolorb;
    }
    // The true-colour value of a colour reference: red and blue bytes exchanged.
    static int32_t colorValue(int32_t Acolor);
    static std::string lineTypeName(int32_t Astyle);
    // A number as the drawing writes it: "." as decimal separator whatever the thread's
    // number format says, up to 8 decimals, "inf"/"sup" beyond the range.
    static std::string floatText(double Avalue);
    static std::string handleText(int32_t Ahandle);
    static std::string encodeText(std::string_view Atext, bool AreplaceSlashes);
    // A layer name as groups 8 and 2 carry it.
    static std::string layerText(std::string_view Alayer);

    // --- entities ---
    int32_t polyLine(const TDBOutlineAbstract& Apolyline, double ApolyWidth, int32_t ApolyColor,
                     int32_t ApolyStyle);
    int32_t polyLine(const TDBOutlineAbstract& Apolyline, const TStyleLineParams& Aline);
    int32_t polyLine(const TDBOutlineAbstract& Apolyline, const TStyleBorderParams& Aborder);
    void polygon(const TDBOutlineAbstract& Apolyline, const TStyleBorderParams& Aborder,
                 const TStyleFillParams& Afill, int32_t AdefinedColor, bool AuseDefaultColor);
    bool meshEnter(const TBBox3d& Abounding, int32_t AverticesCount, int32_t AtrianglesCount);
    void meshVertex(const TFloat3d& Avertex);
    void meshTriangle(int32_t AindexA, int32_t AindexB, int32_t AindexC);
    void meshEnd();
    int32_t circle(const TFloat2d& Acenter, double Aradius, double ApolyWidth, int32_t ApolyColor);
    int32_t sector(const TFloat2d& Afrom, const TFloat2d& Ato, const TFloat2d& Acenter, double Aradius,
                   double ApolyWidth, int32_t ApolyColor);
    void text(const TFloat2d& Aaa, const std::string& Atext, int32_t AjustifyX, int32_t AjustifyY,
              double Atextrot, int32_t AtextColor) {
        text(Aaa.x, Aaa.y, Atext, AjustifyX, AjustifyY, Atextrot, AtextColor);
    }
    void text(double Ax1, double Ay1, const std::string& Atext, int32_t AjustifyX, int32_t AjustifyY,
              double Atextrot, int32_t AtextColor);
    void text(const TFloat2d& Aaa, const TFloat2d& Abb, const std::string& Atext, int32_t AjustifyX,
              int32_t AjustifyY, int32_t AtextColor);
    double getTextWidth(const std::string& Atext) const;
    double getTextWidth(double Alength) const { return m_txtsize * Alength * 0.75; }
    void line(double Ax1, double Ay1, double Ax2, double Ay2, int32_t ApolyColor, int32_t ApolyStyle);
    void line(double Ax1, double Ay1, double Az1, double Ax2, double Ay2, double Az2, int32_t ApolyColor,
              int32_t ApolyStyle);
    void line(const TFloat2d& Ap1, const TFloat2d& Ap2, int32_t ApolyColor, int32_t ApolyStyle) {
        line(Ap1.x, Ap1.y, Ap2.x, Ap2.y, ApolyColor, ApolyStyle);
    }
    void line(const TFloat3d& Ap1, const TFloat3d& Ap2, int32_t ApolyColor, int32_t ApolyStyle) {
        line(Ap1.x, Ap1.y, Ap1.z, Ap2.x, Ap2.y, Ap2.z, ApolyColor, ApolyStyle);
    }
    void line(double Ax1, double Ay1, double Ax2, double Ay2, const TStyleLineParams& Aline);
    void line(double Ax1, double Ay1, double Az1, double Ax2, double Ay2, double Az2,
              const TStyleLineParams& Aline);
    // Aunit is a value-text unit type; the gradient is shown in it.
    void slope(const TFloat2d& Aleft, const TFloat2d& Aright, int32_t Aunit);
    void triangle(double Ax, double Ay, double AsizeX, double AsizeY, const std::string& Atext);
    void triangle(const TFloat2d& Azero, double Asize, const std::string& Atext) {
        triangle(Azero.x, Azero.y, Asize, Asize, Atext);
    }

    // --- hatches ---
    void hatch(const TDBOutlineAbstract& Apolygon, int32_t AfillStyle, int32_t AfillColor, double AfillScale);
    void hatch(const TDBOutlineAbstract& Apolygon, const TStyleFillParams& Afill);
    void hatch(std::span<const TDBOutlineAbstract* const> ApolyOuter,
               std::span<const int32_t> ApolyOuterHandle,
               std::span<const TDBOutlineAbstract* const> ApolyInner,
               std::span<const int32_t> ApolyInnerHandle, int32_t AfillStyle, int32_t AfillColor,
               double AfillScale);
    void hatch(std::span<const TDBOutlineAbstract* const> ApolyOuter,
               std::span<const int32_t> ApolyOuterHandle,
               std::span<const TDBOutlineAbstract* const> ApolyInner,
               std::span<const int32_t> ApolyInnerHandle, const TStyleFillParams& Afill);
    void hatchCircle(const TFloat2d& Acenter, double Aradius, int32_t AfillStyle, int32_t AfillColor,
                     double AfillScale);

    // Point mapping; "inside" is false for a point outside the clip rectangle.
    bool exportPoint2d(TFloat2d& Ap);
    bool exportPoint2d(double Ax, double Ay, TFloat2d& p) {
        p = makeFloat2d(Ax, Ay);
        return exportPoint2d(p);
    }
    bool exportPoint3d(TFloat3d& Ap);
    bool exportPoint3d(double Ax, double Ay, double Az, TFloat3d& p) {
        p = makeFloat3d(Ax, Ay, Az);
        return exportPoint3d(p);
    }

protected:
    void writeGroup(int32_t Acode, std::string_view Atext);
    void writeGroupFloat(int32_t Acode, double Avalue) { writeGroup(Acode, floatText(Avalue)); }
    void writeGroupInt(int32_t Acode, int32_t Avalue);
    int32_t newHandle() { return ++m_currHandle; }
    std::string newHandleText() { return handleText(newHandle()); }
    void toDXF2d(TFloat2d& Ap) const;
    void toDXF3d(TFloat3d& Ap) const;
    double trackX(double Ax) { return track(0, Ax); }
    double trackY(double Ay) { return track(1, Ay); }
    double trackZ(double Az) { return track(2, Az); }

private:
    static int32_t axisBits(bool Ax, bool Ay, bool Az) {
        return (Ax ? DXF_AXIS_X : 0) | (Ay ? DXF_AXIS_Y : 0) | (Az ? DXF_AXIS_Z : 0);
    }
    void start();
    double track(int32_t Aaxis, double Avalue);
    void writeLayer() { writeGroup(8, m_layerText); }
    void writeColor(int32_t Acolor) {
        if (Acolor >= 0)
            writeGroupInt(420, colorValue(Acolor));
    }
    void writeLineType(int32_t Astyle) {
        if (Astyle >= 0)
            writeGroup(6, lineTypeName(Astyle));
    }
    void writePoint2d(int32_t Acode, const TFloat2d& Ap) {
        writeGroupFloat(Acode, trackX(Ap.x));
        writeGroupFloat(Acode + 10, trackY(Ap.y));
    }
    void writePoint3d(int32_t Acode, const TFloat3d& Ap) {
        writeGroupFloat(Acode, trackX(Ap.x));
        writeGroupFloat(Acode + 10, trackY(Ap.y));
        writeGroupFloat(Acode + 20, trackZ(Ap.z));
    }
    void writeEntityHead(std::string_view Aname, const std::string& Ahandle, std::string_view Aowner);
    void insertHead(const std::string& Ablockname);
    void insertTail(double Asx, double Asy, double Aalpha);
    void trackTextBox(const TFloat2d& Ap, size_t Alength, int32_t AjustifyX, int32_t AjustifyY,
                      double Atextrot);
    // Hatch parts.
    void hatchHead(int32_t AfillStyle, int32_t AfillColor);
    void hatchTail(int32_t AfillStyle, double AfillScale, bool AseedZ);
    void hatchBoundary(const TDBOutlineAbstract& Apolygon);
    void logError(int32_t Acode, std::string_view Aname);

    std::unique_ptr<TTextOutput> m_topf;
    bool m_mode3d;
    TResourceManager& m_resources;
    std::unique_ptr<TDXFPat> m_pats;
    std::unique_ptr<TDXFBlocks> m_blocks;
    bool m_inBlock = false;
    std::string m_layer = "0";
    std::string m_layerText = "0"; // layerText(m_layer)
    const TBBox3d* m_originalBoundbox = nullptr;
    double m_scale = 1.0;
    std::unique_ptr<TTransform2d> m_dxftransform;
    TFloat3d m_dxfzero{};
    TFloat3d m_dxfscale = makeFloat3d(1, 1, 1);
    std::unique_ptr<TDBOutlineAbstract> m_dxfcliprange;
    int32_t m_dxfks = 0;
    int32_t m_dxfminmax = DXF_AXIS_X | DXF_AXIS_Y | DXF_AXIS_Z;
    bool m_sectionOpen = false;
    int32_t m_currHandle = 4095;
    int32_t m_groupHandle = 0;
    double m_txtsize = 1.0;
    std::string m_txtstyle = "Standard";
    TFloat3d m_min{};
    TFloat3d m_max{};
    int32_t m_minmaxDefined = 0;
    std::unique_ptr<TDXFFileOutlineHelper> m_polyhelper;
    bool m_closed = false;
    int32_t m_closeError = 0;
    std::string m_line; // reused buffer of one group
};

} // namespace vx
