/*
 * Keeps a georeferenced raster picture in step with its image in the DGM texture manager, tied
 * together by m_ident, and stores it as XML and as a BIM object. Loading sets the file names,
 * registers the image, then places it using a geo-reference file and the picture's transform, so
 * both must be known before the image is opened. One kind opens files as they are; the other first
 * writes out an embedded geo-reference where no file holds one. Name and value pairs from side
 * files go along into the BIM object.
 */
#include "pictures/UvxPMPicture.h"

#include "core/UEncodingEncoder.h"
#include "core/UFileUtils.h"
#include "core/UParser.h"
#include "core/UProcessLogInterface.h"
#include "core/UResultCodes.h"
#include "core/UStoredFileNames.h"
#include "core/UStrUtils.h"
#include "core/UXMLTag.h"
#include "engine/bim/UMorvexBIM.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "engine/binding/dgmtex.h"
#include "engine/binding/values.h"
#include "geodesy/transform/UTransformer.h"
#include "pictures/UGeoReferencer.h"
#include "pictures/UImageConvert.h"
#include "project/UvxPMProjectInterface.h"
#include "project/UvxPMTransform.h"
#include "resources/UApplication.h"
#include "resources/UFormatRegistry.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "scene/objects/UoglStoredFields.h"

namespace vx {

VX_REGISTER_CLASS(TvxPMPicture, TvxPMPictureAbstract)
VX_REGISTER_CLASS(TvxPMPicturePelko, TvxPMPicture)

namespace {

template <class TPicture>
std::unique_ptr<TvxPMPictureAbstract> makePicture(int32_t Atabmode, TvxPMProjectInterface* Aproject) {
    return std::make_unique<TPicture>(Atabmode, Aproject);
}

} // namespace

// New pictures: TGA files stay with the plain kind, which reads them without converting.
VX_REGISTER_FORMAT(tgaPicture, {"TGA picture", TvxPMPicture::getClassFileExtanders(), TFormatKind::picture,
                                nullptr, TPictureFactory(makePicture<TvxPMPicture>)})
VX_REGISTER_FORMAT(convertedPicture,
                   {"converted picture", TvxPMPicturePelko::getConvertedFileExtanders(), TFormatKind::picture,
                    nullptr, TPictureFactory(makePicture<TvxPMPicturePelko>)})

namespace {

constexpr int32_t BIM_TEXT_VALUE = 1000;

// Reads the lines of a side file, each up to its line end and trimmed; empty lines are
// passed over. Stops quietly at the end or at a read error.
template <class OnLine>
void readLines(const std::string& Afilename, OnLine AonLine) {
    // The catch spans the callback too, so an exception thrown by AonLine also ends the reading
    // quietly, with the lines handled before it kept.
    try {
        TParser parser(Afilename, DECODING_CODEPAGE, TEncodingEncoder::getDefaultEncoding());
        while (!parser.atEnd()) {
            const std::string line(trimView(parser.getToChars("\r\n")));
            parser.skipChars("\r\n");
            // Callers rely on this test: they look at Aline[0] without checking the length.
            if (!line.empty())
                AonLine(line);
        }
    } catch (...) {
        // What was read stays.
    }
}

// The parts of Atext between blanks; blanks inside double quotes or brackets belong to
// their part.
std::vector<std::string> splitTokens(const std::string& Atext) {
    std::vector<std::string> tokens;
    std::string current;
    bool quoted = false;
    // Round and square brackets share this one counter. It is lowered only while above 0, because
    // a stray closing bracket would otherwise push it below 0 and no later blank would split: "a)
    // b" still gives "a)" and "b".
    int depth = 0;
    for (char ch : Atext) {
        if (ch == '"')
            quoted = !quoted;
        else if (!quoted && (ch == '(' || ch == '['))
            ++depth;
        else if (!quoted && depth > 0 && (ch == ')' || ch == ']'))
            --depth;
        // Only the space character splits, and only outside quotes and brackets: "a=(1 2) b" gives
        // "a=(1 2)" and "b". After an opening quote that is never closed, the rest of the text
        // stays one part.
        if (ch == ' ' && !quoted && depth == 0) {
            if (!current.empty())
                tokens.push_back(std::move(current));
            // Needed after the move above, which leaves the string's content unspecified; it also
            // makes a run of blanks yield no empty parts.
            current.clear();
        } else {
            current += ch;
        }
    }
    if (!current.empty())
        tokens.push_back(std::move(current));
    return tokens;
}

} // namespace

// --- side files ---------------------------------------------------------------------------

void TDBStringPairsData::add(const std::string& Aright) {
    if (Aright.empty())
        return;
    // The separator is put in only between values: adding "10" and then "20" to an empty right
    // side gives "10, 20".
    right += right.empty() ? Aright : ", " + Aright;
}

// Returns the index of the new pair. Indices start at 1, so callers can use 0 for "no pair yet".
int32_t TDBStringPairs::add(const std::string& Aleft, const std::string& Aright) {
    m_items.emplace_back();
    m_items.back().init(Aleft, Aright);
    return maxind();
}

// Takes two line forms. A line starting with "<" is searched for name=value parts, any other line
// is one "name: value" pair. Pairs lacking a name or a value are dropped.
void TDBStringPairs::loadMETA(const std::string& Afilename) {
    readLines(Afilename, [this](const std::string& Aline) {
        if (Aline[0] == '<') {
            for (const std::string& token : splitTokens(Aline)) {
                // The tag's own name has no equals sign and is passed over: in <Ref a="x y" b=5>
                // only a and b become pairs, with the values "x y" (without its quotes) and 5.
                const size_t equals = token.find('=');
                if (equals == std::string::npos)
                    continue;
                const std::string name(trimView(std::string_view(token).substr(0, equals)));
                std::string_view value = trimView(std::string_view(token).substr(equals + 1));
                // The closing bracket has to go before the quotes, since in "5"> the last quote is
                // not at the end until then. A bracket inside the quotes is kept.
                while (!value.empty() && value.back() == '>')
                    value.remove_suffix(1);
                // The size test keeps a lone quote character from being taken as both the opening
                // and the closing one.
                while (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                    value = value.substr(1, value.size() - 2);
                if (!name.empty() && !value.empty())
                    add(name, std::string(value));
            }
            return;
        }
        // Splitting at the first colon lets the value hold more of them: "Time: 10:30" gives
        // "Time" and "10:30".
        const size_t colon = Aline.find(':');
        if (colon == std::string::npos)
            return;
        const std::string name(trimView(std::string_view(Aline).substr(0, colon)));
        const std::string value(trimView(std::string_view(Aline).substr(colon + 1)));
        if (!name.empty() && !value.empty())
            add(name, value);
    });
}

// A line starting with "#" opens a new pair, and the lines below it are gathered into that pair's
// right side, joined by commas. A heading with no lines below it still makes a pair.
void TDBStringPairs::loadINFO(const std::string& Afilename) {
    int32_t current = 0;
    readLines(Afilename, [&](const std::string& Aline) {
        if (Aline[0] == '#') {
            std::string_view name = Aline;
            // Colons at the end are cut before the trim, so "# Size :" becomes "# Size". The "#"
            // remains part of the name.
            while (!name.empty() && name.back() == ':')
                name.remove_suffix(1);
            // From here on current is at least 1. Lines ahead of the first heading find it still 0
            // and are dropped.
            current = add(std::string(trimView(name)), "");
        } else if (current > 0) {
            getItemData(current).add(Aline);
        }
    });
}

// --- a picture ----------------------------------------------------------------------------

TvxPMPicture::TvxPMPicture(int32_t Atabmode, TvxPMProjectInterface* Aproject)
    : m_tabmode(Atabmode), m_transform(newSourceTransform(Aproject)) {}

TvxPMPicture::~TvxPMPicture() {
    // A negative m_ident means that no image is registered, so there is nothing to give back.
    if (m_ident >= 0)
        TDGMTexManager::RemoveImage(m_ident);
}

// The transform tracks its own changes, so an edit made there counts as a change of the picture as
// well.
bool TvxPMPicture::getChanged() const {
    return TvxPMPictureAbstract::getChanged() || m_transform->getChanged();
}

// Like the setters below, this first lets the base class store the value and then hands the stored
// field, not the argument, to the texture manager.
void TvxPMPicture::setActive(bool Avalue) {
    TvxPMPictureAbstract::setActive(Avalue);
    TDGMTexManager::SetActive(m_ident, m_active);
}

void TvxPMPicture::setLevel(int32_t Avalue) {
    TvxPMPictureAbstract::setLevel(Avalue);
    TDGMTexManager::SetTransparencyLevel(m_ident, m_level);
}

void TvxPMPicture::setTrans(bool Avalue) {
    TvxPMPictureAbstract::setTrans(Avalue);
    // With transparency off the manager gets colour 0 while m_tcol keeps its value. With m_tcol at
    // 255, switching off sends 0 and switching on again sends 255.
    TDGMTexManager::SetTransparentColor(m_ident, m_trans, m_trans ? m_tcol : 0);
}

void TvxPMPicture::setTranscol(int32_t Avalue) {
    TvxPMPictureAbstract::setTranscol(Avalue);
    TDGMTexManager::SetTransparentColor(m_ident, m_trans, m_trans ? m_tcol : 0);
}

// Sends the stored settings again without altering them; m_ident must already belong to the image
// that is to receive them.
void TvxPMPicture::passSettings() {
    TDGMTexManager::SetActive(m_ident, m_active);
    TDGMTexManager::SetTransparencyLevel(m_ident, m_level);
    TDGMTexManager::SetTransparentColor(m_ident, m_trans, m_trans ? m_tcol : 0);
}

bool TvxPMPicture::getMinmax(TFloat2d& gmin, TFloat2d& gmax) const {
    double bounds[4]; // left, top, right, bottom
    if (TDGMTexManager::GetImageBounds(m_ident, reinterpret_cast<int64_t>(bounds)) != 0)
        return false;
    // The manager's order is left, top, right, bottom, so the lower corner takes elements 0 and 3
    // and the upper corner 2 and 1. On failure both outputs stay untouched.
    gmin = makeFloat2d(bounds[0], bounds[3]);
    gmax = makeFloat2d(bounds[2], bounds[1]);
    return true;
}

void TvxPMPicture::getPixels(int32_t& pixelsx, int32_t& pixelsy) const {
    TdgmtexResolution resolution;
    // A failed query may have left the structure partly filled, so it is put back to its default
    // state before it is read.
    if (TDGMTexManager::GetImageResolution(m_ident, reinterpret_cast<int64_t>(&resolution)) != 0)
        resolution = TdgmtexResolution{};
    pixelsx = resolution.width;
    pixelsy = resolution.height;
}

// The names are stored first because opening the image looks up the geo-reference through them.
// Only positive codes are logged, while every code other than 0 leaves the picture invalid.
void TvxPMPicture::load(const std::string& Afilename, const std::string& AgeorefFilename) {
    m_filename = Afilename;
    m_georeffilename = AgeorefFilename;
    const int32_t code = openImage(Afilename);
    if (code > 0)
        logProjectLine(PROCESSLOG_ERROR,
                       resourceText(TEXT_INPUT_UNREADABLE, {Afilename, getErrorText(code)}));
    m_valid = code == 0;
    setChanged();
}

int32_t TvxPMPicture::openImage(const std::string& Afilename) {
    m_imagefilename = Afilename;
    // An image from an earlier load is removed first, since m_ident is about to be overwritten and
    // is the only handle to it.
    if (m_ident >= 0)
        TDGMTexManager::RemoveImage(m_ident);
    TLocation location(Afilename);
    m_ident = TDGMTexManager::AddImage(&location);
    if (m_ident < 0) {
        // All failures are brought to the single value -1.
        m_ident = -1;
        return RESULT_NO_DOCUMENT;
    }
    // A newly opened image starts active and at level 0, whatever was set before. If the
    // geo-reference then fails, the image stays registered under m_ident until the next opening or
    // the destructor.
    setActive(true);
    setLevel(0);
    return applyGeoReference();
}

// A file named explicitly wins as long as it exists; otherwise one is looked up by the opened
// image's name, then by the picture's own name. An empty result means that none was found.
std::string TvxPMPicture::getGeoreferenceFile() const {
    if (!m_georeffilename.empty() && fileExists(m_georeffilename))
        return m_georeffilename;
    std::string found;
    if (TGeoReferencerInterface::getGeoReferenceFile(m_imagefilename, found) ||
        TGeoReferencerInterface::getGeoReferenceFile(m_filename, found))
        return found;
    return {};
}

// The read guard covers only the building of the transformer; the caller owns the result, and null
// means that the transform could not supply one.
std::unique_ptr<TTransformerInterface> TvxPMPicture::transformer() const {
    TReadGuard guard(*m_transform);
    std::unique_ptr<TTransformerInterface> transformer;
    if (!m_transform->getTransformer(transformer))
        return nullptr;
    return transformer;
}

std::unique_ptr<TGeoReferencerInterface> TvxPMPicture::createGeoReferencer() const {
    std::unique_ptr<TTransformerInterface> transformer = this->transformer();
    return transformer ? createGeoReferencer(std::move(transformer)) : nullptr;
}

std::unique_ptr<TGeoReferencerInterface>
TvxPMPicture::createGeoReferencer(std::unique_ptr<TTransformerInterface> Atransformer) const {
    const std::string file = getGeoreferenceFile();
    TdgmtexResolution resolution;
    // These checks come before the transformer is released, so on an early return the unique_ptr
    // still frees it.
    if (file.empty() ||
        TDGMTexManager::GetImageResolution(m_ident, reinterpret_cast<int64_t>(&resolution)) != 0)
        return nullptr;
    return TGeoReferencerInterface::getGeoReferencer(Atransformer.release(), true, file, resolution,
                                                     m_tabmode);
}

int32_t TvxPMPicture::applyGeoReference() {
    // A picture whose coordinates cannot be carried into the project's system fails on that,
    // whatever its geo-reference holds.
    std::unique_ptr<TTransformerInterface> transformer = this->transformer();
    if (!transformer)
        return RESULT_TRANSFORM_FAILED;
    auto referencer = createGeoReferencer(std::move(transformer));
    return referencer && referencer->reference(m_ident) ? RESULT_OK : RESULT_BAD_FORM;
}

void TvxPMPicture::setTransform(TvxPMTransform& Atransform) {
    // The write guard keeps readers such as transformer() and save() from meeting a half-copied
    // transform. The open image is not referenced anew here; applyGeoReference does that.
    TWriteGuard guard(*m_transform);
    m_transform->assign(Atransform);
}

// The geo-reference file named for the picture and how its table is read, each written only
// where it differs from what a missing attribute reads as.
template <class V>
void TvxPMPicture::fields(V& Av) {
    // For example, a tabmode of 1 leaves no attribute behind and a tag without one reads as 1
    // again, while 2 is written out.
    Av(&TvxPMPicture::m_georeffilename,
       TStoredField<std::string>{.xml = "georeffile", .xmlOmitsFallback = true});
    Av(&TvxPMPicture::m_tabmode,
       TStoredField<int32_t>{.xml = "tabmode", .fallback = 1, .xmlOmitsFallback = true});
}

void TvxPMPicture::save(TXMLTag& Axmltag) {
    TvxPMPictureAbstract::save(Axmltag);
    writeFieldsXML(*this, Axmltag);
    Axmltag.setParam("name", storedFileName(m_filename));
    // Replaces the plain path just written by the field list with its stored form, as is done for
    // the picture's name.
    if (!m_georeffilename.empty())
        Axmltag.setParam("georeffile", storedFileName(m_georeffilename));
    // An existing transform child is reused, so saving twice into the same tag does not add a
    // second one.
    TXMLTag* transform = Axmltag.findChild("transform");
    TReadGuard guard(*m_transform);
    m_transform->save(transform ? *transform : *Axmltag.newChild("transform"));
}

void TvxPMPicture::load(const TXMLTag& Axmltag) {
    // The order matters. Fields and transform come first because opening the image places it with
    // them. The base class reads its part afterwards, as opening resets the active state and
    // level. Opening also marks the picture changed, so that mark is cleared last.
    readFieldsXML(*this, Axmltag);
    loadTransformChild(Axmltag, *m_transform);
    load(Axmltag.getParam("name"), m_georeffilename);
    TvxPMPictureAbstract::load(Axmltag);
    setUnChanged();
}

void TvxPMPicture::writeBIMObject(TBIMObject& AbimObject) {
    TvxPMPictureAbstract::writeBIMObject(AbimObject);
    bimAddSourceFamily(AbimObject);
    bimSetSourceAttributes(AbimObject, m_filename);
    m_transform->writeToBIM(AbimObject);
    AbimObject.AddFamily(TBIM_FAMILY_DOP);

    auto storage = AbimObject.GetStorage();
    std::unique_ptr<TBIMObject> geoReference;
    // A referencer is built afresh from the current transform and file. Without one, or without a
    // storage, the reference is removed below, so none from an earlier write remains.
    if (auto referencer = createGeoReferencer(); referencer && storage)
        geoReference = referencer->writeToBIM(*storage);
    if (geoReference)
        AbimObject.SetReference(TBIM_ATTRIBUTE_SOURCE_GEOREFERENCE, geoReference.get());
    else
        AbimObject.TryRemoveValue(TBIM_ATTRIBUTE_SOURCE_GEOREFERENCE);

    TDBStringPairs pairs;
    for (const auto& [extension, reader] :
         {std::pair{".meta", &TDBStringPairs::loadMETA}, std::pair{".info", &TDBStringPairs::loadINFO}}) {
        // Side files are found by swapping the extension: "map.tga" leads to "map.meta" and
        // "map.info". Both feed the same list, the .meta pairs first.
        const std::string side = changeFileExt(m_filename, extension);
        if (fileExists(side))
            (pairs.*reader)(side);
    }
    if (pairs.maxind() == 0 || !storage)
        return;
    auto meta = storage->CreateObject();
    if (!meta)
        return;
    auto family = meta->AddAndGetFamily(TBIM_FAMILY_META);
    // Pair indices run from 1 up to and including maxind().
    for (int32_t i = 1; i <= pairs.maxind() && family; ++i) {
        const TDBStringPairsData& pair = pairs.getItemData(i);
        family->TryAddAttribute(pair.left, BIM_TEXT_VALUE, 0);
        // The test asks whether the attribute exists, not whether it was just added, so a name the
        // family already has gets its value too. Names the family did not accept are passed over.
        if (family->HasAttribute(pair.left))
            meta->SetUString(pair.left, pair.right);
    }
    AbimObject.SetReference(TBIM_ATTRIBUTE_SOURCE_META, meta.get());
}

// Extraction has to come before the base class opens the image, because that call ends by looking
// for the geo-reference file. An existing file is left as it is, and m_filename must already be
// set.
int32_t TvxPMPicturePelko::openImage(const std::string& Afilename) {
    const std::string target = getFullFileName(m_filename);
    if (!fileExists(TImageConvert::getGeoReferenceFile(target))) {
        // A picture without a geo-reference of its own is placed by its other files (a TAB
        // file, say): none embedded is no error here.
        TImageConvert convert;
        if (convert.setFile(target, "") && convert.hasEmbeddedGeoReference())
            convert.extractGeoReference();
    }
    return TvxPMPicture::openImage(Afilename);
}

} // namespace vx
