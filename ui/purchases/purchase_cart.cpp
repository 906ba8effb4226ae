/*
 * Keeps the purchase lines and works out their prices. Lines hold amounts per chosen unit in base
 * currency; one helper converts each to pieces and the purchase currency, and both the subtotal
 * and the exported items go through it, so they agree to the cent.
 */
#include "ui/purchases/purchase_cart.hpp"

#include <cmath>

#include "ui/purchases/purchase_values.hpp"

namespace orvessa::ui {
namespace {

double cents(double value) { return std::round(value * 100.0) / 100.0; }
double cost_places(double value) { return std::round(value * 10000.0) / 10000.0; }

struct PiecePrice {
    double pieces;
    double price;  // of one piece, purchase currency
    double total;
};

// A carton of 12 at 100, quantity 2, rate 4: 24 pieces at 100 / 12 / 4 = 2.0833, total 49.9992,
// rounded to 50.00. The total uses the rounded piece price. A rate that is zero, negative or NaN
// counts as 1.
PiecePrice piece_price(const PurchaseLine& line, double rate) {
    if (!(rate > 0)) rate = 1;
    PiecePrice priced;
    priced.pieces = line.base_quantity();
    priced.price = cost_places(line.unit_price / line.chosen_unit().factor / rate);
    priced.total = cents(priced.pieces * priced.price);
    return priced;
}

}  // namespace

bool PurchaseLine::has_serials() const { return row_number(product, "has_serials") == 1; }

bool PurchaseLine::serials_complete() const {
    if (!has_serials()) return true;
    // 2.5 pieces need 3 serials; extra serials do no harm.
    return static_cast<double>(serials.size()) >= base_quantity();
}

std::vector<PurchaseUnit> PurchaseCart::units_of(const Json& product, const Json& unit_rows) {
    std::string base = row_text(product, "unit");
    std::vector<PurchaseUnit> units{{base.empty() ? "قطعة" : base, 1}};
    if (unit_rows.is_array())
        for (const Json& row : unit_rows) {
            double factor = row_number(row, "quantity_per_unit");
            // The factor divides prices later, so rows without a positive one are dropped.
            if (factor > 0) units.push_back({row_text(row, "unit_name"), factor});
        }
    return units;
}

size_t PurchaseCart::add(const Json& product, const std::vector<PurchaseUnit>& units, double quantity, size_t unit,
                         std::optional<double> unit_price) {
    int64_t id = product.value("id", int64_t{0});
    if (quantity <= 0) quantity = 1;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        PurchaseLine& line = m_lines[i];
        // The same product in another unit gets its own line.
        if (line.product_id != id || line.unit != unit) continue;
        line.quantity += quantity;
        // Without a given price, the merged line keeps the price it had.
        if (unit_price) line.unit_price = *unit_price;
        return i;
    }
    PurchaseLine line;
    line.product = product;
    line.product_id = id;
    line.name = row_text(product, "name");
    line.units = units.empty() ? units_of(product, Json::array()) : units;
    line.unit = unit < line.units.size() ? unit : 0;
    line.quantity = quantity;
    // A cost of 5 a piece makes a carton of 12 cost 60.
    line.unit_price = unit_price ? *unit_price : row_number(product, "cost_price") * line.chosen_unit().factor;
    m_lines.push_back(std::move(line));
    return m_lines.size() - 1;
}

void PurchaseCart::set_quantity(size_t line, double quantity) { m_lines.at(line).quantity = quantity > 0 ? quantity : 1; }

void PurchaseCart::decrease(size_t line) {
    // `at` checks the index before `remove`, which does not.
    if (m_lines.at(line).quantity <= 1) {
        remove(line);
        return;
    }
    m_lines[line].quantity -= 1;
}

void PurchaseCart::set_unit(size_t line, size_t unit) {
    PurchaseLine& chosen = m_lines.at(line);
    if (unit >= chosen.units.size() || unit == chosen.unit) return;
    // 60 for a carton of 12 is 5 a piece, so a pack of 6 becomes 30. The quantity number stays as
    // it was.
    double per_piece = chosen.unit_price / chosen.chosen_unit().factor;
    chosen.unit = unit;
    chosen.unit_price = per_piece * chosen.chosen_unit().factor;
}

double PurchaseCart::subtotal(double rate) const {
    double sum = 0;
    for (const PurchaseLine& line : m_lines) sum += piece_price(line, rate).total;
    // Rounding again removes the binary residue of adding cents.
    return cents(sum);
}

double PurchaseCart::tax(double percent, double rate) const {
    // A percentage that is not finite gives no tax.
    if (!std::isfinite(percent)) return 0;
    return cents(subtotal(rate) * percent / 100.0);
}

Json PurchaseCart::items(double rate) const {
    Json items = Json::array();
    for (const PurchaseLine& line : m_lines) {
        PiecePrice priced = piece_price(line, rate);
        Json item = {{"product_id", line.product_id},
                     {"quantity", priced.pieces},
                     {"unit_price", priced.price},
                     {"total", priced.total}};
        if (!line.serials.empty()) item["serials"] = line.serials;
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace orvessa::ui
