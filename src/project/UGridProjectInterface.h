#pragma once

// A terrain model the program opens from the resources, describes, exports and cuts: the
// height grid with an identity, the resource id of its table entry, a display colour and
// height, three usage flags and its XML form.

#include <memory>
#include <string>

#include "platform/Guid.h"
#include "scene/graph/UGridInterface.h"

namespace vx {

class TDXFFile;
class TEngineTransformer;
class TProjectGridsInterface;
class TXMLTag;

inline constexpr int32_t GRID_USE_FOR_CUT = 1;
inline constexpr int32_t GRID_USE_FOR_LONGITUTIONAL_CUT_ONLINE = 2;
inline constexpr int32_t GRID_USE_FOR_POWERPOLES = 4;
class TGridProjectInterface : public TGridInterface {
    VX_CLASS(TGridProjectInterface)
public:
    explicit TGridProjectInterface(TProjectGridsInterface* Aowner);

    const TGUID& id() const { return m_id; }
    const TResourceId& resId() const { return m_resId; }
    int32_t color() const { return m_color; }
    double height() const { return m_height; }
    TProjectGridsInterface* owner() const { return m_owner; }
    bool useForCut() const { return (m_tag & GRID_USE_FOR_CUT) != 0; }
    bool useForLongitutionalCutOnline() const { return (m_tag & GRID_USE_FOR_LONGITUTIONAL_CUT_ONLINE) != 0; }
    bool useForPowerpoles() const { return (m_tag & GRID_USE_FOR_POWERPOLES) != 0; }
    void setUseForCut(bool Avalue) { setBit(GRID_USE_FOR_CUT, Avalue); }
    void setUseForLongitutionalCutOnline(bool Avalue) {
        setBit(GRID_USE_FOR_LONGITUTIONAL_CUT_ONLINE, Avalue);
    }
    // Tells the owner, when there is one.
    void setUseForPowerpoles(bool Avalue);
    // Cut to the longest resource id.
    void setResId(const TResourceId& AresId);

    virtual void reset() = 0;
    template <class V>
    static void fields(V& Av);
    // Colour, flags and height; identity and resource id stay.
    virtual void assign(const TGridProjectInterface& Asource);
    virtual std::unique_ptr<TGridInterface> clone() const = 0;
    virtual bool hasData() const = 0;
    virtual std::string getDescription() const = 0;
    // The exports write nothing here; grids that hold terrain write it. A failure goes to
    // the process log with the file and the reason.
    virtual void writeXYZ(const std::string& Afilename, TEngineTransformer* Atransformer);
    virtual void writeREB(const std::string& Afilename, TEngineTransformer* Atransformer);
    virtual void writeDXF(TDXFFile& Adxf, TEngineTransformer* Atransformer);
    virtual void load(const TXMLTag& Axmltag);
    virtual void save(TXMLTag& Axmltag) const;
    // Reads the grid's data from the resources.
    virtual void load() = 0;

    // The terrain sampled every AstepXY from Amin to Amax as an ESRI ASCII grid, −1 where it
    // has no height; the grid's corners are those of Amin and Amax moved by the transformer.
    // Nothing for a step below 1e-8 or an inverted rectangle; a grid too large for memory or
    // a file that cannot be written goes to the process log.
    void writeAGR(const std::string& Afilename, const TFloat2d& Amin, const TFloat2d& Amax, double AstepXY,
                  TEngineTransformer* Atransformer) const;

private:
    void setBit(int32_t Abit, bool Avalue) { m_tag = Avalue ? m_tag | Abit : m_tag & ~Abit; }

    TGUID m_id;
    TResourceId m_resId;
    int32_t m_color = 0xFFFFFF;
    double m_height = 10.0;
    int32_t m_tag = 0;
    TProjectGridsInterface* m_owner;
};

// Logs a grid export that failed.
void logGridExportFailed(const std::string& Afilename, const std::string& Areason);

} // namespace vx
