// A headless engine with a recording host, and what the navigation screens did: sounds, host
// calls, log lines and asked-for replacements, plus ways to find nodes and hit them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio.h"
#include "engine/director.h"
#include "engine/headless.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/sprite.h"
#include "host/host_bridge.h"
#include "host/recording_host.h"
#include "scenes/screens.h"

namespace dalewick::testing {

// One request to replace the scene, noted when it is asked for and not when it is carried out. The
// class name is that of the new scene's first child, or empty if it has none.
struct Replacement {
    std::string to;
    engine::TransitionKind kind = engine::TransitionKind::None;
    float duration = 0.0f;
};

// One audio event, with the file name copied so that the record outlasts the event. Volume and
// looping are not kept here; they appear in the timeline text.
struct Sound {
    engine::SoundEvent::Op op;
    std::string file;
    std::uint32_t id = 0;
};

// Gives the game's own variable by reference, so tests can both set and read it. An unknown name
// fails the test but still returns a usable dummy, which lets the test run on.
inline bool& boolFlag(std::string_view name) {
    for (const FlagEntry& f : progressFlags())
        if (f.name == name && f.type == FlagEntry::Type::Bool) return *static_cast<bool*>(f.value);
    ADD_FAILURE() << "no bool flag " << name;
    static bool dummy = false;
    return dummy;
}

// True when the screen's factory exists.
inline bool isBuilt(std::string_view className) {
    // An unknown name counts as not built, the same as an entry without a factory.
    const ScreenEntry* e = findScreen(className);
    return e && e->createScene;
}

// Gives each test its own engine and recording host and resets the shared progress flags, which
// are global and would otherwise carry over from one test to the next.
class NavigationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::setLogToStderr(false);
        engine::HeadlessOptions options;
        options.assetFolders = {DALEWICK_PACK_DIR};
        runtime_ = std::make_unique<engine::HeadlessRuntime>(options);
        auto recording = std::make_unique<host::RecordingHost>();
        // The raw pointer is taken before the move, since ownership passes to the bridge on the
        // next line.
        host_ = recording.get();
        host::setBackend(std::move(recording));
        resetProgressFlags();

