package org.pebbleengine.test;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import org.pebbleengine.lib.JavaCallLog;
import org.pebbleengine.lib.PebbleEngineRenderer;

/**
 * Loads the game library into a real JVM, starts the game through the renderer's nativeInit and checks
 * that the game's requests reach the Java classes with the right method and argument, on the thread
 * that drives the game (a rendering thread of its own, as on a device).
 *
 * Usage: JvmBridgeTest ASSET_DIR                      the bridge test
 *        JvmBridgeTest --no-game-activity ASSET_DIR   the game's activity class is left off the class
 *                                                     path: its calls are skipped and the game goes on
 *        JvmBridgeTest --leak                         leaks local references on purpose (JNI checking
 *                                                     must say so)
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
    private static final String PRIVACY = "PebbleEngineActivity.openURL(https://pebbletown.example/privacy/4)";
    private static final int MANY = 10_000;
    private static final String GAME_ACTIVITY = "com.larkspur.pebbletown.PebbleTown";
    private static final String GAME_CLASS = "com/larkspur/pebbletown/PebbleTown";

    private static int failures;

    private JvmBridgeTest() {}

    private static void check(boolean ok, String what) {
        if (!ok) {
            failures++;
            System.out.println("FAILED: " + what);
        }
    }

    /** The requests made since the last look; each must have arrived on the thread that drives the game. */
    private static List<String> takeCalls(String when) {
        List<String> calls = JavaCallLog.calls();
        List<Thread> threads = JavaCallLog.threads();
        JavaCallLog.clear();
        Thread self = Thread.currentThread();
        for (int i = 0; i < threads.size(); i++) {
            if (threads.get(i) != self) {
                check(false, when + ": " + calls.get(i) + " arrived on " + threads.get(i) + ", not on " + self);
                break;
            }
        }
        return calls;
    }

    /** The requests made since the last look must be exactly these. */
    private static void expectCalls(String when, String... expected) {
        List<String> calls = takeCalls(when);
        check(calls.equals(List.of(expected)), when + ": expected " + List.of(expected) + ", got " + calls);
    }

    private static List<String> lines(String text) {
        return text.isEmpty() ? List.of() : Arrays.asList(text.split("\n"));
    }

    /** What the bridge was asked since the last look (whether or not it found the method). */
    private static void expectBridge(String when, String... expected) {
        List<String> calls = lines(JvmHarness.takeBridgeCalls());
        check(calls.equals(List.of(expected)), when + ": bridge expected " + List.of(expected) + ", got " + calls);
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
        boolean withoutActivity = args.length == 2 && args[0].equals("--no-game-activity");
        if (args.length != 1 && !withoutActivity) {
            System.out.println("usage: JvmBridgeTest ASSET_DIR | --no-game-activity ASSET_DIR | --leak");
            System.exit(2);
        }
        String assets = args[args.length - 1];
        Path data = Files.createTempDirectory("pebbletown-jvm");
        try {
            // The game runs on a thread of its own, like a device's rendering thread.
            Thread render = new Thread(() -> {
                if (withoutActivity) {
                    runWithoutGameActivity(assets, data);
                } else {
                    run(assets, data);
                }
            }, "pebbletown-render");
            render.setUncaughtExceptionHandler((t, e) -> {
                e.printStackTrace(System.out);
                check(false, "uncaught " + e);
            });
            render.start();
            render.join();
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
        check(JvmHarness.tapPicture("main screen/quillfern.png"), "privacy button shown");
        JvmHarness.step(2);
        expectCalls("privacy button of the main menu", PRIVACY);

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
        takeCalls("popup started");
        JvmHarness.back();
        expectCalls("back key on the popup", EXIT_DIALOG);

        // A second surface (lost graphics context) restores the graphics without a new launch.
        PebbleEngineRenderer.nativeInit(960, 1280);
        JvmHarness.step(30);
        expectScene("after a second surface", "PopUp");
        expectCalls("after a second surface");

        // Many calls in one native frame: each must let go of its local references.
        JvmHarness.repeatInterstitial(MANY);
        List<String> calls = takeCalls("many calls");
        check(calls.size() == MANY, MANY + " interstitial requests arrive, got " + calls.size());
        check(calls.stream().allMatch(MID_AD::equals), "every request is " + MID_AD);

        // Lookups that fail skip the call and leave no Java exception behind (it would be thrown here).
        check(JvmHarness.callMissing() == 0, "missing classes and methods are not found");
        expectCalls("missing methods");

        // A Java method that throws: the bridge clears the exception (it would be thrown here otherwise),
        // says so in one log line, and the next call goes through.
        JvmHarness.takeLog();
        check(JvmHarness.callThrowing(), "the throwing method is found");
        expectCalls("the throwing method", "JvmHarness.throwing(from native)");
        List<String> log = lines(JvmHarness.takeLog());
        check(log.equals(List.of("Java call org/pebbleengine/test/JvmHarness.throwing threw an exception; cleared")),
                "one log line for the call that threw, got " + log);
        JvmHarness.repeatInterstitial(1);
        expectCalls("the call after the one that threw", MID_AD);
        check(JvmHarness.takeLog().isEmpty(), "a call that returns normally logs nothing");

        JvmHarness.close();
    }

    /** Consent, menu, selection, level start and popup with no game activity class to call. */
    private static void runWithoutGameActivity(String assets, Path data) {
        try {
            Class.forName(GAME_ACTIVITY);
            check(false, GAME_ACTIVITY + " must not be on the class path for this run");
            return;
        } catch (ClassNotFoundException expected) {
            // the point of this run
        }
        check(JvmHarness.open(assets, data.toString(), 960, 1280), "the engine opens headless");

        // No consent stored: the popup slides in, agree hands over to the main menu.
        PebbleEngineRenderer.nativeInit(960, 1280);
        JvmHarness.step(60);
        expectScene("consent screen", "GDPRScene");
        // The platform's activity is still there: its calls go through.
        check(JvmHarness.tapPicture("GDPRView/privacy_policy.png"), "privacy button shown");
        JvmHarness.step(30);
        expectScene("privacy button", "GDPRScene");
        expectCalls("privacy button", PRIVACY);
        expectBridge("privacy button",
                "org/pebbleengine/lib/PebbleEngineActivity.openURL(https://pebbletown.example/privacy/4) found");
        check(JvmHarness.tapPicture("GDPRView/i_agree.png"), "agree button shown");
        JvmHarness.step(30);
        expectScene("after agreeing", "MainScene");
        expectBridge("agree", GAME_CLASS + ".setAdmobBannerVisibility(true) missing");

        JvmHarness.back();
        expectScene("back key on the main menu", "MainScene");
        expectBridge("back key on the main menu", GAME_CLASS + ".showChartBoostInterstital(quit) missing");

        // Two arrivals at the selection: the second one asks for an interstitial.
        check(JvmHarness.tapPicture("main screen/play.png"), "play button shown");
        JvmHarness.step(30);
        expectScene("first arrival at the selection", "SelectionScene");
        check(JvmHarness.tapPicture("others/home.png"), "home button shown");
        JvmHarness.step(30);
        expectScene("home from the selection", "MainScene");
        check(JvmHarness.tapPicture("main screen/play.png"), "play button shown again");
        JvmHarness.step(30);
        expectScene("second arrival at the selection", "SelectionScene");
        expectBridge("two arrivals at the selection", GAME_CLASS + ".showChartBoostInterstital(main) missing");

        check(JvmHarness.tapTagged("selection/level-icon.png", 1), "level 1 icon shown");
        JvmHarness.step(30);
        expectScene("level 1 started", "BabySpaScene");
        expectBridge("level 1 started", GAME_CLASS + ".showChartBoostInterstital(mid) missing");

        check(JvmHarness.startScene("PopUp"), "PopUp is a scene class");
        JvmHarness.step(1);
        JvmHarness.back();
        JvmHarness.step(30);
        expectScene("back key on the popup", "PopUp");
        expectBridge("back key on the popup", GAME_CLASS + ".showExitDialog() missing");

        // Skipped silently: nothing reached Java and the log says nothing about the missing class.
        expectCalls("game activity calls");
        for (String line : lines(JvmHarness.takeLog())) {
            check(!line.contains("PebbleTown") && !line.contains("exception"), "log line about the skip: " + line);
        }
        JvmHarness.close();
    }
}
