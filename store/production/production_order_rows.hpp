// Reading a production order and its consumption lines inside the stages; shared by the stage files.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvessa {

class Database;

struct ProductionOrderRow {
    int64_t id = 0;
    std::string number;
    int64_t product_id = 0;
    double quantity = 0;
    double waste_quantity = 0;
    double labor_cost = 0;
    double other_costs = 0;
    double total_cost = 0;
    double unit_cost = 0;
    int64_t branch_id = 1;
    std::string status;
    std::string notes;
};

struct ConsumptionLine {
    int64_t component_id = 0;
    double quantity = 0;
    double unit_cost = 0;
};

// Throws UserError when the order does not exist.
ProductionOrderRow read_production_order(Database& db, int64_t order_id);
std::vector<ConsumptionLine> read_consumption(Database& db, int64_t order_id);
// round(Σ quantity × unit cost, 2).
double consumption_cost(const std::vector<ConsumptionLine>& lines);
void set_production_status(Database& db, int64_t order_id, const std::string& status, const char* stamp_column);
void audit_production(Database& db, std::optional<int64_t> user_id, const std::string& action, int64_t order_id,
                      const std::string& description);

}  // namespace orvessa
