/*
 * Keeps named material records and turns them into registered materials. Records come from load(),
 * which reads a Wavefront material file through TMtlReader, from import(), which parses a one-line
 * definition, or from add() with default values. makeMaterial() then resolves a record's texture,
 * through the generator for files or the resource manager for resources, and asks oglMaterials for
 * a material with the record's values. Each record owns its texts from init() until done(). m_path
 * has to be set before the textures are, since relative file names are looked up below it.
 */
#include "scene/objects/UoglMatlib.h"

#include <exception>
#include <memory>

#include "core/UEncodingEncoder.h"
#include "core/UFileUtils.h"
#include "core/UParser.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "resources/UResource.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/textures/UoglTexture.h"

namespace vx {

VX_REGISTER_CLASS(ToglMatlib, TDBAbstractSortString)

namespace {

// Lighting, interpolation, depth test and write, back-face culling.
constexpr int32_t MATLIB_DEFAULT_FLAGS =
    MATERIAL_LIGHTING | MATERIAL_INTERPOLATE | MATERIAL_ZTEST | MATERIAL_ZWRITE | MATERIAL_CULLBACK;
// isResource() refuses longer ids, while makeMaterial() cuts them to this length.
constexpr size_t MAX_RESOURCE_ID = 128;

// Names are stored as zero-terminated texts: a zero character in a damaged file ends them.
std::string_view keyOf(std::string_view Aname) {
    // Without a zero character find() gives npos and the whole name stays. Storing and looking up
    // both go through here, so a cut name is found again. The result views Aname's storage.
    return Aname.substr(0, Aname.find('\0'));
}

void logNote(bool Aerror, const char* Akey, std::initializer_list<std::string_view> Aparameters) {
    TProcessLogInterface* log = resourceProcessLog();
    if (!log)
        return;
    if (Aerror)
        log->addError(resourceText(Akey, Aparameters));
    else
        log->addWarning(resourceText(Akey, Aparameters));
}

void replaceText(char*& Atext, std::string_view Avalue) {
    // The old text is freed before the new copy is made, so Avalue must not view Atext itself.
    freeTextCopy(Atext);
    if (!Avalue.empty())
        Atext = newTextCopy(Avalue);
}

std::string textOf(const char* Atext) {
    return Atext ? std::string(Atext) : std::string();
}

// A file name as given, or below Afolder when it is relative.
std::string located(const std::string& Aname, const std::string& Afolder) {
    // The folder is joined without a separator and has to end in one: "/m/" and "a.dds" give
    // "/m/a.dds". Only a leading slash marks a name as absolute.
    return Aname.empty() || Aname[0] == '/' || Afolder.empty() ? Aname : Afolder + Aname;
}

bool isResource(std::string_view Arid) {
    TResourceManager* manager = getResourceManager();
    return manager && Arid.size() <= MAX_RESOURCE_ID && manager->hasResource(Arid);
}

// Reads one library file line by line into the library.
class TMtlReader {
public:
    // Library, parser and tag are only borrowed and must outlive the reader. Atextures may be
    // null; a map line is then judged by its own text.
    TMtlReader(ToglMatlib& Alibrary, TParser& Aparser, TXMLTag* Atextures)
        : m_library(Alibrary), m_parser(Aparser), m_textures(Atextures) {}

    void run() {
        while (!m_parser.atEnd()) {
            m_parser.skipSpace();
            const std::string keyword = m_parser.getToChars("\n\r ");
            // handle() reads just the values it wants. The skips after it drop the rest of the
            // line, so unknown keywords and surplus words are passed over.
            handle(keyword);
            m_parser.skiptoChars("\n");
            m_parser.skipChars("\n");
        }
    }

private:
    // Needs m_current above 0; handle() returns early while it is 0.
    ToglMatlibData& record() { return *m_library.getItemData(m_current); }

