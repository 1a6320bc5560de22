package org.pebbleengine.test;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.pebbleengine.lib.PebbleEngineRenderer;

/**
 * What a device's rendering thread does with the game library: makes surfaces, draws frames and hands
 * over touches (in surface pixels), the back key and the app's trips to the background. Also plays
 * the touch lines of a replay script (down, move, up with finger=N, tap, drag, wait, frames,
 * expect-scene) through those same calls.
 */
final class Device {
    private static final float WORLD_W = 960, WORLD_H = 1280;
    private static final double FRAME = 1.0 / 60.0;

    private final PebbleEngineRenderer renderer;
    private int width, height;
    private boolean ended;

    Device(String assetDir, String writableDir) {
        renderer = new PebbleEngineRenderer(assetDir, writableDir);
    }

    void surfaceCreated(int w, int h) {
        width = w;
        height = h;
        renderer.onSurfaceCreated(w, h);
        renderer.onSurfaceChanged(w, h);
    }

    void surfaceChanged(int w, int h) {
        width = w;
        height = h;
        renderer.onSurfaceChanged(w, h);
    }

    void frames(int n) {
        for (int i = 0; i < n && !ended; i++) ended = !renderer.onDrawFrame();
    }

    boolean ended() {
        return ended;
    }

    void pause() {
        PebbleEngineRenderer.nativePause();
    }

    void resume() {
        PebbleEngineRenderer.nativeResume();
    }

    void back() {
        PebbleEngineRenderer.nativeBackKey();
        frames(1);
    }

    /** World points (origin bottom-left, 960 x 1280) to surface pixels. */
    float[] view(float x, float y) {
        return new float[] {x * width / WORLD_W, (WORLD_H - y) * height / WORLD_H};
    }

    /** One phase of one finger at surface pixels (no frame). */
    void touch(char phase, int finger, float[] at) {
        int[] ids = {finger};
        float[] xs = {at[0]};
        float[] ys = {at[1]};
        switch (phase) {
            case 'b' -> PebbleEngineRenderer.nativeTouchesBegan(ids, xs, ys);
            case 'm' -> PebbleEngineRenderer.nativeTouchesMoved(ids, xs, ys);
            case 'e' -> PebbleEngineRenderer.nativeTouchesEnded(ids, xs, ys);
            default -> PebbleEngineRenderer.nativeTouchesCancelled(ids, xs, ys);
        }
    }

    /** Down, a frame, up, a frame on the centre of the picture; false when nothing shows it. */
    boolean tap(String picture) {
        float[] at = JvmHarness.pictureAt(picture);
        if (at == null) return false;
        touch('b', 0, at);
        frames(1);
        touch('e', 0, at);
        frames(1);
        return true;
    }

    /** Plays a replay script's lines; returns what went wrong ("" when every line played). */
    String play(Path script) throws IOException {
        List<String> lines = Files.readAllLines(script);
        for (int n = 0; n < lines.size(); n++) {
            String why = playLine(lines.get(n));
            if (!why.isEmpty()) return script.getFileName() + " line " + (n + 1) + ": " + why;
        }
        return "";
    }

    private String playLine(String line) {
        List<String> words = words(line);
        if (words.isEmpty()) return "";
        String command = words.get(0);
        List<float[]> targets = new ArrayList<>();
        int finger = 0;
        List<Double> numbers = new ArrayList<>();
        for (int i = 1; i < words.size(); i++) {
            String w = words.get(i);
            if (w.startsWith("\"")) {
                float[] at = JvmHarness.pictureAt(w.substring(1));
                if (at == null) return "no visible node shows " + w + "\"";
                targets.add(at);
            } else if (w.startsWith("finger=")) {
                finger = Integer.parseInt(w.substring(7));
            } else if (!command.equals("expect-scene")) {
                numbers.add(Double.parseDouble(w));
            }
        }
        // Numbers before the targets are filled in make up X Y pairs of world points.
        if (command.equals("down") || command.equals("move") || command.equals("up") || command.equals("tap")
                || command.equals("drag")) {
            int needed = command.equals("drag") ? 2 : 1;
            while (targets.size() < needed && numbers.size() >= 2) {
                targets.add(view(numbers.remove(0).floatValue(), numbers.remove(0).floatValue()));
            }
            if (targets.size() < needed) return "missing target";
        }
        switch (command) {
            case "wait" -> frames((int) Math.round(numbers.get(0) / FRAME));
            case "frames" -> frames(numbers.get(0).intValue());
            case "down", "move", "up" -> {
                touch(command.charAt(0) == 'd' ? 'b' : command.charAt(0) == 'm' ? 'm' : 'e', finger, targets.get(0));
                frames(1);
            }
            case "tap" -> {
                touch('b', 0, targets.get(0));
                frames(1);
                touch('e', 0, targets.get(0));
                frames(1);
            }
            case "drag" -> drag(targets.get(0), targets.get(1), numbers.isEmpty() ? 10 : numbers.get(0).intValue(),
                    numbers.size() < 2 ? 0.5 : numbers.get(1));
            case "expect-scene" -> {
                String running = JvmHarness.sceneClass();
                if (!running.equals(words.get(1))) return "expected scene " + words.get(1) + ", running " + running;
            }
            default -> {
                return "not played here: " + command;
            }
        }
        return "";
    }

    /** As the runner drags: down, the moves spread over the time (a frame at least after each), up. */
    private void drag(float[] from, float[] to, int moves, double seconds) {
        int total = (int) Math.round(seconds / FRAME);
        touch('b', 0, from);
        frames(1);
        int done = 0;
        for (int i = 1; i <= moves; i++) {
            float f = (float) i / moves;
            touch('m', 0, new float[] {from[0] + (to[0] - from[0]) * f, from[1] + (to[1] - from[1]) * f});
            int due = Math.max(i, (int) ((double) total * i / moves));
            frames(due - done);
            done = due;
        }
        touch('e', 0, to);
        frames(1);
    }

    /** The words of a line: a "quoted path" is one word (kept with its opening quote); # starts a comment. */
    private static List<String> words(String line) {
        List<String> out = new ArrayList<>();
        int i = 0;
        while (i < line.length()) {
            char c = line.charAt(i);
            if (c == ' ' || c == '\t') {
                i++;
            } else if (c == '#') {
                break;
            } else if (c == '"') {
                int end = line.indexOf('"', i + 1);
                out.add(line.substring(i, end < 0 ? line.length() : end));
                i = end < 0 ? line.length() : end + 1;
            } else {
                int end = i;
                while (end < line.length() && " \t#".indexOf(line.charAt(end)) < 0) end++;
                out.add(line.substring(i, end));
                i = end;
            }
        }
        return out;
    }
}
