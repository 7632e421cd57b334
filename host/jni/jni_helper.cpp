/*
 * Finds Java static methods by class, name and signature for whichever thread asks, and turns
 * UTF-8 text into Java strings. onLoad stores the VM and takes global references to the bridge's
 * two classes; getStaticMethodInfo then gets the thread's env from currentEnv, tries the
 * remembered classes first and falls back to FindClass. The VM pointer is atomic and the class
 * list sits behind a mutex, as threads share both. A VM has to be stored first, through onLoad or
 * setJavaVM, or every lookup fails.
 */
#include "jni_helper.h"

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log.h"
#include "host/host_bridge.h"

namespace host::jni {

namespace {

std::atomic<JavaVM*> gVM{nullptr};

// The global reference belongs to the list: it outlives the JNI call that made it and works on
// every thread, until rememberClass replaces it or forgetClasses deletes it.
struct RememberedClass {
    std::string name;
    jclass global = nullptr;
};
std::mutex gClassesMutex;
std::vector<RememberedClass> gClasses;

// A new local reference to the class remembered under name, or null.
jclass rememberedClass(JNIEnv* env, const char* name) {
    // Held while the local reference is made, so that no other thread can delete the global one in
    // between. The caller's local reference stays good afterwards.
    std::lock_guard lock(gClassesMutex);
    for (const RememberedClass& c : gClasses)
        if (c.name == name) return static_cast<jclass>(env->NewLocalRef(c.global));
    return nullptr;
}

// Detaches a thread that we attached once it ends, so the VM does not keep a dead thread.
struct AttachedThread {
    JavaVM* vm = nullptr;
    ~AttachedThread() {
        // Not once the VM has been shut down: there is nothing left to detach from.
        if (vm != nullptr && vm == gVM.load()) vm->DetachCurrentThread();
    }
};

}  // namespace

// Storing null makes currentEnv return null and keeps threads that end later from detaching.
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
    // A thread the VM already knows returns here without an AttachedThread, so only threads
    // attached below are detached by us.
    const jint got = vm->GetEnv(&env, JNI_VERSION_1_6);
    if (got == JNI_OK) return static_cast<JNIEnv*>(env);
    if (got != JNI_EDETACHED) return nullptr;
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) return nullptr;
    // Made once per thread, on its first attach; its destructor runs when the thread ends. Later
    // calls on the thread find it attached and return earlier.
    thread_local AttachedThread attached;
    attached.vm = vm;
    return static_cast<JNIEnv*>(env);
}

namespace {

// True when NewStringUTF takes the bytes as they are: the JVM reads "modified UTF-8", which has
// no NUL bytes and no 4-byte sequences, and Android's checked JNI aborts on anything else.
bool isModifiedUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        // A zero byte fails this test and sends the text down the UTF-16 path, since NewStringUTF
        // would stop at it. 0xC0 and 0xC1 are refused below because they could only start overlong
        // forms.
        if (c >= 0x01 && c < 0x80)
            n = 1;
        else if ((c & 0xE0) == 0xC0 && c >= 0xC2)
            n = 2;
        else if ((c & 0xF0) == 0xE0)
            n = 3;
        else
            return false;
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        if (n == 3) {
            const unsigned cp = ((c & 0x0Fu) << 12) |
                                ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
                                (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
            // Refuses overlong forms and surrogates: E0 80 80 gives 0, and ED A0 80 gives 0xD800.
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        }
        i += n;
    }
    return true;
}

// Standard UTF-8 to UTF-16; a byte that starts no valid sequence becomes U+FFFD.
std::u16string toUtf16(std::string_view s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80             ? 1
                        : (c & 0xE0) == 0xC0 ? 2
                        : (c & 0xF0) == 0xE0 ? 3
                        : (c & 0xF8) == 0xF0 ? 4
                                             : 0;
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        bool good = n != 0 && i + n <= s.size();
        for (std::size_t k = 1; good && k < n; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            good = (b & 0xC0) == 0x80;
            cp = (cp << 6) | (b & 0x3F);
        }
        // The least code point for each sequence length, indexed by n; anything lower is an
        // overlong form, as C0 80 is, giving 0 where two bytes need at least 0x80.
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        good = good && cp >= kLeast[n] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!good) {
            out.push_back(u'\uFFFD');
            // Only one byte is skipped, so a valid character right after a broken start is still
            // read. ED A0 80 becomes three U+FFFD.
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // Splits into a surrogate pair: U+1F600 leaves 0xF600, whose top bits 0x3D give 0xD83D
            // and low ten bits 0x200 give 0xDE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
        i += n;
    }
    return out;
}

}  // namespace