        // The log and host signals are not part of this fixture's runtime, and the handlers
        // capture this. Their ids are kept so that TearDown can disconnect them before the fixture
        // goes away.
        logConnection_ = engine::logSignal().connect(
            [this](std::string_view, std::string_view text) { logs_.emplace_back(text); });
        hostConnection_ = host::calls().connect([this](const host::HostCall& call) {
            timeline_.push_back("host " + std::string(call.name));
        });
        // Reached through runtime_, which TearDown destroys; each SetUp has to connect to the new
        // engine again.
        director().audio().events.connect([this](const engine::SoundEvent& e) {
            sounds_.push_back({e.op, std::string(e.file), e.id});
            timeline_.push_back(describe(e));
        });
        director().replaceRequested.connect(
            [this](const engine::Scene& scene, engine::TransitionKind kind, float duration) {
                replacements_.push_back({classOf(scene), kind, duration});
            });
    }

    void TearDown() override {
        // Disconnecting comes first, so log lines and host calls made while the engine is
        // destroyed are not recorded. The engine goes before the host backend, so a backend is
        // still in place during its destruction.
        engine::logSignal().disconnect(logConnection_);
        host::calls().disconnect(hostConnection_);
        runtime_.reset();
        host::setBackend(nullptr);
        resetProgressFlags();
    }

    // A fresh engine, host and flags, for one more case of a table inside a test.
    void restart() {
        // The lists are cleared after TearDown because the audio and replacement handlers stay
        // connected until the engine is gone. Node pointers and host references taken before a
        // restart are invalid after it.
        TearDown();
        logs_.clear();
        timeline_.clear();
        sounds_.clear();
        replacements_.clear();
        SetUp();
    }

    engine::Director& director() { return runtime_->director(); }
    engine::HeadlessRuntime& runtime() { return *runtime_; }
    host::RecordingHost& hostCalls() { return *host_; }

    // Runs no frame, so a test can look at the freshly entered scene before any time has passed.
    void run(std::unique_ptr<engine::Scene> scene) { director().runWithScene(std::move(scene)); }
    void frames(std::uint64_t n) { runtime_->runFrames(n); }

    // The screen's layer in the scene the player sees.
    engine::Node* screen() {
        engine::Scene* scene = director().activeScene();
        if (!scene || scene->children().empty()) return nullptr;
        return scene->children().front().get();
    }

    // Works on a scene that is not active yet, as is the case when a replacement is requested.
    static std::string classOf(const engine::Node& scene) {
        return scene.children().empty() ? std::string() : scene.children().front()->className();
    }

    // The sprites of the running screen showing file, in drawing order.
    std::vector<engine::Sprite*> spritesShowing(std::string_view file) {
        std::vector<engine::Sprite*> found;
        // A std::function, because the walk has to call itself for the children. It visits a node
        // before its children.
        std::function<void(engine::Node&)> walk = [&](engine::Node& n) {
            if (n.kind() == engine::NodeKind::Sprite) {
                auto& s = static_cast<engine::Sprite&>(n);
                if (s.textureFile() == file) found.push_back(&s);
            }
            for (const auto& child : n.children()) walk(*child);
        };
        if (engine::Scene* scene = director().activeScene()) walk(*scene);
        return found;
    }
    // The one sprite of the running screen showing file.
    engine::Sprite* sprite(std::string_view file) {
        auto found = spritesShowing(file);
        // Neither case stops the test: several matches give the first, none gives null. A test
        // that dereferences the result needs the picture to be on screen.
        if (found.size() != 1) {
            ADD_FAILURE() << found.size() << " sprites show " << file;
            return found.empty() ? nullptr : found.front();
        }
        return found.front();
    }

    // Uses the box in world space, so it also serves nodes inside moved or scaled parents.
    static engine::Vec2 centreOf(const engine::Node& n) {
        const engine::Rect box = n.worldBoundingBox();
        return {box.midX(), box.midY()};
    }

    // A point inside target's box and outside every box of others: searched on a grid over the
    // target's box, so it holds whatever size the pictures have.
    static engine::Vec2 pointOnlyIn(const engine::Node& target,
                                    const std::vector<const engine::Node*>& others) {
        const engine::Rect box = target.worldBoundingBox();
        constexpr int kSteps = 24;
        // Tries 25 by 25 points. The index alternates sides: 0 gives 0.5, 1 gives 0.5 + 1/24, 2
        // gives 0.5 - 1/24, and 23 and 24 give the edges 1 and 0.
        for (int i = 0; i <= kSteps; ++i) {
            for (int j = 0; j <= kSteps; ++j) {
                // From the centre outwards, so a clear centre is used when there is one.
                const float fx = 0.5f + (i % 2 ? 1.0f : -1.0f) * float((i + 1) / 2) / kSteps;
                const float fy = 0.5f + (j % 2 ? 1.0f : -1.0f) * float((j + 1) / 2) / kSteps;
                const engine::Vec2 p{box.x + box.width * fx, box.y + box.height * fy};
                // Points on the edge may fall outside through rounding or the box's own edge rule.
                if (!box.containsPoint(p)) continue;
                const bool clear = std::none_of(others.begin(), others.end(), [&](auto* o) {
                    // The target may be in the list itself and must not count as covering its own
                    // point.
                    return o != &target && o->worldBoundingBox().containsPoint(p);
                });
                if (clear) return p;
            }
        }
        ADD_FAILURE() << "no point only inside the target";
        return {box.midX(), box.midY()};
    }

    void tap(engine::Vec2 p) { runtime_->tap(p); }

    // Counts effects only; background music is recorded under another operation. The file name
    // must match in full.
    std::size_t played(std::string_view file) const {
        return std::size_t(std::count_if(sounds_.begin(), sounds_.end(), [&](const Sound& s) {
            return s.op == engine::SoundEvent::Op::Play && s.file == file;
        }));
    }
    std::size_t countLog(std::string_view line) const {
        return std::size_t(std::count(logs_.begin(), logs_.end(), std::string(line)));
    }

    std::vector<std::string> logs_;
    std::vector<std::string> timeline_;
    std::vector<Sound> sounds_;
    std::vector<Replacement> replacements_;

  private:
    // Turns an event into the text the timeline tests compare, so a change of wording here breaks
    // them. std::to_string writes six decimals, which makes a volume of 0.5 read 0.500000.
    static std::string describe(const engine::SoundEvent& e) {
        using Op = engine::SoundEvent::Op;
        switch (e.op) {
            case Op::Play:
                return "sound play " + std::string(e.file);
            case Op::Stop:
                return "sound stop " + std::to_string(e.id);
            case Op::StopAll:
                return "sound stopAll";
            case Op::MusicPlay:
                return "music play " + std::string(e.file) + (e.loop ? " looping" : " once");
            case Op::MusicVolume:
                return "music volume " + std::to_string(e.volume);
        }
        return "?";
    }

    std::unique_ptr<engine::HeadlessRuntime> runtime_;
    // Not owned: the bridge holds the host, and the pointer is good until TearDown clears the
    // backend.
    host::RecordingHost* host_ = nullptr;
    std::uint64_t logConnection_ = 0;
    std::uint64_t hostConnection_ = 0;
};

}  // namespace dalewick::testing
