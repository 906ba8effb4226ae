// The main window's menu: the section table, the configuration switches and the per-user filter.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "store/core/json.hpp"

namespace orvessa {
class Store;
}

namespace orvessa::ui {

struct CurrentUser;

struct MenuEntry {
    const char* key;  // empty for a section header
    const char* arabic;
    const char* english;
    const char* permission;   // empty: no permission needed
    const char* device_flag;  // empty: no workstation flag hides it
    const char* icon;
};

const std::vector<MenuEntry>& menu_table();
const MenuEntry* find_menu_entry(std::string_view key);

// Sections kept alive between visits; every other section gets a new screen on each visit.
bool is_cacheable_section(std::string_view key);

// False when the setting remote_section_<key>_enabled holds anything but 1/yes/enabled/on/true.
bool section_enabled(Store& db, std::string_view key);

// The header title of a section in the current language.
std::string section_title(std::string_view key);

// The entries the user and this workstation may see, in table order; headers are left out when
// collapsed. `device` is the workstation's device-permission row (null when unknown).
std::vector<const MenuEntry*> build_menu(Store& db, const CurrentUser* user, const Json& device, bool collapsed);

// The shortcut keys of the sections, as Qt key codes with modifiers.
std::string section_for_shortcut(int key, bool ctrl, bool shift);

}  // namespace orvessa::ui
