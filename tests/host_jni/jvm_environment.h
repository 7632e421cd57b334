// The one Java VM of a test program, started with -Xcheck:jni on the program's class path.
#pragma once

#include <jni.h>

#include <string>
#include <vector>

namespace jvmtest {

// The test thread's JNIEnv (the VM was created on it).
JNIEnv* env();
// Everything the VM has printed (its -Xcheck:jni warnings included) since the last take.
std::string takeVmOutput();

// HostActivity's recorded calls, read back through JNI.
std::vector<std::string> recorded(const char* className);

}  // namespace jvmtest
