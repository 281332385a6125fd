/*
 * Turns the channel's bytes into checked messages and builds the answers. TFrameReader::next cuts
 * payloads out of the stream; parseMessage bounds a payload's nesting, parses it, and reads a
 * contract through TFields for the fields and TFileCheck for the files. A failed check calls
 * refuse, and the thrown TRefusal unwinds to parseMessage or filesStillAllowed, which turn it into
 * a reason and a detail. TFileCheck needs output() before source(), since the output file sets the
 * project folder. A contract keeps the resolved paths, and filesStillAllowed relies on that when
 * it resolves them again.
 */
#include "morvex/contracts/ContractWire.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "core/UStrUtils.h"

namespace vx::morvex::contracts {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

uint32_t readBigEndian(const char* Abytes) {
    // Plain char may be signed, and a byte such as 0xFF would then spread its sign over the higher
    // bits. The bytes 00 01 00 02 give 65538.
    const auto* b = reinterpret_cast<const unsigned char*>(Abytes);
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
}

// Appends exactly four bytes, highest first, whatever the machine's own byte order: 300 is written
// as 00 00 01 2C.
void writeBigEndian(std::string& Aout, uint32_t Avalue) {
    for (int shift = 24; shift >= 0; shift -= 8)
        Aout.push_back(static_cast<char>((Avalue >> shift) & 0xFF));
}

// The deepest nesting of arrays and objects, counted without building anything, so that a
// text nested too deeply is refused before the parser sees it.
int nestingOf(std::string_view Atext) {
    // Brackets inside strings do not count. {"contract":{"border":{"polygon":[[1,2]]}}} gives 5:
    // three objects and two arrays.
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < Atext.size(); ++i) {
        const char c = Atext[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and expose the brackets behind it to the count.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            // The count may go below zero on a stray closing bracket. That does no harm: the
            // parser stops with an error at that same bracket, before any nesting behind it.
            --depth;
        }
    }
    return deepest;
}

// Why a message is refused; thrown inside the reader only.
struct TRefusal {
    std::string reason;
    std::string detail;
};

// Must run below a try that catches TRefusal, as in parseMessage and filesStillAllowed. Because it
// never returns, callers use a value right after the check without an else branch.
[[noreturn]] void refuse(std::string Areason, std::string Adetail) {
    throw TRefusal{std::move(Areason), std::move(Adetail)};
}

// The fields of one JSON object, each read once under its path for the messages.
class TFields {
public:
    // Keeps a reference to the object, so the parsed JSON must outlive this reader. The path is
    // empty for the outermost object only, which is then called "message" in a refusal.
    TFields(const json& Aobject, std::string Apath) : m_object(Aobject), m_path(std::move(Apath)) {
        if (!m_object.is_object())
            refuse("wrong type", m_path.empty() ? "message" : m_path);
    }

    // A field that is present but null is returned as a JSON null, not as missing. The typed
    // readers therefore refuse null as "wrong type" even for optional fields.
    const json* find(const char* Aname) const {
        auto it = m_object.find(Aname);
        return it == m_object.end() ? nullptr : &*it;
    }
    const json& need(const char* Aname) const {
        const json* value = find(Aname);
        if (value == nullptr)
            refuse("missing field", pathOf(Aname));
        return *value;
    }
    // Builds the dotted name a sender sees in the detail, such as "contract.border.rect"; list
    // entries add their index, as in "contract.imageSources[2].alpha".
    std::string pathOf(const char* Aname) const { return m_path.empty() ? Aname : m_path + "." + Aname; }

    std::string text(const char* Aname, bool Arequired = true) const {
        const json* value = Arequired ? &need(Aname) : find(Aname);
        if (value == nullptr)
            return {};
        if (!value->is_string())
            refuse("wrong type", pathOf(Aname));
        return value->get<std::string>();
    }
    double number(const char* Aname) const { return numberOf(need(Aname), pathOf(Aname)); }
    bool flag(const char* Aname, bool Arequired = true) const {
        const json* value = Arequired ? &need(Aname) : find(Aname);
        if (value == nullptr)
            return false;
        if (!value->is_boolean())
            refuse("wrong type", pathOf(Aname));
        return value->get<bool>();
    }
    // An array (empty when the field is optional and missing).
    const json& list(const char* Aname, bool Arequired) const {
        // Static because the method returns a reference: an absent optional list needs an object
        // that lives on after the call.
        static const json empty = json::array();
        const json* value = Arequired ? &need(Aname) : find(Aname);
        if (value == nullptr)
            return empty;
        if (!value->is_array())
            refuse("wrong type", pathOf(Aname));
        return *value;
    }

