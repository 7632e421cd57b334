// The application object and native start-up.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/application.h"

namespace dalewick {

class GameApplication : public engine::Application {
  public:
    void initGLContextAttrs() override;
    // Sets up the view and runs the main menu as the first scene.
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};

// Native initialisation: writes the start-up debug line under the tag "main" and makes the one
// GameApplication, which is the engine's application from then on.
std::unique_ptr<GameApplication> nativeInit();

// The asset search path: the folder given with --assets (if any), then the built-in
// placeholder pack.
std::vector<std::string> assetSearchPath(const std::optional<std::string>& overrideFolder);

}  // namespace dalewick
