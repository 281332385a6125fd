/*
 * Holds a project's pictures in a list and answers questions over all of them: the area they
 * cover, the resolution they offer, the sectors they reach. Loading turns each stored element into
 * a picture of its kind, or into one that merely keeps the element so that saving can write it
 * back. The list and the texture manager share the images: the list starts and ends the manager,
 * and a move is made in both. The area queries lock each picture for reading in turn and pass over
 * inactive ones. New transformation settings are handed out first and take effect with a separate
 * update.
 */
#include "pictures/UvxPMPictures.h"

#include <algorithm>
#include <cmath>

#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "core/UXMLTag.h"
#include "engine/bim/UMorvexBIM.h"
#include "engine/binding/dgmtex.h"
#include "pictures/UvxPMPicture.h"
#include "project/UApplicationStatusbar.h"
#include "project/UvxPMObjectList.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "scene/objects/UoglStoredFields.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMPictureAbstract, TvxPMObjectBIM)
VX_REGISTER_CLASS(TvxPMPictureKept, TvxPMPictureAbstract)
VX_REGISTER_CLASS(TvxPMPictures, TvxPMProjectMember)

namespace {

// Every project made from now on keeps its pictures here.
const bool g_registered = [] {
    // Only the registration runs during static initialisation; the factory runs later, when a
    // project asks for this member, and binds the new list to that project.
    registerProjectMember("pictures", [](TvxPMProjectInterface& Aproject) {
        return std::make_unique<TvxPMPictures>(&Aproject);
    });
    return true;
}();

// Boxes that merely touch do not overlap: 0..100 and 100..200 fail because 100 > 100 is false.
// Both axes must overlap.
bool overlapsStrictly(const TFloat2d& Apmin, const TFloat2d& Apmax, const TFloat2d& Agmin,
                      const TFloat2d& Agmax) {
    return Apmax.x > Agmin.x && Agmax.x > Apmin.x && Apmax.y > Agmin.y && Agmax.y > Apmin.y;
}

// A picture of the kind the type names (older files name the many-format kind by its
// former name); null for a kind this build does not know.
std::unique_ptr<TvxPMPictureAbstract> createPicture(const std::string& Atype,
                                                    TvxPMProjectInterface* Aproject) {
    if (Atype.empty() || Atype == "TvxPMPicture")
        return std::make_unique<TvxPMPicture>(0, Aproject);
    if (Atype == "TvxPMPicturePelko" || Atype == "TvxPMPictureECW")
        return std::make_unique<TvxPMPicturePelko>(0, Aproject);
    return nullptr;
}

} // namespace

// --- a picture ----------------------------------------------------------------------------

void TvxPMPictureAbstract::writeBIMObject(TBIMObject& AbimObject) {
    TvxPMObjectBIM::writeBIMObject(AbimObject);
    AbimObject.AddFamily_BASE(getName(), "");
}

// The setters here change only the picture's own state. TvxPMPicture overrides those for activity,
// level and transparency to inform the texture manager as well.
void TvxPMPictureAbstract::setActive(bool Avalue) {
    changeValue(m_active, Avalue);
}

void TvxPMPictureAbstract::setLevel(int32_t Avalue) {
    changeValue(m_level, Avalue);
}

void TvxPMPictureAbstract::setTrans(bool Avalue) {
    changeValue(m_trans, Avalue);
}

void TvxPMPictureAbstract::setTranscol(int32_t Avalue) {
    changeValue(m_tcol, Avalue);
}

// PICTURE_FLAG_EXTENT among these bits decides whether the list counts the picture in getMinmax
// and checkSector.
void TvxPMPictureAbstract::setFlags(int32_t Avalue) {
    changeValue(m_flags, Avalue);
}

