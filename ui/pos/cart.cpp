// Cart arithmetic and the cart's saved form.
#include "ui/pos/cart.hpp"

#include <algorithm>

#include "store/catalog/catalog_support.hpp"

namespace orvessa::ui::pos {
namespace {

// Accepts JSON numbers only. Null, text or a missing id becomes nullopt, not 0.
std::optional<int64_t> optional_id(const Json& value) {
    if (value.is_null() || !value.is_number()) return std::nullopt;
    return value.get<int64_t>();
}
// An absent value is written as null, which line_from_json and cart_from_json read back as absent.
Json id_or_null(const std::optional<int64_t>& id) { return id ? Json(*id) : Json(nullptr); }
Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }
std::string text_at(const Json& object, const char* key) {
    auto found = object.find(key);
    return found == object.end() ? std::string() : commerce::as_text(*found);
}
double number_at(const Json& object, const char* key) { return commerce::row_number(object, key); }

// The keys here must match those in line_from_json, or a field is lost when the carts are
// reloaded.
Json line_to_json(const CartLine& line) {
    return {{"product_id", line.product_id},       {"name", line.name},
            {"quantity", line.quantity},           {"unit_price", line.unit_price},
            {"discount", line.discount},           {"is_weighted", line.is_weighted},
            {"variant_id", id_or_null(line.variant_id)}, {"variant_name", text_or_null(line.variant_name)},
            {"promotion_name", line.promotion_name}, {"total", line.total},
            {"product", line.product},             {"serial_number", text_or_null(line.serial_number)}};
}

CartLine line_from_json(const Json& value) {
    CartLine line;
    line.product_id = static_cast<int64_t>(number_at(value, "product_id"));
    line.name = text_at(value, "name");
    line.quantity = number_at(value, "quantity");
    line.unit_price = number_at(value, "unit_price");
    line.discount = number_at(value, "discount");
    line.is_weighted = flag_of(value, "is_weighted");
    line.variant_id = optional_id(value.value("variant_id", Json(nullptr)));
    // Null and missing both leave the optional empty. An empty text would count as a variant name
    // that is set.
    if (value.contains("variant_name") && !value["variant_name"].is_null()) line.variant_name = text_at(value, "variant_name");
    line.promotion_name = text_at(value, "promotion_name");
    line.product = value.value("product", Json::object());
    if (value.contains("serial_number") && !value["serial_number"].is_null()) line.serial_number = text_at(value, "serial_number");
    // The saved total is not read back but derived again from the restored fields.
    line.recompute_total();
    return line;
}

}  // namespace

// Joins product, variant, serial and unit. Empty parts keep their separators, so product 12 with
// variant 3 gives "12|3||" and product 12 with serial "3" gives "12||3|", which never match.
std::string CartLine::merge_key() const {
    std::string unit = product.is_object() ? text_at(product, "unit_quantity") : std::string();
    return std::to_string(product_id) + "|" + (variant_id ? std::to_string(*variant_id) : "") + "|" +
           serial_number.value_or("") + "|" + unit;
}

void Cart::clear() {
    // Copied out first, because the reset below puts every field back to its default. The emptied
    // cart goes on in the same currency.
    std::string kept = currency;
    *this = Cart();
    currency = kept;
}

// Empty when no customer is set, so unit_price_for matches no customer type.
std::string Cart::customer_type() const {
    return customer.is_object() ? text_at(customer, "customer_type") : std::string();
}

// Besides returning the totals, this stores the bundle result in cart.bundle, so it has to run
// again after the lines change. Line totals must be current, as they are summed and not recomputed
// here.
CartTotals compute_totals(Cart& cart, const std::vector<PosBundleOffer>& offers, double tax_rate, double exchange_rate) {
    CartTotals totals;
    std::vector<PosBundleOffer> priced = offers;
    // Line prices are already in the cart's currency while the offers are not, so the offers are
    // converted: a bundle of 100 at rate 4 costs 25. This is done on a copy, since dividing the
    // caller's list would shrink it further with each call.
    if (exchange_rate > 0 && exchange_rate != 1)
        for (PosBundleOffer& offer : priced) offer.bundle_price /= exchange_rate;
    std::vector<BundleLine> bundle_lines;
    for (const CartLine& line : cart.items) {
        totals.subtotal += line.total;
        // Bundles are measured against the price after the line discount, held at 0 when the
        // discount exceeds the price.
        bundle_lines.push_back({line.product_id, line.quantity, std::max(0.0, line.unit_price - line.discount)});
    }
    cart.bundle = calculate_bundle_discount(bundle_lines, priced);
    // With a subtotal of 200, a percent discount of 10 takes off 20. For other types the amount is
    // taken off as it stands.
    totals.discount = cart.discount_type == "percent" ? totals.subtotal * cart.discount_amount / 100 : cart.discount_amount;
    totals.bundle = cart.bundle.total_discount;
    // Tax is charged after the cart and bundle discounts but before delivery and loyalty: 200 less
    // 20 leaves 180, and 15 percent of that is 27.
    totals.tax = (totals.subtotal - totals.discount - totals.bundle) * tax_rate / 100;
    totals.delivery = cart.is_delivery ? cart.delivery_fee : 0;
    // Continuing with delivery 10 and loyalty 5, the result is 180 + 27 + 10 - 5 = 212. Reductions
    // larger than the rest end at 0, not below.
    totals.total = std::max(0.0, totals.subtotal - totals.discount - totals.bundle + totals.tax + totals.delivery -
                                     cart.loyalty_discount);
    return totals;
}

