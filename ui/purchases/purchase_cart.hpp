// The purchase cart apart from its widgets: lines in a unit of the product (a carton of 12 counts 12 pieces),
// quantities, serials, totals, and the lines as the store's purchase takes them (quantities in base pieces).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/core/json.hpp"

namespace orvessa::ui {

// One way of buying a product: its base unit (factor 1) or a pack of `factor` pieces.
struct PurchaseUnit {
    std::string name;
    double factor = 1;
};

struct PurchaseLine {
    Json product;  // the product row as the store gave it
    int64_t product_id = 0;
    std::string name;
    std::vector<PurchaseUnit> units;  // the base unit first
    size_t unit = 0;                  // index into `units`
    double quantity = 1;              // in the chosen unit
    double unit_price = 0;            // per chosen unit, base currency
    std::vector<std::string> serials;

    const PurchaseUnit& chosen_unit() const { return units.at(unit); }
    double base_quantity() const { return quantity * chosen_unit().factor; }
    double total() const { return quantity * unit_price; }
    bool has_serials() const;
    // As many serials as pieces (always true for a product without serials).
    bool serials_complete() const;
};

class PurchaseCart {
public:
    // The product's units: its base unit named by the product, then the rows of get_product_units.
    static std::vector<PurchaseUnit> units_of(const Json& product, const Json& unit_rows);

    // Adds to the line of the same product and unit, or appends one at the product's cost x the unit's factor
    // (or `unit_price` when given). Returns the line's index.
    size_t add(const Json& product, const std::vector<PurchaseUnit>& units, double quantity = 1, size_t unit = 0,
               std::optional<double> unit_price = std::nullopt);
    // A quantity of 0 or less counts as 1.
    void set_quantity(size_t line, double quantity);
    void increase(size_t line) { set_quantity(line, m_lines.at(line).quantity + 1); }
    // At quantity 1 the line goes.
    void decrease(size_t line);
    void set_unit(size_t line, size_t unit);  // the price follows the unit's factor
    void set_price(size_t line, double unit_price) { m_lines.at(line).unit_price = unit_price; }
    void set_serials(size_t line, std::vector<std::string> serials) { m_lines.at(line).serials = std::move(serials); }
    void remove(size_t line) { m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(line)); }
    void clear() { m_lines.clear(); }

    const std::vector<PurchaseLine>& lines() const { return m_lines; }
    bool empty() const { return m_lines.empty(); }
    // In the purchase currency (base amounts divided by `rate`): the sum of the lines as items() gives them.
    double subtotal(double rate = 1.0) const;
    // Tax at `percent` of the subtotal, rounded to cents; the total is subtotal + tax.
    double tax(double percent, double rate = 1.0) const;
    double total(double percent, double rate = 1.0) const { return subtotal(rate) + tax(percent, rate); }
    // The lines for create_purchase: quantities in base pieces, the price of a piece in the purchase currency
    // (4 decimals, as costs are kept) and the line total in cents, so that the lines add up to subtotal().
    Json items(double rate = 1.0) const;

private:
    std::vector<PurchaseLine> m_lines;
};

}  // namespace orvessa::ui
