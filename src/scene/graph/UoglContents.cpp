/*
 * Keeps an ordered list of contents, which show shared or own objects or group further contents,
 * and passes drawing, culling, animation, property and storage requests on to them. Indices run
 * from 1 to maxind(). Adding, replacing or moving a content first updates that content's own bound
 * and then marks the list's bound invalid; validateBound rebuilds box and sphere later, and the
 * culling methods call it before they test the frustum. Copies that carry a matrix go through
 * clone, which swaps a content without a placement for one that has a matrix. Loading makes
 * contents from their class names through createContent, and saving asks canWriteContent which
 * contents may be stored.
 */
#include "scene/graph/UoglContents.h"

#include <cmath>

#include "core/UDBSort.h"
#include "core/UDataStream.h"
#include "core/UIntervals2dInterface.h"
#include "core/UXMLTag.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "geometry/UBlockHeader.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutlines.h"
#include "scene/graph/UoglContentAnimated.h"
#include "scene/graph/UoglContentGroup.h"
#include "scene/graph/UoglContentMulti.h"
#include "scene/graph/UoglContentRefObjInterface.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglPlacedContents.h"
#include "scene/objects/UoglEngineCullingInterface.h"
#include "scene/objects/UoglInstanzStatic.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/types/UoglEngineFrustum.h"

