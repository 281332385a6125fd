#pragma once

// The contract channel's wire format (docs/contract-channel.md): frames of a fixed header
// and a UTF-8 JSON text, the messages they carry, and the checks a contract passes before
// it is queued. Every reader here is bounded: a frame's size is checked before anything is
// allocated for it, and the JSON's nesting is limited.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Guid.h"

namespace vx::morvex::contracts {

inline constexpr char FRAME_MAGIC[4] = {'V', 'X', 'C', 'F'};
inline constexpr uint32_t FRAME_VERSION = 1;
// Magic, version and payload length (both big-endian 32-bit).
inline constexpr size_t FRAME_HEADER = 12;
inline constexpr uint32_t MAX_FRAME = 16u << 20;
inline constexpr int MAX_DEPTH = 16;

struct TProjection {
    std::string planSystem;
    double meridian = 0;
    std::string ntv2;
};
struct TFileSource {
    TProjection projection;
    std::string file;
};
struct TImageSource {
    TProjection projection;
    std::string imageFile;
    std::string geoRefFile;
    double alpha = 0;
    bool hasTransparentColor = false;
    std::array<double, 4> transparentColor{0, 0, 0, 1};
    uint8_t colorTolerance = 0;
};
struct TEnvironmentSource {
    TProjection projection;
    std::string file;
    TGUID ruleRoot = GUID_NULL;
};

// One job as the sender gave it; every file is an absolute path that passed the folder check.
struct TContractData {
    std::string name;
    std::string resId;
    std::string resourceFile;
    TProjection source;
    TProjection target;
    std::array<double, 2> origin{};
    bool excludeIntersectedSectors = false;
    std::array<double, 4> rect{}; // min x, min y, max x, max y
    std::vector<std::pair<double, double>> polygon;
    // Cell x, y, sector x, y, texture resolution x, y.
    std::array<double, 6> quality{};
    std::array<double, 4> imageDefaultColor{0, 0, 0, 1};
    std::string ruleDefinitionFile; // empty when none
    std::vector<TFileSource> points;
    std::vector<TImageSource> images;
    std::vector<TFileSource> buildings;
    std::vector<TEnvironmentSource> environments;
};

// Cuts a byte stream into frame payloads.
class TFrameReader {
public:
    enum class TResult { NeedMore, Frame, Bad };
    void feed(const char* Adata, size_t Asize) { m_pending.append(Adata, Asize); }
    // The next complete payload into Apayload, or why the stream cannot be read on
    // (Areason); NeedMore while a frame is unfinished.
    TResult next(std::string& Apayload, std::string& Areason);
    // Whether bytes of an unfinished frame wait.
    bool midFrame() const { return !m_pending.empty(); }

private:
    std::string m_pending;
};

std::string encodeFrame(std::string_view Apayload);

struct TMessage {
    enum class TKind { Contract, Exit, Invalid };
    TKind kind = TKind::Invalid;
    TContractData contract;
    // Why an invalid message was refused, and the field, value or file concerned.
    std::string reason;
    std::string detail;
};

// Reads one payload. Files of a contract must lie, after resolving ".", ".." and links,
// under one of AdataRoots (absolute folders) or, for its sources, in the output file's folder.
TMessage parseMessage(std::string_view Apayload, const std::vector<std::string>& AdataRoots);

// Checks a queued contract again when it is taken: each of its files must still resolve to
// the path checked when it was queued and lie where it was allowed then. Otherwise false,
// with the refusal reason ("file not allowed") and the path in Areason and Adetail.
bool filesStillAllowed(const TContractData& Adata, const std::vector<std::string>& AdataRoots,
                       std::string& Areason, std::string& Adetail);

// The answers, as payloads.
std::string progressMessage(int32_t Amin, int32_t Amax, int32_t Acurrent);
std::string handledMessage();
std::string failedMessage(const std::string& Areason, const std::string& Adetail);
std::string refusedMessage(const std::string& Areason, const std::string& Adetail);

} // namespace vx::morvex::contracts
