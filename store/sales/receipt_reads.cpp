// Reads for printing an invoice.
#include "store/sales/receipt_reads.hpp"

#include <nlohmann/json.hpp>

#include "store/access/branches.hpp"
#include "store/core/database.hpp"
#include "store/core/row_values.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/typed_request.hpp"
#include "store/parties/party_records.hpp"
#include "store/pricing/currencies_table.hpp"
#include "store/sales/invoice_queries.hpp"

namespace orvessa {

namespace {

struct InvoiceOfReceipt {
    int64_t invoice_id = 0;
    static auto fields() { return std::tuple{field("invoice_id", &InvoiceOfReceipt::invoice_id)}; }
};

std::string base_currency_code(Database& db) {
    for (const Json& currency : get_all_currencies(db))
        if (flag_of(currency, "is_base")) return text_of(currency, "code");
    return {};
}

Json branch_name(Database& db, const Json& branch_id) {
    if (branch_id.is_null()) return nullptr;
    for (const Json& branch : get_all_branches(db))
        if (branch.value("id", Json()) == branch_id) return branch.value("name", Json());
    return nullptr;
}

// The receipt shows the customer's name and balance only, whoever prints it.
Json receipt_customer(Database& db, const Json& customer_id) {
    if (customer_id.is_null()) return nullptr;
    Json customer = get_customer_by_id(db, json_id(customer_id).value_or(0));
    if (!customer.is_object()) return nullptr;
    return Json{{"name", customer.value("name", Json())}, {"balance", customer.value("balance", Json(0))}};
}

}  // namespace

Json get_invoice_payment_splits(Database& db, int64_t invoice_id) {
    return db.get_connection().query(
        "SELECT id, payment_type, amount, currency_code, exchange_rate, due_date FROM invoice_payment_splits "
        "WHERE invoice_id = ? ORDER BY id",
        Json::array({invoice_id}));
}

Json get_invoice_for_receipt(Database& db, int64_t invoice_id) {
    Json invoice = get_invoice_by_id(db, invoice_id);
    if (!invoice.is_object()) return nullptr;
    return Json{{"invoice", invoice},
                {"items", get_invoice_items(db, invoice_id)},
                {"customer", receipt_customer(db, invoice.value("customer_id", Json()))},
                {"base_currency", base_currency_code(db)},
                {"branch_name", branch_name(db, invoice.value("branch_id", Json()))},
                {"splits", get_invoice_payment_splits(db, invoice_id)}};
}

void register_receipt_read_operations(OperationRegistry& r) {
    r.add<InvoiceOfReceipt>({"get_invoice_payment_splits", Access::logged_in()},
                            [](Database& db, const InvoiceOfReceipt& q) -> Json { return get_invoice_payment_splits(db, q.invoice_id); });
    r.add<InvoiceOfReceipt>({"get_invoice_for_receipt", Access::logged_in()},
                            [](Database& db, const InvoiceOfReceipt& q) -> Json { return get_invoice_for_receipt(db, q.invoice_id); });
}

}  // namespace orvessa
