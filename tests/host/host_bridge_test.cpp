// The bridge over a recording host: what each call reaches, what it reports, and the gaps.
#include "host/host_bridge.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/recording_host.h"

namespace {

// One reported call, with name and arg copied into strings of its own so that a test can read them
// after the signal handler has returned.
struct Seen {
    std::string name, arg;
    std::optional<bool> result;
    bool found;
};

// Puts a fresh RecordingHost behind the bridge and listens to the call signal, so a test can
// compare two views of one call: what the host logged and what the bridge reported.
class BridgeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto rec = std::make_unique<host::RecordingHost>();
        // Take the plain pointer before the move, which leaves rec empty. The bridge owns the host
        // from then on, so host_ must not be used once another backend is set.
        host_ = rec.get();
        host::setBackend(std::move(rec));
        id_ = host::calls().connect([this](const host::HostCall& c) {
            seen_.push_back({std::string(c.name), std::string(c.arg), c.result, c.found});
        });
    }
    void TearDown() override {
        // The handler captures this fixture, which is gone after the test; left connected, the
        // next reported call would write into a dead vector.
        host::calls().disconnect(id_);
        host::setBackend(nullptr);
    }
    host::RecordingHost* host_ = nullptr;
    std::vector<Seen> seen_;
    std::uint64_t id_ = 0;
};

// One bridge call, with the argument text expected in both the report and the host's log; it is
// empty for calls that take none.
struct BridgeCase {
    const char* name;
    std::function<void()> call;
    const char* arg;
};

const std::vector<BridgeCase>& bridgeCases() {
    static const std::vector<BridgeCase> cases{
        {"showAddBanner", [] { host::showAddBanner(); }, ""},
        {"hideAddBanner", [] { host::hideAddBanner(); }, ""},
        {"showExitDialogue", [] { host::showExitDialogue(); }, ""},
        {"openURL", [] { host::openURL("https://example.org/a b"); }, "https://example.org/a b"},
        {"requestNewInterstitial", [] { host::requestNewInterstitial(); }, ""},
        {"showAdmobInterstitial", [] { host::showAdmobInterstitial(); }, ""},
        {"isInterstialClosed", [] { host::isInterstialClosed(); }, ""},
    };
    return cases;
}

TEST_F(BridgeTest, EachCallReachesTheHostAndIsReported) {
    for (const auto& c : bridgeCases()) {
        SCOPED_TRACE(c.name);
        seen_.clear();
        c.call();
        ASSERT_EQ(seen_.size(), 1u);
        EXPECT_EQ(seen_[0].name, c.name);
        EXPECT_EQ(seen_[0].arg, c.arg);
        EXPECT_TRUE(seen_[0].found);
        // Only isInterstialClosed returns an answer, so every other report must leave its result
        // unset.
        EXPECT_EQ(seen_[0].result.has_value(), std::string(c.name) == "isInterstialClosed");
        EXPECT_EQ(host_->count(c.name), 1u);
        EXPECT_EQ(host_->log().back().arg, c.arg);
    }
    EXPECT_EQ(host_->log().size(), 7u);
}

TEST_F(BridgeTest, MissingMethodIsSkippedAndReportedNotFound) {
    for (const auto& c : bridgeCases()) {
        SCOPED_TRACE(c.name);
        const std::size_t before = host_->count(c.name);
        ASSERT_TRUE(host_->setMissing(c.name, true));
        seen_.clear();
        c.call();
        ASSERT_EQ(seen_.size(), 1u);
        EXPECT_FALSE(seen_[0].found);
        EXPECT_FALSE(seen_[0].result.has_value());
        EXPECT_EQ(host_->count(c.name), before);
        // Only that one method is gone.
        host::showExitDialogue();
        // The log of reports now holds two entries, hence back(). In the round where
        // showExitDialogue itself is missing, this extra call must be reported as not found too.
        EXPECT_EQ(seen_.back().found, std::string(c.name) != "showExitDialogue");
        ASSERT_TRUE(host_->setMissing(c.name, false));
        const std::size_t present = host_->count(c.name);
        c.call();
        EXPECT_EQ(host_->count(c.name), present + 1);
    }
}

