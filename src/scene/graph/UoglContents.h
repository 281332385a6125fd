#pragma once

// The owning list of the contents of one scene node (or of one group content): cached
// bounds over its contents, reading and writing them by stored class name, and the
// operations a node applies to all its contents at once.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/UBBox.h"
#include "core/UDBObject.h"
#include "core/UUtilsMatrix.h"
#include "scene/graph/UoglContentInterface.h"

namespace vx {

class TDBSortGuid;
class TDBSortObjectBase;
class TIntervals2dInterface;
class ToglContentMulti;
class ToglContentMultiAnimated;
class ToglObjectGroupEntities;
class ToglObjectGroupConnectorInterface;

class ToglContents : public TDBObject {
    VX_CLASS(ToglContents)
public:
    // The list owns its contents: every content it holds is freed with it.
    explicit ToglContents(int32_t Aautoinc = 64);
    ~ToglContents() override;

    // A new empty content of the kind stored under Aclasstype; null for an unregistered name.
    static std::unique_ptr<ToglContentInterface> createContent(std::string_view Aclasstype);
    // Whether a list writes Acontent to streams and XML.
    static bool canWriteContent(const ToglContentInterface* Acontent);
    // A copy of Acontent; with a matrix, the copy is placed by it as well (see the source).
    static std::unique_ptr<ToglContentInterface> clone(ToglObjects* Aobjects, ToglContentInterface* Acontent,
                                                       bool AcopyId, int32_t Amode, const TMatrix* Amatrix);
    // Reads a class name and the record of that kind; null for an unknown name.
    static std::unique_ptr<ToglContentInterface>
    loadContentFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream, TVireoContainer* Acontainer);
    static void saveContentToStream(ToglContentInterface* Acontent, ToglObjects* Aobjects,
                                    TDataStreamInterface& Astream, TVireoContainer* Acontainer);
    // The object a content shows: the shared one it refers to or the one it owns; null for
    // other kinds.
    static ToglObject* getContentObject(ToglContentInterface* Acontent);
    // The form of an object-referencing content that shows Aobject instead: an own-object
    // content for an ident or single, a segment ident (Aobject going to Aobjects) for a
    // segment ident; null, leaving Aobject with the caller, for other kinds.
    static std::unique_ptr<ToglContentInterface> tryCreateObjectSingle(ToglObjects* Aobjects,
                                                                       ToglContentInterface* Acontent,
                                                                       std::unique_ptr<ToglObject>& Aobject,
                                                                       bool AcopyId, int32_t Amode);
    // Shows an object-referencing content's object in Acolor through a variant of the
    // registry, or recolours an own-object content's object itself; other kinds stay.
    static void tryCreateColorContent(ToglObjects* Aobjects, const ToglColor& Acolor,
                                      ToglContentInterface* content);
    // Appends to `contents` the station segments in Acontent (a content, a group or any
    // object list) that the intervals cover completely, or, with Anot, those they do not.
    static void filter(TObject* Acontent, const TIntervals2dInterface& Aranges, bool Anot,
                       TDBObject& contents);

    void reset() override;
    void clear() override;
    bool hasData() const;

    // Appends clones of Asource's contents.
    void assign(ToglObjects* Aobjects, const ToglContents& Asource, bool AcopyId, int32_t Amode);
    // Takes Acontent over, whether or not it has data.
    void addContent(std::unique_ptr<ToglContentInterface> Acontent);
    // Takes Acontent over when it has data; otherwise frees it and leaves null behind. The
    // added content, or null.
    ToglContentInterface* addContentCheck(std::unique_ptr<ToglContentInterface>& content);
    void deleteContent(ToglContentInterface* Acontent);
    void setContent(int32_t Aind, std::unique_ptr<ToglContentInterface> Acontent, bool Afree);
    int32_t getContentCount() const { return maxind(); }
    ToglContentInterface* getContent(int32_t Aind) const {
        return static_cast<ToglContentInterface*>(getObject(Aind));
    }
    bool isObject() const { return maxind() == 1; }
    bool hasAPTranslateContent() const { return m_hasAPTranslateContent; }
    bool invalidBound() const { return m_invalidBound; }
    void getContents(int32_t Atag, TDBObjectBase& contents) const;
    ToglObject* getContentObject(int32_t Aind) const { return getContentObject(getContent(Aind)); }

    // New contents of shared objects (Arefobj) or of objects the content takes over.
    ToglContentInterface* addStaticIdent(ToglObject* Arefobj);
    ToglContentInterface* addStaticObject(std::unique_ptr<ToglObject> Aobject);
    ToglContentInterface* addStaticObjectSingle(std::unique_ptr<ToglObject> Aobject, const TMatrix& Amatrix);
    ToglContentInterface* addStaticSingle(ToglObject* Arefobj, const TMatrix& Amatrix);
    // A new text label at the position.
    ToglContentInterface* addText(const TFloat3d& Aposition, const std::string& Atext);

