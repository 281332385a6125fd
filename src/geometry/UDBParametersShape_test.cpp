// Parameter lists written as shape-file attributes, read back by OGR: one column per
// parameter and kind, long names that dBASE would cut to the same ten characters kept
// apart, texts too long for a field cut at a character, both reported in the process log.

#include <gtest/gtest.h>

#include <string>

#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "engine/UMorvexManager.h"
#include "engine/binding/shapes.h"
#include "engine/binding/values.h"
#include "geometry/UDBParameters.h"
#include "resources/UApplication.h"

namespace vx {
namespace {

// Every feature's fields as name=value, then the field names with their OGR types.
const char* const OGR_FIELDS = R"(
import sys
from osgeo import ogr
ds = ogr.Open(sys.argv[1])
layer = ds.GetLayer(0)
defn = layer.GetLayerDefn()
for f in layer:
    print(';'.join('%s=%r' % (defn.GetFieldDefn(i).GetName(), f.GetField(i)) for i in range(defn.GetFieldCount())))
print(' '.join(defn.GetFieldDefn(i).GetName() + ':' + defn.GetFieldDefn(i).GetTypeName()
               for i in range(defn.GetFieldCount())))
)";

struct TEngineLog {
    test::TRecordingProcessLog log;
    TEngineLog() {
        TMorvexManager::initiate();
        application().processLog = &log;
    }
    ~TEngineLog() {
        application().processLog = nullptr;
        TMorvexManager::finalize();
    }
    TEngineLog(const TEngineLog&) = delete;
    TEngineLog& operator=(const TEngineLog&) = delete;
};

TEST(ParametersShape, EveryTypeReadsBackInOgrUnderItsOwnColumn) {
    test::TTempDir dir;
    TEngineLog engine;
    const std::string longText = std::string(252, 'x') + "äöü";
    {
        TLocation location(dir.file("params.shp"));
        auto writer = TShapeWriter::Factory::Get(&location, true, nullptr);
        writer->Open(TShapeType_Point);
        ASSERT_TRUE(writer->IsOpen());

        TDBParameters first(8);
        first.addSetParameterText("Bezeichnung", "Lärmschutzwand Süd", 0, true, true, 0);
        first.addSetParameterInt("Anzahl", -12, 0, true, true, 0);
        first.addSetParameterFloat("Höhe", 3.25, 2, 0, true, true, 0);
        first.addSetParameterBool("geprüft", true, 0, true, true, 0);
        first.addSetParameterStamp("Datum", 45000.5, 0, true, true, 0);
        first.addParameter("Leer", 0, true, true, 0);
        first.addSetParameterText("Wand\\Material", "Beton", 0, true, true, 0);
        first.addSetParameterText("Wand\\Materialklasse", longText, 0, true, true, 0);
        TDBParameters second(8);
        // The same name with another kind gets a column of its own.
        second.addSetParameterText("Anzahl", "viele", 0, true, true, 0);
        second.addSetParameterInt("Zusatz", 7, 0, true, true, 0);

        first.appendFieldsToShape(*writer);
        second.appendFieldsToShape(*writer);
        // Declaring again adds nothing.
        first.appendFieldsToShape(*writer);
        for (TDBParameters* parameters : {&first, &second}) {
            auto object = TShapeObject::Factory::Get();
            object->Add(TFloat2d{1, 2});
            const int32_t shape = writer->Append(object.get());
            ASSERT_GE(shape, 0);
            parameters->writeToShape(shape, *writer);
        }
    }
    const std::string read = test::runPython(OGR_FIELDS, {dir.file("params.shp")});
    TDBParameters probe(8);
    probe.addSetParameterStamp("d", 45000.5, 0, true, true, 0);
    const std::string stampText = probe.getParameterString("d");
    // Columns in list order (sorted by name) of the first list, then the second's new ones.
    EXPECT_EQ(read,
              "Anzahl=-12;Bezeichnun='Lärmschutzwand Süd';Datum='" + stampText +
                  "';Höhe=3.25;Leer=None;Wand\\Mater='Beton';Wand\\Mat_1='" + std::string(252, 'x') +
                  "ä';geprüft='true';Anzahl_1=None;Zusatz=None\n"
                  "Anzahl=None;Bezeichnun=None;Datum=None;Höhe=None;Leer=None;Wand\\Mater=None;Wand\\Mat_1="
                  "None;geprüft=None;Anzahl_1='viele';Zusatz=7\n"
                  "Anzahl:Integer64 Bezeichnun:String Datum:String Höhe:Real Leer:String Wand\\Mater:String "
                  "Wand\\Mat_1:String geprüft:String Anzahl_1:String Zusatz:Integer64\n");
    // Each shortened name and the cut text are reported.
    int32_t shortened = 0, cut = 0;
    for (const auto& line : engine.log.lines) {
        shortened += line.second.find("is stored as") != std::string::npos;
        cut += line.second.find("is cut to") != std::string::npos;
    }
    EXPECT_EQ(shortened, 4) << "Bezeichnung, the two Wand\\ names and the second Anzahl";
    EXPECT_EQ(cut, 1);
}

} // namespace
} // namespace vx
