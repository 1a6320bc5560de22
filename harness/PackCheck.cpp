/*
 * Reads the index of expected files, compares a folder with it and words the result. checkPack
 * sorts each indexed path into missing, unreadable or resized, or into none of them when it is
 * fine, then in a deep check walks the folder for files the index lacks. Problems with the pack
 * are gathered in the report and do not stop the check, while a malformed index is refused as a
 * whole by readPackIndex.
 */
#include "harness/PackCheck.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/render/Texture.h"

namespace harness {
namespace fs = std::filesystem;
namespace {

// Files a pack may hold besides the game's: what the generator writes about the pack itself.
bool isPackBookkeeping(const std::string& rel) {
    // Matches names starting with a dot, at the top (".git") or in any folder below
    // ("a/.cache/b").
    return rel == "manifest-paths.txt" || rel == "CREDITS.txt" || rel.rfind(".", 0) == 0 ||
           rel.find("/.") != std::string::npos;
}

// Opening alone does not prove that reading works, so one byte is read. An empty file therefore
// counts as unreadable.
bool readable(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    char c;
    return in && in.read(&c, 1);
}

// Multiplies instead of dividing to avoid rounding: for a want of 100, 201 and 49 are reported,
// 200 and 50 are not. A want of 0 matches nothing.
bool moreThanTwice(int have, int want) { return want > 0 && (have > 2 * want || 2 * have < want); }

}  // namespace

std::optional<std::vector<PackEntry>> readPackIndex(const std::string& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read the pack index " + file;
        return std::nullopt;
    }
    std::vector<PackEntry> out;
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (line.empty()) continue;
        // Without a first tab, npos itself is passed on and the second search fails too; npos + 1
        // would wrap to 0 and search from the start.
        const auto tab1 = line.find('\t'), tab2 = line.find('\t', tab1 == std::string::npos ? tab1 : tab1 + 1);
        PackEntry e;
        char* end = nullptr;
        if (tab1 == std::string::npos || tab2 == std::string::npos || tab1 == 0) {
            error = file + ": line " + std::to_string(n) + " is not 'path<TAB>width<TAB>height'";
            return std::nullopt;
        }
        e.path = line.substr(0, tab1);
        const std::string w = line.substr(tab1 + 1, tab2 - tab1 - 1), h = line.substr(tab2 + 1);
        const long wv = std::strtol(w.c_str(), &end, 10);
        // Must be worked out before the next strtol, which reuses end.
        const bool wOk = !w.empty() && *end == '\0';
        const long hv = std::strtol(h.c_str(), &end, 10);
        // The height is the whole rest of the line, so a fourth column is refused. Overflowing
        // numbers are clamped by strtol and fail the 65535 limit.
        if (!wOk || h.empty() || *end != '\0' || wv < 0 || hv < 0 || wv > 65535 || hv > 65535) {
            error = file + ": line " + std::to_string(n) + " has no size";
            return std::nullopt;
        }
        e.width = int(wv);
        e.height = int(hv);
        out.push_back(std::move(e));
    }
    return out;
}

PackReport checkPack(const std::string& dir, const std::vector<PackEntry>& index, bool deep) {
    PackReport r;
    r.dir = dir;
    r.expected = index.size();
    std::set<std::string> known;
    std::error_code ec;
    for (const auto& e : index) {
        known.insert(e.path);
        const fs::path p = fs::path(dir) / e.path;
        // The error_code overload reports a failed lookup as "not a file" instead of throwing.
        if (!fs::is_regular_file(p, ec)) {
            r.missing.push_back(e.path);
            continue;
        }
        if (!deep) continue;
        // A width of 0 marks a file that is not a picture; it only has to yield a byte.
        if (e.width > 0) {
            const auto img = engine::loadImageFile(p.string());
            if (!img) r.unreadable.push_back(e.path);
            else if (moreThanTwice(img->width, e.width) || moreThanTwice(img->height, e.height))
                r.resized.push_back({e.path, img->width, img->height, e.width, e.height});
        } else if (!readable(p)) {
            r.unreadable.push_back(e.path);
        }
    }
    if (deep && fs::is_directory(dir, ec)) {
        for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            // Generic form uses forward slashes on every platform, to match the paths of the
            // index.
            const std::string rel = fs::relative(it->path(), dir, ec).generic_string();
            if (!known.count(rel) && !isPackBookkeeping(rel)) r.extra.push_back(rel);
        }
        // Directory order is unspecified; sorting makes reports comparable between runs.
        std::sort(r.extra.begin(), r.extra.end());
    }
    return r;
}

std::string PackReport::text() const {
    std::ostringstream s;
    auto list = [&s](const char* title, const std::vector<std::string>& paths) {
        if (paths.empty()) return;
        s << title << " (" << paths.size() << "):\n";
        for (const auto& p : paths) s << "  " << p << "\n";
    };
    s << "pack: " << dir << "\n";
    list("missing", missing);
    list("unreadable", unreadable);
    if (!resized.empty()) {
        s << "size differs from the game's picture by more than 2x (" << resized.size() << "):\n";
        for (const auto& z : resized)
            s << "  " << z.path << ": " << z.width << " x " << z.height << ", the game's is " << z.wantWidth << " x "
              << z.wantHeight << "\n";
    }
    list("extra (the game never asks for these)", extra);
    // A missing file is never also listed as unreadable, so the two can be subtracted: 100 paths
    // with 3 missing and 2 unreadable leave 95. Resized pictures still count as present.
    s << expected << " paths: " << (expected - missing.size() - unreadable.size()) << " present and readable, "
      << missing.size() << " missing, " << unreadable.size() << " unreadable, " << resized.size()
      << " of another size; " << extra.size() << " extra files\n";
    return s.str();
}

}  // namespace harness