namespace vx {

VX_REGISTER_CLASS_IMPL(ToglContents, TDBObject, nullptr)

namespace {

// The smallest content record: the class name's length byte and the flags.
constexpr int32_t MIN_CONTENT_RECORD = 5;
// Stations closer than this are one.
constexpr double STATION_EPS = 1e-8;

// Contents that show their object where its coordinates say.
bool isIdentKind(const ToglContentInterface* Acontent) {
    // These kinds have no matrix to multiply, so clone and multiply must test for them first and
    // put a single content in their place.
    return Acontent->isClass(ToglContentIdent::classInfo()) ||
           Acontent->isClass(ToglContentSegmentIdent::classInfo());
}

// A single content of Aident's object placed by Amatrix.
std::unique_ptr<ToglContentInterface> placeIdent(ToglObjects* Aobjects, ToglContentInterface* Aident,
                                                 bool AcopyId, int32_t Amode, const TMatrix& Amatrix) {
    // The matrix is set after assign, so Amatrix is the placement the new content ends up with,
    // whatever was taken over from Aident.
    auto single = std::make_unique<ToglContentSingle>();
    single->assign(Aobjects, Aident, AcopyId, Amode);
    single->setMatrix(Amatrix);
    return single;
}

bool isGeneratedBy(const ToglObject* Aobject, const std::string& Asource) {
    // An object without metadata, or with metadata of another kind, gives a null cast and counts
    // as not generated.
    auto* generated = Aobject ? dynamic_cast<const ToglMetadataGenerate*>(Aobject->metadata()) : nullptr;
    return generated && generated->source() == Asource;
}

// Element names of the XML that stand for a content kind of their own.
std::string xmlContentClass(const TXMLTag& Atag) {
    // The result is a class name for createContent. The tag "content" names its class in the
    // parameter contenttype, which is the form writeToXML produces; the other three are
    // shorthands. An empty result tells loadFromXML to pass over the tag.
    const std::string& name = Atag.m_tagid;
    if (name == "ident")
        return "ToglContentIdent";
    if (name == "single")
        return "ToglContentSingle";
    if (name == "multi")
        return "ToglContentMulti";
    if (name == "content")
        return Atag.getParam("contenttype");
    return {};
}

} // namespace

ToglContents::ToglContents(int32_t Aautoinc) : TDBObject(true, Aautoinc) {
    resetBounds();
}

ToglContents::~ToglContents() = default;

// Returns null for an unknown name, for a class without a factory, and for a registered class that
// is no content. The caller owns the result.
std::unique_ptr<ToglContentInterface> ToglContents::createContent(std::string_view Aclasstype) {
    const TObjectClass kind = findContentClass(Aclasstype);
    if (!kind || !kind->factory)
        return nullptr;
    // The object stays in the smart pointer until the cast has shown it to be a content, so an
    // object of another class is freed on the early return. Only then is it released and wrapped
    // again under the content type.
    std::unique_ptr<TObject> object = kind->factory();
    if (!dynamic_cast<ToglContentInterface*>(object.get()))
        return nullptr;
    return std::unique_ptr<ToglContentInterface>(static_cast<ToglContentInterface*>(object.release()));
}

// writeToStream asks this twice per content, once to count and once to write, so the answer must
// not change between the two passes.
bool ToglContents::canWriteContent(const ToglContentInterface* Acontent) {
    if (!Acontent || !isContentClassWritten(Acontent->classType()))
        return false;
    // The animator's parameters go with the content; one that cannot store them keeps it
    // out of the stream.
    if (auto* animated = dynamic_cast<const ToglContentAnimated*>(Acontent))
        return animated->animator() && animated->animator()->canWriteToStream();
    return true;
}

// Without Amatrix this is a plain copy. With it, the copy is moved and Acontent stays as it is: a
// single gets its matrix multiplied, a multi has its instances multiplied, and a group passes the
// matrix on. A copy of some other kind comes back unmoved.
std::unique_ptr<ToglContentInterface> ToglContents::clone(ToglObjects* Aobjects,
                                                          ToglContentInterface* Acontent, bool AcopyId,
                                                          int32_t Amode, const TMatrix* Amatrix) {
    // Tested before cloning, because a cloned ident would have no matrix to take the placement.
    // The result is then a ToglContentSingle, so callers must not expect the class of Acontent.
    if (Amatrix && isIdentKind(Acontent))
        return placeIdent(Aobjects, Acontent, AcopyId, Amode, *Amatrix);
    std::unique_ptr<ToglContentInterface> copy = Acontent->clone(Aobjects, Amode, AcopyId);
    if (!Amatrix)
        return copy;
    // Amatrix is the left factor here and in multiply; both must keep this order, or a copied
    // content and a moved one would land in different places.
    if (auto* single = dynamic_cast<ToglContentSingle*>(copy.get()))
        single->setMatrix(TMatrixHelper::multiply(*Amatrix, *single->getMatrix()));
    else if (PoglContentMultiData multi = getContentMultiData(copy.get()))
        multi->m_instances->multiply(*Amatrix);
    else if (auto* group = dynamic_cast<ToglContentGroup*>(copy.get()))
        group->multiply(*Amatrix);
    return copy;
}

// Looks for a shared object first and then for one the content holds itself. The result is null
// for a content that is neither kind, and may be null for a shared content without an object.
ToglObject* ToglContents::getContentObject(ToglContentInterface* Acontent) {
    if (auto* shared = dynamic_cast<ToglContentRefObjInterface*>(Acontent))
        return shared->refobj();
    if (auto* own = dynamic_cast<ToglContentObject*>(Acontent))
        return own->getObject();
    return nullptr;
}

// Makes a content like Acontent that shows Aobject instead. Aobject is passed by reference and
// moved from only when the kind is supported, so after a null result the caller still owns the
// object.
std::unique_ptr<ToglContentInterface>
ToglContents::tryCreateObjectSingle(ToglObjects* Aobjects, ToglContentInterface* Acontent,
                                    std::unique_ptr<ToglObject>& Aobject, bool AcopyId, int32_t Amode) {
    if (Acontent->isClass(ToglContentSegmentIdent::classInfo())) {
        auto segment = std::make_unique<ToglContentSegmentIdent>();
        segment->assign(Aobjects, Acontent, AcopyId, Amode);
        // A segment shows shared objects only, so the object joins the registry.
        segment->setRefObj(Aobjects->add(std::move(Aobject)));
        return segment;
    }
    // An ident becomes a content that owns its object, and a single becomes the owning kind with a
    // matrix, so a placement has somewhere to go.
    std::unique_ptr<ToglContentObject> own;
    if (Acontent->isClass(ToglContentIdent::classInfo()))
        own = std::make_unique<ToglContentObject>();
    else if (Acontent->isClass(ToglContentSingle::classInfo()))
        own = std::make_unique<ToglContentObjectSingle>();
    else
        return nullptr;
    // assign takes over the settings of Acontent first; setObject follows so that the new object
    // is the one shown in the end.
    own->assign(Aobjects, Acontent, AcopyId, Amode);
    own->setObject(std::move(Aobject));
    return own;
}

// Reads one record as saveContentToStream writes it: the class name, then the content's own data.
// Null means that the name could not be read or names no content class. A content is also returned
// when its own data failed to load, so the caller has to look at the stream's error before using
// it.
std::unique_ptr<ToglContentInterface> ToglContents::loadContentFromStream(ToglObjects* Aobjects,
                                                                          TDataStreamInterface& Astream,
                                                                          TVireoContainer* Acontainer) {
    std::string name;
    Astream.readShortStr(name);
    if (Astream.error() != 0)
        return nullptr;
    std::unique_ptr<ToglContentInterface> content = createContent(name);
    if (content)
        content->loadFromStream(Aobjects, Astream, Acontainer);
    return content;
}

// The name goes first because a reader needs it to create the object that then reads the rest.
// Whether the content may be stored is not asked here; writeToStream does that beforehand with
// canWriteContent.
void ToglContents::saveContentToStream(ToglContentInterface* Acontent, ToglObjects* Aobjects,
                                       TDataStreamInterface& Astream, TVireoContainer* Acontainer) {
    Astream.writeShortStr(Acontent->className());
    Acontent->writeToStream(Aobjects, Astream, Acontainer);
}

// Collects segment contents by whether Aranges covers their station range completely. Groups and
// lists are walked recursively, and other contents without stations are passed over. With Anot
// false the covered segments are added, with Anot true the ones that are not fully covered.
void ToglContents::filter(TObject* Acontent, const TIntervals2dInterface& Aranges, bool Anot,
                          TDBObject& contents) {
    if (auto* group = dynamic_cast<ToglContentGroup*>(Acontent))
        Acontent = group->group();
    if (auto* list = dynamic_cast<TDBObjectBase*>(Acontent)) {
        for (int32_t i = 1; i <= list->maxind(); ++i)
            filter(list->getObject(i), Aranges, Anot, contents);
        return;
    }
    auto* content = dynamic_cast<ToglContentRefObjSegmentInterface*>(Acontent);
    if (!content)
        return;
    const TFloat2d r = makeFloat2d(content->stationStart(), content->stationEnd());
    bool covered = false;
    // Without intervals nothing counts as covered, so Anot decides alone whether the segment is
    // added.
    if (Aranges.hasData()) {
        double sum = 0;
        // From the interval the start falls in, kept within the list.
        const int32_t start = Aranges.trimIndex(Aranges.searchStartIndex(r.x - STATION_EPS));
        for (int32_t i = start; i <= Aranges.maxind(); ++i) {
            const TFloat2d& interval = Aranges.getItemData(i)->interval;
            if (interval.x <= r.y && interval.y >= r.x) {
                // Adds up the overlap of each interval with the segment and compares it with the
                // segment's length. For a segment from 10 to 30, the intervals 0 to 20 and 20 to
                // 40 give 10 + 10 = 20, which is covered; 0 to 20 and 25 to 40 give 15, which is
                // not. This relies on intervals that do not overlap each other.
                sum += std::min(interval.y, r.y) - std::max(interval.x, r.x);
                if (std::fabs(sum - (r.y - r.x)) < STATION_EPS) {
                    covered = true;
                    break;
                }
            }
            // The intervals have to be sorted by start: once one begins behind the segment's end,
            // no later one can add to the sum.
            if (interval.x > r.y + STATION_EPS)
                break;
        }
    }
    // Differing flags mean a hit: covered with Anot false, or uncovered with Anot true.
    if (covered != Anot)
        contents.add(content);
}

// Sets the bound of an empty list. It is marked valid, so validateBound has nothing to do until a
// content comes in, and the revision still goes up so that a holder of an earlier revision number
// can tell that the bound changed.
void ToglContents::resetBounds() {
    m_invalidBound = false;
    ++m_boundRevision;
    m_boundbox.zero();
    m_boundsphere.zero();
    m_hasAPTranslateContent = false;
}

void ToglContents::reset() {
    TDBObject::reset();
    resetBounds();
}

void ToglContents::clear() {
    TDBObject::clear();
    resetBounds();
}

// A list may hold contents and still have no data, so this is not the same as maxind() > 0.
bool ToglContents::hasData() const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getContent(i)->hasData())
            return true;
    return false;
}

