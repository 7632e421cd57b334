#include "host/recording_host.h"

#include <algorithm>
#include <array>

namespace host {

namespace {

constexpr std::array<const MethodRef*, 7> kMethods{
    &kShowAddBanner,          &kHideAddBanner,         &kShowExitDialogue,   &kOpenURL,
    &kRequestNewInterstitial, &kShowAdmobInterstitial, &kIsInterstialClosed,
};

}  // namespace

bool isBridgeMethod(std::string_view name) {
    return std::any_of(kMethods.begin(), kMethods.end(),
                       [name](const MethodRef* m) { return m->name == name; });
}

bool RecordingHost::setMissing(std::string_view name, bool missing) {
    if (!isBridgeMethod(name)) return false;
    if (missing)
        missing_.emplace(name);
    else if (auto it = missing_.find(name); it != missing_.end())
        missing_.erase(it);
    return true;
}

bool RecordingHost::isMissing(std::string_view name) const {
    return missing_.contains(name);
}

bool RecordingHost::callVoid(const MethodRef& m) {
    if (isMissing(m.name)) return false;
    log_.push_back({std::string(m.name), {}});
    return true;
}

bool RecordingHost::callVoidString(const MethodRef& m, std::string_view text) {
    if (isMissing(m.name)) return false;
    log_.push_back({std::string(m.name), std::string(text)});
    return true;
}

std::optional<bool> RecordingHost::callBool(const MethodRef& m) {
    if (isMissing(m.name)) return std::nullopt;
    log_.push_back({std::string(m.name), {}});
    return interstitialClosed_;
}

std::size_t RecordingHost::count(std::string_view name) const {
    return std::size_t(
        std::count_if(log_.begin(), log_.end(), [name](const Call& c) { return c.name == name; }));
}

}  // namespace host
