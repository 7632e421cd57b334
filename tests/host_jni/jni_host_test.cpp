// JniHost against a real JVM running the full Java host (every method present).
#include "jni_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "host/host_bridge.h"
#include "jni_helper.h"
#include "jvm_environment.h"

namespace {

// JNI's FindClass takes names with slashes, not dots. The record of calls is read and reset
// through the first class, while the bridge methods are looked up on the second.
constexpr const char* kEngineClass = "com/dalewick/engine/EngineActivity";
constexpr const char* kHostClass = "com/dalewick/game/HostActivity";

// Calls a static void Java method with one string, or with no argument when text is null; sig has
// to agree with that choice. A failed ASSERT leaves only this helper, so the calling test carries
// on.
void callStatic(const char* cls, const char* name, const char* sig, const char* text = nullptr) {
    JNIEnv* e = jvmtest::env();
    jclass c = e->FindClass(cls);
    ASSERT_NE(c, nullptr);
    jmethodID m = e->GetStaticMethodID(c, name, sig);
    ASSERT_NE(m, nullptr);
    if (text != nullptr) {
        jstring s = e->NewStringUTF(text);
        e->CallStaticVoidMethod(c, m, s);
        e->DeleteLocalRef(s);
    } else {
        e->CallStaticVoidMethod(c, m);
    }
    // Look for a thrown exception before any further JNI work, because most JNI calls are not
    // allowed while one is pending.
    ASSERT_FALSE(e->ExceptionCheck());
    e->DeleteLocalRef(c);
}

// Sets the Java field directly, without a method call, so the change leaves no entry in the
// recorded calls.
void setInterstitialClosed(bool closed) {
    JNIEnv* e = jvmtest::env();
    jclass c = e->FindClass(kHostClass);
    ASSERT_NE(c, nullptr);
    jfieldID f = e->GetStaticFieldID(c, "interstitialClosed", "Z");
    ASSERT_NE(f, nullptr);
    e->SetStaticBooleanField(c, f, closed ? JNI_TRUE : JNI_FALSE);
    e->DeleteLocalRef(c);
}

// Gives each test a reset Java record and a new JniHost, and afterwards demands that no exception
// is pending and that the VM printed no warning.
class JniHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(jvmtest::env(), nullptr);
        // Java statics live as long as the VM, which all tests of the program share, so the calls
        // of an earlier test would otherwise show up here.
        callStatic(kEngineClass, "reset", "()V");
        setInterstitialClosed(false);
        host::setBackend(std::make_unique<host::JniHost>());
        // Throw away what the VM has printed so far, so that the check in TearDown concerns this
        // test alone.
        jvmtest::takeVmOutput();
    }
    void TearDown() override {
        host::setBackend(nullptr);
        EXPECT_FALSE(jvmtest::env()->ExceptionCheck()) << "a Java exception was left pending";
        const std::string vm = jvmtest::takeVmOutput();
        EXPECT_EQ(vm.find("WARNING"), std::string::npos) << vm;
    }
    std::vector<std::string> recorded() { return jvmtest::recorded(kEngineClass); }
};

TEST_F(JniHostTest, EveryBridgeMethodReachesTheJavaHost) {
    std::vector<host::HostCall> seen;
    const auto id = host::calls().connect([&](const host::HostCall& c) { seen.push_back(c); });
    host::showAddBanner();
    host::hideAddBanner();
    host::showExitDialogue();
    host::openURL("https://example.org/dalewick?x=1&y=ü");
    host::requestNewInterstitial();
    host::showAdmobInterstitial();
    EXPECT_EQ(host::isInterstialClosed(), std::optional<bool>(false));
    setInterstitialClosed(true);
    EXPECT_EQ(host::isInterstialClosed(), std::optional<bool>(true));
    host::calls().disconnect(id);

    // A call with an argument is recorded as name, colon and text. The answer is asked for twice,
    // once before and once after the field changes, so its name ends the list twice.
    const std::vector<std::string> want{
        "showAddBanner",          "hideAddBanner",
        "showExitDialogue",       "openURL:https://example.org/dalewick?x=1&y=ü",
        "requestNewInterstitial", "showAdmobInterstitial",
        "isInterstialClosed",     "isInterstialClosed",
    };
    EXPECT_EQ(recorded(), want);
    ASSERT_EQ(seen.size(), want.size());
    for (const auto& c : seen) EXPECT_TRUE(c.found) << c.name;
}

TEST_F(JniHostTest, NullLinkOpensNothing) {
    host::openURL(nullptr);
    host::openURL("");
    // One entry for two calls: null never reaches Java, and the empty link arrives with nothing
    // after the colon.
    EXPECT_EQ(recorded(), std::vector<std::string>{"openURL:"});
}

