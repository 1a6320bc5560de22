#pragma once
// One texture per path. Evicting a path lets a file that changed on disk be read again; sprites that
// already hold the old texture keep it.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/render/Texture.h"

struct SDL_Renderer;

namespace engine {

class Files;
class PhotoWriter;
class PictureReader;

class TextureStore {
public:
    // With a writer, a picture it is still writing is read once the write has finished; with a reader,
    // pictures can be read ahead.
    explicit TextureStore(Files& files, PhotoWriter* writer = nullptr, PictureReader* reader = nullptr)
        : files_(files), writer_(writer), reader_(reader) {}
    // The texture of a picture path (asset-relative, or inside the writable directory). A missing or
    // unreadable file logs one line naming the path and yields the shared placeholder.
    std::shared_ptr<Texture> get(const std::string& path);
    // The texture of a picture shown at a scale of its size: it keeps the picture's size, but its
    // pixels are an area-filtered copy of the size it is shown at. Cached apart from get(path) (which
    // still gives the whole picture); missing files as get().
    std::shared_ptr<Texture> get(const std::string& path, ShownScale scale);
    // True when the path is cached (placeholders included).
    bool contains(const std::string& path) const { return cache_.count(path) != 0; }
    // True when this very texture is cached under its source path.
    bool holds(const std::shared_ptr<Texture>& tex) const {
        const auto it = cache_.find(tex->source());
        return it != cache_.end() && it->second == tex;
    }
    // Caches a texture made elsewhere (a picture carried inside a description file) under a key.
    void adopt(const std::string& key, std::shared_ptr<Texture> tex) { cache_[key] = std::move(tex); }
    // Also forgets the path's textures made for a scale, and what was read ahead of it.
    void evict(const std::string& path);
    // Starts reading a picture (of the asset pack, or of the writable directory by its absolute path)
    // on the reader's thread, so a later get() finds it decoded. Does nothing without a reader, for a
    // path already cached or for a file that is not there (get() then logs it as usual).
    // What is asked for ahead is for the scene after the next switch: it stays over that switch even
    // if no scene shows it (cached already or not), and what is still waiting to be taken at the second
    // switch after it was last asked for is dropped unread.
    // `pixelBytes` is what the picture will hold once decoded, when the caller knows it (the build's
    // list of first screens does); else the file's header is read for it.
    void readAhead(const std::string& path, std::size_t pixelBytes = 0);
    // The same for get(path, scale): the worker also shrinks it and makes it ready for drawing.
    void readAhead(const std::string& path, ShownScale scale);
    // The pixels the worker is asked to read ahead of the textures made of them, at most (and at least
    // one picture): what it has read waits in the draw format until a frame's end takes it, and a
    // frame that waits for the worker (a photo's write queued behind the reads) would otherwise find
    // a whole level's pictures read and waiting at once. The rest is asked for as pictures are taken.
    // Pictures of no known size (shrunk ones) are asked for at once.
    // Less than one picture of the game's size (4.9 MB at 960 x 1280), which is then read alone.
    static constexpr std::size_t kAheadBytes = std::size_t(4) << 20;
    // Takes pictures read ahead whose pixels are ready, in the order asked for, and makes the renderer's
    // copies of them, so the frame that first shows them need not: up to about `bytes` of pixels, at
    // least one picture (each frame's end calls it: a window-sized picture costs milliseconds, a
    // level's small ones go several a frame). Returns how many it made. A picture the worker could not
    // read is left to get(), which logs it when a scene asks for it.
    int uploadReadAhead(SDL_Renderer* r, std::size_t bytes = 0);
    // How many pictures read ahead wait to be taken that way.
    std::size_t aheadWaiting() const { return ahead_.size(); }
    // While set, every path get(path) is asked for (cached or not) is appended to the list, in order;
    // pictures the store makes from what it read ahead are not. Null stops it.
    void recordAsked(std::vector<std::string>* into) { asked_ = into; }
    // Marks a picture many scenes share (the frame's buttons, the screen after every level): once read it
    // stays over scene switches while no scene shows it, and goes only after kKeptSwitches switches
    // without any scene holding it.
    void keepOverSwitches(const std::string& path) { kept_.try_emplace(path, 0); }
    static constexpr int kKeptSwitches = 8;
    void clear();
    // Lets go of every picture nobody but the store holds (a scene switch calls it once the old scene
    // is gone), kept ones only once they have gone unused long enough; a later get() reads the file
    // again. Returns how many were let go.
    int releaseUnused();
    // The same decision, but what it finds goes a part at a time, through releaseSome() at each frame's
    // end: freeing a whole level's pictures at once would cost the switch's frame milliseconds. What
    // still waits when the next switch comes goes first thing then.
    void releaseUnusedSoon();
    // Lets go of waiting pictures (still held by nobody) up to about `bytes` of pixels, at least one.
    // Returns how many were let go.
    int releaseSome(std::size_t bytes);
    // How many pictures wait to go.
    std::size_t leaving() const { return leaving_.size(); }
    // Drops every GPU copy (lost graphics context); they are made again on the next draw.
    void dropGpuCopies();
    std::shared_ptr<Texture> placeholder();
    // The decoded pictures the store may hold at once: several times the game's heaviest scene. A pack
    // whose pictures, each within its own limits, add up to more shows placeholders for the rest (with
    // a log line) instead of taking the device's memory.
    static constexpr std::size_t kMostHeldBytes = std::size_t(256) << 20;
    // The pixels of every picture held now, in bytes.
    std::size_t heldBytes() const;

private:
    struct Loaded {
        Image pixels;
        std::string file;  // where to read them again
    };
    // The decoded picture of a path; nullopt when it cannot be read (the caller logs).
    std::optional<Loaded> load(const std::string& path);
    // Caches the texture under the key; no texture: the path's log line and the placeholder.
    std::shared_ptr<Texture> keep(const std::string& key, const std::string& path, std::shared_ptr<Texture> tex);
    // The keys releaseUnused() lets go of, kept pictures' counts moved on.
    std::vector<std::string> unusedKeys();
    // At a switch: what was read ahead and still waits at the second switch since it was asked for.
    void dropStaleAhead();

    Files& files_;
    PhotoWriter* writer_;
    PictureReader* reader_;
    std::unordered_map<std::string, std::shared_ptr<Texture>> cache_;
    // Unused pictures found at the last switch that have not gone yet.
    std::vector<std::string> leaving_;
    // Pictures read ahead, oldest first, not yet taken by uploadReadAhead().
    struct Ahead {
        std::string path, file;  // as asked for, and the file the worker reads
        ShownScale scale;
        int switches = 0;  // scene switches since it was last asked for
        std::size_t bytes = 0;  // its pixels, as far as known
        bool reading = false;  // asked of the reader (within kAheadBytes)
    };
    std::vector<Ahead> ahead_;
    std::size_t readingBytes_ = 0;  // of the pictures in ahead_ asked of the reader
    // Cached keys asked for ahead since the last switch: that switch does not let them go.
    std::unordered_set<std::string> heldAhead_;
    std::vector<std::string>* asked_ = nullptr;
    void waitAhead(Ahead ahead);
    // Asks the reader for the pictures waiting in ahead_, in order, while they fit in kAheadBytes.
    void readWithinBudget();
    // Takes a picture out of ahead_.
    void dropAhead(std::vector<Ahead>::iterator it);
    // Kept paths and the scene switches since a scene last held each.
    std::unordered_map<std::string, int> kept_;
    std::shared_ptr<Texture> placeholder_;
};

}  // namespace engine
