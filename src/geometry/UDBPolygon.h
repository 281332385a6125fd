#pragma once

#include <string>
#include <vector>

#include "geometry/UDBOutlineAbstract.h"
#include "geometry/UDBPolygonPoints.h"

namespace vx {

// An outline whose records are ids into a point store that several polygons share: a
// vertex common to two polygons is stored once, and moving or flagging it through one
// polygon does so for all. Every outline algorithm works on it through the accessors.
class TDBPolygonAbstract : public TDBOutlineAbstract {
    VX_CLASS(TDBPolygonAbstract)
public:
    ~TDBPolygonAbstract() override;

    TDBSortPointsAbstract* points() const { return m_points; }
    bool ownPoints() const { return m_ownPoints; }
    int32_t code() const { return m_code; }
    void setCode(int32_t Acode) { m_code = Acode; }

    int32_t getItemData(int32_t Aind) const { return *static_cast<const int32_t*>(getItem(Aind)); }
    TFloat2d* getItemFloat2dData(int32_t Aind) override { return m_points->getPoint2d(getItemData(Aind)); }
    int32_t getItemFlagData(int32_t Aind) const override { return m_points->getPointFlag(getItemData(Aind)); }
    void setItemFlagData(int32_t Aind, int32_t Aflag) override {
        m_points->setPointFlag(getItemData(Aind), Aflag);
    }

    using TDBOutlineAbstract::add;
    using TDBOutlineAbstract::insert;
    virtual void add(int32_t Aid) = 0;
    // After vertex Aind (0 = in front).
    virtual void insert(int32_t Aind, int32_t Aid) = 0;
    // Kinds that know what they hold (shape polygons) answer without looking at the points.
    virtual bool isArea() const { return isClosed(OUTLINE_EPS); }
    // How many vertices hold the id.
    int32_t getReferenceCount(int32_t Aid) const;

    // The ids and hole flag of another polygon, whose store is then shared (not owned).
    void assign(const TDBAbstract& Asource) override;
    // The hole flag, and a polygon's code.
    void copyFrom(const TDBOutlineAbstract& Asource) override;
    // Growth step, count, the ids as one block, id and hole flag, the code.
    void writeToStream(TDataStreamInterface& Astream) const override;
    // Replaces the ids held.
    void loadFromStream(TDataStreamInterface& Astream) override;
    using TDBOutlineAbstract::save;
    // The base attributes and a "d" child with the point "id" per vertex.
    void save(TXMLTag& Axmltag) const override;
    void load(const TXMLTag& Axmltag) override;

protected:
    TDBPolygonAbstract(TDBSortPointsAbstract* Apoints, bool AownPoints);
    // The shared store may move points under the polygon.
    bool holdsOwnPoints() const override { return false; }

    TDBSortPointsAbstract* m_points;
    bool m_ownPoints;
    int32_t m_code = 0;
};

// Appends the fixed-column POL point line of a position to Alines; false when a number does
// not fit its column or is not finite (the file would read back other coordinates).
bool formatPOLPoint(const TFloat3d& Ap, bool AwithZ, std::vector<std::string>& Alines);

// A plan polygon over a plan store, with a cached box that follows add and insert.
class TDBPolygon2d : public TDBPolygonAbstract {
    VX_CLASS(TDBPolygon2d)
public:
    TDBPolygon2d(TDBSortPointsAbstract* Apoints, bool AownPoints);

    void reset() override;
    void clear() override;
    void assign(const TDBAbstract& Asource) override;
    void add(int32_t Aid) override;
    void insert(int32_t Aind, int32_t Aid) override;
    // A new store point, then its id.
    void add(const TFloat2d& Avertex, int32_t Aflag) override;
    void insert(int32_t Aind, const TFloat2d& Avertex, int32_t Aflag) override;
    // New store points for every vertex of the source, of any kind.
    void copyFrom(const TDBOutlineAbstract& Asource) override;
    using TDBOutlineAbstract::getMinMax;
    bool getMinMax(TFloat2d& mmin, TFloat2d& mmax) const override;
    using TDBOutlineAbstract::checkPoint;
    bool checkPoint(const TFloat2d& Avertex) const override;
    int32_t checkRect(const TFloat2d& Amin, const TFloat2d& Amax) const override;
    bool checkDistance(const TFloat2d& Avertex, double AmaxDistance) const override;
    void writeToStream(TDataStreamInterface& Astream) const override;
    void loadFromStream(TDataStreamInterface& Astream) override;

