// Which promotion applies today, the discount it gives, and the feed the POS evaluates in memory.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/pricing/pos_promotion_book.hpp"
#include "store/pricing/promotions_store.hpp"
#include "store/pricing/promotions_support.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {

namespace commerce {

namespace {

// Decides which promotions count today and what they take off a price. The SQL fragments for
// "active today" and "not a bundle" are shared by the queries, so single-product lookups and the
// feed select by the same conditions. The lookup by product asks the database for one promotion
// and applies it. The feed collects all active promotions in three lists, which PosPromotionBook
// indexes and evaluates without further queries.
std::string lower_trimmed(const std::string& text) {
    std::string lowered = trim_text(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
    return lowered;
}

// A discount taken off a unit price: at least 0 and at most the price itself.
double bounded_discount(double discount, double price) { return std::clamp(discount, 0.0, std::max(price, 0.0)); }

}  // namespace

bool is_bundle_type(const std::string& discount_type) { return lower_trimmed(discount_type) == "bundle_2"; }

bool is_percentage_type(const std::string& discount_type) {
    std::string type = lower_trimmed(discount_type);
    // Exact words are matched whole, but a percent sign or the Arabic word may stand anywhere, so
    // "15% off" counts as a percentage.
    return type == "percentage" || type == "percent" || type.find('%') != std::string::npos ||
           type.find("نسبة") != std::string::npos;
}

std::string active_today_sql(const char* alias) {
    std::string a(alias);
    // Both days are inclusive. The fragment uses ?1 twice, so a query that includes it must bind
    // today's date as its first parameter.
    return a + ".is_active = 1 AND substr(" + a + ".start_date, 1, 10) <= ?1 AND substr(" + a +
           ".end_date, 1, 10) >= ?1";
}

std::string not_bundle_sql(const char* alias) {
    // COALESCE makes a null type count as "not a bundle". Without it the comparison would yield
    // null, and the row would match neither this condition nor its negation.
    return "LOWER(TRIM(COALESCE(" + std::string(alias) + ".discount_type, ''))) <> 'bundle_2'";
}

}  // namespace commerce

using namespace commerce;

Json get_product_active_promotion(Database& db, int64_t product_id) {
    Connection& connection = db.get_connection();
    const std::string usable = active_today_sql("p") + " AND " + not_bundle_sql("p");
    auto own = connection.query_one(
        "SELECT p.* FROM product_promotions p JOIN promotion_products pp ON pp.promotion_id = p.id "
        "WHERE pp.product_id = ?2 AND " + usable + " ORDER BY p.discount_value DESC, p.id DESC LIMIT 1",
        Json::array({today(), product_id}));
    // A promotion linked to the product ends the search, so global ones are looked up only when
    // there is none.
    if (own) return *own;
    auto global = connection.query_one("SELECT p.* FROM product_promotions p WHERE p.apply_to_all = 1 AND " + usable +
                                           " ORDER BY p.discount_value DESC, p.id DESC LIMIT 1",
                                       Json::array({today()}));
    return global ? *global : Json(nullptr);
}

PromotionDiscount calculate_product_discount(Database& db, int64_t product_id, double original_price) {
    Json promotion = get_product_active_promotion(db, product_id);
    // Without a promotion the price comes back unchanged, with a null promotion.
    if (promotion.is_null()) return {original_price, 0.0, nullptr};
    double value = row_number(promotion, "discount_value");
    double discount = lower_trimmed(as_text(promotion["discount_type"])) == "percentage" ? original_price * value / 100
                                                                                         : value;
    // A fixed 30 on a price of 20 is cut to 20, leaving a final price of 0 instead of -10.
    discount = bounded_discount(discount, original_price);
    return {original_price - discount, discount, promotion};
}

Json get_all_active_promotions(Database& db) {
    Connection& connection = db.get_connection();
    const Json today_param = Json::array({today()});
    // PosPromotionBook keeps this order and lets the earlier candidate win ties, so within a list
    // the newer promotion is preferred.
    const std::string order = " ORDER BY p.created_at DESC, p.id DESC";
    Json global = connection.query("SELECT p.* FROM product_promotions p WHERE p.apply_to_all = 1 AND " +
                                       active_today_sql("p") + " AND " + not_bundle_sql("p") + order,
                                   today_param);
    // Gives one row per linked product, with the product_id the book indexes by. Promotions for
    // all products are left out even if they have links, as they are already in the global list.
    Json product_specific = connection.query(
        "SELECT p.*, pp.product_id FROM product_promotions p JOIN promotion_products pp ON pp.promotion_id = p.id "
        "WHERE COALESCE(p.apply_to_all, 0) = 0 AND " + active_today_sql("p") + " AND " + not_bundle_sql("p") + order +
            ", pp.id",
        today_param);

    Json bundles = Json::array();
    // Negating the shared fragment makes the bundles the exact complement of the rows allowed in
    // the other two lists.
    Json candidates = connection.query("SELECT p.* FROM product_promotions p WHERE " + active_today_sql("p") +
                                           " AND NOT (" + not_bundle_sql("p") + ")" + order,
                                       today_param);
    for (const Json& bundle : candidates) {
        Json ids = Json::array();
        // Grouping removes repeated links, and MIN(id) keeps the order of linking: links to 7, 7
        // and 9 give the pair 7, 9.
        for (const Json& link : connection.query(
                 "SELECT product_id FROM promotion_products WHERE promotion_id = ? GROUP BY product_id ORDER BY MIN(id) "
                 "LIMIT 2",
                 Json::array({bundle["id"]})))
            ids.push_back(link["product_id"]);
        if (ids.size() < 2) continue;  // a bundle is a pair: with one product it could never be priced
        bundles.push_back({{"id", bundle["id"]},
                           {"name", bundle["name"]},
                           {"discount_type", bundle["discount_type"]},
                           {"bundle_price", bundle["discount_value"]},
                           {"start_date", bundle["start_date"]},
                           {"end_date", bundle["end_date"]},
                           {"is_active", bundle["is_active"]},
                           {"product_ids", ids}});
    }
    return {{"global", global}, {"product_specific", product_specific}, {"bundle_2", bundles}};
}

// Builds a whole book for one lookup; to price many lines, build one PosPromotionBook and reuse
// it. The exchange rate stays at 1, so price must be in the base currency.
PromotionDiscount choose_pos_promotion(const Json& feed, int64_t product_id, double price) {
    PosPromotionBook book(feed);
    PosPromotionChoice choice = book.choose(product_id, price);
    // The row is copied out because the pointer in choice refers to the local book, which ends
    // with this function.
    return {choice.final_price, choice.discount, choice.promotion ? choice.promotion->row : Json(nullptr)};
}

}  // namespace orvessa
