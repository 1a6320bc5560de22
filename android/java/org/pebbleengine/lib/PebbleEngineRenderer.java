package org.pebbleengine.lib;

/** The platform's renderer: loads the game library and starts it on each new drawing surface. */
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

    /** The surface was created with this size in pixels: first start, or a lost context made again. */
    public static native void nativeInit(int width, int height);

    /** What the surface callback does on the rendering thread. */
    public void onSurfaceCreated(int width, int height) {
        nativeInit(width, height);
    }
}