    // The POL point lines of the vertices; false (nothing appended) when one does not fit.
    bool formatPOL(const TFloat2d& Azero, std::vector<std::string>& Alines) const;
    // Writes them; false (nothing written) when one does not fit.
    bool writeToPOL(TTextOutput& Atopf, const TFloat2d& Azero) const;

private:
    void widen(int32_t Aid);

    TFloat2d m_min{};
    TFloat2d m_max{};
};

// A plan polygon carrying one number of its own beside its points, such as the end height
// a shape import read for it; 0 for a new polygon.
class TDBPolygon2dTag : public TDBPolygon2d {
    VX_CLASS(TDBPolygon2dTag)
public:
    using TDBPolygon2d::TDBPolygon2d;

    double tag() const { return m_tag; }
    void setTag(double Atag) { m_tag = Atag; }

private:
    double m_tag = 0.0;
};

// A 3-D polygon over a 3-D store.
class TDBPolygon3d : public TDBPolygonAbstract {
    VX_CLASS(TDBPolygon3d)
public:
    TDBPolygon3d(TDBSortPointsAbstract* Apoints, bool AownPoints);

    TFloat3d* getItemFloat3dData(int32_t Aind);
    const TFloat3d& item3d(int32_t Aind) const {
        return *const_cast<TDBPolygon3d*>(this)->getItemFloat3dData(Aind);
    }

    void reset() override;
    void clear() override;
    void assign(const TDBAbstract& Asource) override;
    void add(int32_t Aid) override;
    void insert(int32_t Aind, int32_t Aid) override;
    void add(const TFloat2d& Avertex, int32_t Aflag) override {
        add(makeFloat3d(Avertex.x, Avertex.y, 0.0), Aflag);
    }
    void insert(int32_t Aind, const TFloat2d& Avertex, int32_t Aflag) override {
        insert(Aind, makeFloat3d(Avertex.x, Avertex.y, 0.0), Aflag);
    }
    void add(const TFloat2d& Avertex, double Azz, int32_t Aflag) {
        add(makeFloat3d(Avertex.x, Avertex.y, Azz), Aflag);
    }
    void insert(int32_t Aind, const TFloat2d& Avertex, double Azz, int32_t Aflag) {
        insert(Aind, makeFloat3d(Avertex.x, Avertex.y, Azz), Aflag);
    }
    void add(double Axx, double Ayy, double Azz, int32_t Aflag) { add(makeFloat3d(Axx, Ayy, Azz), Aflag); }
    void add(const TFloat3d& Avertex, int32_t Aflag);
    void insert(int32_t Aind, const TFloat3d& Avertex, int32_t Aflag);
    // New store points for the vertices of a 3-D polygon; other outlines give their plan
    // points at height 0.
    void copyFrom(const TDBOutlineAbstract& Asource) override;
    using TDBOutlineAbstract::getMinMax;
    bool getMinMax(TFloat2d& mmin, TFloat2d& mmax) const override;
    bool getMinMax(TFloat3d& mmin, TFloat3d& mmax) const;
    using TDBOutlineAbstract::checkPoint;
    bool checkPoint(const TFloat2d& Avertex) const override;
    int32_t checkRect(const TFloat2d& Amin, const TFloat2d& Amax) const override;
    bool checkDistance(const TFloat2d& Avertex, double AmaxDistance) const override;
    void writeToStream(TDataStreamInterface& Astream) const override;
    void loadFromStream(TDataStreamInterface& Astream) override;

    bool formatPOL(const TFloat3d& Azero, std::vector<std::string>& Alines) const;
    bool writeToPOL(TTextOutput& Atopf, const TFloat3d& Azero) const;

private:
    void widen(int32_t Aid);
    // The 3-D store, null when the polygon was given a plan store.
    TDBPolygonPoints3dAbstract* m_points3d;
    TFloat3d m_min{};
    TFloat3d m_max{};
    TFloat3d m_scratch{};
};

} // namespace vx
