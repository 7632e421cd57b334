// Stand-in for the game's host activity with all six methods the native side calls.
package com.dalewick.game;

import com.dalewick.engine.EngineActivity;

public class HostActivity extends EngineActivity {
    // What isInterstialClosed answers.
    public static boolean interstitialClosed = false;

    public static void showAddBanner() {
        record("showAddBanner", null);
    }

    public static void hideAddBanner() {
        record("hideAddBanner", null);
    }

    public static void showExitDialogue() {
        record("showExitDialogue", null);
    }

    public static void requestNewInterstitial() {
        record("requestNewInterstitial", null);
    }

    public static void showAdmobInterstitial() {
        record("showAdmobInterstitial", null);
    }

    public static boolean isInterstialClosed() {
        record("isInterstialClosed", null);
        return interstitialClosed;
    }
}
