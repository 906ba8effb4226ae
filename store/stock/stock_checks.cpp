// Stock reads before a document is posted: one product in one branch, and a whole cart.
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "store/stock/branch_stock.hpp"
#include "store/catalog/catalog_support.hpp"
#include "store/stock/stock.hpp"
#include "store/core/database.hpp"
#include "store/core/money.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {
namespace commerce {
namespace {

struct Shortage {
    std::string name;
    double available;
    double required;
};

double round3(double value) { return std::round(value * 1000.0) / 1000.0; }

// Positive quantities summed per product, in the order products first appear.
std::vector<std::pair<int64_t, double>> summed_items(const Json& items) {
    std::vector<std::pair<int64_t, double>> totals;
    std::map<int64_t, size_t> position;
    for (const Json& item : items.is_array() ? items : Json::array()) {
        if (!item.is_object()) continue;
        auto id = positive_id(item.value("product_id", Json(nullptr)));
        const Json quantity = item.value("quantity", Json(nullptr));
        if (!id || !quantity.is_number() || quantity.get<double>() <= 0) continue;
        auto [at, added] = position.emplace(*id, totals.size());
        if (added) totals.emplace_back(*id, 0.0);
        totals[at->second].second += quantity.get<double>();
    }
    return totals;
}

std::optional<Shortage> check_need(Database& db, int64_t product_id, double needed, int64_t branch_id,
                                   const std::string& name) {
    double available = get_branch_stock_quantity(db, product_id, branch_id);
    if (available + kMoneyTolerance < needed) return Shortage{name, available, needed};
    return std::nullopt;
}

std::optional<Shortage> check_product(Database& db, int64_t product_id, double quantity, int64_t branch_id) {
    Connection& connection = db.get_connection();
    auto product = product_row(connection, product_id);
    if (!product) return Shortage{std::to_string(product_id), 0.0, quantity};
    if (flag_of(*product, "is_service")) return std::nullopt;
    bool linked = !(*product)["linked_product_id"].is_null();
    if ((flag_of(*product, "is_composite") || flag_of(*product, "is_restaurant_item")) && !linked) {
        Json components = connection.query(
            "SELECT pc.component_product_id, pc.quantity, c.name FROM product_components pc "
            "LEFT JOIN products c ON c.id = pc.component_product_id WHERE pc.product_id = ? ORDER BY pc.id",
            Json::array({product_id}));
        for (const Json& component : components) {
            auto id = positive_id(component["component_product_id"]);
            double per_unit = json_number(component["quantity"]);
            if (!id || per_unit <= 0) continue;
            if (auto shortage = check_need(db, *id, quantity * per_unit, branch_id, as_text(component["name"])))
                return shortage;
        }
        return std::nullopt;
    }
    std::string name = as_text((*product)["name"]);
    if (auto shortage = check_need(db, product_id, quantity, branch_id, name)) return shortage;
    if (linked) {
        double pieces = (*product)["pieces_per_unit"].is_null() ? 1.0 : row_number(*product, "pieces_per_unit");
        auto piece_id = positive_id((*product)["linked_product_id"]);
        auto piece = piece_id ? product_row(connection, *piece_id) : std::nullopt;
        if (piece) return check_need(db, *piece_id, quantity * pieces, branch_id, as_text((*piece)["name"]));
    }
    return std::nullopt;
}

}  // namespace
}  // namespace commerce

double get_branch_stock_quantity(Database& db, int64_t product_id, int64_t branch_id) {
    Connection& connection = db.get_connection();
    if (auto quantity = commerce::branch_quantity(connection, branch_id, product_id)) return *quantity;
    auto product = commerce::product_row(connection, product_id);
    return product ? commerce::row_number(*product, "stock_qty") : 0.0;
}

std::pair<bool, std::string> validate_stock_for_items(Database& db, const Json& items, const Json& branch_id) {
    int64_t branch = commerce::positive_id(branch_id).value_or(1);
    if (db.get_setting("allow_negative_stock", "0").value_or("0") == "1") return {true, ""};
    for (const auto& [product_id, quantity] : commerce::summed_items(items)) {
        if (auto shortage = commerce::check_product(db, product_id, quantity, branch)) {
            return {false, "مخزون غير كافٍ للصنف '" + shortage->name +
                               "'. المتاح: " + commerce::format_quantity(commerce::round3(shortage->available)) +
                               ", المطلوب: " + commerce::format_quantity(commerce::round3(shortage->required))};
        }
    }
    return {true, ""};
}

}  // namespace orvessa
