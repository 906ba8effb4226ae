// The shipping states of a delivery order as the tracking screen reads them, and what each state offers.
#pragma once
#include <string>
#include <vector>

namespace orvessa::ui::orders {

// "pending", "preparing", "shipped", "delivered", "returned", "cancelled"; missing, "none" or empty is
// "pending"; any other text stays as it is.
std::string normalized_state(const std::string& stored);

// One action of a row: its name (a translation key, or "return_order"), the state it moves to, and whether
// it takes the payment (delivering) or returns the goods (cancelling and returning).
struct OrderAction {
    std::string name;
    std::string target;
    bool payment_received = false;
};

// The actions of a state beside the details button, in the order they are shown.
std::vector<OrderAction> actions_for(const std::string& state);

// The theme variant of the state's badge.
const char* badge_variant(const std::string& state);

// How many of the four progress steps are reached (1 = pending ... 4 = delivered, cancelled or returned).
int progress_steps(const std::string& state);

}  // namespace orvessa::ui::orders
