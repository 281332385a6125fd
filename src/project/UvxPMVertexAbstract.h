#pragma once

// What every height-point source has: an active flag, the terrain cell it asks for, and
// outlines whose points are left out on import; the point list that keeps its bounds while
// it grows; and a stand-in for a source this build cannot read, kept so that saving the
// project never drops it.

#include <cstdint>
#include <memory>
#include <string>

#include "core/UDBObject.h"
#include "core/UUtils2d.h"
#include "geometry/UDBFloat3d.h"
#include "project/UvxPMKeptElement.h"
#include "project/UvxPMObject.h"
#include "project/UvxPMSectorProperties.h"

namespace vx {

class TDBOutlineAbstract;
class TXMLTag;

// Points in the target system that know their bounds without a pass over them.
class TvxPMVertexDB3d : public TDBFloat3d {
    VX_CLASS(TvxPMVertexDB3d)
public:
    explicit TvxPMVertexDB3d(int32_t Aautoinc = 64) : TDBFloat3d(Aautoinc) {}

    const TFloat3d& getGmin() const { return m_gmin; }
    const TFloat3d& getGmax() const { return m_gmax; }

    void reset() override;
    void clear() override;
    int32_t addPoint(const TFloat3d& Af3d) override;
    // The bulk and positional paths widen the bounds as well, and a shift moves them, so the
    // bounds hold however the points came in.
    int32_t addItemAt(int32_t Aind, const void* Aitem) override;
    void addItems(const void* Aitems, int32_t Amaxind) override;
    void loadFromStream(TDataStreamInterface& Astream) override;
    void pan(double Adeltax, double Adeltay, double Adeltaz) override;
    using TDBFloat3d::pan;
    bool getMinMax(TFloat3d& gmin, TFloat3d& gmax) const override;
    bool getMinMax(TFloat2d& gmin, TFloat2d& gmax) const override;

    // Every point as "x<TAB>y<TAB>z"; false when the file cannot be written whole.
    bool save(const std::string& Afilename) const;
    // The points inside the box (1e-8 of tolerance), in list order.
    bool save(const TFloat2d& Amin, const TFloat2d& Amax, const std::string& Afilename) const;

private:
    TFloat3d m_gmin{};
    TFloat3d m_gmax{};

    void widen(const TFloat3d& Apoint);
    void widen(const TFloat3d& Apoint, bool Afirst);
    void recalc();
};

// An outline whose points are left out of a source. ksmode 0 tests in the file's own
// coordinates, 1 in the target system.
class TvxPMVertexException : public TvxPMObject {
    VX_CLASS(TvxPMVertexException)
public:
    TvxPMVertexException();
    ~TvxPMVertexException() override;

    // Forgets file and outline; the coordinate mode stays.
    void reset() override;

    const std::string& getFilename() const { return m_filename; }
    int32_t getKsmode() const { return m_ksmode; }
    const TDBOutlineAbstract* getOutline() const { return m_outline.get(); }
    void setKsmode(int32_t Avalue) { changeValue(m_ksmode, Avalue); }

    template <class V>
    static void fields(V& Av);

    // Reads the first outline of the file, closed; a file that cannot be read leaves the
    // exception empty, logged with the reason. The result code (0 when read).
    int32_t load(const std::string& Afilename);
    int32_t load(const TXMLTag& Axmltag);
    void save(TXMLTag& Axmltag);
    // Whether the point lies inside the outline, tested in the mode Aksmode only.
    bool check(const TFloat2d& App, int32_t Aksmode) const;

private:
    std::string m_filename;
    int32_t m_ksmode = 0;
    std::unique_ptr<TDBOutlineAbstract> m_outline;
};

class TvxPMVertexExceptions : public TvxPMObject {
    VX_CLASS(TvxPMVertexExceptions)
public:
    TvxPMVertexExceptions() : m_exceptions(10) {}

    bool getChanged() const override;
    void reset() override;

    int32_t getExceptionCount() const { return m_exceptions.maxind(); }
    TvxPMVertexException* getException(int32_t Aind) const {
        return static_cast<TvxPMVertexException*>(m_exceptions.getObject(Aind));
    }
    int32_t addException(std::unique_ptr<TvxPMVertexException> Aexception);
    void deleteException(int32_t Aind);
    bool check(const TFloat2d& App, int32_t Aksmode) const;

    void load(const TXMLTag& Axmltag);
    void save(TXMLTag& Axmltag);

private:
    TDBObjectBase m_exceptions;
};

class TvxPMVertexAbstract : public TvxPMObjectBIM {
    VX_CLASS(TvxPMVertexAbstract)
public:
    TvxPMVertexAbstract();
    ~TvxPMVertexAbstract() override;

    bool getChanged() const override;
    void reset() override;
    void writeBIMObject(TBIMObject& AbimObject) override;

    bool getActive() const { return m_active; }
    void setActive(bool Avalue) { changeValue(m_active, Avalue); }
    const TvxPMCellProperty& getCell() const { return m_cell; }
    // Taken as given, without comparing.
    void setCell(const TvxPMCellProperty& Avalue) {
        m_cell = Avalue;
        setChanged();
    }
    TvxPMVertexExceptions& getExceptions() const { return *m_exceptions; }
    template <class V>
    static void fields(V& Av);

    virtual bool hasData() const = 0;
    virtual std::string getName() const = 0;
    virtual int32_t getVertexCount() const = 0;
    virtual const TFloat3d* getVertex(int32_t Aind) const = 0;
    virtual bool getMinMax(TFloat2d& gmin, TFloat2d& gmax) const = 0;
    virtual void getMinMaxZ(double& zgmin, double& zgmax) const = 0;
    virtual bool save(const TFloat2d& Amin, const TFloat2d& Amax, const std::string& Afilename) const = 0;
    virtual void save(TXMLTag& Axmltag);
    virtual void load(const TXMLTag& Axmltag);

protected:
    bool m_active = true;
    TvxPMCellProperty m_cell;
    std::unique_ptr<TvxPMVertexExceptions> m_exceptions;
};

// A source of a kind this build does not know: it has no points and writes its element
// back as it was read, so that the project file keeps it for a build that knows the kind.
class TvxPMVertexForeign : public TvxPMVertexAbstract {
    VX_CLASS(TvxPMVertexForeign)
public:
    TvxPMVertexForeign() = default;

    bool hasData() const override { return false; }
    std::string getName() const override;
    int32_t getVertexCount() const override { return 0; }
    const TFloat3d* getVertex(int32_t) const override { return nullptr; }
    bool getMinMax(TFloat2d&, TFloat2d&) const override { return false; }
    void getMinMaxZ(double& zgmin, double& zgmax) const override { zgmin = zgmax = 0.0; }
    bool save(const TFloat2d&, const TFloat2d&, const std::string&) const override { return false; }
    void save(TXMLTag& Axmltag) override;
    void load(const TXMLTag& Axmltag) override;

private:
    TvxPMKeptElement m_element;
};

} // namespace vx
