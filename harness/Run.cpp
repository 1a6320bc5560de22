#include "harness/Run.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/StoredKeys.h"
#include "shell/Entry.h"
#include "shell/SceneTable.h"
#include "engine/core/Log.h"
#include "engine/jni/JavaBridge.h"
#include "engine/render/Texture.h"
#include "engine/storage/Files.h"
#include "harness/DemoScene.h"
#include "harness/FirstScreensList.h"
#include "harness/Monkey.h"
#include "harness/PackCheck.h"
#include "harness/Paths.h"
#include "harness/Session.h"
#include "harness/WindowSettings.h"

namespace harness {
namespace {

// Stores the --set-setting values as an earlier run would have left them.
bool presetSettings(engine::Engine& eng, const harness::Options& o) {
    if (o.settings.empty()) return true;
    for (const auto& [key, value] : o.settings) {
        if (value == "true" || value == "false") eng.settings.setBool(key, value == "true");
        else eng.settings.setInt(key, std::stoi(value));
    }
    return eng.settings.flush();
}

// A pack that lacks more than a handful of the game's files is most likely the wrong folder: say so
// with the report instead of playing on placeholders. Empty when the pack will do (or there is no index
// to check it against: a build without one plays as before).
std::string packLacksTooMuch(const std::string& assets) {
    constexpr std::size_t kHandful = 5;
    const std::string indexFile = packIndexPath();
    if (indexFile.empty()) return {};
    std::string error;
    const auto index = readPackIndex(indexFile, error);
    if (!index) {
        engine::log("%s; the pack is not checked", error.c_str());
        return {};
    }
    const PackReport report = checkPack(assets, *index, false);
    if (report.missing.size() <= kHandful) return {};
    std::fputs(report.text().c_str(), stderr);
    return "the pack in " + assets + " lacks " + std::to_string(report.missing.size()) + " of the game's " +
           std::to_string(report.expected) + " files (listed above); --assets DIR names another pack, " +
           "--allow-missing-assets plays with placeholders";
}

// A measurement for the benchmarks, not game data: a plain file, not in the trace.
// One drawn frame a line: its time in ms, then the scene it was the first frame of, if any, then its
// detail as key=value words (start= seconds on the steady clock, tick= and draw= ms).
bool writeFrameTimes(const std::string& path, const std::vector<harness::Session::FrameTime>& frames) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    bool ok = true;
    for (const auto& t : frames) {
        const std::string scene = t.enteredScene.empty() ? std::string() : " " + t.enteredScene;
        ok = std::fprintf(f, "%.3f%s start=%.6f tick=%.3f draw=%.3f\n", double(t.ms), scene.c_str(), t.startSeconds,
                          double(t.tickMs), double(t.drawMs)) > 0 && ok;
    }
    return std::fclose(f) == 0 && ok;
}

// Writes the list whole or not at all: a temporary file beside it, renamed over it.
bool writeList(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!(out << text) || !out.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    return !ec;
}

}  // namespace