// Appends the copies; contents already in the list are kept.
void ToglContents::assign(ToglObjects* Aobjects, const ToglContents& Asource, bool AcopyId, int32_t Amode) {
    addContents(Aobjects, Asource, AcopyId, Amode);
}

// Takes ownership of Acontent, which must not be null. Its own bound is calculated before it
// joins, because validateBound reads the box of each content as it finds it. The list's bound is
// only marked here, so adding many contents costs one rebuild instead of one for each.
void ToglContents::addContent(std::unique_ptr<ToglContentInterface> Acontent) {
    Acontent->calcBound();
    add(Acontent.release());
    setInvalidBound();
}

// Adds the content only if it has data. The caller's pointer is empty afterwards in both cases:
// the content was either moved into the list or destroyed. The returned pointer is null for a
// dropped content and otherwise points to the one the list now holds.
ToglContentInterface* ToglContents::addContentCheck(std::unique_ptr<ToglContentInterface>& content) {
    if (!content || !content->hasData()) {
        content.reset();
        return nullptr;
    }
    ToglContentInterface* added = content.get();
    addContent(std::move(content));
    return added;
}

void ToglContents::deleteContent(ToglContentInterface* Acontent) {
    deleteObject(Acontent);
    // The joined box cannot have one content's share taken out of it, so it has to be built anew
    // from the remaining ones.
    setInvalidBound();
}

// Puts Acontent, which must not be null, at the 1-based index Aind. Afree is handed to the base
// class and concerns the content that stood there before.
void ToglContents::setContent(int32_t Aind, std::unique_ptr<ToglContentInterface> Acontent, bool Afree) {
    Acontent->calcBound();
    TDBObjectBase::setObject(Aind, Acontent.release(), Afree);
    setInvalidBound();
}

// The tag must be equal to Atag; it is not treated as a bit mask, as cullLayered does with its
// visuals.
void ToglContents::getContents(int32_t Atag, TDBObjectBase& contents) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getContent(i)->tag() == Atag)
            contents.add(getContent(i));
}

// The content refers to Arefobj by a plain pointer, whereas addStaticObject and
// addStaticObjectSingle take the object over.
ToglContentInterface* ToglContents::addStaticIdent(ToglObject* Arefobj) {
    auto content = std::make_unique<ToglContentIdent>(Arefobj);
    // Fetched before the move, which leaves the smart pointer empty. The returned pointer does not
    // pass ownership to the caller; the same holds for the other add methods.
    ToglContentInterface* added = content.get();
    addContent(std::move(content));
    return added;
}

ToglContentInterface* ToglContents::addStaticObject(std::unique_ptr<ToglObject> Aobject) {
    auto content = std::make_unique<ToglContentObject>(std::move(Aobject));
    ToglContentInterface* added = content.get();
    addContent(std::move(content));
    return added;
}

ToglContentInterface* ToglContents::addStaticObjectSingle(std::unique_ptr<ToglObject> Aobject,
                                                          const TMatrix& Amatrix) {
    auto content = std::make_unique<ToglContentObjectSingle>(std::move(Aobject), Amatrix);
    ToglContentInterface* added = content.get();
    addContent(std::move(content));
    return added;
}

