// The XML forms of curves, interval lists and stations written into one data file, read
// back by Python's XML parser, which sees the file as any other program would.

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/UEncodingEncoder.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "geodesy/stationing/UDBSortFloat2d.h"
#include "geodesy/stationing/UIntervals2d.h"
#include "geodesy/stationing/UStation.h"

namespace vx {
namespace {

// Builds one document from four forms, writes it, has it read by xmllint and Python, and finally
// loads three of the forms back with the classes that wrote them. An error made alike in writing
// and loading still shows up in the middle step.
TEST(StationXml, AnotherParserReadsTheWrittenForms) {
    TDBSortFloat2d curve(4, DATAMODEL_SCHRAMM);
    curve.add(0.125, -2.5);
    curve.add(1234.5, 7);
    TIntervals2d intervals(4);
    // The tag 3 is written, while the 0 of the next interval is left out, which Python reports as
    // None.
    intervals.add(-5.5, 12.25, 3);
    intervals.add(20, 30, 0);
    TStationRange range;
    range.min.setStation(1234.5, true);
    range.max.setStation(-0.75, false);
    TInternExternStation pair;
    pair.init(5, 1005);

    TXMLFile document;
    document.setRoot(std::make_unique<TXMLTag>("stations"));
    TXMLTag* root = document.getRoot();
    curve.write(*root->newChild("curve"));
    intervals.save(*root->newChild("intervals"));
    range.save(*root->newChild("range"));
    pair.save(*root->newChild("pair"));

    vx::test::TTempDir dir;
    const std::string file = dir.file("stations.xml");
    ASSERT_EQ(document.write(file, DECODING_UTF8, ENCODING_WESTERN), 0);
    // The shell reaches echo only if xmllint accepts the file, so the text ok stands for a
    // well-formed document.
    EXPECT_EQ(vx::test::runCommand("xmllint --noout " + vx::test::shellQuote(file) + " && echo ok"), "ok\n");
    // Stations and values are compared as numbers, so their spelling in the file is free; the
    // intervals are compared as the text that was written.
    const std::string out = vx::test::runPython(R"(
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
curve = root.find('curve')
print(curve.get('model'), [(float(d.get('x')), float(d.get('y'))) for d in curve.findall('d')])
print([(d.get('interval'), d.get('tag')) for d in root.find('intervals').findall('d')])
r = root.find('range')
print(float(r.get('stationmin')), r.get('externalmin'), float(r.get('stationmax')), r.get('externalmax'))
p = root.find('pair')
print(float(p.get('internalstation')), float(p.get('externalstation')))
)",
                                                {file});
    // 10 is the number of DATAMODEL_SCHRAMM, which is written because it is not the linear
    // default.
    EXPECT_EQ(out, "10 [(0.125, -2.5), (1234.5, 7.0)]\n"
                   "[('-5.5; 12.25', '3'), ('20; 30', None)]\n"
                   "1234.5 true -0.75 false\n"
                   "5.0 1005.0\n");

    TXMLFile reread;
    ASSERT_TRUE(reread.load(file, DECODING_UTF8, ENCODING_WESTERN));
    // Made without a model, so the Schramm model checked below must come from the file.
    TDBSortFloat2d curveBack;
    curveBack.load(*reread.getRoot()->findChild("curve"));
    EXPECT_EQ(curveBack.m_model, DATAMODEL_SCHRAMM);
    EXPECT_EQ(curveBack.maxind(), 2);
    TIntervals2d intervalsBack(4);
    intervalsBack.load(*reread.getRoot()->findChild("intervals"));
    EXPECT_TRUE(intervalsBack.isEqual(intervals));
    TStationRange rangeBack;
    rangeBack.load(*reread.getRoot()->findChild("range"));
    EXPECT_TRUE(rangeBack.isEqualDefinition(range, 1e-9));
}

} // namespace
} // namespace vx