// Sends what the engine reports to the trace while it is attached.
class TraceSinks {
public:
    // Log lines go to the trace from the start, so a corrupt settings file read at start-up shows.
    TraceSinks(engine::Engine& eng, harness::Trace& trace) : eng_(eng), trace_(trace) {
        engine::setLogSink([&trace, &eng](const std::string& line) {
            trace.write(eng.time, "log", harness::JsonObject().str("text", line));
        });
    }
    // The engine's other events, once the settings given on the command line are stored.
    void attachEngineEvents(Run::PageViewer viewer) {
        engine::Engine& eng = eng_;
        harness::Trace& trace = trace_;
        auto t = [&eng] { return eng.time; };
        // A page the player opens (a link behind the parental gate) is a `page` line, and is shown
        // where there is a viewer.
        eng.openPage = [&trace, t, viewer](const std::string& page) {
            trace.write(t(), "page", harness::JsonObject().str("name", page));
            if (viewer) viewer(page);
        };
        eng.audio.setEventSink([&trace, t](const engine::AudioEvent& e) {
            trace.write(t(), e.kind == "music" ? "music" : "sound", harness::audioFields(e));
        });
        eng.settings.setEventSink([&trace, t](const std::string& op, const std::string& key, const std::string& v) {
            if (isWindowKey(key)) return;  // the window's, not the game's
            trace.write(t(), "setting", harness::settingFields(op, key, v));
        });
        engine::Files::setEventSink([&trace, t](const std::string& op, const std::string& path) {
            trace.write(t(), "file", harness::JsonObject().str("op", op).str("path", path));
        });
        // The desktop has no Java side: each call the game makes is recorded as not found.
        engine::JavaBridge::setEventSink([&trace, t](const engine::JavaCall& c) {
            trace.write(t(), "java", harness::javaFields(c));
        });
    }
    // From now on each switch of the running scene is a `scene` line.
    void watchScenes(harness::Trace& trace) {
        engine::Engine& eng = eng_;
        eng_.stage.setSceneListener([&trace, &eng](engine::Scene* s) {
            trace.write(eng.time, "scene", harness::JsonObject().str("class", s ? s->layerClassName() : std::string()));
        });
    }
    ~TraceSinks() { detach(); }
    // After this nothing reaches the trace, so `end` stays its last line.
    void detach() {
        engine::setLogSink({});
        eng_.audio.setEventSink({});
        eng_.settings.setEventSink({});
        engine::Files::setEventSink({});
        engine::JavaBridge::setEventSink({});
        eng_.openPage = {};
        eng_.stage.setSceneListener({});
    }

private:
    engine::Engine& eng_;
    harness::Trace& trace_;
};

