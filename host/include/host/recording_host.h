// A host for tests and the automation driver: answers isInterstialClosed as told, lacks the
// methods it is told to lack, and keeps every call in order.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "host/host_bridge.h"

namespace host {

class RecordingHost : public HostBackend {
  public:
    bool callVoid(const MethodRef& m) override;
    bool callVoidString(const MethodRef& m, std::string_view text) override;
    std::optional<bool> callBool(const MethodRef& m) override;

    void setInterstitialClosed(bool closed) { interstitialClosed_ = closed; }
    // name is one of the seven method names; false if it is not.
    bool setMissing(std::string_view name, bool missing);
    bool isMissing(std::string_view name) const;

    struct Call {
        std::string name;
        std::string arg;
    };
    // Calls made to methods that were present.
    const std::vector<Call>& log() const { return log_; }
    std::size_t count(std::string_view name) const;

  private:
    bool interstitialClosed_ = false;
    std::set<std::string, std::less<>> missing_;
    std::vector<Call> log_;
};

// Whether name is one of the seven host-bridge method names.
bool isBridgeMethod(std::string_view name);

}  // namespace host
