/*
 * Gives program elements their default link to BIM objects: an element's id is looked up in the
 * open storages, or an object is created in the default storage and filled with the element's
 * basic data. Reading goes through getBIMObject, writing through tryGenerateBIMObject, which
 * creates the object and then calls writeBIMBase. The database manager is fetched anew on each use
 * and may be absent, in which case look-ups find nothing and creation gives null. Most other
 * methods return neutral answers for elements that have nothing to add.
 */
#include "engine/bimelements/UBIMElementInterface.h"

#include <cmath>

#include "core/UDBObject.h"
#include "core/UDBSort.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "core/UVersion.h"
#include "engine/bimelements/UBIMDatabaseManager.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "engine/bimelements/UProjectInterface.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TBIMElementInterface, TObject)

namespace {

// Together with the program's build id, this names the application object that written elements
// refer to.
constexpr const char* APPLICATION_OBJECT_NAME = "vireo";

} // namespace

// The pointer stays owned by the manager. It is null without a manager and also while no default
// storage is set, so callers must check it.
TBIMStorageManager* TBIMElementInterface::getBIMStorage() {
    TBIMDatabaseManager* manager = TBIMDatabaseManager::get();
    return manager ? manager->getDefaultStorage() : nullptr;
}

// Stores two different ids: BIMID is the object's own id in the storage, FOID is the element's id,
// by which getBIMObject finds it again.
void TBIMElementInterface::writeBIMBase(TBIMObject& AbimObject) {
    auto storage = AbimObject.GetStorage();
    bimAddBaseFamily(AbimObject);
    bimSetBaseAttributes(AbimObject, getName(), getInfo());
    AbimObject.SetOrRemoveIfDefault_UString(TBIM_ATTRIBUTE_BASE_CLASSIFYER, className());
    AbimObject.SetOrRemoveIfDefault_UString(TBIM_ATTRIBUTE_BASE_BIMID, guidToStr(AbimObject.GetID()));
    AbimObject.SetOrRemoveIfDefault_UString(TBIM_ATTRIBUTE_BASE_FOID, guidToStr(getId()));
    // Stays null when the object has no storage; the reference below is then set from a null
    // pointer. Otherwise it is fetched or created by name and build, so elements written by one
    // build into one storage share it.
    std::unique_ptr<TBIMObject> application;
    if (storage)
        application =
            storage->TryGetOrCreateBIMObject_ApplicationSpecific(APPLICATION_OBJECT_NAME, programBuildId());
    AbimObject.AddFamily(TBIM_FAMILY_APPLICATION);
    AbimObject.SetOrRemoveIfDefault_Reference(TBIM_ATTRIBUTE_APPLICATION_APPLICATIONSPECIFIC,
                                              application.get());
}

std::string TBIMElementInterface::getCaption() const {
    return "?";
}

void TBIMElementInterface::resetContext() {}

bool TBIMElementInterface::trySetContext(const std::string&) {
    return false;
}

// An element without a separate context is its own; the caller gets no ownership.
TObject* TBIMElementInterface::getContext() {
    return this;
}

// The look-ups and createBIMObject use this id as the key, so elements that keep the null id
// cannot be told apart in a storage.
TGUID TBIMElementInterface::getId() {
    return GUID_NULL;
}

bool TBIMElementInterface::isFolder() {
    return false;
}

bool TBIMElementInterface::canSetName() {
    return false;
}

// Ignores the name, in keeping with canSetName answering false.
void TBIMElementInterface::setName(const std::string&) {}

std::string TBIMElementInterface::getName() {
    return "?";
}

bool TBIMElementInterface::canSetInfo() {
    return false;
}

void TBIMElementInterface::setInfo(const std::string&) {}

std::string TBIMElementInterface::getInfo() {
    return {};
}

std::string TBIMElementInterface::getNamePathInTree() {
    // No element of the program stands in a tree of named objects: there is no path.
    return {};
}

void TBIMElementInterface::getMaterialsTo(TDBSortInt&, bool) {}

