#pragma once
// Small helpers for XML property lists (atlas and particle descriptions): the top-level <dict>, and
// the value element that follows a <key> in a dict.
#include <cstddef>
#include <optional>
#include <string>

#include <pugixml.hpp>

namespace engine::plist {

// The largest description file read; no atlas or particle description comes near it.
inline constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;

// The root dict of a parsed document; empty node when the document is not a property list.
pugi::xml_node rootDict(const pugi::xml_document& doc);
// The value element of `key` in `dict`; empty node when absent.
pugi::xml_node valueOf(pugi::xml_node dict, const char* key);
// A number from <real>, <integer> or a numeric <string>; empty when absent, not a number or not finite.
std::optional<double> number(pugi::xml_node value);
// <true/> / <false/> (or an integer); empty otherwise.
std::optional<bool> boolean(pugi::xml_node value);
// Text of a <string>; empty when the node is not a string.
std::optional<std::string> string(pugi::xml_node value);

}  // namespace engine::plist
