// The quick order's own rules, apart from the widgets: reading "name*3" / "name 3" from the entry, the
// lines with their merged quantities, and the figures of the sale.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvessa::ui::quick_orders {

// What the entry asks for: a product query and its quantity (never below 0.001).
struct EntryRequest {
    std::string query;
    double quantity = 1;
};

// `quantity_field` is the quantity box's text, used when the entry names no quantity of its own.
EntryRequest parse_entry(const std::string& text, const std::string& quantity_field);
// The quantity box's value: a positive number, else 1.
double field_quantity(const std::string& text);

struct OrderLine {
    int64_t product_id = 0;
    std::string name;
    double quantity = 0;    // 3 decimals
    double unit_price = 0;  // 4 decimals
    double total = 0;       // quantity x price, 2 decimals
};

struct OrderFigures {
    double subtotal = 0;
    double tax = 0;
    double total = 0;
};

class QuickOrder {
public:
    // Adds to the product's line when it has one; returns the line's index.
    size_t add(int64_t product_id, const std::string& name, double quantity, double unit_price);
    // Adds `delta` to a line's quantity; a line at 0 or less goes. False when the line went.
    bool change_quantity(size_t index, double delta);
    bool set_quantity(size_t index, double quantity);
    void set_price(size_t index, double unit_price);
    void remove(size_t index);
    void clear() { m_lines.clear(); }

    const std::vector<OrderLine>& lines() const { return m_lines; }
    bool empty() const { return m_lines.empty(); }
    OrderFigures figures(double tax_rate) const;

private:
    std::vector<OrderLine> m_lines;
};

// "2.5", "3" (3 decimals at most, trailing zeros and point dropped).
std::string quantity_text(double quantity);

}  // namespace orvessa::ui::quick_orders