    static double numberOf(const json& Avalue, const std::string& Apath) {
        // Integers count as numbers too, so 5 and 5.0 read alike; a number in quotes is refused.
        if (!Avalue.is_number())
            refuse("wrong type", Apath);
        const double value = Avalue.get<double>();
        if (!std::isfinite(value))
            refuse("out of range", Apath);
        return value;
    }

private:
    const json& m_object;
    std::string m_path;
};

// A fixed number of finite numbers.
template <size_t N>
std::array<double, N> numbers(const json& Avalue, const std::string& Apath) {
    // The length must match exactly; a color with three channels is refused rather than filled up.
    if (!Avalue.is_array() || Avalue.size() != N)
        refuse("wrong type", Apath);
    std::array<double, N> result{};
    for (size_t i = 0; i < N; ++i)
        result[i] = TFields::numberOf(Avalue[i], Apath + "[" + std::to_string(i) + "]");
    return result;
}

std::array<double, 4> colorOf(const json& Avalue, const std::string& Apath) {
    const auto color = numbers<4>(Avalue, Apath);
    for (double channel : color)
        if (channel < 0 || channel > 1)
            refuse("out of range", Apath);
    return color;
}

// Whether Apath (resolved) is Afolder (resolved) or lies below it.
bool liesIn(const fs::path& Apath, const fs::path& Afolder) {
    // Compares whole path components, not characters, so /database/x does not lie in /data. A
    // folder written with a trailing slash ends in an empty component, which the second condition
    // lets pass.
    auto [folderEnd, pathAt] = std::mismatch(Afolder.begin(), Afolder.end(), Apath.begin(), Apath.end());
    return folderEnd == Afolder.end() || (std::next(folderEnd) == Afolder.end() && folderEnd->empty());
}

// Resolves the files of one contract and checks where they lie.
class TFileCheck {
public:
    // A root that cannot be resolved or stays relative is left out without an error. If none
    // remains, output() refuses every path.
    explicit TFileCheck(const std::vector<std::string>& Aroots) {
        for (const std::string& root : Aroots) {
            std::error_code error;
            fs::path resolved = fs::weakly_canonical(root, error);
            if (!error && resolved.is_absolute())
                m_roots.push_back(std::move(resolved));
        }
    }

    // The output file: under a data root; its folder becomes the project folder.
    std::string output(const std::string& Apath, const std::string& Afield) {
        const fs::path resolved = resolve(Apath, Afield);
        if (!resolved.has_filename() || !underRoot(resolved))
            refuse("file not allowed", Apath);
        // source() reads this folder, so a source checked before output() could only pass through
        // a data root.
        m_project = resolved.parent_path();
        return resolved.string();
    }
    // A source: in the project folder or under a data root; empty stays empty when allowed.
    std::string source(const std::string& Apath, const std::string& Afield, bool AmayBeEmpty = false) {
        if (Apath.empty() && AmayBeEmpty)
            return {};
        // The resolved path is checked and also returned, so the contract holds the very path that
        // was judged, not the sender's spelling of it.
        const fs::path resolved = resolve(Apath, Afield);
        if ((m_project.empty() || !liesIn(resolved, m_project)) && !underRoot(resolved))
            refuse("file not allowed", Apath);
        return resolved.string();
    }

private:
    std::vector<fs::path> m_roots;
    fs::path m_project;

    static fs::path resolve(const std::string& Apath, const std::string& Afield) {
        // Comes first because front() below must not be called on an empty string.
        if (Apath.empty())
            refuse("missing field", Afield);
        // System calls end a path at a zero byte, so the text checked and the file opened could
        // differ. A relative path would depend on the working folder. The detail shows only the
        // part before the zero byte.
        if (Apath.find('\0') != std::string::npos || Apath.front() != '/')
            refuse("file not allowed", Apath.substr(0, Apath.find('\0')));
        std::error_code error;
        // The weak form resolves links in the part of the path that exists and only normalizes the
        // rest, so an output file that is yet to be written can be checked.
        fs::path resolved = fs::weakly_canonical(Apath, error);
        if (error)
            refuse("file not allowed", Apath);
        return resolved;
    }
    bool underRoot(const fs::path& Aresolved) const {
        for (const fs::path& root : m_roots)
            if (liesIn(Aresolved, root))
                return true;
        return false;
    }
};

