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

// Looks up a static method, in a class remembered with rememberClass() first, else through
// FindClass. On failure clears the exception the lookup raised, leaves no local reference
// behind, and returns false. With a Java exception already pending nothing is looked up or
// called: the exception is left as it is for its owner, a log line says so, and it is false.
bool getStaticMethodInfo(StaticMethodInfo& info, const char* className, const char* methodName,
                         const char* signature);

// Keeps a global reference to cls under className, so that lookups from any thread find it:
// FindClass on a thread the engine attached searches only the system class loader, which does
// not hold the game's classes. A class already remembered under that name is replaced.
void rememberClass(JNIEnv* env, const char* className, jclass cls);
// Finds className with FindClass on the calling thread and remembers it; false if not found
// (the exception FindClass raised is cleared).
bool rememberClass(JNIEnv* env, const char* className);
// Drops every remembered class.
void forgetClasses(JNIEnv* env);

// The work of JNI_OnLoad: keeps the VM and remembers the host classes (found through the class
// loader of the library being loaded). The JNI version the library needs.
jint onLoad(JavaVM* vm);

// Clears a Java exception left pending (e.g. thrown by a called method); true if there was one.
bool clearPendingException(JNIEnv* env);

// A new Java string (a local reference) holding text, read as UTF-8: NewStringUTF when the
// bytes are valid for it, else built from UTF-16 (bad bytes become U+FFFD). Null if out of memory.
jstring newString(JNIEnv* env, std::string_view text);

}  // namespace host::jni
