// The carts of the till: lines, customer, currency, delivery and discounts, the totals, and the cart as the
// window keeps it between visits (JSON text in the window store).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/core/json.hpp"
#include "store/pricing/bundle_offers.hpp"
#include "store/sales/sale_arithmetic.hpp"

namespace orvessa::ui::pos {

constexpr size_t kMaxCarts = 5;

struct CartLine {
    int64_t product_id = 0;
    std::string name;
    double quantity = 1;
    double unit_price = 0;  // in the cart's currency, before promotion
    double discount = 0;    // promotion discount per unit, 0 ... unit_price
    bool is_weighted = false;
    std::optional<int64_t> variant_id;
    std::optional<std::string> variant_name;
    std::string promotion_name;
    double total = 0;
    Json product;  // the record the line was made from
    std::optional<std::string> serial_number;

    void recompute_total() { total = quantity * (unit_price - discount); }
    // Base pieces in one unit of the line: 12 for a carton of 12, 1 for a piece or a weighed product.
    double quantity_per_unit() const;
    std::string unit_name() const;
    // Lines with the same key merge when scanned again. The unit is part of it, so that a carton scanned after
    // a piece never takes the piece's price.
    std::string merge_key() const;
};

struct Cart {
    std::vector<CartLine> items;
    Json customer;  // null: the general customer
    std::optional<int64_t> project_id;
    std::string project_name;
    std::string site_name;
    std::string currency = "ILS";
    bool is_delivery = false;
    std::string delivery_address;
    std::string delivery_phone;
    double delivery_fee = 0;
    double discount_amount = 0;
    std::string discount_type = "amount";
    double redeemed_points = 0;
    double loyalty_discount = 0;
    std::optional<int64_t> table_id;
    std::string table_name;
    BundleResult bundle;  // rewritten on every totals refresh

    // Back to a new cart's values, keeping the currency.
    void clear();
    std::string customer_type() const;
};

struct CartTotals {
    sales::SaleTerms terms;  // what the figures were computed from
    double subtotal = 0;
    double discount = 0;
    double bundle = 0;
    double tax = 0;
    double delivery = 0;
    double total = 0;
};

// The cart as the sale's arithmetic reads it. Bundle prices are kept in the base currency and are divided by
// the cart's rate (base units per cart unit), like the lines' prices.
sales::SaleTerms sale_terms(const Cart& cart, const std::vector<PosBundleOffer>& offers, double tax_rate,
                            double exchange_rate);

// Recomputes the cart's bundle results from the offers, then its totals, with the store's own arithmetic.
CartTotals compute_totals(Cart& cart, const std::vector<PosBundleOffer>& offers, double tax_rate, double exchange_rate);

// Moves every line from one rate to another (rates are base units per cart unit): price and promotion
// discount together, so a discount is never left in the old currency.
void convert_cart_currency(Cart& cart, double old_rate, double new_rate);

Json cart_to_json(const Cart& cart);
Cart cart_from_json(const Json& value);
std::string carts_to_text(const std::vector<Cart>& carts);
std::vector<Cart> carts_from_text(const std::string& text);  // empty when the text holds no carts

}  // namespace orvessa::ui::pos
