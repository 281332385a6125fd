#pragma once

// Tree sources read from files: XYHT text rows, BAA card files and DXF drawings. The project
// keeps the file name and the source's own transformation; the trees are read again, within
// the group's range and transformed into the project, whenever the project loads or its
// transformation changes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "buildings_trees/trees/UvxPMTrees2d.h"
#include "core/UDBAbstract.h"

namespace vx {

class TvxPMTransform;

class TvxPMTreesImportAbstract : public TvxPMTreesAbstract {
    VX_CLASS(TvxPMTreesImportAbstract)
public:
    explicit TvxPMTreesImportAbstract(TvxPMTreesGroupInterface* Aowner = nullptr);
    ~TvxPMTreesImportAbstract() override;

    bool getChanged() const override;
    void reset() override;
    std::string getName() const override { return m_filename; }
    std::string getSourceFile() const override { return m_filename; }
    using TvxPMTreesAbstract::load;
    using TvxPMTreesAbstract::save;
    // The source's attributes, the file as "name" and the child "transform".
    void save(TXMLTag& Axmltag) override;
    // The settings, then the file read again: its code.
    int32_t load(const TXMLTag& Axmltag) override;
    bool getMinmax(TFloat2d& gmin, TFloat2d& gmax) override;
    int32_t getTreeSourcePolyId(int32_t) const override { return 0; }

    // A new import of Afilename; the reading's code.
    int32_t load(const std::string& Afilename);
    TvxPMTransform& getTransform() const { return *m_transform; }

    // Reads the file into the (empty) tree list: 0 or an error code.
    virtual int32_t readTreeFile() = 0;
    // Empties the list and reads the file again.
    virtual int32_t reloadTrees();
    void setTransform(TvxPMTransform& Atransform) override;
    bool updateTransform() override;
    void setProject(TvxPMProjectInterface* Aproject) override;

protected:
    // Takes a position read from the file: true, with its place in the project, when it
    // transforms and its place lies in the group's range (drawn on the project's map).
    using TAccept = std::function<bool(double Ax, double Ay, TFloat2d& Aplan)>;
    // Runs Aread with the acceptance test; 43 when the transformation cannot be built.
    int32_t readRanged(const std::function<int32_t(const TAccept&)>& Aread);
    virtual void clearTrees() = 0;
    void updateBox();

    std::string m_filename;
    std::unique_ptr<TvxPMTransform> m_transform;
    TFloat2d m_gmin{};
    TFloat2d m_gmax{};
};

// An import whose trees carry type names.
class TvxPMTreesImportNamed : public TvxPMTreesImportAbstract {
    VX_CLASS(TvxPMTreesImportNamed)
public:
    using TvxPMTreesImportAbstract::TvxPMTreesImportAbstract;

    void reset() override;
    bool hasData() const override { return m_trees.hasData(); }
    int32_t getTreeCount() const override { return m_trees.maxind(); }
    PvxPMTreeGeometryData getTree(int32_t Aind) override { return &m_trees.getItemData(Aind)->geometry; }
    void getTreeType(int32_t Aind, TvxPMTreeType& tree) const override {
        tree = m_trees.getItemData(Aind)->typ;
    }
    void setTreeActive(int32_t Aind, bool Aactive) override {
        m_trees.getItemData(Aind)->geometry.active = Aactive;
    }

protected:
    void clearTrees() override { m_trees.clear(); }

    TvxPMTreesDB2d m_trees{64};
};

// Rows of x, y, height and type.
class TvxPMTreesImportXYHT : public TvxPMTreesImportNamed {
    VX_CLASS(TvxPMTreesImportXYHT)
public:
    using TvxPMTreesImportNamed::TvxPMTreesImportNamed;
    int32_t readTreeFile() override;
    // Every row of an XYHT file as x, y and height with its type; rows whose x or y holds no
    // number are left out and counted in one warning. The reading's code.
    static int32_t
    readRows(const std::string& Afilename,
             const std::function<void(const TFloat3d& Apoint, const std::string& Atype)>& Atree);
};

// The points, line ends and polyline vertices of a drawing, typed by their layer.
class TvxPMTreesImportDXF : public TvxPMTreesImportNamed {
    VX_CLASS(TvxPMTreesImportDXF)
public:
    using TvxPMTreesImportNamed::TvxPMTreesImportNamed;
    int32_t readTreeFile() override;
};

// One tree of a BAA card file as read.
struct TDBTreesData {
    int32_t typ;
    TFloat3d pos;
    double hgt;
    double stm;
};

class TDBTrees : public TDBAbstract {
    VX_CLASS(TDBTrees)
public:
    explicit TDBTrees(int32_t Aautoinc = 64) : TDBAbstract(sizeof(TDBTreesData), Aautoinc) {}
    const TDBTreesData* getItemData(int32_t Aind) const {
        return static_cast<const TDBTreesData*>(getItem(Aind));
    }
    void add(int32_t Atyp, double Ax, double Ay, double Ahgt, double Astm);
    // The trees of a BAA file of layout version 3 or 4: 0, 32 when it held none, 13 when it
    // could not be parsed, 21 when its last row has no line end (the file was cut), else the
    // file's error code. Lines whose x or y holds no number
    // are left out and counted in one warning.
    int32_t loadbaa(const std::string& Afilename);
};

struct TvxPMTreesDBBAAData {
    int32_t typ;
    TvxPMTreeGeometryData geometry;
    double stm;
};

class TvxPMTreesDBBAA : public TDBAbstract {
    VX_CLASS(TvxPMTreesDBBAA)
public:
    explicit TvxPMTreesDBBAA(int32_t Aautoinc = 64) : TDBAbstract(sizeof(TvxPMTreesDBBAAData), Aautoinc) {}
    TvxPMTreesDBBAAData* getItemData(int32_t Aind) {
        return static_cast<TvxPMTreesDBBAAData*>(getItem(Aind));
    }
    const TvxPMTreesDBBAAData* getItemData(int32_t Aind) const {
        return static_cast<const TvxPMTreesDBBAAData*>(getItem(Aind));
    }
    void add(int32_t Atyp, double Ax, double Ay, double Ahgt, double Astm);
};

// Trees of a BAA card file, typed by their species code.
class TvxPMTreesImportBAA : public TvxPMTreesImportAbstract {
    VX_CLASS(TvxPMTreesImportBAA)
public:
    using TvxPMTreesImportAbstract::TvxPMTreesImportAbstract;

    void reset() override;
    bool hasData() const override { return m_trees.hasData(); }
    int32_t getTreeCount() const override { return m_trees.maxind(); }
    PvxPMTreeGeometryData getTree(int32_t Aind) override { return &m_trees.getItemData(Aind)->geometry; }
    // The species code in decimal.
    void getTreeType(int32_t Aind, TvxPMTreeType& tree) const override;
    void setTreeActive(int32_t Aind, bool Aactive) override {
        m_trees.getItemData(Aind)->geometry.active = Aactive;
    }
    int32_t readTreeFile() override;

protected:
    void clearTrees() override { m_trees.clear(); }

private:
    TvxPMTreesDBBAA m_trees{64};
};

} // namespace vx
