#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// Several lines in one string, joined by the two-character sequence "\n" rather than a real
// line feed, so that one XML attribute or settings value can carry them.

// Walks such a text line by line and takes each line apart into an identifier and
// parameters. Separators inside double- or single-quoted stretches do not end a line.
class TScript {
public:
    explicit TScript(std::string_view Ascript = {});

    // Stores the text and goes back before the first line; with Atrim the text is trimmed
    // and surrounding "(" ")" pairs are removed.
    void setScript(std::string_view Ascript, bool Atrim);
    // Moves to the first non-empty line; false when there is none.
    bool setFirst();
    // Moves to the next non-empty line (a line of blanks is not empty); false at the end,
    // leaving the last line current.
    bool getNext();

    // The first word of the line, up to a blank outside quotes and brackets, without one
    // pair of double quotes.
    std::string getIdent();
    // The next parameter, up to a tab, blank or "," outside quotes and brackets, without
    // one pair of double quotes.
    std::string getParam();
    // The same, but only a tab or "," ends it: blanks stay inside.
    std::string getParamWithSpace();
    // The rest of the line, trimmed; it stays the current line.
    std::string getLine();
    // The next parameter as a number; 0 when it is none. Either decimal separator counts.
    int32_t getInt();
    double getFloat();
    std::string getUpperIdent();
    std::string getUpperParam();
    bool hasParam() const { return !m_line.empty(); }

    // The next term of a sum and the sign that ends it, and a leading factor "f*".
    static void getConcat(std::string& Aparam, std::string& Apart, char& Asymbol);
    static void getFactor(std::string& Aparam, double& Afactor);

    const std::string& script() const { return m_script; }
    // What is not yet consumed of the current line.
    const std::string& line() const { return m_line; }

private:
    std::string m_script;
    // Where (1-based) the current line's closing separator stands; -1 until a line is read.
    int32_t m_index = -1;
    std::string m_line;
};

// Builds a script line by line.
class TScriptMaker {
public:
    // Appends the separator (unless the text is still empty) and the line.
    void add(std::string_view Aline);
    // Returns the text and empties the maker.
    std::string get();

private:
    std::string m_script;
};

} // namespace vx