// Links reach Java as the text they are; bytes the JVM's modified UTF-8 cannot take as they are
// (4-byte characters, broken sequences) must neither upset checked JNI nor garble the rest.
TEST_F(JniHostTest, LinkTextArrivesIntactWhateverItsBytes) {
    // Modified UTF-8 has no 4-byte form, so such a character comes back as a surrogate pair of
    // three bytes each. Every byte of a broken sequence becomes a replacement character of its
    // own: two stray bytes give two, and a lone surrogate's three bytes give three.
    const struct {
        const char* link;
        const char* java;  // what Java holds, read back as modified UTF-8
    } cases[] = {
        {"https://example.org/a?b=c&d", "https://example.org/a?b=c&d"},
        {"https://example.org/\xC3\xBC\xE2\x82\xAC", "https://example.org/\xC3\xBC\xE2\x82\xAC"},
        {"https://example.org/\xF0\x9F\x8E\x88", "https://example.org/\xED\xA0\xBC\xED\xBE\x88"},
        {"bad\xFF"
         "byte",
         "bad\xEF\xBF\xBD"
         "byte"},
        {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"cut\xE2\x82", "cut\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\xBC", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    std::vector<std::string> want;
    for (const auto& c : cases) {
        host::openURL(c.link);
        want.push_back(std::string("openURL:") + c.java);
    }
    EXPECT_EQ(recorded(), want);
}

// A host method that throws must not leave its exception pending for the engine's next call.
TEST_F(JniHostTest, ExceptionThrownByHostMethodIsCleared) {
    struct Case {
        const char* method;
        std::function<void()> call;
    };
    // One method for each call shape: no argument, a string, and a boolean answer. The last must
    // still answer false, because an unset result is what a skipped call gives.
    const std::vector<Case> cases{
        {"showAddBanner", [] { host::showAddBanner(); }},
        {"openURL", [] { host::openURL("https://example.org"); }},
        {"isInterstialClosed",
         [] { EXPECT_EQ(host::isInterstialClosed(), std::optional<bool>(false)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        callStatic(kEngineClass, "failIn", "(Ljava/lang/String;)V", c.method);
        c.call();
        // Checked before the next bridge call, which would be skipped if the exception were still
        // pending.
        EXPECT_FALSE(jvmtest::env()->ExceptionCheck());
        host::showExitDialogue();  // the next call works as usual
        callStatic(kEngineClass, "reset", "()V");
    }
}

// An exception the caller left pending belongs to someone else: the bridge neither calls into
// Java over it (checked JNI aborts there) nor clears it, and says so in the log.
TEST_F(JniHostTest, PendingExceptionIsLeftAloneAndTheCallSkipped) {
    std::vector<std::string> logged;
    const auto logId = engine::logSignal().connect(
        [&](std::string_view, std::string_view text) { logged.emplace_back(text); });
    std::vector<host::HostCall> seen;
    const auto callId = host::calls().connect([&](const host::HostCall& c) { seen.push_back(c); });

    JNIEnv* e = jvmtest::env();
    // Look the class up before throwing, since FindClass may not be called with an exception
    // pending.
    jclass failure = e->FindClass("java/lang/IllegalStateException");
    ASSERT_NE(failure, nullptr);
    // ThrowNew only marks the exception as pending; the C++ code runs on to the next line.
    ASSERT_EQ(e->ThrowNew(failure, "pending on purpose"), 0);
    host::showAddBanner();
    host::openURL("https://example.org");
    const std::optional<bool> closed = host::isInterstialClosed();
    const bool stillPending = e->ExceptionCheck();
    // Keep a reference and clear the exception before checking anything: IsInstanceOf and
    // recorded() below need a thread with nothing pending. The reference stays valid after the
    // clear.
    jthrowable pending = e->ExceptionOccurred();
    e->ExceptionClear();
    host::calls().disconnect(callId);
    engine::logSignal().disconnect(logId);

    EXPECT_TRUE(stillPending);
    EXPECT_TRUE(e->IsInstanceOf(pending, failure));
    e->DeleteLocalRef(pending);
    e->DeleteLocalRef(failure);
    EXPECT_FALSE(closed.has_value());
    // Skipped calls are still reported, one report each, with found false.
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& c : seen) EXPECT_FALSE(c.found) << c.name;
    EXPECT_TRUE(recorded().empty());
    const std::vector<std::string> want{
        "a Java exception is pending; showAddBanner is not called",
        "a Java exception is pending; openURL is not called",
        "a Java exception is pending; isInterstialClosed is not called",
    };
    EXPECT_EQ(logged, want);
}

// Every call deletes the local references it made: 10 000 calls in a row on the base frame of
// this thread would otherwise overflow it, and -Xcheck:jni would complain.
TEST_F(JniHostTest, TenThousandCallsLeaveNoLocalReferences) {
    // Goes to the backend itself, so the result of each kind of call can be checked directly.
    auto& jni = *host::backend();
    for (int i = 0; i < 10000; ++i) {
        switch (i % 4) {
            case 0:
                ASSERT_TRUE(jni.callVoid(host::kShowAdmobInterstitial));
                break;
            case 1:
                ASSERT_TRUE(jni.callBool(host::kIsInterstialClosed).has_value());
                break;
            case 2:
                ASSERT_TRUE(jni.callVoidString(host::kOpenURL, "https://example.org"));
                break;
            default:
                // The class exists but the method does not, so a failed lookup has to give back
                // its references as well.
                ASSERT_FALSE(jni.callVoid({kHostClass, "noSuchMethod", "()V"}));
                break;
        }
        ASSERT_FALSE(jvmtest::env()->ExceptionCheck()) << "after call " << i;
    }
    JNIEnv* e = jvmtest::env();
    jclass c = e->FindClass(kEngineClass);
    jmethodID count = e->GetStaticMethodID(c, "recordedCount", "()I");
    // Each of the four cases runs 10000 / 4 = 2500 times, and the missing method records nothing,
    // which leaves 3 * 2500 = 7500.
    EXPECT_EQ(e->CallStaticIntMethod(c, count), 7500);
    e->DeleteLocalRef(c);
}

// The check above is only worth something if a leak would be seen: this one leaks on purpose
// inside its own frame, and the VM must say so.
TEST_F(JniHostTest, LeakedLocalReferencesAreReported) {
    JNIEnv* e = jvmtest::env();
    // The frame asks for room for 16 references and gets 200. Popping it frees them all, so the
    // leak does not reach later tests.
    ASSERT_EQ(e->PushLocalFrame(16), 0);
    for (int i = 0; i < 200; ++i) e->NewStringUTF("leak");
    e->PopLocalFrame(nullptr);
    // Taking the output here also removes the expected warning, which would otherwise fail the
    // check in TearDown.
    EXPECT_NE(jvmtest::takeVmOutput().find("WARNING"), std::string::npos);
}

TEST(JniHelperTest, LookupGivesThisThreadsEnvironmentAndFailsCleanly) {
    host::jni::StaticMethodInfo info;
    ASSERT_TRUE(host::jni::getStaticMethodInfo(info, kHostClass, "showAddBanner", "()V"));
    EXPECT_EQ(info.env, jvmtest::env());
    EXPECT_NE(info.classID, nullptr);
    // A successful lookup hands the caller a local reference to the class, and the caller has to
    // delete it.
    info.env->DeleteLocalRef(info.classID);

    const struct {
        const char* cls;
        const char* name;
        const char* sig;
    } misses[] = {
        {"com/dalewick/game/NoSuchActivity", "showAddBanner", "()V"},
        {kHostClass, "showAddBanner", "()Z"},
        {kHostClass, "noSuchMethod", "()V"},
        {kHostClass, nullptr, "()V"},
    };
    // The same info is used for every miss, so each one must clear classID itself and leave no
    // earlier value behind. A wrong return type counts as a miss too, because JNI matches the full
    // signature.
    for (const auto& m : misses) {
        SCOPED_TRACE(m.cls);
        EXPECT_FALSE(host::jni::getStaticMethodInfo(info, m.cls, m.name, m.sig));
        EXPECT_EQ(info.classID, nullptr);
        EXPECT_FALSE(jvmtest::env()->ExceptionCheck());
    }
}

TEST(JniHelperTest, OtherThreadIsAttachedOnDemand) {
    JNIEnv* other = nullptr;
    bool found = false;
    // A new C++ thread is unknown to the VM until it is attached. A JDK class is looked up because
    // any thread can find it, whatever the class path holds.
    std::thread t([&] {
        host::jni::StaticMethodInfo info;
        found = host::jni::getStaticMethodInfo(info, "java/lang/System", "nanoTime", "()J");
        other = info.env;
        if (found) info.env->DeleteLocalRef(info.classID);
    });
    t.join();
    EXPECT_TRUE(found);
    EXPECT_NE(other, nullptr);
    // A JNIEnv belongs to one thread, so the two must differ. The other one is only compared here,
    // never used, since its thread has ended.
    EXPECT_NE(other, jvmtest::env());
}

}  // namespace
