#pragma once

#include "core/UDBSort.h"
#include "core/UUtils3d.h"
#include "geometry/UBlockHeader.h"

namespace vx {

class TXMLTag;

// A store of points shared by polygons: every point has an id, a position and a flag, and
// the store is sorted by id. Polygons keep only the ids.
//
// An id the store does not hold reads as the zero point with flag 0 (through a scratch
// point, never outside the store), and setting its flag does nothing.
class TDBSortPointsAbstract : public TDBAbstractSortInt {
    VX_CLASS(TDBSortPointsAbstract)
public:
    int32_t lastid() const { return m_lastid; }

    virtual int32_t getItemIdData(int32_t Aind) const = 0;
    virtual TFloat2d* getItem2dData(int32_t Aind) = 0;
    virtual int32_t getItemFlagData(int32_t Aind) const = 0;
    virtual void setItemFlagData(int32_t Aind, int32_t Aflag) = 0;
    virtual void save(TXMLTag& Axmltag) const = 0;
    virtual void load(const TXMLTag& Axmltag) = 0;

    void reset() override;
    void clear() override;

    TFloat2d* getPoint2d(int32_t Aid);
    int32_t getPointFlag(int32_t Aid) const;
    void setPointFlag(int32_t Aid, int32_t Aflag);

    // The last id handed out.
    void writeToStream(TDataStreamInterface& Astream) const override;
    void loadFromStream(TDataStreamInterface& Astream) override;

protected:
    using TDBAbstractSortInt::TDBAbstractSortInt;

    int32_t m_lastid = 0;
    // What a missing id reads; zeroed before it is handed out.
    TFloat3d m_scratch{};
};

class TDBPolygonPoints2dAbstract : public TDBSortPointsAbstract {
    VX_CLASS(TDBPolygonPoints2dAbstract)
public:
    // A new point; returns its id.
    virtual int32_t add(const TFloat2d& Avertex, int32_t Aflag) = 0;

protected:
    using TDBSortPointsAbstract::TDBSortPointsAbstract;
};

class TDBPolygonPoints3dAbstract : public TDBSortPointsAbstract {
    VX_CLASS(TDBPolygonPoints3dAbstract)
public:
    virtual TFloat3d* getItem3dData(int32_t Aind) = 0;
    // A new point; returns its id.
    virtual int32_t add(const TFloat3d& Avertex, int32_t Aflag) = 0;
    TFloat3d* getPoint3d(int32_t Aid);

protected:
    using TDBSortPointsAbstract::TDBSortPointsAbstract;
};

// One point of the plan store. The id comes first (it is the key); the flag sits before the
// coordinates so that they stay aligned. Streams store the fields one by one.
struct TDBPolygonPoints2dData {
    int32_t id;
    int32_t flag;
    TFloat2d vertex;
};
static_assert(sizeof(TDBPolygonPoints2dData) == 24);
using PDBPolygonPoints2dData = TDBPolygonPoints2dData*;

class TDBPolygonPoints2d : public TDBPolygonPoints2dAbstract {
    VX_CLASS(TDBPolygonPoints2d)
public:
    explicit TDBPolygonPoints2d(int32_t Aautoinc = 64);

    PDBPolygonPoints2dData getItemData(int32_t Aind) {
        return static_cast<PDBPolygonPoints2dData>(getItem(Aind));
    }
    const TDBPolygonPoints2dData* getItemData(int32_t Aind) const {
        return static_cast<const TDBPolygonPoints2dData*>(getItem(Aind));
    }
    int32_t getItemIdData(int32_t Aind) const override { return getItemData(Aind)->id; }
    TFloat2d* getItem2dData(int32_t Aind) override { return &getItemData(Aind)->vertex; }
    int32_t getItemFlagData(int32_t Aind) const override { return getItemData(Aind)->flag; }
    void setItemFlagData(int32_t Aind, int32_t Aflag) override { getItemData(Aind)->flag = Aflag; }

    int32_t add(const TFloat2d& Avertex, int32_t Aflag) override;
    // A point with a given id; returns its index.
    int32_t addItemId(int32_t Aid, const TFloat2d& Avertex, int32_t Aflag);

    // Growth step, count, per point id, x, y and flag, then the last id.
    void writeToStream(TDataStreamInterface& Astream) const override;
    void loadFromStream(TDataStreamInterface& Astream) override;
    // A "d" child per point with "id", "x", "y" and "flag" (left out when 0).
    void save(TXMLTag& Axmltag) const override;
    void load(const TXMLTag& Axmltag) override;
};

// One point of the 3-D store; bit 0 of the flag marks z as a height above the building's
// base rather than an absolute one.
struct TDBPolygonPoints3dData {
    int32_t id;
    int32_t flag;
    TFloat3d vertex;
};
static_assert(sizeof(TDBPolygonPoints3dData) == 32);
using PDBPolygonPoints3dData = TDBPolygonPoints3dData*;

class TDBPolygonPoints3d : public TDBPolygonPoints3dAbstract {
    VX_CLASS(TDBPolygonPoints3d)
public:
    explicit TDBPolygonPoints3d(int32_t Aautoinc = 64);

    PDBPolygonPoints3dData getItemData(int32_t Aind) {
        return static_cast<PDBPolygonPoints3dData>(getItem(Aind));
    }
    const TDBPolygonPoints3dData* getItemData(int32_t Aind) const {
        return static_cast<const TDBPolygonPoints3dData*>(getItem(Aind));
    }
    int32_t getItemIdData(int32_t Aind) const override { return getItemData(Aind)->id; }
    TFloat2d* getItem2dData(int32_t Aind) override { return &getItemData(Aind)->vertex.f2d; }
    TFloat3d* getItem3dData(int32_t Aind) override { return &getItemData(Aind)->vertex; }
    int32_t getItemFlagData(int32_t Aind) const override { return getItemData(Aind)->flag; }
    void setItemFlagData(int32_t Aind, int32_t Aflag) override { getItemData(Aind)->flag = Aflag; }

    int32_t add(const TFloat3d& Avertex, int32_t Aflag) override;
    // A point with a given id (loading); returns its index.
    int32_t addPointId(int32_t Aid, const TFloat3d& Avertex, int32_t Aflag);

    // Growth step, count, per point id, x, y, z (two padding bytes after z in "STRM"
    // streams) and flag, then the last id. Reading checks the count against the bytes left
    // before it reserves anything.
    void writeToStream(TDataStreamInterface& Astream) const override;
    void loadFromStream(TDataStreamInterface& Astream) override;
    // A "d" child per point with "id", "x", "y", "z" (left out when 0) and "flag" (left out
    // when 0).
    void save(TXMLTag& Axmltag) const override;
    void load(const TXMLTag& Axmltag) override;
};

} // namespace vx