TEST_F(BridgeTest, InterstitialAnswerFollowsTheHost) {
    EXPECT_EQ(host::isInterstialClosed(), std::optional<bool>(false));
    host_->setInterstitialClosed(true);
    EXPECT_EQ(host::isInterstialClosed(), std::optional<bool>(true));
    // The report carries the same answer the caller got.
    EXPECT_EQ(seen_.back().result, std::optional<bool>(true));
    host_->setInterstitialClosed(false);
    EXPECT_EQ(host::isInterstialClosed(), std::optional<bool>(false));
}

// A null link is dropped before anything is reported or logged, while an empty one is a real
// argument and goes through.
TEST_F(BridgeTest, NullLinkOpensNothing) {
    host::openURL(nullptr);
    EXPECT_TRUE(seen_.empty());
    EXPECT_TRUE(host_->log().empty());
    host::openURL("");
    ASSERT_EQ(host_->log().size(), 1u);
    EXPECT_EQ(host_->log()[0].arg, "");
}

TEST_F(BridgeTest, NoBackendMeansEveryMethodIsMissing) {
    host::setBackend(nullptr);
    // Setting null still leaves a backend to call, one that finds no method, so callers need no
    // null check.
    ASSERT_NE(host::backend(), nullptr);
    for (const auto& c : bridgeCases()) c.call();
    ASSERT_EQ(seen_.size(), 7u);
    for (const auto& s : seen_) EXPECT_FALSE(s.found) << s.name;
    // Without a host the answer is unset, not false, so a caller can tell "unknown" from "not
    // closed".
    EXPECT_EQ(host::isInterstialClosed(), std::nullopt);
}

// A game left running for days: every call counted, only the latest kept, so the host's own
// memory stays flat.
TEST_F(BridgeTest, LongRunsKeepTheLatestCallsAndCountThemAll) {
    // Each turn makes two calls, 6 * kKept + 10 in all, so the log has to drop old entries many
    // times over.
    const std::size_t n = 3 * host::RecordingHost::kKept + 5;
    for (std::size_t i = 0; i < n; ++i) {
        host::showAddBanner();
        host::openURL(std::to_string(i).c_str());
    }
    host_->setMissing("hideAddBanner", true);
    host::hideAddBanner();
    EXPECT_EQ(host_->count("showAddBanner"), n);
    EXPECT_EQ(host_->count("openURL"), n);
    EXPECT_EQ(host_->count("hideAddBanner"), 0u);
    EXPECT_EQ(host_->count("noSuchMethod"), 0u);
    // The skipped hideAddBanner adds nothing to the total.
    EXPECT_EQ(host_->total(), 2 * n);
    ASSERT_EQ(host_->log().size(), host::RecordingHost::kKept);
    EXPECT_EQ(host_->log().back().name, "openURL");
    EXPECT_EQ(host_->log().back().arg, std::to_string(n - 1));
    // The two calls alternate and the last one is openURL, so an even number of kept entries
    // begins with showAddBanner: with four kept, banner, link, banner, link.
    EXPECT_EQ(host_->log().front().name, "showAddBanner");
}

TEST(RecordingHostTest, OnlyTheSevenNamesCanGoMissing) {
    host::RecordingHost rec;
    for (const auto& c : bridgeCases()) {
        EXPECT_TRUE(host::isBridgeMethod(c.name)) << c.name;
        EXPECT_FALSE(rec.isMissing(c.name));
    }
    for (const char* bad :
         {"", "showaddbanner", "showAddBanner ", "isInterstitialClosed", "menuCloseCallback"}) {
        EXPECT_FALSE(host::isBridgeMethod(bad)) << bad;
        EXPECT_FALSE(rec.setMissing(bad, true)) << bad;
        EXPECT_FALSE(rec.isMissing(bad)) << bad;
    }
    EXPECT_TRUE(rec.setMissing("openURL", true));
    // The result says whether the name is a bridge method, not whether its state changed, so
    // repeating a setting still gives true.
    EXPECT_TRUE(rec.setMissing("openURL", true));
    EXPECT_TRUE(rec.isMissing("openURL"));
    EXPECT_TRUE(rec.setMissing("openURL", false));
    EXPECT_FALSE(rec.isMissing("openURL"));
    EXPECT_TRUE(rec.setMissing("openURL", false));
}

}  // namespace
