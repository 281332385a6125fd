/*
 * Writes a drawing as DXF text, a sequence of pairs of a group code line and a value line.
 * Construction writes the HEADER section at once; tables, blocks and entities follow in the order
 * the caller asks for, and close adds OBJECTS and the end mark. Pairs go through writeGroup, while
 * sectionAdd copies ready-made text from resources. Coordinates are transformed, tested against
 * the clip outline and then shifted and scaled. A block has to be announced by tablesBlock before
 * blockEnter can define it, because the handle kept in m_blocks links the two.
 */
#include "formats/dxf/UDXFFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "core/UEncodingEncoder.h"
#include "core/UProcessLogInterface.h"
#include "core/UResultCodes.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UTextOutput.h"
#include "formats/dxf/UDXFFileOutlineHelper.h"
#include "formats/dxf/UDXFPat.h"
#include "geodesy/transform/UTransform2d.h"
#include "geometry/UDBOutline2dmm.h"
#include "geometry/UDBParameters.h"
#include "platform/CodePage.h"
#include "resources/UApplication.h"
#include "resources/UResource.h"
#include "resources/UResourceManager.h"

namespace vx {

VX_REGISTER_CLASS(TDXFBlocks, TDBAbstractSortString)
VX_REGISTER_ABSTRACT_CLASS(TDXFFile, TExportInterface)

// --- TDXFBlocks ---------------------------------------------------------------------

TDXFBlocks::TDXFBlocks(int32_t Aautoinc) : TDBAbstractSortString(sizeof(TDXFBlocksData), Aautoinc) {}

// The names have to be released here: in the base destructor a virtual call no longer reaches this
// class's resetItem.
TDXFBlocks::~TDXFBlocks() {
    reset();
}

void TDXFBlocks::resetItem(void* Aitem) {
    freeTextCopy(static_cast<PDXFBlocksData>(Aitem)->blockName);
}

// The entry owns its own copy of the name, which resetItem frees. The block handle stays 0 until
// blockEnter or setBlockHandle fills it in.
void TDXFBlocks::addBlock(std::string_view AblockName, int32_t AblockTableHandle) {
    TDXFBlocksData item{newTextCopy(AblockName), AblockTableHandle, 0};
    addItem(&item);
}

bool TDXFBlocks::setBlockHandle(std::string_view AblockName, int32_t AblockHandle) {
    PDXFBlocksData entry = getBlock(AblockName);
    if (entry)
        entry->blockHandle = AblockHandle;
    return entry != nullptr;
}

bool TDXFBlocks::hasBlock(std::string_view AblockName) const {
    return checkIndex(searchIndex(AblockName));
}

PDXFBlocksData TDXFBlocks::getBlock(std::string_view AblockName) {
    const int32_t ind = searchIndex(AblockName);
    return checkIndex(ind) ? getItemData(ind) : nullptr;
}

// --- construction -----------------------------------------------------------------------

TDXFFile::TDXFFile(std::unique_ptr<TTextOutput> Atopf, bool Amode3d, TResourceManager& Aresources)
    : m_topf(std::move(Atopf)), m_mode3d(Amode3d), m_resources(Aresources) {
    start();
}

TDXFFile::TDXFFile(const std::string& Afilename, bool Amode3d, TResourceManager& Aresources)
    : m_topf(std::make_unique<TTextOutputFile>(Afilename, DECODING_CODEPAGE, false, false)),
      m_mode3d(Amode3d), m_resources(Aresources) {
    start();
}

void TDXFFile::start() {
    m_pats = std::make_unique<TDXFPat>(m_resources);
    m_blocks = std::make_unique<TDXFBlocks>(64);
    m_polyhelper = std::make_unique<TDXFFileOutlineHelper>(this);
    sectionEnter(DXF_SECTION_HEADER);
    sectionAdd("DXF_HEADER");
    sectionEnd();
}

// The error code is lost here; a caller who wants it calls close first.
TDXFFile::~TDXFFile() {
    close();
}

// The first call does the work and later ones, the destructor's among them, return the stored
// code. Entering OBJECTS also ends a section still open.
int32_t TDXFFile::close() {
    if (m_closed)
        return m_closeError;
    m_closed = true;
    m_polyhelper.reset();
    sectionEnter(DXF_SECTION_OBJECTS);
    sectionAdd("DXF_OBJECTS");
    sectionEnd();
    writeGroup(0, "EOF");
    // A created file takes the old one's place only when every byte arrived.
    if (auto* file = dynamic_cast<TTextOutputFile*>(m_topf.get()))
        file->close();
    // Asked after the file is closed, so an error raised by closing counts too. An output without
    // a stream gives 0.
    TDataStreamInterface* stream = m_topf->stream();
    m_closeError = stream ? stream->error() : 0;
    logTransformFailures();
    return m_closeError;
}

// A drawing with layer 0 as its only layer entry. It ends inside ENTITIES, so the caller can write
// entities next and leave the ending to close.
void TDXFFile::makeDefault() {
    sectionEnter(DXF_SECTION_TABLES);
    sectionAdd("DXF_TABLES");
    tablesBlocksDefault();
    tablesLayersEnter();
    tablesLayer("0", 7, -1);
    tablesLayersEnd();
    sectionEnter(DXF_SECTION_BLOCKS);
    sectionAdd("DXF_BLOCKS");
    sectionEnter(DXF_SECTION_ENTITIES);
}

// --- settings ---------------------------------------------------------------------------

void TDXFFile::setDXF(const TBBox3d* Aboundbox, const TFloat3d& AexportZero, const TFloat3d& AexportScale,
                      bool Anormalize) {
    // Only the address is kept, for checkBounding, so the box must outlive its use there.
    m_originalBoundbox = Aboundbox;
    m_dxfzero = AexportZero;
    m_dxfscale = AexportScale;
    // Cleared before the early return, so a call without a box also drops the clipping and turning
    // of an earlier one.
    m_dxfcliprange.reset();
    m_dxftransform.reset();
    if (!Aboundbox)
        return;
    // The transformation can turn the box, so its four corners are carried over one by one: a and
    // b are the lower ones, c and d the upper ones.
    TFloat2d a = makeFloat2d(Aboundbox->min.x, Aboundbox->min.y);
    TFloat2d b = makeFloat2d(Aboundbox->max.x, Aboundbox->min.y);
    TFloat2d c = makeFloat2d(Aboundbox->min.x, Aboundbox->max.y);
    TFloat2d d = makeFloat2d(Aboundbox->max.x, Aboundbox->max.y);
    a = transformPoint2d(a);
    b = transformPoint2d(b);
    c = transformPoint2d(c);
    d = transformPoint2d(d);
    // Goes round the box as b, d, c, a; in the order a to d the outline would cross itself. Its
    // coordinates are those before shift and scale.
    auto clip = std::make_unique<TDBOutline2dmm>(4);
    clip->add(b, 0);
    clip->add(d, 0);
    clip->add(c, 0);
    clip->add(a, 0);
    clip->close();
    clip->orientate(true);
    m_dxfcliprange = std::move(clip);
    if (!Anormalize)
        return;
    const double lenAB = std::hypot(b.x - a.x, b.y - a.y);
    const double sa = lenAB * m_dxfscale.x;
    const double sb = std::hypot(c.x - a.x, c.y - a.y) * m_dxfscale.y;
    TFloat2d dir = makeFloat2d(b.x - a.x, b.y - a.y);
    if (lenAB > 1e-8)
        dir = makeFloat2d(dir.x / lenAB, dir.y / lenAB);
    // Three point pairs fix the transform: corner a goes to the origin, the direction a-b to the x
    // axis and its left-hand normal to the y axis.
    const TFloat2d b2 = makeFloat2d(a.x + sa * dir.x, a.y + sa * dir.y);
    const TFloat2d c2 = makeFloat2d(a.x - sb * dir.y, a.y + sb * dir.x);
    m_dxftransform = std::make_unique<TTransform2d>();
    m_dxftransform->setTransform(a, b2, c2, makeFloat2d(0, 0), makeFloat2d(sa, 0), makeFloat2d(0, sb));
}

void TDXFFile::setMinMaxZero() {
    m_min = TFloat3d{};
    m_max = TFloat3d{};
    // With the bits cleared, the next tracked value starts its axis afresh, so these zeros do not
    // enter the range.
    m_minmaxDefined = 0;
}

// The amounts are added as given, so widening the range takes negative Adminx and Adminy.
void TDXFFile::exflate(double Adminx, double Adminy, double Admaxx, double Admaxy) {
    m_min.x += Adminx;
    m_min.y += Adminy;
    m_max.x += Admaxx;
    m_max.y += Admaxy;
}

// An empty or blank name falls back to layer "0". The form for the file is worked out once here
// and kept beside the name.
void TDXFFile::setLayer(const std::string& Alayer) {
    m_layer = clearName(Alayer);
    if (m_layer.empty())
        m_layer = "0";
    m_layerText = layerText(m_layer);
}

// For example 2.5 gives 0.0025, and with AdoScale at an m_scale of 500 it gives 1.25.
double TDXFFile::getDrawingSizeMM(double AtargetSize, bool AdoScale) const {
    const double size = AtargetSize / 1000;
    return AdoScale ? size * m_scale : size;
}

// Compares plan extents in untransformed coordinates and ignores z. Boxes that merely touch pass:
// with a range up to x = 10, one starting at 10 is accepted and one at 10.1 is not.
bool TDXFFile::checkBounding(const TBBox3d& Aboundbox) const {
    if (!m_originalBoundbox)
        return true;
    const TBBox3d& box = *m_originalBoundbox;
    return !(Aboundbox.min.x > box.max.x || box.min.x > Aboundbox.max.x || Aboundbox.min.y > box.max.y ||
             box.min.y > Aboundbox.max.y);
}

// --- output rules -----------------------------------------------------------------------

namespace {

// Every "%%%" of Atext as one percent sign, each occurrence once.
std::string collapsePercents(std::string_view Atext) {
    std::string out;
    for (size_t i = 0; i < Atext.size(); ++i) {
        out += Atext[i];
        if (Atext.compare(i, 3, "%%%") == 0)
            i += 2;
    }
    return out;
}

bool isAscii(std::string_view Atext) {
    return std::all_of(Atext.begin(), Atext.end(),
                       [](char Ac) { return static_cast<unsigned char>(Ac) < 128; });
}

} // namespace

// For example "Höhe/Ω" becomes "Höhe__": the ö lies in the kept range, the slash and the Omega do
// not.
std::string TDXFFile::layerText(std::string_view Alayer) {
    // Layer names may not hold a backslash, so the escapes of other texts cannot be used:
    // characters of the file's code page (Latin-1's upper half in 1252) stay themselves,
    // any other becomes "_".
    if (isAscii(Alayer))
        return encodeText(Alayer, true);
    std::string out;
    for (const char16_t unit : utf8ToUtf16(Alayer)) {
        if (unit == '\\' || unit == '/')
            out += '_';
        else if (unit < 128)
            out += static_cast<char>(unit);
        else if (unit >= 0xA0 && unit <= 0xFF)
            out += utf16ToUtf8(std::u16string(1, unit));
        else
            out += '_';
    }
    return out;
}

// Codes are right-aligned to three places; 1070 simply takes four. Text outside ASCII goes out
// separately through write, with the code line before it and the line end after it.
void TDXFFile::writeGroup(int32_t Acode, std::string_view Atext) {
    const std::string_view eol = m_topf->lineEnding() == LINEENDING_CRLF ? std::string_view("\r\n")
                                 : m_topf->lineEnding() == LINEENDING_LF ? std::string_view("\n")
                                                                         : std::string_view();
    char code[16];
    const int n = std::snprintf(code, sizeof code, "%3d", Acode);
    m_line.assign(code, static_cast<size_t>(n));
    m_line += eol;
    const int32_t encoding = TEncodingEncoder::getDefaultEncoding();
    if (isAscii(Atext)) {
        // Nearly every value is ASCII: the pair goes out as one piece.
        m_line += Atext;
        m_line += eol;
        m_topf->writeNative(m_line, encoding);
        return;
    }
    m_topf->writeNative(m_line, encoding);
    m_topf->write(Atext, encoding);
    m_topf->writeNative(eol, encoding);
}

void TDXFFile::writeGroupInt(int32_t Acode, int32_t Avalue) {
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%d", Avalue);
    writeGroup(Acode, std::string_view(text, static_cast<size_t>(n)));
}

std::string TDXFFile::floatText(double Avalue) {
    std::string text = floatToStr(Avalue, 8);
    // Card-file layouts switch the thread's separator to ","; drawings always use ".".
    const char sep = getDecimalSeparator();
    if (sep != '.')
        std::replace(text.begin(), text.end(), sep, '.');
    return text;
}

std::string TDXFFile::handleText(int32_t Ahandle) {
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%X", static_cast<uint32_t>(Ahandle));
    return std::string(text, static_cast<size_t>(n));
}

// Each UTF-16 unit above 127 becomes an escape, so ä turns into \U+00E4 and a character beyond 16
// bits into two escapes, one per surrogate. AreplaceSlashes must be off where a backslash belongs
// to the text.
std::string TDXFFile::encodeText(std::string_view Atext, bool AreplaceSlashes) {
    std::string text(Atext);
    if (AreplaceSlashes)
        std::replace_if(
            text.begin(), text.end(), [](char Ac) { return Ac == '\\' || Ac == '/'; }, '_');
    if (isAscii(text))
        return text;
    std::string out;
    out.reserve(text.size() * 2);
    for (const char16_t unit : utf8ToUtf16(text)) {
        if (unit < 128) {
            out += static_cast<char>(unit);
        } else {
            char escape[16];
            std::snprintf(escape, sizeof escape, "\\U+%04X", static_cast<unsigned>(unit));
            out += escape;
        }
    }
    return out;
}

// Outer blanks go, inner ones and the listed signs become "_", and a backslash becomes a dot: " a
// b\c " gives "a_b.c".
std::string TDXFFile::clearName(std::string_view Aname) {
    static constexpr std::string_view replaced = "<>/?\":;*|,=`{} '";
    std::string name(trimView(Aname));
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (replaced.find(c) != std::string_view::npos) {
            out += '_';
        } else if (c == '\xC2' && i + 1 < name.size() && name[i + 1] == '\xB4') {
            // The acute accent is one character of two UTF-8 bytes.
            out += '_';
            ++i;
        } else {
            out += c == '\\' ? '.' : c;
        }
    }
    return out;
}

