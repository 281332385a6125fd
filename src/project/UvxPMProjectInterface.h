#pragma once

// The project's own settings (colours, generation switches, terrain optimisation, height
// evaluation), its target coordinate system, the default import transformation, the
// resource naming and the project file. The members live in TvxPMProject.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/bimelements/UvxPMProjectStorageInterface.h"
#include "engine/binding/buildings.h"
#include "project/UvxPMObject.h"
#include "project/UvxPMProjectResourceManager.h"
#include "project/UvxPMTransform.h"

namespace vx {

class TBIMStorageManager;
class TvxPMHeightEvalerInterface;
class TProjectionInterface;
class TXMLTag;

inline constexpr const char* PROJECT_APPLICATION = "VireoModel";
inline constexpr const char* PROJECT_DEFAULT_FILENAME = "unnamed.vxpm";
inline constexpr const char* LAST_PROJECT_FILENAME = "vireo.project.xml";
// The resource manager's tag of the resource files a project uses (saved with it).
inline constexpr int32_t PROJECT_RESOURCE_TAG = 1;

// Bits of the project state.
inline constexpr int32_t PROJECT_STATE_NEW = 1;
inline constexpr int32_t PROJECT_STATE_TRANSFORM_DEFINED = 2;

// How the terrain objects are optimised (the project's optimize setting): not at all, each
// cell split along its flatter diagonal, or that and the mesh simplified.
inline constexpr int32_t PROJECT_OPTIMIZE_NONE = 0;
inline constexpr int32_t PROJECT_OPTIMIZE_DIAGONALS = 1;
inline constexpr int32_t PROJECT_OPTIMIZE_MESH = 2;

// Asks whether a project file written by a newer program version (AfileVersion) is read
// anyway; true to go on. The forms library installs the dialog; without it the answer is no.
using TvxPMVersionQuestion = std::function<bool(const std::string& Afilename, const std::string& AfileVersion,
                                                const std::string& AprogramVersion)>;
void setVersionQuestion(TvxPMVersionQuestion Aquestion);

class TvxPMProjectInterface : public TvxPMObjectBIM, public TvxPMProjectStorageInterface {
    VX_CLASS(TvxPMProjectInterface)
public:
    TvxPMProjectInterface();
    ~TvxPMProjectInterface() override;

    bool getChanged() const override;
    void reset() override;
    void resetBIMObject() override;
    void writeBIMObject(TBIMObject& AbimObject) override;

    virtual void onNew() = 0;
    virtual void onReset() = 0;
    // The "project" element: the settings part (the file frame is load(filename)/save()).
    virtual bool load(const TXMLTag& Axmltag);
    virtual void save(TXMLTag& Axmltag);
    // Model coordinates are relative to this point.
    virtual const TFloat3d* getZero() const = 0;
    // A new terrain height evaluator: the network of all points when heighterMode is 1,
    // else inverse distance weighting with idwP and idwR. The caller owns it and holds the
    // read lock over all height-point sources while it uses it.
    virtual std::unique_ptr<TvxPMHeightEvalerInterface> getHeighter() = 0;

    // A new identity, for a project the user starts afresh.
    void newProject();

    int32_t getStartmode() const { return m_startmode; }
    void setStartmode(int32_t Avalue) { m_startmode = Avalue; }
    const std::string& getFilename() const { return m_filename; }
    TvxPMProjectResourceManager& getResman() const { return *m_resman; }
    TvxPMTransform& getSourceDefTransform() const { return *m_sourceDefTransform; }
    // The default building textures between prepareDefaultTextures and finishDefaultTextures;
    // null outside.
    TBuildingTextureContainer* getDefaultBuildingTextures() const { return m_defaultBuildingTextures.get(); }
    // Building generation brackets its work with these: the first loads the engine's default
    // texture catalogue "building_textures.xml" once (the container is kept even when the
    // catalogue cannot be read), the second frees it.
    void prepareDefaultTextures();
    void finishDefaultTextures();

    // Whether the project's data may be carried into another coordinate system; every project
    // of this program may. The set-up dialog hides the target's Helmert set and the pictures'
    // TAB mode for one that may not.
    virtual bool getAllowTransform() const { return true; }
    TvxPMSystem* getTargetSystem() const { return m_targetSystem; }
    TvxPMHelmert* getTargetHelmert() const { return m_targetHelmert; }
    bool getTrnsprnt() const { return m_trnsprnt; }
    int32_t getColtrs() const { return m_coltrs; }
    int32_t getColtrstol() const { return m_coltrstol; }
    int32_t getColdef() const { return m_coldef; }
    int32_t getColdgm() const { return m_coldgm; }
    bool getAlphablend() const { return m_alphablend; }
    int32_t getAlpha() const { return m_alpha; }
    int32_t getDefalpha() const { return m_defalpha; }
    bool getOversampling() const { return m_oversampling; }
    bool getZwrite() const { return m_zwrite; }
    bool getCulling() const { return m_culling; }
    bool getNomodel() const { return m_nomodel; }
    int32_t getOptimize() const { return m_optimize; }
    double getOptimizeDeviation() const { return m_optimizeDeviation; }
    int32_t getHeighterMode() const { return m_heighterMode; }
    double getIdwR() const { return m_idwR; }
    int32_t getIdwP() const { return m_idwP; }
    bool getEnvgrid() const { return m_envgrid; }
    bool getEnvdgm() const { return m_envdgm; }

