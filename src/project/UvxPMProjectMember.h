#pragma once

// A member of the project that a later part of the program supplies (pictures, trees,
// buildings, environments): it registers a maker under the name of its container in the
// project file. Until one is registered, the project keeps that container exactly as it was
// read and writes it back, so nothing in the file is lost.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/UUtils2d.h"
#include "platform/Guid.h"
#include "project/UvxPMKeptElement.h"
#include "project/UvxPMObject.h"

namespace vx {

class TBIMObject;
class TCancelThread;
class TvxPMTransform;
class TXMLTag;
class TvxPMProjectInterface;

// A picture's transparent colour: the colour's bytes with the tolerance byte (1 to 255) on top,
// the 32 bits kept as a signed number, so that a tolerance above 127 reads as negative.
inline int32_t pictureTransparentColour(uint32_t Acolour, int32_t Atolerance) {
    return static_cast<int32_t>(Acolour | (static_cast<uint32_t>(Atolerance) & 0xFFu) << 24);
}

// One source of a contract for a member: the file (absolute), and what pictures and land
// use take besides.
struct TvxPMContractSource {
    std::string file;
    std::string geoRefFile;
    // Pictures: opacity level 0-255 and the transparent colour with its tolerance byte on top.
    int32_t level = 255;
    bool trans = false;
    int32_t transcol = 0;
    // Land use: the rule tree to apply.
    TGUID ruleRoot = GUID_NULL;
};

// The changed test, reset, lazy work and BIM reset come from the project object base.
class TvxPMProjectMember : public TvxPMObjectBIM {
    VX_CLASS(TvxPMProjectMember)
public:
    virtual bool hasData() const = 0;
    // The member's "container" element.
    virtual void load(const TXMLTag& Acontainer) = 0;
    virtual void save(TXMLTag& Acontainer) = 0;
    // The project's default import transformation, and a re-import after the target changed.
    virtual void setTransform(TvxPMTransform& Atransform) = 0;
    virtual void updateTransform() = 0;
    // Pictures only: their extent, and whether one covers a sector's rectangle.
    virtual bool getExtent(TFloat2d& gmin, TFloat2d& gmax) const = 0;
    virtual bool checkSector(const TFloat2d& Amin, const TFloat2d& Amax) const = 0;

    // --- What a contract hands to the member (pictures, buildings, land use) ---
    // A kind that takes a contract's sources says so; a contract naming sources for a member
    // that takes none is refused before the project changes.
    virtual bool takesContractSources() const { return false; }
    // Adds a source read through a copy of Atransform; false when it holds no data, in which
    // case nothing of it stays.
    virtual bool addContractSource(const TvxPMContractSource& Asource, TvxPMTransform& Atransform);
    // Land use: the rule definitions of a file (false when it cannot be read), the range of
    // the rule root, and whether the root takes part in a generation run.
    virtual bool importContractRules(const std::string& Afilename);
    virtual void setContractRange(const TFloat2d& Amin, const TFloat2d& Amax);
    virtual void setContractRootActive(bool Aactive);

    // --- Generate entry: the member's own output of a console contract ---
    // Writes the member's resources into the resource file Afilename; false, with the reason
    // in the process log, when it could not be written or Acancel (may be null) stopped it.
    virtual bool generate(const std::string& Afilename, const TCancelThread* Acancel = nullptr);

    // Pictures only: the BIM objects of the active pictures whose extent meets the rectangle
    // (touching counts), in drawing order; other members have none.
    virtual std::vector<std::unique_ptr<TBIMObject>> getCoveringBIMObjects(const TFloat2d& Amin,
                                                                           const TFloat2d& Amax) const;
};

// The child "container" of Aparent whose "name" is Aname; null when there is none.
const TXMLTag* findContainer(const TXMLTag& Aparent, const std::string& Aname);

// Makes the member of the project it is given.
using TvxPMProjectMemberFactory = std::function<std::unique_ptr<TvxPMProjectMember>(TvxPMProjectInterface&)>;
// Makes every project made afterwards create its member of that container through Afactory.
void registerProjectMember(const std::string& AcontainerName, TvxPMProjectMemberFactory Afactory);
// Aproject's member of the container: the registered kind, else one that keeps the container.
std::unique_ptr<TvxPMProjectMember> createProjectMember(const std::string& AcontainerName,
                                                        TvxPMProjectInterface& Aproject);

// The stand-in of a member whose kind is not part of this build.
class TvxPMKeptMember : public TvxPMProjectMember {
    VX_CLASS(TvxPMKeptMember)
public:
    void reset() override;
    bool hasData() const override { return m_container.hasElement(); }
    void load(const TXMLTag& Acontainer) override;
    void save(TXMLTag& Acontainer) override;
    // It holds no sources: nothing to transform, nothing covered.
    void setTransform(TvxPMTransform&) override {}
    void updateTransform() override {}
    bool getExtent(TFloat2d&, TFloat2d&) const override { return false; }
    bool checkSector(const TFloat2d&, const TFloat2d&) const override { return false; }

private:
    TvxPMKeptElement m_container;
};

} // namespace vx
