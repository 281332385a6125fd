/*
 * Resolves what a stored scene says about its contents and limits the numbers it brings along. A
 * stored name, from the stream or from a "content" element, goes through one lookup that yields a
 * current class name, and only such a name reaches the class registry. The functions keep no state
 * between calls.
 */
#include "scene/graph/UoglSceneStream.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/ClassRegistry.h"
#include "core/UDBAbstract.h"
#include "core/UDataStream.h"
#include "core/UXMLTag.h"

namespace vx {

namespace {

// Tested in this order; the names are part of the stored formats.
constexpr std::array<std::string_view, 18> CONTENT_NAMES{
    "ToglContentIdent",
    "ToglContentSegmentIdent",
    "ToglContentSingle",
    "ToglContentMulti",
    "ToglContentSegmentMulti",
    "ToglContentAnimated",
    "ToglContentMultiAnimated",
    "ToglContentText",
    "ToglContentComment",
    "ToglContentMeasurement3d",
    "ToglContentMeasurementProjection",
    "ToglContentMeasurementPointHeight",
    "ToglContentMeasurementPoint",
    "ToglContentMeasurementArea",
    "ToglContentObjectSingle",
    "ToglContentObject",
    "ToglContentCloud",
    "ToglContentGroup",
};

// Names written by earlier versions of the program.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> OLDER_CONTENT_NAMES{{
    {"ToglNodeContentIdent", "ToglContentIdent"},
    {"ToglNodeContentSingle", "ToglContentSingle"},
    {"ToglNodeContentMulti", "ToglContentMulti"},
    {"ToglNodeContentAnimated", "ToglContentAnimated"},
    {"ToglNodeContentMultiAnimated", "ToglContentMultiAnimated"},
    {"ToglNodeContentGroup", "ToglContentGroup"},
    {"ToglContentSegment", "ToglContentSegmentIdent"},
}};

} // namespace

// Only the low byte of the stream's version is the letter: 0x166 gives 'f'.
char sceneVersion(const TDataStreamInterface& Astream) {
    return static_cast<char>(Astream.version() & 0xFF);
}

std::string_view sceneContentClassName(std::string_view Astored) {
    for (std::string_view name : CONTENT_NAMES)
        if (name == Astored)
            return name;
    // The result points into the constant table, not into Astored, so it stays valid after the
    // stored text is gone.
    for (const auto& [older, name] : OLDER_CONTENT_NAMES)
        if (older == Astored)
            return name;
    return {};
}

std::unique_ptr<TObject> createSceneContent(std::string_view Astored) {
    const std::string_view name = sceneContentClassName(Astored);
    if (name.empty())
        return nullptr;
    return TClassRegistry::instance().create(name);
}

std::string_view sceneXMLContentClassName(const TXMLTag& Axmltag) {
    const std::string& element = Axmltag.m_tagid;
    // The positions 0, 2 and 3 depend on the order of CONTENT_NAMES; moving an entry there changes
    // the class returned here.
    if (element == "ident")
        return CONTENT_NAMES[0];
    if (element == "single")
        return CONTENT_NAMES[2];
    if (element == "multi")
        return CONTENT_NAMES[3];
    if (element == "content")
        return sceneContentClassName(Axmltag.getParam("contenttype"));
    return {};
}

int32_t sceneReserveCount(TDataStreamInterface& Astream, int32_t Acount, int32_t AminSize) {
    if (Acount <= 0)
        return 0;
    // With 100 bytes left, a count of 1000 and 8 bytes a record, room is 12 and so is the result.
    // A size of 0 counts as 1, which avoids a division by zero.
    const int64_t room = Astream.getRemaining() / std::max(AminSize, 1);
    return static_cast<int32_t>(std::min<int64_t>(Acount, room));
}

int32_t sceneLoadedAutoinc(int32_t Aautoinc) {
    return std::clamp(Aautoinc, 1, MAX_LOADED_AUTOINC);
}

} // namespace vx
