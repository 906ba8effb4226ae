// What a receipt or an A4 invoice shows, read from the store, and the figures derived from it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/core/actor.hpp"

namespace orvessa {
class Store;
}

namespace orvessa::devices {

struct ReceiptLine {
    std::string product_name;
    double quantity = 0;
    double unit_price = 0;
    double total = 0;
};

struct ReceiptSplit {
    std::string payment_type;
    double amount = 0;
    std::string currency_code;
    std::string due_date;
};

struct ReceiptInvoice {
    int64_t id = 0;
    std::string invoice_number;
    std::string invoice_barcode;
    std::string created_at;
    std::string payment_method;
    double total = 0;
    double paid = 0;
    std::string currency_code;  // empty or the base code: the invoice is in the base currency
    double exchange_rate = 1;   // base units per unit of the invoice's currency
    std::optional<std::string> customer_name;
    double customer_balance = 0;  // base currency, this invoice's debt included
    std::optional<std::string> branch_name;
    std::vector<ReceiptLine> lines;
    std::vector<ReceiptSplit> splits;
};

// Reads the invoice, its lines, customer, branch name and payment splits as `actor` in one store call;
// nullopt when the invoice does not exist.
std::optional<ReceiptInvoice> load_receipt_invoice(Store& store, const Actor& actor, int64_t invoice_id);

// Figures printed on both documents. Invoice amounts carry the invoice's currency code when it is not the
// base currency; the customer's balances are base-currency amounts under the display symbol.
struct ReceiptFigures {
    double due = 0;            // invoice currency
    double invoice_debt = 0;   // the same debt in the base currency
    double previous_debt = 0;  // base
    double customer_balance = 0;
    std::string invoice_unit;  // symbol or code after invoice amounts
    std::string base_unit;     // symbol after balances
    std::string return_barcode;
    std::string date;
    std::string customer_name;
};

ReceiptFigures receipt_figures(const ReceiptInvoice& invoice, const std::string& display_symbol,
                               const std::string& walk_in_name);

// "نقدي / Cash" and the other payment labels; "-" for none.
std::string payment_label(const std::string& payment_type);

// Money with 2 decimals; quantities in their shortest form (2 -> "2", 0.75 -> "0.75").
std::string money_text(double amount);
std::string quantity_text(double quantity);

}  // namespace orvessa::devices
