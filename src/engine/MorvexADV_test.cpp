// The ADV parser reads GML that a seeded Python script writes (in three encodings) as GDAL's
// GML driver reads it: the same objects per type, GUIDs as Python's uuid5 makes them, values
// as text, rings within the chord errors (shapely's Hausdorff distance). Damaged files are
// refused whole, with their position in the engine log, and nothing is fetched or expanded.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "EngineLogLines.h"
#include "TestSupport.h"
#include "core/UStrUtils.h"
#include "engine/UMorvexFrame.h"
#include "engine/binding/adv.h"
#include "engine/binding/domain_objects.h"
#include "engine/binding/exports.h"
#include "engine/binding/polygons.h"
#include "engine/binding/shapes.h"
#include "engine/binding/values.h"
#include "morvex/adv/ADVReader.h"

namespace vx {
namespace {

// The script takes a path, an encoding and two numbers. The last number scales the file: with 3,
// SeededFilesAsGdalReadsThem expects 6 * 3 + 1 = 19 objects.
const std::string WRITER = VX_FIXTURES_DIR "/adv/write_adv.py";
// The judge takes the GML file and the JSON dump of a TCollector. Its whole output must be OK and
// a line break, so further output from it fails the test.
const std::string JUDGE = VX_FIXTURES_DIR "/adv/judge_adv.py";

// What the handler received, object by object, in the judge's JSON form.
struct TCollector {
    // Starts as an array, not as JSON null, so a run that delivers nothing still dumps as an empty
    // list.
    nlohmann::json objects = nlohmann::json::array();