TProjection projectionOf(const TFields& Aowner, const char* Aname) {
    const TFields fields(Aowner.need(Aname), Aowner.pathOf(Aname));
    TProjection projection;
    projection.planSystem = fields.text("planSystem");
    projection.meridian = fields.number("meridian");
    projection.ntv2 = fields.text("ntv2", false);
    return projection;
}

template <class Read>
void eachSource(const TFields& Acontract, const char* Aname, Read&& Aread) {
    // A missing list counts as empty, so Aread is not called. Otherwise entries are read in the
    // sender's order, and an entry that is not an object is refused by TFields.
    const json& list = Acontract.list(Aname, false);
    for (size_t i = 0; i < list.size(); ++i)
        Aread(TFields(list[i], Acontract.pathOf(Aname) + "[" + std::to_string(i) + "]"));
}

TContractData contractOf(const json& Avalue, const std::vector<std::string>& AdataRoots) {
    // Fields are read in a fixed order and the first failed check ends the reading, so a sender
    // learns of one problem at a time. Fields not asked for here are ignored.
    const TFields fields(Avalue, "contract");
    TFileCheck files(AdataRoots);
    TContractData data;
    data.name = fields.text("name");
    data.resId = fields.text("resId");
    // Has to stay ahead of every files.source() call below, because it sets the project folder
    // they are checked against.
    data.resourceFile = files.output(fields.text("resourceFile"), fields.pathOf("resourceFile"));
    data.source = projectionOf(fields, "sourceProjection");
    data.target = projectionOf(fields, "targetProjection");
    data.origin = numbers<2>(fields.need("origin"), fields.pathOf("origin"));

    const TFields border(fields.need("border"), fields.pathOf("border"));
    data.excludeIntersectedSectors = border.flag("excludeIntersectedSectors", false);
    data.rect = numbers<4>(border.need("rect"), border.pathOf("rect"));
    // Only a reversed pair is refused: [0, 0, 10, 5] passes, [10, 0, 0, 5] does not.
    if (data.rect[0] > data.rect[2] || data.rect[1] > data.rect[3])
        refuse("out of range", border.pathOf("rect"));
    const json& polygon = border.list("polygon", false);
    data.polygon.reserve(polygon.size());
    for (size_t i = 0; i < polygon.size(); ++i) {
        const auto point = numbers<2>(polygon[i], border.pathOf("polygon") + "[" + std::to_string(i) + "]");
        data.polygon.emplace_back(point[0], point[1]);
    }

    const TFields quality(fields.need("quality"), fields.pathOf("quality"));
    const char* const qualityNames[6] = {"cellX",   "cellY",       "sectorX",
                                         "sectorY", "resolutionX", "resolutionY"};
    for (size_t i = 0; i < 6; ++i) {
        data.quality[i] = quality.number(qualityNames[i]);
        // Cells and sectors have a size; a texture has at least one pixel.
        if (i < 4 ? !(data.quality[i] > 0) : !(data.quality[i] >= 1))
            refuse("out of range", quality.pathOf(qualityNames[i]));
    }
    if (const json* color = fields.find("imageDefaultColor"))
        data.imageDefaultColor = colorOf(*color, fields.pathOf("imageDefaultColor"));
    data.ruleDefinitionFile =
        files.source(fields.text("ruleDefinitionFile", false), fields.pathOf("ruleDefinitionFile"), true);

    // Captures the same TFileCheck that read resourceFile, so point and building files are
    // measured against that project folder.
    const auto fileSource = [&](const TFields& Asource) {
        TFileSource source;
        source.projection = projectionOf(Asource, "projection");
        source.file = files.source(Asource.text("file"), Asource.pathOf("file"));
        return source;
    };
    eachSource(fields, "pointSources",
               [&](const TFields& Asource) { data.points.push_back(fileSource(Asource)); });
    eachSource(fields, "buildingSources",
               [&](const TFields& Asource) { data.buildings.push_back(fileSource(Asource)); });
    eachSource(fields, "imageSources", [&](const TFields& Asource) {
        TImageSource image;
        image.projection = projectionOf(Asource, "projection");
        image.imageFile = files.source(Asource.text("imageFile"), Asource.pathOf("imageFile"));
        image.geoRefFile =
            files.source(Asource.text("geoRefFile", false), Asource.pathOf("geoRefFile"), true);
        image.alpha = Asource.number("alpha");
        if (image.alpha < 0 || image.alpha > 1)
            refuse("out of range", Asource.pathOf("alpha"));
        if (const json* color = Asource.find("transparentColor")) {
            image.hasTransparentColor = true;
            image.transparentColor = colorOf(*color, Asource.pathOf("transparentColor"));
        }
        if (const json* tolerance = Asource.find("colorTolerance")) {
            // A fraction or a number written as 3.0 is stored as a floating value and refused
            // here, so the cast below works on integers only.
            if (!tolerance->is_number_integer())
                refuse("wrong type", Asource.pathOf("colorTolerance"));
            // The parser stores non-negative integers as unsigned and negative ones as signed, so
            // each kind is compared in its own type. A huge unsigned value read as signed could
            // look negative, and 256 would become 0 in the cast to uint8_t.
            if (tolerance->is_number_unsigned() ? tolerance->get<uint64_t>() > 255
                                                : tolerance->get<int64_t>() < 0)
                refuse("out of range", Asource.pathOf("colorTolerance"));
            image.colorTolerance = static_cast<uint8_t>(tolerance->get<int64_t>());
        }
        data.images.push_back(std::move(image));
    });
    eachSource(fields, "environmentSources", [&](const TFields& Asource) {
        TEnvironmentSource environment;
        environment.projection = projectionOf(Asource, "projection");
        environment.file = files.source(Asource.text("file"), Asource.pathOf("file"));
        const std::string root = Asource.text("ruleRoot");
        environment.ruleRoot = strToGuid(root);
        // GUID_NULL is also the field's default, so a root that reads as null could not be told
        // from one never set.
        if (environment.ruleRoot == GUID_NULL)
            refuse("out of range", Asource.pathOf("ruleRoot"));
        data.environments.push_back(std::move(environment));
    });
    return data;
}

