/*
 * Finds the game's files from the place of the running executable, so the working directory
 * matters only for the last asset candidate. Each lookup tries its places in order and returns the
 * first that exists. When the executable's directory is unknown, the lookups return an empty
 * string, except the asset search, which still has its other candidates.
 */
#include "runner/Paths.h"

#include <filesystem>

namespace runner {
namespace fs = std::filesystem;

std::string programDir() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.parent_path().string();
}

std::vector<std::string> assetCandidates(const std::string& dir) {
    std::vector<std::string> out;
    if (!dir.empty()) {
        // With the program in /opt/game/bin this gives /opt/game/share/pebbletown/assets; the ".."
        // is resolved in the text alone, without looking at the disk.
        out.push_back((fs::path(dir) / ".." / "share" / "pebbletown" / "assets").lexically_normal().string());
        out.push_back((fs::path(dir) / "assets").string());
    }
    const std::string built = PEBBLE_DEFAULT_ASSETS;
    if (!built.empty()) out.push_back(built);
    // Added unconditionally, so the list is never empty; defaultAssets relies on that when it
    // calls back().
    out.push_back("assets");
    return out;
}

std::string defaultAssets() {
    const auto candidates = assetCandidates(programDir());
    std::error_code ec;
    for (const auto& c : candidates)
        if (fs::is_directory(c, ec)) return c;
    // Reached when no candidate is a directory: the caller gets "assets" and not an empty string,
    // so a result here does not prove that the folder exists.
    return candidates.back();
}

std::string packIndexPath() {
    const std::string dir = programDir();
    if (dir.empty()) return {};
    std::error_code ec;
    for (const fs::path& p : {fs::path(dir) / ".." / "share" / "pebbletown" / "pack-index.txt",
                              fs::path(dir) / "pack-index.txt"})
        if (fs::is_regular_file(p, ec)) return p.lexically_normal().string();
    return {};
}

std::string installedDemoScript() {
    const std::string dir = programDir();
    if (dir.empty()) return {};
    const fs::path p = fs::path(dir) / ".." / "share" / "pebbletown" / "demo.txt";
    std::error_code ec;
    return fs::is_regular_file(p, ec) ? p.lexically_normal().string() : std::string();
}

std::string iconPath() {
    const std::string dir = programDir();
    if (dir.empty()) return {};
    const fs::path icon = fs::path("hicolor") / "64x64" / "apps" / "pebbletown.png";
    std::error_code ec;
    for (const fs::path& base : {fs::path(dir) / ".." / "share" / "icons", fs::path(dir) / "icons"})
        if (fs::is_regular_file(base / icon, ec)) return (base / icon).lexically_normal().string();
    return {};
}

}  // namespace runner
