/*
 * Turns the shipping state text of an order into what the tracking screen shows for it: row
 * actions, badge variant and reached steps. The functions compare exact text and keep nothing
 * between calls. Callers pass the stored text through normalized_state first, since
 * actions_for("") would not offer "start_preparing".
 */
#include "ui/orders/order_states.hpp"

namespace orvessa::ui::orders {

std::string normalized_state(const std::string& stored) {
    if (stored.empty() || stored == "none") return "pending";
    return stored;
}

std::vector<OrderAction> actions_for(const std::string& state) {
    std::vector<OrderAction> actions;
    if (state == "pending") actions.push_back({"start_preparing", "preparing"});
    if (state == "preparing") actions.push_back({"ship_order", "shipped"});
    // The third value sets payment_received, which the other actions leave false.
    if (state == "shipped") actions.push_back({"deliver_and_pay", "delivered", true});
    if (state == "delivered") actions.push_back({"return_order", "returned"});
    if (state != "delivered" && state != "cancelled") actions.push_back({"cancel", "cancelled"});
    return actions;
}

const char* badge_variant(const std::string& state) {
    if (state == "pending") return "badge_warning";
    if (state == "preparing") return "badge_info";
    if (state == "shipped") return "badge_purple";
    if (state == "delivered") return "badge_success";
    if (state == "returned") return "badge_muted";
    if (state == "cancelled") return "badge_danger";
    return "badge_neutral";
}

// Text outside the known states counts as step 1.
int progress_steps(const std::string& state) {
    if (state == "preparing") return 2;
    if (state == "shipped") return 3;
    if (state == "delivered" || state == "cancelled" || state == "returned") return 4;
    return 1;
}

}  // namespace orvessa::ui::orders
