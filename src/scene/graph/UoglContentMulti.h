#pragma once

// Contents that place one shared object many times: a forest's trees, a rail's posts.
// Each instance is a matrix with a visibility flag; the plain and the station-range kind
// share the instance record and its logic.

#include <cstdint>
#include <memory>

#include "core/UBBox.h"
#include "core/UUtilsMatrix.h"
#include "platform/Guid.h"
#include "scene/graph/UoglContentRefObjInterface.h"

namespace vx {

class ToglInstanzStatic;

// The instances of a multi content and the bounds over all of them, hidden ones too.
struct ToglContentMultiData {
    // An empty list; bounds at the origin and valid.
    ToglContentMultiData();
    ~ToglContentMultiData();
    ToglContentMultiData(const ToglContentMultiData&) = delete;
    ToglContentMultiData& operator=(const ToglContentMultiData&) = delete;

    // Mode 2 appends Asource's visible instances, 3 all of them visible, 4 all of them
    // hidden; any other mode replaces the list by a copy. The bounds are left as they are.
    void assign(const ToglContentMultiData& Asource, int32_t Amode);
    // Appends a visible instance and marks the bounds stale; its 1-based index.
    int32_t addInstance(const TMatrix& Amatrix);
    // The box over the eight placed corners of the object's box at every instance.
    void calcBound(const ToglObject* ArefObj);
    // The bounds, recomputed first when an instance was added since.
    TBBox3d* getBoundBox(const ToglObject* ArefObj);
    TBoundingSphere* getBoundSphere(const ToglObject* ArefObj);

    void loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream);
    void writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream) const;
    void loadFromXML(ToglObjects* Aobjects, const TXMLTag& Axmltag);
    // Only an object that may be exported has its instances written.
    void writeToXML(const TGUID& Aid, const ToglObject* ArefObj, ToglObjects* Aobjects,
                    TXMLTag& Axmltag) const;
    // One record of ArefObj under the IFC id Aid in structure Aparent, with every visible
    // instance whose placed box AcheckBounding accepts; the record stays when none does.
    void writeToFile(const TGUID& Aid, ToglObject* ArefObj, ToglExportStructure& Astructure, int64_t Aparent,
                     const ToglContentInterfaceCheckBoundingFunc& AcheckBounding) const;
    // A mesh per visible instance, only of an object that may be exported.
    void writeToDXF(const ToglObject* ArefObj, TDXFFile& Adxf) const;

    std::unique_ptr<ToglInstanzStatic> m_instances;
    TBoundingSphere m_boundsphere;
    TBBox3d m_boundbox;
    bool m_invalidBound = false;
};

using PoglContentMultiData = ToglContentMultiData*;

// What both multi kinds do with their instances, on the referencing base of each.
template <class Base>
class ToglContentMultiOf : public Base {
public:
    explicit ToglContentMultiOf(ToglObject* Arefobj = nullptr) : Base(Arefobj) {}

    PoglContentMultiData data() { return &m_data; }
    int32_t addInstance(const TMatrix& Amatrix) { return m_data.addInstance(Amatrix); }
    // One new plain object holding the shared object at every visible instance; owned by
    // the caller.
    std::unique_ptr<ToglObject> expand() const;

    // Coverage, area and volume summed over the instances; the count is the instances'.
    bool getBIMProperty(int32_t Aproperty, double& value) override;
    using Base::getBIMProperty;
    TBBox3d* getBoundBox() override { return m_data.getBoundBox(this->m_refobj); }
    TBoundingSphere* getBoundSphere() override { return m_data.getBoundSphere(this->m_refobj); }
    // Every instance, hidden ones too.
    void render(int32_t Alayer) override;
    void render(int32_t Alayer, ToglMaterial* Amaterial) override;
    // Asource's instances after the referencing values, taken as ToglContentMultiData::assign says.
    void assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId, int32_t Amode) override;
    void calcBound() override { m_data.calcBound(this->m_refobj); }
    bool hasData() override;
    using Base::addToOutlines;
    void addToOutlines(TDBOutlines& outlines, TDBOutlineClass AoutlineClass) override;
    using Base::addToLines;
    void addToLines(TDBOutlines& lines, TDBOutlineClass AoutlineClass) override;
    int32_t getCount(int32_t Acount, bool Aexpand) override;
    void project(TProjectorInterface* Aprojector) override;
    void copyToObject(ToglObject* Aobject, const TBBox3d* Aboundbox) override;
    void loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                        TVireoContainer* Acontainer) override;
    void loadFromXML(ToglObjects* Aobjects, TXMLTag& Axmltag) override;
    void writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                       TVireoContainer* Acontainer) override;
    void writeToXML(ToglObjects* Aobjects, TXMLTag& Axmltag) override;
    void writeToFile(ToglExportStructure& Astructure, int64_t Aparent,
                     const ToglContentInterfaceCheckBoundingFunc& AcheckBounding,
                     const ToglContentInterfaceValidatorFunc& AcheckContent) override;
    void writeToDXF(TDXFFile& Adxf, const TStyleBorderParams& Aborder,
                    const TStyleFillParams& Afill) override;
    void addToEngine(ToglEngineCullingInterface& Aculling) override;
    void getRefObjCount(ToglObject* Arefobj, bool AcountMultisAs1, int32_t& count) override;

protected:
    ToglContentMultiData m_data;

private:
    using TAddPlaced = void (ToglObject::*)(const TMatrix&, TDBOutlines&, TDBOutlineClass) const;
    // The object's outlines or lines at every instance.
    void addPlaced(TDBOutlines& outlines, TDBOutlineClass AoutlineClass, TAddPlaced Aadd) const;
};

class ToglContentMulti : public ToglContentMultiOf<ToglContentRefObjInterface> {
    VX_CLASS(ToglContentMulti)
public:
    using ToglContentMultiOf::ToglContentMultiOf;
    std::unique_ptr<ToglContentInterface> clone(ToglObjects* Aobjects, int32_t Amode, bool AcopyId) override;
};

// The station range names the content; the instances place it.
class ToglContentSegmentMulti : public ToglContentMultiOf<ToglContentRefObjSegmentInterface> {
    VX_CLASS(ToglContentSegmentMulti)
public:
    using ToglContentMultiOf::ToglContentMultiOf;
    std::unique_ptr<ToglContentInterface> clone(ToglObjects* Aobjects, int32_t Amode, bool AcopyId) override;
};

// The instance record of either multi kind; null for other contents.
PoglContentMultiData getContentMultiData(ToglContentInterface* Acontent);

} // namespace vx
