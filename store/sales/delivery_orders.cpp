// Delivery orders: a payment received at the door posts a draft, or books the cash against a posted invoice.
#include "store/sales/delivery_orders.hpp"

#include <nlohmann/json.hpp>

#include "store/sales/invoice_collection.hpp"
#include "store/sales/invoice_internal.hpp"
#include "store/core/database.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"
#include "store/core/log.hpp"

namespace orvessa {

namespace {

// The unpaid part of an already posted invoice, collected in cash against it: the drawer, the customer's
// debt and the cash account all learn of the money, not only the invoice row.
void collect_rest_in_cash(Database& db, const sales::InvoiceFacts& invoice) {
    double rest = round_money(invoice.total - invoice.paid_amount);
    if (rest <= kMoneyTolerance) return;
    MixedCollection collection;
    collection.customer_id = invoice.customer_id;
    collection.user_id = invoice.user_id;
    collection.branch_id = invoice.branch_id;
    collection.cash_amount = rest;
    collection.reference_type = "invoice";
    collection.reference_id = invoice.id;
    collection.currency_code = invoice.currency_code;
    collection.exchange_rate = invoice.exchange_rate;
    collection.project_id = invoice.project_id;
    sales::collect_mixed(db, collection, false);
}

}  // namespace

bool update_invoice_shipping(Database& db, int64_t invoice_id, const std::string& status, bool payment_received) {
    try {
        WriteTransaction transaction(db, payment_received ? Durability::Full : Durability::Normal);
        Connection& connection = db.get_connection();
        if (!payment_received) {
            if (connection.execute("UPDATE invoices SET shipping_status = ? WHERE id = ?",
                                   Json::array({status, invoice_id})) == 0)
                return false;  // no such invoice: nothing was updated
        } else if (auto invoice = sales::read_invoice_facts(db, invoice_id)) {
            if (invoice->is_posted) collect_rest_in_cash(db, *invoice);
            connection.execute(
                "UPDATE invoices SET shipping_status = ?, paid_amount = total, status = 'completed', is_posted = 1 "
                "WHERE id = ?",
                Json::array({status, invoice_id}));
            if (!invoice->is_posted) {
                invoice->paid_amount = invoice->total;
                invoice->is_posted = true;
                sales::apply_invoice_effects(db, *invoice, sales::read_sold_lines(db, invoice_id));
            }
        } else {
            return false;
        }
        sales::commit_money_document(db, transaction, "shipping_update:" + std::to_string(invoice_id),
                                     "shipping_update " + std::to_string(invoice_id));
    } catch (const std::exception& error) {
        log::debug("Error updating shipping status", error.what());
        return false;
    }
    return true;
}

bool update_invoice_status(Database& db, int64_t invoice_id, const std::string& status) {
    try {
        if (db.get_connection().execute("UPDATE invoices SET status = ? WHERE id = ?",
                                        Json::array({status, invoice_id})) == 0)
            return false;
    } catch (const std::exception&) {
        return false;
    }
    db.invalidate_reporting_caches();
    return true;
}

}  // namespace orvessa
