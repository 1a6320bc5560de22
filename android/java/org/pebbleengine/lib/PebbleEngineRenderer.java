package org.pebbleengine.lib;

/**
 * The platform's renderer: loads the game library and drives it from its rendering thread. Every
 * method below must be called on that one thread. Touch points are in surface pixels, origin top-left;
 * each finger keeps its id from its down to its end.
 */
public class PebbleEngineRenderer {
    public static final String LIBRARY = "pebbletown_jni";
    private static boolean loaded;

    static {
        loadLibrary();
    }

    /** Loads the native library once (its JNI_OnLoad hands the Java VM to the native bridge). */
    public static synchronized void loadLibrary() {
        if (!loaded) {
            System.loadLibrary(LIBRARY);
            loaded = true;
        }
    }

    /** Where the asset pack is and the app's own writable directory; before the first surface. */
    public static native void nativeSetDirectories(String assetDir, String writableDir);

    /** The surface was created with this size in pixels: first start, or a lost context made again. */
    public static native void nativeInit(int width, int height);

    public static native void nativeSurfaceChanged(int width, int height);

    /** Runs and draws one frame; false once the game has asked to end. */
    public static native boolean nativeDrawFrame();

    public static native void nativeTouchesBegan(int[] ids, float[] xs, float[] ys);

    public static native void nativeTouchesMoved(int[] ids, float[] xs, float[] ys);

    public static native void nativeTouchesEnded(int[] ids, float[] xs, float[] ys);

    public static native void nativeTouchesCancelled(int[] ids, float[] xs, float[] ys);

    public static native void nativeBackKey();

    /** The app goes to the background. */
    public static native void nativePause();

    /** The app comes back. */
    public static native void nativeResume();

    private final String assetDir;
    private final String writableDir;

    public PebbleEngineRenderer(String assetDir, String writableDir) {
        this.assetDir = assetDir;
        this.writableDir = writableDir;
    }

    /** What the surface callbacks do on the rendering thread. */
    public void onSurfaceCreated(int width, int height) {
        nativeSetDirectories(assetDir, writableDir);
        nativeInit(width, height);
    }

    public void onSurfaceChanged(int width, int height) {
        nativeSurfaceChanged(width, height);
    }

    /** False once the game has asked to end: the activity then finishes. */
    public boolean onDrawFrame() {
        return nativeDrawFrame();
    }
}
