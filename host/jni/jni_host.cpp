#include "jni_host.h"

#include <string>

#include "jni_helper.h"

namespace host {

namespace {

// MethodRef holds views; JNI wants zero-terminated names.
struct Lookup {
    jni::StaticMethodInfo info;
    bool found = false;

    explicit Lookup(const MethodRef& m) {
        const std::string cls(m.className), name(m.name), sig(m.signature);
        found = jni::getStaticMethodInfo(info, cls.c_str(), name.c_str(), sig.c_str());
    }
    ~Lookup() {
        if (!found) return;
        // Whatever the method threw must not stay pending for the next JNI call.
        jni::clearPendingException(info.env);
        info.env->DeleteLocalRef(info.classID);
    }
    Lookup(const Lookup&) = delete;
    Lookup& operator=(const Lookup&) = delete;
};

}  // namespace

JniHost::JniHost(JavaVM* vm) {
    if (vm != nullptr) jni::setJavaVM(vm);
}

bool JniHost::callVoid(const MethodRef& m) {
    Lookup call(m);
    if (!call.found) return false;
    call.info.env->CallStaticVoidMethod(call.info.classID, call.info.methodID);
    return true;
}

bool JniHost::callVoidString(const MethodRef& m, std::string_view text) {
    Lookup call(m);
    if (!call.found) return false;
    JNIEnv* env = call.info.env;
    jstring arg = jni::newString(env, text);
    if (arg == nullptr) return true;  // out of memory: the call cannot be made
    env->CallStaticVoidMethod(call.info.classID, call.info.methodID, arg);
    jni::clearPendingException(env);
    env->DeleteLocalRef(arg);
    return true;
}

std::optional<bool> JniHost::callBool(const MethodRef& m) {
    Lookup call(m);
    if (!call.found) return std::nullopt;
    const jboolean answer =
        call.info.env->CallStaticBooleanMethod(call.info.classID, call.info.methodID);
    // A method that threw has no answer; the host reports "not closed".
    if (jni::clearPendingException(call.info.env)) return false;
    return answer == JNI_TRUE;
}

}  // namespace host
