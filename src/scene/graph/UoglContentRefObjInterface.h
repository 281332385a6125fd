#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "scene/graph/UoglContentInterface.h"

namespace vx {

// A content that shows a shared object of its node's registry. It holds exactly one use
// of the object it refers to, so the registry keeps the object while any content shows it.
class ToglContentRefObjInterface : public ToglContentInterface {
    VX_CLASS(ToglContentRefObjInterface)
public:
    explicit ToglContentRefObjInterface(ToglObject* Arefobj = nullptr);
    ~ToglContentRefObjInterface() override;
    ToglContentRefObjInterface(const ToglContentRefObjInterface&) = delete;
    ToglContentRefObjInterface& operator=(const ToglContentRefObjInterface&) = delete;

    ToglObject* refobj() const { return m_refobj; }
    // Moves the held use from the current object to Arefobj (either may be none). Every
    // change of the object goes through here.
    void setRefObj(ToglObject* Arefobj);
    // Refers to the object of AtoObjects that equals the current one by metadata, or to a
    // copy registered there when it has none.
    void setRefObjSource(ToglObjects* AfromObjects, ToglObjects* AtoObjects);

    void getMaterialsTo(TDBSortInt& mids, bool Avisibleonly) override;
    bool getBIMProperty(int32_t Aproperty, double& value) override;
    bool getBIMProperty(int32_t Aproperty, std::string& value) override;
    using ToglContentInterface::getBIMProperty;
    // Mode 1 refers to the object's exportable variant instead of the object itself.
    void assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId, int32_t Amode) override;
    void checkBounding() override;
    bool hasData() override;
    void getRefObjsTo(TDBSortInt& oids) override;
    ToglContentInterface* getRefObjContent(ToglObject* Arefobj) override;
    ToglContentInterface* getBIMContent(const std::string& Aattribute, const std::string& Avalue) override;
    using ToglContentInterface::addToOutlines;
    void addToOutlines(TDBOutlines& outlines, TDBOutlineClass AoutlineClass) override;
    using ToglContentInterface::addToLines;
    void addToLines(TDBOutlines& lines, TDBOutlineClass AoutlineClass) override;
    std::string tryGetCaption(int32_t Alevel) override;
    int32_t getCount(int32_t Acount, bool Aexpand) override;
    // The object checked as a solid: bit 0 closed, bit 1 cutting itself, bit 2 turned
    // inside out; 0 for an object without triangles.
    int32_t getGeometryCheckResults() override;
    // Refers to a variant of the object marked by its check: red when it is not closed,
    // orange when it cuts itself, light blue when turned inside out, else half see-through
    // light green.
    void colorInValidGeometry(ToglObjects* Aobjects) override;
    void setRecolor(ToglObjects* Aobjects, const ToglColor& Acolor) override;
    void setTransparency(ToglObjects* Aobjects, double Aalpha) override;
    void resetMaterialInjection(ToglObjects* Aobjects) override;
    void loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                        TVireoContainer* Acontainer) override;
    void loadFromXML(ToglObjects* Aobjects, TXMLTag& Axmltag) override;
    void writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                       TVireoContainer* Acontainer) override;
    void writeToXML(ToglObjects* Aobjects, TXMLTag& Axmltag) override;
    // Adds 1 when the object is Arefobj by registry id; kinds with instances add their count.
    virtual void getRefObjCount(ToglObject* Arefobj, bool AcountMultisAs1, int32_t& count);

protected:
    ToglObject* m_refobj = nullptr;
};

// A referencing content that covers a range of stations along an alignment. The range
// names the content and answers its length; it does not move or cut the object.
class ToglContentRefObjSegmentInterface : public ToglContentRefObjInterface {
    VX_CLASS(ToglContentRefObjSegmentInterface)
public:
    explicit ToglContentRefObjSegmentInterface(ToglObject* Arefobj = nullptr)
        : ToglContentRefObjInterface(Arefobj) {}

    double stationStart() const { return m_stationStart; }
    double stationEnd() const { return m_stationEnd; }
    void setStations(double Astart, double Aend) {
        m_stationStart = Astart;
        m_stationEnd = Aend;
    }

    bool getBIMProperty(int32_t Aproperty, double& value) override;
    using ToglContentRefObjInterface::getBIMProperty;
    void assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId, int32_t Amode) override;
    std::string tryGetCaption(int32_t Alevel) override;
    void loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                        TVireoContainer* Acontainer) override;
    void loadFromXML(ToglObjects* Aobjects, TXMLTag& Axmltag) override;
    void writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                       TVireoContainer* Acontainer) override;
    void writeToXML(ToglObjects* Aobjects, TXMLTag& Axmltag) override;

protected:
    double m_stationStart = 0;
    double m_stationEnd = 0;
};

} // namespace vx
