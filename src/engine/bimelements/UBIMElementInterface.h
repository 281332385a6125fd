#pragma once

// Common ground of project objects, scene nodes and 3-D objects that are mirrored as BIM
// objects: finding, making, filling and releasing that object in the open storages, and
// reading quantities back. Subclasses override what they know; the defaults suit an
// element without any BIM knowledge.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassRegistry.h"
#include "engine/bim/UMorvexBIM.h"
#include "platform/Guid.h"

namespace vx {

class TDBSortInt;
class TDBObject;

// Maps an automatic quantity (3 to 5) to the property number that answers it.
using TBIMReplaceAutoBIMProperty = std::function<int32_t(int32_t Aproperty)>;

class TBIMElementInterface : public TObject {
    VX_CLASS(TBIMElementInterface)
public:
    // The default storage of the open BIM database manager.
    virtual TBIMStorageManager* getBIMStorage();
    // Base family and attributes, class, ids and the application object, always in the same
    // order.
    virtual void writeBIMBase(TBIMObject& AbimObject);
    virtual std::string getCaption() const;
    virtual void resetContext();
    virtual bool trySetContext(const std::string& Acontext);
    virtual TObject* getContext();
    virtual TGUID getId();
    virtual bool isFolder();
    virtual bool canSetName();
    virtual void setName(const std::string& Aname);
    virtual std::string getName();
    virtual bool canSetInfo();
    virtual void setInfo(const std::string& Ainfo);
    virtual std::string getInfo();
    virtual std::string getNamePathInTree();
    virtual void getMaterialsTo(TDBSortInt& mids, bool Avisibleonly);
    virtual std::unique_ptr<TDBObject> getSubSubjects(bool Arecursive);
    virtual std::string getBIMType(bool Aforce);
    virtual bool hasBIMObject(bool Aforce);
    virtual std::unique_ptr<TBIMObject> getBIMObject(bool Aforce);
    virtual void addToBIMObjects(std::vector<std::unique_ptr<TBIMObject>>& bimObjects);
    virtual void freeBIMObject(std::unique_ptr<TBIMObject>& bimObject, bool Aforce);
    virtual bool canChangeBIMObject(bool Aforce);
    virtual std::unique_ptr<TBIMObject> createBIMObject(bool Aforce);
    // Automatic length, area and volume are the plain ones unless an element knows better.
    virtual int32_t replaceAutoBIMProperty(int32_t Aproperty);
    virtual bool getBIMProperty(int32_t Aproperty, double& value);
    virtual bool getBIMProperty(int32_t Aproperty, std::string& value);
    virtual bool getBIMPropertySub(int32_t Aproperty, double& value);

    // The folder of getNamePathInTree, with its separator.
    std::string getPath();
    // The GUID of the element's BIM object; the null GUID without one.
    TGUID getBIMId(bool Aforce);
    // A new (or found) object with the base written, when the element may change it.
    std::unique_ptr<TBIMObject> tryGenerateBIMObject(bool Aforce);
    std::unique_ptr<TBIMObject> tryGetOrCreateBIMObject(bool Aforce);
    bool getBIMProperty(int32_t Aproperty, const TBIMReplaceAutoBIMProperty& Areplacer, double& value);
    // The geometry-check count, rounded to the nearest integer (halves to even).
    int32_t getGeometryCheckResults();
    // The sum of the three attributes of the element's BIM object; false, value untouched,
    // without an object.
    bool tryGetValueFromBIMObject(TBIM_ATTRIBUTE Aattribute, TBIM_ATTRIBUTE AattributePos,
                                  TBIM_ATTRIBUTE AattributeNeg, double& value);
};

} // namespace vx