// Keeps the last Apathdepth + 1 fields between dots: "a.b.c" gives "c" for 0, "b.c" for 1 and the
// whole path from 2 on. The check against the number of dots makes sure each rfind below finds
// one.
std::string TDXFFile::makeLayerName(std::string_view Apath, int32_t Apathdepth) {
    if (Apathdepth < 0)
        return {};
    const auto dots = static_cast<int32_t>(std::count(Apath.begin(), Apath.end(), '.'));
    if (Apathdepth >= dots)
        return std::string(Apath);
    size_t start = Apath.size();
    for (int32_t fields = 0; fields <= Apathdepth; ++fields)
        start = Apath.rfind('.', start - 1);
    return std::string(Apath.substr(start + 1));
}

// Swaps the lowest and the third byte, as group 420 wants red in the higher one: 0x112233 becomes
// 0x332211.
int32_t TDXFFile::colorValue(int32_t Acolor) {
    const auto c = static_cast<uint32_t>(Acolor);
    return static_cast<int32_t>((c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu));
}

// Styles count from 1; 0 and anything else out of range give the solid line.
std::string TDXFFile::lineTypeName(int32_t Astyle) {
    static constexpr const char* names[] = {"ZV_STRICH",
                                            "ZV_PUNKT",
                                            "ZV_STRICHPUNKT",
                                            "ZV_STRICHPUNKTPUNKT",
                                            "ZV_STRICHSTRICHPUNKT",
                                            "ZV_STRICHSTRICHPUNKTPUNKT"};
    return Astyle >= 1 && Astyle <= 6 ? names[Astyle - 1] : "Continuous";
}

