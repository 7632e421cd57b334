#include "host/recording_host.h"

#include <algorithm>
#include <array>

namespace host {

namespace {

constexpr std::array<const MethodRef*, 7> kMethods{
    &kShowAddBanner,          &kHideAddBanner,         &kShowExitDialogue,   &kOpenURL,
    &kRequestNewInterstitial, &kShowAdmobInterstitial, &kIsInterstialClosed,
};

// The method's place in kMethods, kMethods.size() for a name that is none of them.
std::size_t indexOf(std::string_view name) {
    return std::size_t(std::find_if(kMethods.begin(), kMethods.end(),
                                    [name](const MethodRef* m) { return m->name == name; }) -
                       kMethods.begin());
}

constexpr std::size_t kLongestName = [] {
    std::size_t n = 0;
    for (const MethodRef* m : kMethods) n = std::max(n, m->name.size());
    return n;
}();

}  // namespace

bool isBridgeMethod(std::string_view name) {
    return indexOf(name) < kMethods.size();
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

RecordingHost::Call& RecordingHost::Window::next() {
    if (size_ < kKept) return slots_[(first_ + size_++) % kKept];
    Call& oldest = slots_[first_];
    first_ = (first_ + 1) % kKept;
    return oldest;
}

void RecordingHost::record(const MethodRef& m, std::string_view arg) {
    if (const std::size_t i = indexOf(m.name); i < counts_.size()) ++counts_[i];
    ++total_;
    // Each slot's name is made room for the longest name once, so that what the window holds
    // does not creep up as its slots meet longer names. A call without an argument lets go of
    // the one its slot held (a link's text).
    Call& call = log_.next();
    call.name.reserve(kLongestName);
    call.name.assign(m.name);
    if (arg.empty())
        std::string().swap(call.arg);
    else
        call.arg.assign(arg);
}

bool RecordingHost::callVoid(const MethodRef& m) {
    if (isMissing(m.name)) return false;
    record(m, {});
    return true;
}

bool RecordingHost::callVoidString(const MethodRef& m, std::string_view text) {
    if (isMissing(m.name)) return false;
    record(m, text);
    return true;
}

std::optional<bool> RecordingHost::callBool(const MethodRef& m) {
    if (isMissing(m.name)) return std::nullopt;
    record(m, {});
    return interstitialClosed_;
}

std::size_t RecordingHost::count(std::string_view name) const {
    const std::size_t i = indexOf(name);
    return i < counts_.size() ? counts_[i] : 0;
}

}  // namespace host
