// The phone's host: the host activity's static Java methods, called over JNI.
#pragma once

#include <jni.h>

#include "host/host_bridge.h"

namespace host {

class JniHost : public HostBackend {
  public:
    // Uses vm for every call (and remembers it for the JNI helper); null keeps the one known.
    explicit JniHost(JavaVM* vm = nullptr);

    // Calls a "()V" method; false when its class or method was not found.
    bool callVoid(const MethodRef& m) override;
    // Calls a "(Ljava/lang/String;)V" method with text; false when it was not found.
    bool callVoidString(const MethodRef& m, std::string_view text) override;
    // Calls a "()Z" method; empty when it was not found.
    std::optional<bool> callBool(const MethodRef& m) override;
};

}  // namespace host
