/*
 * Starts one Java VM before the first test and destroys it after the last, through a GoogleTest
 * environment registered during static initialization. The VM prints through a hook that also
 * appends to a shared buffer, and takeVmOutput empties that buffer, so a caller sees only what
 * came since the last take. The JNIEnv kept here belongs to the thread that ran the set-up and is
 * valid only there.
 */
#include "jvm_environment.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "jni_helper.h"

namespace jvmtest {

namespace {

// Guards gOutput, because threads of the VM may print while a test takes the text.
std::mutex gOutputMutex;
std::string gOutput;

// The VM's own printing, captured so a test can look for -Xcheck:jni complaints.
jint JNICALL captureVfprintf(FILE* stream, const char* format, va_list args) {
    char buffer[2048];
    va_list copy;
    // Formatting uses up a va_list, and args is needed again for the real print below.
    va_copy(copy, args);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    if (n > 0) {
        std::lock_guard lock(gOutputMutex);
        // vsnprintf returns the full length even when it cuts the text: for 3000 characters, 2047
        // are kept.
        gOutput.append(buffer, std::min<std::size_t>(std::size_t(n), sizeof buffer - 1));
    }
    return std::vfprintf(stream, format, args);
}

JavaVM* gVM = nullptr;
JNIEnv* gEnv = nullptr;

class JvmEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        std::string classPath = std::string("-Djava.class.path=") + DALEWICK_JAVA_CLASSPATH;
        JavaVMOption options[3] = {};
        // The option points into classPath, which must therefore outlive the creation of the VM.
        options[0].optionString = classPath.data();
        options[1].optionString = const_cast<char*>("-Xcheck:jni");
        options[2].optionString = const_cast<char*>("vfprintf");
        options[2].extraInfo = reinterpret_cast<void*>(&captureVfprintf);
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 3;
        args.options = options;
        args.ignoreUnrecognized = JNI_FALSE;
        void* env = nullptr;
        ASSERT_EQ(JNI_CreateJavaVM(&gVM, &env, &args), JNI_OK) << "no Java VM";
        gEnv = static_cast<JNIEnv*>(env);
        host::jni::setJavaVM(gVM);
    }
    void TearDown() override {
        host::jni::setJavaVM(nullptr);
        if (gVM != nullptr) gVM->DestroyJavaVM();
        gVM = nullptr;
        gEnv = nullptr;
    }
};

// The variable exists for its initializer, which registers the environment before main runs;
// GoogleTest owns the object.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new JvmEnvironment);

}  // namespace

JNIEnv* env() {
    return gEnv;
}

std::string takeVmOutput() {
    std::lock_guard lock(gOutputMutex);
    std::string out;
    out.swap(gOutput);
    return out;
}

std::vector<std::string> recorded(const char* className) {
    std::vector<std::string> out;
    JNIEnv* e = env();
    if (e == nullptr) return out;
    jclass cls = e->FindClass(className);
    if (cls == nullptr) {
        // A failed FindClass leaves an exception pending. An unknown class reads as no calls.
        e->ExceptionClear();
        return out;
    }
    jmethodID m = e->GetStaticMethodID(cls, "recorded", "()[Ljava/lang/String;");
    if (m != nullptr) {
        auto array = static_cast<jobjectArray>(e->CallStaticObjectMethod(cls, m));
        if (e->ExceptionCheck()) {
            e->ExceptionClear();
            array = nullptr;
        }
        const jsize n = array != nullptr ? e->GetArrayLength(array) : 0;
        for (jsize i = 0; i < n; ++i) {
            auto s = static_cast<jstring>(e->GetObjectArrayElement(array, i));
            if (const char* chars = e->GetStringUTFChars(s, nullptr)) {
                out.emplace_back(chars);
                e->ReleaseStringUTFChars(s, chars);
            }
            // Freed on each turn, or a long record would pile up local references.
            e->DeleteLocalRef(s);
        }
        if (array != nullptr) e->DeleteLocalRef(array);
    }
    e->ExceptionClear();
    e->DeleteLocalRef(cls);
    return out;
}

}  // namespace jvmtest

// LeakSanitizer: the JVM keeps memory until the process ends; leaks of our own still count.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libjvm.so\n";
}