void convert_cart_currency(Cart& cart, double old_rate, double new_rate) {
    // Written as negated comparisons so that NaN is refused along with zero and negative rates.
    if (!(old_rate > 0) || !(new_rate > 0)) return;
    // Goes back to the base currency and on to the new one in a single step: a price of 25 at rate
    // 4 is 100 in base, and at rate 2 becomes 50.
    double factor = old_rate / new_rate;
    for (CartLine& line : cart.items) {
        line.unit_price *= factor;
        line.discount *= factor;
        line.recompute_total();
    }
}

// The bundle result is not saved, because compute_totals derives it again from the lines.
Json cart_to_json(const Cart& cart) {
    Json items = Json::array();
    for (const CartLine& line : cart.items) items.push_back(line_to_json(line));
    return {{"items", items},
            {"customer", cart.customer},
            {"project_id", id_or_null(cart.project_id)},
            {"project_name", cart.project_name},
            {"site_name", cart.site_name},
            {"currency", cart.currency},
            {"is_delivery", cart.is_delivery},
            {"delivery_address", cart.delivery_address},
            {"delivery_phone", cart.delivery_phone},
            {"delivery_fee", cart.delivery_fee},
            {"discount_amount", cart.discount_amount},
            {"discount_type", cart.discount_type},
            {"redeemed_points", cart.redeemed_points},
            {"loyalty_discount", cart.loyalty_discount},
            {"table_id", id_or_null(cart.table_id)},
            {"table_name", cart.table_name}};
}

Cart cart_from_json(const Json& value) {
    Cart cart;
    // A value that is not an object yields an empty default cart.
    if (!value.is_object()) return cart;
    if (value.contains("items") && value["items"].is_array())
        for (const Json& item : value["items"]) cart.items.push_back(line_from_json(item));
    cart.customer = value.value("customer", Json(nullptr));
    cart.project_id = optional_id(value.value("project_id", Json(nullptr)));
    cart.project_name = text_at(value, "project_name");
    cart.site_name = text_at(value, "site_name");
    std::string currency = text_at(value, "currency");
    // An empty text leaves the default of a new cart in place; the discount type below is handled
    // the same way.
    if (!currency.empty()) cart.currency = currency;
    cart.is_delivery = flag_of(value, "is_delivery");
    cart.delivery_address = text_at(value, "delivery_address");
    cart.delivery_phone = text_at(value, "delivery_phone");
    cart.delivery_fee = number_at(value, "delivery_fee");
    cart.discount_amount = number_at(value, "discount_amount");
    std::string type = text_at(value, "discount_type");
    if (!type.empty()) cart.discount_type = type;
    cart.redeemed_points = number_at(value, "redeemed_points");
    cart.loyalty_discount = number_at(value, "loyalty_discount");
    cart.table_id = optional_id(value.value("table_id", Json(nullptr)));
    cart.table_name = text_at(value, "table_name");
    return cart;
}

std::string carts_to_text(const std::vector<Cart>& carts) {
    Json list = Json::array();
    for (const Cart& cart : carts) list.push_back(cart_to_json(cart));
    return list.dump();
}

std::vector<Cart> carts_from_text(const std::string& text) {
    std::vector<Cart> carts;
    // Exceptions are switched off, so malformed or empty text gives a discarded value. That is no
    // array, and the caller gets an empty list.
    Json list = Json::parse(text, nullptr, false);
    if (!list.is_array()) return carts;
    for (const Json& cart : list) {
        // Carts beyond the limit are dropped from the end; the first ones keep their order.
        if (carts.size() == kMaxCarts) break;
        carts.push_back(cart_from_json(cart));
    }
    return carts;
}

}  // namespace orvessa::ui::pos
