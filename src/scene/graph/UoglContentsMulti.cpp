// The content list's operations on instanced and animated contents.

#include "scene/graph/UoglContentAnimated.h"
#include "scene/graph/UoglContentMulti.h"
#include "scene/graph/UoglContents.h"
#include "scene/objects/UoglObject.h"

namespace vx {

namespace {

// Objects match by their id, not by address. A missing object on either side matches nothing, so
// two contents without an object are not taken for the same.
bool showsSameObject(const ToglContentRefObjInterface* Acontent, const ToglObject* Arefobj) {
    return Acontent->refobj() && Arefobj && Acontent->refobj()->oid() == Arefobj->oid();
}

// The first content of kind T showing Arefobj that Amatch accepts.
template <class T, class Match>
T* searchShowing(const ToglContents& Alist, const ToglObject* Arefobj, const Match& Amatch) {
    for (int32_t i = 1; i <= Alist.getContentCount(); ++i) {
        auto* content = dynamic_cast<T*>(Alist.getContent(i));
        // The segment kind derives from neither plain kind, so the cast keeps it out.
        if (content && showsSameObject(content, Arefobj) && Amatch(*content))
            return content;
    }
    return nullptr;
}

} // namespace

// Ignores tag and scope, so the first multi of the object is returned even if it was defined for a
// particular scope.
ToglContentMulti* ToglContents::searchStaticMulti(ToglObject* Arefobj) const {
    return searchShowing<ToglContentMulti>(*this, Arefobj, [](const ToglContentMulti&) { return true; });
}

ToglContentMulti* ToglContents::searchStaticMulti(int32_t Atag, ToglObject* Arefobj) const {
    return searchShowing<ToglContentMulti>(
        *this, Arefobj, [Atag](const ToglContentMulti& Acontent) { return Acontent.tag() == Atag; });
}

// Tag and scope must both agree; a multi of the same object under another scope is passed over.
ToglContentMulti* ToglContents::searchStaticMulti(const TGUID& Ascope, int32_t Atag,
                                                  ToglObject* Arefobj) const {
    return searchShowing<ToglContentMulti>(*this, Arefobj, [&Ascope, Atag](const ToglContentMulti& Acontent) {
        return Acontent.tag() == Atag && Acontent.scope() == Ascope;
    });
}

ToglContentMultiAnimated* ToglContents::searchAnimatedMulti(ToglObject* Arefobj) const {
    return searchShowing<ToglContentMultiAnimated>(*this, Arefobj,
                                                   [](const ToglContentMultiAnimated&) { return true; });
}

// Returns the existing multi or appends a new one without instances. The raw pointer is taken
// before the move, because the unique pointer is empty afterwards; the list owns the content.
ToglContentMulti* ToglContents::addSearchStaticMulti(ToglObject* Arefobj) {
    if (ToglContentMulti* found = searchStaticMulti(Arefobj))
        return found;
    auto multi = std::make_unique<ToglContentMulti>(Arefobj);
    ToglContentMulti* added = multi.get();
    addContent(std::move(multi));
    return added;
}

// Repeated calls for one object gather in one multi: two matrices give one content with two
// instances. Equal matrices are not filtered out here.
ToglContentMulti* ToglContents::addSearchStaticMulti(ToglObject* Arefobj, const TMatrix& Amatrix) {
    ToglContentMulti* multi = addSearchStaticMulti(Arefobj);
    multi->addInstance(Amatrix);
    // The list's bounds cover the new instance only after the next validation.
    setInvalidBound();
    return multi;
}

// Appends without searching, so a second call with the same arguments makes a second content.
// getMultiContent is the form that looks first.
ToglContentMulti* ToglContents::defineAndAddMultiContent(ToglObject* Arefobj, const TGUID& Ascope,
                                                         int32_t Atag, int32_t Alayer) {
    return static_cast<ToglContentMulti*>(
        defineAndAddContent(std::make_unique<ToglContentMulti>(Arefobj), Ascope, Atag, Alayer));
}

// The layer is not part of the search. A multi found by scope, tag and object is returned as it
// is, and Alayer matters only when a new one is made.
ToglContentMulti* ToglContents::getMultiContent(ToglObject* Arefobj, const TGUID& Ascope, int32_t Atag,
                                                int32_t Alayer) {
    if (ToglContentMulti* found = searchStaticMulti(Ascope, Atag, Arefobj))
        return found;
    return defineAndAddMultiContent(Arefobj, Ascope, Atag, Alayer);
}

} // namespace vx
