#include "ui/pos/customer_display_file.hpp"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "devices/export/formatting.hpp"
#include "store/core/log.hpp"

namespace orvessa::ui::pos {
namespace {

struct LastWrite {
    size_t lines = 0;
    long long subtotal = 0, tax = 0, total = 0;
    std::chrono::steady_clock::time_point when{};
    bool written = false;
};

long long four_places(double value) { return std::llround(value * 10000); }

}  // namespace

std::filesystem::path customer_display_path() {
    const char* appdata = std::getenv("LOCALAPPDATA");
    const char* home = std::getenv("HOME");
    std::filesystem::path base = appdata && *appdata ? appdata : (home ? home : ".");
    return base / "OrvesaPOS" / "customer_display_data.json";
}

void write_customer_display(const Cart& cart, const CartTotals& totals, const std::string& symbol) {
    static std::mutex lock;
    static LastWrite last;
    std::lock_guard guard(lock);
    try {
        auto now = std::chrono::steady_clock::now();
        LastWrite current{cart.items.size(), four_places(totals.subtotal), four_places(totals.tax),
                          four_places(totals.total), now, true};
        if (last.written && current.lines == last.lines && current.subtotal == last.subtotal && current.tax == last.tax &&
            current.total == last.total && now - last.when < std::chrono::milliseconds(250))
            return;
        Json items = Json::array();
        for (const CartLine& line : cart.items)
            items.push_back({{"name", line.name},
                             {"qty", line.quantity},
                             {"price", devices::format_currency(line.unit_price, symbol)},
                             {"total", devices::format_currency(line.total, symbol)}});
        Json data = {{"state", cart.items.empty() ? "welcome" : "cart"},
                     {"total", devices::format_currency(totals.total, symbol)},
                     {"subtotal", devices::format_currency(totals.subtotal, symbol)},
                     {"tax", devices::format_currency(totals.tax, symbol)},
                     {"currency", symbol},
                     {"items", items}};
        std::filesystem::path file = customer_display_path();
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::path temporary = file;
        temporary += ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << data.dump(2, ' ', false);
        }
        std::filesystem::rename(temporary, file);
        last = current;
    } catch (const std::exception& error) {
        log::debug("Customer Display Export Error", error.what());
    }
}

}  // namespace orvessa::ui::pos
