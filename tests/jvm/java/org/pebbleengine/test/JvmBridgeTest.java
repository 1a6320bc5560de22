package org.pebbleengine.test;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import org.pebbleengine.lib.JavaCallLog;
import org.pebbleengine.lib.PebbleEngineRenderer;

/**
 * Loads the game library into a real JVM and plays the game as a device's rendering thread would,
 * only through the library's entry points: surfaces, frames, touches, the back key, pause and resume.
 * Checks that the game's requests reach the Java classes with the right method and argument, on that
 * thread.
 *
 * Usage: JvmBridgeTest ASSET_DIR LEVEL1_SCRIPT         the whole test
 *        JvmBridgeTest --no-game-activity ASSET_DIR    the game's activity class is left off the class
 *                                                      path: its calls are skipped and the game goes on
 *        JvmBridgeTest --leak                          leaks local references on purpose (JNI checking
 *                                                      must say so)
 *        JvmBridgeTest --first-screens CASE ASSET_DIR LIST
 *                                                      the asset root given to the game has the build's
 *                                                      list of first pictures (CASE listed), a corrupt
 *                                                      one (corrupt) or none (missing) beside the packs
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

    private static void tap(Device device, String picture) {
        check(device.tap(picture), picture + " is shown in " + JvmHarness.sceneClass());
    }

    /** A link asks the grown-up's sum first: nothing reaches Java until its answer is typed. */
    private static void answerGate(Device device, String what, String digits) {
        device.frames(20);
        expectCalls(what + " before the grown-up's answer");
        for (char d : digits.toCharArray()) {
            tap(device, "gate/key-" + d + ".png");
            device.frames(1);
        }
    }

    /** Calls every entry point once, the touches at a point in surface pixels. */
    private static void everyEntryPoint(boolean withSurfaces, float[] at) {
        int[] ids = {0};
        float[] xs = {at[0]};
        float[] ys = {at[1]};
        if (withSurfaces) {
            PebbleEngineRenderer.nativeSetDirectories("/nonexistent-assets", "/nonexistent-data");
            PebbleEngineRenderer.nativeInit(240, 320);
        }
        PebbleEngineRenderer.nativeSurfaceChanged(480, 640);
        PebbleEngineRenderer.nativeDrawFrame();
        PebbleEngineRenderer.nativeTouchesBegan(ids, xs, ys);
        PebbleEngineRenderer.nativeTouchesMoved(ids, xs, ys);
        PebbleEngineRenderer.nativeTouchesEnded(ids, xs, ys);
        PebbleEngineRenderer.nativeTouchesCancelled(ids, xs, ys);
        PebbleEngineRenderer.nativeBackKey();
        PebbleEngineRenderer.nativePause();
        PebbleEngineRenderer.nativeResume();
    }

    /** Every one of these entry points left a line saying it was refused for `why`. */
    private static void expectRefused(String when, String why, List<String> log, String... calls) {
        for (String call : calls) {
            check(log.stream().anyMatch(l -> l.startsWith(call + ":") && l.contains(why)),
                    when + ": no line says " + call + " was refused (" + why + ")");
        }
    }

    public static void main(String[] args) throws Exception {
        if (args.length == 1 && args[0].equals("--leak")) {
            JvmHarness.leakLocalRefs(200);
            System.out.println("leaked 200 local references");
            return;
        }
        if (args.length == 4 && args[0].equals("--first-screens")) {
            firstScreensCase(args[1], Path.of(args[2]), Path.of(args[3]));
            return;
        }
        boolean withoutActivity = args.length == 2 && args[0].equals("--no-game-activity");
        if (args.length != 2) {
            System.out.println("usage: JvmBridgeTest ASSET_DIR LEVEL1_SCRIPT | --no-game-activity ASSET_DIR | --leak");
            System.exit(2);
        }
        String assets = withoutActivity ? args[1] : args[0];
        Path data = Files.createTempDirectory("pebbletown-jvm");
        try {
            onRenderThread(() -> {
                if (withoutActivity) {
                    runWithoutGameActivity(new Device(assets, data.toString()));
                } else {
                    run(new Device(assets, data.toString()), data, Path.of(args[1]));
                }
            });
        } finally {
            removeTree(data);
        }
        finish();
    }

    private interface Body {
        void run() throws Exception;
    }

    /** The game runs on a thread of its own, like a device's rendering thread. */
    private static void onRenderThread(Body body) throws InterruptedException {
        Thread render = new Thread(() -> {
            try {
                body.run();
            } catch (Exception e) {
                throw new RuntimeException(e);
            }
        }, "pebbletown-render");
        render.setUncaughtExceptionHandler((t, e) -> {
            e.printStackTrace(System.out);
            check(false, "uncaught " + e);
        });
        render.start();
        render.join();
    }

    private static void removeTree(Path dir) throws java.io.IOException {
        try (var files = Files.walk(dir)) {
            files.sorted(Collections.reverseOrder()).forEach(p -> p.toFile().delete());
        }
    }

    private static void finish() {
        System.out.println(failures == 0 ? "jvm bridge: all checks passed" : "jvm bridge: " + failures + " failed");
        System.exit(failures == 0 ? 0 : 1);
    }

    /**
     * The game started on an asset root with the build's list of first pictures (listed), a corrupt list
     * (corrupt) or none (missing) at its top, beside the packs, as a phone's asset root is. The root is the
     * build's assets linked entry by entry, plus the list.
     */
    private static void firstScreensCase(String which, Path assets, Path list) throws Exception {
        boolean listed = which.equals("listed");
        boolean corrupt = which.equals("corrupt");
        if (!listed && !corrupt && !which.equals("missing")) {
            System.out.println("--first-screens: CASE is listed, corrupt or missing, not " + which);
            System.exit(2);
        }
        Path root = Files.createTempDirectory("pebbletown-jvm-assets");
        Path data = Files.createTempDirectory("pebbletown-jvm");
        try {
            try (var entries = Files.list(assets)) {
                for (Path entry : (Iterable<Path>) entries::iterator) {
                    Files.createSymbolicLink(root.resolve(entry.getFileName()), entry.toAbsolutePath());
                }
            }
            if (listed) Files.copy(list, root.resolve("first-screens.txt"));
            if (corrupt) Files.writeString(root.resolve("first-screens.txt"), "BabySpaScene\tspa/back.png\tsix\n");
            onRenderThread(() -> readsTheInvitedLevelAhead(new Device(root.toString(), data.toString()), which));
        } finally {
            removeTree(root);
            removeTree(data);
        }
        finish();
    }

    /** Consent, then the selection, which invites to level 1 on a first run: it is read ahead only with a list. */
    private static void readsTheInvitedLevelAhead(Device device, String which) {
        final String level = "BabySpaScene";
        JvmHarness.watch();
        device.surfaceCreated(960, 1280);
        device.frames(60);
        expectScene(which + ": consent screen", "GDPRScene");
        List<String> about = lines(JvmHarness.takeLog()).stream().filter(l -> l.contains("first pictures")).toList();
        if (which.equals("corrupt")) {
            check(about.size() == 1 && about.get(0).contains("cannot be read") && about.get(0).contains("line 1"),
                    "corrupt: one log line says the list cannot be read, got " + about);
        } else {
            check(about.isEmpty(), which + ": no log line about the list, got " + about);
        }
        tap(device, "GDPRView/i_agree.png");
        device.frames(30);
        tap(device, "main screen/play.png");
        device.frames(2);
        expectScene(which + ": selection", "SelectionScene");
        int[] counts = JvmHarness.firstScreens(level);
        for (int i = 0; i < 300 && counts[1] < counts[0]; i++) {
            device.frames(1);
            counts = JvmHarness.firstScreens(level);
        }
        if (which.equals("listed")) {
            check(counts[0] > 0, "listed: the list has pictures of " + level + " the selection does not show");
            check(counts[1] == counts[0], "listed: " + counts[1] + " of " + level + "'s " + counts[0]
                    + " first pictures are ready at the selection");
            check(counts[2] >= counts[0], "listed: " + counts[2] + " pictures read ahead, " + counts[0] + " listed");
        } else {
            check(counts[0] == 0, which + ": nothing listed, got " + counts[0]);
            check(counts[2] == 0, which + ": nothing read ahead at the selection, got " + counts[2]);
        }
        // The game plays on: level 1 opens from the selection and runs.
        tap(device, "selection/1.png");
        device.frames(60);
        expectScene(which + ": level 1", level);
        check(!device.ended(), which + ": the game goes on");
    }

    /** Consent on a first run, the menu's requests, level 1 played to its photo, pause, a second surface. */
    private static void run(Device device, Path data, Path level1) throws Exception {
        JvmHarness.watch();
        check(JvmHarness.sceneClass().isEmpty(), "nothing runs before the first surface");

        // Calls before any surface, in the wrong order, start nothing and break nothing.
        everyEntryPoint(false, new float[] {120, 160});
        check(JvmHarness.sceneClass().isEmpty(), "calls before the first surface start nothing");
        // A surface larger than any the engine draws into is refused: the game does not start.
        PebbleEngineRenderer.nativeInit(46341, 46341);
        check(JvmHarness.sceneClass().isEmpty(), "a 46341 x 46341 surface starts nothing");
        check(lines(JvmHarness.takeLog()).stream().anyMatch(l -> l.contains("46341 x 46341")),
                "the refused surface has a log line");

        // The first surface starts the game: the consent screen, its popup sliding in.
        device.surfaceCreated(240, 320);
        device.frames(1);
        expectScene("first frame", "GDPRScene");
        expectCalls("before the consent screen hands over");
        device.frames(60);
        tap(device, "GDPRView/privacy_policy.png");
        answerGate(device, "privacy button of the consent screen", "12");
        expectCalls("privacy button of the consent screen", PRIVACY);
        // The finger on "I agree" lifts while the app is in the background: its release never comes,
        // and the button still works afterwards.
        float[] agree = JvmHarness.pictureAt("GDPRView/i_agree.png");
        check(agree != null, "agree button shown");
        device.touch('b', 0, agree);
        device.frames(1);
        device.pause();
        device.frames(30);
        device.resume();
        device.frames(1);
        expectScene("after a pause with a finger down", "GDPRScene");
        tap(device, "GDPRView/i_agree.png");
        device.frames(1);
        expectScene("after agreeing", "MainScene");
        expectCalls("consent screen handing over", BANNER);

        // A second thread calls every entry point (touches on the play button) while this one draws:
        // each call is refused with a log line and the game goes on as if they never came.
        device.frames(30);
        JvmHarness.takeLog();
        float[] play = JvmHarness.pictureAt("main screen/play.png");
        check(play != null, "play button shown");
        Thread other = new Thread(() -> {
            long end = System.nanoTime() + 500_000_000L;
            while (System.nanoTime() < end) everyEntryPoint(true, play);
        }, "second-thread");
        other.start();
        while (other.isAlive()) device.frames(1);
        other.join();
        device.frames(30);
        expectScene("after a second thread's calls", "MainScene");
        expectCalls("after a second thread's calls");
        expectRefused("a second thread", "another thread", lines(JvmHarness.takeLog()), "nativeSetDirectories",
                "nativeInit", "nativeSurfaceChanged", "nativeDrawFrame", "nativeTouches", "nativeBackKey",
                "nativePause", "nativeResume");

        tap(device, "main screen/rate-us.png");
        answerGate(device, "rate-us button", "14");
        expectCalls("rate-us button", RATE_US);
        tap(device, "main screen/moregames.png");
        answerGate(device, "more-games button", "13");
        expectCalls("more-games button", MORE_GAMES);
        tap(device, "main screen/quillfern.png");
        answerGate(device, "privacy button of the main menu", "11");
        expectCalls("privacy button of the main menu", PRIVACY);
        device.back();
        expectCalls("back key on the main menu", QUIT_AD);
        device.back();
        expectCalls("back key on the main menu again", QUIT_AD);

        // The level selection asks for an interstitial on every second arrival, 0.2 s after it starts.
        tap(device, "main screen/play.png");
        device.frames(30);
        expectScene("first arrival at the level selection", "SelectionScene");
        expectCalls("first arrival at the level selection");
        tap(device, "others/home.png");
        device.frames(30);
        tap(device, "main screen/play.png");
        device.frames(30);
        expectScene("second arrival at the level selection", "SelectionScene");
        expectCalls("second arrival at the level selection", MAIN_AD);

        // Level 1 by touches, as its replay plays it, to the level photo and the popup; it asks for an
        // interstitial 0.2 s after it starts.
        String played = device.play(level1);
        check(played.isEmpty(), played);
        device.frames(30);
        check(takeCalls("level 1").equals(List.of(MID_AD)), "level 1 asks for one interstitial");
        expectScene("after level 1", "PopUp");
        // The photo is written beside the game's frames: give it up to 5 s.
        Path photoFile = data.resolve("level1.png");
        for (int i = 0; i < 300 && !Files.exists(photoFile); i++) device.frames(1);
        byte[] photo = Files.exists(photoFile) ? Files.readAllBytes(photoFile) : new byte[0];
        check(photo.length > 8 && photo[1] == 'P' && photo[2] == 'N' && photo[3] == 'G', "level1.png is a PNG");
        check(Files.readString(data.resolve("settings.txt")).contains("2"), "the progress is stored");
        device.back();
        expectCalls("back key on the popup", EXIT_DIALOG);

        // A second surface (lost graphics context) of another size restores the graphics without a new
        // launch; touches are read in the new size.
        device.pause();
        device.surfaceCreated(480, 640);
        device.resume();
        device.frames(30);
        expectScene("after a second surface", "PopUp");
        expectCalls("after a second surface");
        device.frames(150);
        tap(device, "others/next.png");
        device.frames(2);
        expectScene("popup's next button on the second surface", "LastScene");
        check(!device.ended(), "the game goes on");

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
    }

    /** Consent, menu, selection and level start with no game activity class to call. */
    private static void runWithoutGameActivity(Device device) {
        try {
            Class.forName(GAME_ACTIVITY);
            check(false, GAME_ACTIVITY + " must not be on the class path for this run");
            return;
        } catch (ClassNotFoundException expected) {
            // the point of this run
        }
        JvmHarness.watch();
        device.surfaceCreated(960, 1280);
        device.frames(60);
        expectScene("consent screen", "GDPRScene");
        // The platform's activity is still there: its calls go through.
        tap(device, "GDPRView/privacy_policy.png");
        answerGate(device, "privacy button", "12");
        device.frames(30);
        expectScene("privacy button", "GDPRScene");
        expectCalls("privacy button", PRIVACY);
        expectBridge("privacy button",
                "org/pebbleengine/lib/PebbleEngineActivity.openURL(https://pebbletown.example/privacy/4) found");
        tap(device, "GDPRView/i_agree.png");
        device.frames(30);
        expectScene("after agreeing", "MainScene");
        expectBridge("agree", GAME_CLASS + ".setAdmobBannerVisibility(true) missing");

        device.back();
        expectScene("back key on the main menu", "MainScene");
        expectBridge("back key on the main menu", GAME_CLASS + ".showChartBoostInterstital(quit) missing");

        // Two arrivals at the selection: the second one asks for an interstitial.
        tap(device, "main screen/play.png");
        device.frames(30);
        expectScene("first arrival at the selection", "SelectionScene");
        tap(device, "others/home.png");
        device.frames(30);
        expectScene("home from the selection", "MainScene");
        tap(device, "main screen/play.png");
        device.frames(30);
        expectScene("second arrival at the selection", "SelectionScene");
        expectBridge("two arrivals at the selection", GAME_CLASS + ".showChartBoostInterstital(main) missing");

        tap(device, "selection/1.png");
        device.frames(30);
        expectScene("level 1 started", "BabySpaScene");
        expectBridge("level 1 started", GAME_CLASS + ".showChartBoostInterstital(mid) missing");
        device.back();
        device.frames(2);
        expectScene("back key in level 1", "SelectionScene");

        // Skipped silently: nothing reached Java and the log says nothing about the missing class.
        expectCalls("game activity calls");
        for (String line : lines(JvmHarness.takeLog())) {
            check(!line.contains("PebbleTown") && !line.contains("exception"), "log line about the skip: " + line);
        }

        // Touch arrays that do not fit together are logged and left out; the game goes on.
        float[] home = JvmHarness.pictureAt("others/home.png");
        check(home != null, "home button shown");
        PebbleEngineRenderer.nativeTouchesBegan(new int[] {0, 1}, new float[] {home[0]}, new float[] {home[1]});
        PebbleEngineRenderer.nativeTouchesBegan(null, null, null);
        device.frames(30);
        expectScene("touches that do not fit together", "SelectionScene");
        List<String> log = lines(JvmHarness.takeLog());
        check(log.equals(List.of("touches: 2 ids with 1 x and 1 y values; the touches are left out",
                        "touches: a missing array; the touches are left out")),
                "one log line for each set left out, got " + log);

        // The quit dialog's yes ends the game: the next frame tells the platform to close.
        device.back();
        device.frames(30);
        expectScene("back key on the selection", "MainScene");
        device.back();
        device.frames(60);
        check(!device.ended(), "the game runs while the quit dialog is open");
        tap(device, "main screen/yes.png");
        device.frames(2);
        check(device.ended(), "the frame after the quit dialog's yes says the game has ended");

        // Once the game has asked to end, every call but the frame's is refused with a log line.
        JvmHarness.takeLog();
        everyEntryPoint(true, new float[] {120, 160});
        check(!PebbleEngineRenderer.nativeDrawFrame(), "a frame after the end still says the game has ended");
        expectRefused("after the end", "asked to end", lines(JvmHarness.takeLog()), "nativeSetDirectories",
                "nativeInit", "nativeSurfaceChanged", "nativeTouches", "nativeBackKey", "nativePause", "nativeResume");
    }
}
