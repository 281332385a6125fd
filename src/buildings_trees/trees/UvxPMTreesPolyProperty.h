#pragma once

// How a forest polygon is planted: whether trees grow in it or it is a clearing, which tree
// types, how densely, the end height for the tree-height layer, and where the heights come
// from (a factor range over the type's height, or the highest measured point nearby).

#include <cstdint>
#include <memory>
#include <string>

#include "core/UUtils2d.h"
#include "project/UvxPMObject.h"

namespace vx {

class TDBKdSingle3d;
class TvxPMProjectInterface;
class TvxPMTreesPolyTreeHeighterInterface;
class TXMLTag;

// Modes of a placement property: trees grow in the polygon; any other value is a clearing.
inline constexpr int32_t TREES_POLY_MODE_FOREST = 0;
inline constexpr int32_t TREES_POLY_MODE_CLEARING = 1;

class TvxPMTreesPolyPropertyInterface : public TvxPMObject {
    VX_CLASS(TvxPMTreesPolyPropertyInterface)
public:
    TvxPMTreesPolyPropertyInterface();

    // Mode 0, no types, density 0 (no trees until a density is set again), end height 25.
    void reset() override;

    int32_t mode() const { return m_mode; }
    const std::string& types() const { return m_types; }
    double density() const { return m_density; }
    double endHeight() const { return m_endHeight; }
    void setMode(int32_t Avalue) { changeValue(m_mode, Avalue); }
    // Tree types joined by "|".
    void setTypes(const std::string& Avalue) { changeValue(m_types, Avalue); }
    // Ground area per tree in square metres; any different value counts (a NaN always does).
    void setDensity(double Avalue) { changeValue(m_density, Avalue); }
    void setEndHeight(double Avalue);

    // Copies the values of a property of the same kind.
    virtual void assign(const TvxPMTreesPolyPropertyInterface& Asource);
    // A copy of the same kind, unchanged.
    virtual std::unique_ptr<TvxPMTreesPolyPropertyInterface> clone() const = 0;
    // A new heighter for the trees of a polygon under this property, on Aproject's terrain
    // (may be null).
    virtual std::unique_ptr<TvxPMTreesPolyTreeHeighterInterface>
    getHeighter(TvxPMProjectInterface* Aproject) = 0;
    template <class V>
    static void fields(V& Av);

    // "type" (the class name), "mode", "types", "density" and "endheight".
    virtual void save(TXMLTag& Axmltag) const;
    virtual void load(const TXMLTag& Axmltag);

    // The kind "type" names (the relative kind for any other or no name), loaded and unchanged.
    static std::unique_ptr<TvxPMTreesPolyPropertyInterface> createFromXML(const TXMLTag& Axmltag);

protected:
    int32_t m_mode = TREES_POLY_MODE_FOREST;
    std::string m_types;
    double m_density = 150.0;
    double m_endHeight = 25.0;
};

// Heights between relHeight.x and relHeight.y times the type's height.
class TvxPMTreesPolyPropertyRelHeight : public TvxPMTreesPolyPropertyInterface {
    VX_CLASS(TvxPMTreesPolyPropertyRelHeight)
public:
    TvxPMTreesPolyPropertyRelHeight() = default;

    void reset() override;
    const TFloat2d& relHeight() const { return m_relHeight; }
    void setRelHeight(const TFloat2d& Avalue);

    void assign(const TvxPMTreesPolyPropertyInterface& Asource) override;
    std::unique_ptr<TvxPMTreesPolyPropertyInterface> clone() const override;
    std::unique_ptr<TvxPMTreesPolyTreeHeighterInterface> getHeighter(TvxPMProjectInterface*) override;
    // Also "hrelmin" and "hrelmax".
    void save(TXMLTag& Axmltag) const override;
    void load(const TXMLTag& Axmltag) override;

private:
    TFloat2d m_relHeight{0.75, 1.25};
};

// Heights from the highest measured point near each tree, read from a point file.
class TvxPMTreesPolyPropertyAbsEndHeight : public TvxPMTreesPolyPropertyInterface {
    VX_CLASS(TvxPMTreesPolyPropertyAbsEndHeight)
public:
    TvxPMTreesPolyPropertyAbsEndHeight() = default;
    ~TvxPMTreesPolyPropertyAbsEndHeight() override;

    // Also forgets the file and gives its point set back.
    void reset() override;
    const std::string& filename() const { return m_filename; }
    // A different file gives the point set of the old one back.
    void setFilename(const std::string& Avalue);

    void assign(const TvxPMTreesPolyPropertyInterface& Asource) override;
    std::unique_ptr<TvxPMTreesPolyPropertyInterface> clone() const override;
    // Borrows the file's point set from the point-set manager on first use.
    std::unique_ptr<TvxPMTreesPolyTreeHeighterInterface>
    getHeighter(TvxPMProjectInterface* Aproject) override;
    // Also "filename".
    template <class V>
    static void fields(V& Av);

    void save(TXMLTag& Axmltag) const override;
    void load(const TXMLTag& Axmltag) override;

private:
    void unusePoints();

    std::string m_filename;
    TDBKdSingle3d* m_points = nullptr; // borrowed from the point-set manager
};

} // namespace vx
