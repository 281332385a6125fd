#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/UDBSort.h"
#include "core/UoglColor.h"
#include "scene/objects/textures/UoglImportTextureGenerator.h"

namespace vx {

class ToglMaterial;

// How a record names its texture.
inline constexpr int32_t MATLIB_TEX_NONE = -1;
inline constexpr int32_t MATLIB_TEX_FILE = 0;
inline constexpr int32_t MATLIB_TEX_RESOURCE = 1;

// One material definition of an import. The library owns the texts (UTF-8).
struct ToglMatlibData {
    char* name; // the key: first, as the sorted list reads it
    int32_t flags;
    int32_t blend;
    ToglColor color;
    int32_t texMode;
    char* tex;
    int32_t texModeAlpha;
    char* texAlpha;
    bool alphacalc;
    ToglColor alphakey;
    ToglColor alphadelta;
    float linewidth;
    int32_t uvmapping;
    bool invertv; // the importer flips the v texture coordinate

    void init(std::string_view Aname);
    void done();
    // What the texture generator makes this record's texture from.
    ToglImportTextureGeneratorDefinition getDefinition() const;
};
using PoglMatlibData = ToglMatlibData*;

// The materials an imported model names, by name: read from Wavefront material libraries in
// the program's dialect or from material codes, and made into registered materials when a
// mesh item needs them. One library serves one import.
class ToglMatlib : public TDBAbstractSortString {
    VX_CLASS(ToglMatlib)
public:
    explicit ToglMatlib(std::string Apath = {});
    ~ToglMatlib() override;

    void resetItem(void* Aitem) override;
    // The record of the name, made with the defaults when absent. Valid until the next add.
    PoglMatlibData add(std::string_view Aname);
    PoglMatlibData getMaterial(std::string_view Aname);
    PoglMatlibData getItemData(int32_t Aind) { return static_cast<PoglMatlibData>(getItem(Aind)); }
    static std::string getDefaultName() { return "(default)"; }
    std::string addDefault();
    void addGlobalFlags(int32_t Aflags);
    // An empty name removes the texture. A file texture for which a ".dds" file of the same
    // name exists takes that file instead, with a note in the process log.
    void setTexture(int32_t Aind, std::string_view Atex, int32_t AtexMode);
    void setTextureAlpha(int32_t Aind, std::string_view AtexAlpha, int32_t AtexModeAlpha);
    static std::string getImportName(std::string_view Adefinition);
    // The record of a material code, made on the first call; its name.
    std::string import(std::string_view Adefinition);
    // Reads a material library file; a damaged one keeps what was read before the damage.
    void load(const std::string& Afilename);
    // The registered material of a record, with back-face culling as given (0 or 512) or as
    // the record has it (-1). File textures come from Atexgen.
    ToglMaterial* makeMaterial(int32_t Aind, int32_t Abfcull, ToglImportTextureGeneratorInterface* Atexgen);
    // The same by name; null, with an error in the process log, for an unknown name.
    ToglMaterial* makeMaterial(std::string_view Aname, int32_t Abfcull,
                               ToglImportTextureGeneratorInterface* Atexgen);
    // The folder of the library's files, with its trailing separator.
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace vx