    // A shared system or set given again changes nothing; otherwise the old one loses its
    // use and the new one gains one.
    void setTargetSystem(TvxPMSystem* Avalue);
    void setTargetHelmert(TvxPMHelmert* Avalue);
    void setTrnsprnt(bool Avalue) { changeValue(m_trnsprnt, Avalue); }
    void setColtrs(int32_t Avalue) { changeValue(m_coltrs, Avalue); }
    void setColtrstol(int32_t Avalue) { changeValue(m_coltrstol, Avalue); }
    void setColdef(int32_t Avalue) { changeValue(m_coldef, Avalue); }
    void setColdgm(int32_t Avalue) { changeValue(m_coldgm, Avalue); }
    void setAlphablend(bool Avalue) { changeValue(m_alphablend, Avalue); }
    void setAlpha(int32_t Avalue) { changeValue(m_alpha, Avalue); }
    void setDefalpha(int32_t Avalue) { changeValue(m_defalpha, Avalue); }
    void setOversampling(bool Avalue) { changeValue(m_oversampling, Avalue); }
    void setZwrite(bool Avalue) { changeValue(m_zwrite, Avalue); }
    void setCulling(bool Avalue) { changeValue(m_culling, Avalue); }
    void setNomodel(bool Avalue) { changeValue(m_nomodel, Avalue); }
    void setOptimize(int32_t Avalue) { changeValue(m_optimize, Avalue); }
    void setOptimizeDeviation(double Avalue) { changeValue(m_optimizeDeviation, Avalue); }
    void setHeighterMode(int32_t Avalue) { changeValue(m_heighterMode, Avalue); }
    void setIdwR(double Avalue) { changeValue(m_idwR, Avalue); }
    void setIdwP(int32_t Avalue) { changeValue(m_idwP, Avalue); }
    void setEnvgrid(bool Avalue) { changeValue(m_envgrid, Avalue); }
    void setEnvdgm(bool Avalue) { changeValue(m_envdgm, Avalue); }

    bool getNew() const { return (m_state & PROJECT_STATE_NEW) != 0; }
    bool getTransformDefined() const { return (m_state & PROJECT_STATE_TRANSFORM_DEFINED) != 0; }
    void setTransformDefined() { m_state |= PROJECT_STATE_TRANSFORM_DEFINED; }

    // A copy of the default import transformation for a new source; the caller owns it.
    std::unique_ptr<TvxPMTransform> cloneSourceDefaultTransform();
    // The target system's projection, WGS84 9/0 when it has none; the caller owns it.
    std::unique_ptr<TProjectionInterface> getTargetProjection() const;

    TBIMStorageManager* createBIMStorage(const std::string& AtargetResource) override;
    void closeBIMStorage() override;

    // Reads a project file into the (reset) project. False, with the file and the reason in
    // the process log, when the file cannot be read, is damaged, has no project or is of a
    // newer version the user declined; the project is then left as it was, file name included.
    bool load(const std::string& Afilename);
    // The first half of load, which leaves the project alone: reads Afilename into Adocument
    // and checks it. Empty when the project can be loaded from it, else the line that names
    // the file and the reason, which the process log got as well.
    std::string readDocument(const std::string& Afilename, class TXMLFile& Adocument) const;
    // The second half: reads the (reset) project from Adocument, which readDocument accepted.
    bool load(const std::string& Afilename, const class TXMLFile& Adocument);
    // Writes the project file; false, logged, when it could not be written, in which case
    // the old file stays and the project still counts as changed.
    bool save();
    bool save(const std::string& Afilename);
    // The project file named in the last-project file of the current folder.
    static bool loadLastProjectfile(std::string& filename);
    // Records the project file there, keeping other applications' entries; nothing while the
    // project is new. False when the file could not be written.
    bool saveLastProjectfile();

protected:
    int32_t m_startmode = 0;
    std::unique_ptr<TvxPMProjectResourceManager> m_resman;
    TvxPMSystem* m_targetSystem = nullptr;
    TvxPMHelmert* m_targetHelmert = nullptr;
    std::unique_ptr<TvxPMTransform> m_sourceDefTransform;
    bool m_trnsprnt = false;
    int32_t m_coltrs = 0;
    int32_t m_coltrstol = 0;
    int32_t m_coldef = 0;
    int32_t m_coldgm = 0;
    bool m_alphablend = false;
    int32_t m_alpha = 0;
    int32_t m_defalpha = 0;
    bool m_oversampling = false;
    bool m_zwrite = true;
    bool m_culling = true;
    bool m_nomodel = false;
    int32_t m_optimize = 0;
    double m_optimizeDeviation = 0.1;
    int32_t m_heighterMode = 0;
    double m_idwR = 10.0;
    int32_t m_idwP = 2;
    bool m_envgrid = false;
    bool m_envdgm = false;
    int32_t m_state = 0;
    std::unique_ptr<TBuildingTextureContainer> m_defaultBuildingTextures;
    std::string m_filename;

    void setDefaults();

private:
    void loadCreate(const TXMLTag& Acreate);
    void saveCreate(TXMLTag& Acreate) const;
    void loadTransform(const TXMLTag& Atransform);
    void saveTransform(TXMLTag& Atransform);
    // The reason a parsed document cannot be read as a project; empty when it can.
    std::string checkDocument(const std::string& Afilename, const class TXMLFile& Afxml) const;
};

// Why a parsed XML file of the program cannot be read (missing, empty, damaged, or cut
// short, which counts as damaged since what is missing cannot be told); empty when it can.
std::string documentProblem(const std::string& Afilename, const class TXMLFile& Afxml);

// The transformation a new source of Aproject starts from: a copy of the project's default
// one; without a project, the plain defaults (coordinates go to WGS84 9/0).
std::unique_ptr<TvxPMTransform> newSourceTransform(TvxPMProjectInterface* Aproject);

// The process's project between setup and done; null outside.
extern TvxPMProjectInterface* vxPMProject;

} // namespace vx