std::unique_ptr<TDBObject> TBIMElementInterface::getSubSubjects(bool) {
    return nullptr;
}

std::string TBIMElementInterface::getBIMType(bool) {
    return className();
}

// Searches every open storage, not just the default one in which new objects are made.
bool TBIMElementInterface::hasBIMObject(bool) {
    TBIMDatabaseManager* manager = TBIMDatabaseManager::get();
    return manager && manager->hasBIMObject(getId());
}

// The caller owns the returned wrapper; null means no manager or no object with this id.
std::unique_ptr<TBIMObject> TBIMElementInterface::getBIMObject(bool) {
    TBIMDatabaseManager* manager = TBIMDatabaseManager::get();
    return manager ? manager->TryGetBIMObject(getId()) : nullptr;
}

// Appends one object at most, and never a null entry.
void TBIMElementInterface::addToBIMObjects(std::vector<std::unique_ptr<TBIMObject>>& bimObjects) {
    if (auto object = getBIMObject(false))
        bimObjects.push_back(std::move(object));
}

void TBIMElementInterface::freeBIMObject(std::unique_ptr<TBIMObject>& bimObject, bool) {
    bimObject.reset();
}

bool TBIMElementInterface::canChangeBIMObject(bool) {
    return true;
}

// An object already present in any open storage is returned with its content kept; only a missing
// one is made in the default storage.
std::unique_ptr<TBIMObject> TBIMElementInterface::createBIMObject(bool) {
    TBIMStorageManager* storage = getBIMStorage();
    TBIMDatabaseManager* manager = TBIMDatabaseManager::get();
    if (!storage || !manager)
        return nullptr;
    return manager->TryGetOrCreateBIMObject(getId(), storage, false);
}

// Maps the automatic quantities to the plain ones and passes other numbers through, so a second
// call changes nothing.
int32_t TBIMElementInterface::replaceAutoBIMProperty(int32_t Aproperty) {
    switch (Aproperty) {
    case BIM_PROPERTY_LENGTH_AUTO:
        return BIM_PROPERTY_LENGTH;
    case BIM_PROPERTY_AREA_AUTO:
        return BIM_PROPERTY_AREA;
    case BIM_PROPERTY_VOLUME_AUTO:
        return BIM_PROPERTY_VOLUME;
    default:
        return Aproperty;
    }
}

// The result tells whether the property is one answered here, not whether a number was read.
// Automatic properties are replaced and asked again; the plain length, area and volume have no
// case in this body.
bool TBIMElementInterface::getBIMProperty(int32_t Aproperty, double& value) {
    bool found = false;
    switch (Aproperty) {
    case BIM_PROPERTY_LENGTH_AUTO:
    case BIM_PROPERTY_AREA_AUTO:
    case BIM_PROPERTY_VOLUME_AUTO:
        return getBIMProperty(replaceAutoBIMProperty(Aproperty), value);
    case BIM_PROPERTY_LENGTH_DB:
        found = tryGetValueFromBIMObject(TBIM_ATTRIBUTE_MEASUREMENT_LENGTHVALUE1,
                                         TBIM_ATTRIBUTE_MEASUREMENT_LENGTHVALUEPOS1,
                                         TBIM_ATTRIBUTE_MEASUREMENT_LENGTHVALUENEG1, value);
        break;
    case BIM_PROPERTY_AREA_DB:
        found = tryGetValueFromBIMObject(TBIM_ATTRIBUTE_MEASUREMENT_AREAVALUE1,
                                         TBIM_ATTRIBUTE_MEASUREMENT_AREAVALUEPOS1,
                                         TBIM_ATTRIBUTE_MEASUREMENT_AREAVALUENEG1, value);
        break;
    case BIM_PROPERTY_VOLUME_DB:
        found = tryGetValueFromBIMObject(TBIM_ATTRIBUTE_MEASUREMENT_VOLUMEVALUE1,
                                         TBIM_ATTRIBUTE_MEASUREMENT_VOLUMEVALUEPOS1,
                                         TBIM_ATTRIBUTE_MEASUREMENT_VOLUMEVALUENEG1, value);
        break;
    default:
        // Leaves before the warning below, which is meant for quantities looked up in the storage.
        return false;
    }
    // A quantity the storage does not hold is reported, and the caller keeps its value.
    if (!found)
        if (TProcessLogInterface* log = getBIMProcessLog())
            log->addWarning(
                resourceText(TEXT_MISSING_BIM_VALUE, {getName(), bimPropertyNameFromNumber(Aproperty)}));
    return true;
}

