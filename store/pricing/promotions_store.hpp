// Promotions: percentage, fixed and two-product bundle offers, their product lists, and the discounts they give.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>  // PromotionDiscount holds the promotion row by value

#include "store/core/json.hpp"

namespace orvessa {

class Database;

struct NewPromotion {
    std::string name;
    std::string discount_type = "percentage";
    double discount_value = 0;
    std::string start_date;  // YYYY-MM-DD, both ends included
    std::string end_date;
    std::vector<int64_t> product_ids;
    bool apply_to_all = false;
};

Json get_all_promotions(Database& db, bool active_only);  // newest first; active_only: active and dated today
Json get_promotion(Database& db, int64_t promotion_id);     // null when absent
Json get_promotion_products(Database& db, int64_t promotion_id);
// A "bundle_2" needs exactly two distinct products and never applies to all.
int64_t add_promotion(Database& db, const NewPromotion& promotion);
// `fields` may hold name, discount_type, discount_value, start_date, end_date, is_active, apply_to_all only;
// product_ids, when given, replaces the product list.
void update_promotion(Database& db, int64_t promotion_id, const Json& fields,
                      const std::optional<std::vector<int64_t>>& product_ids);
void delete_promotion(Database& db, int64_t promotion_id);

// The promotion the store applies to a product today: its own best one, else the best one for all; null when none.
Json get_product_active_promotion(Database& db, int64_t product_id);

struct PromotionDiscount {
    double final_price = 0;
    double discount = 0;  // never more than the price: a promotion cannot make a price negative
    Json promotion;       // null when none applies
};
PromotionDiscount calculate_product_discount(Database& db, int64_t product_id, double original_price);

// The POS feed of today's active promotions: global, product_specific (one row per covered product, with
// product_id) and bundle_2 (bundles of two distinct products, with bundle_price and product_ids).
Json get_all_active_promotions(Database& db);

// The promotion the POS picks from the feed for a product and a unit price: the lowest final price wins, the
// first one met on a tie (product-specific before global). Returns final price, discount and the winner (or null).
PromotionDiscount choose_pos_promotion(const Json& feed, int64_t product_id, double price);

}  // namespace orvessa
