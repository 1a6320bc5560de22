package org.pebbleengine.test;

import org.pebbleengine.lib.JavaCallLog;
import org.pebbleengine.lib.PebbleEngineRenderer;

/** Test hooks beside the game library: they look at the game and exercise the bridge, never drive it. */
final class JvmHarness {
    static {
        PebbleEngineRenderer.loadLibrary();
        System.loadLibrary("pebbletown_jvm_harness");
    }

    private JvmHarness() {}

    /** Keeps the log and the bridge's calls from now on (call before the game starts). */
    static native void watch();
    /** The debug log lines since the last look, each ended by a newline. */
    static native String takeLog();
    /** The bridge's calls since the last look: "class.method(argument) found" or "... missing", a line each. */
    static native String takeBridgeCalls();
    /** Class of the running scene's layer ("" before the game runs). */
    static native String sceneClass();
    /** Surface pixels of the centre of the topmost visible node showing the picture, or null. */
    static native float[] pictureAt(String picture);
    /**
     * The scene's listed first pictures that the selection does not show itself, how many of them are
     * in the picture store, and the pictures read ahead so far: {listed, ready, read ahead}.
     */
    static native int[] firstScreens(String scene);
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