// Gives the pixel size the whole area would need to show this picture at its own resolution. A
// picture 100 pixels and 100 m wide, overlapping an area 400 m wide by 50 m, gives 100 * 50 / 100
// * 400 / 50 = 400 pixels.
void TvxPMPictureAbstract::getMaxResolution(const TFloat2d& Agmin, const TFloat2d& Agmax, int32_t& resx,
                                            int32_t& resy) const {
    resx = resy = 0;
    TFloat2d pmin{}, pmax{};
    // Areas that only touch the picture also leave 0 x 0, so the overlap below cannot have a
    // negative size.
    if (!getMinmax(pmin, pmax) || Agmin.x >= pmax.x || pmin.x >= Agmax.x || Agmin.y >= pmax.y ||
        pmin.y >= Agmax.y)
        return;
    const TFloat2d imin = makeFloat2d(std::max(pmin.x, Agmin.x), std::max(pmin.y, Agmin.y));
    const TFloat2d imax = makeFloat2d(std::min(pmax.x, Agmax.x), std::min(pmax.y, Agmax.y));
    int32_t px = 0, py = 0;
    getPixels(px, py);
    // The pixels falling into the overlap, scaled up to the whole area.
    const double x = px * (imax.x - imin.x) / (pmax.x - pmin.x) * (Agmax.x - Agmin.x) / (imax.x - imin.x);
    const double y = py * (imax.y - imin.y) / (pmax.y - pmin.y) * (Agmax.y - Agmin.y) / (imax.y - imin.y);
    // A picture without width or height makes the division above yield a value that is not finite,
    // which becomes 0. Limiting the rest to the int32_t range before rounding keeps the conversion
    // defined.
    const auto clamp = [](double Avalue) {
        return std::isfinite(Avalue)
                   ? static_cast<int32_t>(std::lround(std::clamp(Avalue, 0.0, 2147483647.0)))
                   : 0;
    };
    resx = clamp(x);
    resy = clamp(y);
}

bool TvxPMPictureAbstract::isLoadAllowed(const TXMLTag& Axmltag) const {
    // The patterns of the picture kinds are written in upper case, so the extension is raised to
    // match and "a.tga" is treated like "a.TGA".
    const std::string extension = upperCaseText(getFileExt(Axmltag.getParam("name")));
    return extension.size() > 1 && getFileExtanders().find(extension) != std::string::npos;
}

// Whether the picture is drawn (off when the attribute is missing), then its transparency and
// flags, each written only where it differs from what a missing attribute reads as. The id
// and the name are written by hand: a missing id keeps the picture's own, and the name is
// each kind's own.
template <class V>
void TvxPMPictureAbstract::fields(V& Av) {
    using Self = TvxPMPictureAbstract;
    Av(&Self::m_active, TStoredField<bool>{.xml = "active"});
    Av(&Self::m_level, TStoredField<int32_t>{.xml = "tlevel", .xmlOmitsFallback = true});
    Av(&Self::m_trans, TStoredField<bool>{.xml = "transtest", .xmlOmitsFallback = true});
    Av(&Self::m_tcol, TStoredField<int32_t>{.xml = "tcol", .xmlOmitsFallback = true});
    // Flags equal to PICTURE_FLAG_EXTENT are left out of the file and read back as that value, so
    // a picture stored without the attribute still counts towards the extent.
    Av(&Self::m_flags,
       TStoredField<int32_t>{.xml = "flags", .fallback = PICTURE_FLAG_EXTENT, .xmlOmitsFallback = true});
}

void TvxPMPictureAbstract::save(TXMLTag& Axmltag) {
    Axmltag.setParamGuid("id", m_id);
    Axmltag.setParam("name", getName());
    writeFieldsXML(*this, Axmltag);
    setUnChanged();
}

void TvxPMPictureAbstract::load(const TXMLTag& Axmltag) {
    setId(Axmltag.getParamGuid("id"));
    readFieldsXML(*this, Axmltag);
    // Reading the fields writes the members directly and bypasses the setters, so the settings
    // have to be passed on here in one go.
    passSettings();
    // Comes last so that nothing set while loading leaves the picture marked as changed.
    setUnChanged();
}

// --- a picture kept as it was read --------------------------------------------------------

TvxPMPictureKept::TvxPMPictureKept() {
    // A kept element has no image to show. Being inactive, it is passed over by the extent,
    // resolution and sector queries.
    m_active = false;
}

std::string TvxPMPictureKept::getName() const {
    const TXMLTag* element = m_element.getElement();
    return element ? element->getParam("name") : std::string();
}

