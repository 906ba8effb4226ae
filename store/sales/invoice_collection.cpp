// The mixed collection core: customer payment, drawer cash, checks, payment splits, invoice and journal entry.
#include "store/sales/invoice_collection.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "store/access/audit.hpp"
#include "store/banking/checks.hpp"
#include "store/cash/drawer_transactions.hpp"
#include "store/accounting/posting_rules.hpp"
#include "store/catalog/catalog_support.hpp"
#include "store/sales/invoice_internal.hpp"
#include "store/parties/party_ledger.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {

namespace sales {
namespace {

void write_split(Connection& connection, const MixedCollection& c, const char* type, double amount,
                 const std::optional<std::string>& due_date, std::optional<int64_t> check_id) {
    Statement insert = connection.cached(
        "INSERT INTO invoice_payment_splits (invoice_id, customer_id, payment_type, amount, currency_code, "
        "exchange_rate, due_date, check_id, notes, created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind_int(1, *c.reference_id).bind(2, opt_json(c.customer_id)).bind_text(3, type).bind_double(4, amount);
    insert.bind_text(5, c.currency_code).bind_double(6, c.exchange_rate).bind(7, opt_json(due_date));
    insert.bind(8, opt_json(check_id)).bind(9, opt_json(c.notes)).bind(10, opt_json(c.user_id));
    insert.bind_text(11, utc_timestamp()).run();
}

// The invoice takes what was collected, up to its total; any surplus stays on the customer's account.
void settle_invoice(Connection& connection, int64_t invoice_id, double collected) {
    auto row = connection.query_one("SELECT total, paid_amount, payment_method FROM invoices WHERE id = ?",
                                    Json::array({invoice_id}));
    if (!row) return;
    double total = json_number((*row)["total"]);
    double paid = json_number((*row)["paid_amount"]);
    std::string method = commerce::as_text((*row)["payment_method"]);
    bool becomes_mixed = method == "cash" || method == "check" || method == "card" || method == "credit";
    connection.execute("UPDATE invoices SET paid_amount = ?, payment_method = ?, status = ? WHERE id = ?",
                       Json::array({round_money(std::min(total, paid + collected)), becomes_mixed ? "mixed" : method,
                                    paid + collected >= total - kMoneyTolerance ? "completed" : "pending",
                                    invoice_id}));
}

}  // namespace

CollectionResult collect_mixed(Database& db, const MixedCollection& given, bool customer_required) {
    MixedCollection c = given;
    // Each component is rounded once, here; every figure below (ledger, splits, drawer, journal) uses these.
    c.cash_amount = round_money(std::max(c.cash_amount, 0.0));
    c.card_amount = round_money(std::max(c.card_amount, 0.0));
    if (!(c.exchange_rate > 0)) c.exchange_rate = 1.0;
    if (c.currency_code.empty()) c.currency_code = "ILS";

    std::vector<CollectionCheck> checks;
    double checks_total = 0;
    for (const CollectionCheck& check : c.checks) {
        if (!(check.amount > 0)) continue;
        if (commerce::trim_text(check.due_date).empty()) throw UserError("check_due_date_required", "تاريخ استحقاق الشيك مطلوب لكل شيك.", "Every check needs a due date.");
        CollectionCheck kept = check;
        kept.amount = round_money(check.amount);
        kept.check_number = commerce::trim_text(check.check_number);
        kept.bank_name = commerce::trim_text(check.bank_name);
        checks_total += kept.amount;
        checks.push_back(std::move(kept));
    }
    CollectionResult result;
    result.cash = c.cash_amount;
    result.card = c.card_amount;
    result.checks_total = round_money(checks_total);
    result.total_collected = round_money(c.cash_amount + c.card_amount + checks_total);
    if (result.total_collected <= 0) throw UserError("nothing_to_collect", "يجب إدخال مبلغ واحد على الأقل للتحصيل.", "Enter at least one amount to collect.");

    Connection& connection = db.get_connection();
    std::string name;
    if (c.customer_id || customer_required) {
        auto found = c.customer_id ? connection.scalar("SELECT name FROM customers WHERE id = ?",
                                                       Json::array({*c.customer_id}))
                                   : std::nullopt;
        if (!found) throw UserError("not_found", "العميل غير موجود.", "The customer does not exist.");
        name = commerce::as_text(*found);
    }
    for (const CollectionCheck& check : checks)
        if (check.check_number.empty() || check.bank_name.empty()) throw UserError("check_details_required", "رقم الشيك واسم البنك مطلوبان.", "A check needs its number and bank name.");

    std::string reference_type = c.reference_type && !c.reference_type->empty() ? *c.reference_type
                                                                                : "customer_collection";
    c.reference_type = reference_type;
    bool against_invoice = reference_type == "invoice" && c.reference_id;

    WriteTransaction transaction(connection);
    if (c.customer_id) {
        PartyTransaction payment;
        payment.party_id = *c.customer_id;
        payment.transaction_type = "payment";
        payment.amount = result.total_collected;
        payment.reference_type = reference_type;
        payment.reference_id = opt_json(c.reference_id);
        payment.notes = c.notes && !c.notes->empty() ? *c.notes : "تحصيل مركب (كاش/شيكات/بطاقة)";
        payment.user_id = opt_json(c.user_id);
        payment.currency_code = c.currency_code;
        payment.exchange_rate = c.exchange_rate;
        payment.project_id = opt_json(c.project_id);
        add_customer_transaction(db, payment);
    }
    if (c.cash_amount > 0) {
        DrawerTransaction cash;
        cash.user_id = c.user_id;
        cash.branch_id = c.branch_id;
        cash.type = "sale";
        cash.amount = c.cash_amount;
        cash.reference_type = reference_type;
        cash.reference_id = c.reference_id;
        cash.notes = "تحصيل نقدي من العميل " + name;
        cash.currency_code = c.currency_code;
        cash.exchange_rate = c.exchange_rate;
        add_drawer_transaction(db, cash);
    }
    for (const CollectionCheck& check : checks) {
        CheckRecord record;
        record.check_number = check.check_number;
        record.bank_name = check.bank_name;
        record.branch_name = check.branch_name;
        record.amount = check.amount;
        record.due_date = check.due_date;
        record.type = "incoming";
        record.status = "pending";
        record.drawer_name = name;
        record.customer_id = c.customer_id;
        if (against_invoice) record.invoice_id = c.reference_id;
        record.notes = check.notes;
        record.currency_code = c.currency_code;
        record.exchange_rate = c.exchange_rate;
        int64_t check_id = add_check(db, record);
        result.check_ids.push_back(check_id);
        if (against_invoice) write_split(connection, c, "check", check.amount, check.due_date, check_id);
    }
    if (against_invoice) {
        if (c.cash_amount > 0) write_split(connection, c, "cash", c.cash_amount, std::nullopt, std::nullopt);
        if (c.card_amount > 0) write_split(connection, c, "card", c.card_amount, std::nullopt, std::nullopt);
        settle_invoice(connection, *c.reference_id, result.total_collected);
    }

    CollectionPosting posting;
    posting.customer_name = name;
    posting.cash = c.cash_amount;
    posting.card = c.card_amount;
    posting.checks = checks_total;
    posting.exchange_rate = c.exchange_rate;
    posting.reference_type = reference_type;
    posting.reference_id = c.reference_id;
    posting.user_id = c.user_id;
    posting.branch_id = c.branch_id;
    post_customer_collection_entry(db, posting);
    transaction.commit();
    return result;
}

}  // namespace sales

CollectionResult register_customer_mixed_collection(Database& db, const MixedCollection& collection) {
    CollectionResult result;
    {
        WriteTransaction transaction(db, Durability::Full);
        result = sales::collect_mixed(db, collection);
        sales::commit_money_document(db, transaction, "customer_collection", "customer_collection");
    }
    return result;
}

int64_t create_invoice_with_mixed_collection(Database& db, InvoiceRequest request, double cash_amount,
                                             double card_amount, std::vector<CollectionCheck> checks) {
    request.paid_amount = 0;
    request.payment_method = "credit";
    request.is_posted = true;
    sales::check_sale_allowed(db, request);
    int64_t invoice_id = 0;
    {
        WriteTransaction transaction(db, Durability::Full);
        sales::InvoiceFacts invoice = sales::write_invoice(db, request);
        invoice_id = invoice.id;
        MixedCollection collection;
        collection.customer_id = request.customer_id;
        collection.user_id = request.user_id;
        collection.branch_id = request.branch_id;
        collection.cash_amount = cash_amount;
        collection.card_amount = card_amount;
        collection.checks = std::move(checks);
        collection.reference_type = "invoice";
        collection.reference_id = invoice.id;
        collection.notes = request.notes;
        collection.currency_code = invoice.currency_code;
        collection.exchange_rate = invoice.exchange_rate;
        collection.project_id = request.project_id;
        sales::collect_mixed(db, collection);
        if (request.user_id)
            log_audit(db, request.user_id, "CREATE", "invoices", invoice.id, nullptr,
                      Json{{"number", ""}, {"total", request.total}, {"type", request.order_type}},
                      std::string("إنشاء فاتورة مع تحصيل مركب (Quick Orders)"));
        sales::commit_money_document(db, transaction, "invoice:" + std::to_string(invoice_id),
                                     "invoice " + std::to_string(invoice_id));
    }
    return invoice_id;
}

Json get_customer_open_invoices(Database& db, int64_t customer_id) {
    return db.get_connection().query(
        "SELECT id, invoice_number, created_at, total, paid_amount, currency_code, exchange_rate, "
        "ROUND(MAX(COALESCE(total, 0) - COALESCE(paid_amount, 0), 0), 2) AS remaining FROM invoices "
        "WHERE customer_id = ? AND COALESCE(is_posted, 1) = 1 AND status <> 'draft' AND invoice_type = 'sale' "
        "AND COALESCE(total, 0) - COALESCE(paid_amount, 0) > 0.0001 ORDER BY created_at DESC, id DESC",
        Json::array({customer_id}));
}

}  // namespace orvessa
