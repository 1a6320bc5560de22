// The library's entry points: what the Java virtual machine and the platform's Java side call. The
// renderer's methods come on its rendering thread, one at a time.
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/jni/JavaBridge.h"
#include "engine/jni/JniTypes.h"
#include "shell/NativeGame.h"

namespace {

// Touch sets bigger than this are not fingers; they are refused rather than copied.
constexpr jsize kMaxTouches = 64;

std::string toString(JNIEnv* env, jstring s) {
    if (!s) return {};
    const char* chars = env->GetStringUTFChars(s, nullptr);
    if (!chars) return {};  // out of memory: an exception is pending and Java sees it on return
    std::string out(chars);
    env->ReleaseStringUTFChars(s, chars);
    return out;
}

// Ids and points of one phase, as three arrays of the same length.
void touches(JNIEnv* env, engine::TouchPhase phase, jintArray ids, jfloatArray xs, jfloatArray ys) {
    if (!ids || !xs || !ys) {
        engine::log("touches: a missing array; the touches are left out");
        return;
    }
    const jsize n = env->GetArrayLength(ids);
    if (env->GetArrayLength(xs) != n || env->GetArrayLength(ys) != n || n > kMaxTouches) {
        engine::log("touches: %d ids with %d x and %d y values; the touches are left out", int(n),
                    int(env->GetArrayLength(xs)), int(env->GetArrayLength(ys)));
        return;
    }
    const auto count = static_cast<size_t>(n);
    std::vector<jint> id(count);
    std::vector<jfloat> x(count), y(count);
    env->GetIntArrayRegion(ids, 0, n, id.data());
    env->GetFloatArrayRegion(xs, 0, n, x.data());
    env->GetFloatArrayRegion(ys, 0, n, y.data());
    std::vector<std::pair<int, engine::Vec2>> set;
    set.reserve(count);
    for (size_t i = 0; i < count; ++i) set.emplace_back(int(id[i]), engine::Vec2{x[i], y[i]});
    NativeGame::touches(phase, set);
}

}  // namespace

#define RENDERER(name) Java_org_pebbleengine_lib_PebbleEngineRenderer_##name

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    engine::JavaBridge::setJavaVM(vm);
    return JNI_VERSION_1_4;
}

JNIEXPORT void JNICALL RENDERER(nativeSetDirectories)(JNIEnv* env, jclass, jstring assets, jstring writable) {
    NativeGame::setDirectories(toString(env, assets), toString(env, writable));
}

JNIEXPORT void JNICALL RENDERER(nativeInit)(JNIEnv*, jclass, jint width, jint height) {
    NativeGame::surfaceCreated(width, height);
}

JNIEXPORT void JNICALL RENDERER(nativeSurfaceChanged)(JNIEnv*, jclass, jint width, jint height) {
    NativeGame::surfaceChanged(width, height);
}

JNIEXPORT jboolean JNICALL RENDERER(nativeDrawFrame)(JNIEnv*, jclass) {
    return NativeGame::drawFrame() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL RENDERER(nativeTouchesBegan)(JNIEnv* env, jclass, jintArray ids, jfloatArray xs, jfloatArray ys) {
    touches(env, engine::TouchPhase::Began, ids, xs, ys);
}

JNIEXPORT void JNICALL RENDERER(nativeTouchesMoved)(JNIEnv* env, jclass, jintArray ids, jfloatArray xs, jfloatArray ys) {
    touches(env, engine::TouchPhase::Moved, ids, xs, ys);
}

JNIEXPORT void JNICALL RENDERER(nativeTouchesEnded)(JNIEnv* env, jclass, jintArray ids, jfloatArray xs, jfloatArray ys) {
    touches(env, engine::TouchPhase::Ended, ids, xs, ys);
}

JNIEXPORT void JNICALL RENDERER(nativeTouchesCancelled)(JNIEnv* env, jclass, jintArray ids, jfloatArray xs,
                                                        jfloatArray ys) {
    touches(env, engine::TouchPhase::Cancelled, ids, xs, ys);
}

JNIEXPORT void JNICALL RENDERER(nativeBackKey)(JNIEnv*, jclass) { NativeGame::backKey(); }

JNIEXPORT void JNICALL RENDERER(nativePause)(JNIEnv*, jclass) { NativeGame::pause(); }

JNIEXPORT void JNICALL RENDERER(nativeResume)(JNIEnv*, jclass) { NativeGame::resume(); }

}  // extern "C"