ToglContentInterface* ToglContents::addStaticSingle(ToglObject* Arefobj, const TMatrix& Amatrix) {
    auto content = std::make_unique<ToglContentSingle>(Arefobj, Amatrix);
    ToglContentInterface* added = content.get();
    addContent(std::move(content));
    return added;
}

ToglContentInterface* ToglContents::defineAndAddIdentContent(ToglObject* Aobject, const TGUID& Ascope,
                                                             int32_t Atag, int32_t Alayer) {
    return defineAndAddContent(std::make_unique<ToglContentIdent>(Aobject), Ascope, Atag, Alayer);
}

ToglContentInterface* ToglContents::defineAndAddSingleContent(ToglObject* Arefobj, const TMatrix& Amatrix,
                                                              const TGUID& Ascope, int32_t Atag,
                                                              int32_t Alayer) {
    return defineAndAddContent(std::make_unique<ToglContentSingle>(Arefobj, Amatrix), Ascope, Atag, Alayer);
}

// Layer, tag and scope are set before the content joins the list, so it is never in there without
// them. Acontent must not be null.
ToglContentInterface* ToglContents::defineAndAddContent(std::unique_ptr<ToglContentInterface> Acontent,
                                                        const TGUID& Ascope, int32_t Atag, int32_t Alayer) {
    ToglContentInterface* content = Acontent.get();
    content->setLayer(Alayer);
    content->setTag(Atag);
    content->setScope(Ascope);
    addContent(std::move(Acontent));
    return content;
}

// Clones without a matrix and appends each copy, even one without data; copyFrom, in contrast,
// drops such copies. Only a null clone is skipped.
void ToglContents::addContents(ToglObjects* Aobjects, const ToglContents& Acontents, bool AcopyId,
                               int32_t Amode) {
    // Counted first: Acontents may be this list.
    const int32_t count = Acontents.maxind();
    for (int32_t i = 1; i <= count; ++i)
        if (auto copy = Acontents.getContent(i)->clone(Aobjects, Amode, AcopyId))
            addContent(std::move(copy));
}

// Goes through copyFrom, so contents without data are left out and a null Amatrix means copying in
// place.
void ToglContents::addContents(const TMatrix* Amatrix, ToglObjects* Aobjects, const ToglContents& Acontents,
                               bool AcopyId, int32_t Amode) {
    copyFrom(Aobjects, Acontents, AcopyId, Amode, Amatrix);
}

// Copies the contents of one scope. A group that itself has the scope is cloned whole, and what it
// holds is not examined one by one.
void ToglContents::addContents(const TGUID& Ascope, ToglObjects* Aobjects, const ToglContents& Acontents,
                               bool AcopyId, int32_t Amode) {
    // Fixed before the loop, since copies appended to the same list would otherwise be visited too
    // and the loop would not end.
    const int32_t count = Acontents.maxind();
    for (int32_t i = 1; i <= count; ++i) {
        ToglContentInterface* content = Acontents.getContent(i);
        if (content->scope() == Ascope) {
            if (auto copy = content->clone(Aobjects, Amode, AcopyId))
                addContent(std::move(copy));
        } else if (auto* group = dynamic_cast<ToglContentGroup*>(content)) {
            // Matching contents are lifted out of groups of another scope.
            addContents(Ascope, Aobjects, *group->group(), AcopyId, Amode);
        }
    }
}

void ToglContents::copyFrom(ToglObjects* Aobjects, const ToglContents& Acontents, bool AcopyId, int32_t Amode,
                            const TMatrix* Amatrix) {
    const int32_t count = Acontents.maxind();
    for (int32_t i = 1; i <= count; ++i)
        copyFrom(Aobjects, Acontents.getContent(i), AcopyId, Amode, Amatrix);
}

// Returns the copy now in the list, or null if it had no data and was dropped. The class may
// differ from that of Acontent when a matrix is given, see clone.
ToglContentInterface* ToglContents::copyFrom(ToglObjects* Aobjects, ToglContentInterface* Acontent,
                                             bool AcopyId, int32_t Amode, const TMatrix* Amatrix) {
    std::unique_ptr<ToglContentInterface> copy = clone(Aobjects, Acontent, AcopyId, Amode, Amatrix);
    return addContentCheck(copy);
}

// The first match in list order wins, and the search does not enter groups.
ToglContentInterface* ToglContents::search(const TGUID& Aid) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getContent(i)->getId() == Aid)
            return getContent(i);
    return nullptr;
}

ToglContentInterface* ToglContents::searchScope(const TGUID& Ascope) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getContent(i)->scope() == Ascope)
            return getContent(i);
    return nullptr;
}

// Each content answers for itself, so the result is what the first one that knows Arefobj returns,
// not necessarily the entry at that index.
ToglContentInterface* ToglContents::getRefObjContent(ToglObject* Arefobj) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (ToglContentInterface* found = getContent(i)->getRefObjContent(Arefobj))
            return found;
    return nullptr;
}

ToglContentInterface* ToglContents::getBIMContent(const std::string& Aattribute,
                                                  const std::string& Avalue) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (ToglContentInterface* found = getContent(i)->getBIMContent(Aattribute, Avalue))
            return found;
    return nullptr;
}

bool ToglContents::containsContent(ToglContentInterface* Acontent) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getContent(i)->contains(Acontent))
            return true;
    return false;
}

