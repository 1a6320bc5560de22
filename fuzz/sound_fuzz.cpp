// Sound effects: any bytes, loaded the way the game loads an effect (a regular file of at most
// 16 MiB, asked of the decoder how long it plays before it is decoded whole), give a played effect or
// a log line, never a crash, and never more than the decoded cap.
#include <SDL.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/storage/Files.h"

namespace {

struct Folder {
    Folder() {
        engine::setLogToStderr(false);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Held for the whole run, so that each input's mixer does not start the sound system afresh.
        SDL_InitSubSystem(SDL_INIT_AUDIO);
        char tmpl[] = "/tmp/fuzz-sound-XXXXXX";
        if (::mkdtemp(tmpl)) path = tmpl;
        files.setAssetRoot(path);
    }
    std::string path;
    engine::Files files;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Folder folder;
    if (folder.path.empty()) return 0;
    std::ofstream(folder.path + "/effect.wav", std::ios::binary).write(reinterpret_cast<const char*>(data), long(size));
    engine::Audio audio(folder.files);  // a fresh one: the mixer keeps an effect once loaded
    if (!audio.open()) return 0;
    audio.playEffect("effect.wav");
    audio.stopAllEffects();
    return 0;
}
