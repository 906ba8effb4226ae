// Registers the settings screen for the "settings" section.
#include "ui/settings/settings_screens.hpp"

#include "ui/settings/settings_view.hpp"

namespace orvessa::ui {

void register_settings_screens() {
    register_screen("settings", [](const ScreenArgs& args) -> Screen* { return new SettingsView(args); });
}

}  // namespace orvessa::ui
