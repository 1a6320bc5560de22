// Native side of org.pebbleengine.test.JvmHarness: lets a JVM test look at the game the library runs
// (the log, the bridge's calls, the running scene, where a picture is shown) and exercise the Java
// bridge directly. It drives nothing: the game is started, touched and paused only through the
// library's own entry points. A test-only library; it is linked against the game library and uses the
// engine inside it.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/JavaCalls.h"
#include "engine/core/Log.h"
#include "engine/jni/JavaBridge.h"
#include "engine/jni/JniTypes.h"
#include "engine/platform/Engine.h"
#include "engine/render/FirstScreens.h"
#include "engine/scene/Layer.h"
#include "shell/NativeGame.h"

namespace {

// Lines kept for the Java side to look at. The log may be written from other threads than the one
// that reads it.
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

Record& logLines() {
    static Record r;
    return r;
}
Record& bridgeCalls() {  // "class.method(argument) found" or "... missing"
    static Record r;
    return r;
}

std::string toString(JNIEnv* env, jstring s) {
    if (!s) return {};
    const char* chars = env->GetStringUTFChars(s, nullptr);
    if (!chars) return {};
    std::string out(chars);
    env->ReleaseStringUTFChars(s, chars);
    return out;
}

engine::Scene* runningScene() {
    engine::Engine* eng = NativeGame::runningEngine();
    return eng ? eng->stage.runningScene() : nullptr;
}

// The topmost visible node showing `picture`, in drawing order (children below z 0 under their parent).
const engine::Node* topmostShowing(const engine::Node* node, const std::string& picture, const engine::Node* found) {
    if (!node->isVisible()) return found;
    const auto& kids = node->children();
    auto it = kids.begin();
    for (; it != kids.end() && (*it)->zOrder() < 0; ++it) found = topmostShowing(it->get(), picture, found);
    if (node->picturePath() == picture) found = node;
    for (; it != kids.end(); ++it) found = topmostShowing(it->get(), picture, found);
    return found;
}

}  // namespace

extern "C" {

// From now on the log and the bridge's calls are kept for the take calls below.
JNIEXPORT void JNICALL Java_org_pebbleengine_test_JvmHarness_watch(JNIEnv*, jclass) {
    engine::setLogToStderr(false);
    engine::setLogSink([](const std::string& line) { logLines().add(line); });
    engine::JavaBridge::setEventSink([](const engine::JavaCall& call) {
        bridgeCalls().add(call.cls + "." + call.method + "(" + call.arg.value_or("") + ")" +
                          (call.found ? " found" : " missing"));
    });
}

JNIEXPORT jstring JNICALL Java_org_pebbleengine_test_JvmHarness_takeLog(JNIEnv* env, jclass) {
    return env->NewStringUTF(logLines().take().c_str());
}

JNIEXPORT jstring JNICALL Java_org_pebbleengine_test_JvmHarness_takeBridgeCalls(JNIEnv* env, jclass) {
    return env->NewStringUTF(bridgeCalls().take().c_str());
}

JNIEXPORT jstring JNICALL Java_org_pebbleengine_test_JvmHarness_sceneClass(JNIEnv* env, jclass) {
    engine::Scene* scene = runningScene();
    return env->NewStringUTF(scene ? scene->layerClassName().c_str() : "");
}

// The centre of the topmost visible node showing the picture, in surface pixels; null when none does.
JNIEXPORT jfloatArray JNICALL Java_org_pebbleengine_test_JvmHarness_pictureAt(JNIEnv* env, jclass, jstring picture) {
    engine::Scene* scene = runningScene();
    const engine::Node* node = scene ? topmostShowing(scene, toString(env, picture), nullptr) : nullptr;
    if (!node) return nullptr;
    const engine::Vec2 view = NativeGame::runningEngine()->stage.worldToView(node->worldBoundingBox().center());
    jfloatArray out = env->NewFloatArray(2);
    if (!out) return nullptr;
    const jfloat xy[2] = {view.x, view.y};
    env->SetFloatArrayRegion(out, 0, 2, xy);
    return out;
}

// The listed first pictures of `scene` that the selection does not show itself, and how many of them are
// in the picture store now: {listed, ready}. Also the pictures the worker has read ahead so far. A
// game without a list has none listed.
JNIEXPORT jintArray JNICALL Java_org_pebbleengine_test_JvmHarness_firstScreens(JNIEnv* env, jclass, jstring scene) {
    engine::Engine* eng = NativeGame::runningEngine();
    jint counts[3] = {0, 0, 0};
    if (eng) {
        const auto& selection = eng->firstScreens.of("SelectionScene");
        for (const engine::FirstScreens::Picture& p : eng->firstScreens.of(toString(env, scene))) {
            bool shown = false;
            for (const engine::FirstScreens::Picture& q : selection) shown = shown || q.path == p.path;
            if (shown) continue;
            ++counts[0];
            if (eng->textures.contains(p.path)) ++counts[1];
        }
        counts[2] = jint(eng->pictureReader.work().decoded);
    }
    jintArray out = env->NewIntArray(3);
    if (!out) return nullptr;
    env->SetIntArrayRegion(out, 0, 3, counts);
    return out;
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
