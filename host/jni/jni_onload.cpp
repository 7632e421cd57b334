// The phone build's entry point: the VM loads the game's library and calls this first.
#include <jni.h>

#include "jni_helper.h"

extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    return host::jni::onLoad(vm);
}
