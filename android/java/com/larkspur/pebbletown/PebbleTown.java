package com.larkspur.pebbletown;

import org.pebbleengine.lib.JavaCallLog;
import org.pebbleengine.lib.PebbleEngineActivity;

/**
 * The game's activity. The native side calls its static methods on the rendering thread and does not
 * wait; on a device they show an interstitial advertisement, the banner and the exit dialog on the
 * main thread. Here they only record the request.
 */
public class PebbleTown extends PebbleEngineActivity {
    /** Placement word: "main" (level selection), "mid" (start of a level) or "quit" (main menu back key). */
    public static void showChartBoostInterstital(String placement) {
        JavaCallLog.record("PebbleTown", "showChartBoostInterstital", placement);
    }

    /** "true" shows the banner; the game never hides it. */
    public static void setAdmobBannerVisibility(String visible) {
        JavaCallLog.record("PebbleTown", "setAdmobBannerVisibility", visible);
    }

    public static void showExitDialog() {
        JavaCallLog.record("PebbleTown", "showExitDialog", null);
    }
}
