// A host for tests and the automation driver: answers isInterstialClosed as told, lacks the
// methods it is told to lack, counts every call by method and keeps the latest calls in order.
// A game left running for days asks thousands of calls; only the counts and a window are kept.
#pragma once

#include <array>
#include <cstddef>
#include <set>
#include <string>

#include "host/host_bridge.h"

namespace host {

class RecordingHost : public HostBackend {
  public:
    // Calls the window keeps; older ones are only counted.
    static constexpr std::size_t kKept = 256;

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
    // The latest calls in a ring of fixed slots, oldest first. Once full, a call takes the
    // oldest slot and its strings, so that a host asked every frame allocates nothing.
    class Window {
      public:
        std::size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }
        const Call& operator[](std::size_t i) const { return slots_[(first_ + i) % kKept]; }
        const Call& front() const { return (*this)[0]; }
        const Call& back() const { return (*this)[size_ - 1]; }

      private:
        friend class RecordingHost;
        // The slot for a new call: the next free one, or the oldest once full.
        Call& next();

        std::array<Call, kKept> slots_;
        std::size_t first_ = 0;
        std::size_t size_ = 0;
    };
    // The latest calls (at most kKept) made to methods that were present, oldest first.
    const Window& log() const { return log_; }
    // Calls made to present methods since the host was made, by name and in all.
    std::size_t count(std::string_view name) const;
    std::size_t total() const { return total_; }

  private:
    void record(const MethodRef& m, std::string_view arg);

    bool interstitialClosed_ = false;
    std::set<std::string, std::less<>> missing_;
    Window log_;
    // Per method, in the order of the bridge's method table.
    std::array<std::size_t, 7> counts_{};
    std::size_t total_ = 0;
};

// Whether name is one of the seven host-bridge method names.
bool isBridgeMethod(std::string_view name);

}  // namespace host
