#include "engine/audio/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/Bytes.h"
#include "engine/core/Log.h"
#include "engine/storage/Files.h"

namespace engine {

struct Audio::Chunk {
    Mix_Chunk* chunk = nullptr;
    unsigned usedAt = 0;  // the scene switches there had been when it was last played or preloaded
    Chunk(Mix_Chunk* c, unsigned at) : chunk(c), usedAt(at) {}
    ~Chunk() {
        if (chunk) Mix_FreeChunk(chunk);
    }
    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;
};

namespace {
constexpr int kChannels = 32;
// Far above any sound of the game; a sound is decoded whole into memory, music is streamed.
constexpr long long kMaxSoundBytes = 16ll << 20, kMaxMusicBytes = 64ll << 20;
Mix_Music* asMusic(void* m) { return static_cast<Mix_Music*>(m); }
// Adding 0.5 rounds to the nearest step: with a mixer maximum of 128, 0.7 gives 89.6 and so 90,
// not 89.
int mixVolume(float v) { return int(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f); }

// What is wrong with a WAV or AIFF file's format for the mixer, or nothing. Its readers take the channel
// count and sample size on trust and its converters divide by them (a WAV of 63232 channels stopped
// the program with a division by zero), so a file no sound card could play is refused before they see
// it. Other kinds, and a file whose format chunk is not near the start, are left to the decoder.
std::string badSoundFormat(int fd) {
    unsigned char head[4096];
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    const std::size_t n = got > 0 ? std::size_t(got) : 0;
    const auto is = [&](std::size_t at, const char* tag) { return at + 4 <= n && std::memcmp(head + at, tag, 4) == 0; };
    const auto le16 = [&](std::size_t at) { return bytes::le16(head + at); };
    const auto le32 = [&](std::size_t at) { return bytes::le32(head + at); };
    const auto be16 = [&](std::size_t at) { return bytes::be16(head + at); };
    const auto be32 = [&](std::size_t at) { return bytes::be32(head + at); };
    const bool wav = is(0, "RIFF") && is(8, "WAVE");
    const bool aiff = is(0, "FORM") && (is(8, "AIFF") || is(8, "AIFC"));
    if (!wav && !aiff) return {};
    for (std::size_t at = 12; at + 8 <= n;) {
        const std::uint64_t length = wav ? le32(at + 4) : be32(at + 4);
        if (wav && is(at, "fmt ") && at + 24 <= n) {
            const unsigned format = le16(at + 8), channels = le16(at + 10), bits = le16(at + 22);
            const std::uint32_t rate = le32(at + 12);
            if (channels < 1 || channels > 8) return std::to_string(channels) + " channels";
            if (rate < 1 || rate > 768000) return "a rate of " + std::to_string(rate) + " Hz";
            // Formats read sample by sample (integer, float, A-law, mu-law, extensible) need whole bytes.
            const bool bySample = format == 1 || format == 3 || format == 6 || format == 7 || format == 0xFFFE;
            if (bySample && (bits < 8 || bits > 64 || bits % 8 != 0)) return std::to_string(bits) + "-bit samples";
            return {};
        }
        if (aiff && is(at, "COMM") && at + 16 <= n) {
            const unsigned channels = be16(at + 8), bits = be16(at + 14);
            if (channels < 1 || channels > 8) return std::to_string(channels) + " channels";
            if (bits < 1 || bits > 64) return std::to_string(bits) + "-bit samples";
            return {};
        }
        at += 8 + std::size_t(length) + std::size_t(length & 1);
    }
    return {};
}

// A stream for the mixer over a regular file of at most maxBytes, or null with a log line: a FIFO would
// block the mixer's open for ever and a device would never end.
SDL_RWops* openSoundFile(const std::string& absolutePath, long long maxBytes) {
    long long size = 0;
    std::string why;
    const int fd = Files::openRegularFile(absolutePath, &size, &why);
    if (fd >= 0 && size > maxBytes) why = "larger than " + std::to_string(maxBytes) + " bytes";
    if (fd >= 0 && why.empty()) {
        if (const std::string bad = badSoundFormat(fd); !bad.empty()) why = "a sound of " + bad;
    }
    std::FILE* f = fd >= 0 && why.empty() ? ::fdopen(fd, "rb") : nullptr;
    SDL_RWops* rw = f ? SDL_RWFromFP(f, SDL_TRUE) : nullptr;
    if (!rw) {
        if (f) std::fclose(f);
        else if (fd >= 0) ::close(fd);
        logWarn("cannot read '%s': %s", absolutePath.c_str(), why.empty() ? SDL_GetError() : why.c_str());
    }
    return rw;
}

// An effect is decoded whole into memory, so what it costs follows from how long it plays, not from
// its file (16 MiB of a low bit rate hold hours): it is asked of the decoder before decoding.
constexpr double kMaxEffectSeconds = 10;
constexpr std::size_t kMaxEffectPcmBytes = std::size_t(16) << 20;

// How long a sound file plays, from the decoder's open (headers and frame index, no samples);
// negative when the decoder cannot tell.
double playingSeconds(const std::string& absolutePath) {
    SDL_RWops* rw = openSoundFile(absolutePath, kMaxSoundBytes);
    Mix_Music* m = rw ? Mix_LoadMUS_RW(rw, 1) : nullptr;
    if (!m) return -1;
    const double seconds = Mix_MusicDuration(m);
    Mix_FreeMusic(m);
    return seconds;
}

// The effect decoded, or null (with a log line) when it plays too long or decodes to too much.
Mix_Chunk* loadEffect(const std::string& absolutePath) {
    if (const double seconds = playingSeconds(absolutePath); seconds > kMaxEffectSeconds) {
        logWarn("sound '%s' plays %.1f s, longer than the %.0f s an effect may; not loaded", absolutePath.c_str(),
                seconds, kMaxEffectSeconds);
        return nullptr;
    }
    SDL_RWops* rw = openSoundFile(absolutePath, kMaxSoundBytes);
    Mix_Chunk* c = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (c && c->alen > kMaxEffectPcmBytes) {  // a decoder that could not tell its length
        logWarn("sound '%s' decodes to %u bytes, more than the %zu an effect may; not loaded", absolutePath.c_str(),
                unsigned(c->alen), kMaxEffectPcmBytes);
        Mix_FreeChunk(c);
        return nullptr;
    }
    // A converted effect sits in the converter's working buffer, several times the converted samples'
    // size (a 40 KB file held 3.5 MB): keep only the samples.
    if (c && c->allocated && c->alen > 0) {
        if (void* fitted = SDL_realloc(c->abuf, c->alen)) c->abuf = static_cast<Uint8*>(fitted);
    }
    return c;
}
}  // namespace

Audio::Audio(Files& files) : files_(files) {}

std::optional<std::string> Audio::soundFile(const std::string& path) const {
    auto abs = files_.resolve(path);
    // A pack may carry an effect compressed, as NAME.mp3 beside (or instead of) NAME: the browser's
    // pack does, to download a sixth of the bytes. The mixer tells the format from the content.
    if (abs && !Files::exists(*abs)) {
        if (auto compressed = files_.resolve(path + ".mp3"); compressed && Files::exists(*compressed)) return compressed;
    }
    return abs;
}

Audio::~Audio() { close(); }

bool Audio::open(int bufferFrames) {
    if (open_) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logWarn("Audio: no audio device (%s); sound stays silent", SDL_GetError());
        return false;
    }
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
#ifdef __EMSCRIPTEN__
    // The browser mixes through a script processor, which takes 256 to 16384 frames (a power of two).
    bufferFrames = std::clamp(bufferFrames, 256, 16384);
#endif
    // No format change allowed: effects are decoded to the mixer's format, which then stays the pack's.
    if (Mix_OpenAudioDevice(kMixRate, AUDIO_S16SYS, kMixChannels, bufferFrames, nullptr, 0) != 0) {
        logWarn("Audio: cannot open the mixer (%s); sound stays silent", Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(kChannels);
    open_ = true;
    applyVolumes();
    return true;
}

// Channels are either full or silent, while music also follows musicVolume_. Since the wanted
// volume is stored apart from the mute, unmuting brings it back.
void Audio::applyVolumes() {
    if (!open_) return;
    Mix_Volume(-1, muted_ ? 0 : MIX_MAX_VOLUME);
    Mix_VolumeMusic(muted_ ? 0 : mixVolume(musicVolume_));
}

void Audio::setMuted(bool on) {
    muted_ = on;
    applyVolumes();
}

void Audio::close() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    freeMusic();
    chunks_.clear();  // the mixer must still be open while chunks are freed
    // The records outlive their channels: loops still count as playing until they are stopped,
    // one-shot effects count as over.
    for (auto& [id, p] : playing_) p.channel = -1;
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open_ = false;
}

// --- music -------------------------------------------------------------------------------------------

void Audio::freeMusic() {
    if (!music_) return;
    Mix_HaltMusic();
    Mix_FreeMusic(asMusic(music_));
    music_ = nullptr;
}

void Audio::playMusic(const std::string& path, bool loop) {
    emit({"music", "play", path, loop, 0, musicVolume_});
    musicPath_ = path;
    musicLoops_ = loop;
    // Recorded before the open_ check and before loading, so in silent mode or after a failed load
    // the music still counts as playing.
    musicState_ = MusicState::Playing;
    if (!open_) return;
    // The old track goes first, so it is over even when the new one cannot be loaded.
    freeMusic();
    const auto abs = files_.resolve(path);
    // The 1 hands the stream to the mixer, which then closes it.
    if (SDL_RWops* rw = abs ? openSoundFile(*abs, kMaxMusicBytes) : nullptr) music_ = Mix_LoadMUS_RW(rw, 1);
    if (!music_) {
        logWarn("cannot load music '%s'", path.c_str());
        return;
    }
    applyVolumes();
    if (Mix_PlayMusic(asMusic(music_), loop ? -1 : 1) != 0) {
        logWarn("cannot play music '%s': %s", path.c_str(), Mix_GetError());
    }
}

void Audio::stopMusic() {
    emit({"music", "stop", musicPath_, musicLoops_, 0, musicVolume_});
    musicState_ = MusicState::Stopped;
    if (open_) freeMusic();
}

void Audio::pauseMusic() {
    emit({"music", "pause", musicPath_, musicLoops_, 0, musicVolume_});
    // Only playing music can become paused; pausing stopped music leaves it stopped, so a later
    // resume does not turn it into playing.
    if (musicState_ == MusicState::Playing) musicState_ = MusicState::Paused;
    if (open_) Mix_PauseMusic();
}

void Audio::resumeMusic() {
    emit({"music", "resume", musicPath_, musicLoops_, 0, musicVolume_});
    if (musicState_ == MusicState::Paused) musicState_ = MusicState::Playing;
    if (open_) Mix_ResumeMusic();
}

void Audio::setMusicVolume(float v) {
    // Clamped before the event is sent, so the sink sees the volume really used.
    musicVolume_ = std::clamp(v, 0.0f, 1.0f);
    emit({"music", "volume", musicPath_, musicLoops_, 0, musicVolume_});
    applyVolumes();
}

bool Audio::isMusicPlaying() const {
    if (musicState_ != MusicState::Playing) return false;
    // A tune played once ends by itself; in silent mode there is no clock to end it.
    if (open_ && music_ && !musicLoops_) return Mix_PlayingMusic() != 0;
    return true;
}

// --- effects -----------------------------------------------------------------------------------------

Audio::Chunk* Audio::chunkFor(const std::string& path) {
    if (auto it = chunks_.find(path); it != chunks_.end()) {
        it->second->usedAt = switches_;
        return it->second->chunk ? it->second.get() : nullptr;
    }
    Mix_Chunk* c = nullptr;
    if (auto abs = soundFile(path)) {
        c = loadEffect(*abs);
    }
    if (!c) logWarn("cannot load sound '%s'", path.c_str());
    // A failure is remembered too, so a missing file is reported once.
    auto& slot = chunks_[path] = std::make_unique<Chunk>(c, switches_);
    return slot->chunk ? slot.get() : nullptr;
}

void Audio::forgetFinishedEffects() {
    for (auto it = playing_.begin(); it != playing_.end();) {
        // Without a channel there is nothing to ask the mixer: a loop stays until it is stopped, a
        // one-shot is dropped.
        const bool finished = it->second.channel >= 0 ? Mix_Playing(it->second.channel) == 0 : !it->second.loop;
        it = finished ? playing_.erase(it) : std::next(it);
    }
}

unsigned Audio::playEffect(const std::string& path, bool loop) {
    const unsigned id = nextId_++;
    // After the counter overflows, 0 is skipped because it is never a valid id.
    if (nextId_ == 0) nextId_ = 1;
    emit({"sound", "play", path, loop, id, 0});
    int channel = -1;
    if (open_) {
        forgetFinishedEffects();
        if (Chunk* c = chunkFor(path)) channel = Mix_PlayChannel(-1, c->chunk, loop ? -1 : 0);
        if (channel >= 0) {
            // The mixer reuses channels: an older effect on this channel is over.
            std::erase_if(playing_, [channel](const auto& kv) { return kv.second.channel == channel; });
        }
    }
    // A one-shot that got no channel is not stored; its id is still returned, and
    // isEffectPlaying() answers false for it.
    if (channel >= 0 || loop) playing_[id] = Playing{channel, loop, owner_, path};
    return id;
}

void Audio::stopEffect(unsigned id) {
    const auto it = playing_.find(id);
    if (it == playing_.end()) {
        // An unknown or finished id still reaches the sink, with an empty path.
        emit({"sound", "stop", "", false, id, 0});
        return;
    }
    emit({"sound", "stop", it->second.path, it->second.loop, id, 0});
    if (open_ && it->second.channel >= 0) Mix_HaltChannel(it->second.channel);
    playing_.erase(it);
}

void Audio::stopAllEffects() {
    emit({"sound", "stopAll", "", false, 0, 0});
    if (open_) Mix_HaltChannel(-1);
    playing_.clear();
}

void Audio::pauseAllEffects() {
    emit({"sound", "pauseAll", "", false, 0, 0});
    if (open_) Mix_Pause(-1);
}

void Audio::resumeAllEffects() {
    emit({"sound", "resumeAll", "", false, 0, 0});
    if (open_) Mix_Resume(-1);
}

void Audio::preloadEffect(const std::string& path) {
    // In silent mode nothing is loaded; otherwise the result, even a failure, stays in chunks_ for
    // playEffect().
    if (open_) chunkFor(path);
}

bool Audio::isEffectPlaying(unsigned id) const {
    const auto it = playing_.find(id);
    if (it == playing_.end()) return false;
    return it->second.channel >= 0 ? Mix_Playing(it->second.channel) != 0 : it->second.loop;
}

void Audio::sceneSwitched() {
    ++switches_;
    if (!open_) return;
    forgetFinishedEffects();
    std::erase_if(chunks_, [this](const auto& entry) {
        const Chunk& c = *entry.second;
        // A failure stays remembered (logged once); the scene before the old one is the last that may
        // still use it (its successor's init ran before this switch).
        if (!c.chunk || c.usedAt + 1 >= switches_) return false;
        for (const auto& [id, p] : playing_)
            if (p.path == entry.first && p.channel >= 0) return false;  // still playing
        return true;
    });
}

std::size_t Audio::effectsHeld() const {
    return std::size_t(std::count_if(chunks_.begin(), chunks_.end(), [](const auto& e) { return e.second->chunk != nullptr; }));
}

std::size_t Audio::effectBytes() const {
    std::size_t bytes = 0;
    for (const auto& [path, c] : chunks_)
        if (c->chunk) bytes += c->chunk->alen;
    return bytes;
}

void Audio::stopLoopsOf(const void* owner) {
    // The ids are collected first because stopEffect() erases from playing_, which would
    // invalidate the iterator of a loop over it. One-shots of this owner play to their end.
    std::vector<unsigned> ids;
    for (const auto& [id, p] : playing_) {
        if (p.loop && p.owner == owner) ids.push_back(id);
    }
    for (unsigned id : ids) stopEffect(id);
}

}  // namespace engine
