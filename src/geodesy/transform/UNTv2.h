#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/UResultCodes.h"
#include "resources/UResource.h"

#include "core/ClassRegistry.h"
#include "core/UUtils2d.h"
#include "platform/Guid.h"

namespace vx {

class TBIMObject;
class TDataStreamInterface;
class TParser;
class TXMLTag;

// One sub-grid of a grid shift table. Limits and spacing are degrees; longitudes here are
// positive west, as grid shift files count them. Node shifts are degrees (x latitude, y
// longitude positive west), rows from south to north, each row from east to west.
class TDBNTv2Grid : public TObject {
    VX_CLASS(TDBNTv2Grid)
public:
    std::string m_name;
    double m_minb = 0, m_minl = 0, m_maxb = 0, m_maxl = 0;
    double m_incb = 0, m_incl = 0;
    std::vector<TFloat2d> m_values;

    int32_t getColumns() const { return m_ncol; }
    int32_t getRows() const { return m_nrow; }

    bool isIn(double Ab, double Al) const {
        return m_minb <= Ab && Ab <= m_maxb && m_minl <= Al && Al <= m_maxl;
    }
    // Bilinear interpolation of the node shifts; false for a point off the grid (isIn).
    bool calculate(double Ab, double Al, double& bb, double& ll) const;
    // The point that calculate would move onto (Ab, Al), by fixed-point iteration; false
    // when it has not settled to 1e-6 degrees or has left the grid.
    bool inverseCalculate(double Ab, double Al, double& bb, double& ll) const;

    // One sub-grid of the published text form; 0, or 13 when it is malformed.
    int32_t loadASCII(TParser& Aparser);
    void writeToStream(TDataStreamInterface& Astream) const;
    // False (with a read error on the stream) when the stored grid is not consistent.
    bool loadFromStream(TDataStreamInterface& Astream);

    // Node counts from the limits and spacing; false when they do not describe a grid that
    // the node list fills exactly, which interpolation would otherwise read past, or when a
    // limit lies off the globe or a node shift is not finite or a degree or more.
    bool updateDimensions();

private:
    int32_t m_ncol = 0;
    int32_t m_nrow = 0;
};

// A grid shift table between two datums: sub-grids searched in table order. Latitudes and
// longitudes at this interface are degrees, east positive. Tables are named by the
// resource id they are stored under and loaded from there on first use.
class TNTv2 : public TObject {
    VX_CLASS(TNTv2)
public:
    // Delivers the stream of a resource entry of type RES_TYPE_NTV2TABLE, or null when the
    // resource files hold none of that id.
    using TResourceLoader = std::function<std::unique_ptr<TDataStreamInterface>(const std::string& AresId)>;

    TGUID m_id{};
    std::string m_name; // from-system and to-system, separated by a blank
    std::string m_source;
    std::vector<std::unique_ptr<TDBNTv2Grid>> m_grids;
    bool m_inverse = false;
    bool m_loaded = false;

    explicit TNTv2(bool Ainverse = false);
    ~TNTv2() override;

    // Replaces the hook through which tables reach the program's resources; the program's
    // start-up (TProgramServices) installs the one that reads its resource files.
    static void setResourceLoader(TResourceLoader Aloader);

    bool getValid() const { return !m_grids.empty(); }
    std::string getDatumFrom() const;
    std::string getDatumTo() const;

    bool transform(double Ab, double Al, double& bb, double& ll);
    bool inverseTransform(double Ab, double Al, double& bb, double& ll);

    bool isEqual(const std::string& Asource, bool Ainverse) const {
        return m_source == Asource && m_inverse == Ainverse;
    }
    bool isEqual(const TNTv2& ANTv2, bool Ainverse) const { return isEqual(ANTv2.m_source, Ainverse); }
    bool isEqual(const TNTv2& ANTv2) const { return isEqual(ANTv2.m_source, ANTv2.m_inverse); }

    void loadFromResource(const std::string& AresId);
    void load(const TXMLTag& Axmltag);
    void save(TXMLTag& Axmltag) const;
    // A whole table in the published text form; 0 or 13. Sub-grids read before a faulty
    // one are kept.
    int32_t loadFromASCII(const std::string& Afilename);
    void writeToStream(TDataStreamInterface& Astream) const;
    // Appends the sub-grids of the stream; errors end up in the stream's error code.
    void loadFromStream(TDataStreamInterface& Astream);
    // The table's name as base name, the grid-shift family and its direction.
    void writeToBIM(TBIMObject& AbimObject) const;

private:
    void loadOnce();
    bool shift(double Ab, double Al, bool Ainverse, double& bb, double& ll);
};

} // namespace vx
