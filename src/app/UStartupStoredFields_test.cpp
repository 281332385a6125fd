// Whatever a user sets reopens as set. Every field of the project and its members that a save
// may leave out is set, in a program started as the program starts, to a value that the save's
// condition left out, and the project is saved; a second program opens the saved project and
// gives each field back. A terrain grid keeps its settings in an element of its own, which the
// first program writes to a file beside the project and the second reads.

#include "app/UStartup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ConsoleTest.h"
#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "buildings_trees/buildings/UvxPMBuildingInterface.h"
#include "buildings_trees/buildings/UvxPMBuildings.h"
#include "buildings_trees/buildings/UvxPMBuildingsGroup.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyConstruct.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyImportPOL.h"
#include "buildings_trees/trees/UvxPMTrees.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "buildings_trees/trees/UvxPMTreesPolyImport.h"
#include "core/UEncodingEncoder.h"
#include "core/UXMLFile.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/import/UvxPMEnvironmentGroupImport.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "pictures/UvxPMPictures.h"
#include "project/UMorvexGrid.h"
#include "project/UvxPMAreas.h"
#include "project/UvxPMProject.h"
#include "project/UvxPMProjectResourceManager.h"
#include "project/UvxPMSectors.h"
#include "project/UvxPMTransform.h"

using namespace vx;

namespace {

// What the rows reach: the opened project, and a grid read from the element its rows fill.
struct TStored {
    // Both members are references to objects that inNewProgram owns, so a TStored must not outlive
    // that call. The rows change the very project that is saved afterwards.
    TvxPMProject& project;
    TMorvexGrid& grid;
    // Each grid row adds its attribute here and has the grid load the element again. Attributes of
    // earlier rows stay in place, so the last reload sees height, color, tag and undefinedheight
    // together and no setting made before gets lost.
    TXMLTag gridElement{"grid"};
};

// A field, the text of the value its row sets (one that the save's condition leaves out, or
// left out before it was mended), how the row sets it and how a program gives it back.
struct TFieldRow {
    // Also the key of the answer line "name=value" and of the maps the test compares. It has to be
    // unique, hold no '=' (valuesOf splits at the first one) and not contain "not ", which the
    // test takes for a failure message.
    const char* name;
    // Compared as text with what get returns, so it is written the way the text() overloads print:
    // true or false for a flag, single quotes around a string, plain digits for a number.
    const char* value;
    std::function<void(TStored&)> set;
    std::function<std::string(TStored&)> get;
};

// The overload is picked by the static type of what a getter returns. A 64-bit or unsigned integer
// would be ambiguous between bool, int32_t and double and would not compile, while a const char*
// would silently land here, since a pointer converts to bool before it converts to std::string.
std::string text(bool Avalue) {
    return Avalue ? "true" : "false";
}
std::string text(int32_t Avalue) {
    return std::to_string(Avalue);
}
// Seventeen significant digits tell any two different doubles apart, so a value that changed
// slightly on its way through the file does not pass as equal. Whole numbers stay plain: 0.0 gives
// "0" and -1e10 gives "-10000000000". The longest result, such as -1.2345678901234567e-308, has 24
// characters and fits the buffer.
std::string text(double Avalue) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", Avalue);
    return buffer;
}
// The quotes keep an empty string apart from no answer at all: an empty field prints '' while a
// name missing from the map reads as an empty text. A line break inside the value would cut the
// answer line in two.
std::string text(const std::string& Avalue) {
    return "'" + Avalue + "'";
}

