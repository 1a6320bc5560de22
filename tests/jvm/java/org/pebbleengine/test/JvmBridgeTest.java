package org.pebbleengine.test;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Collections;
import java.util.List;
import org.pebbleengine.lib.JavaCallLog;
import org.pebbleengine.lib.PebbleEngineRenderer;

/**
 * Loads the game library into a real JVM, starts the game through the renderer's nativeInit and checks
 * that the game's requests reach the Java classes with the right method and argument.
 *
 * Usage: JvmBridgeTest ASSET_DIR      the bridge test
 *        JvmBridgeTest --leak         leaks local references on purpose (JNI checking must say so)
 *
 * Run with -Xcheck:jni: the JVM then reports JNI misuse (local references piling up, calls made with
 * an exception pending) on its output, which the test runner looks at.
 */
public final class JvmBridgeTest {
    private static final String BANNER = "PebbleTown.setAdmobBannerVisibility(true)";
    private static final String QUIT_AD = "PebbleTown.showChartBoostInterstital(quit)";
    private static final String MID_AD = "PebbleTown.showChartBoostInterstital(mid)";
    private static final String MAIN_AD = "PebbleTown.showChartBoostInterstital(main)";
    private static final String EXIT_DIALOG = "PebbleTown.showExitDialog()";
    private static final String RATE_US = "PebbleEngineActivity.openURL(https://pebbletown.example/store/pebbletown)";
    private static final String MORE_GAMES =
            "PebbleEngineActivity.openURL(https://pebbletown.example/store/developer)";
    private static final int MANY = 10_000;

    private static int failures;

    private JvmBridgeTest() {}

    private static void check(boolean ok, String what) {
        if (!ok) {
            failures++;
            System.out.println("FAILED: " + what);
        }
    }

    /** The requests made since the last look must be exactly these. */
    private static void expectCalls(String when, String... expected) {
        List<String> calls = JavaCallLog.calls();
        JavaCallLog.clear();
        check(calls.equals(List.of(expected)), when + ": expected " + List.of(expected) + ", got " + calls);
    }

    private static void expectScene(String when, String cls) {
        String running = JvmHarness.sceneClass();
        check(cls.equals(running), when + ": running scene " + running + ", expected " + cls);
    }

    public static void main(String[] args) throws Exception {
        if (args.length == 1 && args[0].equals("--leak")) {
            JvmHarness.leakLocalRefs(200);
            System.out.println("leaked 200 local references");
            return;
        }
        if (args.length != 1) {
            System.out.println("usage: JvmBridgeTest ASSET_DIR | --leak");
            System.exit(2);
        }
        Path data = Files.createTempDirectory("pebbletown-jvm");
        try {
            run(args[0], data);
        } finally {
            try (var files = Files.walk(data)) {
                files.sorted(Collections.reverseOrder()).forEach(p -> p.toFile().delete());
            }
        }
        System.out.println(failures == 0 ? "jvm bridge: all checks passed" : "jvm bridge: " + failures + " failed");
        System.exit(failures == 0 ? 0 : 1);
    }

    private static void run(String assets, Path data) {
        check(JvmHarness.open(assets, data.toString(), 960, 1280), "the engine opens headless");
        JvmHarness.setBoolSetting("UserConsent", true);

        // The platform's renderer starts the game: the consent screen comes first and, with consent
        // stored, hands over to the main menu after 0.2 s, switching the banner on.
        PebbleEngineRenderer.nativeInit(960, 1280);
        JvmHarness.step(1);
        expectScene("first frame", "GDPRScene");
        expectCalls("before the consent screen hands over");
        JvmHarness.step(30);
        expectScene("after the consent screen", "MainScene");
        expectCalls("consent screen handing over", BANNER);

        check(JvmHarness.tapPicture("main screen/rate-us.png"), "rate-us button shown");
        JvmHarness.step(2);
        expectCalls("rate-us button", RATE_US);
        check(JvmHarness.tapPicture("main screen/moregames.png"), "more-games button shown");
        JvmHarness.step(2);
        expectCalls("more-games button", MORE_GAMES);

        JvmHarness.back();
        expectCalls("back key on the main menu", QUIT_AD);
        JvmHarness.back();
        expectCalls("back key on the main menu again", QUIT_AD);

        // The level selection asks for an interstitial on every second arrival, 0.2 s after it starts.
        check(JvmHarness.startScene("SelectionScene"), "SelectionScene is a scene class");
        JvmHarness.step(30);
        expectCalls("first arrival at the level selection");
        check(JvmHarness.startScene("SelectionScene"), "SelectionScene again");
        JvmHarness.step(30);
        expectCalls("second arrival at the level selection", MAIN_AD);

        // Level 1 asks for one 0.2 s after it starts.
        check(JvmHarness.startScene("BabySpaScene"), "BabySpaScene is a scene class");
        JvmHarness.step(30);
        expectScene("level 1 started", "BabySpaScene");
        expectCalls("level 1 started", MID_AD);

        check(JvmHarness.startScene("PopUp"), "PopUp is a scene class");
        JvmHarness.step(1);
        expectScene("popup started", "PopUp");
        JavaCallLog.clear();
        JvmHarness.back();
        expectCalls("back key on the popup", EXIT_DIALOG);

        // A second surface (lost graphics context) restores the graphics without a new launch.
        PebbleEngineRenderer.nativeInit(960, 1280);
        JvmHarness.step(30);
        expectScene("after a second surface", "PopUp");
        expectCalls("after a second surface");

        // Many calls in one native frame: each must let go of its local references.
        JvmHarness.repeatInterstitial(MANY);
        List<String> calls = JavaCallLog.calls();
        JavaCallLog.clear();
        check(calls.size() == MANY, MANY + " interstitial requests arrive, got " + calls.size());
        check(calls.stream().allMatch(MID_AD::equals), "every request is " + MID_AD);

        // Lookups that fail skip the call and leave no Java exception behind (it would be thrown here).
        check(JvmHarness.callMissing() == 0, "missing classes and methods are not found");
        expectCalls("missing methods");

        JvmHarness.close();
    }
}
