// Checks and joins for asset names: relative paths as the game and data files write them.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// True for a name that stays inside an asset folder: not empty, not absolute, no ".."
// component, no NUL character.
bool isSafeAssetName(std::string_view name);

// The name in double quotes for a log line, control characters written as \xNN.
std::string quotedName(std::string_view name);

// The folder part of an asset name with its trailing slash ("Sounds/" for "Sounds/a.plist"),
// or "" for a name at the top.
std::string_view assetFolderOf(std::string_view name);

// The name of a file a data file refers to (a sheet's picture, a particle picture): it lies in
// the data file's folder. A folder written into the reference is dropped when it differs from
// the data file's own, as the editors that write these files store their own machine's paths.
std::string siblingAssetName(std::string_view dataFile, std::string_view reference);

}  // namespace engine
