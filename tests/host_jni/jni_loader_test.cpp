// The host classes as the phone has them: not on the system class path but in the game's own
// class loader. A thread the engine attaches finds them only through what JNI_OnLoad kept.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "host/host_bridge.h"
#include "jni_helper.h"
#include "jni_host.h"
#include "jvm_environment.h"

namespace {

constexpr const char* kEngineClass = "com/dalewick/engine/EngineActivity";
constexpr const char* kHostClass = "com/dalewick/game/HostActivity";

// The game's classes, loaded by a class loader of their own over the compiled host classes.
// Every call that can throw is checked at once, as checked JNI demands.
class GameClassLoader {
  public:
    explicit GameClassLoader(JNIEnv* e) : e_(e) {
        jclass fileClass = e->FindClass("java/io/File");
        jobject file =
            e->NewObject(fileClass, e->GetMethodID(fileClass, "<init>", "(Ljava/lang/String;)V"),
                         e->NewStringUTF(DALEWICK_HOST_CLASSES));
        if (failed()) return;
        jobject uri =
            e->CallObjectMethod(file, e->GetMethodID(fileClass, "toURI", "()Ljava/net/URI;"));
        if (failed()) return;
        jclass uriClass = e->FindClass("java/net/URI");
        jobject url =
            e->CallObjectMethod(uri, e->GetMethodID(uriClass, "toURL", "()Ljava/net/URL;"));
        if (failed()) return;
        jclass urlClass = e->FindClass("java/net/URL");
        jobjectArray urls = e->NewObjectArray(1, urlClass, url);
        jclass loaderClass = e->FindClass("java/net/URLClassLoader");
        jobject loader = e->NewObject(
            loaderClass, e->GetMethodID(loaderClass, "<init>", "([Ljava/net/URL;)V"), urls);
        if (failed()) return;
        loader_ = e->NewGlobalRef(loader);
        loadClass_ =
            e->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
    }
    ~GameClassLoader() {
        if (loader_ != nullptr) e_->DeleteGlobalRef(loader_);
    }
    // A local reference to the class of that binary name (dots), or null.
    jclass load(const char* dottedName) {
        if (loader_ == nullptr) return nullptr;
        auto cls = static_cast<jclass>(
            e_->CallObjectMethod(loader_, loadClass_, e_->NewStringUTF(dottedName)));
        return failed() ? nullptr : cls;
    }

  private:
    bool failed() {
        if (!e_->ExceptionCheck()) return false;
        e_->ExceptionClear();
        return true;
    }
    JNIEnv* e_;
    jobject loader_ = nullptr;
    jmethodID loadClass_ = nullptr;
};

std::vector<std::string> recordedIn(JNIEnv* e, jclass engine) {
    std::vector<std::string> out;
    jmethodID m = e->GetStaticMethodID(engine, "recorded", "()[Ljava/lang/String;");
    auto array = static_cast<jobjectArray>(e->CallStaticObjectMethod(engine, m));
    if (e->ExceptionCheck()) {
        e->ExceptionClear();
        return out;
    }
    for (jsize i = 0; array != nullptr && i < e->GetArrayLength(array); ++i) {
        auto s = static_cast<jstring>(e->GetObjectArrayElement(array, i));
        const char* chars = e->GetStringUTFChars(s, nullptr);
        out.emplace_back(chars);
        e->ReleaseStringUTFChars(s, chars);
    }
    return out;
}

TEST(JniClassLoaderTest, CallsFromAnAttachedThreadFindTheRememberedHostClasses) {
    JNIEnv* e = jvmtest::env();
    ASSERT_EQ(e->PushLocalFrame(64), 0);
    GameClassLoader game(e);
    jclass hostActivity = game.load("com.dalewick.game.HostActivity");
    jclass engineActivity = game.load("com.dalewick.engine.EngineActivity");
    ASSERT_NE(hostActivity, nullptr);
    ASSERT_NE(engineActivity, nullptr);
    host::setBackend(std::make_unique<host::JniHost>());

    // Without them remembered, the system class loader has no host class: every call is skipped.
    std::vector<bool> foundBefore, foundAfter;
    auto callFromNewThread = [](std::vector<bool>& found) {
        std::thread([&found] {
            const auto id =
                host::calls().connect([&](const host::HostCall& c) { found.push_back(c.found); });
            host::showAddBanner();
            host::openURL("https://example.org");
            EXPECT_EQ(host::isInterstialClosed(), std::optional<bool>(false));
            host::calls().disconnect(id);
        }).join();
    };
    std::thread([&foundBefore] {
        const auto id =
            host::calls().connect([&](const host::HostCall& c) { foundBefore.push_back(c.found); });
        host::showAddBanner();
        host::calls().disconnect(id);
    }).join();
    EXPECT_EQ(foundBefore, std::vector<bool>{false});

    host::jni::rememberClass(e, kHostClass, hostActivity);
    host::jni::rememberClass(e, kEngineClass, engineActivity);
    callFromNewThread(foundAfter);
    EXPECT_EQ(foundAfter, (std::vector<bool>{true, true, true}));
    const std::vector<std::string> want{"showAddBanner", "openURL:https://example.org",
                                        "isInterstialClosed"};
    EXPECT_EQ(recordedIn(e, engineActivity), want);

    host::setBackend(nullptr);
    host::jni::forgetClasses(e);
    e->PopLocalFrame(nullptr);
    EXPECT_FALSE(e->ExceptionCheck());
    EXPECT_EQ(jvmtest::takeVmOutput().find("WARNING"), std::string::npos);
}

// JNI_OnLoad's own work: the VM kept and a JNI version the VM accepts; host classes it cannot
// see from here (none are on this program's class path) are named in the log.
TEST(JniClassLoaderTest, OnLoadKeepsTheVmAndNamesTheClassesItCannotFind) {
    JavaVM* vm = host::jni::javaVM();
    ASSERT_NE(vm, nullptr);
    std::vector<std::string> logged;
    const auto id = engine::logSignal().connect(
        [&](std::string_view, std::string_view text) { logged.emplace_back(text); });
    host::jni::setJavaVM(nullptr);
    EXPECT_EQ(host::jni::onLoad(vm), JNI_VERSION_1_6);
    EXPECT_EQ(host::jni::javaVM(), vm);
    engine::logSignal().disconnect(id);
    const std::vector<std::string> want{
        "the host class com/dalewick/game/HostActivity was not found",
        "the host class com/dalewick/engine/EngineActivity was not found",
    };
    EXPECT_EQ(logged, want);
    EXPECT_FALSE(jvmtest::env()->ExceptionCheck());
}

}  // namespace
