/*
 * Turns the tab-separated list of pictures per scene into a map and back, and answers lookups by
 * scene. parse() walks the text line by line, skips blank lines and gives up on the whole list at
 * the first malformed one. text() writes the form parse() reads, and bytesOf() sums over what of()
 * returns.
 */
#include "engine/render/FirstScreens.h"

#include <charconv>
#include <vector>

namespace engine {
namespace {

// Pictures larger than this on a side are no picture of ours: the line is corrupt.
constexpr int kLargestSide = 1 << 14;

bool readSide(std::string_view s, int& out) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The number must fill the whole field: "12x", "-5" and an empty field fail, while 0 and 16384
    // pass.
    return ec == std::errc{} && end == s.data() + s.size() && out >= 0 && out <= kLargestSide;
}

}  // namespace

std::optional<FirstScreens> FirstScreens::parse(std::string_view text, std::string& error) {
    FirstScreens list;
    int number = 0;
    while (!text.empty()) {
        // Blank lines are counted too, so the number in an error matches the line in the file.
        ++number;
        const std::size_t end = text.find('\n');
        // Without a newline `end` is npos and substr takes the rest, so the last line needs no
        // newline.
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty()) continue;
        std::vector<std::string_view> fields;
        for (std::size_t start = 0;;) {
            const std::size_t tab = line.find('\t', start);
            // Empty fields are kept: a line ending in a tab yields an empty last field, which
            // readSide() then refuses.
            fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
            if (tab == std::string_view::npos) break;
            start = tab + 1;
        }
        Picture p;
        if (fields.size() != 4 || fields[0].empty() || fields[1].empty() || !readSide(fields[2], p.width) ||
            !readSide(fields[3], p.height)) {
            error = "line " + std::to_string(number) + " is not 'scene<TAB>path<TAB>width<TAB>height'";
            return std::nullopt;
        }
        p.path = std::string(fields[1]);
        list.add(std::string(fields[0]), std::move(p));
    }
    return list;
}

std::string FirstScreens::text() const {
    std::string out;
    for (const auto& [scene, pictures] : scenes_) {
        for (const Picture& p : pictures)
            out += scene + '\t' + p.path + '\t' + std::to_string(p.width) + '\t' + std::to_string(p.height) + '\n';
    }
    return out;
}

const std::vector<FirstScreens::Picture>& FirstScreens::of(const std::string& scene) const {
    // Static, so the reference returned for an unknown scene stays valid after the call.
    static const std::vector<Picture> kNone;
    const auto it = scenes_.find(scene);
    return it == scenes_.end() ? kNone : it->second;
}

std::size_t FirstScreens::bytesOf(const std::string& scene) const {
    std::size_t bytes = 0;
    for (const Picture& p : of(scene)) bytes += p.bytes();
    return bytes;
}

}  // namespace engine
