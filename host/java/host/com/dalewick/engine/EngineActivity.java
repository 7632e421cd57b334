// Stand-in for the engine's base activity: records every call so native tests can read it back.
package com.dalewick.engine;

import java.util.ArrayList;
import java.util.List;

public class EngineActivity {
    private static final List<String> calls = new ArrayList<>();
    private static String failIn = null;

    // Records one call; throws when told to, as a faulty host method would.
    protected static void record(String name, String arg) {
        calls.add(arg == null ? name : name + ":" + arg);
        if (name.equals(failIn)) {
            throw new IllegalStateException(name + " failed on purpose");
        }
    }

    public static void openURL(String url) {
        record("openURL", url);
    }

    // The calls so far, oldest first.
    public static String[] recorded() {
        return calls.toArray(new String[0]);
    }

    public static int recordedCount() {
        return calls.size();
    }

    public static void reset() {
        calls.clear();
        failIn = null;
    }

    // The method of that name throws from now on (null: none does).
    public static void failIn(String name) {
        failIn = name;
    }
}
