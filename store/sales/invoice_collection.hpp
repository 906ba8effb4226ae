// Mixed collections (cash, card and checks) against a customer's account or an invoice.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/sales/invoice_engine.hpp"
#include "store/core/json.hpp"

namespace orvessa {

struct CollectionCheck {
    std::string check_number;
    std::string bank_name;
    std::optional<std::string> branch_name;
    double amount = 0;
    std::string due_date;
    std::optional<std::string> notes;
};

// Amounts in the collection currency.
struct MixedCollection {
    std::optional<int64_t> customer_id;
    std::optional<int64_t> user_id;
    std::optional<int64_t> branch_id;
    double cash_amount = 0;
    double card_amount = 0;
    std::vector<CollectionCheck> checks;
    std::optional<std::string> reference_type;  // "customer_collection" when empty
    std::optional<int64_t> reference_id;
    std::optional<std::string> notes;
    std::string currency_code = "ILS";
    double exchange_rate = 1.0;
    std::optional<int64_t> project_id;
};

struct CollectionResult {
    double total_collected = 0;
    double cash = 0;
    double card = 0;
    double checks_total = 0;
    std::vector<int64_t> check_ids;
};

// A collection on its own, committed durably.
CollectionResult register_customer_mixed_collection(Database& db, const MixedCollection& collection);
// A posted credit invoice (paid 0) and a mixed collection against it, saved together; returns the invoice id.
int64_t create_invoice_with_mixed_collection(Database& db, InvoiceRequest request, double cash_amount,
                                             double card_amount, std::vector<CollectionCheck> checks);
// Posted sale invoices of the customer with more than 0.0001 left to pay, newest first.
Json get_customer_open_invoices(Database& db, int64_t customer_id);

namespace sales {
// The collection inside the caller's transaction. A collection without a customer (a walk-in delivery paid
// at the door) is allowed only when `customer_required` is false: it then touches no customer ledger.
CollectionResult collect_mixed(Database& db, const MixedCollection& collection, bool customer_required = true);
}  // namespace sales

}  // namespace orvessa
