// Posting rules: the journal lines of a sale, a return, a purchase and a customer collection.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/accounting/journal.hpp"
#include "store/core/json.hpp"

namespace orvessa {

class Database;

// Amounts in the document's own currency; the rules convert with exchange_rate (1 when empty).
// A sale or a purchase as the posting rules read it: one shape for both documents.
struct TradeDocument {
    int64_t id = 0;
    std::string number;  // invoice or purchase number
    std::string payment_method = "cash";
    std::string created_at;
    double total = 0;
    double tax_amount = 0;
    double paid_amount = 0;
    double exchange_rate = 1;
    std::optional<int64_t> user_id;
    std::optional<int64_t> branch_id;
};
using SaleDocument = TradeDocument;
using PurchaseDocument = TradeDocument;

struct SaleItem {
    double quantity = 0;
    double cost_price = 0;  // base currency already
    bool is_service = false;
};

struct ReturnDocument {
    int64_t id = 0;
    std::optional<int64_t> invoice_id;
    std::string return_number;
    std::string refund_method = "cash";
    double total = 0;  // gross, tax included
    double exchange_rate = 1;
    double tax_rate = 0;  // the returned invoice's, in percent
    // A cash refund above the cash the invoice took: this much from the drawer, the rest on the customer's account.
    std::optional<double> cash_amount;
    std::optional<int64_t> user_id;
    std::optional<int64_t> branch_id;
};

struct ReturnItem {
    int64_t product_id = 0;
    double quantity = 0;               // base pieces
    std::optional<double> unit_cost;   // per base piece, as the sold line carried it
};


struct CollectionPosting {
    std::string customer_name;
    double cash = 0;
    double card = 0;
    double checks = 0;
    double exchange_rate = 1;
    std::string reference_type = "customer_collection";
    std::optional<int64_t> reference_id;
    std::optional<int64_t> user_id;
    std::optional<int64_t> branch_id;
};

// Readers of stored rows (a missing or empty exchange rate reads as 1).
SaleDocument sale_document_from_row(const Json& invoice);
ReturnDocument return_document_from_row(const Json& return_row, double invoice_tax_rate);
PurchaseDocument purchase_document_from_row(const Json& purchase);

// The sale entry as posted with the invoice, and the rebuilt one of the repair.
std::vector<JournalLine> build_sale_journal_lines(Database& db, const SaleDocument& invoice,
                                                  const std::vector<SaleItem>& items);
std::vector<JournalLine> build_invoice_journal_lines(Database& db, const SaleDocument& invoice,
                                                     const std::vector<SaleItem>& items);
std::vector<JournalLine> build_return_journal_lines(Database& db, const ReturnDocument& return_doc,
                                                    const std::vector<ReturnItem>& items);
std::vector<JournalLine> build_purchase_journal_lines(Database& db, const PurchaseDocument& purchase);

// Σ unit cost × quantity: the item's own cost, else the first line of the returned invoice with the product
// (per base piece), else its current cost.
double return_cost(Database& db, std::optional<int64_t> invoice_id, const std::vector<ReturnItem>& items);

// Posters used inside the document's own transaction (commit deferred to the caller).
std::optional<PostedEntry> post_sale_journal_entry(Database& db, const SaleDocument& invoice,
                                                   const std::vector<SaleItem>& items);
// Both return entries; a failure is raised as "فشل إنشاء القيد المحاسبي للمرتجع: {e}".
std::vector<PostedEntry> post_return_journal_entries(Database& db, const ReturnDocument& return_doc,
                                                     const std::vector<ReturnItem>& items);
std::optional<PostedEntry> post_purchase_journal_entry(Database& db, const PurchaseDocument& purchase);
std::optional<PostedEntry> post_customer_collection_entry(Database& db, const CollectionPosting& collection);

// Stock a product starts with is owned capital: inventory (the mapped stock account) against capital "31".
inline constexpr const char* kOpeningCapitalCode = "31";
std::optional<PostedEntry> post_opening_stock_entry(Database& db, int64_t product_id, const std::string& product_name,
                                                    double value, std::optional<int64_t> user_id,
                                                    std::optional<int64_t> branch_id);

}  // namespace orvessa
