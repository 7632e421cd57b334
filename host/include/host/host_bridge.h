// The host bridge: the game's calls into the host activity (advertising banner, interstitial,
// exit dialogue, store links). Every call looks its method up by class, name and signature;
// a failed lookup skips the call silently. The backend behind it (JNI on the phone, the desktop
// host in the window, a recording host in tests) is chosen by the platform; callers never see it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/signal.h"

namespace host {

// The Java classes the methods live on.
inline constexpr std::string_view kHostActivityClass = "com/dalewick/game/HostActivity";
inline constexpr std::string_view kEngineActivityClass = "com/dalewick/engine/EngineActivity";

struct MethodRef {
    std::string_view className;
    std::string_view name;
    std::string_view signature;
};

// The seven methods, with the classes and JNI signatures the game calls them by.
inline constexpr MethodRef kShowAddBanner{kHostActivityClass, "showAddBanner", "()V"};
inline constexpr MethodRef kHideAddBanner{kHostActivityClass, "hideAddBanner", "()V"};
inline constexpr MethodRef kShowExitDialogue{kHostActivityClass, "showExitDialogue", "()V"};
inline constexpr MethodRef kOpenURL{kEngineActivityClass, "openURL", "(Ljava/lang/String;)V"};
inline constexpr MethodRef kRequestNewInterstitial{kHostActivityClass, "requestNewInterstitial",
                                                   "()V"};
inline constexpr MethodRef kShowAdmobInterstitial{kHostActivityClass, "showAdmobInterstitial",
                                                  "()V"};
inline constexpr MethodRef kIsInterstialClosed{kHostActivityClass, "isInterstialClosed", "()Z"};

// What a host must offer: static method calls that report whether the method was found.
class HostBackend {
  public:
    virtual ~HostBackend() = default;
    // Calls a "()V" method; false when the lookup failed and nothing was called.
    virtual bool callVoid(const MethodRef& m) = 0;
    // Calls a "(Ljava/lang/String;)V" method with text; false when the lookup failed.
    virtual bool callVoidString(const MethodRef& m, std::string_view text) = 0;
    // Calls a "()Z" method; empty when the lookup failed.
    virtual std::optional<bool> callBool(const MethodRef& m) = 0;
};

// One call as it was made, for recorders: the method's name, the argument of openURL, the
// answer of isInterstialClosed, and whether the method was found.
struct HostCall {
    std::string_view name;
    std::string_view arg;
    std::optional<bool> result;
    bool found = true;
};

// Installs the backend used from now on (the bridge keeps it). Null installs a host that
// provides no method at all.
void setBackend(std::unique_ptr<HostBackend> backend);
HostBackend* backend();
// Emitted after every call.
engine::Signal<const HostCall&>& calls();

void showAddBanner();
void hideAddBanner();
void showExitDialogue();
void openURL(const char* url);
void requestNewInterstitial();
void showAdmobInterstitial();
// The host's answer, or empty when it has no such method.
std::optional<bool> isInterstialClosed();

}  // namespace host
