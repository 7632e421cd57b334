// Drawing the current frame of the director into a PNG file, without a window.
#pragma once

#include <string>

namespace engine {

// Draws what a player would see now, at the design size (kDesignSize), and writes it as a PNG
// file. Returns false with a reason in error on failure.
bool saveScreenshot(const std::string& path, std::string& error);

}  // namespace engine
