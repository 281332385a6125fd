/*
 * Builds small object libraries on disk, loads them into a resource manager and checks its answers
 * to parameter queries. writeObjectLibrary writes one file together with its inventory, and
 * addMastLibraries calls it three times to fill the manager. The expect functions have ids and
 * heights from those three libraries written into them, so addMastLibraries must run first, and a
 * changed entry there means changed expectations here. No parameter reader is installed here; the
 * writer passed in must produce the form the reader in use understands.
 */
#pragma once

// Object libraries of masts whose inventory entries carry parameter sets, and what the
// resource manager must answer about them: the same cases for any parameter reader, each
// writing the sets in the form it reads.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/UDBObject.h"
#include "core/UEncodingEncoder.h"
#include "core/UXMLTag.h"
#include "resources/UResforgeInventory.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"

namespace vx::test {

// Writes the parameter Aname of the set Aset, with the value as text, into the entry's
// "parameters" element.
using TLibraryParameterWriter = std::function<void(TXMLTag& Aparameters, const std::string& Aset,
                                                   const std::string& Aname, const std::string& Avalue)>;

// An object-library entry: its id and its parameters as "set/parameter=value" texts.
struct TLibraryEntry {
    std::string id;
    // Each text is cut at its first '/' and first '=', with no check that they are there. A value
    // may therefore contain '=', but a set or parameter name may not.
    std::vector<std::string> parameters;
};

// A resource file of tag Afiletag holding the entries, an entry "PLAIN" without parameters
// and one, "LOOSE", that the inventory does not describe.
inline std::string writeObjectLibrary(const TTempDir& Adir, const std::string& Aname, int32_t Afiletag,
                                      const std::vector<TLibraryEntry>& Aentries,
                                      const TLibraryParameterWriter& Awriter) {
    const std::string path = Adir.file(Aname);
    TResourceWrite writer;
    writer.newFile(path, 0, Afiletag);
    TResforgeInventory inv;
    inv.newInventory(Aname, "");
    const auto write = [&](const std::string& Aid) {
        const std::string data = "mesh of " + Aid;
        EXPECT_EQ(
            writer.write(Aid, data.data(), static_cast<int32_t>(data.size()), RES_TYPE_OBJECT, 5, false), 0);
    };
    for (const TLibraryEntry& e : Aentries) {
        write(e.id);
        // The "parameters" element is made even for an entry with no parameters, which is how
        // "EMPTY" differs from "PLAIN".
        TXMLTag* parameters = inv.addEntry(e.id, "Objects\\" + e.id, RES_TYPE_OBJECT)->newChild("parameters");
        for (const std::string& p : e.parameters) {
            // For "Geometry/Height=12.5" slash is 8 and equals is 15, giving "Geometry", the 6
            // characters "Height", and "12.5".
            const size_t slash = p.find('/');
            const size_t equals = p.find('=');
            Awriter(*parameters, p.substr(0, slash), p.substr(slash + 1, equals - slash - 1),
                    p.substr(equals + 1));
        }
    }
    write("PLAIN");
    inv.addEntry("PLAIN", "Objects\\Without parameters", RES_TYPE_OBJECT);
    write("LOOSE");
    // The inventory goes through the same writer, so it is written once all entries are added and
    // before close. The checks are EXPECT because ASSERT cannot be used in a function that returns
    // a value.
    EXPECT_EQ(inv.write(writer, TEncodingEncoder::getDefaultEncoding()), 0);
    EXPECT_EQ(writer.close(), 0);
    return path;
}

// Masts in two libraries of the tags 40 and 13, and one of tag 9 that is never asked for.
inline void addMastLibraries(TResourceManager& Amanager, const TTempDir& Adir,
                             const TLibraryParameterWriter& Awriter) {
    // Heights 10 and 14 lie equally far from 12, PORTAL has exactly 12 but is no mast, and M00 has
    // no height. M00 is listed after M14 so that sorting by id shows in the results.
    Amanager.add(writeObjectLibrary(
                     Adir, "lines.res", 40,
                     {{"M10", {"General/Kind=Mast", "General/Material=Steel", "Geometry/Height=10"}},
                      {"M14", {"General/Kind=Mast", "General/Material=Concrete", "Geometry/Height=14"}},
                      {"M00", {"General/Kind=Mast", "General/Material=Steel"}},
                      {"PORTAL", {"General/Kind=Portal", "General/Material=Steel", "Geometry/Height=12"}},
                      {"EMPTY", {}}},
                     Awriter),
                 0, true, true, 0, -1);
    Amanager.add(writeObjectLibrary(Adir, "signals.res", 13,
                                    {{"S12",
                                      {"General/Kind=Mast", "General/Material=Steel", "Geometry/Height=12.5",
                                       "Catenary/Span=60", "Catenary/Wires=2"}}},
                                    Awriter),
                 0, true, true, 0, -1);
    // X12 is a mast of height exactly 12, so it would win the best-match case for 12 if the tag
    // filter let it through.
    Amanager.add(writeObjectLibrary(Adir, "other.res", 9,
                                    {{"X12", {"General/Kind=Mast", "Geometry/Height=12"}}}, Awriter),
                 0, true, true, 0, -1);
    // Holds only if the manager was empty before. A failure leaves just this function, and the
    // caller carries on unless it checks for it.
    ASSERT_EQ(Amanager.getResourceCount(), 3);
}

inline void expectParametersOfOneEntry(TResourceManager& Amanager) {
    std::unique_ptr<TDBObjectBase> sets = Amanager.getObjectParameters("S12");
    ASSERT_NE(sets, nullptr);
    // The three sets are General, Geometry and Catenary.
    EXPECT_EQ(sets->maxind(), 3);
    EXPECT_EQ(Amanager.getObjectParameters("EMPTY"), nullptr) << "an element without sets";
    EXPECT_EQ(Amanager.getObjectParameters("PLAIN"), nullptr) << "no parameters element";
    EXPECT_EQ(Amanager.getObjectParameters("LOOSE"), nullptr) << "not in the inventory";
    EXPECT_EQ(Amanager.getObjectParameters("NONE"), nullptr);

    double value = -1;
    EXPECT_TRUE(Amanager.getObjectParameter("S12", "Geometry", "Height", value));
    EXPECT_EQ(value, 12.5);
    EXPECT_FALSE(Amanager.getObjectParameter("S12", "Geometry", "Width", value));
    EXPECT_FALSE(Amanager.getObjectParameter("PLAIN", "Geometry", "Height", value));
}

inline void expectFilterKeepsEntriesMeetingEveryCondition(TResourceManager& Amanager) {
    // Index order within a file (ids sorted), files in opening order.
    EXPECT_EQ(Amanager.filterByParameter({13, 40}, "General", "Kind", "Mast"), "M00|M10|M14|S12");
    EXPECT_EQ(Amanager.filterByParameter({40}, "General", "Kind", "Mast"), "M00|M10|M14");
    EXPECT_EQ(Amanager.filterByParameter({9}, "General", "Kind", "Mast"), "X12");
    EXPECT_EQ(Amanager.filterByParameter({}, "General", "Kind", "Mast"), "") << "no tags match no file";
    EXPECT_EQ(Amanager.filterByParameter({50}, "General", "Kind", "Mast"), "");
    EXPECT_EQ(Amanager.filterByParameter({40, 13}, "General", "Kind", "Tower"), "");
    EXPECT_EQ(Amanager.filterByParameter({40, 13}, "Nothing", "Kind", "Mast"), "");

    // The second condition drops M14, which is concrete.
    EXPECT_EQ(Amanager.filterByParameter({40, 13}, "General", "Kind", "Mast", "General", "Material", "Steel"),
              "M00|M10|S12");
    // The height is asked for as the text "12", which must also match when the writer stored a
    // number; S12 with 12.5 must not match.
    EXPECT_EQ(
        Amanager.filterByParameter({40, 13}, "General", "Material", "Steel", "Geometry", "Height", "12"),
        "PORTAL");
    EXPECT_EQ(Amanager.filterByParameter({40, 13}, "General", "Kind", "Mast", "General", "Material", "Steel",
                                         "Catenary", "Span", "60"),
              "S12");
    EXPECT_EQ(Amanager.filterByParameter({40, 13}, "General", "Kind", "Mast", "General", "Material", "Steel",
                                         "Catenary", "Span", "60", "Catenary", "Wires", "2"),
              "S12");
    EXPECT_EQ(Amanager.filterByParameter({40, 13}, "General", "Kind", "Mast", "General", "Material", "Steel",
                                         "Catenary", "Span", "60", "Catenary", "Wires", "3"),
              "");
}

// The first set, name and value select the candidates; the second set and name give the number
// compared with the wanted one.
inline void expectBestMatchIsTheNearestValueAndTheFirstOnATie(TResourceManager& Amanager) {
    // For -5, M10 wins at distance 15; if M00's missing height counted as 0, M00 would win at
    // distance 5. The cases for 100 and 0 show that a far value is still accepted.
    const struct {
        std::vector<int32_t> tags;
        double wanted;
        std::string id;
        double best;
    } cases[] = {
        {{40, 13}, 12.4, "S12", 12.5}, // PORTAL is nearer but no mast
        {{40, 13}, 100, "M14", 14},
        {{40}, 12, "M10", 10}, // 10 and 14 lie equally far: the first found stays; M00 has no height
        {{40}, -5, "M10", 10},
        {{13}, 0, "S12", 12.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted);
        double best = -1;
        EXPECT_EQ(Amanager.filterBestByParameter(c.tags, "General", "Kind", "Mast", "Geometry", "Height",
                                                 c.wanted, best),
                  c.id);
        // Exact comparison works because 10, 12.5 and 14 have exact binary forms.
        EXPECT_EQ(best, c.best);
    }
    // Starting from -1 shows that a search without a match sets the value to 0 instead of leaving
    // it alone.
    double best = -1;
    EXPECT_EQ(
        Amanager.filterBestByParameter({40, 13}, "General", "Kind", "Mast", "Geometry", "Depth", 1, best),
        "");
    EXPECT_EQ(best, 0);
    best = -1;
    EXPECT_EQ(Amanager.filterBestByParameter({}, "General", "Kind", "Mast", "Geometry", "Height", 1, best),
              "");
    EXPECT_EQ(best, 0);
}

} // namespace vx::test
