// What the customer-facing displays are told about the shown cart: the display file a separate display
// process follows (replaced in one step), and the "cart_update" message of the in-window display screen.
#pragma once
#include <filesystem>
#include <string>

#include "ui/pos/cart.hpp"

namespace orvessa::ui::pos {

// customer_display_data.json in the OrvesaPOS folder under LOCALAPPDATA (or the home folder).
std::filesystem::path customer_display_path();
// Skips a write when the content equals the last one written less than 0.25 s ago. Written to a temporary
// name and renamed over the file, so a reader never sees half of it.
void write_customer_display(const Cart& cart, const CartTotals& totals, const std::string& symbol);
// {"type": "cart_update", "items": [{name, quantity, price, total}], "total", "currency_symbol", "customer_name"}.
std::string cart_update_message(const Cart& cart, const CartTotals& totals, const std::string& symbol);

}  // namespace orvessa::ui::pos
