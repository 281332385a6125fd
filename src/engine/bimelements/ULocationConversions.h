#pragma once

// Texts of engine locations as the program uses them. Paths here use "/" between folders, so
// every "\" the engine may hand back is turned into "/".

#include <string>

namespace vx {

class TLocation;

std::string locationFolderText(const TLocation& Alocation);
std::string locationSerializedText(const TLocation& Alocation);
std::string locationFileNameText(const TLocation& Alocation);
// Resolved through the engine's assigns, then made absolute.
std::string locationResolvedText(const TLocation& Alocation);

// Replaces the start of Apath by "NAME:" of the first user assign (in the registry's order)
// whose folder begins it, compared without regard to case. False, Apath untouched, when no
// assign matches.
bool applyUserAssignPrefix(std::string& Apath);

} // namespace vx
