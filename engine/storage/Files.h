#pragma once
// Where assets are read from and where the game may write (settings file, level photos).
#include <functional>
#include <optional>
#include <string>

namespace engine {

class Files {
public:
    void setAssetRoot(std::string dir);
    const std::string& assetRoot() const { return assetRoot_; }
    // The writable directory, created when missing, without the temporary files of writes that a
    // killed run left there; always ends with '/'.
    void setWritableDir(std::string dir);
    const std::string& writablePath() const { return writable_; }
    // Default writable directory of the desktop: $XDG_DATA_HOME/pebbletown or ~/.local/share/pebbletown.
    static std::string defaultWritableDir();

    // Absolute path of a picture/sound the game asks for: an asset-relative path (absolute paths and ".."
    // components are refused), or a path inside the writable directory. Empty when refused.
    std::optional<std::string> resolve(const std::string& path) const;
    // Reads a whole file the game names (as resolve). Empty on failure.
    std::optional<std::string> readText(const std::string& path) const;

    static bool exists(const std::string& absolutePath);
    // Removes a file; a removal inside the writable directory is reported to the event sink.
    static bool remove(const std::string& absolutePath);
    static std::optional<std::string> readFile(const std::string& absolutePath);

    // Trace hook for files the game writes or removes in the writable directory: op "write" or
    // "remove", path relative to that directory. Run-wide, like the log sink, because writes come from
    // free functions (writeFileAtomic) and the static remove().
    using EventSink = std::function<void(const std::string& op, const std::string& relativePath)>;
    static void setEventSink(EventSink sink);
    // Reports op on an absolute path when it lies in the writable directory last set on any Files.
    static void reportChange(const std::string& op, const std::string& absolutePath);

private:
    std::string assetRoot_ = "assets/";
    std::string writable_ = "./";
};

}  // namespace engine
