// A headless director with one running scene, for the engine core's tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/headless.h"

namespace coretest {

class CoreTest : public ::testing::Test {
  protected:
    CoreTest() {
        auto s = engine::Scene::create();
        scene = s.get();
        rt.director().runWithScene(std::move(s));
    }

    // A plain node of the given size under parent (the scene when null).
    engine::Node* addNode(engine::Vec2 pos, engine::Size size = {10, 10}, int z = 0,
                          engine::Node* parent = nullptr) {
        auto n = engine::Node::create();
        n->setPosition(pos);
        n->setContentSize(size);
        return (parent ? parent : scene)->addChild(std::move(n), z);
    }

    engine::Director& dir() { return rt.director(); }
    void frames(std::uint64_t n) { rt.runFrames(n); }

    engine::HeadlessRuntime rt;
    engine::Scene* scene = nullptr;
};

// Collects log lines while alive.
class LogCapture {
  public:
    LogCapture() {
        id_ = engine::logSignal().connect([this](std::string_view tag, std::string_view text) {
            lines.push_back(std::string(tag) + ": " + std::string(text));
        });
    }
    ~LogCapture() { engine::logSignal().disconnect(id_); }
    std::vector<std::string> lines;

  private:
    std::uint64_t id_ = 0;
};

}  // namespace coretest
