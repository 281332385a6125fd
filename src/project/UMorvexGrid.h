#pragma once

// The generated terrain as an engine elevation model. Sections read their tile only on
// first use, so that a project of thousands of sectors opens at once. Coordinates stay
// relative to the sectors' zero point, as the tile table stores them.

#include <memory>
#include <string>

#include "project/UGridProjectSectorInterface.h"

namespace vx {

class TDataStreamInterface;
class TElevationEvaluator;
class TElevationModel;
class TElevationSection;

class TMorvexGrid : public TGridProjectSectorInterface {
    VX_CLASS(TMorvexGrid)
public:
    // A grid over a model of its own.
    explicit TMorvexGrid(TProjectGridsInterface* Aowner = nullptr);
    // A grid over Amodel, which stays its owner's.
    TMorvexGrid(TProjectGridsInterface* Aowner, TElevationModel* Amodel);
    ~TMorvexGrid() override;

    TElevationModel* model() const { return m_model; }
    double undefinedHeight() const { return m_undefinedHeight; }

    bool isDefined(double Ax, double Ay) const override;
    bool isDefined(const TFloat2d& Apoint) const override;
    double getHeight(double Ax, double Ay) const override;
    double getHeight(const TFloat2d& Apoint) const override;
    bool getMinMax(TBBox2d& bounding) const override;
    bool getMinMaxZ(TFloat2d& p) const override;
    // The id of the part of the section at Apoint when the section is cut into Asubdiv × Asubdiv
    // parts; false off every section, for Asubdiv below 1 or a section box without area.
    bool getRegionId(TResourceId& id, const TFloat2d& Apoint, int32_t Asubdiv) const override;

    void reset() override;
    template <class V>
    static void fields(V& Av);
    void assign(const TGridProjectInterface& Asource) override;
    std::unique_ptr<TGridInterface> clone() const override;
    bool hasData() const override;
    std::string getDescription() const override;
    void writeXYZ(const std::string& Afilename, TEngineTransformer* Atransformer) override;
    void writeREB(const std::string& Afilename, TEngineTransformer* Atransformer) override;
    void writeDXF(TDXFFile& Adxf, TEngineTransformer* Atransformer) override;
    void load(const TXMLTag& Axmltag) override;
    void save(TXMLTag& Axmltag) const override;
    void load() override;

    int32_t getSectorCount() const override;
    bool getSectorDefinition(int32_t Aind, TFloat2d& min, TFloat2d& max, int32_t& cellsX,
                             int32_t& cellsY) override;
    bool getSectorMesh(int32_t Aind, const TFloat2d& Adiamz, int32_t Afind, ToglObject& mesh) override;
    std::unique_ptr<ToglObject> getPartialGrid(const TDBOutlines& Aoutlines, ToglMaterial* Amaterial,
                                               const TGetUVProc& AgetUV, double AdeltaZ) override;
    std::unique_ptr<ToglObject> getPartialGrid(const TDBOutlineAbstract& Aoutline, ToglMaterial* Amaterial,
                                               const TGetUVProc& AgetUV, double AdeltaZ) override;
    std::unique_ptr<TDBOutlineAbstract> createGridPolyline(const TFloat2d& Astart, const TFloat2d& Aend,
                                                           double Atolerance) override;
    std::unique_ptr<TDBOutlineAbstract> createGridPolyline(const TDBOutlineAbstract& Aoutline) override;

    // The tile table: one section per record, loading on demand. A table that is damaged
    // or cut short adds no section and goes to the process log; false then.
    bool loadFromStream(TDataStreamInterface& Astream);
    // A whole grid in one entry: one section with its heights per stored tile. All or
    // nothing, like the table.
    bool loadFromStreamUnStreamed(TDataStreamInterface& Astream);
    // Fills the section from its resource entry when the engine asks.
    void onLoadEvent(const TElevationSection& Asection);

private:
    using TGridProjectSectorInterface::load;
    std::unique_ptr<TElevationSection> section(int32_t Aind) const;
    void logDamaged(const std::string& Areason) const;

    std::unique_ptr<TElevationModel> m_ownedModel;
    TElevationModel* m_model;
    std::unique_ptr<TElevationEvaluator> m_evaluator;
    double m_undefinedHeight = -1e10;
};

} // namespace vx
