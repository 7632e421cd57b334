// Writes the placeholder pack: dalewick_placeholders --recipe FILE --out DIR
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "pack.h"

// Exits with 2 for a bad command line and 1 when the recipe cannot be read, is refused or cannot
// be written out. The recipe is parsed in full before SDL is started, so a refused one leaves the
// output folder as it was.
int main(int argc, char** argv) {
    std::string recipePath, outDir;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--recipe")
            recipePath = argv[i + 1];
        else if (flag == "--out")
            outDir = argv[i + 1];
    }
    // With argc at 5 the loop has seen exactly two pairs, so an unknown or repeated flag leaves
    // one of the paths empty and ends here too.
    if (recipePath.empty() || outDir.empty() || argc != 5) {
        std::fprintf(stderr, "usage: %s --recipe FILE --out DIR\n", argv[0]);
        return 2;
    }
    std::ifstream in(recipePath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "placeholders: cannot read the recipe %s\n", recipePath.c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    const auto recipe = dalewick::tools::parseRecipe(text.str(), error);
    if (!recipe) {
        std::fprintf(stderr, "placeholders: %s: %s\n", recipePath.c_str(), error.c_str());
        return 1;
    }
    IMG_Init(IMG_INIT_PNG);
    // Kept in a variable so that both quit calls run after a failure as well.
    const bool ok = dalewick::tools::writePack(*recipe, outDir, error);
    IMG_Quit();
    SDL_Quit();
    if (!ok) {
        std::fprintf(stderr, "placeholders: %s\n", error.c_str());
        return 1;
    }
    std::printf(
        "placeholders: %zu pictures, %zu sounds, %zu tunes, %zu particle definitions, "
        "%zu sheets in %s\n",
        recipe->pictures.size(), recipe->sounds.size(), recipe->music.size(),
        recipe->particles.size(), recipe->sheets.size(), outDir.c_str());
    return 0;
}