std::string dumped(const json& Avalue) {
    // Replaces invalid UTF-8 with the replacement character; by default the library would throw,
    // and a reason or detail with odd bytes would cost the sender its answer. Indent -1 keeps the
    // text on one line.
    return Avalue.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace

// Hands out at most one frame per call, so a caller that fed several must call again until
// NeedMore. Only a Frame result removes bytes from m_pending.
TFrameReader::TResult TFrameReader::next(std::string& Apayload, std::string& Areason) {
    if (m_pending.size() < FRAME_HEADER) {
        // A wrong start is refused at once, not after a whole header arrived.
        if (m_pending.compare(0, std::string::npos, FRAME_MAGIC,
                              std::min(m_pending.size(), sizeof(FRAME_MAGIC))) != 0) {
            Areason = "bad magic";
            return TResult::Bad;
        }
        return TResult::NeedMore;
    }
    if (std::memcmp(m_pending.data(), FRAME_MAGIC, sizeof(FRAME_MAGIC)) != 0) {
        Areason = "bad magic";
        return TResult::Bad;
    }
    if (readBigEndian(m_pending.data() + 4) != FRAME_VERSION) {
        Areason = "unknown version";
        return TResult::Bad;
    }
    // The header holds the magic in bytes 0 to 3, the version in 4 to 7 and the payload length in
    // 8 to 11. A length of exactly MAX_FRAME still passes.
    const uint32_t length = readBigEndian(m_pending.data() + 8);
    if (length > MAX_FRAME) {
        Areason = "frame too large";
        return TResult::Bad;
    }
    // The subtraction cannot wrap, since a whole header is known to be here. Adding the header to
    // the length instead is what one would have to guard against overflow.
    if (m_pending.size() - FRAME_HEADER < length)
        return TResult::NeedMore;
    Apayload.assign(m_pending, FRAME_HEADER, length);
    // Bytes behind this frame stay as the start of the next one. With a length of 2, 14 bytes go
    // and a fifteenth becomes the first.
    m_pending.erase(0, FRAME_HEADER + length);
    return TResult::Frame;
}

// The length field has 32 bits, so a payload must be under 4 GiB, and TFrameReader accepts none
// above MAX_FRAME. The payload {} makes a frame of 14 bytes.
std::string encodeFrame(std::string_view Apayload) {
    std::string frame(FRAME_MAGIC, sizeof(FRAME_MAGIC));
    writeBigEndian(frame, FRAME_VERSION);
    writeBigEndian(frame, static_cast<uint32_t>(Apayload.size()));
    frame.append(Apayload);
    return frame;
}

TMessage parseMessage(std::string_view Apayload, const std::vector<std::string>& AdataRoots) {
    TMessage message;
    try {
        // Must precede the parse, which would already build the nested values. Sixteen levels
        // pass, seventeen are refused.
        if (nestingOf(Apayload) > MAX_DEPTH)
            refuse("too deep", std::to_string(MAX_DEPTH) + " levels at most");
        json value;
        try {
            value = json::parse(Apayload);
        } catch (const json::parse_error& error) {
            // Thrown from inside a handler, the TRefusal skips the handlers beside it and reaches
            // the outer catch. An empty payload ends here too.
            refuse("bad JSON", error.what());
        } catch (const json::out_of_range& error) {
            refuse("out of range", error.what()); // a number beyond what a double holds
        }
        const TFields fields(value, "");
        const std::string kind = fields.text("kind");
        if (kind == "exit") {
            message.kind = TMessage::TKind::Exit;
        } else if (kind == "contract") {
            message.contract = contractOf(fields.need("contract"), AdataRoots);
            // Set only after contractOf returned, so the kind stays Invalid while a contract is
            // partly read.
            message.kind = TMessage::TKind::Contract;
        } else {
            refuse("unknown kind", kind);
        }
    } catch (const TRefusal& refusal) {
        // Drops whatever was filled in before the refusal, so an invalid message carries no
        // half-read contract.
        message = TMessage{};
        message.reason = refusal.reason;
        message.detail = refusal.detail;
    } catch (const json::exception& error) {
        message = TMessage{};
        message.reason = "wrong type";
        message.detail = error.what();
    }
    return message;
}

bool filesStillAllowed(const TContractData& Adata, const std::vector<std::string>& AdataRoots,
                       std::string& Areason, std::string& Adetail) {
    try {
        TFileCheck files(AdataRoots);
        // A name on the way replaced by a link since makes the path resolve anew.
        const auto same = [](const std::string& Apath, const std::string& Aresolved) {
            if (Aresolved != Apath)
                refuse("file not allowed", Apath);
        };
        // Resolves the output again first, which also sets the project folder for the sources
        // below. If /data/p became a link to /data/q, /data/p/out now resolves to /data/q/out:
        // still under the root, but refused for differing from the stored path.
        same(Adata.resourceFile, files.output(Adata.resourceFile, "resourceFile"));
        const auto source = [&](const std::string& Apath) {
            // Empty means that an optional file was not given. Skipping it also keeps the empty
            // field name from ever being reported.
            if (!Apath.empty())
                same(Apath, files.source(Apath, {}));
        };
        source(Adata.ruleDefinitionFile);
        for (const auto* list : {&Adata.points, &Adata.buildings})
            for (const TFileSource& file : *list)
                source(file.file);
        for (const TImageSource& image : Adata.images) {
            source(image.imageFile);
            source(image.geoRefFile);
        }
        for (const TEnvironmentSource& environment : Adata.environments)
            source(environment.file);
    } catch (const TRefusal& refusal) {
        Areason = refusal.reason;
        Adetail = refusal.detail;
        return false;
    }
    return true;
}

std::string progressMessage(int32_t Amin, int32_t Amax, int32_t Acurrent) {
    // The library sorts the keys, so 0, 10, 5 gives
    // {"current":5,"kind":"progress","max":10,"min":0}; a reader must not count on the order
    // written here.
    return dumped({{"kind", "progress"}, {"min", Amin}, {"max", Amax}, {"current", Acurrent}});
}

std::string handledMessage() {
    // The double braces matter: a list whose entries are all pairs starting with a string becomes
    // an object, here {"kind":"handled"}. With single braces it would be an array of two strings.
    return dumped({{"kind", "handled"}});
}

std::string failedMessage(const std::string& Areason, const std::string& Adetail) {
    return dumped({{"kind", "failed"}, {"reason", Areason}, {"detail", Adetail}});
}

std::string refusedMessage(const std::string& Areason, const std::string& Adetail) {
    return dumped({{"kind", "refused"}, {"reason", Areason}, {"detail", Adetail}});
}

} // namespace vx::morvex::contracts
