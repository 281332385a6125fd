// The colour and transparency variants of registered objects and the way back to their
// base; records for meshes derived from imports; finding the mesh of a GIS shape.

#include "core/UoglColor.h"
#include "scene/graph/UoglMetadataKinds.h"
#include "scene/graph/UoglObjects.h"
#include "scene/objects/UoglObject.h"

namespace vx {

namespace {

// A copy of Aobject carrying Ametadata in place of the copied record.
std::unique_ptr<ToglObject> copyWith(const ToglObject& Aobject,
                                     std::unique_ptr<ToglMetadataInterface> Ametadata) {
    // The record is swapped while the copy is still unregistered, so that add later indexes the
    // object under its own record and not under the base's.
    std::unique_ptr<ToglObject> copy = Aobject.clone();
    copy->setMetadata(std::move(Ametadata));
    return copy;
}

// Resolves a record through the registry and frees it unless it was taken over.
ToglObject* resolve(ToglObjects& Aobjects, std::unique_ptr<ToglMetadataInterface> Ametadata) {
    // Without a stream only records that need no stored mesh can be resolved, which is why the
    // callers here pass import records. The result is null when the object cannot be had.
    return Aobjects.loadItemFromMetadata(Ametadata, nullptr);
}

// The record of the uncoloured, opaque base of an import variant.
std::unique_ptr<ToglMetadataInterface> importBase(const ToglMetadataImport& Avariant) {
    // A shape record also passes as an import, so it is asked for first; otherwise a shape's base
    // would lose its shape data.
    if (dynamic_cast<const ToglMetadataImportShape*>(&Avariant))
        return ToglMetadataImportShape::make(Avariant);
    return ToglMetadataImport::make(Avariant);
}

// A variant of a derived object keeps the object's own base, else the object itself.
void keepBase(ToglMetadataGenerateOriginal& Avariant, ToglObject* Aobject) {
    // Recolouring an object G red and then that copy green leaves both copies with G as their
    // original. The chain stays one step long, and resetMaterialInjection relies on that.
    if (!Avariant.hasOriginal())
        Avariant.setOriginal(Aobject);
}

} // namespace

// The copy comes back with the record cloned from the base, since nothing here replaces it by
// Avariant.
std::unique_ptr<ToglObject> ToglObjects::makeImportVariant(const ToglMetadataInterface& Avariant) {
    const auto* import = dynamic_cast<const ToglMetadataImport*>(&Avariant);
    if (!import)
        return nullptr;
    // The base is loaded once and shared; every variant is a copy of it.
    const ToglObject* base = resolve(*this, importBase(*import));
    // A base that cannot be loaded gives null, which callers pass on instead of an unpainted
    // object.
    if (!base)
        return nullptr;
    std::unique_ptr<ToglObject> copy = base->clone();
    // At most one branch runs, so a variant carries either a colour or an alpha. An import record
    // of another kind gives a plain copy of the base.
    if (const auto* c = dynamic_cast<const ToglMetadataImportShapeColor*>(&Avariant))
        copy->recolor(c->color(), c->useTexture());
    else if (const auto* c = dynamic_cast<const ToglMetadataImportColor*>(&Avariant))
        copy->recolor(c->color(), c->useTexture());
    else if (const auto* t = dynamic_cast<const ToglMetadataImportShapeTransparency*>(&Avariant))
        copy->retransparency(t->alpha());
    else if (const auto* t = dynamic_cast<const ToglMetadataImportTransparency*>(&Avariant))
        copy->retransparency(t->alpha());
    return copy;
}

ToglObject* ToglObjects::getObjectRecolored(ToglObject* Aobject, const ToglColor& Acolor, bool AuseTexture,
                                            bool& managed) {
    // Set before the null check, so that a caller who adds the result only when managed is false
    // does not try to add null.
    managed = true;
    if (!Aobject)
        return nullptr;
    const ToglMetadataInterface* metadata = Aobject->metadata();
    std::unique_ptr<ToglMetadataGenerateColor> variant;
    if (!metadata) {
        // There is no record to derive from, so a new one is built and the object itself becomes
        // the base.
        variant = std::make_unique<ToglMetadataGenerateColor>(std::string(), false);
        variant->setColor(Acolor);
        variant->setOriginal(Aobject);
    } else if (dynamic_cast<const ToglMetadataImportShape*>(metadata)) {
        // Import variants are looked up by record, so the same colour gives the same object again.
        // Shapes are asked for before plain imports because they pass both tests.
        return resolve(*this, ToglMetadataImportShapeColor::make(*metadata, Acolor, AuseTexture));
    } else if (dynamic_cast<const ToglMetadataImport*>(metadata)) {
        return resolve(*this, ToglMetadataImportColor::make(*metadata, Acolor, AuseTexture));
    } else if (dynamic_cast<const ToglMetadataGenerate*>(metadata)) {
        variant = ToglMetadataGenerateColor::make(*metadata, Acolor, false);
        keepBase(*variant, Aobject);
    } else {
        // Other kinds, such as a task result, come back unchanged and unpainted, with managed
        // still true.
        return Aobject;
    }
    std::unique_ptr<ToglObject> copy = copyWith(*Aobject, std::move(variant));
    copy->recolor(Acolor, AuseTexture);
    managed = false;
    // The caller now owns the copy and has to add or delete it.
    return copy.release();
}

ToglObject* ToglObjects::getObjectRecolored(ToglObject* Aobject, const ToglColor& Acolor, bool AuseTexture) {
    bool managed = true;
    ToglObject* object = getObjectRecolored(Aobject, Acolor, AuseTexture, managed);
    return managed ? object : add(object);
}

// Follows the same choice of cases as getObjectRecolored, but registers the copies itself and
// therefore needs no managed flag.
ToglObject* ToglObjects::getObjectTransparency(ToglObject* Aobject, double Aalpha) {
    if (!Aobject)
        return nullptr;
    const ToglMetadataInterface* metadata = Aobject->metadata();
    std::unique_ptr<ToglMetadataGenerateTransparency> variant;
    if (!metadata) {
        variant = std::make_unique<ToglMetadataGenerateTransparency>();
        variant->setAlpha(Aalpha);
        variant->setOriginal(Aobject);
    } else if (dynamic_cast<const ToglMetadataImportShape*>(metadata)) {
        return resolve(*this, ToglMetadataImportShapeTransparency::make(*metadata, Aalpha));
    } else if (dynamic_cast<const ToglMetadataImport*>(metadata)) {
        return resolve(*this, ToglMetadataImportTransparency::make(*metadata, Aalpha));
    } else if (dynamic_cast<const ToglMetadataGenerate*>(metadata)) {
        variant = ToglMetadataGenerateTransparency::make(*metadata, Aalpha);
        keepBase(*variant, Aobject);
    } else {
        return Aobject;
    }
    std::unique_ptr<ToglObject> copy = copyWith(*Aobject, std::move(variant));
    copy->retransparency(Aalpha);
    return add(std::move(copy));
}

ToglObject* ToglObjects::resetMaterialInjection(ToglObject* Aobject) {
    const ToglMetadataInterface* metadata = Aobject ? Aobject->metadata() : nullptr;
    if (!metadata)
        return Aobject;
    // Only colour and transparency are undone: an import that carries other facts (a
    // light point, a building) is its own base.
    if (const auto* import = dynamic_cast<const ToglMetadataImport*>(metadata)) {
        // An uncoloured shape import is resolved as well; its base record equals its own, so the
        // registry finds the registered object again.
        const bool shape = dynamic_cast<const ToglMetadataImportShape*>(metadata) != nullptr;
        const bool variant = dynamic_cast<const ToglMetadataImportColor*>(metadata) ||
                             dynamic_cast<const ToglMetadataImportTransparency*>(metadata);
        return shape || variant ? resolve(*this, importBase(*import)) : Aobject;
    }
    // One step back is enough because keepBase stores the first base, not the previous copy.
    if (const auto* derived = dynamic_cast<const ToglMetadataGenerateOriginal*>(metadata))
        if (derived->hasOriginal())
            return derived->original();
    return Aobject;
}

ToglObject* ToglObjects::searchGISObject(const TGUID& AglobalId) const {
    // A linear scan over indexes starting at 1, where the first match wins. Objects without
    // metadata fail the cast and are skipped.
    for (int32_t i = 1; i <= maxind(); ++i) {
        const auto* shape = dynamic_cast<const ToglMetadataImportShape*>(getObject(i)->metadata());
        if (shape && shape->getGlobalId() == AglobalId)
            return getObject(i);
    }
    return nullptr;
}

std::unique_ptr<ToglMetadataInterface>
ToglObjects::createGeneratedMetadata(const ToglMetadataInterface& Amd) {
    std::unique_ptr<ToglMetadataInterface> generated;
    // The order decides the kind: a coloured shape becomes a shape record, because the shape test
    // precedes the colour test. Imports with no case of their own, such as a light point, reach
    // the general one near the end.
    if (dynamic_cast<const ToglMetadataImportShape*>(&Amd))
        generated = std::make_unique<ToglMetadataGenerateShape>();
    else if (dynamic_cast<const ToglMetadataImportBuilding*>(&Amd))
        generated = std::make_unique<ToglMetadataGenerateBuilding>();
    else if (dynamic_cast<const ToglMetadataImportColor*>(&Amd))
        generated = std::make_unique<ToglMetadataGenerateColor>();
    else if (dynamic_cast<const ToglMetadataImportTransparency*>(&Amd))
        generated = std::make_unique<ToglMetadataGenerateTransparency>();
    else if (dynamic_cast<const ToglMetadataImport*>(&Amd))
        generated = std::make_unique<ToglMetadataGenerate>();
    else
        return nullptr;
    generated->assign(Amd);
    return generated;
}

} // namespace vx
