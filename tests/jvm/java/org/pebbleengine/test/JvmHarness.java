package org.pebbleengine.test;

import org.pebbleengine.lib.JavaCallLog;
import org.pebbleengine.lib.PebbleEngineRenderer;

/** Test hooks of the game library: run it headless inside this JVM. */
final class JvmHarness {
    static {
        PebbleEngineRenderer.loadLibrary();
    }

    private JvmHarness() {}

    /** Makes the engine (asset root, writable directory, headless surface) that nativeInit starts. */
    static native boolean open(String assetDir, String dataDir, int width, int height);
    static native void close();
    /** Stores a setting and flushes it, as an earlier run would have. */
    static native void setBoolSetting(String key, boolean value);
    /** Runs frames of 1/60 s. */
    static native void step(int frames);
    /** The device's back key, then one frame. */
    static native void back();
    /** Touches the topmost visible node showing the picture (down, frame, up, frame). */
    static native boolean tapPicture(String picture);
    /** The same for the node showing the picture that has this tag. */
    static native boolean tapTagged(String picture, int tag);
    static native boolean startScene(String className);
    /** Class of the running scene's layer. */
    static native String sceneClass();
    /** The debug log lines since the last look, each ended by a newline. */
    static native String takeLog();
    /** The bridge's calls since the last look: "class.method(argument) found" or "... missing", a line each. */
    static native String takeBridgeCalls();
    /** The game's "mid" interstitial request, count times within one native call. */
    static native void repeatInterstitial(int count);
    /** Bridge calls whose class or method does not exist; returns how many were found. */
    static native int callMissing();
    /** Calls throwing() below through the bridge; returns whether it was found. */
    static native boolean callThrowing();
    /** Leaks local references on purpose (checks that JNI checking reports leaks). */
    static native void leakLocalRefs(int count);

    /** A Java method that fails: the bridge must clear what it throws. */
    static void throwing(String arg) {
        JavaCallLog.record("JvmHarness", "throwing", arg);
        throw new IllegalStateException("thrown on purpose");
    }
}