    ToglContentInterface* defineAndAddContent(std::unique_ptr<ToglContentInterface> Acontent,
                                              const TGUID& Ascope, int32_t Atag, int32_t Alayer);
    ToglContentInterface* defineAndAddIdentContent(ToglObject* Aobject, const TGUID& Ascope, int32_t Atag,
                                                   int32_t Alayer);
    ToglContentInterface* defineAndAddSingleContent(ToglObject* Arefobj, const TMatrix& Amatrix,
                                                    const TGUID& Ascope, int32_t Atag, int32_t Alayer);

    void addContents(ToglObjects* Aobjects, const ToglContents& Acontents, bool AcopyId, int32_t Amode);
    void addContents(const TMatrix* Amatrix, ToglObjects* Aobjects, const ToglContents& Acontents,
                     bool AcopyId, int32_t Amode);
    void addContents(const TGUID& Ascope, ToglObjects* Aobjects, const ToglContents& Acontents, bool AcopyId,
                     int32_t Amode);
    void copyFrom(ToglObjects* Aobjects, const ToglContents& Acontents, bool AcopyId, int32_t Amode,
                  const TMatrix* Amatrix);
    ToglContentInterface* copyFrom(ToglObjects* Aobjects, ToglContentInterface* Acontent, bool AcopyId,
                                   int32_t Amode, const TMatrix* Amatrix);

    ToglContentInterface* search(const TGUID& Aid) const;
    ToglContentInterface* searchScope(const TGUID& Ascope) const;
    ToglContentInterface* getRefObjContent(ToglObject* Arefobj) const;
    ToglContentInterface* getBIMContent(const std::string& Aattribute, const std::string& Avalue) const;
    bool containsContent(ToglContentInterface* Acontent) const;
    // The first generated object (by its metadata's source name) among the contents' objects.
    ToglObject* searchGeneratedObject(const std::string& Asource) const;
    ToglObject* searchGeneratedObject(const TGUID& Ascope, const std::string& Asource) const;

    void setInvalidBound() { m_invalidBound = true; }
    // Recomputes stale bounds; true when it did.
    bool validateBound();
    // Counts the changes of the bounds. Whoever validates them first (the draw walk, an
    // importer) takes the stale mark along, so a node that holds these contents compares the
    // count instead to learn that its own bounds must follow.
    uint64_t boundRevision() const { return m_boundRevision; }
    TBBox3d* getBoundBox() { return &m_boundbox; }
    TBoundingSphere* getBoundSphere() { return &m_boundsphere; }
    void checkBounding();

    void setLayer(int32_t Alayer);
    void render(int32_t Alayer);
    void render(int32_t Alayer, ToglMaterial* Amaterial);
    void addToEngine(ToglEngineCullingInterface& Aculling);
    void copyToObject(ToglObject* Aobject, const TBBox3d* Aboundbox);
    void addToVertices(std::vector<TFloat3d>& vertices);
    void project(TProjectorInterface* Aprojector);
    void colorInValidGeometry(ToglObjects* Aobjects);
    void setRecolor(ToglObjects* Aobjects, const ToglColor& Acolor);
    void setTransparency(ToglObjects* Aobjects, double Aalpha);
    void resetMaterialInjection(ToglObjects* Aobjects);
    void setReId();
    void addToOutlines(TDBOutlines& outlines, TDBOutlineClass AoutlineClass);
    void addToLines(TDBOutlines& lines, TDBOutlineClass AoutlineClass);
    void getRefObjsTo(TDBSortInt& oids);
    void getRefObjsTo(TDBSortInt& oids, const ToglContentInterfaceValidatorFunc& Avalidator);
    void getMaterialsTo(TDBSortInt& mids);
    virtual void getContentsRefObjsTo(TDBSortObjectBase& contents);
    virtual void getContentsRefObjsTo(TDBSortObjectBase& contents,
                                      const ToglContentInterfaceValidatorFunc& Avalidator);
    void getRefObjsMaterialsTo(const ToglObjects& Aobjects, TDBSortInt& mids);
    // How often the contents show Arefobj (instances counted).
    int32_t getRefObjCount(ToglObject* Arefobj, bool AcountMultisAs1);
    // Every shared object the contents show is taken from AtoObjects instead.
    void setRefObjsSource(ToglObjects* AfromObjects, ToglObjects* AtoObjects);
    // The shown shared objects optimise their meshes.
    void optimize();
    void getBIMIdsTo(TDBSortGuid& bimIds);
    void addToBIMObjects(std::vector<std::unique_ptr<TBIMObject>>& bimObjects);
    // True when a content moved (the bounds are then stale).
    bool updateAnimation(uint32_t Adtime);

