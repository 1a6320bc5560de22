package org.pebbleengine.lib;

/** The platform's activity: opens web and store pages for the native side. */
public class PebbleEngineActivity {
    /** Called from the rendering thread; on a device this hands the address to a browser or store. */
    public static void openURL(String url) {
        JavaCallLog.record("PebbleEngineActivity", "openURL", url);
    }
}