ToglObject* ToglContents::searchGeneratedObject(const std::string& Asource) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (isGeneratedBy(getContentObject(i), Asource))
            return getContentObject(i);
    return nullptr;
}

ToglObject* ToglContents::searchGeneratedObject(const TGUID& Ascope, const std::string& Asource) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getContent(i)->scope() == Ascope && isGeneratedBy(getContentObject(i), Asource))
            return getContentObject(i);
    return nullptr;
}

// Rebuilds box and sphere if they are marked invalid and returns true only in that case. Each
// rebuild raises the revision. The boxes of the contents are taken as they are, so whoever changes
// a content has to call its calcBound before this runs.
bool ToglContents::validateBound() {
    if (!m_invalidBound)
        return false;
    m_invalidBound = false;
    m_hasAPTranslateContent = false;
    bool first = true;
    for (int32_t i = 1; i <= maxind(); ++i) {
        ToglContentInterface* content = getContent(i);
        // Drawn at the eye wherever the eye is, so it bounds nothing.
        if (content->isAPTranslate()) {
            // Noted before the test for data, because cullContents must know of such a content
            // even though it leaves no trace in the box.
            m_hasAPTranslateContent = true;
            continue;
        }
        if (!content->hasData())
            continue;
        const TBBox3d& box = *content->getBoundBox();
        // The first box is copied, not joined, since the old value would otherwise stay in the
        // result. With a zeroed box, a single content from 100 to 110 would give 0 to 110.
        if (first) {
            m_boundbox = box;
            first = false;
        } else {
            m_boundbox.add(box);
        }
    }
    // No content contributed, so the box left from an earlier state must not survive.
    if (first)
        m_boundbox.zero();
    // Derived from the finished box, so it has to come after the loop.
    m_boundsphere.init(m_boundbox);
    ++m_boundRevision;
    return true;
}

void ToglContents::checkBounding() {
    for (int32_t i = 1; i <= maxind(); ++i)
        getContent(i)->checkBounding();
}

void ToglContents::setLayer(int32_t Alayer) {
    for (int32_t i = 1; i <= maxind(); ++i)
        getContent(i)->setLayer(Alayer);
}

void ToglContents::render(int32_t Alayer) {
    for (int32_t i = 1; i <= maxind(); ++i)
        getContent(i)->render(Alayer);
}

void ToglContents::render(int32_t Alayer, ToglMaterial* Amaterial) {
    for (int32_t i = 1; i <= maxind(); ++i)
        getContent(i)->render(Alayer, Amaterial);
}

void ToglContents::addToEngine(ToglEngineCullingInterface& Aculling) {
    for (int32_t i = 1; i <= maxind(); ++i)
        getContent(i)->addToEngine(Aculling);
}

void ToglContents::copyToObject(ToglObject* Aobject, const TBBox3d* Aboundbox) {
    for (int32_t i = 1; i <= maxind(); ++i)
        getContent(i)->copyToObject(Aobject, Aboundbox);
}

void ToglContents::addToVertices(std::vector<TFloat3d>& vertices) {
    for (int32_t i = 1; i <= maxind(); ++i)
        getContent(i)->addToVertices(vertices);
}

void ToglContents::project(TProjectorInterface* Aprojector) {
    for (int32_t i = 1; i <= maxind(); ++i)
        getContent(i)->project(Aprojector);
}

void ToglContents::colorInValidGeometry(ToglObjects* Aobjects) {
    for (int32_t i = 1; i <= maxind(); ++i)
        getContent(i)->colorInValidGeometry(Aobjects);
}

void ToglContents::setRecolor(ToglObjects* Aobjects, const ToglColor& Acolor) {
    for (int32_t i = 1; i <= maxind(); ++i)
        getContent(i)->setRecolor(Aobjects, Acolor);
}

void ToglContents::setTransparency(ToglObjects* Aobjects, double Aalpha) {
    for (int32_t i = 1; i <= maxind(); ++i)
        getContent(i)->setTransparency(Aobjects, Aalpha);
}

void ToglContents::resetMaterialInjection(ToglObjects* Aobjects) {
    for (int32_t i = 1; i <= maxind(); ++i)
        getContent(i)->resetMaterialInjection(Aobjects);
}

void ToglContents::setReId() {
    for (int32_t i = 1; i <= maxind(); ++i)
        getContent(i)->setReId();
}

void ToglContents::addToOutlines(TDBOutlines& outlines, TDBOutlineClass AoutlineClass) {
    for (int32_t i = 1; i <= maxind(); ++i)
        getContent(i)->addToOutlines(outlines, AoutlineClass);
}

void ToglContents::addToLines(TDBOutlines& lines, TDBOutlineClass AoutlineClass) {
    for (int32_t i = 1; i <= maxind(); ++i)
        getContent(i)->addToLines(lines, AoutlineClass);
}

void ToglContents::getRefObjsTo(TDBSortInt& oids) {
    for (int32_t i = 1; i <= maxind(); ++i)
        getContent(i)->getRefObjsTo(oids);
}

// The validator sees the content itself, not the objects it refers to; a rejected content
// contributes none of them.
void ToglContents::getRefObjsTo(TDBSortInt& oids, const ToglContentInterfaceValidatorFunc& Avalidator) {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (Avalidator(getContent(i)))
            getContent(i)->getRefObjsTo(oids);
}

