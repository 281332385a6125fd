#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassRegistry.h"

namespace vx {

class TProcessLogInterface;
class TXMLFile;
class TXMLTag;

// Entries of the catalogue handed to a selection control beside its text lines. The list
// does not own them: they belong to the catalogue's document.
using TGeoKoordsEntries = std::vector<TXMLTag*>;

// Read-only access to the program's geodetic reference data: plan systems and their
// aliases, map projections, datums, ellipsoids, Helmert presets and the EPSG table, all held
// in one XML document. One instance serves the whole process; it is made on first use and
// read only afterwards.
//
// Where the document comes from is the program's choice (it fetches its resource
// "XML_GEOKOORDS"): the start-up installs the loader. Errors and warnings go to the
// program's process log (resourceProcessLog, which may be absent), and text keys and numbers
// become user texts through the program's text table (resourceText).
class TGeoKoordsServer : public TObject {
    VX_CLASS(TGeoKoordsServer)
public:
    // Delivers the catalogue document, or null when it is not available.
    using TLoader = std::function<std::unique_ptr<TXMLFile>()>;

    // Takes over Ageokoords (null gives an invalid catalogue).
    explicit TGeoKoordsServer(std::unique_ptr<TXMLFile> Ageokoords);
    ~TGeoKoordsServer() override;
    TGeoKoordsServer(const TGeoKoordsServer&) = delete;
    TGeoKoordsServer& operator=(const TGeoKoordsServer&) = delete;

    // The process-wide instance, loaded through the installed loader on first use.
    static TGeoKoordsServer* getGeoKoordsServer();
    // Frees the instance; the next getGeoKoordsServer loads anew.
    static void shutDown();

    // Replaces the loader; an empty one leaves the catalogue invalid.
    static void setLoader(TLoader Aloader);
    // The program's process log (null logs nothing).
    static TProcessLogInterface* getProcessLog();

    // The document was loaded and has a root element.
    bool isValid() const;

    // The lists, and their entries by name (exact comparison, first in document order).
    // With AshowError a missing entry is logged as an error with its text number and name.
    TXMLTag* getPlanSystems() const;
    TXMLTag* getPlanSystem(const std::string& Aplansystem, bool AshowError) const;
    TXMLTag* getPlansystemAliases() const;
    TXMLTag* getPlansystemAlias(const std::string& Aplansystem) const;
    TXMLTag* getProjections() const;
    TXMLTag* getProjection(const std::string& Aprojection, bool AshowError) const;
    TXMLTag* getHelmertPresets() const;
    TXMLTag* getHelmertPreset(const std::string& Apreset, bool AshowError) const;
    TXMLTag* getEllipsoids() const;
    TXMLTag* getEllipsoid(const std::string& Aellipsoid, bool AshowError) const;
    TXMLTag* getDatums() const;
    TXMLTag* getDatum(const std::string& Adatum, bool AshowError) const;
    TXMLTag* getEPSGs() const;

    // Display texts: the entry's "translation" key through the text table. The name forms
    // look the entry up (logging a missing one) and give "" when it is missing.
    std::string getPlanSystemInfo(const TXMLTag* Aentry) const;
    std::string getPlanSystemInfo(const std::string& Aplansystem) const;
    std::string getProjectionInfo(const TXMLTag* Aentry) const;
    std::string getProjectionInfo(const std::string& Aprojection) const;
    std::string getHelmertPresetInfo(const TXMLTag* Aentry) const;
    std::string getHelmertPresetInfo(const std::string& Apreset) const;
    std::string getDatumInfo(const TXMLTag* Aentry) const;
    std::string getDatumInfo(const std::string& Adatum) const;

    // The EPSG code and its name of a plan system with the given central meridian and
    // latitude of origin (each within 1e-8 degrees); false when the table has none.
    bool getEPSGCode(const std::string& Aplansystem, double Alh, double Abh, int32_t& code,
                     std::string& info) const;
    // The plan system, central meridian and latitude of origin of an EPSG code.
    bool getEPSGSystem(int32_t Acode, std::string& plansystem, double& lh, double& bh) const;

    // Choice lists: one line per choice, separated by "\n", and the entries line by line.
    // With AtargetsOnly only the plan systems whose "target" attribute is true (or absent).
    void addPlanSystemsTo(std::string& choices, TGeoKoordsEntries& choicesdata,
                          bool AtargetsOnly = false) const;
    // The 0-based line of the plan system; 0 when it is not listed.
    static int32_t getPlanSystemIndex(const TGeoKoordsEntries& Achoicesdata, const std::string& Aplansystem);
    // Attributes of the plan system on 0-based line Aindex; "" or 0 outside the list.
    static std::string tryGetPlanSystemDatum(const TGeoKoordsEntries& Achoicesdata, int32_t Aindex);
    static std::string tryGetPlanSystemName(const TGeoKoordsEntries& Achoicesdata, int32_t Aindex);
    static double tryGetPlanSystemLH(const TGeoKoordsEntries& Achoicesdata, int32_t Aindex);
    static double tryGetPlanSystemBH(const TGeoKoordsEntries& Achoicesdata, int32_t Aindex);
    // A "none" line first (entry null), then each preset from Asourcedatum to ETRS89 or
    // WGS84 with its accuracy.
    void addHelmertPresetsTo(const std::string& Asourcedatum, std::string& choices,
                             TGeoKoordsEntries& choicesdata) const;
    // The 1-based position of the preset (the "none" entry is 1); 0 when missing.
    static int32_t getHelmertPresetIndex(const TGeoKoordsEntries& Achoicesdata, const std::string& Apreset);
    // The name of the preset at 1-based position Aindex; "" for "none" or outside the list.
    static std::string tryGetHelmertPresetName(const TGeoKoordsEntries& Achoicesdata, int32_t Aindex);

private:
    std::unique_ptr<TXMLFile> m_geokoords;

    TXMLTag* getList(const char* Alist) const;
    TXMLTag* getEntry(const char* Alist, const char* Aentry, const std::string& Aname, int32_t AerrorText,
                      bool AshowError) const;
};

} // namespace vx