    // Runs inside TryParse or Parse, once for each object handed over. Everything is copied into
    // JSON values before it returns, so the collector holds no reference to the object afterwards.
    void onObject(const TADVObject& Aobject) {
        nlohmann::json o;
        o["id"] = guidToStr(Aobject.GetID());
        o["type"] = Aobject.GetADVType();
        // Attributes are kept as a list of name and value pairs instead of a JSON object: an
        // object would sort the names and merge repeated ones, while AttributesAndTheirTypes
        // compares the exact order.
        o["texts"] = nlohmann::json::array();
        for (int32_t i = 0; i < Aobject.GetNumStringAttributes(); ++i) {
            std::string name, value;
            Aobject.GetStringAttributeAt(name, value, i);
            o["texts"].push_back({name, value});
        }
        o["ints"] = nlohmann::json::array();
        for (int32_t i = 0; i < Aobject.GetNumInt32Attributes(); ++i) {
            std::string name;
            int32_t value = 0;
            Aobject.GetInt32AttributeAt(name, value, i);
            o["ints"].push_back({name, value});
        }
        auto geometry = Aobject.GetGeometry();
        // One lambda serves closed and open chains in two and three dimensions. The caller passes
        // the count and the access by index as callables, so only the point type decides how many
        // coordinates are written.
        auto chains2 = [](auto count, auto at) {
            nlohmann::json list = nlohmann::json::array();
            for (int32_t k = 0; k < count(); ++k) {
                auto chain = at(k);
                nlohmann::json points = nlohmann::json::array();
                for (int32_t c = 0; c < chain->GetNumPoints(); ++c) {
                    const auto p = chain->GetPointAt(c);
                    // p is declared const, so its decltype is a const type; without decay the
                    // comparison with TFloat3d would never match and heights would be dropped from
                    // the output.
                    if constexpr (std::is_same_v<std::decay_t<decltype(p)>, TFloat3d>)
                        points.push_back({p.x, p.y, p.z});
                    else
                        points.push_back({p.x, p.y});
                }
                list.push_back(points);
            }
            return list;
        };
        // The geometry is dereferenced even for objects that have none: the parser must then still
        // give a geometry object whose counts are 0. The local pointer keeps it alive while the
        // lambdas below use the reference.
        TShapeGeometry& g = *geometry;
        o["polygons2D"] =
            chains2([&] { return g.GetNumPolygons2D(); }, [&](int32_t k) { return g.GetPolygon2DAt(k); });
        o["polygons3D"] =
            chains2([&] { return g.GetNumPolygons3D(); }, [&](int32_t k) { return g.GetPolygon3DAt(k); });
        o["polylines2D"] =
            chains2([&] { return g.GetNumPolylines2D(); }, [&](int32_t k) { return g.GetPolyline2DAt(k); });
        o["polylines3D"] =
            chains2([&] { return g.GetNumPolylines3D(); }, [&](int32_t k) { return g.GetPolyline3DAt(k); });
        o["points2D"] = nlohmann::json::array();
        for (int32_t k = 0; k < g.GetNumPoints2D(); ++k)
            o["points2D"].push_back({g.GetPoint2DAt(k).x, g.GetPoint2DAt(k).y});
        o["points3D"] = nlohmann::json::array();
        for (int32_t k = 0; k < g.GetNumPoints3D(); ++k)
            o["points3D"].push_back({g.GetPoint3DAt(k).x, g.GetPoint3DAt(k).y, g.GetPoint3DAt(k).z});
        // Boxes are made by a method the binding gives to changeable objects only.
        const TBBox2d box = const_cast<TADVObject&>(Aobject).CreateBBox2D();
        // The tests expect state 0 for an object without geometry and state 1 for one with a
        // polygon.
        o["boxState"] = box.m_state;
        objects.push_back(o);
    }
};

// Parses the files with a collecting handler; the result of TryParse.
bool parse(const std::vector<std::string>& Afiles, TCollector& Acollector, bool AallAttributes = true) {
    // Sets the attribute mode, adds the files in the order given and registers the collector
    // before TryParse starts, since objects are delivered while it runs. Acollector may hold
    // objects of earlier calls; new ones are appended.
    auto parser = TADVParser::Factory::Get();
    parser->SetParseAllAttributes(AallAttributes);
    for (const std::string& file : Afiles) {
        // The location lives for one turn of the loop, so the address given to AddFile is gone by
        // the time TryParse runs. AddFile has to take what it needs at once.
        const TLocation location(file);
        parser->AddFile(&location);
    }
    parser->OnHandleObject_AddHandler(methodOf<&TCollector::onObject>(&Acollector));
    return parser->TryParse();
}

// A GML file of the given features (each "<adv:T gml:id=...>...</adv:T>"), one per line.
std::string gml(const std::vector<std::string>& Afeatures, const std::string& Aprolog = "") {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + Aprolog +
                       "<adv:Auszug xmlns:adv=\"urn:adv\" xmlns:gml=\"http://www.opengis.net/gml/3.2\" "
                       "xmlns:ext=\"urn:ext\">\n";
    for (const std::string& feature : Afeatures)
        text += "<gml:featureMember>" + feature + "</gml:featureMember>\n";
    return text + "</adv:Auszug>\n";
}

// AsrsDimension is put directly behind the tag name, so a caller must begin it with a space, as in
// the srsDimension 4 case. AposList goes in unchecked, which lets the damaged cases pass odd
// counts and NaN.
std::string surface(const std::string& AposList, const std::string& AsrsDimension = "") {
    return "<adv:position><gml:Polygon" + AsrsDimension + "><gml:exterior><gml:LinearRing><gml:posList>" +
           AposList + "</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon></adv:position>";
}

TEST(ADVParser, SeededFilesAsGdalReadsThem) {
    test::TTempDir dir;
    // The list holds C strings; the copy into std::string is what makes the concatenations below
    // compile.
    for (const std::string encoding : {"utf-8", "utf-16", "iso-8859-1"}) {
        const std::string path = dir.file("land-" + encoding + ".gml");
        test::runCommand("/usr/bin/python3 " + WRITER + " " + path + " " + encoding + " 59 3");
        TCollector collector;
        EXPECT_TRUE(parse({path}, collector)) << encoding;
        // An ASSERT, so a wrong count ends the test before the judge runs on a dump that cannot
        // match.
        ASSERT_EQ(collector.objects.size(), 6u * 3 + 1) << encoding;
        const std::string dump = dir.write("ours-" + encoding + ".json", collector.objects.dump());
        EXPECT_EQ(test::runCommand("/usr/bin/python3 " + JUDGE + " " + path + " " + dump), "OK\n")
            << encoding;
    }
}

TEST(ADVParser, GuidsOfIds) {
    struct TCase {
        std::string id;
        bool written; // the id is the GUID itself
    };
    // A GUID counts as written only with its hyphens, with or without braces and in either case.
    // The entry starting with zzzzzzzz has the right shape but no hexadecimal digits, so it is
    // hashed as a name like the first one.
    const std::vector<TCase> cases = {
        {"DENW36AL1000001a", false},
        {"3f2504e0-4f89-41d3-9a0c-0305e82c3301", true},
        {"{3F2504E0-4F89-41D3-9A0C-0305E82C3301}", true},
        {"3F2504E04F8941D39A0C0305E82C3301", false}, // 32 digits are an ordinary name
        {"zzzzzzzz-4f89-41d3-9a0c-0305e82c3301", false},
        {"Straße_ß", false},
    };
    for (const TCase& c : cases) {
        // Python gives the reference value: a written id is parsed after its braces are stripped,
        // another becomes the uuid5 of its UTF-8 text in the fixed namespace. Python prints lower
        // case and a line break, hence trimUpperCase before the comparison.
        const std::string expected =
            test::runPython("import sys, uuid\n"
                            "i = sys.argv[1]\n"
                            "print(str(uuid.UUID(i.strip('{}'))) if sys.argv[2] == '1' else "
                            "str(uuid.uuid5(uuid.UUID('026c18ca-3cc6-4c11-ab28-7e74da93721c'), i)))",
                            {c.id, c.written ? "1" : "0"});
        EXPECT_EQ(guidToStr(morvex::advIdGuid(c.id), false), trimUpperCase(expected)) << c.id;
    }
}

TEST(ADVParser, AttributesAndTheirTypes) {
    test::TTempDir dir;
    // In these cases a value becomes an integer when its trimmed text is exactly how a 32-bit
    // integer prints. So 0012, +5, -0 and 1.0 stay text, as does 2147483648, one above the largest
    // int32, while -2147483648 just fits. Repeated, empty and nested elements are there to be
    // dropped.
    const std::string feature =
        "<adv:AX_Test gml:id=\"a1\">"
        "<adv:leading>0012</adv:leading><adv:plus>+5</adv:plus><adv:minus>-7</adv:minus>"
        "<adv:big>2147483648</adv:big><adv:small>-2147483648</adv:small><adv:real>1.0</adv:real>"
        "<adv:negzero>-0</adv:negzero><adv:blank> 42 </adv:blank><adv:zero>0</adv:zero>"
        "<adv:twice>first</adv:twice><adv:twice>second</adv:twice><adv:empty/>"
        "<adv:complex><adv:inner>x</adv:inner></adv:complex>"
        "<ext:foreign>ÄÖÜ</ext:foreign></adv:AX_Test>";
    const std::string path = dir.write("attributes.gml", gml({feature}));
    for (const bool all : {true, false}) {
        TCollector collector;
        ASSERT_TRUE(parse({path}, collector, all));
        ASSERT_EQ(collector.objects.size(), 1u);
        const nlohmann::json& o = collector.objects[0];
        // Comparing the dumped text fixes order as well as content: both lists follow the file,
        // the second adv:twice is dropped, and only the foreign-namespace attribute depends on the
        // all-attributes switch.
        EXPECT_EQ(o["texts"].dump(),
                  std::string(R"([["adv:leading","0012"],["adv:plus","+5"],["adv:big","2147483648"],)") +
                      R"(["adv:real","1.0"],["adv:negzero","-0"],["adv:twice","first"])" +
                      (all ? R"(,["ext:foreign","ÄÖÜ"]])" : "]"))
            << all;
        EXPECT_EQ(o["ints"].dump(),
                  R"([["adv:minus",-7],["adv:small",-2147483648],["adv:blank",42],["adv:zero",0]])")
            << all;
        EXPECT_EQ(o["type"], "adv:AX_Test");
        EXPECT_EQ(o["boxState"], 0) << "an object without geometry has an empty box";
        EXPECT_TRUE(o["polygons2D"].empty() && o["polylines2D"].empty() && o["points2D"].empty());
    }
}

TEST(ADVParser, ArcsAndCirclesWithinTheChordError) {
    test::TTempDir dir;
    // A circle of radius 50 about (1000, 2000), and a half-circle arc of radius 5 about the
    // origin turning clockwise, closed by its diameter; and three points on one line.
    const std::string circle =
        "<adv:AX_Rund "
        "gml:id=\"c\"><adv:position><gml:Polygon><gml:exterior><gml:Ring><gml:curveMember><gml:Curve>"
        "<gml:segments><gml:Circle><gml:posList>1050 2000 1000 2050 950 2000</gml:posList></gml:Circle>"
        "</gml:segments></gml:Curve></gml:curveMember></gml:Ring></gml:exterior></gml:Polygon></adv:position>"
        "</adv:AX_Rund>";
    // The arc runs from (-5, 0) over (0, 5) to (5, 0), which is clockwise. Since the area below
    // must be positive, the parser has to turn this ring round.
    const std::string half =
        "<adv:AX_Halb "
        "gml:id=\"h\"><adv:position><gml:Polygon><gml:exterior><gml:Ring><gml:curveMember><gml:Curve>"
        "<gml:segments><gml:Arc><gml:posList>-5 0 0 5 5 0</gml:posList></gml:Arc>"
        "<gml:LineStringSegment><gml:posList>5 0 -5 0</gml:posList></gml:LineStringSegment>"
        "</gml:segments></gml:Curve></gml:curveMember></gml:Ring></gml:exterior></gml:Polygon></adv:position>"
        "</adv:AX_Halb>";
    // Three points on one line define no circle. The arc must then come out as its three given
    // points, not as a division by zero or an endless radius.
    const std::string straight =
        "<adv:AX_Gerade gml:id=\"s\"><adv:position><gml:Curve><gml:segments><gml:Arc><gml:posList>0 0 1 1 2 2"
        "</gml:posList></gml:Arc></gml:segments></gml:Curve></adv:position></adv:AX_Gerade>";
    TCollector collector;
    ASSERT_TRUE(parse({dir.write("arcs.gml", gml({circle, half, straight}))}, collector));
    ASSERT_EQ(collector.objects.size(), 3u);
    struct TCase {
        size_t object;
        double cx, cy, r;
    };
    for (const TCase& c : {TCase{0, 1000, 2000, 50}, TCase{1, 0, 0, 5}}) {
        const nlohmann::json& ring = collector.objects[c.object]["polygons2D"].at(0);
        ASSERT_GE(ring.size(), 8u);
        // The shoelace sum gives twice the signed area. It is not halved, as only the sign is
        // checked: positive means counter-clockwise.
        double area = 0;
        for (size_t i = 0; i < ring.size(); ++i) {
            const double x = ring[i][0], y = ring[i][1];
            const double nx = ring[(i + 1) % ring.size()][0], ny = ring[(i + 1) % ring.size()][1];
            area += x * ny - nx * y;
            const double d = std::hypot(x - c.cx, y - c.cy);
            // Skipping these corners also skips the chord that starts at them, so neither the
            // diameter nor the first arc chord from (5, 0) reaches the check of chord middles.
            if (c.object == 1 && std::fabs(y) < 1e-12)
                continue; // the diameter's ends lie on the circle, its inner corners need not
            EXPECT_NEAR(d, c.r, 1e-9) << c.object << " corner " << i;
            // The middle of each chord along the arc stays within the chord error.
            if (c.object == 0 || ny > 0) {
                // The radius minus the distance of the chord's middle from the centre is how far
                // the chord strays from the arc. At radius 50 a chord over 10 degrees has its
                // middle at 49.81, a stray of 0.19. The 1e-9 allows for rounding.
                EXPECT_LE(c.r - std::hypot((x + nx) / 2 - c.cx, (y + ny) / 2 - c.cy),
                          morvex::ADV_ARC_CHORD_ERROR + 1e-9);
            }
        }
        EXPECT_GT(area, 0) << "fills turn counter-clockwise";
        EXPECT_NE(ring.front(), ring.back()) << "no repeated closing corner";
    }
    EXPECT_EQ(collector.objects[2]["polylines2D"].dump(), "[[[0.0,0.0],[1.0,1.0],[2.0,2.0]]]");
}

TEST(ADVParser, EmptyFilesAndHandlersRemoved) {
    test::TTempDir dir;
    const std::string empty = dir.write("empty.gml", gml({}));
    const std::string one =
        dir.write("one.gml", gml({"<adv:AX_A gml:id=\"x\">" + surface("0 0 1 0 1 1 0 0") + "</adv:AX_A>"}));
    // One parser goes through several runs. Its files stay added, so each later run reads both
    // again and delivers the object of the second file to whichever handler is registered then.
    auto parser = TADVParser::Factory::Get();
    for (const std::string& file : {empty, one}) {
        const TLocation location(file);
        parser->AddFile(&location);
    }
    TCollector first, second;
    auto handler = methodOf<&TCollector::onObject>(&first);
    parser->OnHandleObject_AddHandler(handler);
    parser->Parse();
    parser->OnHandleObject_RemHandler(handler);
    EXPECT_EQ(first.objects.size(), 1u);
    EXPECT_TRUE(parser->TryParse()) << "without handler the files are only checked";
    EXPECT_EQ(first.objects.size(), 1u);
    parser->OnHandleObject_AddHandler(methodOf<&TCollector::onObject>(&second));
    parser->Parse();
    EXPECT_EQ(second.objects.size(), 1u);
    EXPECT_EQ(first.objects.size(), 1u);
    // The position list repeats its first corner at the end, as GML rings do; the polygon has
    // three corners without the repeat.
    EXPECT_EQ(second.objects[0]["polygons2D"].dump(), "[[[0.0,0.0],[1.0,0.0],[1.0,1.0]]]");
    EXPECT_EQ(second.objects[0]["boxState"], 1);
}

// A listening socket on the loopback; whether anyone connected.
class TListener {
public:
    // The port is left at 0, so the system picks a free one and getsockname reads it back for the
    // DTD address. The checks are EXPECT because ASSERT returns from the function, which a
    // constructor does not allow.
    TListener() {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        EXPECT_EQ(::bind(m_socket, reinterpret_cast<sockaddr*>(&address), size), 0);
        EXPECT_EQ(::listen(m_socket, 4), 0);
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
    }
    ~TListener() { ::close(m_socket); }
    int port() const { return m_port; }
    bool contacted() const {
        // A listening socket becomes readable once a connection waits in its queue, so nothing
        // need be accepted. The timeout of 0 makes this a look without waiting.
        pollfd entry{m_socket, POLLIN, 0};
        return ::poll(&entry, 1, 0) > 0;
    }

private:
    int m_socket = -1;
    int m_port = 0;
};

TEST(ADVParser, DamagedFilesAreRefusedWhole) {
    test::TTempDir dir;
    TListener listener;
    const std::string secret = dir.write("secret.txt", "SECRET-CONTENT");
    const std::string good = surface("0 0 10 0 10 10 0 0");
    auto feature = [](const std::string& Ainner) {
        return "<adv:AX_A gml:id=\"f\">" + Ainner + "</adv:AX_A>";
    };
    // Matching tags, so the nested file is well formed and only its depth of 100,000 elements can
    // be the reason to refuse it. A parser that recurses per element could run out of stack here.
    std::string open, close;
    for (int i = 0; i < 100000; ++i) {
        open += "<a>";
        close += "</a>";
    }
    const std::string nested = gml({feature("<adv:deep>" + open + close + "</adv:deep>")});
    // Each entity holds ten of the one before, so lol9 would expand to 10^9 copies of lol, about 3
    // GB of text from a file of well under 2 KB.
    std::string laughs = "<!DOCTYPE adv:Auszug [<!ENTITY lol \"lol\">";
    for (int i = 1; i < 10; ++i) {
        laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            laughs += i == 1 ? "&lol;" : "&lol" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]>\n";
    struct TCase {
        std::string name;
        std::string content; // "" with missing: no file at all
        int line;            // the line the log must name, 0 for any
        bool missing = false;
    };
    // Each case has one fault. The srsDimension case has 16 numbers, which divide evenly by 4, so
    // the dimension itself must be refused; 1e400 is beyond the range of a double; the entity and
    // DTD cases carry a good polygon, so geometry cannot be the cause.
    const std::vector<TCase> cases = {
        {"missing", "", 0, true},
        {"empty", "", 0},
        {"not XML", "this is no XML at all\n", 1},
        {"odd coordinate count", gml({feature(surface("0 0 10 0 10 10 0"))}), 3},
        {"NaN", gml({feature(surface("0 0 10 0 NaN 10 0 0"))}), 3},
        {"1e400", gml({feature(surface("0 0 10 0 1e400 10 0 0"))}), 3},
        {"ring of two corners", gml({feature(surface("0 0 10 0 0 0"))}), 3},
        {"srsDimension 4", gml({feature(surface("0 0 0 0 1 0 0 0 1 1 0 0 0 0 0 0", " srsDimension=\"4\""))}),
         3},
        {"100,000 nested elements", nested, 0},
        {"billion laughs", gml({feature("<adv:name>&lol9;</adv:name>" + good)}, laughs), 0},
        {"external entity",
         gml({feature("<adv:name>&x;</adv:name>" + good)},
             "<!DOCTYPE adv:Auszug [<!ENTITY x SYSTEM \"file://" + secret + "\">]>\n"),
         0},
        {"network DTD",
         gml({feature(good)}, "<!DOCTYPE adv:Auszug SYSTEM \"http://127.0.0.1:" +
                                  std::to_string(listener.port()) + "/adv.dtd\">\n"),
         0},
        {"unknown geometry",
         gml({feature("<adv:p><gml:Point><gml:coordinates>1,2</gml:coordinates></gml:Point></adv:p>")}), 3},
    };
    for (const TCase& c : cases) {
        const std::string path = dir.file(c.name + ".gml");
        if (!c.missing)
            std::ofstream(path, std::ios::binary) << c.content;
        auto log = test::TLogLines::start();
        TCollector collector;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(parse({path}, collector)) << c.name;
        // The time limit catches a parser that expands the entities or waits for a network answer
        // and only then refuses.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.name;
        EXPECT_TRUE(collector.objects.empty()) << c.name;
        // Exactly one message names the file, even for a missing or empty one, which must also
        // report a line.
        ASSERT_EQ(log->count("\"" + path + "\", line "), 1) << c.name;
        if (c.line > 0) {
            EXPECT_EQ(log->count("\"" + path + "\", line " + std::to_string(c.line) + ", column "), 1)
                << c.name << ": " << log->lines.back();
        }
        EXPECT_FALSE(listener.contacted()) << c.name;
    }
}

TEST(ADVParser, CutFilesAreRefused) {
    test::TTempDir dir;
    const std::string path = dir.file("whole.gml");
    test::runCommand("/usr/bin/python3 " + WRITER + " " + path + " utf-8 5 1");
    const std::string whole = test::readFile(path);
    for (int k = 1; k <= 16; ++k) {
        // The divisor 17 with k up to 16 keeps each cut inside the file, so no case is the whole
        // text. No handler is added, as only the refusal and its log line are checked.
        const size_t cut = whole.size() * k / 17;
        const std::string part = dir.write("cut" + std::to_string(k) + ".gml", whole.substr(0, cut));
        auto log = test::TLogLines::start();
        auto parser = TADVParser::Factory::Get();
        const TLocation location(part);
        parser->AddFile(&location);
        EXPECT_FALSE(parser->TryParse()) << "cut at " << cut;
        EXPECT_EQ(log->count("\"" + part + "\", line "), 1) << "cut at " << cut;
    }
}

struct TPropertyNames {
    std::vector<std::string> names;
    void onProperty(const std::string& Aname) { names.push_back(Aname); }
};

TEST(Area, NameColourAndEditLockRaiseTheirPropertyEvent) {
    // mvx_Object_Create hands over a reference, and adoptRef takes it on, so the area is released
    // at the end of the test without a call of its own.
    auto area = adoptRef<TArea>(mvx_Object_Create(MVX_CLASS_TArea));
    TPropertyNames changed;
    area->OnPropertyChanged_AddHandler(methodOf<&TPropertyNames::onProperty>(&changed));
    area->SetName("Wiese Süd");
    const TColor4 colour(0.25, 0.5, 0.75, 1.0);
    area->SetColor(&colour);
    area->SetIsEditable(true);
    // One event per setter, in the order of the calls. The names are the property names without
    // Set.
    EXPECT_EQ(changed.names, (std::vector<std::string>{"Name", "Color", "IsEditable"}));
    EXPECT_EQ(area->GetName(), "Wiese Süd");
    EXPECT_TRUE(area->GetIsEditable());
    EXPECT_DOUBLE_EQ(area->GetColor()->GetRed(), 0.25);
    // Asking twice must give the same GUID, so it cannot be made anew on each call.
    EXPECT_EQ(area->GetGuid(), area->GetGuid());
    EXPECT_NE(area->AsType_CompExport(), nullptr);
    EXPECT_NE(area->AsType_DomainObject(), nullptr);
    // Without outlines an area is not added to an exporter, and the log says so.
    auto log = test::TLogLines::start();
    auto exporter = adoptRef<TExportShape>(mvx_Object_Create(MVX_CLASS_TExportShape));
    area->AddToShapeExport(exporter.get(), true);
    EXPECT_EQ(log->lines.size(), 1u);
}

} // namespace
} // namespace vx
