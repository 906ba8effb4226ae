// The draft of a production order: its costing against the branch's stock and the recipe snapshot it keeps.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "store/catalog/catalog.hpp"
#include "store/catalog/catalog_support.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/row_values.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/text.hpp"
#include "store/core/transaction.hpp"
#include "store/production/production_order_rows.hpp"
#include "store/production/production_orders.hpp"
#include "store/stock/branch_stock.hpp"

namespace orvessa {

namespace {

// Turns a draft request into a saved production order. create_production_order_draft checks the
// figures, opens a write transaction, lets cost_components price each component and check it
// against the branch's stock, and passes the summed material cost to production_costs. The same
// costed lines then fill both the recipe snapshot and the production_consumption rows, so the two
// agree even if a product's cost price changes later. The statements here check stock but do not
// move it.
struct CostedLine {
    int64_t component_id = 0;
    double quantity = 0;
    double unit_cost = 0;
};

// Returns one line per component in the draft's order, or throws at the first one that fails. It
// only reads, so the caller can run it before any insert.
std::vector<CostedLine> cost_components(Database& db, const ProductionDraft& draft) {
    Connection& connection = db.get_connection();
    bool allow_negative = db.get_setting("allow_negative_stock", "0").value_or("0") == "1";
    std::vector<CostedLine> lines;
    for (const ProductionComponent& component : draft.components) {
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // quantities.
        if (!(component.quantity > 0))
            throw UserError("invalid_quantity", "كمية المكون يجب أن تكون أكبر من صفر",
                            "A component's quantity must be greater than zero");
        auto row = commerce::product_row(connection, component.product_id);
        if (!row)
            throw UserError("not_found", "المادة الخام رقم " + std::to_string(component.product_id) + " غير موجودة",
                            "Raw material " + std::to_string(component.product_id) + " does not exist");
        // The branch's own row only: stock held in another branch cannot be consumed here.
        double available = commerce::branch_quantity(connection, draft.branch_id, component.product_id).value_or(0);
        // The tiny margin absorbs floating-point error: 0.1 + 0.2 needs slightly more than a
        // stored 0.3, yet passes. A product with no row in this branch counts as 0 available.
        if (!allow_negative && available + 0.000000001 < component.quantity)
            throw UserError("insufficient_stock",
                            "المادة الخام '" + text_of(*row, "name") + "' غير كافية في الفرع " +
                                std::to_string(draft.branch_id) + ". المتاح: " + commerce::format_quantity(available) +
                                "، المطلوب: " + commerce::format_quantity(component.quantity));
        // The cost price is copied into the line now; every later use in the draft takes this copy
        // rather than reading the product again.
        lines.push_back({component.product_id, component.quantity, number_of(*row, "cost_price")});
    }
    return lines;
}

// Builds the number from the date digits of the timestamp and the order id: "2024-03-07 10:15:00"
// with id 42 gives PRD-20240307-00042. The timestamp must start as YYYY-MM-DD, because the digits
// are cut by position. Ids above 99999 simply take more digits, and the buffer holds any 64-bit
// id.
std::string production_number(const std::string& created_at, int64_t id) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "-%05lld", static_cast<long long>(id));
    std::string day = created_at.substr(0, 4) + created_at.substr(5, 2) + created_at.substr(8, 2);
    return "PRD-" + day + suffix;
}

}  // namespace

// Splits the total cost between good units and waste by quantity. With material 70, labour 20,
// other 10, quantity 8 and waste 2, the total is 100, the waste value 100 * 2 / 10 = 20, the
// finished goods 80 and the unit cost 80 / 8 = 10.
ProductionCosts production_costs(double material_cost, double labor_cost, double other_costs, double quantity,
                                 double waste_quantity) {
    ProductionCosts costs;
    costs.material_cost = round_money(material_cost);
    // Sums the unrounded material cost, not the rounded field above, so that rounding happens
    // once.
    costs.total_cost = round_money(material_cost + labor_cost + other_costs);
    costs.finished_goods_value = costs.total_cost;
    if (waste_quantity > 0) {
        double processed = quantity + waste_quantity;
        costs.waste_value = round_money(costs.total_cost * waste_quantity / processed);
        // Finished goods take what the waste leaves instead of a share computed separately, so the
        // two parts add up to the total. The floor keeps the value from going below zero.
        costs.finished_goods_value = round_money(std::max(costs.total_cost - costs.waste_value, 0.0));
    }
    // Divides by the good units only, since the waste's share has already been taken out. A
    // quantity of zero gives 0 instead of a division by zero.
    costs.unit_cost = quantity > 0 ? round_cost(costs.finished_goods_value / quantity) : 0;
    return costs;
}

