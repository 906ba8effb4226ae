// The back-office sections: catalog, stock, promotions, audit log, help and about.
#pragma once
#include <string>
#include <vector>

#include "ui/common/screen.hpp"

namespace orvessa::ui {

// Registers every back-office section's screen with the shell.
void register_backoffice_screens();

Screen* make_products_view(const ScreenArgs& args);
Screen* make_categories_view(const ScreenArgs& args);
Screen* make_inventory_view(const ScreenArgs& args);
Screen* make_stock_adjustments_view(const ScreenArgs& args);
Screen* make_transfers_view(const ScreenArgs& args);
Screen* make_promotions_view(const ScreenArgs& args);
Screen* make_expiry_view(const ScreenArgs& args);
Screen* make_audit_view(const ScreenArgs& args);
Screen* make_help_view(const ScreenArgs& args);
Screen* make_about_view(const ScreenArgs& args);

// One keyboard shortcut: the keys, where it works and what it does, in both languages.
struct Shortcut {
    const char* keys;
    const char* where_ar;
    const char* where_en;
    const char* function_ar;
    const char* function_en;
};
const std::vector<Shortcut>& keyboard_shortcuts();

// A library or font the program ships, with its running version (empty when it has none to report).
struct ShippedPart {
    std::string name;
    std::string version;
    std::string licence;
};
std::vector<ShippedPart> shipped_parts();
extern const char* const kProgramVersion;

}  // namespace orvessa::ui