// --- coordinates ------------------------------------------------------------------------

bool TDXFFile::exportPoint2d(TFloat2d& Ap) {
    // Ap is converted even when it lies outside, so the caller has to look at the result. The clip
    // test comes before toDXF2d because the outline holds unshifted, unscaled coordinates. A set
    // bit in m_dxfks skips both transformation and clipping.
    bool inside = true;
    if (m_dxfks == 0) {
        Ap = transformPoint2d(Ap);
        inside = !m_dxfcliprange || m_dxfcliprange->checkPoint(Ap);
    }
    toDXF2d(Ap);
    return inside;
}

bool TDXFFile::exportPoint3d(TFloat3d& Ap) {
    bool inside = true;
    if (m_dxfks == 0) {
        Ap = transformPoint3d(Ap);
        inside = !m_dxfcliprange || m_dxfcliprange->checkPoint(makeFloat2d(Ap.x, Ap.y));
    }
    toDXF3d(Ap);
    return inside;
}

void TDXFFile::toDXF2d(TFloat2d& Ap) const {
    if (m_dxfks == 0 && m_dxftransform) {
        m_dxftransform->transform(Ap, Ap);
        return;
    }
    // The zero is added, so moving an origin of 3500000 to 0 takes -3500000. A set axis bit leaves
    // that coordinate as it is.
    if (!(m_dxfks & DXF_AXIS_X))
        Ap.x = (Ap.x + m_dxfzero.x) * m_dxfscale.x;
    if (!(m_dxfks & DXF_AXIS_Y))
        Ap.y = (Ap.y + m_dxfzero.y) * m_dxfscale.y;
}

