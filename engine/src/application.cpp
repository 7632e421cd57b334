/*
 * Keeps a pointer to the most recently built Application for instance(), which gives null once
 * that one is destroyed.
 */
#include "engine/application.h"

namespace engine {

namespace {
Application* gInstance = nullptr;
}

Application::Application() {
    gInstance = this;
}

Application::~Application() {
    if (gInstance == this) gInstance = nullptr;
}

Application* Application::instance() {
    return gInstance;
}

}  // namespace engine
