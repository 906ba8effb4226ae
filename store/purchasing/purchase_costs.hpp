// Weighted-average cost of what a posted purchase brought, passed on to cartons, pieces and recipes.
#pragma once
#include <cstdint>
#include <vector>

namespace orvessa {

class Database;

struct BoughtLine {
    int64_t product_id = 0;
    double quantity = 0;
    double unit_price = 0;  // purchase currency
};

// Inside the purchase's transaction, after its stock has been raised. Lines of one product are averaged
// together first; `exchange_rate` turns their price into the base currency.
void apply_purchase_costs(Database& db, const std::vector<BoughtLine>& lines, double exchange_rate);

}  // namespace orvessa
