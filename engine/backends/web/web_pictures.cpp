// Pictures decoded in the page by stb's PNG decoder (the engine's one copy of stb), into the
// engine's straight RGBA.
#include "web_pictures.h"

#include "engine/texture.h"
#include "stb.h"

namespace engine::web {

void installPictureDecoder() {
    setImageDecoder(&stb::decodePng);
}

}  // namespace engine::web