// Writes the kept element back instead of calling the base version, so attributes this build does
// not interpret are not reduced to the known fields.
void TvxPMPictureKept::save(TXMLTag& Axmltag) {
    m_element.writeBack(Axmltag);
    setUnChanged();
}

void TvxPMPictureKept::load(const TXMLTag& Axmltag) {
    m_element.keep(Axmltag);
    setId(Axmltag.getParamGuid("id"));
    setUnChanged();
}

// --- the list -----------------------------------------------------------------------------

TvxPMPictures::TvxPMPictures(TvxPMProjectInterface* Aproject) : m_project(Aproject), m_pictures(64) {
    TDGMTexManager::Init();
}

TvxPMPictures::~TvxPMPictures() {
    // Each picture takes its image out of the manager, which goes last.
    m_pictures.reset();
    TDGMTexManager::Done();
}

bool TvxPMPictures::getChanged() const {
    return isListChanged<TvxPMPictureAbstract>(m_changed, m_pictures);
}

void TvxPMPictures::reset() {
    TvxPMProjectMember::reset();
    // The pictures must go before the manager is ended, as in the destructor, because each takes
    // its image out of it. Starting the manager again leaves it ready for the next load.
    m_pictures.reset();
    TDGMTexManager::Done();
    TDGMTexManager::Init();
    m_defaulttabmode = 1;
}

void TvxPMPictures::resetBIMObject() {
    TvxPMProjectMember::resetBIMObject();
    for (int32_t i = 1; i <= getPictureCount(); ++i) {
        TWriteGuard guard(*getPicture(i));
        getPicture(i)->resetBIMObject();
    }
}

// Ownership passes to the list, so a caller that still needs the picture takes a reference
// beforehand, as insertPicture does. No lock is taken here; insertPicture holds the list's write
// lock around the call.
int32_t TvxPMPictures::addPicture(std::unique_ptr<TvxPMPictureAbstract> Apicture) {
    setChanged();
    return m_pictures.add(Apicture.release());
}

bool TvxPMPictures::addContractSource(const TvxPMContractSource& Asource, TvxPMTransform& Atransform) {
    auto picture = std::make_unique<TvxPMPicturePelko>(0, m_project);
    {
        TWriteGuard guard(*picture);
        // The settings must be in place before load, which positions the image through them. Set
        // afterwards, they would wait for updateTransform.
        picture->setTransform(Atransform);
        picture->load(Asource.file, Asource.geoRefFile);
        picture->setTranscol(Asource.trans ? Asource.transcol : 0);
        picture->setTrans(Asource.trans);
        picture->setLevel(Asource.level);
    }
    // A source that gave no image is destroyed on return, and the list is neither extended nor
    // marked as changed.
    if (!picture->hasData())
        return false;
    addPicture(std::move(picture));
    return true;
}

int32_t TvxPMPictures::getActivePictureCount() const {
    int32_t count = 0;
    for (int32_t i = 1; i <= getPictureCount(); ++i)
        count += getPicture(i)->getActive() ? 1 : 0;
    return count;
}

void TvxPMPictures::movePicture(const TvxPMPictureAbstract& Apicturefrom,
                                const TvxPMPictureAbstract& Apictureto, int32_t Adragmode) {
    TWriteGuard guard(*this);
    const int32_t from = search(Apicturefrom.getId());
    const int32_t target = getDragTarget(from, search(Apictureto.getId()), Adragmode);
    // Without a target, or with the picture already in place, neither the manager nor the changed
    // mark is touched.
    if (target == 0 || target == from)
        return;
    // The manager's drawing order first: the image moves to the place of the one now there.
    const auto* a = dynamic_cast<const TvxPMPicture*>(getPicture(from));
    // A kept picture has no image in the manager, so a move from or to its place changes the list
    // order alone.
    const auto* b = dynamic_cast<const TvxPMPicture*>(getPicture(target));
    if (a && b)
        TDGMTexManager::MoveImage(a->ident(), b->ident());
    m_pictures.moveItem(from, target);
    setChanged();
}

void TvxPMPictures::deletePicture(int32_t Aind) {
    m_pictures.deleteObject(Aind);
    setChanged();
}

int32_t TvxPMPictures::search(const TGUID& Aid) const {
    return searchListById<TvxPMPictureAbstract>(m_pictures, Aid);
}

