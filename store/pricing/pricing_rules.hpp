// What one unit of a product costs a given customer: price level by customer type, agreements, price categories.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

// The POS price level: wholesale_price for "wholesale", distributor_price for "distributor", each only when above 0;
// sell_price otherwise. `product` is a products row.
double customer_type_price(const Json& product, const std::string& customer_type);
// A base-currency price shown in a cart currency; rates of 0 or less are not applied.
double price_in_currency(double base_price, double exchange_rate);

struct EffectivePrice {
    double price = 0;    // rounded to 2 decimals
    std::string source;  // "agreement", "price_category" or "base"
};

// An agreement of the customer that covers the date and quantity wins, then a price-category tier, then sell_price.
// Quantities below 1 count as 1; the date is as_of_date's first 10 characters, or today.
EffectivePrice get_effective_product_price(Database& db, int64_t product_id, std::optional<int64_t> customer_id,
                                           double quantity, const std::optional<std::string>& as_of_date);

}  // namespace orvessa
