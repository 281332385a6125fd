/*
 * Turns the attribute row behind an imported shape into IFC property sets and attaches them to an
 * IFC object. The shape's record comes from the object's metadata, the row from the data set that
 * record points to, and the finished list goes on to ifcAddPropertySets.
 */
#include "scene/graph/UoglIfcShapeAttributes.h"

#include "engine/binding/ifc.h"
#include "geometry/UDBShapeFields.h"
#include "geometry/UDBShapeSource.h"
#include "platform/Guid.h"
#include "scene/graph/UoglMetadataKinds.h"
#include "scene/graph/UoglMetadataSource.h"
#include "scene/objects/UoglEngineConversions.h"
#include "scene/objects/UoglObject.h"

namespace vx {

std::vector<std::unique_ptr<TIfcPropertySet>> shapeAttributesToIfcPropertySets(const ToglObject& Aobject) {
    std::vector<std::unique_ptr<TIfcPropertySet>> sets;
    const auto* shape = dynamic_cast<const ToglMetadataImportShape*>(Aobject.metadata());
    if (!shape || !shape->getShapeSource())
        return sets;
    // Shape ids count from 0, the table's rows from 1.
    const int32_t record = shape->shapeId() + 1;
    TDBShapeFields& fields = shape->getShapeSource()->source().fields();
    TGUID id;
    createGuid(id);
    auto set = TIfcPropertySet::Factory::Get(id, "GIS");
    for (int32_t i = 1; i <= fields.getFieldsCount(); ++i) {
        const TDBShapeFieldInterface& field = *fields.getField(i);
        // With a shape id beyond the table each column fails checkIndex, so the set is still
        // returned, only without properties. Three rows and id 3 ask for row 4, for example.
        if (field.isActant() || !field.checkIndex(record))
            continue;
        if (const std::unique_ptr<TIfcProperty> property = field.getIFCProperty(record))
            set->AddProperty(property.get());
    }
    sets.push_back(std::move(set));
    return sets;
}

void ifcAddShapeAttributes(TIfcObject& AifcObject, const ToglObject& Aobject) {
    ifcAddPropertySets(AifcObject, shapeAttributesToIfcPropertySets(Aobject));
}

} // namespace vx
