// Native side of org.pebbleengine.test.JvmHarness: lets a desktop JVM run the game headless inside the
// shared library (make the engine the platform would have made, run frames, touch, press back) and
// drive the Java bridge directly. Used by the JVM tests only; a device build never calls it.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/JavaCalls.h"
#include "shell/SceneTable.h"
#include "engine/core/Log.h"
#include "engine/jni/JavaBridge.h"
#include "engine/jni/JniTypes.h"
#include "engine/platform/Engine.h"
#include "engine/platform/Host.h"
#include "engine/scene/Layer.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Lines kept for the Java side to look at: the debug log and the bridge's calls. The log may be
// written from other threads than the one that reads it.
class Record {
public:
    void add(std::string line) {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(std::move(line));
    }
    // Every line since the last take, each ended by a newline.
    std::string take() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string out;
        for (const auto& line : lines_) out += line + '\n';
        lines_.clear();
        return out;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// The engine and its headless surface. The engine goes first: its textures belong to the host's renderer.
struct Session {
    engine::Host host;
    std::unique_ptr<engine::Engine> engine;
    Record log;
    Record bridgeCalls;  // "class.method(argument) found" or "... missing"
};
std::unique_ptr<Session> g_session;

std::string toString(JNIEnv* env, jstring s) {
    if (!s) return {};
    const char* chars = env->GetStringUTFChars(s, nullptr);
    if (!chars) return {};  // out of memory: an exception is pending and Java sees it on return
    std::string out(chars);
    env->ReleaseStringUTFChars(s, chars);
    return out;
}

bool running() {
    if (g_session) return true;
    engine::log("JvmHarness: open() first");
    return false;
}

void frames(int n) {
    for (int i = 0; i < n; ++i) g_session->engine->frame(kFrame);
}

constexpr int kAnyTag = -1;

// The topmost visible node showing `picture` (with `tag`, unless kAnyTag), in drawing order (children
// below z 0 under their parent).
engine::Node* topmostShowing(engine::Node* node, const std::string& picture, int tag, engine::Node* found) {
    if (!node->isVisible()) return found;
    const auto& kids = node->children();
    auto it = kids.begin();
    for (; it != kids.end() && (*it)->zOrder() < 0; ++it) found = topmostShowing(it->get(), picture, tag, found);
    if (node->picturePath() == picture && (tag == kAnyTag || node->tag() == tag)) found = node;
    for (; it != kids.end(); ++it) found = topmostShowing(it->get(), picture, tag, found);
    return found;
}

void touch(engine::TouchPhase phase, engine::Vec2 view) {
    g_session->engine->stage.dispatchTouches(phase, {{0, view}});
    frames(1);
}

jboolean tap(JNIEnv* env, jstring picture, int tag) {
    if (!running()) return JNI_FALSE;
    auto& stage = g_session->engine->stage;
    engine::Scene* scene = stage.runningScene();
    engine::Node* node = scene ? topmostShowing(scene, toString(env, picture), tag, nullptr) : nullptr;
    if (!node) return JNI_FALSE;
    const engine::Vec2 view = stage.worldToView(node->worldBoundingBox().center());
    touch(engine::TouchPhase::Began, view);
    touch(engine::TouchPhase::Ended, view);
    return JNI_TRUE;
}

}  // namespace

