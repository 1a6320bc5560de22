#pragma once
// Compares a picture pack with the game's pack index: which of the game's files are missing or cannot
// be read, which pictures differ in size from the generated pack's by more than a factor of two (the
// layout places pictures by their size), and which files the game never asks for.
#include <optional>
#include <string>
#include <vector>

namespace harness {

struct PackEntry {
    std::string path;
    int width = 0, height = 0;  // the generated picture's size; 0 x 0 for files that are not pictures
};

// The index file: "path<TAB>width<TAB>height" a line. Empty with a message when it cannot be read or a
// line is malformed.
std::optional<std::vector<PackEntry>> readPackIndex(const std::string& file, std::string& error);

struct PackReport {
    struct Resized {
        std::string path;
        int width, height, wantWidth, wantHeight;
    };
    std::string dir;
    std::size_t expected = 0;
    std::vector<std::string> missing, unreadable, extra;
    std::vector<Resized> resized;
    // What the game needs is all there and readable (sizes and extra files are only reported).
    bool ok() const { return missing.empty() && unreadable.empty(); }
    // The report as people read it, one finding a line.
    std::string text() const;
};

// deep: every file is read (pictures decoded as the game decodes them); otherwise only whether each
// path is a file (the quick check at start).
PackReport checkPack(const std::string& dir, const std::vector<PackEntry>& index, bool deep);

}  // namespace harness