    std::string word() {
        m_parser.skipSpace();
        return m_parser.getToChars("\t\n\r ");
    }
    double number() {
        m_parser.skipSpace();
        return strToFloat(m_parser.getChars(std::string("+-0123456789Ee") + getDecimalSeparator()));
    }
    int32_t integer() {
        m_parser.skipSpace();
        // The $ and A to F let hexadecimal values through; a lower-case digit ends the number.
        return strToInt(m_parser.getChars("$+-0123456789ABCDEF"));
    }
    bool flagWord() { return word() == "on"; }
    std::string restOfLine() {
        m_parser.skipSpace();
        return m_parser.getToChars("\n\r");
    }
    void setFlag(int32_t Aflag, bool Aon) {
        ToglMatlibData& r = record();
        r.flags = Aon ? (r.flags | Aflag) : (r.flags & ~Aflag);
    }
    // Components past Acount stay 0, so numbers(3) yields alpha 0.
    ToglColor numbers(int Acount) {
        double values[4] = {0, 0, 0, 0};
        for (int i = 0; i < Acount; ++i)
            values[i] = number();
        return ToglColor{static_cast<float>(values[0]), static_cast<float>(values[1]),
                         static_cast<float>(values[2]), static_cast<float>(values[3])};
    }
    // Alpha 0 is replaced by 1, while a partial alpha such as 0.25 stays.
    void opaqueWhenClear() {
        if (record().color.a == 0)
            record().color.a = 1;
    }

    // The texture a map line names: a file, or a resource texture that the exporter's
    // companion list gives for that file.
    void texture(bool Aalpha) {
        std::string file = restOfLine();
        stripQuotes(file, '"');
        std::string value = file;
        // The companion entry is looked up by material name and counts only when its bare file
        // name equals that of the map line. Its construction text then takes the place of the file
        // name.
        if (m_textures) {
            const TXMLTag* entry = m_textures->getChildName("texture", record().name, false);
            if (entry && getFileName(entry->getParam("file")) == getFileName(file))
                value = entry->getParam("construction");
        }
        std::string rest = value;
        int32_t mode = MATLIB_TEX_FILE;
        // "TR WOOD" gives a resource texture only when the resource manager has WOOD.
        if (cutToken(rest, ' ') == "TR") {
            const std::string rid = cutToken(rest, ' ');
            if (isResource(rid)) {
                value = rid;
                mode = MATLIB_TEX_RESOURCE;
            }
        }
        // Whatever did not end as a resource goes back to the plain file name, so a construction
        // text is never stored as a file.
        if (mode == MATLIB_TEX_FILE)
            value = file;
        if (Aalpha)
            m_library.setTextureAlpha(m_current, value, mode);
        else
            m_library.setTexture(m_current, value, mode);
    }

    void handle(const std::string& Akeyword) {
        if (Akeyword == "newmtl") {
            const std::string name = restOfLine();
            m_library.add(name);
            // Searched after adding, as the place of a record depends on its name. A repeated name
            // leads back to the earlier record, and the lines that follow change its values.
            m_current = m_library.searchIndex(keyOf(name));
            return;
        }
        // Lines before the first newmtl have no record to go to.
        if (m_current == 0)
            return;
        ToglMatlibData& r = record();
        if (Akeyword == "illum") {
            // Two-sided lighting needs lighting, so "illum 0" clears both. For the same reason
            // #twosidelightning is heeded only while lighting is on.
            setFlag(MATERIAL_LIGHTING, integer() != 0);
            if (!(r.flags & MATERIAL_LIGHTING))
                r.flags &= ~MATERIAL_TWOSIDED;
        } else if (Akeyword == "Kd") {
            r.color = numbers(4);
        } else if (Akeyword == "map_Kd") {
            texture(false);
        } else if (Akeyword == "map_d") {
            texture(true);
        } else if (Akeyword == "#alpha") {
            setFlag(MATERIAL_ALPHATEST, flagWord());
        } else if (Akeyword == "#alpha_color_key") {
            r.alphacalc = true;
            r.alphakey = numbers(4);
            if (r.alphakey.a == 0)
                r.alphakey.a = 1;
            opaqueWhenClear();
        } else if (Akeyword == "#alpha_color_delta") {
            r.alphacalc = true;
            r.alphadelta = numbers(3);
        } else if (Akeyword == "#alpha_use_image_alpha") {
            r.alphacalc = false;
            opaqueWhenClear();
        } else if (Akeyword == "#blend") {
            const bool on = word() == "on";
            setFlag(MATERIAL_BLEND, on);
            // The second word is read only after "on": "#blend on alpha" selects alpha blending,
            // another word transparent blending. Switching off leaves the stored blend mode as it
            // was.
            if (on)
                record().blend = word() == "alpha" ? MATERIAL_BLEND_ALPHA : MATERIAL_BLEND_TRANSPARENT;
        } else if (Akeyword == "#twosidelightning") {
            if (r.flags & MATERIAL_LIGHTING)
                setFlag(MATERIAL_TWOSIDED, flagWord());
        } else if (Akeyword == "#clamp") {
            setFlag(MATERIAL_CLAMP, flagWord());
        } else if (Akeyword == "#interpolate") {
            setFlag(MATERIAL_INTERPOLATE, flagWord());
        } else if (Akeyword == "#ztest") {
            setFlag(MATERIAL_ZTEST, flagWord());
        } else if (Akeyword == "#zwrite") {
            setFlag(MATERIAL_ZWRITE, flagWord());
        } else if (Akeyword == "#backfaceculling") {
            setFlag(MATERIAL_CULLBACK, flagWord());
        } else if (Akeyword == "#linewidth") {
            r.linewidth = static_cast<float>(number());
        }
    }

