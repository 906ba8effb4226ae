// Promotion records and their product links.
#include "store/pricing/promotions_store.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/core/calendar_dates.hpp"
#include "store/schema/named_fields.hpp"
#include "store/pricing/promotions_support.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {

using namespace commerce;

namespace {

// Stores promotions together with the links to the products they cover, and keeps both consistent.
// Adding checks the input first and then writes the record and its links in one transaction.
// Updating goes the other way: it writes, reads the stored result back and checks that, since a
// partial change can only be judged together with the columns it left alone. Both use the same
// rule functions, which throw a UserError when a rule is broken. The two columns named here cannot
// be changed by an update.
const std::set<std::string> kNotSettable = {"id", "created_at"};

// A bundle prices exactly one pair: the ids lose their repeats (first ones kept) and two must remain.
std::vector<int64_t> bundle_pair(const std::vector<int64_t>& product_ids) {
    std::vector<int64_t> distinct;
    for (int64_t id : product_ids)
        if (std::find(distinct.begin(), distinct.end(), id) == distinct.end()) distinct.push_back(id);
    // The count is taken after repeats are removed: 7, 7, 9 passes as 7, 9, while 7, 7 and 7, 8, 9
    // are both refused.
    if (distinct.size() != 2) throw UserError("bundle_needs_two_products", "عرض المنتجين المجمع يحتاج اختيار منتجين فقط", "A two-product bundle needs exactly two different products");
    return distinct;
}

void link_products(Connection& connection, int64_t promotion_id, const std::vector<int64_t>& product_ids) {
    // One prepared statement serves the whole list. OR IGNORE skips a link that would break a
    // uniqueness constraint instead of failing the transaction.
    Statement link =
        connection.cached("INSERT OR IGNORE INTO promotion_products (promotion_id, product_id) VALUES (?, ?)");
    for (int64_t product_id : product_ids) {
        link.bind_int(1, promotion_id).bind_int(2, product_id);
        link.run();
    }
}

// A promotion for chosen products covers at least one: saved without any it would silently apply to nothing.
void require_covered_products(const std::string& type, bool apply_to_all, const std::vector<int64_t>& product_ids) {
    // Bundles are let through because bundle_pair is what enforces their product count.
    if (is_bundle_type(type) || apply_to_all || !product_ids.empty()) return;
    throw UserError("promotion_needs_products", "اختر منتجات العرض أو اجعله يطبق على كل المنتجات",
                    "Choose the promotion's products, or make it apply to all products");
}

// A promotion may lower a price to zero but never below it: a negative value, more than 100 percent, or a
// fixed amount above the price of a product it covers is refused before anything is written. A fixed amount
// for all products is held against the cheapest priced product (open-price items carry no price of their own).
void require_price_stays_non_negative(Connection& connection, const std::string& type, double value,
                                      bool apply_to_all, const std::vector<int64_t>& product_ids) {
    if (value < 0)
        throw UserError("promotion_negative", "قيمة العرض لا يمكن أن تكون سالبة", "A promotion's value cannot be negative");
    // A bundle's value is the price of the pair and not an amount taken off, so only the sign
    // check above applies to it.
    if (is_bundle_type(type)) return;
    if (is_percentage_type(type)) {
        if (value > 100)
            throw UserError("promotion_below_zero", "العرض يجعل السعر أقل من صفر: النسبة أكبر من 100%",
                            "The promotion would make prices negative: more than 100 percent");
        return;
    }
    std::optional<Json> cheapest;
    if (apply_to_all) {
        // An amount that fits the cheapest product fits all dearer ones, so one row is enough. If
        // no product qualifies, there is no upper limit to check.
        cheapest = connection.query_one(
            "SELECT name, sell_price FROM products WHERE is_active = 1 AND sell_price > 0 "
            "AND COALESCE(has_open_price, 0) = 0 ORDER BY sell_price, id LIMIT 1",
            Json::array());
    } else {
        for (int64_t id : product_ids) {
            auto row = connection.query_one("SELECT name, sell_price FROM products WHERE id = ?", Json::array({id}));
            // Ids without a product row are passed over and do not affect the limit.
            if (row && (!cheapest || json_number((*row)["sell_price"]) < json_number((*cheapest)["sell_price"])))
                cheapest = row;
        }
    }
    // The small margin absorbs floating-point noise: 10 off a price of 10 is allowed and makes it
    // free, while 10.5 is refused.
    if (cheapest && value > json_number((*cheapest)["sell_price"]) + 1e-9) {
        std::string name = as_text((*cheapest)["name"]);
        std::string price = format_quantity(json_number((*cheapest)["sell_price"]));
        throw UserError("promotion_below_zero",
                        "العرض يجعل سعر المنتج '" + name + "' أقل من صفر (السعر " + price + ")",
                        "The promotion would make the price of '" + name + "' negative (price " + price + ")");
    }
}

// Reads the links as stored, so update_promotion checks the real list even when the caller sent
// none.
std::vector<int64_t> linked_products(Connection& connection, int64_t promotion_id) {
    std::vector<int64_t> ids;
    for (const Json& row : connection.query("SELECT product_id FROM promotion_products WHERE promotion_id = ?",
                                            Json::array({promotion_id})))
        ids.push_back(row["product_id"].get<int64_t>());
    return ids;
}

}  // namespace

