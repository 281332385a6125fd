#include "scene/objects/textures/UoglImportTextureGenerator.h"

#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglImportTextureGeneratorInterface, TObject)

void ToglImportTextureGeneratorDefinition::init() {
    *this = ToglImportTextureGeneratorDefinition{};
}

void ToglImportTextureGeneratorDefinition::done() {
    m_tex.clear();
    m_texAlpha.clear();
}

void ToglImportTextureGeneratorDefinition::defineTexAlpha(const std::string& AfilenameI,
                                                          const std::string& AfilenameA) {
    setTex(AfilenameI);
    setTexAlpha(AfilenameA);
}

void ToglImportTextureGeneratorDefinition::defineTexAlphaCalc(const std::string& AfilenameI,
                                                              const std::string& AfilenameA,
                                                              const ToglColor& Aalphakey,
                                                              const ToglColor& Aalphadelta) {
    m_alphaCalc = true;
    defineTexAlpha(AfilenameI, AfilenameA);
    m_alphaKey = Aalphakey;
    m_alphaDelta = Aalphadelta;
}

std::string ToglImportTextureGeneratorDefinition::getDefinition() const {
    return m_tex + "," + m_texAlpha + "," + boolToStr(m_alphaCalc) + "," + m_alphaKey.getDefinition() + "," +
           m_alphaDelta.getDefinition();
}

void ToglImportTextureGeneratorDefinition::setDefinition(const std::string& Adefinition) {
    std::string rest = Adefinition;
    setTex(cutTokenTrim(rest, ','));
    setTexAlpha(cutTokenTrim(rest, ','));
    m_alphaCalc = strToBool(cutTokenTrim(rest, ','));
    m_alphaKey.setDefinition(cutTokenTrim(rest, ','));
    m_alphaDelta.setDefinition(cutTokenTrim(rest, ','));
}

} // namespace vx
