// Price levels, agreements and price-category tiers.
#include "store/pricing/pricing_rules.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/core/text.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {

using namespace commerce;

namespace {

// Works out unit prices in two separate ways. One picks a price level from a product row by
// customer type, and can be followed by conversion to a cart currency. The other queries the
// database for a customer's terms and stops at the first source that matches: agreement, price
// category, then the plain selling price. Within a source, the row with the highest minimum
// quantity the purchase reaches is used.
std::string ascii_lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Agreement price from its item: a fixed special price, a percentage off, or an amount off; never below 0.
double agreement_price(const Json& item, double base) {
    // A special price that is filled in wins outright, and the discount fields are not read.
    if (!item["special_price"].is_null() && !is_blank(item["special_price"])) return row_number(item, "special_price");
    double value = row_number(item, "discount_value");
    // On a base of 80, a percentage of 25 gives 60 and an amount of 25 gives 55. An amount of 100
    // would give -20 and is raised to 0.
    double price = ascii_lower(trim_text(as_text(item["discount_type"]))) == "percentage" ? base * (1 - value / 100)
                                                                                          : base - value;
    return std::max(price, 0.0);
}

}  // namespace

double customer_type_price(const Json& product, const std::string& customer_type) {
    double retail = row_number(product, "sell_price");
    // The match is exact and case-sensitive; any other customer type leaves level null and gets
    // retail.
    const char* level = customer_type == "wholesale"     ? "wholesale_price"
                        : customer_type == "distributor" ? "distributor_price"
                                                         : nullptr;
    if (!level) return retail;
    double price = row_number(product, level);
    return price > 0 ? price : retail;
}

double price_in_currency(double base_price, double exchange_rate) {
    // The rate is base units per cart unit, so 100 at a rate of 4 becomes 25.
    return exchange_rate > 0 ? base_price / exchange_rate : base_price;
}

EffectivePrice get_effective_product_price(Database& db, int64_t product_id, std::optional<int64_t> customer_id,
                                           double quantity, const std::optional<std::string>& as_of_date) {
    Connection& connection = db.get_connection();
    const double qty = std::max(quantity, 1.0);
    // The queries compare dates as text, so a time part is cut off to match the ten characters
    // taken from the stored dates.
    const std::string date = as_of_date && !as_of_date->empty() ? as_of_date->substr(0, 10) : today();
    std::optional<Json> product = product_row(connection, product_id);
    // An unknown product does not fail: it has a base of 0, which is also the result if no
    // customer terms match.
    const double base = product ? row_number(*product, "sell_price") : 0.0;

    if (customer_id) {
        // For a quantity of 12 and items starting at 1, 10 and 20, the item starting at 10 wins;
        // equal minimums go to the newest agreement.
        auto item = connection.query_one(
            "SELECT i.* FROM price_agreement_items i JOIN price_agreements a ON a.id = i.agreement_id "
            "WHERE a.customer_id = ?1 AND a.is_active = 1 AND i.product_id = ?2 "
            "AND substr(a.start_date, 1, 10) <= ?3 AND substr(a.end_date, 1, 10) >= ?3 "
            "AND COALESCE(i.min_qty, 1) <= ?4 ORDER BY COALESCE(i.min_qty, 1) DESC, a.id DESC LIMIT 1",
            Json::array({*customer_id, product_id, date, qty}));
        if (item) return {round_money(agreement_price(*item, base), 2), "agreement"};

        // Here an empty or null bound leaves that side of the period open, whereas an agreement
        // with a null date never matches.
        auto tier = connection.query_one(
            "SELECT t.price FROM customer_price_categories c "
            "JOIN product_price_tiers t ON t.price_category_id = c.price_category_id "
            "WHERE c.customer_id = ?1 AND c.is_active = 1 AND t.product_id = ?2 AND t.is_active = 1 "
            "AND (COALESCE(c.effective_from, '') = '' OR substr(c.effective_from, 1, 10) <= ?3) "
            "AND (COALESCE(c.effective_to, '') = '' OR substr(c.effective_to, 1, 10) >= ?3) "
            "AND COALESCE(t.min_qty, 1) <= ?4 ORDER BY COALESCE(t.min_qty, 1) DESC, t.id DESC LIMIT 1",
            Json::array({*customer_id, product_id, date, qty}));
        if (tier) return {round_money(row_number(*tier, "price"), 2), "price_category"};
    }
    return {round_money(base, 2), "base"};
}

}  // namespace orvessa
