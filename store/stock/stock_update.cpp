// update_stock: the one door through which every change of quantity on hand passes.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "store/stock/branch_stock.hpp"
#include "store/catalog/catalog.hpp"
#include "store/catalog/catalog_support.hpp"
#include "store/stock/stock.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/text.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {
namespace commerce {
namespace {

// Cartons pass movements to their pieces and recipe items to their components; a chain deeper than this
// can only be a product that reaches itself, which would otherwise recurse without end.
constexpr int kMaxChainDepth = 16;

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool is_sale_or_return(const StockChange& change) {
    std::string type = lower(change.movement_type);
    std::string reference = lower(as_text(change.reference_type));
    return type.rfind("sale", 0) == 0 || type.rfind("return", 0) == 0 || reference == "invoice" ||
           reference == "return";
}

void insert_movement(Connection& connection, const StockChange& change, int64_t branch_id) {
    Statement statement = connection.cached(
        "INSERT INTO inventory_movements (product_id, branch_id, movement_type, quantity, reference_type, "
        "reference_id, notes, user_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    statement.bind_int(1, change.product_id).bind_int(2, branch_id).bind_text(3, change.movement_type);
    statement.bind_double(4, change.quantity_change).bind(5, change.reference_type).bind(6, change.reference_id);
    statement.bind_text(7, change.notes).bind(8, positive_id(change.user_id) ? change.user_id : Json(nullptr));
    statement.bind_text(9, utc_timestamp()).run();
}

StockChange follow_on(const StockChange& change, int64_t product_id, double quantity, std::string movement_type,
                      std::string notes) {
    StockChange next = change;
    next.product_id = product_id;
    next.quantity_change = quantity;
    next.movement_type = std::move(movement_type);
    next.notes = std::move(notes);
    return next;
}

// The branch's current quantity, creating the row when missing. A product whose total predates branch
// stock (no rows, or rows summing to nothing while the total is positive) brings that total to the branch.
double current_branch_quantity(Connection& connection, int64_t branch_id, int64_t product_id, double product_stock) {
    if (auto quantity = branch_quantity(connection, branch_id, product_id)) return *quantity;
    int64_t rows = branch_row_count(connection, product_id);
    double sum = branch_stock_sum(connection, product_id);
    double seed = (rows == 0 || (money_equal(sum, 0) && product_stock > 0)) ? product_stock : 0.0;
    ensure_branch_row(connection, branch_id, product_id, seed);
    return seed;
}

// What a stock change needs of its product, read typed in one prepared statement (a sale moves several).
struct StockProduct {
    std::string name;
    std::optional<int64_t> linked_product_id;
    bool is_recipe = false;  // composite or restaurant item
    double stock_qty = 0;
    double pieces_per_unit = 0;
};

std::optional<StockProduct> read_stock_product(Connection& connection, int64_t product_id) {
    Statement row = connection.cached(
        "SELECT name, linked_product_id, COALESCE(is_composite, 0) <> 0 OR COALESCE(is_restaurant_item, 0) <> 0, "
        "COALESCE(stock_qty, 0), COALESCE(pieces_per_unit, 0) FROM products WHERE id = ?");
    row.bind_int(1, product_id);
    if (!row.step()) return std::nullopt;
    StockProduct product;
    product.name = row.is_null(0) ? "" : row.get_text(0);
    if (!row.is_null(1) && row.get_int(1) > 0) product.linked_product_id = row.get_int(1);
    product.is_recipe = row.get_int(2) != 0;
    product.stock_qty = row.get_double(3);
    product.pieces_per_unit = row.get_double(4);
    return product;
}

bool apply_change(Database& db, const StockChange& change, bool allow_negative, int depth);

bool apply_recipe_sale(Database& db, const StockChange& change, int64_t branch_id, bool allow_negative, int depth) {
    Connection& connection = db.get_connection();
    Json components = connection.query(
        "SELECT component_product_id, quantity FROM product_components WHERE product_id = ? ORDER BY id",
        Json::array({change.product_id}));
    for (const Json& component : components) {
        auto id = positive_id(component["component_product_id"]);
        if (!id) continue;
        apply_change(db,
                     follow_on(change, *id, change.quantity_change * json_number(component["quantity"]),
                               change.movement_type, "تلقائي: " + change.notes),
                     allow_negative, depth + 1);
    }
    insert_movement(connection, change, branch_id);
    return true;
}

bool apply_change(Database& db, const StockChange& change, bool allow_negative, int depth) {
    if (depth > kMaxChainDepth)
        throw std::logic_error("stock movement chain too deep: a product's cartons or recipe lead back to it");
    Connection& connection = db.get_connection();
    int64_t branch_id = positive_id(change.branch_id).value_or(1);
    std::optional<StockProduct> product = read_stock_product(connection, change.product_id);
    if (!product) return false;
    bool linked = product->linked_product_id.has_value();

    if (product->is_recipe && !linked && is_sale_or_return(change))
        return apply_recipe_sale(db, change, branch_id, allow_negative, depth);

    double current = current_branch_quantity(connection, branch_id, change.product_id, product->stock_qty);
    if (!allow_negative && current + change.quantity_change < -kMoneyTolerance) {
        std::string name = trim_text(product->name).empty() ? std::to_string(change.product_id) : product->name;
        throw UserError("insufficient_stock", "مخزون غير كافٍ للصنف '" + name + "' في الفرع " + std::to_string(branch_id) +
                        ". المتاح: " + format_quantity(current) +
                        ", المطلوب: " + format_quantity(std::fabs(change.quantity_change)));
    }
    add_to_branch(connection, branch_id, change.product_id, change.quantity_change);
    sync_stock_total(connection, change.product_id);

    if (linked) {
        double pieces = product->pieces_per_unit == 0 ? 1 : product->pieces_per_unit;
        apply_change(db,
                     follow_on(change, *product->linked_product_id, change.quantity_change * pieces,
                               change.movement_type + "_linked",
                               "تلقائي من " + change.movement_type + " لكرتونة " + product->name),
                     allow_negative, depth + 1);
    }
    insert_movement(connection, change, branch_id);
    return true;
}

}  // namespace
}  // namespace commerce

bool update_stock(Database& db, const StockChange& change) {
    WriteTransaction tx(db);
    bool allow_negative = db.get_setting("allow_negative_stock", "0").value_or("0") == "1";
    if (!commerce::apply_change(db, change, allow_negative, 0)) return false;
    tx.commit();
    if (tx.owns_transaction()) {
        db.invalidate_reporting_caches();
        db.invalidate_product_caches();
    }
    return true;
}

}  // namespace orvessa
