// Purchases: goods bought from a supplier, received into stock and booked at weighted-average cost.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/core/json.hpp"

namespace orvessa {

class Database;
class OperationRegistry;

void register_purchase_operations(OperationRegistry& registry);

// One bought line in the unit it is bought in (a piece, or a carton of `quantity_per_unit` pieces), the price
// per that unit in the purchase currency.
struct PurchaseLineInput {
    int64_t product_id = 0;
    double quantity = 0;
    double unit_price = 0;
    std::optional<double> total;        // quantity x price when absent
    double quantity_per_unit = 1;
    std::string unit_name;              // empty for the base unit
    std::vector<std::string> serials;   // for a serial-tracked product
};

struct PurchaseRequest {
    std::optional<int64_t> branch_id;
    std::optional<int64_t> user_id;
    std::optional<int64_t> supplier_id;
    std::vector<PurchaseLineInput> items;
    double total = 0;        // tax included, purchase currency
    double paid_amount = 0;  // not above the total
    std::string payment_method = "cash";  // "cash", "credit" or "check"
    double tax_amount = 0;
    std::optional<std::string> notes;
    std::string currency_code = "ILS";
    double exchange_rate = 1.0;
    bool is_posted = true;
    std::optional<int64_t> project_id;
};

// "PUR-YYYYMMDD-0001"; inside a purchase it is drawn under the write lock.
std::string generate_purchase_number(Database& db);

// Saves the purchase whole with a durable commit, or nothing; returns (id, number). A posted purchase also
// receives the stock, records its serials, moves the supplier's ledger and the drawer, posts its entry and
// re-averages the cost of what was bought; a draft writes only its header and lines.
std::pair<int64_t, std::string> create_purchase(Database& db, const PurchaseRequest& request);

Json get_purchase_items(Database& db, int64_t purchase_id);

}  // namespace orvessa