TvxPMProjectResourceManager& resman(TStored& Astored) {
    return Astored.project.getResman();
}
// Needs an outline import as area number 1 of the project. With another kind there, the cast to a
// reference throws std::bad_cast rather than giving null.
TvxPMAreaOutlineImport& area(TStored& Astored) {
    return dynamic_cast<TvxPMAreaOutlineImport&>(*Astored.project.getAreas().getArea(1));
}
TvxPMPictures& pictures(TStored& Astored) {
    return dynamic_cast<TvxPMPictures&>(Astored.project.getPictures());
}
TvxPMPictureAbstract& picture(TStored& Astored) {
    return *pictures(Astored).getPicture(1);
}
TvxPMTreesPolyImportShape& shapeForest(TStored& Astored) {
    // The third group of the project ("Schatten") holds the forest from the shape file.
    auto& trees = dynamic_cast<TvxPMTrees&>(Astored.project.getTrees());
    // Group and forest are both reached by position, so adding or reordering forests in the
    // project that the test builds moves this row to another object or makes the cast throw.
    return dynamic_cast<TvxPMTreesPolyImportShape&>(*trees.getTreesGroup(3)->getTrees(1));
}
// Member number 1 of the project's buildings must itself be a group. Its own members number 1 and
// 2 are what pol and construct reach, so their order in the project matters as well.
TvxPMBuildingsGroup& town(TStored& Astored) {
    auto& buildings = dynamic_cast<TvxPMBuildings&>(Astored.project.getBuildings());
    return dynamic_cast<TvxPMBuildingsGroup&>(*buildings.getBuildings().getBuildings(1));
}
TvxPMBuildingsPolyImportPOL& pol(TStored& Astored) {
    return dynamic_cast<TvxPMBuildingsPolyImportPOL&>(*town(Astored).getBuildings(1));
}
TvxPMBuildingsPolyConstruct& construct(TStored& Astored) {
    return dynamic_cast<TvxPMBuildingsPolyConstruct&>(*town(Astored).getBuildings(2));
}
TvxPMEnvironments& environments(TStored& Astored) {
    return dynamic_cast<TvxPMEnvironments&>(Astored.project.getEnvironments());
}

// A setting of the sector combination of the project's area.
template <class T>
TFieldRow combineRow(const char* Aname, const char* Avalue, T TvxPMCombProperty::*Amember, T Aset) {
    // T is deduced from the member and from the value, and both must agree: a double member needs
    // 0.0, as a plain 0 would not compile. T also selects the text() overload that prints the
    // member.
    return {Aname, Avalue,
            [=](TStored& Astored) {
                // The combination is copied, changed in one member and set back whole. Starting
                // from the current one keeps what the earlier rows set; starting from a fresh
                // TvxPMCombProperty would undo them, and their values are read only after all rows
                // have run.
                TvxPMCombProperty combine = area(Astored).getCombine();
                combine.*Amember = Aset;
                area(Astored).setCombine(combine);
            },
            [=](TStored& Astored) { return text(area(Astored).getCombine().*Amember); }};
}

// A setting of the grid, which has no setters: read from its element with the attribute
// Aattribute set to Aread, it gives Avalue.
TFieldRow gridRow(const char* Aname, const char* Aattribute, const char* Aread, const char* Avalue,
                  std::function<std::string(const TMorvexGrid&)> Aget) {
    // Aread is the text put into the attribute and Avalue the text the grid gives back, and the
    // two may differ: "-1e10" comes back as "-10000000000", and the tag "-1" as three flags.
    return {Aname, Avalue,
            [=](TStored& Astored) {
                Astored.gridElement.setParam(Aattribute, Aread);
                Astored.grid.load(Astored.gridElement);
            },
            [=](TStored& Astored) { return Aget(Astored.grid); }};
}

