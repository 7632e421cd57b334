// Our small JNI helper: the process's Java VM, the calling thread's JNIEnv, and static method
// lookup by class, name and signature.
#pragma once

#include <jni.h>

#include <string_view>

namespace host::jni {

// Remembers the process's Java VM (from JNI_OnLoad on the phone, or from a test's launcher).
void setJavaVM(JavaVM* vm);
// The remembered Java VM, or null.
JavaVM* javaVM();

// The calling thread's JNIEnv, attaching the thread first if needed; null without a VM.
JNIEnv* currentEnv();

struct StaticMethodInfo {
    JNIEnv* env = nullptr;
    jclass classID = nullptr;  // a local reference: the caller deletes it
    jmethodID methodID = nullptr;
};

// Looks up a static method. On failure clears the pending Java exception, leaves no local
// reference behind, and returns false.
bool getStaticMethodInfo(StaticMethodInfo& info, const char* className, const char* methodName,
                         const char* signature);

// Clears a Java exception left pending (e.g. thrown by a called method); true if there was one.
bool clearPendingException(JNIEnv* env);

// A new Java string (a local reference) holding text, read as UTF-8: NewStringUTF when the
// bytes are valid for it, else built from UTF-16 (bad bytes become U+FFFD). Null if out of memory.
jstring newString(JNIEnv* env, std::string_view text);

}  // namespace host::jni
