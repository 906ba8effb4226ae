// The till's settings, read as text and clamped to what the screen can carry.
#pragma once
#include <string>

namespace orvessa {
class Store;
}

namespace orvessa::ui::pos {

struct PosSettings {
    bool high_scale = true;
    int cache_limit = 20000;
    int fast_start_limit = 24;
    int grid_render_limit = 18;
    int category_chip_limit = 24;
    int bg_sync_seconds = 600;
    int bg_cache_limit = 6000;
    double tax_rate = 0;
    bool loyalty_enabled = false;
    double loyalty_point_value = 0.1;
    bool voice_enabled = false;
    bool customer_display_enabled = false;
    std::string base_currency = "ILS";
    std::string currency_symbol = "ILS";
    std::string printer_type = "thermal_80";

    static PosSettings read(Store& store);
    // The settings a totals refresh or a reopen reads again.
    void reread_live(Store& store);
};

}  // namespace orvessa::ui::pos
