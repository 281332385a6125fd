#pragma once

// The common ground of everything a scene node shows: bounds, drawing, ids and flags, the
// operations through which content lists, nodes, engines and exporters treat every kind
// alike, and the table of stored class names through which kinds are read back.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/UBBox.h"
#include "core/UUtils.h"
#include "core/UUtils3d.h"
#include "engine/bimelements/UBIMElementInterface.h"
#include "geometry/UDBOutlineAbstract.h"
#include "platform/Guid.h"

namespace vx {

class TDataStreamInterface;
class TDXFFile;
class TDBOutlines;
class TDBSortInt;
class TProjectorInterface;
class TXMLTag;
struct TStyleBorderParams;
struct TStyleFillParams;
struct ToglColor;
class ToglMaterial;
class ToglObject;
class ToglObjects;
class ToglEngineCullingInterface;
class ToglContentInterface;
class ToglExportStructure;
class TVireoContainer;

// Filters with which callers pick the contents (or nodes) to cull, collect or export.
using ToglAllowContentFunc = std::function<bool(TObject* Acontent)>;
using ToglContentInterfaceValidatorFunc = std::function<bool(ToglContentInterface* Acontent)>;
using ToglContentInterfaceCheckBoundingFunc =
    std::function<bool(TBBox3d& Abounding, bool Ainstance, bool AallowCut)>;

// Anything that can be bounded and drawn.
class ToglContentBaseInterface : public TBIMElementInterface {
    VX_CLASS(ToglContentBaseInterface)
public:
    virtual TBBox3d* getBoundBox() = 0;
    virtual TBoundingSphere* getBoundSphere() = 0;
    virtual void render(int32_t Alayer) = 0;
    virtual void render(int32_t Alayer, ToglMaterial* Amaterial) = 0;
};

// One thing a scene node shows. Kinds override what they know; the defaults here suit a
// content without geometry of its own.
class ToglContentInterface : public ToglContentBaseInterface {
    VX_CLASS(ToglContentInterface)
public:
    // Content flag: drawn moved to the eye point of a perspective view.
    static constexpr int32_t FLAG_APTRANSLATE = 2;

    ToglContentInterface();

    // BIM element answers the content gives itself.
    TGUID getId() override { return m_id; }
    std::string getName() override { return tryGetCaption(0); }
    void getMaterialsTo(TDBSortInt& mids, bool Avisibleonly) override;
    std::string getBIMType(bool Aforce) override;
    using TBIMElementInterface::getBIMProperty;
    bool getBIMProperty(int32_t Aproperty, double& value) override;

