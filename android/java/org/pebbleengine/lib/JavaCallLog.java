package org.pebbleengine.lib;

import java.util.ArrayList;
import java.util.List;

/**
 * What the native side asked of the Java side on a desktop JVM, where there is no advertising, dialog
 * or browser: each request is kept as "Class.method(argument)" together with the thread it arrived on,
 * and printed, unless the system property "pebbletown.quiet" is true.
 */
public final class JavaCallLog {
    private static final List<String> calls = new ArrayList<>();
    private static final List<Thread> threads = new ArrayList<>();

    private JavaCallLog() {}

    public static synchronized void record(String cls, String method, String arg) {
        String call = cls + "." + method + "(" + (arg == null ? "" : arg) + ")";
        calls.add(call);
        threads.add(Thread.currentThread());
        if (!Boolean.getBoolean("pebbletown.quiet")) {
            System.out.println("java call: " + call);
        }
    }

    /** A copy of every request so far, oldest first. */
    public static synchronized List<String> calls() {
        return new ArrayList<>(calls);
    }

    /** The thread each request of calls() arrived on, in the same order. */
    public static synchronized List<Thread> threads() {
        return new ArrayList<>(threads);
    }

    public static synchronized int count() {
        return calls.size();
    }

    public static synchronized void clear() {
        calls.clear();
        threads.clear();
    }
}
