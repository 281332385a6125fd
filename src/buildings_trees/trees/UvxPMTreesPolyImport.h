#pragma once

// Forest polygons read from files: outline files of the geometry readers, TXT-LR band
// files and shape files. The project keeps only the file name, the import's own
// transformation and its flags; the polygons are read again, within the group's range and
// transformed into the project, whenever the source loads or its transformation changes,
// and their trees are placed anew each time.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "buildings_trees/trees/UvxPMTreesPoly.h"
#include "environments/import/UImportShapeAbstract.h"
#include "environments/range/UvxPMRange.h"

namespace vx {

class TTransformerInterface;
class TvxPMShapeRuleConstraints;
class TvxPMTransform;

class TvxPMTreesPolyImportAbstract : public TvxPMTreesPolyAbstract {
    VX_CLASS(TvxPMTreesPolyImportAbstract)
public:
    // AmanualOrientate false: clockwise polygons are turned and become clearings (mode 1);
    // true: every polygon takes the default property's mode. AsortHolesUp puts the holes
    // first after every reading.
    explicit TvxPMTreesPolyImportAbstract(TvxPMTreesGroupInterface* Aowner = nullptr,
                                          bool AmanualOrientate = true, bool AsortHolesUp = false);
    ~TvxPMTreesPolyImportAbstract() override;

    bool getChanged() const override;
    void reset() override;
    std::string getName() const override { return m_filename; }
    std::string getSourceFile() const override { return m_filename; }
    int32_t getPolyMode(int32_t Aind) const override;
    using TvxPMTreesPolyAbstract::load;
    using TvxPMTreesPolyAbstract::save;
    // The source's attributes, the flags and the child "transform".
    template <class V>
    static void fields(V& Av);

    void save(TXMLTag& Axmltag) override;
    // The settings, then the file read again: the larger of both codes.
    int32_t load(const TXMLTag& Axmltag) override;

    // Adds the polygons of Afilename to those held and places all trees: the reading's code.
    int32_t load(const std::string& Afilename);
    // Empties the polygon list and reads the file again: its code.
    int32_t reloadPolys();
    void reload() override { reloadPolys(); }
    // Takes a copy of Atransform; the file is read again by updateTransform.
    void setTransform(TvxPMTransform& Atransform) override;
    bool updateTransform() override;
    void setProject(TvxPMProjectInterface* Aproject) override;

    TvxPMTransform& getTransform() const { return *m_transform; }
    bool manualOrientate() const { return m_manualOrientate; }
    bool sortsHolesUp() const { return m_sortHolesUp; }

    // Reads the file into the polygon list: 0 or an error code.
    virtual int32_t readPolys() = 0;

protected:
    // Reads, sorts the holes up when asked, places the trees: the reading's code.
    int32_t importPolys();
    // The transformer and the group's range for Aread, under the transformation's read
    // lock; 43 when the transformer cannot be built.
    int32_t readTransformed(
        const std::function<int32_t(const TTransformerInterface& Atransformer, TvxPMRange& Arange)>& Aread);
    // Transforms Aoutline (closed), cuts it to the range where it lands and adds each piece
    // as a new polygon turned counter-clockwise, a hole when Ahole (a hole the cut leaves
    // within a piece the other way). Points that cannot be transformed leave the outline out
    // and are counted in failed.
    void addTransformed(const TDBOutlineAbstract& Aoutline, const TTransformerInterface& Atransformer,
                        const TvxPMRange& Arange, bool Ahole, int64_t& failed);
    // One warning for Afailed points that could not be transformed; 43 when there were any.
    int32_t reportUntransformed(int64_t Afailed) const;