void TDXFFile::toDXF3d(TFloat3d& Ap) const {
    TFloat2d p = makeFloat2d(Ap.x, Ap.y);
    toDXF2d(p);
    Ap.x = p.x;
    Ap.y = p.y;
    // The normalising transform works in the plan only.
    if (!(m_dxfks & DXF_AXIS_Z) && !(m_dxfks == 0 && m_dxftransform))
        Ap.z = (Ap.z + m_dxfzero.z) * m_dxfscale.z;
}

// Returns Avalue unchanged, so it can wrap a value on its way out. Aaxis is 0 to 2 for x, y, z,
// with bits 1, 2 and 4. Coordinates inside a block are left out, being relative to the block.
double TDXFFile::track(int32_t Aaxis, double Avalue) {
    const int32_t bit = 1 << Aaxis;
    if (m_inBlock || !(m_dxfminmax & bit))
        return Avalue;
    double* mins[] = {&m_min.x, &m_min.y, &m_min.z};
    double* maxs[] = {&m_max.x, &m_max.y, &m_max.z};
    if (!(m_minmaxDefined & bit)) {
        *mins[Aaxis] = Avalue;
        *maxs[Aaxis] = Avalue;
        m_minmaxDefined |= bit;
    } else {
        *mins[Aaxis] = std::min(*mins[Aaxis], Avalue);
        *maxs[Aaxis] = std::max(*maxs[Aaxis], Avalue);
    }
    return Avalue;
}

