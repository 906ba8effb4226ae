// The sales invoice engine: numbering, creating and posting sales with every effect in one transaction.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvessa {

class Database;

// One cart line as the screens hand it in, in the unit it is sold in: a piece, or a unit of the product
// (a carton) holding `quantity_per_unit` base pieces.
struct InvoiceLineInput {
    int64_t product_id = 0;
    double quantity = 0;
    double unit_price = 0;
    std::optional<double> total;  // quantity x price - discount when absent
    double discount = 0;          // the line's discount, an amount for the whole line
    std::string serial_number;
    std::string modifiers = "[]";  // JSON text of the line's modifiers
    double quantity_per_unit = 1;
    std::string unit_name;        // the unit's name; empty for the base unit
};

// Amounts in the invoice currency, as the caller computed them: the store recomputes them from the lines and
// refuses figures that disagree by more than half a cent.
struct InvoiceRequest {
    std::optional<int64_t> branch_id;
    std::optional<int64_t> user_id;
    std::optional<int64_t> customer_id;
    std::vector<InvoiceLineInput> items;
    double subtotal = 0;
    std::optional<std::string> discount_type;
    double discount_value = 0;
    double tax_rate = 0;
    double tax_amount = 0;
    double total = 0;
    double paid_amount = 0;
    std::string payment_method = "cash";
    std::optional<std::string> notes;
    std::string order_type = "sale";
    std::optional<std::string> shipping_address;
    std::optional<std::string> shipping_phone;
    std::string shipping_status = "none";
    double delivery_fee = 0;
    bool is_posted = true;
    std::string currency_code = "ILS";
    double exchange_rate = 1.0;
    std::optional<int64_t> project_id;
    std::optional<std::string> site_name;
    // The value of the loyalty points the sale spends, included in `discount_value` but not taxed; set by the
    // counter sale from the points, never by callers.
    double points_value = 0;
};

// "INV-YYYYMMDD-0001": counted on this connection; inside a sale it runs under the write lock.
std::string generate_invoice_number(Database& db);
// "RET-" + the number trimmed and upper-cased.
std::string generate_invoice_barcode(const std::string& invoice_number);

// Saves the sale whole (invoice, lines and, when posted, every effect) with a durable commit; returns its id.
int64_t create_invoice(Database& db, const InvoiceRequest& request);

// Applies a stored invoice's effects inside the caller's transaction; an unknown id does nothing.
void apply_invoice_effects(Database& db, int64_t invoice_id);

// Posts a draft: (true, "Success") or (false, the reason), nothing changed on failure.
std::pair<bool, std::string> post_invoice(Database& db, int64_t invoice_id);

}  // namespace orvessa