    // Places every content by Amatrix in front of its own placement.
    void multiply(const TMatrix& Amatrix);
    void cull(ToglEngineCullingInterface& Aculling);
    void cullLayered(ToglEngineCullingInterface& Aculling);
    void cullLayered(ToglEngineCullingInterface& Aculling, const ToglAllowContentFunc& AcheckVisible);
    void cullLayered(ToglEngineCullingInterface& Aculling, int32_t Avisuals);
    int32_t getGeometryCheckResults();
    bool getBIMProperty(int32_t Aproperty, double& value, bool Asubs);
    // The measures a list answers as the sum over its contents.
    static bool isSummedBIMProperty(int32_t Aproperty);
    // The property weighted by how much of each content's station range lies in Adefb.
    bool getBIMPropertySum(const TFloat2d& Adefb, int32_t Aproperty, double& value);
    void getDefinitionXY(TIntervals2dInterface& Ax, TIntervals2dInterface& Ay);
    int32_t getCount(int32_t Ainfo, bool Aexpand);

    void loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream, TVireoContainer* Acontainer);
    void writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream, TVireoContainer* Acontainer);
    void loadFromXML(ToglObjects* Aobjects, TXMLTag& Axmltag);
    void writeToXML(ToglObjects* Aobjects, TXMLTag& Axmltag);
    // Every content a list writes adds itself to structure Aparent, unless AcheckBounding
    // refuses the list's box.
    void writeToFile(ToglExportStructure& Astructure, int64_t Aparent,
                     const ToglContentInterfaceCheckBoundingFunc& AcheckBounding,
                     const ToglContentInterfaceValidatorFunc& AcheckContent);
    // Every content the stream would hold writes itself to Adxf.
    void writeToDXF(TDXFFile& Adxf, const TStyleBorderParams& Aborder, const TStyleFillParams& Afill);

    // Instanced contents. The search compares objects by registry id, so a multi found
    // for one object serves every equal object of the registry.
    ToglContentMulti* searchStaticMulti(ToglObject* Arefobj) const;
    ToglContentMulti* searchStaticMulti(int32_t Atag, ToglObject* Arefobj) const;
    ToglContentMulti* searchStaticMulti(const TGUID& Ascope, int32_t Atag, ToglObject* Arefobj) const;
    ToglContentMultiAnimated* searchAnimatedMulti(ToglObject* Arefobj) const;
    // The list's multi content for Arefobj, made (and added unchecked) when there is none;
    // with a matrix, that matrix is appended to it as a visible instance.
    ToglContentMulti* addSearchStaticMulti(ToglObject* Arefobj);
    ToglContentMulti* addSearchStaticMulti(ToglObject* Arefobj, const TMatrix& Amatrix);
    ToglContentMulti* defineAndAddMultiContent(ToglObject* Arefobj, const TGUID& Ascope, int32_t Atag,
                                               int32_t Alayer);
    ToglContentMulti* getMultiContent(ToglObject* Arefobj, const TGUID& Ascope, int32_t Atag, int32_t Alayer);

    // Object groups (UoglObjectGroup.h): one content per visible component of the group and
    // of the groups it references through Agroups (none when null), placed by Amatrix;
    // with Asingles one single content per component, else instances of one multi content
    // per shared object. The XML form reads the document through its own connector.
    void loadFromGroup(ToglObjects* Aobjects, const ToglObjectGroupEntities& Aentities,
                       const TMatrix& Amatrix, ToglObjectGroupConnectorInterface* Agroups, bool Asingles);
    void loadFromGroup(ToglObjects* Aobjects, TXMLTag& Axmltag, const TMatrix& Amatrix, bool Asingles);

private:
    // The byte copy of the plain array makes no sense for a list of contents.
    using TDBAbstract::loadFromStream;
    using TDBAbstract::writeToStream;

    void resetBounds();
    // Culls every content Afilter accepts (all without one) once the list's sphere is seen;
    // AP-translate contents go over at the eye point, lowered by Adz, and never in plan views.
    void cullContents(ToglEngineCullingInterface& Aculling, double Adz, bool Alayered,
                      const ToglAllowContentFunc* Afilter);

    bool m_invalidBound = false;
    uint64_t m_boundRevision = 0;
    TBoundingSphere m_boundsphere;
    TBBox3d m_boundbox;
    bool m_hasAPTranslateContent = false;
};

} // namespace vx