// The setting program, the reopening program and the test each build this table for themselves. A
// new row needs a set and a get that reach the same field, and a value that matches what set
// passes: setCodeGL_to(9999) goes with "9999", setFilename("") with "''". Rows are applied in this
// order and read only afterwards, so a setter that also changed the field of an earlier row would
// make that row fail.
std::vector<TFieldRow> rows() {
    return {
        {"model description", "''", [](TStored& A) { resman(A).setInfo(""); },
         [](TStored& A) { return text(resman(A).getInfo()); }},
        {"model resource id", "''", [](TStored& A) { resman(A).setRid(""); },
         [](TStored& A) { return text(resman(A).getRid()); }},
        {"older terrain resource id", "''", [](TStored& A) { resman(A).setDgmrid(""); },
         [](TStored& A) { return text(resman(A).getDgmrid()); }},
        {"output file", "''", [](TStored& A) { resman(A).getWriter().setFilename(""); },
         [](TStored& A) { return text(resman(A).getWriter().filename()); }},
        {"output folder", "''", [](TStored& A) { resman(A).getWriter().setPath(""); },
         [](TStored& A) { return text(resman(A).getWriter().path()); }},
        {"output part", "-1", [](TStored& A) { resman(A).getWriter().setPart(-1); },
         [](TStored& A) { return text(resman(A).getWriter().part()); }},
        {"output parts", "-1", [](TStored& A) { resman(A).getWriter().setMaxpart(-1); },
         [](TStored& A) { return text(resman(A).getWriter().maxpart()); }},
        {"default transformation mode", "0", [](TStored& A) { A.project.getSourceDefTransform().setMode(0); },
         [](TStored& A) { return text(A.project.getSourceDefTransform().getMode()); }},
        {"default transformation height mode", "0",
         [](TStored& A) { A.project.getSourceDefTransform().setHeightmode(0); },
         [](TStored& A) { return text(A.project.getSourceDefTransform().getHeightmode()); }},
        {"default transformation height shift", "0",
         [](TStored& A) { A.project.getSourceDefTransform().setHeightdelta(0.0); },
         [](TStored& A) { return text(A.project.getSourceDefTransform().getHeightdelta()); }},
        {"sectors' automatic zero", "true", [](TStored& A) { A.project.getSectors().setAutozero(true); },
         [](TStored& A) { return text(A.project.getSectors().getAutozero()); }},
        {"area axis order", "true", [](TStored& A) { area(A).setXy(true); },
         [](TStored& A) { return text(area(A).getXy()); }},
        combineRow("area combination constraints", "1", &TvxPMCombProperty::constraints, 1),
        combineRow("area combination count x", "-3", &TvxPMCombProperty::constrcntx, -3),
        combineRow("area combination count y", "-4", &TvxPMCombProperty::constrcnty, -4),
        combineRow("area combination size x", "0", &TvxPMCombProperty::constrsizex, 0.0),
        combineRow("area combination size y", "0", &TvxPMCombProperty::constrsizey, 0.0),
        combineRow("area combination texture x", "-5", &TvxPMCombProperty::constrtexx, -5),
        combineRow("area combination texture y", "-6", &TvxPMCombProperty::constrtexy, -6),
        combineRow("area combination terrain action", "-1", &TvxPMCombProperty::geoaction, -1),
        combineRow("area combination texture action", "-2", &TvxPMCombProperty::texaction, -2),
        combineRow("area combination texture mode", "-7", &TvxPMCombProperty::texmode, -7),
        combineRow("area combination texture limit", "-8", &TvxPMCombProperty::texmax, -8),
        {"pictures' table mode", "1", [](TStored& A) { pictures(A).setDefaulttabmode(1); },
         [](TStored& A) { return text(pictures(A).getDefaulttabmode()); }},
        {"picture transparency level", "0", [](TStored& A) { picture(A).setLevel(0); },
         [](TStored& A) { return text(picture(A).getLevel()); }},
        {"picture transparency test", "false", [](TStored& A) { picture(A).setTrans(false); },
         [](TStored& A) { return text(picture(A).getTrans()); }},
        {"picture transparent colour", "0", [](TStored& A) { picture(A).setTranscol(0); },
         [](TStored& A) { return text(picture(A).getTranscol()); }},
        {"picture flags", "1", [](TStored& A) { picture(A).setFlags(PICTURE_FLAG_EXTENT); },
         [](TStored& A) { return text(picture(A).getFlags()); }},
        {"shape forest end height field", "''", [](TStored& A) { shapeForest(A).setFieldNameEndHeight(""); },
         [](TStored& A) { return text(shapeForest(A).getFieldNameEndHeight()); }},
        {"building group switched on", "true", [](TStored& A) { town(A).setActive(true); },
         [](TStored& A) { return text(town(A).getActive()); }},
        // No texture mode of its own (mode 0) is no material of its own, as the forms set it.
        {"building group texture mode", "none", [](TStored& A) { town(A).setMaterial(nullptr); },
         [](TStored& A) {
             // Null is an expected answer here and becomes the word "none". A number in its place
             // would mean that the group has a material of its own again after reopening.
             const TvxPMBuildingsMaterial* material = town(A).getOwnMaterial();
             return material ? text(material->getTextureMode()) : std::string("none");
         }},
        {"building file relative heights", "true", [](TStored& A) { pol(A).setHghtrelative(true); },
         [](TStored& A) { return text(pol(A).getHghtrelative()); }},
        {"building file height overwrite", "3", [](TStored& A) { pol(A).setHghtoverwrite(3); },
         [](TStored& A) { return text(pol(A).getHghtoverwrite()); }},
        {"building file generate mode", "0", [](TStored& A) { pol(A).setGenmodeGeo(0); },
         [](TStored& A) { return text(pol(A).getGenmodeGeo()); }},
        {"building file first ground code", "100", [](TStored& A) { pol(A).setCodeGL_from(100); },
         [](TStored& A) { return text(pol(A).getCodeGL_from()); }},
        {"building file last ground code", "9999", [](TStored& A) { pol(A).setCodeGL_to(9999); },
         [](TStored& A) { return text(pol(A).getCodeGL_to()); }},
        {"building file eaves code offset", "10000", [](TStored& A) { pol(A).setCodeOffsetTL(10000); },
         [](TStored& A) { return text(pol(A).getCodeOffsetTL()); }},
        {"building file ridge code offset", "20000", [](TStored& A) { pol(A).setCodeOffsetFL(20000); },
         [](TStored& A) { return text(pol(A).getCodeOffsetFL()); }},
        {"constructed buildings relative heights", "true",
         [](TStored& A) { construct(A).setHgtRelative(true); },
         [](TStored& A) { return text(construct(A).getHgtRelative()); }},
        {"constructed buildings eaves height", "0", [](TStored& A) { construct(A).setHgtTL(0.0); },
         [](TStored& A) { return text(construct(A).getHgtTL()); }},
        {"constructed buildings ridge height", "0", [](TStored& A) { construct(A).setHgtFL(0.0); },
         [](TStored& A) { return text(construct(A).getHgtFL()); }},
        {"land-use style switched on", "true",
         [](TStored& A) { environments(A).getGroupProperties().getGroup(1)->setActive(true); },
         [](TStored& A) { return text(environments(A).getGroupProperties().getGroup(1)->getActive()); }},
        {"land-use group name", "''",
         [](TStored& A) { environments(A).getRoot().getEnvironment(1)->setName(""); },
         [](TStored& A) { return text(environments(A).getRoot().getEnvironment(1)->getName()); }},
        {"land-use import name", "''",
         [](TStored& A) { environments(A).getRoot().getEnvironment(2)->setName(""); },
         [](TStored& A) { return text(environments(A).getRoot().getEnvironment(2)->getNameProperty()); }},
        gridRow("terrain grid height", "height", "0", "0",
                [](const TMorvexGrid& G) { return text(G.height()); }),
        gridRow("terrain grid colour above white", "color", "16777216", "16777216",
                [](const TMorvexGrid& G) { return text(G.color()); }),
        // Every bit set: all three uses.
        gridRow("terrain grid flags below 0", "tag", "-1", "true true true",
                [](const TMorvexGrid& G) {
                    // The three uses are joined by spaces into one value, so a failure shows which
                    // of them was lost, as in "true false true".
                    return text(G.useForCut()) + " " + text(G.useForLongitutionalCutOnline()) + " " +
                           text(G.useForPowerpoles());
                }),
        gridRow("terrain grid undefined height", "undefinedheight", "-1e10", "-10000000000",
                [](const TMorvexGrid& G) { return text(G.undefinedHeight()); }),
    };
}

