#include "jni_helper.h"

#include <atomic>

namespace host::jni {

namespace {

std::atomic<JavaVM*> gVM{nullptr};

// Detaches a thread that we attached once it ends, so the VM does not keep a dead thread.
struct AttachedThread {
    JavaVM* vm = nullptr;
    ~AttachedThread() {
        if (vm != nullptr) vm->DetachCurrentThread();
    }
};

}  // namespace

void setJavaVM(JavaVM* vm) {
    gVM.store(vm);
}

JavaVM* javaVM() {
    return gVM.load();
}

JNIEnv* currentEnv() {
    JavaVM* vm = javaVM();
    if (vm == nullptr) return nullptr;
    void* env = nullptr;
    const jint got = vm->GetEnv(&env, JNI_VERSION_1_6);
    if (got == JNI_OK) return static_cast<JNIEnv*>(env);
    if (got != JNI_EDETACHED) return nullptr;
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) return nullptr;
    thread_local AttachedThread attached;
    attached.vm = vm;
    return static_cast<JNIEnv*>(env);
}

bool clearPendingException(JNIEnv* env) {
    if (env == nullptr || !env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

bool getStaticMethodInfo(StaticMethodInfo& info, const char* className, const char* methodName,
                         const char* signature) {
    info = {};
    JNIEnv* env = currentEnv();
    if (env == nullptr || className == nullptr || methodName == nullptr || signature == nullptr)
        return false;
    jclass cls = env->FindClass(className);
    if (cls == nullptr) {
        clearPendingException(env);
        return false;
    }
    jmethodID method = env->GetStaticMethodID(cls, methodName, signature);
    if (method == nullptr) {
        clearPendingException(env);
        env->DeleteLocalRef(cls);
        return false;
    }
    info = {env, cls, method};
    return true;
}

}  // namespace host::jni
