// The page's picture decoder.
#pragma once

namespace engine::web {

// Installs stb's PNG decoder as the engine's picture decoder.
void installPictureDecoder();

}  // namespace engine::web