// Returns a local reference, or null on failure with the exception that caused it cleared.
jstring newString(JNIEnv* env, std::string_view text) {
    if (env == nullptr) return nullptr;
    jstring s = nullptr;
    if (isModifiedUtf8(text)) {
        // The copy supplies the ending zero, which a string_view need not have.
        s = env->NewStringUTF(std::string(text).c_str());
    } else {
        const std::u16string wide = toUtf16(text);
        // The length is passed along, so zero characters inside the text survive.
        s = env->NewString(reinterpret_cast<const jchar*>(wide.data()), jsize(wide.size()));
    }
    if (s == nullptr) clearPendingException(env);
    return s;
}

bool clearPendingException(JNIEnv* env) {
    if (env == nullptr || !env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

bool getStaticMethodInfo(StaticMethodInfo& info, const char* className, const char* methodName,
                         const char* signature) {
    // Emptied first, so that a failed lookup never leaves an earlier method behind.
    info = {};
    JNIEnv* env = currentEnv();
    if (env == nullptr || className == nullptr || methodName == nullptr || signature == nullptr)
        return false;
    if (env->ExceptionCheck()) {
        // Any JNI call now is undefined (checked JNI aborts), and clearing would swallow an
        // exception that is not ours.
        engine::log("host",
                    std::string("a Java exception is pending; ") + methodName + " is not called");
        return false;
    }
    jclass cls = rememberedClass(env, className);
    // On a natively attached thread, FindClass searches the system class loader and misses the
    // app's own classes, which is why the remembered ones are tried first.
    if (cls == nullptr) cls = env->FindClass(className);
    if (cls == nullptr) {
        // FindClass leaves an exception pending when it fails; left there, it would make the next
        // lookup on this thread refuse to run.
        clearPendingException(env);
        return false;
    }
    jmethodID method = env->GetStaticMethodID(cls, methodName, signature);
    if (method == nullptr) {
        clearPendingException(env);
        env->DeleteLocalRef(cls);
        return false;
    }
    // The local class reference passes to the caller with info; on a thread that stays in native
    // code it lasts until deleted.
    info = {env, cls, method};
    return true;
}

void rememberClass(JNIEnv* env, const char* className, jclass cls) {
    if (env == nullptr || className == nullptr || cls == nullptr) return;
    // Made before the list is touched, so a failure keeps the class remembered earlier under this
    // name.
    auto global = static_cast<jclass>(env->NewGlobalRef(cls));
    if (global == nullptr) {
        clearPendingException(env);
        return;
    }
    std::lock_guard lock(gClassesMutex);
    for (RememberedClass& c : gClasses) {
        if (c.name == className) {
            // A name has one entry; remembering it again swaps the reference and frees the old
            // one.
            env->DeleteGlobalRef(c.global);
            c.global = global;
            return;
        }
    }
    gClasses.push_back({className, global});
}

bool rememberClass(JNIEnv* env, const char* className) {
    if (env == nullptr || className == nullptr) return false;
    jclass cls = env->FindClass(className);
    if (cls == nullptr) {
        clearPendingException(env);
        return false;
    }
    rememberClass(env, className, cls);
    // The list holds its own global reference by now, so the local one can go.
    env->DeleteLocalRef(cls);
    return true;
}

void forgetClasses(JNIEnv* env) {
    std::lock_guard lock(gClassesMutex);
    if (env != nullptr)
        for (const RememberedClass& c : gClasses) env->DeleteGlobalRef(c.global);
    gClasses.clear();
}

jint onLoad(JavaVM* vm) {
    setJavaVM(vm);
    void* env = nullptr;
    if (vm == nullptr || vm->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    // Done while the library loads, when FindClass uses the class loader of the code loading it. A
    // class not found is only logged and loading goes on; getStaticMethodInfo will try FindClass
    // for it again.
    for (std::string_view name : {host::kHostActivityClass, host::kEngineActivityClass}) {
        if (!rememberClass(static_cast<JNIEnv*>(env), std::string(name).c_str()))
            engine::log("host", "the host class " + std::string(name) + " was not found");
    }
    return JNI_VERSION_1_6;
}

}  // namespace host::jni