// "name=value" lines as a map.
std::map<std::string, std::string> valuesOf(const std::string& Alines) {
    // "output part=-1" becomes the entry "output part" with the value "-1". Lines without '=' such
    // as "not saved" are dropped, a value may itself contain '=', and a repeated name keeps its
    // last value.
    std::map<std::string, std::string> values;
    std::istringstream lines(Alines);
    for (std::string line; std::getline(lines, line);)
        if (const size_t equals = line.find('='); equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    return values;
}

// Runs two programs one after the other over the same project folder. What the second knows of the
// first comes only from the files saved.vxpm and grid.xml, so a field that was merely held in
// memory cannot look as if it had been stored.
class StoredFieldsTest : public test::ConsoleTest {
protected:
    std::string folder() const { return m_dir.file("project"); }

    // In a new process started as the program starts: opens Aproject and the grid's element
    // Agrid (when there is one); with Aset sets every row's field, saves the project as
    // "saved.vxpm" and the grid's element as "grid.xml". Gives every row's value as a line
    // "name=value", or what went wrong.
    std::string inNewProgram(const std::string& Aproject, const std::string& Agrid, bool Aset) const {
        return inProgramWithProject("project", Aproject, [&](TvxPMProject& project) {
            std::string answer;
            TMorvexGrid grid;
            TStored stored{project, grid};
            // The setting run passes an empty name: its grid starts as constructed and gets its
            // settings from the grid rows alone.
            if (!Agrid.empty()) {
                TXMLFile element;
                if (element.load(Agrid, DECODING_UTF8, ENCODING_WESTERN))
                    grid.load(*element.getRoot());
                else
                    answer += "no grid\n";
            }
            const std::vector<TFieldRow> table = rows();
            if (Aset) {
                {
                    // One write guard covers all setters. The block ends its life before the read
                    // guard for the save is taken, so the two are not held together.
                    TWriteGuard guard(project);
                    for (const TFieldRow& row : table)
                        row.set(stored);
                }
                TReadGuard guard(project);
                if (!project.save("saved.vxpm"))
                    answer += "not saved\n";
                // The file is filled by grid.save into a new element, not taken from
                // stored.gridElement. Writing the latter would only hand the rows' own attributes
                // to the second program and leave the grid's save untested.
                TXMLFile element;
                element.setRoot(std::make_unique<TXMLTag>("grid"));
                grid.save(*element.getRoot());
                // Success is 0 here, whereas load and the project's save return true for it.
                if (element.write("grid.xml", DECODING_UTF8, ENCODING_WESTERN) != 0)
                    answer += "grid not saved\n";
            }
            // Runs in both modes. With Aset the values are read after the save, so they show what
            // the first program holds in memory; without it they show what loading gave.
            for (const TFieldRow& row : table)
                answer += std::string(row.name) + "=" + row.get(stored) + "\n";
            return answer;
        });
    }
};

// The first program sets and saves, the second opens what was saved, and both answers are compared
// with the table. The steps depend on each other: systems_project.py works on the demo.vxpm that
// makeProject leaves, and the second program needs the files of the first.
TEST_F(StoredFieldsTest, WhatASaveLeavesOutReopensAsItWasSet) {
    makeProject("--points 200 --width 300 --height 250 --sector 100 --cell 10 --x0 500000 --y0 5400000 "
                "--target 'ETRS89 UTM32,9'");
    // One member of each kind, each field off what its absence reads as.
    test::runCommand("/usr/bin/python3 " +
                     test::shellQuote(std::string(VX_FIXTURES_DIR) + "/project/systems_project.py") +
                     " make " + test::shellQuote(folder()) + " demo.vxpm --every-field");

    const std::string setOutput = inNewProgram("demo.vxpm", "", true);
    // Catches "not saved" and "grid not saved", which valuesOf would otherwise drop without a
    // trace.
    EXPECT_EQ(setOutput.find("not "), std::string::npos) << setOutput;
    EXPECT_EQ(setOutput.find("error:"), std::string::npos) << setOutput;
    const std::string reopenedOutput = inNewProgram("saved.vxpm", "grid.xml", false);
    EXPECT_EQ(reopenedOutput.find("not "), std::string::npos) << reopenedOutput;
    std::map<std::string, std::string> set = valuesOf(setOutput), reopened = valuesOf(reopenedOutput);
    // Only the names and expected values are used in this process; set and get run in the two
    // programs.
    for (const TFieldRow& row : rows()) {
        SCOPED_TRACE(row.name);
        // Checks the row itself before the file is judged. If this fails, the setter, the getter
        // or the expected text is at fault and the next comparison says little about saving.
        EXPECT_EQ(set[row.name], row.value) << "the row does not set what it names";
        // For "output part" the first program answers -1. Should the save omit that value and
        // loading then assume 0, the second would answer 0 and only this comparison would fail,
        // which is the loss the test looks for.
        EXPECT_EQ(reopened[row.name], row.value);
    }
}

} // namespace
