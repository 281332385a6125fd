// The contract channel: a local socket of the user's own, its frames and messages, the
// checks a contract passes before it is queued, and the answers that go back.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "FaultInjection.h"
#include "SampleContract.h"
#include "TestSupport.h"
#include "engine/binding/contracts.h"
#include "engine/binding/polygons.h"
#include "engine/binding/protocol.h"
#include "engine/binding/values.h"
#include "morvex/contracts/ContractChannel.h"

namespace vx {
namespace {

using nlohmann::json;
// The slash is what cannot go into a file name: socketPath() below expects the same text with an
// underscore in its place, "application_vnd.quorant.vxbuilder_console".
constexpr const char* CONSOLE_TYPE = "application/vnd.quorant.vxbuilder_console";

// A frame as the wire format describes it, written here without the library's encoder.
std::string frameOf(std::string_view Apayload, std::string_view Amagic = "VXCF", uint32_t Aversion = 1,
                    int64_t Alength = -1) {
    // The header is 12 bytes: four of magic, then version and length as four bytes each, high byte
    // first. For {"kind":"exit"}, which is 15 bytes long, the length field is 00 00 00 0F.
    std::string frame(Amagic);
    // A negative Alength means the payload's real size. Any other value is written as given, so a
    // frame can claim a length that its payload does not have.
    const uint32_t length =
        Alength < 0 ? static_cast<uint32_t>(Apayload.size()) : static_cast<uint32_t>(Alength);
    // The shifts 24, 16, 8 and 0 put out the high byte first whatever the byte order of the
    // machine. The claimed length (16 << 20) + 1 is 0x01000001 and goes out as 01 00 00 01.
    for (uint32_t value : {Aversion, length})
        for (int shift = 24; shift >= 0; shift -= 8)
            frame.push_back(static_cast<char>((value >> shift) & 0xFF));
    return frame + std::string(Apayload);
}

// A sender: a plain socket that writes bytes and reads answers, pumping the channel in
// between (the server runs in this process and never waits).
class TSender {
public:
    // Connecting to a local socket succeeds once the listener has room in its backlog, so this
    // does not wait for the channel to be pumped. The result is only stored, because an ASSERT
    // returns from its function and gtest does not allow that in a constructor; tests ask
    // connected().
    TSender(const std::string& Apath, TContractChannel* Achannel) : m_channel(Achannel) {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The braces zero the whole address, so the path copied into it without its terminator
        // still ends in a NUL, provided that it is shorter than sun_path.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, Apath.c_str(), Apath.size());
        m_connected = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~TSender() { close(); }
    bool connected() const { return m_connected; }
    // The socket blocks and the channel is pumped by this same thread, so a frame has to fit into
    // the socket buffer whole; otherwise the call would wait for a reader that cannot run.
    // MSG_NOSIGNAL turns a closed peer into a failed assertion instead of a SIGPIPE that ends the
    // test program.
    void send(const std::string& Abytes) {
        ASSERT_EQ(::send(m_fd, Abytes.data(), Abytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(Abytes.size()));
    }
    // Setting m_fd to -1 makes a second call harmless. A test may close early and the destructor
    // then closes again, by which time the number could belong to another descriptor.
    void close() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // The next answer; null when the connection ended (or nothing came within 5 s).
    json answer() {
        // This deadline runs on the real steady clock, not on the one given to setContractClock(),
        // so a test that moves the channel's time does not shorten the wait here.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            // The channel only works when pumped, so each round first lets it read requests and
            // write answers before the buffer and the socket are looked at.
            m_channel->OnFrame();
            // One recv() may bring part of an answer or several at once. Only a complete frame is
            // taken out, and the rest stays for the next call: if "progress" and "failed" arrive
            // together, the second call finds its answer here without reading again.
            if (m_buffer.size() >= 12) {
                const auto* b = reinterpret_cast<const unsigned char*>(m_buffer.data());
                // The bytes are read as unsigned, so that 0x80 and above do not turn negative, and
                // widened before the shift, so that the top byte cannot overflow an int.
                const size_t length =
                    (size_t{b[8]} << 24) | (size_t{b[9]} << 16) | (size_t{b[10]} << 8) | b[11];
                if (m_buffer.size() >= 12 + length) {
                    json value = json::parse(m_buffer.substr(12, length));
                    m_buffer.erase(0, 12 + length);
                    return value;
                }
            }
            char chunk[4096];
            const ssize_t got = ::recv(m_fd, chunk, sizeof(chunk), MSG_DONTWAIT);
            // Zero means that the other end closed the connection. A negative result, such as
            // nothing having arrived yet, is followed by a pause of a millisecond and another
            // round until the deadline.
            if (got == 0)
                return nullptr;
            if (got > 0)
                m_buffer.append(chunk, static_cast<size_t>(got));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return nullptr;
    }

private:
    // Borrowed from the fixture, whose channel has to outlive every call of answer().
    TContractChannel* m_channel;
    int m_fd = -1;
    bool m_connected = false;
    std::string m_buffer;
};

// Gives each test a channel of its own, open and with two data roots, in a fresh temporary folder.
// Tests send through TSender, and most end with expectServed() to show that the channel still
// works after what was done to it.
class ContractChannel : public ::testing::Test {
protected:
    // XDG_RUNTIME_DIR has to be set before the channel opens, since that is where the socket's
    // folder is made. With it pointing into the temporary folder, a test run stays apart from a
    // real channel of the same user.
    void SetUp() override {
        ::setenv("XDG_RUNTIME_DIR", m_dir.file("run").c_str(), 1);
        std::filesystem::create_directories(m_dir.file("run"));
        std::filesystem::create_directories(m_root);
        std::filesystem::create_directories(m_second);
        m_channel = TContractChannel::Factory::Get(CONSOLE_TYPE);
        ASSERT_NE(m_channel, nullptr);
        m_channel->AddDataRoot(m_root);
        m_channel->AddDataRoot(m_second);
        ASSERT_TRUE(m_channel->Open());
    }
    // The clock is set through a free function and not on the channel, so one left behind by a
    // test would go on standing still in the tests that follow.
    void TearDown() override { morvex::contracts::setContractClock({}); }

    std::string folder() const { return m_dir.file("run/vireomodel"); }
    std::string socketPath() const { return folder() + "/application_vnd.quorant.vxbuilder_console"; }

    // The sample contract with sources, a grid shift and excluded sectors added, so that the
    // reads of those fields are told from their defaults.
    json goodContract() const {
        // The result is built anew on each call, so a test may change or erase fields without
        // touching what expectServed() sends later.
        json contract = test::sampleContract(m_root);
        contract["sourceProjection"] = {{"planSystem", "GK"}, {"meridian", 9.0}, {"ntv2", "BETA2007"}};
        contract["border"]["excludeIntersectedSectors"] = true;
        contract["pointSources"] = {
            {{"projection", {{"planSystem", "GK"}, {"meridian", 9.0}}}, {"file", m_root + "/a.xyz"}}};
        // The values differ from those around them on purpose: meridian 12 against 9 elsewhere
        // shows that the picture's own projection is read, and the world file has another name
        // than the picture.
        contract["imageSources"] = {{{"projection", {{"planSystem", "GK"}, {"meridian", 12.0}}},
                                     {"imageFile", m_root + "/out/photo.tif"},
                                     {"geoRefFile", m_root + "/out/photo.tfw"},
                                     {"alpha", 0.25},
                                     {"transparentColor", {1.0, 1.0, 1.0, 1.0}},
                                     {"colorTolerance", 10}}};
        // This file lies under the second root while the others lie under the first, so a good
        // contract is accepted only if both roots count.
        contract["environmentSources"] = {{{"projection", {{"planSystem", "GK"}, {"meridian", 9.0}}},
                                           {"file", m_second + "/landuse.shp"},
                                           {"ruleRoot", "{12345678-9ABC-DEF0-1234-56789ABCDEF0}"}}};
        return contract;
    }
    std::string message(const json& Acontract) const {
        return json{{"kind", "contract"}, {"contract", Acontract}}.dump();
    }
    // Pumps until a contract waits; false when none came within 5 s.
    bool contractWaits() {
        // HasPendingContract() changes only through pumping, hence the call of OnFrame() before
        // each look.
        return test::eventually([&] {
            m_channel->OnFrame();
            return m_channel->HasPendingContract();
        });
    }
    // A good contract sent on a connection of its own is taken.
    void expectServed() {
        // The contract is also taken and answered, so the queue is as it was before. An ASSERT
        // that fails in here leaves only this helper, and the calling test goes on.
        TSender sender(socketPath(), m_channel.get());
        ASSERT_TRUE(sender.connected());
        sender.send(frameOf(message(goodContract())));
        EXPECT_TRUE(contractWaits());
        auto contract = m_channel->TakeNextContract();
        ASSERT_NE(contract, nullptr);
        EXPECT_EQ(contract->GetName(), "Trasse Nord");
        contract->SendHandled();
        EXPECT_EQ(sender.answer(), json({{"kind", "handled"}}));
    }

    // The order of these members matters. The two roots are built from m_dir, and as members are
    // destroyed in reverse, the channel goes first and can remove its socket while the temporary
    // folder still exists.
    test::TTempDir m_dir;
    std::string m_root = m_dir.file("data");
    std::string m_second = m_dir.file("second");
    std::unique_ptr<TContractChannel> m_channel;
};

TEST_F(ContractChannel, ReadsAGoodContractFieldByField) {
    TSender sender(socketPath(), m_channel.get());
    ASSERT_TRUE(sender.connected());
    sender.send(frameOf(message(goodContract())));
    ASSERT_TRUE(contractWaits());
    auto contract = m_channel->TakeNextContract();
    ASSERT_NE(contract, nullptr);
    EXPECT_FALSE(m_channel->HasPendingContract());
    EXPECT_EQ(contract->GetResID(), "TRASSE");
    EXPECT_EQ(contract->GetResourceFile()->GetResolved(), m_root + "/out/model.res");
    std::string plan, ntv2;
    double meridian = 0;
    contract->GetSourceProjection(plan, meridian, ntv2);
    EXPECT_EQ(std::tie(plan, meridian, ntv2),
              std::make_tuple(std::string("GK"), 9.0, std::string("BETA2007")));
    // The same variables are used again without being cleared. ntv2 still holds "BETA2007" from
    // the call before, so the empty string expected next shows that the getter overwrites it when
    // there is no grid shift.
    contract->GetTargetProjection(plan, meridian, ntv2);
    EXPECT_EQ(std::tie(plan, meridian, ntv2), std::make_tuple(std::string("WGS84"), 9.0, std::string()));
    EXPECT_EQ(contract->GetOrigin().x, 500000.0);
    bool exclude = false;
    std::unique_ptr<TPolygon2D> polygon;
    TBBox2d rect;
    contract->GetBorder(exclude, polygon, rect);
    EXPECT_TRUE(exclude);
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->GetNumPoints(), 3);
    EXPECT_EQ(polygon->GetPointAt(2).y, 5401000.0);
    EXPECT_EQ(rect.min.x, 500000.0);
    EXPECT_EQ(rect.max.y, 5401000.0);
    double q[6] = {};
    contract->GetQuality(q[0], q[1], q[2], q[3], q[4], q[5]);
    EXPECT_EQ(std::vector<double>(q, q + 6), (std::vector<double>{2.5, 2.5, 500, 500, 1024.9, 512.2}));
    EXPECT_EQ(contract->GetImageDefaultColor()->GetBlueByte(), 86);
    ASSERT_EQ(contract->GetNumPointSources(), 1);
    std::unique_ptr<TLocation> file, geoRef;
    contract->GetPointSourceAt(plan, meridian, ntv2, file, 0);
    EXPECT_EQ(file->GetResolved(), m_root + "/a.xyz");
    ASSERT_EQ(contract->GetNumImagesSources(), 1);
    double alpha = 0;
    bool transparent = false;
    std::unique_ptr<TColor4> color;
    uint8_t tolerance = 0;
    contract->GetImageSourceAt(plan, meridian, ntv2, file, geoRef, alpha, transparent, color, tolerance, 0);
    EXPECT_EQ(meridian, 12.0);
    EXPECT_EQ(geoRef->GetResolved(), m_root + "/out/photo.tfw");
    EXPECT_EQ(alpha, 0.25);
    EXPECT_TRUE(transparent);
    ASSERT_NE(color, nullptr);
    // Colours travel as fractions from 0 to 1 and are read back as bytes, so the red of 1.0 in the
    // contract becomes 255.
    EXPECT_EQ(color->GetRedByte(), 255);
    EXPECT_EQ(tolerance, 10);
    EXPECT_EQ(contract->GetNumBuildingSources(), 0);
    EXPECT_EQ(contract->GetEnvironmentRuleDefinitionFile(), nullptr);
    ASSERT_EQ(contract->GetNumEnvironmentSources(), 1);
    TGUID ruleRoot{};
    contract->GetEnvironmentSourceAt(plan, meridian, ntv2, file, ruleRoot, 0);
    EXPECT_EQ(file->GetResolved(), m_second + "/landuse.shp");
    // D1 is the first group of the GUID text, {12345678-...}, read as a hexadecimal number.
    EXPECT_EQ(ruleRoot.D1, 0x12345678u);

    // Progress, one final answer; a second final answer is dropped.
    contract->SendProgress(0, 300, 20);
    contract->SendFailed("Error", m_root + "/out/model buildings.res");
    contract->SendHandled();
    EXPECT_EQ(sender.answer(), json({{"kind", "progress"}, {"min", 0}, {"max", 300}, {"current", 20}}));
    EXPECT_EQ(
        sender.answer(),
        json({{"kind", "failed"}, {"reason", "Error"}, {"detail", m_root + "/out/model buildings.res"}}));
    contract.reset();
    sender.close();
    expectServed();
}

TEST_F(ContractChannel, AContractGivenUpWithoutAnswerIsReportedFailed) {
    TSender sender(socketPath(), m_channel.get());
    sender.send(frameOf(message(goodContract())));
    ASSERT_TRUE(contractWaits());
    // Taking the contract and letting go of it at once stands for a caller that forgets to answer.
    // Releasing it is what sends "failed", so the sender is not left waiting.
    m_channel->TakeNextContract().reset();
    const json answer = sender.answer();
    EXPECT_EQ(answer.value("kind", ""), "failed");
    EXPECT_EQ(answer.value("reason", ""), "Error");
}

// Each bad input is refused with its reason, answered and logged, nothing is queued, and a
// good contract sent afterwards is taken.
TEST_F(ContractChannel, RefusesBadInputAndServesTheNextSender) {
    std::filesystem::create_directories(m_dir.file("outside"));
    // The link lies inside an allowed root but leads out of it. A path through it passes a
    // comparison of its text with the root and can be told only by following the link.
    std::filesystem::create_directory_symlink(m_dir.file("outside"), m_root + "/link");
    // Each case starts from a new good contract and changes one thing, so that the expected reason
    // can come from that change alone.
    const auto with = [&](const std::function<void(json&)>& Achange) {
        json contract = goodContract();
        Achange(contract);
        return frameOf(message(contract));
    };
    const std::string good = message(goodContract());
    // Forty nested lists in a message whose kind would otherwise be accepted, so that the depth is
    // the only thing to refuse.
    std::string deep = "{\"kind\":\"exit\",\"x\":" + std::string(40, '[') + std::string(40, ']') + "}";
    // The next three inputs are made by editing the finished text, because the JSON library would
    // not write them: it puts null for NaN and throws on invalid UTF-8.
    std::string nan = good;
    nan.replace(nan.find("2.5"), 3, "NaN");
    // 1e999 is correct JSON but beyond the largest double, about 1.8e308. It is therefore refused
    // as "out of range", whereas NaN is no JSON at all and gives "bad JSON".
    std::string huge = good;
    huge.replace(huge.find("2.5"), 3, "1e999");
    std::string badUtf8 = good;
    badUtf8.replace(badUtf8.find("Nord"), 4, "N\xff\xfe");
    const struct {
        const char* what;
        // The whole frame with its header, so faults of the header and faults of the contract
        // share one table. The first case sends a header alone: the claimed 16777217 bytes, one
        // over 16 MiB, are refused without any payload having come.
        std::string bytes;
        const char* reason;
        // Compared only when not empty. For a field it is the path to it, with list positions, and
        // for a file the path as sent. The path with a NUL is reported up to that byte:
        // "/a\0b.xyz" gives "/a".
        std::string detail;
    } cases[] = {
        {"length over the cap", frameOf("", "VXCF", 1, (16 << 20) + 1), "frame too large", ""},
        {"wrong magic", frameOf(good, "VXCG"), "bad magic", ""},
        {"unknown version", frameOf(good, "VXCF", 2), "unknown version", ""},
        {"bad UTF-8", frameOf(badUtf8), "bad JSON", ""},
        {"bad JSON", frameOf("{\"kind\":"), "bad JSON", ""},
        {"NaN", frameOf(nan), "bad JSON", ""},
        {"number beyond double", frameOf(huge), "out of range", ""},
        {"wrong type", with([](json& c) { c["name"] = 5; }), "wrong type", "contract.name"},
        {"wrong type in a list", with([](json& c) { c["pointSources"][0]["file"] = json::array(); }),
         "wrong type", "contract.pointSources[0].file"},
        {"missing field", with([](json& c) { c.erase("quality"); }), "missing field", "contract.quality"},
        {"cell size 0", with([](json& c) { c["quality"]["cellX"] = 0; }), "out of range",
         "contract.quality.cellX"},
        {"resolution below 1", with([](json& c) { c["quality"]["resolutionY"] = 0.5; }), "out of range",
         "contract.quality.resolutionY"},
        {"alpha above 1", with([](json& c) { c["imageSources"][0]["alpha"] = 1.5; }), "out of range",
         "contract.imageSources[0].alpha"},
        {"tolerance above 255", with([](json& c) { c["imageSources"][0]["colorTolerance"] = 256; }),
         "out of range", "contract.imageSources[0].colorTolerance"},
        {"colour above 1", with([](json& c) { c["imageDefaultColor"][0] = 2; }), "out of range",
         "contract.imageDefaultColor"},
        {"inverted border", with([](json& c) {
             // The first two numbers are the minimum corner and the last two the maximum, so here
             // 5 lies above 1 on both axes.
             c["border"]["rect"] = {5, 5, 1, 1};
         }),
         "out of range", "contract.border.rect"},
        {"unknown kind", frameOf("{\"kind\":\"delete\"}"), "unknown kind", "delete"},
        {"too deep", frameOf(deep), "too deep", ""},
        {"absolute path outside", with([](json& c) { c["pointSources"][0]["file"] = "/etc/passwd"; }),
         "file not allowed", "/etc/passwd"},
        {"output outside the roots", with([](json& c) { c["resourceFile"] = "/tmp/model.res"; }),
         "file not allowed", "/tmp/model.res"},
        {"relative path", with([](json& c) { c["pointSources"][0]["file"] = "a.xyz"; }), "file not allowed",
         "a.xyz"},
        {"dot-dot out", with([&](json& c) { c["pointSources"][0]["file"] = m_root + "/../outside/a.xyz"; }),
         "file not allowed", m_root + "/../outside/a.xyz"},
        {"NUL in a path",
         with([&](json& c) { c["pointSources"][0]["file"] = m_root + std::string("/a\0b.xyz", 8); }),
         "file not allowed", m_root + "/a"},
        {"link out", with([&](json& c) { c["pointSources"][0]["file"] = m_root + "/link/a.xyz"; }),
         "file not allowed", m_root + "/link/a.xyz"},
    };
    auto protocol = adoptRef<TProtocoll>(mvx_Object_Create(MVX_CLASS_TProtocoll));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before recorded; otherwise an earlier refusal for the same reason
        // could satisfy the search in the log below.
        protocol->Reset();
        protocol->StartRecordLog();
        {
            // The block ends the refused connection before the log is read and before
            // expectServed() opens the next one.
            TSender sender(socketPath(), m_channel.get());
            ASSERT_TRUE(sender.connected());
            sender.send(c.bytes);
            const json answer = sender.answer();
            EXPECT_EQ(answer.value("kind", ""), "refused");
            EXPECT_EQ(answer.value("reason", ""), c.reason);
            if (!c.detail.empty())
                EXPECT_EQ(answer.value("detail", ""), c.detail);
            EXPECT_EQ(sender.answer(), nullptr); // the connection closes
        }
        protocol->EndRecordLog();
        EXPECT_NE(protocol->Summarize().find(std::string("refused (") + c.reason + ")"), std::string::npos);
        EXPECT_FALSE(m_channel->HasPendingContract());
        expectServed();
    }
}

TEST_F(ContractChannel, TakesSourcesUnderASecondRootAndInTheProjectFolder) {
    json contract = goodContract();
    // The folder "deep" is not created by this test, and the path is still taken and resolved to
    // b.xyz in the root. A ".." is thus no ground for refusal by itself; what counts is where the
    // path ends up.
    contract["pointSources"][0]["file"] = m_second + "/deep/../b.xyz";
    contract["resourceFile"] = m_second + "/job/model.res";
    contract["imageSources"][0]["imageFile"] = m_second + "/job/photo.tif";
    TSender sender(socketPath(), m_channel.get());
    sender.send(frameOf(message(contract)));
    ASSERT_TRUE(contractWaits());
    auto taken = m_channel->TakeNextContract();
    std::string plan, ntv2;
    double meridian = 0;
    std::unique_ptr<TLocation> file;
    taken->GetPointSourceAt(plan, meridian, ntv2, file, 0);
    EXPECT_EQ(file->GetResolved(), m_second + "/b.xyz");
}

// A folder of a waiting contract replaced by a link to a folder outside the roots: the
// contract is answered "failed" when its turn comes and never taken; the one behind it is.
// Every kind of file a contract names is looked at again, each in a folder of its own.
TEST_F(ContractChannel, AContractWhoseFolderBecameALinkWhileItWaitedIsNotTaken) {
    namespace fs = std::filesystem;
    fs::create_directories(m_dir.file("outside"));
    const json projection = {{"planSystem", "GK"}, {"meridian", 9.0}};
    const struct {
        const char* what;
        // The output case uses "outB" because the contract waiting behind it writes to "out",
        // which has to stay a real folder for that one to be taken.
        std::string file;
        std::function<void(json&, const std::string&)> name;
    } cases[] = {
        {"the output's folder", m_root + "/outB/model.res",
         [](json& c, const std::string& f) { c["resourceFile"] = f; }},
        {"a point source's folder", m_second + "/points/a.xyz",
         [](json& c, const std::string& f) { c["pointSources"][0]["file"] = f; }},
        {"a building list's folder", m_root + "/houses/city.gml",
         [&](json& c, const std::string& f) {
             c["buildingSources"] = {{{"projection", projection}, {"file", f}}};
         }},
        {"a picture's folder", m_second + "/photos/photo.tif",
         [](json& c, const std::string& f) { c["imageSources"][0]["imageFile"] = f; }},
        {"a world file's folder", m_root + "/world/photo.tfw",
         [](json& c, const std::string& f) { c["imageSources"][0]["geoRefFile"] = f; }},
        {"a land-use file's folder", m_second + "/land/landuse.shp",
         [](json& c, const std::string& f) { c["environmentSources"][0]["file"] = f; }},
        {"the land-use rules' folder", m_root + "/rules/rules.xml",
         [](json& c, const std::string& f) { c["ruleDefinitionFile"] = f; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = fs::path(c.file).parent_path().string();
        // The folder has to be a real one when the contract arrives, so that it passes the first
        // check and is queued.
        fs::create_directories(folder);
        json contract = goodContract();
        c.name(contract, c.file);
        TSender swapped(socketPath(), m_channel.get());
        TSender next(socketPath(), m_channel.get());
        swapped.send(frameOf(message(contract)));
        // The first contract must be in the queue before the second is sent, since the two come
        // over separate connections and their order would otherwise be open.
        ASSERT_TRUE(contractWaits());
        next.send(frameOf(message(goodContract())));
        // Sent whole into the socket already: one pump queues it behind the first.
        m_channel->OnFrame();
        // The path in the contract keeps its text but now leads outside the roots, so only a fresh
        // look at the time of taking can notice it.
        fs::rename(folder, folder + ".moved");
        fs::create_directory_symlink(m_dir.file("outside"), folder);

        // This one call does two things: it answers the first contract with "failed" and returns
        // the second.
        auto taken = m_channel->TakeNextContract();
        ASSERT_NE(taken, nullptr);
        EXPECT_EQ(taken->GetResourceFile()->GetResolved(), m_root + "/out/model.res");
        taken->SendHandled();
        const json answer = swapped.answer();
        ASSERT_EQ(answer.value("kind", ""), "failed") << answer;
        EXPECT_EQ(answer.value("reason", ""), "file not allowed") << answer;
        EXPECT_EQ(answer.value("detail", ""), c.file) << answer;
        // Apart from the output case, both contracts name the same output, so it is this answer,
        // arriving on the second connection, that proves which of them was taken.
        EXPECT_EQ(next.answer(), json({{"kind", "handled"}}));
        EXPECT_FALSE(m_channel->HasPendingContract());
    }
    expectServed();
}

TEST_F(ContractChannel, AFrameCutByClosingLeavesNothingQueued) {
    const std::string frame = frameOf(message(goodContract()));
    {
        TSender sender(socketPath(), m_channel.get());
        sender.send(frame.substr(0, frame.size() / 2));
        // Pumping before the sender closes lets the channel read the half frame while the
        // connection is open; the loop after the block lets it notice the end.
        for (int i = 0; i < 20; ++i)
            m_channel->OnFrame();
    }
    for (int i = 0; i < 20; ++i)
        m_channel->OnFrame();
    EXPECT_FALSE(m_channel->HasPendingContract());
    expectServed();
}

TEST_F(ContractChannel, HalfAFrameThenSilenceIsDroppedAtTheTimeout) {
    // The channel's time stands still until the test moves it. The pointer is shared with the
    // function handed over, so the value stays alive as long as the channel can ask for it.
    auto clock = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    morvex::contracts::setContractClock([clock] { return *clock; });
    const std::string frame = frameOf(message(goodContract()));
    TSender silent(socketPath(), m_channel.get());
    // Twenty bytes are the 12 of the header and 8 of the payload, so the channel knows how much is
    // still to come and waits for it.
    silent.send(frame.substr(0, 20));
    for (int i = 0; i < 10; ++i)
        m_channel->OnFrame();
    expectServed(); // others are served meanwhile
    *clock += std::chrono::seconds(9);
    // Pumped at 9 seconds and, through answer(), at 11 seconds after the silence began, so the
    // waiting is passed in two steps without any real delay.
    m_channel->OnFrame();
    *clock += std::chrono::seconds(2);
    const json answer = silent.answer();
    EXPECT_EQ(answer.value("reason", ""), "timeout");
    EXPECT_EQ(silent.answer(), nullptr);
    EXPECT_FALSE(m_channel->HasPendingContract());
}

TEST_F(ContractChannel, RefusesConnectionsBeyondTheLimit) {
    std::vector<std::unique_ptr<TSender>> idle;
    for (size_t i = 0; i < morvex::contracts::MAX_CONNECTIONS; ++i)
        idle.push_back(std::make_unique<TSender>(socketPath(), m_channel.get()));
    // The idle connections have to be accepted before another one comes; until then they only wait
    // in the backlog and do not count.
    for (int i = 0; i < 5; ++i)
        m_channel->OnFrame();
    TSender extra(socketPath(), m_channel.get());
    EXPECT_EQ(extra.answer().value("reason", ""), "too many connections");
    // Destroying a sender closes its socket. The channel learns of that only when pumped, and the
    // place set free is the one that expectServed() then uses.
    idle.pop_back();
    for (int i = 0; i < 5; ++i)
        m_channel->OnFrame();
    expectServed();
}

TEST_F(ContractChannel, DropsASenderThatNeverReads) {
    TSender deaf(socketPath(), m_channel.get());
    deaf.send(frameOf(message(goodContract())));
    ASSERT_TRUE(contractWaits());
    auto contract = m_channel->TakeNextContract();
    // Far more progress than the socket buffer and the limit of unsent answers hold.
    auto protocol = adoptRef<TProtocoll>(mvx_Object_Create(MVX_CLASS_TProtocoll));
    protocol->StartRecordLog();
    // In compact JSON one such frame is about 60 bytes, so the loop makes more than 3 MB. Nothing
    // pumps or reads in between, so SendProgress() itself has to cope with a full socket.
    for (int i = 0; i < 60000; ++i)
        contract->SendProgress(0, 300, i % 300);
    protocol->EndRecordLog();
    EXPECT_NE(protocol->Summarize().find("reads no answers was dropped"), std::string::npos);
    // The contract is released after its connection was dropped, so the answer for an unanswered
    // contract has nowhere to go; the channel has to go on serving after that.
    contract.reset();
    expectServed();
}

TEST_F(ContractChannel, ExitIsAskedForAndAcknowledged) {
    EXPECT_FALSE(m_channel->AppExitRequested());
    TSender sender(socketPath(), m_channel.get());
    sender.send(frameOf("{\"kind\":\"exit\"}"));
    EXPECT_EQ(sender.answer(), json({{"kind", "handled"}}));
    EXPECT_TRUE(m_channel->AppExitRequested());
}

TEST_F(ContractChannel, OnlyTheSameUserGetsIn) {
    const std::string frame = frameOf(message(goodContract()));
    // The folder as made keeps others out.
    test::TChildResult result = test::runAsNobody([&] { return test::sendToSocket(socketPath(), frame); });
    // Changing to another user needs privileges that a normal test run may not have, so the test
    // is skipped then and not failed.
    if (result.output == test::NOBODY_REFUSED)
        GTEST_SKIP() << "cannot become nobody";
    EXPECT_EQ(result.output, "no connection");
    // Opened up, the socket lets the other user connect, but nothing it sends is read.
    for (const std::string& folder : {m_dir.path(), m_dir.file("run"), folder()})
        test::setMode(folder, 0777);
    test::setMode(socketPath(), 0777);
    auto protocol = adoptRef<TProtocoll>(mvx_Object_Create(MVX_CLASS_TProtocoll));
    protocol->StartRecordLog();
    result = test::runAsNobody([&] { return test::sendToSocket(socketPath(), frame); });
    // "sent" means only that the system took the bytes. The channel has not been pumped yet and
    // turns the connection away in the loop below.
    EXPECT_EQ(result.output, "sent");
    for (int i = 0; i < 10; ++i)
        m_channel->OnFrame();
    protocol->EndRecordLog();
    EXPECT_FALSE(m_channel->HasPendingContract());
    EXPECT_NE(protocol->Summarize().find("of another user"), std::string::npos);
    expectServed();
}

// Where the socket goes: a stale one is replaced, a live one and anything that is no socket
// of ours is left alone.
class ContractSocket : public ::testing::Test {
protected:
    // No channel is opened here, since each test first prepares what the channel is to find at the
    // socket's path.
    void SetUp() override {
        ::setenv("XDG_RUNTIME_DIR", m_dir.file("run").c_str(), 1);
        std::filesystem::create_directories(m_dir.file("run"));
    }
    std::string folder() const { return m_dir.file("run/vireomodel"); }
    std::string socketPath() const { return folder() + "/application_vnd.quorant.vxbuilder"; }
    // The channel is destroyed on return, so a successful call also removes its socket again and
    // leaves the path free for the next step.
    static bool opens() {
        auto channel = TContractChannel::Factory::Get("application/vnd.quorant.vxbuilder");
        return channel->Open();
    }
    test::TTempDir m_dir;
};

TEST_F(ContractSocket, MakesAPrivateFolderAndRemovesTheSocketOnClose) {
    {
        auto channel = TContractChannel::Factory::Get("application/vnd.quorant.vxbuilder");
        ASSERT_TRUE(channel->Open());
        struct stat info {};
        // lstat() looks at the entry itself, so a link to a suitable folder or socket would not
        // pass for the real thing.
        ASSERT_EQ(::lstat(folder().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        ASSERT_EQ(::lstat(socketPath().c_str(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
    }
    EXPECT_FALSE(std::filesystem::exists(socketPath()));
    EXPECT_EQ(TContractChannel::Factory::Get(""), nullptr);
}

TEST_F(ContractSocket, ReplacesTheSocketOfAKilledServerButNeverALiveOne) {
    // The child is killed at its first step, after Open() and before the channel is destroyed, so
    // nothing removes the socket file. That leaves a stale socket behind, which opens() below has
    // to replace.
    const test::TChildResult killed = test::runKilledAtStep(1, [&](const test::TStep& Astep) {
        auto channel = TContractChannel::Factory::Get("application/vnd.quorant.vxbuilder");
        channel->Open();
        Astep();
        return std::string("not killed");
    });
    ASSERT_EQ(killed.signal, SIGKILL);
    ASSERT_TRUE(std::filesystem::is_socket(socketPath()));
    EXPECT_TRUE(opens());

    // The child's channel stays open while it waits: its wrapper is never released there.
    test::TSecondProcess live([&] {
        return std::string(
            TContractChannel::Factory::Get("application/vnd.quorant.vxbuilder").release()->Open() ? "open"
                                                                                                  : "closed");
    });
    ASSERT_EQ(live.ready(), "open");
    // The socket file looks just like the stale one above; the difference is that a living process
    // listens on it. Refusing is not enough, so the next line checks that it is still there.
    EXPECT_FALSE(opens());
    EXPECT_TRUE(std::filesystem::is_socket(socketPath()));
}

TEST_F(ContractSocket, LeavesFilesLinksAndForeignFoldersAlone) {
    std::filesystem::create_directories(folder());
    // The mode is set by hand because a newly made folder gets one that depends on the umask. With
    // 0700 in place, only what lies at the socket's path can be the cause of a refusal.
    test::setMode(folder(), 0700);
    m_dir.write("run/vireomodel/application_vnd.quorant.vxbuilder", "keep");
    EXPECT_FALSE(opens());
    EXPECT_EQ(test::readFile(socketPath()), "keep");

    std::filesystem::remove(socketPath());
    std::filesystem::create_symlink(m_dir.write("target", "kept"), socketPath());
    EXPECT_FALSE(opens());
    EXPECT_TRUE(std::filesystem::is_symlink(socketPath()));
    std::filesystem::remove(socketPath());

    // From here on the path is free and the folder itself is wrong: first its mode, then its
    // owner. It is refused as it stands, not put right.
    test::setMode(folder(), 0755);
    EXPECT_FALSE(opens());
    test::setMode(folder(), 0700);
    // Changing the owner needs privileges, and without them the test stops here. The mode is 0700
    // again, so the owner is the only thing wrong.
    ASSERT_EQ(::chown(folder().c_str(), 65534, 65534), 0);
    EXPECT_FALSE(opens());
    ASSERT_EQ(::chown(folder().c_str(), ::geteuid(), ::getegid()), 0);
    // With mode and owner restored the channel opens, which shows that the refusals before came
    // from those two alone.
    EXPECT_TRUE(opens());

    std::filesystem::remove_all(folder());
    // A link may be made before its target exists. The folder it leads to is made next, so that
    // the refusal is due to the link and not to a missing folder.
    std::filesystem::create_directory_symlink(m_dir.file("elsewhere"), folder());
    std::filesystem::create_directories(m_dir.file("elsewhere"));
    EXPECT_FALSE(opens());
    // Still empty, so nothing was created through the link before the refusal.
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.file("elsewhere")));
}

} // namespace
} // namespace vx
