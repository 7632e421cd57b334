/*
 * Passes the game's requests to the phone, such as banners, links and the exit dialogue, to one
 * installed backend, then emits a HostCall on a shared signal saying whether the method was found.
 * The signal fires after the backend has returned, and also when the lookup failed. The backend
 * slot is never empty, so no request tests it for null.
 */
#include "host/host_bridge.h"

#include <utility>

namespace host {

namespace {

// What runs when nothing is installed: every lookup fails, so every call is skipped.
class NoHost : public HostBackend {
  public:
    bool callVoid(const MethodRef&) override { return false; }
    bool callVoidString(const MethodRef&, std::string_view) override { return false; }
    std::optional<bool> callBool(const MethodRef&) override { return std::nullopt; }
};

std::unique_ptr<HostBackend>& installed() {
    static std::unique_ptr<HostBackend> backend = std::make_unique<NoHost>();
    return backend;
}

void callVoid(const MethodRef& m) {
    const bool found = installed()->callVoid(m);
    calls().emit(HostCall{m.name, {}, std::nullopt, found});
}

}  // namespace

void setBackend(std::unique_ptr<HostBackend> backend) {
    // The previous backend is destroyed here, so a pointer got earlier from backend() must not be
    // used afterwards.
    installed() = backend ? std::move(backend) : std::make_unique<NoHost>();
}

HostBackend* backend() {
    return installed().get();
}

engine::Signal<const HostCall&>& calls() {
    static engine::Signal<const HostCall&> signal;
    return signal;
}

void showAddBanner() {
    callVoid(kShowAddBanner);
}
void hideAddBanner() {
    callVoid(kHideAddBanner);
}
void showExitDialogue() {
    callVoid(kShowExitDialogue);
}
void requestNewInterstitial() {
    callVoid(kRequestNewInterstitial);
}
void showAdmobInterstitial() {
    callVoid(kShowAdmobInterstitial);
}

void openURL(const char* url) {
    // A null link is no link: there is nothing to open, so the host is not bothered.
    if (url == nullptr) return;
    const std::string_view text(url);
    const bool found = installed()->callVoidString(kOpenURL, text);
    calls().emit(HostCall{kOpenURL.name, text, std::nullopt, found});
}

std::optional<bool> isInterstialClosed() {
    const std::optional<bool> answer = installed()->callBool(kIsInterstialClosed);
    // An empty answer means not found, while false is a real answer from a method that was found.
    calls().emit(HostCall{kIsInterstialClosed.name, {}, answer, answer.has_value()});
    return answer;
}

}  // namespace host