    // Copies the base fields; the id only when AcopyId. The registry and mode are the kinds'.
    virtual void assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId, int32_t Amode);
    // A new content of the same kind, assigned from this one.
    virtual std::unique_ptr<ToglContentInterface> clone(ToglObjects* Aobjects, int32_t Amode,
                                                        bool AcopyId) = 0;
    virtual void setLayer(int32_t Alayer) { m_layer = Alayer; }
    virtual void calcBound() = 0;
    virtual void checkBounding() {}
    virtual bool hasData() = 0;
    // Advances an animation by Adtime milliseconds; true when something moved.
    virtual bool updateAnimation(uint32_t Adtime);
    virtual void getRefObjsTo(TDBSortInt& oids);
    virtual ToglContentInterface* getRefObjContent(ToglObject* Arefobj);
    virtual ToglContentInterface* getBIMContent(const std::string& Aattribute, const std::string& Avalue);
    virtual void addToOutlines(TDBOutlines& outlines, TDBOutlineClass AoutlineClass);
    virtual void addToLines(TDBOutlines& lines, TDBOutlineClass AoutlineClass);
    virtual std::string tryGetCaption(int32_t Alevel);
    virtual int32_t getCount(int32_t Acount, bool Aexpand);
    virtual bool contains(ToglContentInterface* Acontent) { return Acontent == this; }
    virtual void colorInValidGeometry(ToglObjects* Aobjects);
    // 1: checked, no fault (see addGeometryCheckResults).
    virtual int32_t getGeometryCheckResults();
    virtual void setRecolor(ToglObjects* Aobjects, const ToglColor& Acolor);
    virtual void setTransparency(ToglObjects* Aobjects, double Aalpha);
    virtual void resetMaterialInjection(ToglObjects* Aobjects);
    virtual void project(TProjectorInterface* Aprojector);
    virtual void copyToObject(ToglObject* Aobject, const TBBox3d* Aboundbox);
    virtual void addToVertices(std::vector<TFloat3d>& vertices);
    virtual void loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                TVireoContainer* Acontainer);
    virtual void loadFromXML(ToglObjects* Aobjects, TXMLTag& Axmltag);
    virtual void writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                               TVireoContainer* Acontainer);
    virtual void writeToXML(ToglObjects* Aobjects, TXMLTag& Axmltag);
    // Adds what the content shows to the content list of structure Aparent, unless
    // AcheckContent refuses the content or AcheckBounding its box (either may be empty).
    // A content without objects of its own adds nothing.
    virtual void writeToFile(ToglExportStructure& Astructure, int64_t Aparent,
                             const ToglContentInterfaceCheckBoundingFunc& AcheckBounding,
                             const ToglContentInterfaceValidatorFunc& AcheckContent);
    virtual void cull(ToglEngineCullingInterface& Aculling);
    virtual void cullLayered(ToglEngineCullingInterface& Aculling);
    virtual void cullLayered(ToglEngineCullingInterface& Aculling, int32_t Avisuals);
    virtual void addToEngine(ToglEngineCullingInterface& Aculling);
    // Writes the content's plan outlines: styled when both styles are defined, else
    // hatched in the layer colour. Kinds with a mesh write it in 3-D files.
    virtual void writeToDXF(TDXFFile& Adxf, const TStyleBorderParams& Aborder, const TStyleFillParams& Afill);
    // The outline rule of the above for any outline list.
    static void writeOutlinesToDXF(const TDBOutlines& Aoutlines, TDXFFile& Adxf,
                                   const TStyleBorderParams& Aborder, const TStyleFillParams& Afill);
    // The placement matrix of a kind that places its object by one; null for the others.
    // Lists move and combine placements through it.
    virtual TMatrix* getMatrix() { return nullptr; }

    // The id counts as persistent once given.
    void setId(const TGUID& Aid);
    void setReId() { setId(newGuid()); }
    bool persistentId() const { return m_persistentId; }
    int32_t getFlags() const { return m_flags; }
    void setFlags(int32_t Aflags) { m_flags = Aflags; }
    void setAPtranslate(bool Atoggle);
    bool isAPTranslate() const { return (m_flags & FLAG_APTRANSLATE) != 0; }
    int32_t layer() const { return m_layer; }
    const TGUID& scope() const { return m_scope; }
    void setScope(const TGUID& Ascope) { m_scope = Ascope; }
    int32_t tag() const { return m_tag; }
    void setTag(int32_t Atag) { m_tag = Atag; }
    // The content's 2-D outlines in a new owning list.
    std::unique_ptr<TDBOutlines> getOutlines();
    void addToOutlines(TDBOutlines& outlines);
    std::unique_ptr<TDBOutlines> getLines();
    void addToLines(TDBOutlines& lines);
    void addToEngineLayered(ToglEngineCullingInterface& Aculling);

    // Folds two check results: their faults together when both were checked, else 0.
    static int32_t addGeometryCheckResults(int32_t Aa, int32_t Ab);

protected:
    TGUID m_id;
    bool m_persistentId = false;
    int32_t m_flags = 0;
    int32_t m_layer = 0;
    TGUID m_scope = GUID_NULL;
    int32_t m_tag = 0;
};

// What the kinds' clone does: a new content of Asource's own kind, assigned from it.
template <class T>
std::unique_ptr<ToglContentInterface> cloneOf(T& Asource, ToglObjects* Aobjects, int32_t Amode,
                                              bool AcopyId) {
    auto copy = std::make_unique<T>();
    copy->assign(Aobjects, &Asource, AcopyId, Amode);
    return copy;
}

// The plan area covered by the outlines Aadd puts into a fresh list, overlaps counted once.
double getFusedOutlineArea(const std::function<void(TDBOutlines& outlines)>& Aadd);

// The version of a scene stream is the first byte of its header ('S' to 'f'); versions
// compare by that byte.
uint8_t getSceneStreamVersion(const TDataStreamInterface& Astream);

// Stored class names of content kinds. A kind registers its current name and any older
// names it is read under; only registered names create contents, compared exactly.
// Awritten false marks a kind that content lists never write.
void registerContentClass(std::string_view Aname, TObjectClass Aclass, bool Awritten = true);
// The class stored under Aname, or null.
TObjectClass findContentClass(std::string_view Aname);
// Whether contents of Aclass (registered under its own name) are written.
bool isContentClassWritten(TObjectClass Aclass);

namespace detail {
struct TContentClassRegistrar {
    TContentClassRegistrar(std::string_view Aname, TObjectClass Aclass, bool Awritten = true) {
        registerContentClass(Aname, Aclass, Awritten);
    }
};
} // namespace detail

} // namespace vx
