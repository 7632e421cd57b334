// The check of an art pack: for every file the game names, whether the pack has it, what it is,
// how it differs from the placeholder it replaces, and what cannot be read.
#pragma once

#include <iosfwd>
#include <string>

namespace dalewick {

// Checks the pack in folder and writes a table a person can read (or JSON for tools) to out.
// Returns 0 when the pack has every file and each one is readable, 1 otherwise.
int runAssetCheck(const std::string& folder, bool json, std::ostream& out);

}  // namespace dalewick
