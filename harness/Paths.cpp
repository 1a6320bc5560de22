/*
 * Works out paths from the folder of the running executable. Each lookup asks programDir afresh
 * and tries the installed layout one level up under share, then most fall back to a place beside
 * the program. Existence tests use the error_code forms of the filesystem calls, so an unreadable
 * path counts as absent instead of throwing. Except for defaultAssets, a failed search gives an
 * empty string.
 */
#include "harness/Paths.h"

#include <filesystem>
#include <initializer_list>

#include "shell/FirstScreensFile.h"

namespace harness {
namespace fs = std::filesystem;

std::string programDir() {
    std::error_code ec;
    // The link exists on Linux; where it cannot be read, ec is set and callers get an empty
    // folder.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.parent_path().string();
}

std::vector<std::string> assetCandidates(const std::string& dir) {
    std::vector<std::string> out;
    if (!dir.empty()) {
        // Normalizing drops the "..": /opt/x/bin gives /opt/x/share/pebbletown/assets.
        out.push_back((fs::path(dir) / ".." / "share" / "pebbletown" / "assets").lexically_normal().string());
        out.push_back((fs::path(dir) / "assets").string());
    }
    const std::string built = PEBBLE_DEFAULT_ASSETS;
    if (!built.empty()) out.push_back(built);
    // Added unconditionally, so the list is never empty and defaultAssets can take back().
    out.push_back("assets");
    return out;
}

std::string defaultAssets() {
    const auto candidates = assetCandidates(programDir());
    std::error_code ec;
    for (const auto& c : candidates)
        if (fs::is_directory(c, ec)) return c;
    return candidates.back();
}

namespace {

// The first of the candidates that is a regular file, or empty.
std::string firstFile(std::initializer_list<fs::path> candidates) {
    std::error_code ec;
    for (const fs::path& p : candidates)
        if (fs::is_regular_file(p, ec)) return p.lexically_normal().string();
    return {};
}

}  // namespace

std::string packIndexPath() {
    const std::string dir = programDir();
    if (dir.empty()) return {};
    return firstFile({fs::path(dir) / ".." / "share" / "pebbletown" / "pack-index.txt", fs::path(dir) / "pack-index.txt"});
}

std::string firstScreensPath(const std::string& assets) {
    const std::string dir = programDir();
    if (!dir.empty()) {
        const std::string found = firstFile({fs::path(dir) / ".." / "share" / "pebbletown" / shell::kFirstScreensFile,
                                             fs::path(dir) / shell::kFirstScreensFile});
        if (!found.empty()) return found;
    }
    // An empty assets would otherwise make this a bare relative name, looked up in the working
    // directory.
    return assets.empty() ? std::string() : firstFile({fs::path(assets) / shell::kFirstScreensFile});
}

std::string installedPlayDir() {
    const std::string dir = programDir();
    if (dir.empty()) return {};
    const fs::path play = fs::path(dir) / ".." / "share" / "pebbletown" / "play";
    // start.txt marks a real installation; a play folder without it counts as not installed.
    return firstFile({play / "start.txt"}).empty() ? std::string() : play.lexically_normal().string();
}

std::string pagesDir() {
    const std::string dir = programDir();
    if (dir.empty()) return {};
    const fs::path installed = fs::path(dir) / ".." / "share" / "pebbletown" / "pages";
    // privacy.html stands for the whole folder: its parent is returned, and other pages are not
    // checked.
    const std::string found = firstFile({installed / "privacy.html", fs::path(dir) / "pages" / "privacy.html"});
    return found.empty() ? std::string() : fs::path(found).parent_path().string();
}

std::string iconPath() {
    const std::string dir = programDir();
    if (dir.empty()) return {};
    const fs::path icon = fs::path("hicolor") / "64x64" / "apps" / "pebbletown.png";
    return firstFile({fs::path(dir) / ".." / "share" / "icons" / icon, fs::path(dir) / "icons" / icon});
}

}  // namespace harness