int Run::go(const Script& script) {
    const auto [w, h] = o_.surfaceSize();
    eng_.random.reseed(o_.seed);
    TraceSinks sinks(eng_, trace_);
    // The console shows lines up to the chosen level; the trace gets them all.
    engine::setLogLevel(engine::logLevelNamed(o_.logLevel).value_or(engine::LogLevel::Info));
    const std::string assets = o_.assets.empty() ? harness::defaultAssets() : o_.assets;
    engine::Settings::KnownKeys keys = storedKeys();
    keys.merge(windowKeys());
    eng_.openStorage(assets, o_.dataDir.empty() ? engine::Files::defaultWritableDir() : o_.dataDir, std::move(keys));
    if (!o_.allowMissingAssets) {
        if (const std::string why = packLacksTooMuch(assets); !why.empty()) return finish(sinks, kExitFailure, why);
    }
    if (!presetSettings(eng_, o_))
        return finish(sinks, kExitFailure, "cannot store the settings given on the command line");
    if (o_.listFirstScreens.empty()) readFirstScreens(eng_, assets);
    // Only a game played by a person opens pages; scripts and the monkey leave `page` lines.
    const bool played = !o_.headless && o_.scriptPath.empty() && o_.monkeyEvents == 0;
    sinks.attachEngineEvents(played ? viewer_ : nullptr);
    std::string error;
    const auto mode = o_.headless ? engine::Host::Mode::Headless : engine::Host::Mode::Window;
    host_.setStretch(o_.stretch);
    host_.setDrawing(o_.renderer == "software" ? engine::Host::Drawing::Software
                     : o_.renderer == "gpu"    ? engine::Host::Drawing::Gpu
                                               : engine::Host::Drawing::Auto);
    if (mode == engine::Host::Mode::Window) {
        // Where the last run's window was; --frame-size and --fullscreen win over it.
        engine::WindowPlace start = storedWindowPlace(eng_.settings).value_or(engine::WindowPlace{});
        start.fullscreen = start.fullscreen || o_.fullscreen;
        host_.setStartPlace(start);
    }
    if (!host_.open(mode, w, h, "Pebble Town", error)) return finish(sinks, kExitFailure, error);
    if (mode == engine::Host::Mode::Window) {
        engine::logDebug("window: drawing with SDL's %s renderer", host_.rendererName().c_str());
        if (const std::string icon = harness::iconPath(); !icon.empty())
            if (auto img = engine::loadImageFile(icon)) host_.setIcon(*img);
    }
    eng_.renderer = host_.renderer();
    eng_.waitForWritesEachFrame = mode == engine::Host::Mode::Headless;
    eng_.audio.open(mode == engine::Host::Mode::Headless ? engine::Audio::kNoSpeakerBufferFrames
                                                         : engine::Audio::kSpeakerBufferFrames);
    // A start scene replaces the launch's first scene before it shows: the trace reports only the
    // start scene.
    if (o_.startScene.empty()) sinks.watchScenes(trace_);
    pebbleNativeInit(eng_, host_.pixelWidth(), host_.pixelHeight());

    if (!o_.startScene.empty()) {
        sinks.watchScenes(trace_);
        engine::Scene* first = o_.startScene == harness::DemoScene::kName ? harness::DemoScene::scene(eng_)
                                                                         : makeScene(eng_, o_.startScene);
        if (!first) return finish(sinks, kExitUsage, "--start-scene: unknown scene class '" + o_.startScene + "'");
        eng_.stage.replaceScene(first);
        eng_.stage.endFrame();  // at once, before any frame runs
    }

    harness::Session session(eng_, host_, trace_, o_.drawEveryFrame);
    if (!o_.frameTimesPath.empty()) session.recordFrameTimes();
    if (!o_.listFirstScreens.empty()) {
        std::vector<std::string> unknown;
        const engine::FirstScreens list = listFirstScreens(eng_, session, firstScreenScenes(), unknown);
        if (!unknown.empty()) return finish(sinks, kExitFailure, "--list-first-screens: no scene '" + unknown.front() + "'", &session);
        if (!writeList(o_.listFirstScreens, list.text()))
            return finish(sinks, kExitFailure, "cannot write the list of first pictures to " + o_.listFirstScreens, &session);
        return finish(sinks, kExitOk, {}, &session);
    }
    for (const auto& cmd : script.commands) {
        auto r = session.run(cmd);
        if (r.outcome == harness::Session::Outcome::Ended) return finish(sinks, kExitOk, {}, &session);
        if (r.outcome == harness::Session::Outcome::ScriptError) return finish(sinks, kExitUsage, r.message, &session);
        if (r.outcome == harness::Session::Outcome::Failure) return finish(sinks, kExitFailure, r.message, &session);
    }
    if (o_.monkeyEvents > 0) {
        auto r = harness::Monkey(session, o_.monkeySeed).run(o_.monkeyEvents);
        if (r.outcome == harness::Session::Outcome::Failure) return finish(sinks, kExitFailure, r.message, &session);
    } else if (mode == engine::Host::Mode::Window && o_.scriptPath.empty()) {
        // Play until the window closes or the game ends.
        while (!session.gameEnded()) session.frames(1);
    }
    return finish(sinks, kExitOk, {}, &session);
}

int Run::fail(int status, const std::string& message) {
    std::fprintf(stderr, "pebbletown: %s\n", message.c_str());
    trace_.write(eng_.time, "error", harness::JsonObject().str("text", message));
    trace_.write(eng_.time, "end", harness::JsonObject().integer("status", status));
    return status;
}

int Run::finish(TraceSinks& sinks, int status, std::string message, Session* session) {
    // Ending, like the platform's exit, writes what was set but not yet flushed, and the pictures
    // still being written. Progress that could not be written is a failed run, whatever else happened.
    eng_.reportFinishedWrites(true);
    // The next run's window opens where this one was (a game that only reads its data folder keeps
    // nothing, the place included).
    if (session && host_.mode() == engine::Host::Mode::Window && host_.isOpen() && !eng_.files.usedByAnotherGame())
        storeWindowPlace(eng_.settings, host_.place());
    if (session && !session->flushStorage() && status == kExitOk) {
        status = kExitFailure;
        message = "the progress could not be written at exit";
    }
    if (session && !o_.frameTimesPath.empty() && !writeFrameTimes(o_.frameTimesPath, session->frameTimes()) &&
        status == kExitOk) {
        status = kExitFailure;
        message = "cannot write the frame times to " + o_.frameTimesPath;
    }
    sinks.detach();
    if (!message.empty()) return fail(status, message);
    trace_.write(eng_.time, "end", harness::JsonObject().integer("status", status));
    return status;
}

}  // namespace harness
