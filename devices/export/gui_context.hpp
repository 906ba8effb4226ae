// The Qt application object that font and PDF work needs, made headless on demand for tools and tests.
#pragma once
#include <string>

namespace orvessa::devices {

// Empty when a QGuiApplication exists (one is created with the offscreen platform when there is no
// application object at all); else the reason PDF work cannot run.
std::string ensure_gui_application();

}  // namespace orvessa::devices