void ToglContents::getMaterialsTo(TDBSortInt& mids) {
    for (int32_t i = 1; i <= maxind(); ++i)
        getContent(i)->getMaterialsTo(mids, true);
}

void ToglContents::getContentsRefObjsTo(TDBSortObjectBase& contents) {
    for (int32_t i = 1; i <= maxind(); ++i)
        contents.add(getContent(i));
}

void ToglContents::getContentsRefObjsTo(TDBSortObjectBase& contents,
                                        const ToglContentInterfaceValidatorFunc& Avalidator) {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (Avalidator(getContent(i)))
            contents.add(getContent(i));
}

// Works in two steps: the ids of the shown objects are collected first, and then the registry
// Aobjects is asked for the materials of those ids. Aobjects therefore has to be the registry
// these ids belong to.
void ToglContents::getRefObjsMaterialsTo(const ToglObjects& Aobjects, TDBSortInt& mids) {
    TDBSortInt oids;
    getRefObjsTo(oids);
    Aobjects.getMaterials(mids, oids);
}

// The count is passed on by reference and grows from content to content. Contents that neither
// refer to a shared object nor form a group add nothing.
int32_t ToglContents::getRefObjCount(ToglObject* Arefobj, bool AcountMultisAs1) {
    int32_t count = 0;
    for (int32_t i = 1; i <= maxind(); ++i)
        if (auto* shared = dynamic_cast<ToglContentRefObjInterface*>(getContent(i)))
            shared->getRefObjCount(Arefobj, AcountMultisAs1, count);
        else if (auto* group = dynamic_cast<ToglContentGroup*>(getContent(i)))
            group->getRefObjCount(Arefobj, AcountMultisAs1, count);
    return count;
}

// Contents with shared objects are switched over directly, and groups pass the call on to what
// they hold. Other contents are left alone.
void ToglContents::setRefObjsSource(ToglObjects* AfromObjects, ToglObjects* AtoObjects) {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (auto* shared = dynamic_cast<ToglContentRefObjInterface*>(getContent(i)))
            shared->setRefObjSource(AfromObjects, AtoObjects);
        else if (auto* group = dynamic_cast<ToglContentGroup*>(getContent(i)))
            group->setRefObjsSource(AfromObjects, AtoObjects);
}

// An object shown by several contents gets the call once for each of them.
void ToglContents::optimize() {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (auto* shared = dynamic_cast<ToglContentRefObjInterface*>(getContent(i));
            shared && shared->refobj())
            shared->refobj()->optimize();
}

void ToglContents::getBIMIdsTo(TDBSortGuid& bimIds) {
    for (int32_t i = 1; i <= maxind(); ++i) {
        // Contents without an id answer GUID_NULL, which must not end up in the list as if it were
        // one.
        const TGUID id = getContent(i)->getBIMId(false);
        if (!(id == GUID_NULL))
            bimIds.add(id);
    }
}

void ToglContents::addToBIMObjects(std::vector<std::unique_ptr<TBIMObject>>& bimObjects) {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (auto object = getContent(i)->getBIMObject(false))
            bimObjects.push_back(std::move(object));
}

bool ToglContents::updateAnimation(uint32_t Adtime) {
    bool moved = false;
    // The loop does not stop at the first content that moved, because each of them has to receive
    // the elapsed time.
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getContent(i)->updateAnimation(Adtime))
            moved = true;
    // One mark after the loop is enough, and a still scene keeps its bound and revision.
    if (moved)
        setInvalidBound();
    return moved;
}

// Moves the contents in place, unlike clone, which works on a copy. Contents of a kind not listed
// here keep their position.
void ToglContents::multiply(const TMatrix& Amatrix) {
    for (int32_t i = 1; i <= maxind(); ++i) {
        ToglContentInterface* content = getContent(i);
        if (isIdentKind(content)) {
            // An ident has no matrix, so a single content takes its index and the loop can go on
            // undisturbed. The old content is replaced with Afree true, so pointers to it must not
            // be used after this call.
            setContent(i, placeIdent(nullptr, content, true, 0, Amatrix), true);
        } else if (auto* single = dynamic_cast<ToglContentSingle*>(content)) {
            single->setMatrix(TMatrixHelper::multiply(Amatrix, *single->getMatrix()));
            // The changed matrix makes the content's own box outdated; validateBound would
            // otherwise join the old one. For the replaced ident, setContent has done this
            // already.
            single->calcBound();
        } else if (PoglContentMultiData multi = getContentMultiData(content)) {
            multi->m_instances->multiply(Amatrix);
            content->calcBound();
        } else if (auto* group = dynamic_cast<ToglContentGroup*>(content)) {
            group->multiply(Amatrix);
            group->calcBound();
        }
    }
    setInvalidBound();
}

