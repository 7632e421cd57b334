// An older host activity: it has only the exit dialogue, and no engine base activity exists.
package com.dalewick.game;

import java.util.ArrayList;
import java.util.List;

public class HostActivity {
    private static final List<String> calls = new ArrayList<>();

    public static void showExitDialogue() {
        calls.add("showExitDialogue");
    }

    // Same names as the wanted ones, wrong signatures: a lookup by signature must still fail.
    public static void showAddBanner(int unused) {
        calls.add("showAddBanner(int)");
    }

    public static int isInterstialClosed() {
        calls.add("isInterstialClosed()I");
        return 1;
    }

    public static String[] recorded() {
        return calls.toArray(new String[0]);
    }
}
