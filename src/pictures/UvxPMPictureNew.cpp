#include "pictures/UvxPMPictureNew.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "pictures/UvxPMPicture.h"
#include "pictures/UvxPMPictures.h"
#include "project/UApplicationStatusbar.h"
#include "project/UvxPMProject.h"
#include "project/UvxPMSectors.h"
#include "resources/UFormatRegistry.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

// An import is made for its project, never from data by name.
VX_REGISTER_CLASS_IMPL(TvxPMPictureNew, TObject, nullptr)

namespace {

std::function<void(bool)>& waitCursorHook() {
    static std::function<void(bool)> hook;
    return hook;
}

void showWaitCursor(bool Abusy) {
    if (waitCursorHook())
        waitCursorHook()(Abusy);
}

// The file a name stands for, links and "." or ".." steps resolved, so that two names of one
// file compare equal and two files whose names differ only in case do not.
std::string resolvedPath(const std::string& Aname) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::weakly_canonical(getFullFileName(Aname), error);
    return error ? getFullFileName(Aname) : path.string();
}

bool isInList(const TvxPMPictures& Apictures, const std::string& Aname) {
    const std::string wanted = resolvedPath(Aname);
    for (int32_t i = 1; i <= Apictures.getPictureCount(); ++i)
        if (resolvedPath(Apictures.getPicture(i)->getName()) == wanted)
            return true;
    return false;
}

std::string lowerCase(std::string Atext) {
    std::transform(Atext.begin(), Atext.end(), Atext.begin(),
                   [](unsigned char Ach) { return static_cast<char>(std::tolower(Ach)); });
    return Atext;
}

} // namespace

void dropPicturePreviews(TvxPMProject& Aproject, TvxPMPictureAbstract& Apicture) {
    TFloat2d gmin{}, gmax{};
    {
        TReadGuard guard(Apicture);
        if (!Apicture.getMinmax(gmin, gmax))
            return;
    }
    // The sectors lie relative to the project's zero point.
    const TFloat3d zero = *Aproject.getZero();
    TvxPMSectors& sectors = Aproject.getSectors();
    TWriteGuard guard(sectors);
    sectors.deletePreviews(makeFloat2d(gmin.x - zero.x, gmin.y - zero.y),
                           makeFloat2d(gmax.x - zero.x, gmax.y - zero.y), 1);
}

void setPictureWaitCursorHook(std::function<void(bool Abusy)> Ahook) {
    waitCursorHook() = std::move(Ahook);
}

TvxPMPictureNew::TvxPMPictureNew(TvxPMProject& Aproject) : m_project(Aproject) {
    showWaitCursor(true);
}

TvxPMPictureNew::~TvxPMPictureNew() {
    if (TvxPMPictures* pictures = this->pictures()) {
        TReadGuard guard(*pictures);
        pictures->doneConvert();
    }
    showWaitCursor(false);
}

std::string TvxPMPictureNew::getExtanders() {
    std::string result;
    for (const TFormatReader& format : TFormatRegistry::instance().readers())
        if (format.kind == TFormatKind::picture)
            result += (result.empty() ? "" : ";") + lowerCase(format.extensions);
    return result;
}

TvxPMPictures* TvxPMPictureNew::pictures() const {
    return dynamic_cast<TvxPMPictures*>(&m_project.getPictures());
}

void TvxPMPictureNew::setDefaults(const TvxPMProject& Aproject, TvxPMPictureAbstract& Apicture) {
    Apicture.setFlags(PICTURE_FLAG_EXTENT);
    Apicture.setLevel(0);
    const bool trans = Aproject.getTrnsprnt();
    Apicture.setTrans(trans);
    if (!trans)
        return;
    // The project keeps the colour as the platform stores it, the picture with red and blue
    // exchanged and the tolerance (a percentage in the project) as a byte of 1 to 255 on top.
    const uint32_t colour = static_cast<uint32_t>(exchangeRedBlue(Aproject.getColtrs()));
    Apicture.setTranscol(pictureTransparentColour(colour, Aproject.getColtrstol() * 254 / 100 + 1));
}

void TvxPMPictureNew::addNewPicture(const std::string& Afilename) {
    if (std::unique_ptr<TvxPMPictureAbstract> picture = createPicture(Afilename))
        insertPicture(std::move(picture));
}

std::unique_ptr<TvxPMPictureAbstract> TvxPMPictureNew::createPicture(const std::string& Afilename) {
    TvxPMPictures* pictures = this->pictures();
    if (!pictures)
        return nullptr;
    TReadGuard listGuard(*pictures);
    const std::string name = getRelativeFileName(Afilename);
    const std::string status = resourceText(TEXT_INPUT_LOADING, {name});
    TApplicationStatusbar::status(status, 2);
    if (isInList(*pictures, name)) {
        logProjectLine(PROCESSLOG_ERROR, resourceText(TEXT_PICTURE_DUPLICATE, {name}));
        return nullptr;
    }
    // The kind that reads the whole extension; a part of one (".T") picks none, and the user
    // hears why nothing was added.
    const std::optional<TFormatReader> kind = TFormatRegistry::instance().find(name, TFormatKind::picture);
    if (!kind) {
        logProjectLine(PROCESSLOG_ERROR, resourceText("IDS_picture_no_kind", {name}));
        return nullptr;
    }
    std::unique_ptr<TvxPMPictureAbstract> picture =
        std::get<TPictureFactory>(kind->read)(pictures->getDefaulttabmode(), &m_project);
    {
        TWriteGuard guard(*picture);
        picture->load(name, "");
        setDefaults(m_project, *picture);
    }
    if (!picture->hasData())
        return nullptr;
    logProjectLine(PROCESSLOG_MESSAGE, status);
    return picture;
}

void TvxPMPictureNew::insertPicture(std::unique_ptr<TvxPMPictureAbstract> Apicture) {
    TvxPMPictures* pictures = this->pictures();
    if (!pictures || !Apicture)
        return;
    TvxPMPictureAbstract& picture = *Apicture;
    {
        TWriteGuard guard(*pictures);
        pictures->addPicture(std::move(Apicture));
    }
    dropPicturePreviews(m_project, picture);
}

} // namespace vx