    std::string m_filename;
    std::unique_ptr<TvxPMTransform> m_transform;
    bool m_manualOrientate;
    bool m_sortHolesUp;
};

// Closed outlines of any outline file the geometry readers know, by its extension.
class TvxPMTreesPolyImport : public TvxPMTreesPolyImportAbstract {
    VX_CLASS(TvxPMTreesPolyImport)
public:
    using TvxPMTreesPolyImportAbstract::TvxPMTreesPolyImportAbstract;
    // 30 for an extension no reader knows, 13 for a file that could not be read.
    int32_t readPolys() override;
};

// Bands along axis lines, each vertex with its left and right offsets.
class TvxPMTreesPolyImportTXTLR : public TvxPMTreesPolyImportAbstract {
    VX_CLASS(TvxPMTreesPolyImportTXTLR)
public:
    explicit TvxPMTreesPolyImportTXTLR(TvxPMTreesGroupInterface* Aowner = nullptr)
        : TvxPMTreesPolyImportAbstract(Aowner, true, false) {}
    int32_t readPolys() override;
};

// Polygons of a shape file, chosen by formulas over their attributes, each with the end
// height one attribute gives.
class TvxPMTreesPolyImportShape : public TvxPMTreesPolyImportAbstract {
    VX_CLASS(TvxPMTreesPolyImportShape)
public:
    explicit TvxPMTreesPolyImportShape(TvxPMTreesGroupInterface* Aowner = nullptr,
                                       bool AmanualOrientate = true,
                                       const std::string& AfieldNameEndHeight = "");
    ~TvxPMTreesPolyImportShape() override;

    TvxPMShapeRuleConstraints& getFilter() const { return *m_filter; }
    // Adds every non-empty formula of the ";"-separated Astrings (a ";" within quotes does
    // not separate).
    void setFilter(const std::string& Astrings);
    std::string getFieldNameEndHeight() const { return m_fieldNameEndHeight; }
    void setFieldNameEndHeight(const std::string& Avalue) { changeValue(m_fieldNameEndHeight, Avalue); }

    using TvxPMTreesPolyImportAbstract::load;
    using TvxPMTreesPolyImportAbstract::save;
    // Also the filter in the child "constraints" and the attribute "fieldnameendheight".
    template <class V>
    static void fields(V& Av);

    void save(TXMLTag& Axmltag) override;
    int32_t load(const TXMLTag& Axmltag) override;
    // 10 when the file cannot be opened, 43 when points could not be transformed.
    int32_t readPolys() override;

private:
    std::unique_ptr<TvxPMShapeRuleConstraints> m_filter;
    std::string m_fieldNameEndHeight;
};

// Walks a shape file for a forest-polygon source: the shapes the filter takes whose boxes
// meet the group's range, their closed rings cut to it, transformed, with end heights.
class TvxPMTreesShapeImporter : public TImportShapeAbstract {
    VX_CLASS(TvxPMTreesShapeImporter)
public:
    TvxPMTreesShapeImporter(const std::string& Afilename, TvxPMTreesPolyAbstract& Atrees);
    ~TvxPMTreesShapeImporter() override;

    void setTransformer(std::unique_ptr<TTransformerInterface> Atransformer);
    // Not owned; null takes every shape.
    void setFilter(const TvxPMShapeRuleConstraints* Afilter) { m_filter = Afilter; }
    void setEndHeightFieldName(const std::string& AendHeightFieldName) {
        m_endHeightFieldName = AendHeightFieldName;
    }
    // The points that could not be transformed so far.
    int64_t failedPoints() const { return m_failed; }

    bool selectShape(int32_t Aindex, const TBBox2d& Abox) override;
    bool acceptPoint(TFloat3d& point) override;
    bool finishPolygon(bool Aclosed) override;

private:
    // Adds Aring, closed and in project coordinates, to the source as a polygon with its
    // hole flag and the shape's end height.
    void addRing(const TDBOutlineAbstract& Aring);

    TvxPMRange m_range;
    std::unique_ptr<TTransformerInterface> m_transformer;
    TvxPMTreesPolyAbstract* m_trees;
    const TvxPMShapeRuleConstraints* m_filter = nullptr;
    std::string m_endHeightFieldName;
    int64_t m_failed = 0;
};

} // namespace vx
