// Engine-internal access to the current director without the check of director().
#pragma once

namespace engine {

class Director;

// The current director, or null when there is none (e.g. while nodes outlive their runtime).
Director* currentDirectorOrNull();

}  // namespace engine
