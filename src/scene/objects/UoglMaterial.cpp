/*
 * Keeps the look of a surface (texture, colour, flags, blend mode and line width) and converts it
 * to and from a text code and a binary stream, and out to MTL lines. Changes go through the
 * setters, which raise the changed mark, and setTexture also keeps the texture's use count in
 * step. Parsing and loading fill a plain ToglMaterialValues and leave existing materials
 * untouched; comparison and hashing accept the same struct. Textures come from the global
 * oglTextures, which may be null and is tested before it is used.
 */
#include "scene/objects/UoglMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/UCRC.h"
#include "core/UDataStream.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UTextOutput.h"
#include "resources/UResourceHooks.h"
#include "scene/objects/UoglEngineInterface.h"
#include "scene/objects/textures/UoglTexture.h"
#include "scene/objects/types/UUtilsRALColors.h"

namespace vx {

VX_REGISTER_CLASS(ToglMaterial, TObject)

namespace {

// Streams before this version hold the older material layout.
constexpr uint32_t STREAM_VERSION_UTRM = 0x4D525455; // "UTRM"
// This is the value written; when loading, any byte other than 0 means that a texture follows.
constexpr uint8_t STREAM_TEXTURE_PRESENT = 255;

// Without a process log the message is dropped and the caller carries on as usual.
void warn(const char* Akey, std::initializer_list<std::string_view> Aparameters) {
    if (TProcessLogInterface* log = resourceProcessLog())
        log->addWarning(resourceText(Akey, Aparameters));
}

// The flag items of the material code after the lighting and blending items, in order.
struct TFlagItem {
    const char* item;
    uint16_t flag;
};
// The table serves both directions: getConstruction writes the items in this order and
// getMaterialDef looks them up. A new item must not equal a token that getMaterialDef tests
// earlier, such as "L" or "N", since that test would win.
constexpr TFlagItem FLAG_ITEMS[] = {
    {"A", MATERIAL_ALPHATEST}, {"I", MATERIAL_INTERPOLATE}, {"C", MATERIAL_CLAMP},
    {"Z", MATERIAL_ZTEST},     {"W", MATERIAL_ZWRITE},      {"U", MATERIAL_CULLBACK},
};

} // namespace

ToglMaterial::ToglMaterial()
    : ToglMaterial(nullptr, ToglColor{1, 1, 1, 1}, MATERIAL_DEFAULT_FLAGS, 1, 1.0f) {}

// The values go through the setters so that the texture's use is counted. setTexture reads
// m_texture first, so that member must already be null here.
ToglMaterial::ToglMaterial(ToglTexture* Atexture, const ToglColor& Acolor, uint16_t Aflags,
                           uint16_t Ablendmode, float Alinewidth) {
    setTexture(Atexture);
    setColor(Acolor);
    setFlags(Aflags);
    setBlendmode(Ablendmode);
    setLinewidth(Alinewidth);
}

// The engine hears of the deletion while the material still holds its texture; only then is the
// texture's use given up.
ToglMaterial::~ToglMaterial() {
    if (ToglEngineInterface* engine = getOglEngine())
        engine->event_deleteMaterial(this);
    setTexture(nullptr);
}

// A material holds one use of its texture, given back here when the texture is replaced or, with
// null, removed. Assigning m_texture directly would upset that count.
void ToglMaterial::setTexture(ToglTexture* Atexture) {
    if (m_texture)
        m_texture->unuse();
    m_texture = Atexture;
    if (m_texture)
        m_texture->use();
    m_changed = true;
}

void ToglMaterial::setColor(const ToglColor& Acolor) {
    m_color = Acolor;
    m_changed = true;
}

// A width of exactly 0 stands for the default and is stored as 1.
void ToglMaterial::setLinewidth(float Alinewidth) {
    m_linewidth = Alinewidth == 0 ? 1.0f : Alinewidth;
    m_changed = true;
}

void ToglMaterial::setFlags(uint16_t Aflags) {
    m_flags = Aflags;
    m_changed = true;
}

void ToglMaterial::setBlendmode(uint16_t Ablendmode) {
    m_blendmode = Ablendmode;
    m_changed = true;
}

// The alpha affects getOpacity only while MATERIAL_BLEND is set.
void ToglMaterial::setColorAlpha(float Aalpha) {
    m_color.a = Aalpha;
    m_changed = true;
}

// Copying through the setters counts a use of the texture for this material and raises its changed
// mark. The id and the use count of the material itself are not copied.
void ToglMaterial::assign(const ToglMaterial& Amaterial) {
    setTexture(Amaterial.m_texture);
    setColor(Amaterial.m_color);
    setFlags(Amaterial.m_flags);
    setBlendmode(Amaterial.m_blendmode);
    setLinewidth(Amaterial.m_linewidth);
}

// A texture counts as invalid when the manager no longer finds its id, or when there is no
// manager. A material without a texture is not invalid.
bool ToglMaterial::hasInvalidTexture() const {
    return m_texture && (!oglTextures || !oglTextures->getTextureFromId(m_texture->tid));
}

std::string ToglMaterial::getInfo() const {
    return m_texture ? m_texture->getInfo(0) : "COLOR " + m_color.getHex3();
}

// Builds the code that getMaterialDef reads. Each item is added with the spacer before it, and the
// leading one is cut off at the end. Since the parser splits at blanks, only a code made with a
// blank as spacer can be read back.
std::string ToglMaterial::getConstruction(char Aspacer) const {
    std::string code;
    auto item = [&](std::string_view Aitem) {
        code += Aspacer;
        code += Aitem;
    };
    // Two-sided is tested first because "LL" stands for both lighting flags when read.
    if (m_flags & MATERIAL_TWOSIDED)
        item("LL");
    else if (m_flags & MATERIAL_LIGHTING)
        item("L");
    // Modes above MATERIAL_BLEND_ALPHA have no item of their own, so nothing is written for them.
    if ((m_flags & MATERIAL_BLEND) && m_blendmode <= MATERIAL_BLEND_ALPHA)
        item(m_blendmode == MATERIAL_BLEND_TRANSPARENT ? "BT" : "BA");
    for (const TFlagItem& flag : FLAG_ITEMS)
        if (m_flags & flag.flag)
            item(flag.item);
    if (m_linewidth != 1.0f) {
        item("LW");
        item(floatToStr(m_linewidth, 3));
    }
    // The colour is written in every case, so the code is never empty when substr(1) removes the
    // first spacer.
    item("CC");
    item(m_color.getHex3());
    if (m_texture)
        item(m_texture->getConstruction(Aspacer));
    return code.substr(1);
}

// Consumes the definition from left to right, each item taking its operands from what is left.
// Unknown items and textures that fail to load cause a warning but do not stop the parse, so the
// result is false only for an empty definition, and Avalues is then unchanged.
bool ToglMaterial::getMaterialDef(const std::string& Adefinition, ToglMaterialValues& Avalues,
                                  uint16_t Adefaultflags) {
    if (Adefinition.empty())
        return false;
    ToglMaterialValues values;
    // Flag items only add to these defaults, except "N", which clears all flags gathered so far.
    // Order therefore matters: "L N A" ends with the alpha test alone.
    values.flags = Adefaultflags;
    values.blendmode = MATERIAL_BLEND_TRANSPARENT;
    bool colorSet = false;
    std::string rest = Adefinition;
    while (!rest.empty()) {
        const std::string token = cutToken(rest, ' ');
        if (token == "LW") {
            // Widths are raised to at least 0.1, so "LW 0" gives 0.1 here and not the 1 that
            // setLinewidth makes of 0.
            values.linewidth = static_cast<float>(std::max(strToFloat(cutToken(rest, ' ')), 0.1));
        } else if (token == "TR") {
            const TResourceId rid = cutTextureRid(cutToken(rest, ' '));
            values.texture = oglTextures ? oglTextures->addRes(rid) : nullptr;
            if (!values.texture)
                warn("IDS_app_texload_matsgen_res", {rid});
        } else if (token == "TB") {
            const std::string file = cutToken(rest, ' ');
            values.texture = oglTextures ? oglTextures->addBmp(file) : nullptr;
            if (!values.texture)
                warn("IDS_app_texload_matsgen_file", {file});
        } else if (token == "CA" || token == "CC" || token == "COL") {
            const std::string value = cutToken(rest, ' ');
            // The first colour that can be resolved wins. A RAL number that is not found leaves
            // colorSet false, so a later colour item still counts.
            if (colorSet) {
                warn("IDS_app_texload_matsgen_col", {token + " " + rest});
            } else if (value != "RAL") {
                values.color.initi(strToInt(value), 1.0f, false);
                colorSet = true;
            } else {
                const std::string number = cutToken(rest, ' ');
                int32_t color = 0;
                if (TUtilsRALColors::getRALColors().getColor(strToInt(number), color)) {
                    values.color.initi(color, 1.0f, false);
                    colorSet = true;
                } else {
                    warn("IDS_app_color_code", {number, "RAL"});
                }
            }
        } else if (token == "AA") {
            // The operand counts in 255ths: "AA 51" gives 51 / 255 = 0.2.
            values.color.a = static_cast<float>(strToInt(cutToken(rest, ' ')) / 255.0);
        } else if (token == "L") {
            values.flags |= MATERIAL_LIGHTING;
        } else if (token == "LL") {
            values.flags |= MATERIAL_LIGHTING | MATERIAL_TWOSIDED;
        } else if (token == "BT" || token == "BA") {
            values.flags |= MATERIAL_BLEND;
            values.blendmode = token == "BT" ? MATERIAL_BLEND_TRANSPARENT : MATERIAL_BLEND_ALPHA;
        } else if (token == "N") {
            values.flags = 0;
        } else {
            // Only tokens that matched none of the tests above get here.
            const TFlagItem* flag = std::find_if(std::begin(FLAG_ITEMS), std::end(FLAG_ITEMS),
                                                 [&](const TFlagItem& Aitem) { return token == Aitem.item; });
            if (flag != std::end(FLAG_ITEMS))
                values.flags |= flag->flag;
            else
                warn("IDS_app_texload_matsgen_cmd", {token});
        }
    }
    Avalues = values;
    return true;
}

// Without blending the alpha has no effect: a colour with alpha 0.3 is then still fully opaque.
double ToglMaterial::getOpacity() const {
    return (m_flags & MATERIAL_BLEND) ? m_color.a : 1.0;
}

// Writes the body of one MTL material. Flags for which the format has no keyword go into lines
// starting with "#", which other readers skip as comments.
void ToglMaterial::writeMtl(TTextOutput& Atop, const std::string& Atexfilename) const {
    if (m_flags & MATERIAL_LIGHTING) {
        // "d" is the opacity and "Tr" its complement, as every reader of the format takes
        // them; this program's own reader goes by the colour's alpha and the "#" lines.
        const double opacity = getOpacity();
        Atop.writeln("  Ns 0");
        Atop.writeln("  Ni 1.5");
        Atop.writeln("  d " + floatToStr(opacity, 5));
        Atop.writeln("  Tr " + floatToStr(1 - opacity, 5));
        Atop.writeln("  Tf 1 1 1");
        Atop.writeln("  illum 2");
    } else {
        Atop.writeln("  illum 0");
    }
    // The fourth number is the stored alpha, written even when blending is off; the format itself
    // defines three.
    Atop.writeln("  Kd " + floatToStr(m_color.r, 5) + " " + floatToStr(m_color.g, 5) + " " +
                 floatToStr(m_color.b, 5) + " " + floatToStr(m_color.a, 5));
    // The file name stands bare: other readers take quotes as part of the name, and this
    // program's reader takes the rest of the line, blanks included.
    std::string texture;
    if (m_texture) {
        // A name given by the caller replaces the texture's own, but only if the material has a
        // texture at all.
        texture = Atexfilename.empty() ? m_texture->getTextureFilename(0) : Atexfilename;
        Atop.writeln("  map_Kd " + texture);
    }
    const auto alphaMap = [&] {
        if (m_texture)
            Atop.writeln("  map_d " + texture);
    };
    // Blending takes precedence: with both flags set only the blend line appears, and map_d is
    // written once.
    if (m_flags & MATERIAL_BLEND) {
        Atop.writeln(m_blendmode == MATERIAL_BLEND_ALPHA ? "  #blend on alpha" : "  #blend on");
        alphaMap();
    } else if (m_flags & MATERIAL_ALPHATEST) {
        Atop.writeln("  #alpha on");
        alphaMap();
    }
    if (m_flags & MATERIAL_TWOSIDED)
        Atop.writeln("  #twosidelightning on");
    if (m_flags & MATERIAL_CLAMP)
        Atop.writeln("  #clamp on");
    // Interpolation, depth test, depth write and culling are reported only when off, clamping and
    // two-sided lighting only when on. A missing line thus stands for the usual state.
    if (!(m_flags & MATERIAL_INTERPOLATE))
        Atop.writeln("  #interpolate off");
    if (!(m_flags & MATERIAL_ZTEST))
        Atop.writeln("  #ztest off");
    if (!(m_flags & MATERIAL_ZWRITE))
        Atop.writeln("  #zwrite off");
    if (!(m_flags & MATERIAL_CULLBACK))
        Atop.writeln("  #backfaceculling off");
    Atop.writeln();
}

bool ToglMaterial::isEqual(const ToglMaterial& Amaterial) const {
    return isEqual(Amaterial.values());
}

bool ToglMaterial::isEqual(const ToglMaterialValues& Avalues) const {
    // Textures are compared by id, not by address, and either side may have none. Colours may
    // differ slightly, while flags and blend mode must match exactly.
    return ToglTexture::getTextureId(m_texture) == ToglTexture::getTextureId(Avalues.texture) &&
           m_color.isColorRGBA(Avalues.color, 0.001) && m_flags == Avalues.flags &&
           m_blendmode == Avalues.blendmode &&
           std::fabs(static_cast<double>(m_linewidth) - Avalues.linewidth) < 1e-8;
}

uint32_t ToglMaterial::getHash() const {
    return getHash(values());
}

uint32_t ToglMaterial::getHash(const ToglMaterialValues& Avalues) {
    // The fields packed without gaps, little-endian, in a fixed order.
    uint8_t packed[28];
    // The offsets follow from the sizes: 4 for the id, 16 for the colour, 2 for the flags, 2 for
    // the mode and 4 for the width make 28. Copying field by field keeps any padding of the struct
    // out of the hash.
    const int32_t tid = ToglTexture::getTextureId(Avalues.texture);
    std::memcpy(packed, &tid, 4);
    std::memcpy(packed + 4, &Avalues.color, 16);
    std::memcpy(packed + 20, &Avalues.flags, 2);
    std::memcpy(packed + 22, &Avalues.blendmode, 2);
    std::memcpy(packed + 24, &Avalues.linewidth, 4);
    TCRC crc;
    crc.addBuffer(packed, sizeof packed);
    return crc.get();
}

// Reads what writeToStream wrote, or the older layout, into Avalues. Failure is reported only
// through the stream's error, so the caller has to check that before using the values.
void ToglMaterial::loadFromStream(TDataStreamInterface& Astream, ToglMaterialValues& Avalues) {
    uint8_t present = 0;
    Astream.readByte(present);
    Avalues.texture = nullptr;
    if (present != 0 && Astream.error() == 0) {
        // Without the texture manager the texture record can be neither read nor skipped, so the
        // stream is marked as failed.
        if (oglTextures)
            Avalues.texture = oglTextures->loadTexFromStream(Astream);
        else
            Astream.setError(RESULT_BAD_FORM);
    }
    // The tag is compared as a number with its first letter in the lowest byte: "STRM" would be
    // 0x4D525453, two below "UTRM", and so takes the older branch.
    if (Astream.version() >= STREAM_VERSION_UTRM) {
        Avalues.color.loadFromStream(Astream);
        Astream.readSingle(Avalues.linewidth);
        Astream.readWord(Avalues.flags);
        Astream.readWord(Avalues.blendmode);
        return;
    }
    // The older layout: five colours, two floats and five words, of which the material
    // keeps the second colour (the fifth when unlit), the second float and the second and
    // fourth words.
    ToglColor colors[5];
    // Values that are not kept must still be read, or whatever follows the material in the stream
    // would be read from the wrong place.
    for (ToglColor& color : colors)
        color.loadFromStream(Astream);
    float floats[2] = {0, 0};
    for (float& value : floats)
        Astream.readSingle(value);
    uint16_t words[5] = {0, 0, 0, 0, 0};
    for (uint16_t& value : words)
        Astream.readWord(value);
    Avalues.linewidth = floats[1];
    Avalues.flags = words[1];
    Avalues.blendmode = words[3];
    // The flags have to be known before the colour can be chosen; either lighting bit is enough to
    // count as lit.
    const bool lit = (Avalues.flags & (MATERIAL_LIGHTING | MATERIAL_TWOSIDED)) != 0;
    Avalues.color = lit ? colors[1] : colors[4];
}

// Writes the newer layout only; the order of the fields must match the first branch of
// loadFromStream.
void ToglMaterial::writeToStream(TDataStreamInterface& Astream) const {
    Astream.writeByte(m_texture ? STREAM_TEXTURE_PRESENT : 0);
    if (m_texture)
        ToglTextures::writeTexToStream(*m_texture, Astream);
    m_color.writeToStream(Astream);
    Astream.writeSingle(m_linewidth);
    Astream.writeWord(m_flags);
    Astream.writeWord(m_blendmode);
}

void ToglMaterial::dump() const {
    // The counter is read out with load() because printf needs a plain number.
    std::printf("Material (%d, use %d):\n", m_mid, m_usecount.load());
    if (m_texture)
        std::printf(" Textur    : %s\n", m_texture->getConstruction(' ').c_str());
    std::printf(" Color     : %s (%s)\n", m_color.getDefinition().c_str(), m_color.getHex3().c_str());
    std::printf(" Flags     : %d\n", m_flags);
    std::printf(" Blendmode : %d\n", m_blendmode);
    std::printf(" Linewidth : %s\n", floatToStr(m_linewidth, 8).c_str());
}

} // namespace vx
