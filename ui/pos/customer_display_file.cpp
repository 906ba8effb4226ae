#include "ui/pos/customer_display_file.hpp"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>

#include "devices/export/formatting.hpp"
#include "i18n/language.hpp"
#include "store/core/log.hpp"

namespace orvessa::ui::pos {
namespace {

struct LastWrite {
    std::string content;
    std::chrono::steady_clock::time_point when{};
};

std::string customer_name(const Cart& cart) {
    if (!cart.customer.is_object()) return {};
    auto name = cart.customer.find("name");
    return name != cart.customer.end() && name->is_string() ? name->get<std::string>() : std::string();
}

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
                     {"items", items},
                     // Beside the display file's own fields: who is served, and the till's language.
                     {"customer_name", customer_name(cart)},
                     {"language", i18n::get_language()}};
        // The same content again within a quarter second is not written twice; any change is.
        const std::string content = data.dump(2, ' ', false);
        const auto now = std::chrono::steady_clock::now();
        if (content == last.content && now - last.when < std::chrono::milliseconds(250)) return;
        std::filesystem::path file = customer_display_path();
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::path temporary = file;
        temporary += ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << content;
            if (!out.flush()) throw std::runtime_error("cannot write " + temporary.string());
        }
        std::filesystem::rename(temporary, file);
        last = {content, now};
    } catch (const std::exception& error) {
        log::debug("Customer Display Export Error", error.what());
    }
}

std::string cart_update_message(const Cart& cart, const CartTotals& totals, const std::string& symbol) {
    Json items = Json::array();
    for (const CartLine& line : cart.items)
        items.push_back({{"name", line.name}, {"quantity", line.quantity}, {"price", line.unit_price - line.discount},
                         {"total", line.total}});
    Json message = {{"type", "cart_update"}, {"items", items}, {"total", totals.total}, {"currency_symbol", symbol}};
    if (std::string name = customer_name(cart); !name.empty()) message["customer_name"] = name;
    return message.dump();
}

}  // namespace orvessa::ui::pos
