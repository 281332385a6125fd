#pragma once

// Helpers of the geodesy tests: the catalogue installed for one test with a recording log
// and a text table that shows keys and parameters, and PROJ's cct run on many points at once.
// Header only, so that the shared test-support library needs nothing of geodesy.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "core/UEncodingEncoder.h"
#include "core/UProcessLogInterface.h"
#include "core/UUtils2d.h"
#include "core/UXMLFile.h"
#include "geodesy/projections/UGeoKoordsServer.h"

namespace vx::test {

// Keeps every line that reaches it with its class.
class TRecordingGeoLog : public TProcessLogInterface {
public:
    using TProcessLogInterface::addError;
    using TProcessLogInterface::addLine;

    void addLine(int32_t Aflag, const std::string& Aline) override { lines.emplace_back(Aflag, Aline); }
    void newLog() override {}
    void clear() override { lines.clear(); }
    void done() override {}
    void addError(int32_t) override {}
    void add(TProcessLogInterface&) override {}
    int32_t getCount(int32_t Aflag) override {
        int32_t n = 0;
        for (const auto& line : lines)
            n += (line.first & Aflag) != 0 ? 1 : 0;
        return n;
    }
    void save(const std::string&) override {}
    void setInhibitUpdate(bool) override {}

    std::vector<std::pair<int32_t, std::string>> lines;
};

// The text table of the tests: "key" or "key(p1|p2)", so a test sees what was asked for.
inline std::string geoTestText(const std::string& Akey, const std::vector<std::string>& Aparams) {
    std::string text = Akey;
    for (size_t i = 0; i < Aparams.size(); ++i)
        text += (i == 0 ? "(" : "|") + Aparams[i];
    return Aparams.empty() ? text : text + ")";
}

// The program's catalogue as the data folder holds it.
inline std::string geoCatalogueFile() {
    return std::string(VX_SOURCE_DIR) + "/data/geokoords.xml";
}

// For the life of the scope: the catalogue loaded from Axml (a document text), or from the
// program's data file when Axml is empty, the recording log and the test text table. Every
// hook is removed again at the end, and the catalogue is shut down.
class TGeoCatalogueScope {
public:
    explicit TGeoCatalogueScope(std::string Axml = {}) {
        TGeoKoordsServer::shutDown();
        TGeoKoordsServer::setLoader([xml = std::move(Axml)]() {
            auto file = std::make_unique<TXMLFile>();
            const bool loaded =
                xml.empty() ? file->load(geoCatalogueFile(), DECODING_UTF8, 0) : file->loadFromString(xml);
            EXPECT_TRUE(loaded);
            EXPECT_EQ(file->getError(), 0);
            return file;
        });
        TGeoKoordsServer::setProcessLog(&log);
        TGeoKoordsServer::setTextProc(geoTestText);
    }
    ~TGeoCatalogueScope() {
        TGeoKoordsServer::shutDown();
        TGeoKoordsServer::setLoader(nullptr);
        TGeoKoordsServer::setProcessLog(nullptr);
        TGeoKoordsServer::setTextProc(nullptr);
    }
    TGeoCatalogueScope(const TGeoCatalogueScope&) = delete;
    TGeoCatalogueScope& operator=(const TGeoCatalogueScope&) = delete;

    TRecordingGeoLog log;
};

// PROJ's own definition of an EPSG system, as a cct operation (the CRS-only parts dropped).
inline std::string projDefinition(int Acode) {
    const std::string out = runCommand("projinfo -q -o PROJ EPSG:" + std::to_string(Acode));
    std::istringstream words(out);
    std::string word, definition;
    while (words >> word) {
        if (word.rfind("+type=", 0) == 0 || word.rfind("+towgs84=", 0) == 0 || word == "+no_defs")
            continue;
        definition += (definition.empty() ? "" : " ") + word;
    }
    return definition;
}

// Runs cct with the operation Aoperation (inverse when Ainverse) on all points in one call
// and gives the first two output columns, point by point. Geographic values are degrees
// with longitude first.
inline std::vector<TFloat2d> runCct(const std::string& Aoperation, const std::vector<TFloat2d>& Apoints,
                                    bool Ainverse) {
    TTempDir folder;
    std::string input;
    char line[128];
    for (const TFloat2d& p : Apoints) {
        std::snprintf(line, sizeof line, "%.12f %.12f 0 0\n", p.x, p.y);
        input += line;
    }
    const std::string path = folder.write("points.txt", input);
    const std::string out =
        runCommand("cct -d 12 " + std::string(Ainverse ? "-I " : "") + Aoperation + " " + shellQuote(path));
    std::vector<TFloat2d> result;
    std::istringstream lines(out);
    std::string text;
    while (std::getline(lines, text)) {
        std::istringstream fields(text);
        TFloat2d p{};
        if (text.empty() || text[0] == '#' || !(fields >> p.x >> p.y))
            continue;
        result.push_back(p);
    }
    EXPECT_EQ(result.size(), Apoints.size()) << out;
    return result;
}

} // namespace vx::test
