#pragma once

// The shared rules of the scene stream and the scene XML: the version letter of a stream,
// the stored class names of contents (current and older ones), and the guards that keep
// stored counts from driving allocation or creation in damaged input.

#include <cstdint>
#include <memory>
#include <string_view>

namespace vx {

class TDataStreamInterface;
class TObject;
class TXMLTag;

// Error recorded on a stream whose records cannot be what they claim: an unknown content
// class, or a tree nested deeper than any scene is built.
inline constexpr int32_t SCENE_ERROR_FORM = 13;

// The letter that names the version of the records ("S" to "f"); versions order by it.
char sceneVersion(const TDataStreamInterface& Astream);

// The class a stored content name stands for, older names mapped to the current ones;
// empty for a name that is no content kind.
std::string_view sceneContentClassName(std::string_view Astored);
// A new, empty content of the stored name; null when the name is no content kind or that
// kind is not part of this program.
std::unique_ptr<TObject> createSceneContent(std::string_view Astored);
// The class named by a content element of the scene XML ("ident", "single", "multi" or
// "content" with its "contenttype"); empty for any other element.
std::string_view sceneXMLContentClassName(const TXMLTag& Axmltag);

// How many of Acount stored records, each at least AminSize bytes, the rest of the stream
// can hold: room reserved for more would only be a damaged count's doing.
int32_t sceneReserveCount(TDataStreamInterface& Astream, int32_t Acount, int32_t AminSize);
// A stored growth step as it may be used: at least 1, at most MAX_LOADED_AUTOINC.
int32_t sceneLoadedAutoinc(int32_t Aautoinc);

} // namespace vx