int32_t TvxPMPictures::search(const std::string& Aname) const {
    return searchListByName<TvxPMPictureAbstract>(m_pictures, Aname);
}

bool TvxPMPictures::getMinmax(TFloat2d& gmin, TFloat2d& gmax, bool Areset) const {
    bool found = false;
    for (int32_t i = 1; i <= getPictureCount(); ++i) {
        TvxPMPictureAbstract& picture = *getPicture(i);
        TReadGuard guard(picture);
        TFloat2d pmin{}, pmax{};
        // A picture counts only when it is active, carries the extent flag and has been placed.
        if (!picture.getActive() || (picture.getFlags() & PICTURE_FLAG_EXTENT) == 0 ||
            !picture.getMinmax(pmin, pmax))
            continue;
        // With Areset the first counted picture replaces the caller's box; without it the box is
        // widened from the values passed in, so these must be set. Pictures at 0..100 and 50..300
        // together give 0..300.
        if (Areset && !found) {
            gmin = pmin;
            gmax = pmax;
        } else {
            gmin = makeFloat2d(std::min(gmin.x, pmin.x), std::min(gmin.y, pmin.y));
            gmax = makeFloat2d(std::max(gmax.x, pmax.x), std::max(gmax.y, pmax.y));
        }
        found = true;
    }
    if (!Areset)
        return false;
    if (!found)
        gmin = gmax = TFloat2d{};
    return found;
}

void TvxPMPictures::getMaxResolution(const TFloat2d& Agmin, const TFloat2d& Agmax, int32_t& resx,
                                     int32_t& resy) const {
    // Starting from 1 keeps the result usable as a size when no picture overlaps. Each direction
    // takes its own maximum: 400 x 100 and 200 x 300 give 400 x 300.
    resx = resy = 1;
    for (int32_t i = 1; i <= getPictureCount(); ++i) {
        TvxPMPictureAbstract& picture = *getPicture(i);
        TReadGuard guard(picture);
        if (!picture.getActive())
            continue;
        int32_t x = 0, y = 0;
        picture.getMaxResolution(Agmin, Agmax, x, y);
        resx = std::max(resx, x);
        resy = std::max(resy, y);
    }
}

// Clears valid when no picture reaches the sector but never sets it, so a false passed in stays
// false.
void TvxPMPictures::getValidSector(const TFloat2d& Agmin, const TFloat2d& Agmax, bool& valid) const {
    if (!checkSector(Agmin, Agmax))
        valid = false;
}

// Needs the extent flag and a real overlap, and stops at the first picture that has both.
bool TvxPMPictures::checkSector(const TFloat2d& Amin, const TFloat2d& Amax) const {
    for (int32_t i = 1; i <= getPictureCount(); ++i) {
        TvxPMPictureAbstract& picture = *getPicture(i);
        TReadGuard guard(picture);
        TFloat2d pmin{}, pmax{};
        if (picture.getActive() && (picture.getFlags() & PICTURE_FLAG_EXTENT) != 0 &&
            picture.getMinmax(pmin, pmax) && overlapsStrictly(pmin, pmax, Amin, Amax))
            return true;
    }
    return false;
}

std::vector<std::unique_ptr<TBIMObject>> TvxPMPictures::getCoveringBIMObjects(const TFloat2d& Amin,
                                                                              const TFloat2d& Amax) const {
    std::vector<std::unique_ptr<TBIMObject>> objects;
    // The iterator does not look at the extent flag, so pictures excluded from the project's
    // extent still deliver their objects here.
    TvxPMPicturesIterator iterator;
    for (bool more = iterator.init(Amin, Amax, *this); more; more = iterator.next()) {
        TvxPMPictureAbstract& picture = *iterator.getPicture();
        TReadGuard guard(picture);
        if (std::unique_ptr<TBIMObject> object = picture.getBIMObject())
            objects.push_back(std::move(object));
    }
    return objects;
}

// Only hands out the settings; the images stay where they are until updateTransform runs. Kept
// pictures have no transformation and are skipped.
void TvxPMPictures::setTransform(TvxPMTransform& Atransform) {
    for (int32_t i = 1; i <= getPictureCount(); ++i)
        if (auto* picture = dynamic_cast<TvxPMPicture*>(getPicture(i))) {
            TWriteGuard guard(*picture);
            picture->setTransform(Atransform);
        }
}

