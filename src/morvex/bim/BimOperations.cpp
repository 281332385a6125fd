// What engine objects written into BIM storages answer: the storage's object that stands for
// the engine object (found by the engine object's instance GUID), made once with the base
// family and the object's name.

#include "morvex/Values.h"
#include "morvex/bim/MorvexBim.h"
#include "morvex/catalogue/energy_services.h"
#include "morvex/catalogue/ifc_tags.h"
#include "morvex/catalogue/object_model_services.h"
#include "morvex/catalogue/properties_services.h"
#include "morvex/energy/EnergyModel.h"
#include "morvex/ifc/IfcModel.h"

namespace vx::morvex {

namespace {

int64_t instanceHandle(const TMvxGenericObject& Aobject) {
    return mvx_Guid_Create(&Aobject.instanceGuid());
}

} // namespace

int64_t bimTryGetObject(int64_t Aself, int64_t Amanager) {
    auto self = genericOf(Aself);
    if (!self)
        return 0;
    const int64_t id = instanceHandle(*self);
    const int64_t object = mvx_BIMStorageManager_TryGetBIMObject(Amanager, id);
    mvx_Release(id);
    return object;
}

int64_t bimGetOrCreateObject(int64_t Aself, int64_t Amanager) {
    auto self = genericOf(Aself);
    if (!self)
        return 0;
    if (const int64_t found = bimTryGetObject(Aself, Amanager))
        return found;
    const int64_t id = instanceHandle(*self);
    const int64_t object = mvx_BIMStorageManager_CreateBIMObject(Amanager, id);
    mvx_Release(id);
    if (object != 0)
        bimWriteObject(Aself, object);
    return object;
}

void bimWriteObject(int64_t Aself, int64_t AbimObject) {
    auto self = genericOf(Aself);
    if (!self || mvx_ClassOf(AbimObject) != MVX_CLASS_TBIMObject)
        return;
    // IFC objects write their type, id and property sets as well.
    if (const int32_t tag = mvx_ClassOf(Aself); tag == MVX_CLASS_TIfcObject || tag == MVX_CLASS_TIfcFile)
        return ifcObjectWriteBIM(Aself, AbimObject);
    const int64_t name = newText16(nameOf(*self));
    const int64_t info = newText16({});
    mvx_BIMObject_AddFamily_BASE(AbimObject, name, info);
    mvx_Release(info);
    mvx_Release(name);
}

} // namespace vx::morvex
