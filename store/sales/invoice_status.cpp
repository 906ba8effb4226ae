// Invoice status changes and the void of a posted invoice.
#include "store/sales/invoice_status.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "store/access/audit.hpp"
#include "store/approvals/manager_approvals.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"
#include "store/sales/invoice_internal.hpp"
#include "store/sales/returns.hpp"

namespace orvessa {

namespace {

// Closes invoices, either by a plain status change or by a void that first takes back what is
// still out. Both paths read the invoice inside a full-durability write transaction and ask
// lines_not_returned about a posted one: the status change refuses if anything is left, the void
// turns the remainder into a return. The void also spends a manager's approval tied to that
// invoice. Refusals are thrown as UserError ahead of the commit, which comes after all the writes.
constexpr std::array<std::string_view, 5> kInvoiceStates = {"draft", "pending", "completed", "cancelled", "returned"};
// Kept apart from the invoice states although "pending", "returned" and "cancelled" occur in both:
// a shipping state says nothing about whether the invoice is closed.
constexpr std::array<std::string_view, 7> kShippingStates = {"none",      "pending",  "preparing", "shipped",
                                                              "delivered", "returned", "cancelled"};

// The size is deduced, so both tables share this check. The match is exact, case included: "Draft"
// is not listed.
template <size_t N>
bool listed(const std::array<std::string_view, N>& states, const std::string& state) {
    for (std::string_view known : states)
        if (state == known) return true;
    return false;
}

// Closed is final here: update_invoice_status refuses to leave these two states and void_invoice
// refuses to start from them.
bool is_closed(const std::string& status) { return status == "cancelled" || status == "returned"; }

// What is still out of an invoice, per product: sold less already returned, with the line's net unit price.
std::vector<ReturnLineInput> lines_not_returned(Connection& connection, int64_t invoice_id) {
    // Lines of the same product merge into one row, since returns are matched by product and not
    // by line. TOTAL yields 0.0 where SUM would yield NULL, so a product without returns still
    // reads as a number.
    Json rows = connection.query(
        "SELECT i.product_id, TOTAL(i.quantity) AS sold, TOTAL(i.total) AS net, "
        "(SELECT TOTAL(ri.quantity) FROM return_items ri JOIN returns r ON r.id = ri.return_id "
        " WHERE r.invoice_id = i.invoice_id AND ri.product_id = i.product_id) AS returned "
        "FROM invoice_items i WHERE i.invoice_id = ? AND i.product_id IS NOT NULL GROUP BY i.product_id ORDER BY i.product_id",
        Json::array({invoice_id}));
    std::vector<ReturnLineInput> lines;
    for (const Json& row : rows) {
        const double sold = row["sold"].get<double>();
        const double left = round_cost(sold - row["returned"].get<double>());
        // The tolerance drops remainders left by floating-point subtraction, and the test on sold
        // protects the division below.
        if (left <= kMoneyTolerance || sold <= 0) continue;
        ReturnLineInput line;
        line.product_id = row["product_id"].get<int64_t>();
        line.quantity = left;
        // Net covers everything sold, so it is divided by sold and not by what is left: 4 sold for
        // 36 with 1 returned gives 3 at 9, not 3 at 12.
        line.unit_price = round_cost(row["net"].get<double>() / sold);
        lines.push_back(line);
    }
    return lines;
}

// The manager approved voiding this very invoice: the request's payload names it, and the token is spent here.
void spend_void_approval(Database& db, const std::optional<std::string>& token, int64_t invoice_id) {
    if (!token || token->empty())
        throw UserError("approval_required", "إبطال الفاتورة يحتاج إلى موافقة المدير",
                        "Voiding an invoice needs a manager's approval (action invoice_void)");
    // The second value has two shapes: the reason as text when validation fails, the approval's
    // row when it succeeds. It must not be read as a row before valid is checked.
    auto [valid, row] = validate_manager_approval(db, *token, "invoice_void", true);
    if (!valid) throw UserError("approval_failed", "Manager approval failed: " + row.get<std::string>());
    // With exceptions switched off, malformed JSON parses to a discarded value, which is not an
    // object and so ends in the mismatch error below, as a missing payload does.
    const Json payload = row["payload_json"].is_string() ? Json::parse(row["payload_json"].get<std::string>(), nullptr, false)
                                                         : Json();
    const auto named = payload.is_object() ? payload.find("invoice_id") : payload.end();
    // The order matters: the iterator is dereferenced only once it is known not to be the end. The
    // id must be a JSON integer, so "42" as text is refused for invoice 42.
    if (named == payload.end() || !named->is_number_integer() || named->get<int64_t>() != invoice_id)
        throw UserError("approval_mismatch", "الموافقة لا تخص هذه الفاتورة",
                        "The approval was given for another invoice (its payload names invoice_id)");
}

UserError unknown_invoice() {
    return UserError("invoice_not_found", "الفاتورة غير موجودة", "Invoice not found");
}

}  // namespace

bool is_shipping_state(const std::string& state) { return listed(kShippingStates, state); }

// Has three outcomes: false for an unknown id, true when the invoice has the wanted status, and a
// UserError for a refused change.
bool update_invoice_status(Database& db, int64_t invoice_id, const std::string& status, std::optional<int64_t> user_id) {
    if (!listed(kInvoiceStates, status))
        throw UserError("invalid_invoice_status", "حالة الفاتورة غير معروفة: " + status, "Unknown invoice status: " + status);
    // Opened before the read, so the status and returns checked below are still current when the
    // UPDATE runs.
    WriteTransaction transaction(db, Durability::Full);
    Connection& connection = db.get_connection();
    std::optional<sales::InvoiceFacts> invoice = sales::read_invoice_facts(db, invoice_id);
    if (!invoice) return false;
    // Asking for the present status succeeds without a write or an audit entry, even on a closed
    // invoice, because this precedes the transition rules.
    if (invoice->status == status) return true;
    // Only open to closed is allowed, and an unposted invoice can only be cancelled: draft to
    // cancelled passes, while draft to returned, pending to completed and cancelled to returned
    // are refused.
    if (!is_closed(status) || is_closed(invoice->status) || (!invoice->is_posted && status == "returned"))
        throw UserError("invalid_status_transition",
                        "لا يمكن تغيير حالة الفاتورة من \"" + invoice->status + "\" إلى \"" + status + "\"",
                        "The invoice cannot move from \"" + invoice->status + "\" to \"" + status + "\"");
    // Closing a posted invoice whose goods are still out would hide a sale that stock, drawer and books keep.
    if (invoice->is_posted && !lines_not_returned(connection, invoice_id).empty())
        throw UserError("void_required",
                        "لا يمكن إلغاء فاتورة مرحّلة قبل إرجاع كل بنودها؛ استخدم إبطال الفاتورة بموافقة المدير",
                        "A posted invoice closes only once all its lines are returned; void it with a manager's approval");
    connection.execute("UPDATE invoices SET status = ? WHERE id = ?", Json::array({status, invoice_id}));
    log_audit(db, user_id, "INVOICE_STATUS", "invoices", invoice_id, Json{{"status", invoice->status}},
              Json{{"status", status}}, "تغيير حالة الفاتورة " + invoice->invoice_number + " إلى " + status);
    transaction.commit();
    // Cleared after the commit; clearing earlier would let a read refill the caches with the old
    // status.
    db.invalidate_reporting_caches();
    return true;
}

Json void_invoice(Database& db, const InvoiceVoid& request) {
    // The return fields stay null when no return is made: for an unposted invoice, or a posted one
    // whose lines are all back already.
    Json result = {{"invoice_id", request.invoice_id}, {"status", "cancelled"}, {"return_id", nullptr},
                   {"return_number", nullptr}};
    WriteTransaction transaction(db, Durability::Full);
    Connection& connection = db.get_connection();
    std::optional<sales::InvoiceFacts> invoice = sales::read_invoice_facts(db, request.invoice_id);
    if (!invoice) throw unknown_invoice();
    if (is_closed(invoice->status))
        throw UserError("invoice_already_closed", "الفاتورة ملغاة أو مرتجعة مسبقاً", "The invoice is already cancelled or returned");
    // Comes after the closed check, so repeating a void on a cancelled invoice fails before it
    // touches the token.
    spend_void_approval(db, request.approval_token, invoice->id);

    const std::string reason = request.reason.value_or("إبطال الفاتورة " + invoice->invoice_number);
    if (invoice->is_posted) {
        std::vector<ReturnLineInput> lines = lines_not_returned(connection, invoice->id);
        if (!lines.empty()) {
            const double refunded =
                connection.scalar("SELECT TOTAL(total) FROM returns WHERE invoice_id = ?", Json::array({invoice->id}))
                    .value_or(Json(0.0))
                    .get<double>();
            ReturnRequest back;
            back.invoice_id = invoice->id;
            back.branch_id = invoice->branch_id;
            back.user_id = request.user_id;
            back.customer_id = invoice->customer_id;
            back.items = std::move(lines);
            // Starts from the invoice total rather than the line prices and takes off earlier
            // refunds: 100 with 30 refunded leaves 70. Refunds above the total give 0, not a
            // negative return.
            back.total = round_money(std::max(0.0, invoice->total - refunded));
            // Money that never came in is not paid out: an unpaid part goes back on the customer's account.
            const bool fully_paid = invoice->paid_amount >= invoice->total - kMoneyTolerance;
            // Credit needs both a customer and an unpaid part: for a customer's invoice of 100, 60
            // paid gives "credit" and 100 paid gives "cash".
            back.refund_method = invoice->customer_id && !fully_paid ? "credit" : "cash";
            back.reason = reason;
            back.currency_code = invoice->currency_code;
            // The invoice's own rate is reused, so the return is valued at the rate of the sale
            // and not at a later one.
            back.exchange_rate = invoice->exchange_rate;
            auto [return_id, return_number] = create_return(db, back);
            result["return_id"] = return_id;
            result["return_number"] = return_number;
        }
    }
    // Set after create_return, so the invoice ends as cancelled whatever status it had once the
    // return was written.
    connection.execute("UPDATE invoices SET status = 'cancelled' WHERE id = ?", Json::array({invoice->id}));
    log_audit(db, request.user_id, "INVOICE_VOID", "invoices", invoice->id, Json{{"status", invoice->status}},
              Json{{"status", "cancelled"}, {"return_id", result["return_id"]}}, reason);
    sales::commit_money_document(db, transaction, "invoice_void:" + std::to_string(invoice->id),
                                 "invoice_void " + std::to_string(invoice->id));
    return result;
}

}  // namespace orvessa