void TvxPMPictures::updateTransform() {
    for (int32_t i = 1; i <= getPictureCount(); ++i)
        if (auto* picture = dynamic_cast<TvxPMPicture*>(getPicture(i))) {
            TWriteGuard guard(*picture);
            picture->updateTransform();
            logProjectLine(PROCESSLOG_DUMP, resourceText(TEXT_INPUT_REREAD, {picture->getName()}));
        }
}

// Meant to run once after a batch: load calls it after the last element, and an import when it
// ends.
void TvxPMPictures::doneConvert() {
    for (int32_t i = 1; i <= getPictureCount(); ++i)
        getPicture(i)->doneConvert();
}

// Kept pictures count too, so a list whose images could not be shown still has data.
bool TvxPMPictures::hasData() const {
    return getPictureCount() > 0;
}

void TvxPMPictures::save(TXMLTag& Axmltag) {
    Axmltag.setParamGuid("id", m_id);
    // Left out at 1, the value load assumes for a missing attribute.
    if (m_defaulttabmode != 1)
        Axmltag.setParamInt("tabmode", m_defaulttabmode);
    saveListItems<TvxPMPictureAbstract, TvxPMPictureKept>(Axmltag, m_pictures);
    setUnChanged();
}

void TvxPMPictures::load(const TXMLTag& Axmltag) {
    setId(Axmltag.getParamGuid("id"));
    m_defaulttabmode = Axmltag.getParamInt("tabmode", 1);
    // Three cases end with a kept element: an unknown type, an extension the kind does not accept,
    // and an image without data. Each leaves the pointer null, and the last step fills it, so the
    // list gets an entry for every element handed in here.
    loadListItems<TvxPMPictureAbstract>(Axmltag, m_pictures, [this](const TXMLTag& Achild, bool& loaded) {
        const std::string type = Achild.getParam("type");
        std::unique_ptr<TvxPMPictureAbstract> picture = createPicture(type, m_project);
        if (!picture) {
            logProjectLine(PROCESSLOG_ERROR, resourceText(TEXT_INPUT_UNKNOWN_KIND, {type}));
        } else if (!picture->isLoadAllowed(Achild)) {
            logProjectLine(PROCESSLOG_ERROR,
                           resourceText(TEXT_PICTURE_KIND_MISMATCH, {Achild.getParam("name")}));
            picture.reset();
        } else {
            {
                // The lock has its own block because a picture that failed is destroyed just
                // below, which must not happen while its lock is held.
                TWriteGuard guard(*picture);
                picture->load(Achild);
            }
            loaded = picture->hasData();
            if (!loaded)
                picture.reset(); // it logged why; its image leaves the manager
        }
        // A picture that cannot be shown stays as it was read, so that saving keeps it.
        if (!picture) {
            picture = std::make_unique<TvxPMPictureKept>();
            picture->load(Achild);
        }
        return picture;
    });
    doneConvert();
    setUnChanged();
}

// --- the iterator -------------------------------------------------------------------------

bool TvxPMPicturesIterator::init(const TFloat2d& Amin, const TFloat2d& Amax, const TvxPMPictures& Apictures) {
    m_min = Amin;
    m_max = Amax;
    m_index = 0;
    m_pictures = &Apictures;
    return next();
}

bool TvxPMPicturesIterator::next() {
    if (!m_pictures)
        return false;
    // The index is raised before each look, so the walk starts at 1 and a later call resumes
    // behind the last match.
    while (++m_index <= m_pictures->getPictureCount()) {
        TvxPMPictureAbstract& picture = *m_pictures->getPicture(m_index);
        // Released on return, so the caller takes its own lock before using the picture found, as
        // getCoveringBIMObjects does.
        TReadGuard guard(picture);
        TFloat2d pmin{}, pmax{};
        if (picture.getActive() && picture.getMinmax(pmin, pmax) && isBoxOverlap2d(pmin, pmax, m_min, m_max))
            return true;
    }
    return false;
}

} // namespace vx
