#pragma once

// The geodesy layer's side of the project's position system: a plan system setting and an
// optional Helmert transformation, stored in the project file and turned into projections.

#include <memory>

#include "engine/bimelements/UPositionSystemInterface.h"
#include "geodesy/transform/UHelmert.h"
#include "geodesy/transform/USystem.h"

namespace vx {

class TProjectPositionSystem : public TPositionSystemInterface {
public:
    // Makes a new position system (plan system "WGS84", no transformation) the project's
    // and gives it back; the project interface owns it.
    static TProjectPositionSystem& install();

    TSystem& system() { return m_system; }
    const TSystem& system() const { return m_system; }
    // Null while the project has no transformation.
    const THelmert* getHelmert() const { return m_helmert.get(); }
    void setHelmert(std::unique_ptr<THelmert> Ahelmert) { m_helmert = std::move(Ahelmert); }

    // A "transform" tag without a "helmert" child leaves the project without a
    // transformation, so that one project's datum shift never survives into the next.
    void load(const TXMLTag& Atransform) override;
    void save(TXMLTag& Atransform) const override;
    std::unique_ptr<TProjectionInterface> makeProjection() const override;

private:
    TSystem m_system;
    std::unique_ptr<THelmert> m_helmert;
};

} // namespace vx
