/*
 * Looks up values in a parsed property list and converts them to C++ types; a missing node passes
 * through each step as an empty one, whose name matches no type, so lookups chain without checks
 * between them.
 */
#include "engine/render/PlistReader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace engine::plist {

pugi::xml_node rootDict(const pugi::xml_document& doc) {
    pugi::xml_node root = doc.child("plist");
    if (!root) return {};
    return root.child("dict");
}

pugi::xml_node valueOf(pugi::xml_node dict, const char* key) {
    for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key")) {
        // The first of duplicate keys wins; a key with nothing after it gives an empty node.
        if (std::strcmp(k.child_value(), key) == 0) return k.next_sibling();
    }
    return {};
}

std::optional<double> number(pugi::xml_node value) {
    const char* name = value.name();
    if (std::strcmp(name, "real") != 0 && std::strcmp(name, "integer") != 0 && std::strcmp(name, "string") != 0) {
        return std::nullopt;
    }
    const char* text = value.child_value();
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // Text without a number leaves end at text; an overflow such as 1e999 becomes infinity.
    if (end == text || !std::isfinite(v)) return std::nullopt;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
    // "12 " passes, while "12px" stops at the p and is refused.
    if (*end != '\0') return std::nullopt;
    return v;
}

std::optional<bool> boolean(pugi::xml_node value) {
    if (std::strcmp(value.name(), "true") == 0) return true;
    if (std::strcmp(value.name(), "false") == 0) return false;
    // So 2 is true and "0" false, but the string "true" gives nullopt.
    if (auto n = number(value)) return *n != 0;
    return std::nullopt;
}

std::optional<std::string> string(pugi::xml_node value) {
    if (std::strcmp(value.name(), "string") != 0) return std::nullopt;
    return std::string(value.child_value());
}

}  // namespace engine::plist