extern "C" {

// Makes the engine with its asset root and writable directory, headless, before nativeInit starts the game.
JNIEXPORT jboolean JNICALL Java_org_pebbleengine_test_JvmHarness_open(JNIEnv* env, jclass, jstring assets,
                                                                      jstring dataDir, jint width,
                                                                      jint height) {
    if (g_session) return JNI_TRUE;
    auto session = std::make_unique<Session>();
    std::string error;
    if (!session->host.open(engine::Host::Mode::Headless, width, height, "pebbletown", error)) {
        engine::log("JvmHarness: %s", error.c_str());
        return JNI_FALSE;
    }
    session->engine = std::make_unique<engine::Engine>();
    session->engine->renderer = session->host.renderer();
    session->engine->openStorage(toString(env, assets), toString(env, dataDir));
    session->engine->audio.open();
    Session* s = session.get();
    engine::setLogSink([s](const std::string& line) { s->log.add(line); });
    engine::JavaBridge::setEventSink([s](const engine::JavaCall& call) {
        s->bridgeCalls.add(call.cls + "." + call.method + "(" + call.arg.value_or("") + ")" +
                           (call.found ? " found" : " missing"));
    });
    g_session = std::move(session);
    return JNI_TRUE;
}

JNIEXPORT void JNICALL Java_org_pebbleengine_test_JvmHarness_close(JNIEnv*, jclass) {
    engine::setLogSink({});
    engine::JavaBridge::setEventSink({});
    g_session.reset();
}

// The debug log lines since the last look, each ended by a newline.
JNIEXPORT jstring JNICALL Java_org_pebbleengine_test_JvmHarness_takeLog(JNIEnv* env, jclass) {
    return env->NewStringUTF(g_session ? g_session->log.take().c_str() : "");
}

// The bridge's calls since the last look, one a line, with whether the method was found.
JNIEXPORT jstring JNICALL Java_org_pebbleengine_test_JvmHarness_takeBridgeCalls(JNIEnv* env, jclass) {
    return env->NewStringUTF(g_session ? g_session->bridgeCalls.take().c_str() : "");
}

JNIEXPORT void JNICALL Java_org_pebbleengine_test_JvmHarness_setBoolSetting(JNIEnv* env, jclass, jstring key,
                                                                            jboolean value) {
    if (!running()) return;
    auto& settings = g_session->engine->settings;
    settings.setBool(toString(env, key), value == JNI_TRUE);
    settings.flush();
}

JNIEXPORT void JNICALL Java_org_pebbleengine_test_JvmHarness_step(JNIEnv*, jclass, jint count) {
    if (running()) frames(count);
}

JNIEXPORT void JNICALL Java_org_pebbleengine_test_JvmHarness_back(JNIEnv*, jclass) {
    if (!running()) return;
    g_session->engine->stage.dispatchBackKey();
    frames(1);
}

// Taps the centre of the topmost visible node showing the picture; false when none shows it.
JNIEXPORT jboolean JNICALL Java_org_pebbleengine_test_JvmHarness_tapPicture(JNIEnv* env, jclass,
                                                                            jstring picture) {
    return tap(env, picture, kAnyTag);
}

// The same for the node showing the picture with this tag (the selection's icons share one picture).
JNIEXPORT jboolean JNICALL Java_org_pebbleengine_test_JvmHarness_tapTagged(JNIEnv* env, jclass,
                                                                           jstring picture, jint tag) {
    return tap(env, picture, tag);
}

// Replaces the running scene with the named one (switched at the end of the next frame).
JNIEXPORT jboolean JNICALL Java_org_pebbleengine_test_JvmHarness_startScene(JNIEnv* env, jclass, jstring cls) {
    if (!running()) return JNI_FALSE;
    engine::Scene* scene = makeScene(toString(env, cls));
    if (!scene) return JNI_FALSE;
    g_session->engine->stage.replaceScene(scene);
    frames(1);
    return JNI_TRUE;
}

JNIEXPORT jstring JNICALL Java_org_pebbleengine_test_JvmHarness_sceneClass(JNIEnv* env, jclass) {
    engine::Scene* scene = g_session ? g_session->engine->stage.runningScene() : nullptr;
    return env->NewStringUTF(scene ? scene->layerClassName().c_str() : "");
}

// The game's interstitial request, `count` times in one native call: the bridge must not pile up
// local references or leave exceptions behind.
JNIEXPORT void JNICALL Java_org_pebbleengine_test_JvmHarness_repeatInterstitial(JNIEnv*, jclass, jint count) {
    for (int i = 0; i < count; ++i) java::showInterstitial("mid");
}

// Calls that cannot be found (missing class, missing method, wrong signature); returns how many were.
JNIEXPORT jint JNICALL Java_org_pebbleengine_test_JvmHarness_callMissing(JNIEnv*, jclass) {
    const std::optional<std::string> arg = std::string("x");
    int found = 0;
    found += engine::JavaBridge::callStaticVoid("com/larkspur/pebbletown/NoSuchActivity", "showExitDialog",
                                                "()V", std::nullopt);
    found += engine::JavaBridge::callStaticVoid("com/larkspur/pebbletown/PebbleTown", "noSuchMethod",
                                                "(Ljava/lang/String;)V", arg);
    found += engine::JavaBridge::callStaticVoid("com/larkspur/pebbletown/PebbleTown", "showExitDialog",
                                                "(Ljava/lang/String;)V", arg);
    return found;
}

// Calls the test's Java method that throws; returns whether the bridge found it. The exception must be
// gone when this returns (the JVM would throw it at the caller otherwise).
JNIEXPORT jboolean JNICALL Java_org_pebbleengine_test_JvmHarness_callThrowing(JNIEnv*, jclass) {
    return engine::JavaBridge::callStaticVoid("org/pebbleengine/test/JvmHarness", "throwing",
                                              "(Ljava/lang/String;)V", std::string("from native"))
               ? JNI_TRUE
               : JNI_FALSE;
}

// A deliberate fault for the test of the test: makes `count` local references and never deletes them,
// which the JVM's JNI checking must report.
JNIEXPORT void JNICALL Java_org_pebbleengine_test_JvmHarness_leakLocalRefs(JNIEnv* env, jclass, jint count) {
    for (int i = 0; i < count; ++i) env->NewStringUTF("leak");
}

}  // extern "C"