// Common part of the culling methods. Contents with a fixed place do their own culling, while
// those drawn at the eye are moved there and handed to the engine without a test. Adz is how far
// below the eye they are put, and a null Afilter lets all contents through.
void ToglContents::cullContents(ToglEngineCullingInterface& Aculling, double Adz, bool Alayered,
                                const ToglAllowContentFunc* Afilter) {
    // Has to come first: both the sphere and m_hasAPTranslateContent are only up to date after it.
    validateBound();
    const ToglEngineFrustum& frustum = *Aculling.getFrustum();
    // The sphere leaves out contents drawn at the eye, so with one of them in the list a sphere
    // out of view does not prove that there is nothing to draw.
    if (!m_hasAPTranslateContent && !frustum.isVisible(m_boundsphere))
        return;
    for (int32_t i = 1; i <= maxind(); ++i) {
        ToglContentInterface* content = getContent(i);
        if (Afilter && !(*Afilter)(content))
            continue;
        if (!content->isAPTranslate()) {
            if (Alayered)
                content->cullLayered(Aculling);
            else
                content->cull(Aculling);
            continue;
        }
        // Such contents travel with the eye and are meaningless in a plan view.
        if (frustum.getMode() != ToglEngineFrustumData::MODE_PERSPECTIVE)
            continue;
        // A content without a placement of its own is handed over where it stands: moving
        // it would mean changing the shared object it shows.
        if (TMatrix* matrix = content->getMatrix()) {
            // Elements 12 to 14 hold the translation. With the eye at (100, 200, 50) and Adz 10
            // the content is put at (100, 200, 40). The change stays in the content's matrix until
            // the next call overwrites it, and the list's bound need not be marked since such
            // contents are not part of it.
            const TFloat3d& eye = frustum.getAP();
            (*matrix)[12] = static_cast<float>(eye.x);
            (*matrix)[13] = static_cast<float>(eye.y);
            (*matrix)[14] = static_cast<float>(eye.z - Adz);
        }
        if (Alayered)
            content->addToEngineLayered(Aculling);
        else
            content->addToEngine(Aculling);
    }
}

// Puts contents drawn at the eye 10 below it; the layered variants use 25. For an eye height of 50
// that means 40 here and 25 there.
void ToglContents::cull(ToglEngineCullingInterface& Aculling) {
    cullContents(Aculling, 10.0, false, nullptr);
}

void ToglContents::cullLayered(ToglEngineCullingInterface& Aculling) {
    cullContents(Aculling, 25.0, true, nullptr);
}

void ToglContents::cullLayered(ToglEngineCullingInterface& Aculling,
                               const ToglAllowContentFunc& AcheckVisible) {
    cullContents(Aculling, 25.0, true, &AcheckVisible);
}

void ToglContents::cullLayered(ToglEngineCullingInterface& Aculling, int32_t Avisuals) {
    validateBound();
    if (!Aculling.getFrustum()->isVisible(m_boundsphere))
        return;
    // Here the tag is a bit mask, and one common bit is enough: tag 6 with Avisuals 2 gives 2 and
    // passes, tag 4 with Avisuals 3 gives 0 and is skipped. A content with tag 0 does not pass for
    // any value.
    for (int32_t i = 1; i <= maxind(); ++i)
        if ((getContent(i)->tag() & Avisuals) > 0)
            getContent(i)->cullLayered(Aculling, Avisuals);
}

// A list without data answers 1. Otherwise the first result is the start value and the others are
// merged into it one at a time.
int32_t ToglContents::getGeometryCheckResults() {
    if (!hasData())
        return 1;
    // Index 1 exists here, because hasData is only true if there is at least one content.
    int32_t result = getContent(1)->getGeometryCheckResults();
    for (int32_t i = 2; i <= maxind(); ++i)
        result =
            ToglContentInterface::addGeometryCheckResults(result, getContent(i)->getGeometryCheckResults());
    return result;
}

// Properties for which the value of the list is the sum over its contents. Anything else needs its
// own case in getBIMProperty.
bool ToglContents::isSummedBIMProperty(int32_t Aproperty) {
    switch (Aproperty) {
    case BIM_PROPERTY_LENGTH_DB:
    case BIM_PROPERTY_AREA_DB:
    case BIM_PROPERTY_VOLUME_DB:
    case BIM_PROPERTY_COUNT:
    case BIM_PROPERTY_LENGTH:
    case BIM_PROPERTY_COVERAGE:
    case BIM_PROPERTY_AREA:
    case BIM_PROPERTY_VOLUME:
        return true;
    default:
        return false;
    }
}

// value is set to 0 first, also when the property is not supported and the result is false. A
// summed property returns true even if no content knows it, so a result of 0 does not tell whether
// there was anything to add.
bool ToglContents::getBIMProperty(int32_t Aproperty, double& value, bool) {
    value = 0;
    if (isSummedBIMProperty(Aproperty)) {
        for (int32_t i = 1; i <= maxind(); ++i) {
            double part = 0;
            if (getContent(i)->getBIMProperty(Aproperty, part))
                value += part;
        }
        return true;
    }
    switch (Aproperty) {
    // Outlines of the whole list go into one calculation instead of adding up an area for each
    // content.
    case BIM_PROPERTY_AREAFUSION:
        value = getFusedOutlineArea(
            [this](TDBOutlines& outlines) { addToOutlines(outlines, TDBOutline2d::classInfo()); });
        return true;
    case BIM_PROPERTY_GEOMETRYCHECKRESULTS:
        value = getGeometryCheckResults();
        return true;
    default:
        return false;
    }
}