bool TBIMElementInterface::getBIMProperty(int32_t Aproperty, std::string& value) {
    switch (Aproperty) {
    case BIM_PROPERTY_ID:
        value = guidToStr(getId());
        return true;
    case BIM_PROPERTY_CLASSIFIER:
        value = className();
        return true;
    default:
        return false;
    }
}

bool TBIMElementInterface::getBIMPropertySub(int32_t, double&) {
    return false;
}

// Keeps everything up to and including the last separator of either kind: "site/road/lane" gives
// "site/road/". A path without a separator gives an empty text.
std::string TBIMElementInterface::getPath() {
    const std::string path = getNamePathInTree();
    const size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

TGUID TBIMElementInterface::getBIMId(bool Aforce) {
    auto object = getBIMObject(Aforce);
    // The id is copied before the object is given back through freeBIMObject, with the same flag
    // it was fetched with.
    const TGUID id = object ? object->GetID() : GUID_NULL;
    freeBIMObject(object, Aforce);
    return id;
}

// The base data is written even when createBIMObject returns an object that existed before, so its
// name, info and ids are refreshed.
std::unique_ptr<TBIMObject> TBIMElementInterface::tryGenerateBIMObject(bool Aforce) {
    if (!canChangeBIMObject(false))
        return nullptr;
    auto object = createBIMObject(Aforce);
    if (object)
        writeBIMBase(*object);
    return object;
}

// Aforce affects only the look-up; a missing object is generated without it. An object that is
// found is returned as stored, without writing the base data again.
std::unique_ptr<TBIMObject> TBIMElementInterface::tryGetOrCreateBIMObject(bool Aforce) {
    if (auto object = getBIMObject(Aforce))
        return object;
    return tryGenerateBIMObject(false);
}

bool TBIMElementInterface::getBIMProperty(int32_t Aproperty, const TBIMReplaceAutoBIMProperty& Areplacer,
                                          double& value) {
    // The range test relies on the automatic properties being numbered in a row, length first and
    // volume last. With an empty replacer the property goes on unchanged.
    const bool automatic = Aproperty >= BIM_PROPERTY_LENGTH_AUTO && Aproperty <= BIM_PROPERTY_VOLUME_AUTO;
    return getBIMProperty(automatic && Areplacer ? Areplacer(Aproperty) : Aproperty, value);
}

// 0 is returned both for a result of zero and when the element does not answer the property. With
// ties to even, 2.5 becomes 2 and 3.5 becomes 4.
int32_t TBIMElementInterface::getGeometryCheckResults() {
    double value = 0;
    if (!getBIMProperty(BIM_PROPERTY_GEOMETRYCHECKRESULTS, value))
        return 0;
    // nearbyint keeps the default rounding mode: ties go to the even neighbour.
    return static_cast<int32_t>(std::nearbyint(value));
}

// All three attributes are read from one fetched object, which is released on return. Without an
// object, value stays untouched.
bool TBIMElementInterface::tryGetValueFromBIMObject(TBIM_ATTRIBUTE Aattribute, TBIM_ATTRIBUTE AattributePos,
                                                    TBIM_ATTRIBUTE AattributeNeg, double& value) {
    auto object = getBIMObject(false);
    if (!object)
        return false;
    return bimSumFloat64Attributes(*object, Aattribute, AattributePos, AattributeNeg, value);
}

} // namespace vx
