// JniHost against a Java host that lacks most methods and has no engine base activity.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_bridge.h"
#include "jni_host.h"
#include "jvm_environment.h"

namespace {

TEST(JniLackingHostTest, MissingMethodsAreSkippedQuietly) {
    ASSERT_NE(jvmtest::env(), nullptr);
    host::setBackend(std::make_unique<host::JniHost>());
    jvmtest::takeVmOutput();
    std::vector<host::HostCall> seen;
    const auto id = host::calls().connect([&](const host::HostCall& c) { seen.push_back(c); });

    for (int round = 0; round < 100; ++round) {
        host::showAddBanner();
        host::hideAddBanner();
        host::openURL("https://example.org");
        host::requestNewInterstitial();
        host::showAdmobInterstitial();
        EXPECT_EQ(host::isInterstialClosed(), std::nullopt);
        ASSERT_FALSE(jvmtest::env()->ExceptionCheck());
    }
    host::showExitDialogue();
    host::calls().disconnect(id);
    host::setBackend(nullptr);

    // Only the one method the host has was called; wrong signatures did not match.
    EXPECT_EQ(jvmtest::recorded("com/dalewick/game/HostActivity"),
              std::vector<std::string>{"showExitDialogue"});
    ASSERT_EQ(seen.size(), 601u);
    for (std::size_t i = 0; i + 1 < seen.size(); ++i) EXPECT_FALSE(seen[i].found) << seen[i].name;
    EXPECT_TRUE(seen.back().found);
    EXPECT_FALSE(jvmtest::env()->ExceptionCheck());
    const std::string vm = jvmtest::takeVmOutput();
    EXPECT_EQ(vm.find("WARNING"), std::string::npos) << vm;
    // A failed lookup prints nothing of its own either (the VM's output is all there is).
    EXPECT_EQ(vm.find("Exception"), std::string::npos) << vm;
}

}  // namespace
