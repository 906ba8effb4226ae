// Production orders: the draft with its costing and recipe snapshot, and the stages that move stock and post.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

struct ProductionComponent {
    int64_t product_id = 0;
    double quantity = 0;  // the total for the order
};

struct ProductionDraft {
    int64_t product_id = 0;
    double quantity = 0;
    double labor_cost = 0;
    double other_costs = 0;
    std::vector<ProductionComponent> components;
    std::optional<int64_t> user_id;
    int64_t branch_id = 1;
    std::optional<std::string> notes;
    double waste_quantity = 0;
    std::string status = "draft";
};

// The frozen costs of an order. The finished-goods value is what is left of the total once the waste's share
// (by processed units) is taken out; the unit cost spreads it over the good output.
struct ProductionCosts {
    double material_cost = 0;
    double total_cost = 0;
    double waste_value = 0;
    double finished_goods_value = 0;
    double unit_cost = 0;
};
ProductionCosts production_costs(double material_cost, double labor_cost, double other_costs, double quantity,
                                 double waste_quantity);

// Components in the form the operations take them: a list of {id, qty}.
std::vector<ProductionComponent> production_components_from_json(const Json& components);

int64_t create_production_order_draft(Database& db, const ProductionDraft& draft);
int64_t release_production_order(Database& db, int64_t order_id, std::optional<int64_t> user_id);
int64_t issue_production_materials(Database& db, int64_t order_id, std::optional<int64_t> user_id);
int64_t complete_production_order(Database& db, int64_t order_id, std::optional<int64_t> user_id,
                                  bool update_cost_price = false, bool auto_issue = true);
int64_t cancel_production_order(Database& db, int64_t order_id, std::optional<int64_t> user_id,
                                const std::optional<std::string>& approval_token,
                                const std::optional<std::string>& notes);
// A draft followed by the stages up to `draft.status` (completed when empty), each stage its own transaction.
int64_t add_production_order(Database& db, ProductionDraft draft, bool update_cost_price = false);

}  // namespace orvessa