    ToglMatlib& m_library;
    TParser& m_parser;
    TXMLTag* m_textures;
    // Index of the record being filled, counted from 1; 0 until the first newmtl.
    int32_t m_current = 0;
};

} // namespace

// Overwrites the text pointers without freeing them, so it is meant for a raw record; on a filled
// one the old texts would be lost.
void ToglMatlibData::init(std::string_view Aname) {
    name = newTextCopy(Aname);
    flags = MATLIB_DEFAULT_FLAGS;
    blend = MATERIAL_BLEND_ALPHA;
    color = ToglColor{1, 1, 1, 1};
    texMode = MATLIB_TEX_NONE;
    tex = nullptr;
    texModeAlpha = MATLIB_TEX_NONE;
    texAlpha = nullptr;
    alphacalc = false;
    alphakey = ToglColor{};
    alphadelta = ToglColor{};
    linewidth = 1.0f;
    uvmapping = 0;
    invertv = false;
}

void ToglMatlibData::done() {
    freeTextCopy(name);
    freeTextCopy(tex);
    freeTextCopy(texAlpha);
}

ToglImportTextureGeneratorDefinition ToglMatlibData::getDefinition() const {
    ToglImportTextureGeneratorDefinition definition;
    definition.defineTexAlphaCalc(textOf(tex), textOf(texAlpha), alphakey, alphadelta);
    // Applied last, so that the record's own choice holds.
    definition.setAlphaCalc(alphacalc);
    return definition;
}

ToglMatlib::ToglMatlib(std::string Apath)
    : TDBAbstractSortString(sizeof(ToglMatlibData), 256), m_path(std::move(Apath)) {}

ToglMatlib::~ToglMatlib() {
    // Has to happen here: in the base destructor a virtual call no longer reaches this class's
    // resetItem(), which frees the texts of a record.
    reset();
}

void ToglMatlib::resetItem(void* Aitem) {
    static_cast<PoglMatlibData>(Aitem)->done();
}

PoglMatlibData ToglMatlib::add(std::string_view Aname) {
    // A record that exists is returned as it is, its values untouched.
    if (PoglMatlibData present = getMaterial(Aname))
        return present;
    ToglMatlibData data;
    data.init(keyOf(Aname));
    // The stored record takes over the name text. Calling done() on the local would leave it
    // pointing to freed memory.
    return getItemData(addItem(&data));
}

PoglMatlibData ToglMatlib::getMaterial(std::string_view Aname) {
    const int32_t ind = searchIndex(keyOf(Aname));
    return checkIndex(ind) ? getItemData(ind) : nullptr;
}

std::string ToglMatlib::addDefault() {
    add(getDefaultName());
    return getDefaultName();
}

void ToglMatlib::addGlobalFlags(int32_t Aflags) {
    // Sets bits only in the records present now; later ones start from their own defaults.
    for (int32_t i = 1; i <= maxind(); ++i)
        getItemData(i)->flags |= Aflags;
}

namespace {

// A file texture in another format whose DDS twin lies beside it takes the twin, which
// needs no compression at load.
std::string preferDDS(const std::string& Atex, const std::string& Afolder) {
    if (Atex.empty() || upperCaseText(getFileExt(Atex)) == ".DDS")
        return Atex;
    // The twin is looked for below Afolder, but the name returned is as relative as the one given:
    // "wood.bmp" becomes "wood.dds".
    const std::string dds = changeFileExt(Atex, ".dds");
    if (!fileExists(located(dds, Afolder)))
        return Atex;
    logNote(false, "IDS_app_texload_importdds", {dds, Atex});
    return dds;
}

} // namespace

void ToglMatlib::setTexture(int32_t Aind, std::string_view Atex, int32_t AtexMode) {
    ToglMatlibData& r = *getItemData(Aind);
    r.texMode = AtexMode;
    // A separate copy, as Atex may view the very text that replaceText() frees.
    const std::string tex(Atex);
    replaceText(r.tex, AtexMode == MATLIB_TEX_FILE ? preferDDS(tex, m_path) : tex);
}

void ToglMatlib::setTextureAlpha(int32_t Aind, std::string_view AtexAlpha, int32_t AtexModeAlpha) {
    ToglMatlibData& r = *getItemData(Aind);
    r.texModeAlpha = AtexModeAlpha;
    const std::string tex(AtexAlpha);
    replaceText(r.texAlpha, AtexModeAlpha == MATLIB_TEX_FILE ? preferDDS(tex, m_path) : tex);
}

std::string ToglMatlib::getImportName(std::string_view Adefinition) {
    // "l cc $00ff00" becomes "(L CC $00FF00)", so definitions that differ only in case share one
    // record.
    return "(" + upperCaseText(keyOf(Adefinition)) + ")";
}

std::string ToglMatlib::import(std::string_view Adefinition) {
    const std::string name = getImportName(Adefinition);
    // The name is built from the definition, so a second import finds the finished record and
    // parses nothing.
    if (getMaterial(name))
        return name;
    // Starts without the library's default flags: a definition has to name each one it wants.
    add(name)->flags = 0;
    const int32_t ind = searchIndex(name);
    bool colorSet = false;
    std::string rest(keyOf(Adefinition));
    while (!rest.empty()) {
        const std::string token = cutToken(rest, ' ');
        ToglMatlibData& r = *getItemData(ind);
        if (token == "LW") {
            const double width = strToFloat(cutToken(rest, ' '));
            // Smaller widths are raised to 0.1, so "LW 0" gives 0.1.
            r.linewidth = static_cast<float>(width > 0.1 ? width : 0.1);
        } else if (token == "TR") {
            setTexture(ind, cutToken(rest, ' '), MATLIB_TEX_RESOURCE);
        } else if (token == "TB") {
            std::string file = cutToken(rest, ' ');
            // "TB WOOD" means WOOD.bmp, which setTexture() may still exchange for a WOOD.dds
            // beside it.
            if (file.find('.') == std::string::npos)
                file += ".bmp";
            setTexture(ind, file, MATLIB_TEX_FILE);
            getItemData(ind)->invertv = true;
        } else if (token == "CA" || token == "CC") {
            // Cut off before the check, or the value of a second colour would be read as the next
            // token. The first colour wins; later ones are only logged.
            const std::string value = cutToken(rest, ' ');
            if (colorSet) {
                logNote(false, "IDS_app_texload_matsgen_col", {token + " " + value});
            } else {
                r.color.inits(value, 1, false);
                colorSet = true;
            }
        } else if (token == "AA") {
            // "AA 51" gives 51 / 255 = 0.2.
            r.color.a = static_cast<float>(strToInt(cutToken(rest, ' ')) / 255.0);
        } else if (token == "L") {
            r.flags |= MATERIAL_LIGHTING;
        } else if (token == "LL") {
            r.flags |= MATERIAL_LIGHTING | MATERIAL_TWOSIDED;
        } else if (token == "BT" || token == "BA") {
            r.flags |= MATERIAL_BLEND;
            r.blend = token == "BT" ? MATERIAL_BLEND_TRANSPARENT : MATERIAL_BLEND_ALPHA;
        } else if (token == "A" || token == "I" || token == "C" || token == "Z" || token == "W" ||
                   token == "U") {
            static constexpr struct {
                char item;
                int32_t flag;
            } flags[] = {{'A', MATERIAL_ALPHATEST}, {'I', MATERIAL_INTERPOLATE}, {'C', MATERIAL_CLAMP},
                         {'Z', MATERIAL_ZTEST},     {'W', MATERIAL_ZWRITE},      {'U', MATERIAL_CULLBACK}};
            // These tokens are one letter long, so comparing the first character settles the
            // match.
            for (const auto& f : flags)
                if (token[0] == f.item)
                    r.flags |= f.flag;
        } else if (token == "N") {
            // Drops the flags of the tokens before it: "L N Z" leaves only the depth test. Colour,
            // texture and blend mode stay.
            r.flags = 0;
        } else {
            logNote(false, "IDS_app_texload_matsgen_cmd", {token});
        }
    }
    return name;
}

void ToglMatlib::load(const std::string& Afilename) {
    // Set before reading, because setTexture() looks for DDS twins below this folder.
    m_path = getFilePath(Afilename);
    // The textures tag belongs to this document, which therefore has to live until the reading is
    // over.
    TXMLFile companion;
    const std::string companionName = changeFileExt(Afilename, ".xml");
    TXMLTag* textures = nullptr;
    if (fileExists(companionName) &&
        companion.load(companionName, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()) &&
        companion.getRoot())
        textures = companion.getRoot()->findChild("textures");
    // Made outside the try, so whatever its constructor throws reaches the caller, while an
    // exception during reading only ends the reading.
    TParser parser(Afilename, DECODING_CODEPAGE, TEncodingEncoder::getDefaultEncoding());
    try {
        TMtlReader(*this, parser, textures).run();
    } catch (const std::exception&) {
        // A damaged file ends the reading; the records read so far stay.
    }
}

ToglMaterial* ToglMatlib::makeMaterial(int32_t Aind, int32_t Abfcull,
                                       ToglImportTextureGeneratorInterface* Atexgen) {
    const ToglMatlibData& r = *getItemData(Aind);
    // Stays null for a file texture without a generator or a resource of another type; the
    // material is then made untextured.
    ToglTexture* texture = nullptr;
    if (r.tex && r.texMode == MATLIB_TEX_FILE && Atexgen) {
        texture = Atexgen->searchAndGenerateTexture(r.getDefinition());
    } else if (r.tex && r.texMode == MATLIB_TEX_RESOURCE && oglTextures) {
        TResourceManager* manager = getResourceManager();
        const std::string rid = std::string(r.tex).substr(0, MAX_RESOURCE_ID);
        const int32_t type = manager ? manager->getTyp(rid) : 0;
        if (type == RES_TYPE_BMP32)
            texture = oglTextures->addRes(rid);
        else if (type == RES_TYPE_DDS)
            texture = oglTextures->addDDSRes(rid);
    }
    // -1 keeps the record's culling. Other values replace it: 0 switches culling off,
    // MATERIAL_CULLBACK switches it on.
    const int32_t flags = Abfcull == -1 ? r.flags : ((r.flags & ~MATERIAL_CULLBACK) | Abfcull);
    if (!oglMaterials)
        return nullptr;
    // Find-or-create takes no use, so the caller has to take one to keep the material past
    // deleteUnusedMaterials().
    return oglMaterials->add(texture, r.color, static_cast<uint16_t>(flags), static_cast<uint16_t>(r.blend),
                             r.linewidth);
}

ToglMaterial* ToglMatlib::makeMaterial(std::string_view Aname, int32_t Abfcull,
                                       ToglImportTextureGeneratorInterface* Atexgen) {
    const int32_t ind = searchIndex(keyOf(Aname));
    if (!checkIndex(ind)) {
        // An unknown name is logged as an error and yields null, with nothing registered.
        logNote(true, "IDS_app_wavefrontload_matbibo", {Aname});
        return nullptr;
    }
    return makeMaterial(ind, Abfcull, Atexgen);
}

} // namespace vx
