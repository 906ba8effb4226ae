/*
 * Reads a typed entry into product text and a quantity, and keeps the order's lines with their
 * rounded totals. Quantity changes all end in set_quantity, which rounds, recomputes the line
 * total and drops a line that reaches zero. figures then builds subtotal, tax and total from the
 * stored line totals.
 */
#include "ui/quick_orders/quick_order.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "store/core/money.hpp"
#include "store/core/text.hpp"

namespace orvessa::ui::quick_orders {
namespace {

// Digits with at most one point ("3", "2.5", ".5"), nothing else.
bool is_plain_number(const std::string& word) {
    // Needs one real digit, so an empty word and a lone "." are refused.
    bool digit = false;
    int points = 0;
    for (char c : word) {
        if (c == '.') {
            if (++points > 1) return false;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            digit = true;
        } else {
            return false;
        }
    }
    return digit;
}

std::optional<double> number_of(const std::string& text) {
    std::string trimmed = trim_text(text);
    if (!is_plain_number(trimmed)) return std::nullopt;
    double value = std::strtod(trimmed.c_str(), nullptr);
    // A very long run of digits overflows strtod to infinity, which counts as no number.
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// 0.001 is the smallest quantity that survives the three-decimal rounding in set_quantity;
// anything less could remove the line.
double at_least_a_thousandth(double quantity) { return std::max(quantity, 0.001); }

}  // namespace

double field_quantity(const std::string& text) {
    std::optional<double> value = number_of(text);
    return value && *value > 0 ? *value : 1.0;
}

// A star wins over a space, and the last star splits: "A*B*3" gives "A*B" and 3, while "cola*"
// takes the field's quantity. Without a star, a trailing number is the quantity, so "cola 2.5"
// gives 2.5, but a lone "5" stays product text.
EntryRequest parse_entry(const std::string& text, const std::string& quantity_field) {
    const double fallback = field_quantity(quantity_field);
    std::string trimmed = trim_text(text);
    if (size_t star = trimmed.rfind('*'); star != std::string::npos) {
        std::optional<double> given = number_of(trimmed.substr(star + 1));
        return {trim_text(trimmed.substr(0, star)), at_least_a_thousandth(given.value_or(fallback))};
    }
    size_t space = trimmed.find_last_of(" \t");
    if (space != std::string::npos) {
        std::string last = trimmed.substr(space + 1);
        if (is_plain_number(last)) return {trim_text(trimmed.substr(0, space)), at_least_a_thousandth(*number_of(last))};
    }
    return {trimmed, at_least_a_thousandth(fallback)};
}

// A product already in the order gains quantity on its line and keeps its old name and price; the
// ones passed in are ignored.
size_t QuickOrder::add(int64_t product_id, const std::string& name, double quantity, double unit_price) {
    for (size_t index = 0; index < m_lines.size(); ++index) {
        if (m_lines[index].product_id != product_id) continue;
        set_quantity(index, m_lines[index].quantity + quantity);
        return index;
    }
    m_lines.push_back({product_id, name, 0, round_money(unit_price, 4), 0});
    set_quantity(m_lines.size() - 1, quantity);
    return m_lines.size() - 1;
}

// False means a bad index or a removed line; after a removal, later indexes move down by one.
// Example: 3 at 3.3333 is 9.9999, stored as 10.00.
bool QuickOrder::set_quantity(size_t index, double quantity) {
    if (index >= m_lines.size()) return false;
    quantity = round_money(quantity, 3);
    if (quantity <= 0) {
        remove(index);
        return false;
    }
    OrderLine& line = m_lines[index];
    line.quantity = quantity;
    line.total = round_money(line.quantity * line.unit_price, 2);
    return true;
}

bool QuickOrder::change_quantity(size_t index, double delta) {
    if (index >= m_lines.size()) return false;
    return set_quantity(index, m_lines[index].quantity + delta);
}

void QuickOrder::set_price(size_t index, double unit_price) {
    if (index >= m_lines.size()) return;
    m_lines[index].unit_price = round_money(unit_price, 4);
    m_lines[index].total = round_money(m_lines[index].quantity * m_lines[index].unit_price, 2);
}

void QuickOrder::remove(size_t index) {
    if (index < m_lines.size()) m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(index));
}

// tax_rate is a percentage, applied once to the subtotal: 33.33 at 17 gives tax 5.67 and total
// 39.00.
OrderFigures QuickOrder::figures(double tax_rate) const {
    OrderFigures figures;
    for (const OrderLine& line : m_lines) figures.subtotal += line.total;
    figures.subtotal = round_money(figures.subtotal, 2);
    figures.tax = round_money(figures.subtotal * tax_rate / 100.0, 2);
    figures.total = round_money(figures.subtotal + figures.tax, 2);
    return figures;
}

// Stripping zeros stops at the point, so "10.000" becomes "10." and then "10", while "2.500"
// becomes "2.5".
std::string quantity_text(double quantity) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", round_money(quantity, 3));
    std::string out = text;
    while (!out.empty() && out.back() == '0') out.pop_back();
    if (!out.empty() && out.back() == '.') out.pop_back();
    return out;
}

}  // namespace orvessa::ui::quick_orders
