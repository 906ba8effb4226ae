// The file a customer-facing display reads: the shown cart's lines and totals, replaced in one step.
#pragma once
#include <filesystem>
#include <string>

#include "ui/pos/cart.hpp"

namespace orvessa::ui::pos {

// customer_display_data.json in the OrvesaPOS folder under LOCALAPPDATA (or the home folder).
std::filesystem::path customer_display_path();
// Skips a write when the cart's figures equal the last ones written less than 0.25 s ago.
void write_customer_display(const Cart& cart, const CartTotals& totals, const std::string& symbol);

}  // namespace orvessa::ui::pos