// --- skeleton ---------------------------------------------------------------------------

void TDXFFile::logError(int32_t Acode, std::string_view Aname) {
    if (TProcessLogInterface* log = application().processLog)
        log->addError(getErrorText(Acode) + ": \"" + std::string(Aname) + "\".");
}

// Ends a section still open, so callers may go straight from one to the next. Section numbers
// start at 1, hence the - 1.
void TDXFFile::sectionEnter(int32_t Asection) {
    static constexpr const char* names[] = {"HEADER", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"};
    if (m_sectionOpen)
        sectionEnd();
    writeGroup(0, "SECTION");
    if (Asection >= DXF_SECTION_HEADER && Asection <= DXF_SECTION_OBJECTS)
        writeGroup(2, names[Asection - 1]);
    m_sectionOpen = true;
}

void TDXFFile::sectionEnd() {
    writeGroup(0, "ENDSEC");
    m_sectionOpen = false;
}

void TDXFFile::sectionAdd(std::string_view AresID) {
    std::unique_ptr<TResourceStream> stream;
    if (m_resources.getTyp(AresID) == RES_TYPE_STREAM)
        stream = m_resources.getStream(AresID, RES_TYPE_STREAM);
    if (!stream) {
        logError(50, AresID);
        return;
    }
    // Copied as it stands: the resource must hold complete group pairs, or the pairs that follow
    // fall out of step.
    m_topf->write(*stream);
}

void TDXFFile::addContentFromFile(const std::string& Afilename, const TDBParameters* Aparameters) {
    std::ifstream file(Afilename, std::ios::binary);
    if (!file) {
        logError(RESULT_CANNOT_OPEN, Afilename);
        return;
    }
    // One code line and one value line per group; a CR before the line feed is dropped, so
    // an empty value line keeps the pairs in step.
    auto readLine = [&](std::string& Aline) {
        if (!std::getline(file, Aline))
            return false;
        if (!Aline.empty() && Aline.back() == '\r')
            Aline.pop_back();
        return true;
    };
    std::string codeLine;
    std::string value;
    while (readLine(codeLine)) {
        // A value missing at the end of the file counts as empty, so the last code still gets its
        // pair.
        if (!readLine(value))
            value.clear();
        int32_t code = 0;
        tryStrToInt(trimView(codeLine), code);
        switch (code) {
        case 1:
            if (Aparameters && value.find("%%%") != std::string::npos) {
                // Tripled percent signs are reduced to single ones for the parameter lookup, and
                // those left over are tripled again: "5%%%" goes in as "5%" and, if getText leaves
                // it alone, ends as "5%%%".
                std::string text = collapsePercents(value);
                Aparameters->getText(text);
                replaceCharByText(text, '%', "%%%");
                writeGroup(code, encodeText(text, false));
            } else {
                writeGroup(code, value);
            }
            break;
        case 5:
            // Handles must be unique in a drawing, so those of the read file are replaced.
            writeGroup(code, newHandleText());
            break;
        case 330:
            // The owner named in the read file need not exist here, so the same F is used as for
            // inserts.
            writeGroup(code, "F");
            break;
        default:
            writeGroup(code, value);
            break;
        }
    }
    if (file.bad())
        logError(RESULT_BAD_FORM, Afilename);
}

void TDXFFile::tablesLayersEnter() {
    writeGroup(0, "TABLE");
    writeGroup(2, "LAYER");
    // This handle 2 is the owner that tablesLayer names in group 330; the two have to agree.
    writeGroupInt(5, 2);
    writeGroupInt(330, 0);
    writeGroup(100, "AcDbSymbolTable");
    writeGroupInt(70, 1);
}

void TDXFFile::tablesLayer(const std::string& Alayer, int32_t Apen, int32_t Acolor) {
    writeGroup(0, "LAYER");
    writeGroup(5, newHandleText());
    writeGroupInt(330, 2);
    writeGroup(100, "AcDbSymbolTableRecord");
    writeGroup(100, "AcDbLayerTableRecord");
    writeGroup(2, layerText(clearName(Alayer)));
    writeGroupInt(70, 0);
    writeGroupInt(62, Apen);
    // Black (0) and -1 write no true colour, leaving the pen number of group 62 in charge.
    if (Acolor > 0)
        writeGroupInt(420, colorValue(Acolor));
    writeGroup(6, "Continuous");
    writeGroup(370, "-3");
    writeGroup(390, "F");
}

void TDXFFile::tablesBlocksDefault() {
    tablesBlocksEnter();
    tablesBlocksEnd();
}

void TDXFFile::tablesBlocksEnter() {
    writeGroup(0, "TABLE");
    sectionAdd("DXF_BLOCK_RECORD");
}

void TDXFFile::tablesBlock(const std::string& Ablockname) {
    // One handle serves the record in the file and the entry in m_blocks, which blockEnter later
    // names as owner.
    const int32_t h = newHandle();
    writeGroup(0, "BLOCK_RECORD");
    writeGroup(5, handleText(h));
    writeGroupInt(330, 1);
    writeGroup(100, "AcDbSymbolTableRecord");
    writeGroup(100, "AcDbBlockTableRecord");
    writeGroup(2, Ablockname);
    writeGroupInt(340, 0);
    writeGroupInt(1070, 1);
    writeGroupInt(1071, 2);
    m_blocks->addBlock(Ablockname, h);
}

bool TDXFFile::blockEnter(const std::string& Ablockname) {
    // For an unknown name nothing is written, and the caller must then leave out the content and
    // blockEnd.
    PDXFBlocksData entry = m_blocks->getBlock(Ablockname);
    if (!entry) {
        logError(RESULT_UNSUPPORTED, Ablockname);
        return false;
    }
    const int32_t h = newHandle();
    writeGroup(0, "BLOCK");
    writeGroup(5, handleText(h));
    writeGroup(330, handleText(entry->blockTableHandle));
    writeGroup(100, "AcDbEntity");
    writeGroupInt(8, 0);
    writeGroup(100, "AcDbBlockBegin");
    writeGroup(2, entry->blockName);
    writeGroupInt(70, 0);
    writeGroupInt(10, 0);
    writeGroupInt(20, 0);
    writeGroupInt(30, 0);
    writeGroup(3, entry->blockName);
    writeGroup(1, "");
    entry->blockHandle = h;
    m_inBlock = true;
    return true;
}

void TDXFFile::blockEnd() {
    writeGroup(0, "ENDBLK");
    writeGroup(5, newHandleText());
    writeGroup(330, "F");
    writeGroup(100, "AcDbEntity");
    writeGroupInt(8, 0);
    writeGroup(100, "AcDbBlockEnd");
    m_inBlock = false;
}

void TDXFFile::writeEntityHead(std::string_view Aname, const std::string& Ahandle, std::string_view Aowner) {
    writeGroup(0, Aname);
    writeGroup(5, Ahandle);
    writeGroup(330, Aowner);
    writeGroup(100, "AcDbEntity");
}

void TDXFFile::blockInsert(const std::string& Ablockname, double Ax, double Ay, double Asx, double Asy,
                           double Aalpha) {
    TFloat2d p;
    // An insertion point outside the clip outline drops the whole insert, before anything of it is
    // written.
    if (!exportPoint2d(Ax, Ay, p))
        return;
    insertHead(Ablockname);
    writePoint2d(10, p);
    insertTail(Asx, Asy, Aalpha);
}

void TDXFFile::blockInsert(const std::string& Ablockname, double Ax, double Ay, double Az, double Asx,
                           double Asy, double Aalpha) {
    TFloat3d p;
    if (!exportPoint3d(Ax, Ay, Az, p))
        return;
    insertHead(Ablockname);
    writePoint3d(10, p);
    insertTail(Asx, Asy, Aalpha);
}

void TDXFFile::insertHead(const std::string& Ablockname) {
    writeEntityHead("INSERT", newHandleText(), "F");
    writeLayer();
    writeGroup(100, "AcDbBlockReference");
    writeGroup(2, Ablockname);
}

// Only the plan is scaled; z stays at 1. DXF takes the angle of group 50 in degrees, and Aalpha
// goes out unconverted.
void TDXFFile::insertTail(double Asx, double Asy, double Aalpha) {
    writeGroupFloat(41, Asx);
    writeGroupFloat(42, Asy);
    writeGroupFloat(43, 1);
    writeGroupFloat(50, Aalpha);
}

} // namespace vx
