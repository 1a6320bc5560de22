#pragma once
// Where assets are read from and where the game may write (settings file, level photos).
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "engine/storage/DirLock.h"

namespace engine {

class Files {
public:
    void setAssetRoot(std::string dir);
    const std::string& assetRoot() const { return assetRoot_; }
    // The writable directory, created when missing, locked for this game, and then without the
    // temporary files of writes that a killed run left there; always ends with '/'. When the lock
    // cannot be taken, for whatever reason (another game holds it, something that is not a file is in
    // its place, it cannot be opened), this game is only a reader there: the temporaries (maybe another
    // game's writes in progress) stay, usedByAnotherGame() is true, readerNote() says why, and this
    // game's settings stay in memory and its photos go to a folder of its own (photoDir()).
    void setWritableDir(std::string dir);
    const std::string& writablePath() const { return writable_; }
    bool usedByAnotherGame() const { return reader_; }
    const std::string& readerNote() const { return readerNote_; }
    // Where this game writes its photos, ending with '/': the writable directory while it owns it,
    // otherwise a folder made for this run (removed at its end), so nothing shared is written unlocked.
    // Empty when there is none: the photos are not kept.
    const std::string& photoDir() const { return reader_ ? photoDir_ : writable_; }
    // Default writable directory of the desktop: $XDG_DATA_HOME/pebbletown, or ~/.local/share/pebbletown
    // when it is not set or not an absolute path.
    static std::string defaultWritableDir();

    // Absolute path of a picture/sound the game asks for: an asset-relative path (absolute paths and ".."
    // components are refused), or a path inside the writable directory. Empty when refused.
    std::optional<std::string> resolve(const std::string& path) const;
    // Reads a whole file the game names (as resolve), of at most maxBytes. Empty on failure, logged.
    std::optional<std::string> readText(const std::string& path, std::size_t maxBytes) const;

    static bool exists(const std::string& absolutePath);  // as a regular file
    static bool existsAsAnything(const std::string& absolutePath);
    // Removes a file; a removal inside the writable directory is reported to the event sink.
    static bool remove(const std::string& absolutePath);
    // Reads a whole regular file of at most maxBytes. A FIFO, a device, a directory or a larger file
    // is refused before anything is read (opened non-blocking, so a FIFO cannot hang the open), with
    // the reason in *why.
    static std::optional<std::string> readFile(const std::string& absolutePath, std::size_t maxBytes,
                                               std::string* why = nullptr);
    // Opens a regular file for reading (non-blocking open, type checked on the descriptor) and
    // returns its descriptor with its size, or -1 with the reason in *why. The caller closes it.
    static int openRegularFile(const std::string& absolutePath, long long* size, std::string* why);

    // Trace hook for files the game writes or removes in the writable directory: op "write" or
    // "remove", path relative to that directory. Run-wide, like the log sink, because writes come from
    // free functions (writeFileAtomic) and the static remove().
    using EventSink = std::function<void(const std::string& op, const std::string& relativePath)>;
    static void setEventSink(EventSink sink);
    // Reports op on an absolute path when it lies in the writable directory last set on any Files.
    static void reportChange(const std::string& op, const std::string& absolutePath);

    Files() = default;
    ~Files() { dropRunPhotoDir(); }
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;
    // A reader's own photo folder goes, with the photos in it (as when this Files goes).
    void dropRunPhotoDir();

private:
    void becomeReader(std::string note);
    std::string assetRoot_ = "assets/";
    std::string writable_ = "./";
    std::string photoDir_;  // this run's own photo folder, when it is a reader
    std::string readerNote_;
    DirLock lock_;
    bool reader_ = false;
};

}  // namespace engine
