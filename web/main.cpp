// The browser build's entry. The page (index.html) passes the runner's options as arguments: without a
// script the game is played on the canvas; with one (?script=NAME) the script is replayed headless as
// the desktop runner does, its trace going to the console one JSON line at a time.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "harness/Options.h"
#include "harness/Run.h"
#include "harness/Script.h"
#include "harness/Trace.h"
#include "web/Page.h"
#include "web/Player.h"

namespace {

// The one game of the page, reached by the calls the page makes into the program.
std::unique_ptr<web::Player>& player() {
    static std::unique_ptr<web::Player> p;
    return p;
}

// The fingers of the touch phase the page is handing over.
std::vector<std::pair<int, engine::Vec2>>& pendingTouches() {
    static std::vector<std::pair<int, engine::Vec2>> touches;
    return touches;
}

// Text handed back to the page stays valid until the next call.
const char* answer(std::string text) {
    static std::string last;
    last = std::move(text);
    return last.c_str();
}

void tick() {
    if (player()) player()->tick(emscripten_get_now());
}

int replay(harness::Options o) {
    o.headless = true;
    harness::Trace trace;
    trace.open(o.tracePath.empty() ? "-" : o.tracePath);
    harness::Script script;
    if (!o.scriptPath.empty()) {
        std::ifstream in(o.scriptPath, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        auto parsed = harness::parseScript(text.str());
        if (!in || !parsed.script) {
            const std::string message = in ? parsed.error : "cannot read the script";
            std::fprintf(stderr, "pebbletown: %s: %s\n", o.scriptPath.c_str(), message.c_str());
            trace.write(0, "error", harness::JsonObject().str("text", message));
            trace.write(0, "end", harness::JsonObject().integer("status", harness::kExitUsage));
            return harness::kExitUsage;
        }
        script = std::move(*parsed.script);
    }
    return harness::Run(o, trace).go(script);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void pebble_web_touch_add(int id, double x, double y) {
    pendingTouches().emplace_back(id, engine::Vec2{float(x), float(y)});
}

// phase: 0 began, 1 moved, 2 ended, 3 cancelled (engine::TouchPhase's order).
EMSCRIPTEN_KEEPALIVE void pebble_web_touch_send(int phase) {
    auto touches = std::move(pendingTouches());
    pendingTouches().clear();
    if (phase < 0 || phase > 3 || !player()) return;
    player()->touches(static_cast<engine::TouchPhase>(phase), touches);
}

EMSCRIPTEN_KEEPALIVE void pebble_web_back() {
    if (player()) player()->back();
}

EMSCRIPTEN_KEEPALIVE void pebble_web_play_again() {
    if (player()) player()->playAgain();
}

EMSCRIPTEN_KEEPALIVE void pebble_web_hidden(int hidden) {
    if (player()) player()->setHidden(hidden != 0);
}

EMSCRIPTEN_KEEPALIVE void pebble_web_context_lost() {
    if (player()) player()->contextLost();
}

EMSCRIPTEN_KEEPALIVE void pebble_web_context_restored() {
    if (player()) player()->contextRestored();
}

EMSCRIPTEN_KEEPALIVE void pebble_web_leaving() {
    if (player()) player()->leaving();
}

EMSCRIPTEN_KEEPALIVE const char* pebble_web_scene() { return answer(player() ? player()->sceneClass() : ""); }

// "x y w h": the world box (origin bottom-left) of the topmost visible node showing the picture, or empty.
EMSCRIPTEN_KEEPALIVE const char* pebble_web_find(const char* picture) {
    if (!player() || !picture) return answer("");
    auto box = player()->find(picture);
    if (!box) return answer("");
    return answer(std::to_string(box->x) + " " + std::to_string(box->y) + " " + std::to_string(box->w) + " " +
                  std::to_string(box->h));
}

EMSCRIPTEN_KEEPALIVE const char* pebble_web_stats() { return answer(player() ? player()->stats() : "{}"); }

}  // extern "C"

int main(int argc, char** argv) {
    auto parsed = harness::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::fprintf(stderr, "pebbletown: %s\n", parsed.error.c_str());
        return harness::kExitUsage;
    }
    const harness::Options& o = *parsed.options;
    if (!o.scriptPath.empty() || o.monkeyEvents > 0) {
        const double start = emscripten_get_now();
        const int status = replay(o);
        web::markScriptEnded(status, emscripten_get_now() - start);
        return status;
    }
    // The page hands every finger over itself (with its own id and a cancelled phase); SDL must not also
    // turn the same touches into mouse presses.
    setenv("SDL_TOUCH_MOUSE_EVENTS", "0", 1);
    player() = std::make_unique<web::Player>(o);
    std::string error;
    if (!player()->start(error)) {
        std::fprintf(stderr, "pebbletown: %s\n", error.c_str());
        player().reset();
        return harness::kExitFailure;
    }
    // One tick per animation frame of the browser; main() returns and the page keeps the program.
    emscripten_set_main_loop(tick, 0, false);
    return harness::kExitOk;
}
