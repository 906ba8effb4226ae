/*
 * Turns the store's text settings into a PosSettings, with the whole-number limits held inside
 * fixed ranges. read fills a new object in an order that matters: the high-scale flag picks the
 * cache defaults, and the cache limit then bounds the fast start. It ends with reread_live, which
 * can also be called alone to refresh its four fields. Text that does not parse as a number gives
 * way to a fallback instead of an error.
 */
#include "ui/pos/pos_settings.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "store/core/store.hpp"

namespace orvessa::ui::pos {
namespace {

std::string text(Store& store, const char* key, const char* fallback) {
    return store.get_setting(key, fallback).value_or(fallback);
}

// Accepts only text that is one finite number from start to end: "12" passes, while "12abc" stops
// after 2 of 5 characters and gives nullopt. The exceptions std::stod throws on non-numbers and
// overflow end the same way.
std::optional<double> number(Store& store, const char* key, const char* fallback) {
    std::string value = text(store, key, fallback);
    try {
        size_t used = 0;
        double parsed = std::stod(value, &used);
        if (used == value.size() && std::isfinite(parsed)) return parsed;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

int whole(Store& store, const char* key, const char* fallback, int on_error, int low, int high) {
    auto value = number(store, key, fallback);
    // Clamped before the cast, because converting a double beyond int's range is undefined. The
    // cast drops the fraction, so "24.9" gives 24.
    int result = value ? static_cast<int>(std::clamp(*value, -1e9, 1e9)) : on_error;
    // on_error passes through this range too. std::clamp needs low <= high, hence the max.
    return std::clamp(result, low, std::max(low, high));
}

}  // namespace

PosSettings PosSettings::read(Store& store) {
    PosSettings s;
    s.currency_symbol = text(store, "currency", "ILS");
    s.base_currency = text(store, "base_currency", "ILS");
    s.high_scale = text(store, "pos_high_scale_mode", "1") == "1";
    s.cache_limit = whole(store, "pos_cache_limit", s.high_scale ? "20000" : "8000", 8000, 2000,
                          s.high_scale ? 120000 : 50000);
    s.fast_start_limit = whole(store, "pos_fast_start_limit", s.high_scale ? "24" : "30", 30, 24, s.cache_limit);
    s.category_chip_limit = whole(store, "pos_category_chip_limit", "24", 24, 8, 80);
    s.bg_sync_seconds = whole(store, "pos_bg_sync_minutes", "10", 10, 0, 100000) * 60;
    // 0 minutes becomes 120 seconds, 10 becomes 600, and 100000 drops from 6000000 to 3600.
    s.bg_sync_seconds = std::clamp(s.bg_sync_seconds, 120, 3600);
    s.bg_cache_limit = whole(store, "pos_bg_cache_limit", "6000", 6000, 1000, 20000);
    s.voice_enabled = text(store, "gemini_voice_enabled", "0") == "1";
    s.customer_display_enabled = text(store, "customer_display_enabled", "") == "1";
    s.printer_type = text(store, "printer_type", "thermal_80");
    s.reread_live(store);
    return s;
}

void PosSettings::reread_live(Store& store) {
    tax_rate = number(store, "tax_rate", "0").value_or(0);
    grid_render_limit = whole(store, "pos_grid_render_limit", "18", 18, 12, 60);
    loyalty_enabled = text(store, "loyalty_enabled", "0") == "1";
    loyalty_point_value = number(store, "loyalty_point_value", "0.1").value_or(0.1);
}

}  // namespace orvessa::ui::pos