// Sums a property over the station range Adefb, taking from each content the share that lies
// within it. This assumes that the property is spread evenly along the content. The result is
// false, with value 0, if no content contributed.
bool ToglContents::getBIMPropertySum(const TFloat2d& Adefb, int32_t Aproperty, double& value) {
    value = 0;
    bool found = false;
    for (int32_t i = 1; i <= maxind(); ++i) {
        ToglContentInterface* content = getContent(i);
        TFloat2d range{};
        // A content that cannot give both stations has no place along the range and is skipped.
        if (!content->getBIMProperty(BIM_PROPERTY_STARTSTATION, range.x) ||
            !content->getBIMProperty(BIM_PROPERTY_ENDSTATION, range.y))
            continue;
        const double length = range.y - range.x;
        // Dropping contents of practically no length also keeps the division below from dividing
        // by zero.
        if (length < STATION_EPS || range.y < Adefb.x || range.x > Adefb.y)
            continue;
        TFloat2d overlap{};
        range.trimToValidRange(Adefb, overlap);
        double property = 0;
        if (!content->getBIMProperty(Aproperty, property) || overlap.y - overlap.x < STATION_EPS)
            continue;
        // A content from 0 to 100 with a property of 50 and Adefb from 20 to 60 has an overlap of
        // 40 and adds 50 * 40 / 100 = 20.
        value += property * (overlap.y - overlap.x) / length;
        found = true;
    }
    return found;
}

// Adds the extent of each content's box to the intervals of the two axes. The axes are tested
// separately, so a box that is flat in one direction still counts in the other.
void ToglContents::getDefinitionXY(TIntervals2dInterface& Ax, TIntervals2dInterface& Ay) {
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TBBox3d& box = *getContent(i)->getBoundBox();
        if (box.max.x > box.min.x)
            Ax.add(box.min.x, box.max.x);
        if (box.max.y > box.min.y)
            Ay.add(box.min.y, box.max.y);
    }
}

int32_t ToglContents::getCount(int32_t Ainfo, bool Aexpand) {
    int32_t count = 0;
    for (int32_t i = 1; i <= maxind(); ++i)
        count += getContent(i)->getCount(Ainfo, Aexpand);
    return count;
}

// Reads what writeToStream wrote and appends it to the list. A failure shows only in the stream's
// error; contents that were read completely before it stay in the list.
void ToglContents::loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                  TVireoContainer* Acontainer) {
    // Nothing is made from a stream that has already failed.
    if (Astream.error() != 0)
        return;
    const int32_t count = loadCheckedBlockHeader(*this, Astream, MIN_CONTENT_RECORD);
    for (int32_t i = 1; i <= count && Astream.error() == 0; ++i) {
        std::string name;
        Astream.readShortStr(name);
        if (Astream.error() != 0)
            break;
        std::unique_ptr<ToglContentInterface> content = createContent(name);
        if (!content) {
            // The unknown record cannot be skipped: whatever follows would be read from
            // inside it.
            Astream.setError(RESULT_BAD_FORM);
            break;
        }
        // The record has to be read in full even if the content turns out to be empty, since the
        // next name follows directly behind it.
        content->loadFromStream(Aobjects, Astream, Acontainer);
        // Checked before adding, so a content that was read only in part is destroyed and does not
        // join the list.
        if (Astream.error() != 0)
            break;
        // Contents without data are dropped, so the list may end up shorter than the stored count.
        addContentCheck(content);
    }
}

void ToglContents::writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                 TVireoContainer* Acontainer) {
    // The count stands before the records and has to match them exactly, as the reader goes by it.
    // With three contents of which one cannot be stored, 2 is written, followed by two records.
    int32_t count = 0;
    for (int32_t i = 1; i <= maxind(); ++i)
        if (canWriteContent(getContent(i)))
            ++count;
    Astream.writeInt(getAutoInc());
    Astream.writeInt(count);
    for (int32_t i = 1; i <= maxind(); ++i)
        if (canWriteContent(getContent(i)))
            saveContentToStream(getContent(i), Aobjects, Astream, Acontainer);
}

// Appends a content for each child tag that names a known content class. Other tags are skipped
// without an error: a tag has its own end, so unlike a record in the stream it does not hinder
// reading the next one.
void ToglContents::loadFromXML(ToglObjects* Aobjects, TXMLTag& Axmltag) {
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        TXMLTag& child = *Axmltag.getChildAt(i);
        const std::string kind = xmlContentClass(child);
        if (kind.empty())
            continue;
        std::unique_ptr<ToglContentInterface> content = createContent(kind);
        if (!content)
            continue;
        content->loadFromXML(Aobjects, child);
        addContentCheck(content);
    }
    // The bound is rebuilt right away here, whereas loadFromStream leaves that to the next call of
    // validateBound.
    validateBound();
}

// Stores the same selection of contents as writeToStream. No count is needed, since the reader
// goes through the child tags.
void ToglContents::writeToXML(ToglObjects* Aobjects, TXMLTag& Axmltag) {
    for (int32_t i = 1; i <= maxind(); ++i) {
        ToglContentInterface* content = getContent(i);
        if (!canWriteContent(content))
            continue;
        // The general tag with the class name is used for all kinds, including those loadFromXML
        // would also accept under a short tag of their own.
        TXMLTag* child = Axmltag.newChild("content");
        child->setParam("contenttype", content->className());
        content->writeToXML(Aobjects, *child);
    }
}

} // namespace vx
