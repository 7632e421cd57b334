// Counts heap allocations between start and stop, to show that a steady frame makes none.
// Linking this file replaces the global operator new and delete of the test program.
#pragma once

namespace testsupport {

// Starts counting from zero.
void startCountingAllocations();
// Stops counting and returns how many allocations were made since the start.
long stopCountingAllocations();

}  // namespace testsupport
