// Pieces of the invoice engine shared by its own files: the stored facts of an invoice and the sale's steps.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/controls/live_audit.hpp"
#include "store/sales/invoice_engine.hpp"
#include "store/core/json.hpp"
#include "store/core/row_values.hpp"
#include "store/core/number_text.hpp"

namespace orvessa {
class WriteTransaction;
}

namespace orvessa::sales {

struct InvoiceFacts {
    int64_t id = 0;
    std::string invoice_number;
    std::string created_at;  // UTC, as stored
    std::optional<int64_t> customer_id;
    std::optional<int64_t> user_id;
    std::optional<int64_t> branch_id;
    std::optional<int64_t> project_id;
    double total = 0;
    double tax_amount = 0;
    double paid_amount = 0;
    std::string payment_method;
    std::string currency_code = "ILS";
    double exchange_rate = 1.0;
    std::string status;
    std::string order_type;
    bool is_posted = false;
};

struct SoldLine {
    int64_t product_id = 0;
    double quantity = 0;
    double cost_price = 0;
    bool is_service = false;
};

// Steps 1-3 of a sale: amounts, the accounting guard and, for a posted sale, the open fiscal year.
void check_sale_allowed(Database& db, const InvoiceRequest& request);
// Steps 4-9 inside the caller's open write transaction: number, rows, serials, drawer, effects.
InvoiceFacts write_invoice(Database& db, const InvoiceRequest& request);

std::optional<InvoiceFacts> read_invoice_facts(Database& db, int64_t invoice_id);
std::vector<SoldLine> read_sold_lines(Database& db, int64_t invoice_id);
void apply_invoice_effects(Database& db, const InvoiceFacts& invoice, const std::vector<SoldLine>& lines);

// "draft" unposted, else "pending" while more than 0.0001 is unpaid, else "completed".
std::string invoice_status(bool posted, double total, double paid);
using ::orvessa::commit_money_document;

// "YYYY-MM-DD" at local midnight, `day_offset` days later, as a UTC timestamp: lists filter stored UTC times
// by local calendar days through ranges the created_at indexes serve.
std::string local_midnight_utc(const std::string& date, int day_offset);
// A bound that names a day (at least "YYYY-MM-DD").
bool is_day(const std::optional<std::string>& text);

// A member of a map argument; null when the map or the member is missing.
const Json& member(const Json& map, const char* name);
std::optional<int64_t> opt_id(const Json& value);

}  // namespace orvessa::sales