// Accepts two spellings of an entry: id and qty, or component_product_id and quantity. Anything
// but an array gives an empty list, and entries that are not objects are skipped.
std::vector<ProductionComponent> production_components_from_json(const Json& components) {
    std::vector<ProductionComponent> parsed;
    if (!components.is_array()) return parsed;
    for (const Json& entry : components) {
        if (!entry.is_object()) continue;
        // The contains test has to come first, because operator[] on a const JSON object must not
        // be used with a missing key. A key that is present wins even when it holds null.
        const Json& id = entry.contains("id") ? entry["id"] : column_value(entry, "component_product_id");
        const Json& qty = entry.contains("qty") ? entry["qty"] : column_value(entry, "quantity");
        auto product_id = json_id(id);
        if (!product_id)
            throw UserError("not_found", "المادة الخام رقم " + json_text(id) + " غير موجودة",
                            "Raw material " + json_text(id) + " does not exist");
        // The quantity is not checked here; cost_components refuses one that is not above zero.
        parsed.push_back({*product_id, json_number(qty)});
    }
    return parsed;
}

// Returns the new order's id. The plain figures are checked before the transaction opens; the
// snapshot, the order and its consumption rows are then written under one commit.
int64_t create_production_order_draft(Database& db, const ProductionDraft& draft) {
    if (!(draft.quantity > 0))
        throw UserError("invalid_quantity", "كمية الإنتاج يجب أن تكون أكبر من صفر",
                        "The production quantity must be greater than zero");
    for (double amount : {draft.labor_cost, draft.other_costs, draft.waste_quantity})
        if (amount < 0)
            throw UserError("invalid_amount", "التكاليف وكمية الهدر لا يمكن أن تكون سالبة",
                            "Costs and waste cannot be negative");
    // A draft may start released; a later status would skip the stock movements and postings of its stages.
    std::string status = ascii_lower(trim_text(draft.status));
    if (status.empty()) status = "draft";
    if (status != "draft" && status != "released")
        throw UserError("invalid_status", "حالة أمر الإنتاج غير مدعومة: " + draft.status,
                        "Unsupported production order status: " + draft.status);

    Connection& connection = db.get_connection();
    // Opened before the product and stock are read, so those checks and the inserts that rely on
    // them belong to the same transaction.
    WriteTransaction transaction(connection, Durability::Full);
    auto product = commerce::product_row(connection, draft.product_id);
    if (!product)
        throw UserError("not_found", "المنتج رقم " + std::to_string(draft.product_id) + " غير موجود",
                        "Product " + std::to_string(draft.product_id) + " does not exist");
    std::vector<CostedLine> lines = cost_components(db, draft);
    double material = 0;
    for (const CostedLine& line : lines) material += line.unit_cost * line.quantity;
    ProductionCosts costs =
        production_costs(material, draft.labor_cost, draft.other_costs, draft.quantity, draft.waste_quantity);

    // The quantities are those for the whole order, not per unit produced: 5 kg used for 10 units
    // is stored as 5.
    Json snapshot = Json::array();
    for (const CostedLine& line : lines)
        snapshot.push_back({{"component_product_id", line.component_id},
                            {"quantity", line.quantity},
                            {"unit_cost", line.unit_cost}});
    Json creator = draft.user_id ? Json(*draft.user_id) : Json(nullptr);
    // The version is created before the order because the order row stores its id.
    int64_t version_id = create_product_recipe_version(
        db, draft.product_id, snapshot, "Production order snapshot for product " + std::to_string(draft.product_id),
        creator);

    // One timestamp serves both created_at and the number, so the two cannot name different days
    // around midnight.
    std::string created_at = local_timestamp();
    connection.execute(
        "INSERT INTO production_orders (product_id, quantity_produced, waste_quantity, labor_cost, other_costs, "
        "total_cost, unit_cost, branch_id, status, user_id, recipe_version_id, notes, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        Json::array({draft.product_id, draft.quantity, draft.waste_quantity, draft.labor_cost, draft.other_costs,
                     costs.total_cost, costs.unit_cost, draft.branch_id, status, creator, version_id,
                     opt_json(draft.notes), created_at}));
    // Must be read before the consumption inserts change it. The number contains this id, which is
    // why it is filled in by a second statement.
    int64_t order_id = connection.last_insert_rowid();
    std::string number = production_number(created_at, order_id);
    connection.execute("UPDATE production_orders SET production_number = ? WHERE id = ?",
                       Json::array({number, order_id}));
    for (const CostedLine& line : lines)
        connection.execute(
            "INSERT INTO production_consumption (order_id, component_product_id, quantity_used, unit_cost) "
            "VALUES (?, ?, ?, ?)",
            Json::array({order_id, line.component_id, line.quantity, line.unit_cost}));
    transaction.commit();
    // Runs after the commit, so that a read cannot refill the cache from the state before it. The
    // audit entry also follows the commit and is not part of this transaction.
    db.invalidate({"get_product_recipe_versions", "get_recipe_version_items"});
    audit_production(db, draft.user_id, "PRODUCTION_DRAFT", order_id, "إنشاء أمر إنتاج " + number);
    return order_id;
}

}  // namespace orvessa
