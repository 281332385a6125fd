/*
 * Walks a text whose lines are joined by a backslash and an "n", and takes each line apart from
 * the left. setFirst and getNext copy the next non-empty line out of the stored text. The getters
 * then cut tokens off that copy, so the order of calls is the order of the tokens, and the stored
 * text stays whole for another walk. TScriptMaker builds such texts.
 */
#include "core/UScript.h"

#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"

namespace vx {

namespace {

constexpr std::string_view LINE_SEPARATOR = "\\n";

} // namespace

TScript::TScript(std::string_view Ascript) {
    setScript(Ascript, false);
}

void TScript::setScript(std::string_view Ascript, bool Atrim) {
    // A position into the previous text means nothing in the new one.
    m_index = -1;
    m_line.clear();
    m_script = Ascript;
    if (Atrim) {
        m_script = trimName(m_script);
        stripBrackets(m_script, '(', ')');
    }
}

bool TScript::setFirst() {
    m_index = -1;
    m_line.clear();
    return getNext();
}

bool TScript::getNext() {
    const auto length = static_cast<int32_t>(m_script.size());
    for (;;) {
        // The separator is two characters long, so a line begins at m_index + 2, and the initial
        // -1 gives position 1. In the four characters of a\nb the separator stands at 2: the first
        // pass yields "a", the next starts at 4 and yields "b".
        const int32_t start = m_index + 2;
        if (start > length)
            return false;
        const int32_t pos = posFromUnquoted(LINE_SEPARATOR, m_script, start);
        std::string line;
        if (pos > 0) {
            line = m_script.substr(start - 1, pos - start);
            m_index = pos;
        } else {
            line = m_script.substr(start - 1);
            // The last line has no closing separator. An index past the end makes every later call
            // return false before it touches m_line.
            m_index = length + 1;
        }
        if (!line.empty()) {
            m_line = std::move(line);
            return true;
        }
    }
}

std::string TScript::getIdent() {
    // An indented line keeps its identifier.
    m_line = trimName(m_line);
    std::string ident = cutTokenQuoted(m_line, 3);
    stripQuotesOnce(ident, '"');
    return trimName(ident);
}

std::string TScript::getParam() {
    return cutFirstWord(m_line);
}

std::string TScript::getParamWithSpace() {
    m_line = trimName(m_line);
    std::string param = trimName(cutTokenQuotedSet(m_line, "\t,"));
    stripQuotesOnce(param, '"');
    return trimName(param);
}

std::string TScript::getLine() {
    m_line = trimName(m_line);
    return m_line;
}

int32_t TScript::getInt() {
    return strToInt(getParam());
}

double TScript::getFloat() {
    return strToFloat(getParam());
}

std::string TScript::getUpperIdent() {
    return upperCaseText(getIdent());
}

std::string TScript::getUpperParam() {
    return upperCaseText(getParam());
}

void TScript::getConcat(std::string& Aparam, std::string& Apart, char& Asymbol) {
    cutSumTerm(Aparam, Apart, Asymbol);
}

void TScript::getFactor(std::string& Aparam, double& Afactor) {
    cutFactor(Aparam, Afactor);
}

void TScriptMaker::add(std::string_view Aline) {
    if (!m_script.empty())
        m_script += LINE_SEPARATOR;
    m_script += Aline;
}

std::string TScriptMaker::get() {
    std::string s;
    s.swap(m_script);
    return s;
}

} // namespace vx