Json get_all_promotions(Database& db, bool active_only) {
    if (!active_only)
        return db.get_connection().query("SELECT * FROM product_promotions ORDER BY created_at DESC, id DESC",
                                         Json::array());
    // Bundles are included here, because only the activity condition is applied.
    return db.get_connection().query("SELECT * FROM product_promotions p WHERE " + active_today_sql("p") +
                                         " ORDER BY p.created_at DESC, p.id DESC",
                                     Json::array({today()}));
}

Json get_promotion(Database& db, int64_t promotion_id) {
    auto row = db.get_connection().query_one("SELECT * FROM product_promotions WHERE id = ?",
                                             Json::array({promotion_id}));
    // An unknown id gives null and not an error; update_promotion relies on this to skip its
    // checks.
    return row ? *row : Json(nullptr);
}

Json get_promotion_products(Database& db, int64_t promotion_id) {
    // The inner join leaves out links whose product row no longer exists; the rest come in the
    // order they were linked.
    return db.get_connection().query(
        "SELECT p.* FROM promotion_products pp JOIN products p ON p.id = pp.product_id WHERE pp.promotion_id = ? "
        "ORDER BY pp.id",
        Json::array({promotion_id}));
}

int64_t add_promotion(Database& db, const NewPromotion& promotion) {
    const bool bundle = is_bundle_type(promotion.discount_type);
    // A bundle is tied to its pair, so a request to apply it to all products is overridden.
    const bool apply_to_all = promotion.apply_to_all && !bundle;
    const std::vector<int64_t> products = bundle ? bundle_pair(promotion.product_ids) : promotion.product_ids;

    Connection& connection = db.get_connection();
    // Both checks come before the transaction, so a refused promotion writes nothing.
    require_covered_products(promotion.discount_type, apply_to_all, products);
    require_price_stays_non_negative(connection, promotion.discount_type, promotion.discount_value, apply_to_all,
                                     products);
    WriteTransaction tx(connection);
    // is_active is not listed, so a new promotion gets the column's default.
    connection.execute(
        "INSERT INTO product_promotions (name, discount_type, discount_value, start_date, end_date, apply_to_all, "
        "created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
        Json::array({promotion.name, promotion.discount_type, promotion.discount_value, promotion.start_date,
                     promotion.end_date, apply_to_all ? 1 : 0, utc_timestamp()}));
    int64_t id = connection.last_insert_rowid();
    // A promotion for all products stores no links, even if the caller sent a product list.
    if (!apply_to_all) link_products(connection, id, products);
    tx.commit();
    return id;
}

void update_promotion(Database& db, int64_t promotion_id, const Json& fields,
                      const std::optional<std::vector<int64_t>>& product_ids) {
    // Column names are checked first, before any value is converted or the transaction is opened.
    require_table_columns("product_promotions", fields, kNotSettable);
    Json values = fields;
    // Only dates the caller sent are converted, so an absent date stays absent and its column is
    // not touched.
    for (const char* day : {"start_date", "end_date"})
        if (values.contains(day)) values[day] = calendar_date(values[day]);
    if (values.contains("apply_to_all")) values["apply_to_all"] = json_flag(values["apply_to_all"]) ? 1 : 0;
    // Turning a promotion into a bundle clears apply_to_all, even if the same request sets it.
    if (values.contains("discount_type") && is_bundle_type(as_text(values["discount_type"])))
        values["apply_to_all"] = 0;

    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    update_named_columns(connection, "product_promotions", promotion_id, values, kNotSettable);
    if (product_ids) {
        // Read after the column update, so the pair rule follows the new type when type and
        // products change in one call.
        Json stored = get_promotion(db, promotion_id);
        std::vector<int64_t> products = *product_ids;
        if (!stored.is_null() && is_bundle_type(as_text(stored["discount_type"]))) products = bundle_pair(products);
        // The given list replaces the old one completely. An empty list clears the links, which
        // the coverage check below then accepts only for a promotion that applies to all products.
        connection.execute("DELETE FROM promotion_products WHERE promotion_id = ?", Json::array({promotion_id}));
        link_products(connection, promotion_id, products);
    }
    // The rule holds for the promotion as it stands after the change; a refusal rolls the change back.
    Json stored = get_promotion(db, promotion_id);
    if (!stored.is_null()) {
        const std::vector<int64_t> linked = linked_products(connection, promotion_id);
        // Only a change of what it covers is held to it: an old promotion without products can still be switched off.
        if (product_ids || values.contains("apply_to_all") || values.contains("discount_type"))
            require_covered_products(as_text(stored["discount_type"]), json_flag(stored["apply_to_all"]), linked);
        // Runs on every update, whichever columns were sent: raising a fixed amount from 5 to 50
        // is refused if a linked product sells at 40.
        require_price_stays_non_negative(connection, as_text(stored["discount_type"]),
                                         json_number(stored["discount_value"]), json_flag(stored["apply_to_all"]),
                                         linked);
    }
    // Must stay after the checks, because an exception thrown once the change is committed could
    // no longer undo it.
    tx.commit();
}

void delete_promotion(Database& db, int64_t promotion_id) {
    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    // Links go first, so no link row points at a missing promotion at any step, and the
    // transaction keeps both deletes together.
    connection.execute("DELETE FROM promotion_products WHERE promotion_id = ?", Json::array({promotion_id}));
    connection.execute("DELETE FROM product_promotions WHERE id = ?", Json::array({promotion_id}));
    tx.commit();
}

}  // namespace orvessa
