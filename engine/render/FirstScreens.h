#pragma once
// The pictures each scene asks for as it opens, by scene class, with their sizes: what a scene shown
// before it can read ahead so that the switch finds them ready. The build writes the list by opening
// each scene headless (`pebbletown --list-first-screens FILE`), so it follows the scenes' code and
// nobody keeps it by hand. A game without the list reads nothing ahead.
//
// The file: one picture a line, "Scene<TAB>path<TAB>width<TAB>height", a scene's lines in the order
// it asked for them.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class FirstScreens {
public:
    struct Picture {
        std::string path;
        int width = 0, height = 0;
        std::size_t bytes() const { return std::size_t(width) * std::size_t(height) * 4; }
        bool operator==(const Picture&) const = default;
    };

    // The list in a file's text; nullopt with the line at fault in `error`.
    static std::optional<FirstScreens> parse(std::string_view text, std::string& error);
    // The file's text of the list, scenes in name order.
    std::string text() const;

    void add(const std::string& scene, Picture picture) { scenes_[scene].push_back(std::move(picture)); }
    // The pictures of a scene, in the order it asked for them; empty for a scene the list lacks.
    const std::vector<Picture>& of(const std::string& scene) const;
    // Every picture of the scene once, in bytes.
    std::size_t bytesOf(const std::string& scene) const;
    bool empty() const { return scenes_.empty(); }

private:
    std::map<std::string, std::vector<Picture>> scenes_;
};

}  // namespace engine
