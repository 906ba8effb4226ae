// Quotations: a priced cart kept for a customer, with no stock, ledger or journal effect.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

struct QuotationLine {
    int64_t product_id = 0;
    double quantity = 0;
    double unit_price = 0;
    double discount = 0;
    std::optional<double> total;  // quantity x price when absent
};

// Amounts in the quotation's currency, as the caller computed them.
struct QuotationRequest {
    std::optional<int64_t> branch_id;
    std::optional<int64_t> user_id;
    std::optional<int64_t> customer_id;
    std::vector<QuotationLine> items;
    double subtotal = 0;
    std::optional<std::string> discount_type;
    double discount_value = 0;
    double tax_rate = 0;
    double tax_amount = 0;
    double total = 0;
    std::optional<std::string> notes;
    std::string currency_code = "ILS";
    double exchange_rate = 1.0;
    std::optional<int64_t> project_id;
    std::optional<std::string> site_name;
};

// "QUO-YYYYMMDD-0001", counted under the caller's write lock.
std::string generate_quotation_number(Database& db);
// Header and lines in one transaction; returns (id, number).
std::pair<int64_t, std::string> create_quotation(Database& db, const QuotationRequest& request);
// Newest first with `customer_name` and `items_count`; `search` matches the number or the customer's name.
Json get_quotations(Database& db, const std::optional<std::string>& status, const std::string& search, int limit);
// [header with customer_name, lines with product_name and barcode]; an unknown id is refused.
Json get_quotation_with_items(Database& db, int64_t quotation_id);
// A paid cash invoice of the quotation's lines and figures; the invoice and the quotation's move from "open" to
// "converted" commit together, so two users converting at once get one invoice and one refusal.
int64_t convert_quotation_to_invoice(Database& db, int64_t quotation_id, std::optional<int64_t> user_id);

}  // namespace orvessa
