#pragma once
// Background music and sound effects on SDL_mixer. Effects get ids; looping effects belong to the scene
// that was running when they started and stop when that scene is replaced. A missing sound logs and
// plays silence.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace engine {

class Files;

struct AudioEvent {  // for the trace
    std::string kind;  // "sound" or "music"
    std::string op;    // play/stop/stopAll/pauseAll/resumeAll or play/stop/pause/resume/volume
    std::string path;
    bool loop = false;
    unsigned id = 0;
    float value = 0;
};

class Audio {
public:
    explicit Audio(Files& files);
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Opens the mixer with a buffer of that many sample frames; false (with a log line) when no audio
    // device works: everything then stays silent.
    bool open(int bufferFrames = kSpeakerBufferFrames);
    // The mixer mixes at the pack's own sound format (every sound the asset generator writes, effects
    // and music, is 16-bit mono at this rate), so a decoded effect is held as its file's samples, a
    // quarter of what 44.1 kHz stereo would take; SDL turns the one mixed stream into what the sound
    // card takes. An effect of another format is converted once, when it is decoded.
    static constexpr int kMixRate = 22050;
    static constexpr int kMixChannels = 1;
    // A sound card's buffer (23 ms): short enough for an effect to start with the touch, long enough
    // not to starve when a frame is late.
    static constexpr int kSpeakerBufferFrames = 512;
    // Without a sound card (headless) SDL's dummy device only sleeps a buffer's time between mixes, and
    // closing it waits for that sleep: a short buffer lets the program end at once.
    static constexpr int kNoSpeakerBufferFrames = 64;
    void close();

    void playMusic(const std::string& path, bool loop);
    void stopMusic();
    void pauseMusic();
    void resumeMusic();
    void setMusicVolume(float v);  // 0..1
    float musicVolume() const { return musicVolume_; }
    bool isMusicPlaying() const;

    // Returns the effect's id (never 0, also when the file is missing).
    unsigned playEffect(const std::string& path, bool loop = false);
    void stopEffect(unsigned id);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    void preloadEffect(const std::string& path);
    bool isEffectPlaying(unsigned id) const;

    // Looping effects started from now on belong to `owner` (the running scene).
    void setOwner(const void* owner) { owner_ = owner; }
    // Stops the looping effects that `owner` started (scene replaced).
    void stopLoopsOf(const void* owner);
    // A scene switch: effects decoded for scenes before the last one and not used since (played or
    // preloaded) are freed once they have stopped playing, so the decoded sound of a level goes with
    // it; one that many scenes use stays while they use it, and a later use decodes it again.
    void sceneSwitched();
    // How many effects are held decoded, and their samples' bytes.
    std::size_t effectsHeld() const;
    std::size_t effectBytes() const;

    void setEventSink(std::function<void(const AudioEvent&)> sink) { sink_ = std::move(sink); }

    // The player's mute: music and effects go silent and everything else goes on as the game asks (the
    // game's own volumes come back when unmuted). Not a game event, so nothing reaches the event sink.
    void setMuted(bool on);
    bool isMuted() const { return muted_; }

private:
    struct Chunk;
    // channel -1: silent mode, or no free channel; a loop is still tracked so that it can be stopped.
    struct Playing { int channel; bool loop; const void* owner; std::string path; };
    Chunk* chunkFor(const std::string& path);
    // Where an effect's file is: the path itself, or its compressed NAME.mp3 when only that is there.
    std::optional<std::string> soundFile(const std::string& path) const;
    void freeMusic();
    void forgetFinishedEffects();
    void emit(AudioEvent e) { if (sink_) sink_(e); }

    Files& files_;
    void applyVolumes();
    bool open_ = false, muted_ = false;
    // What the game asked for, kept also in silent mode so queries and traces do not depend on the
    // sound device.
    enum class MusicState { Stopped, Playing, Paused } musicState_ = MusicState::Stopped;
    bool musicLoops_ = false;
    float musicVolume_ = 1;
    void* music_ = nullptr;  // Mix_Music*
    std::string musicPath_;
    unsigned nextId_ = 1;
    const void* owner_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<Chunk>> chunks_;
    unsigned switches_ = 0;  // scene switches so far: when each chunk was last used
    std::map<unsigned, Playing> playing_;
    std::function<void(const AudioEvent&)> sink_;
};

}  // namespace engine
