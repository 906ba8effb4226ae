// Posting rules of sales, returns, purchases and collections, each closed by the balancing step.
#include "store/accounting/posting_rules.hpp"

#include <cmath>
#include <algorithm>

#include "store/accounting/account_mappings.hpp"
#include "store/core/row_values.hpp"
#include "store/core/text.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/accounting/accounts.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {


namespace {

using AccountId = std::optional<int64_t>;

void add_line(std::vector<JournalLine>& lines, AccountId account, double debit, double credit, std::string description) {
    if (!account) return;  // an unmapped key leaves its line out; balancing closes the entry
    JournalLine line;
    line.account_id = account;
    line.debit = debit;
    line.credit = credit;
    line.description = std::move(description);
    lines.push_back(std::move(line));
}

AccountId mapped(Database& db, const char* key) { return get_mapping_account_id(db, key); }
AccountId mapped_or(Database& db, const char* key, const char* fallback) {
    AccountId account = mapped(db, key);
    return account ? account : mapped(db, fallback);
}

double rate_of(const Json& value) {
    double rate = json_number(value);
    return rate > 0 ? rate : 1.0;
}

std::string entry_day(const std::string& created_at) {
    return created_at.empty() ? today() : created_at.substr(0, 10);
}

// The sale entry in its two readings: as posted with the invoice, and as rebuilt by the repair.
std::vector<JournalLine> sale_lines(Database& db, const SaleDocument& invoice, const std::vector<SaleItem>& items,
                                    bool rebuilt) {
    const std::string& number = invoice.number;
    double rate = invoice.exchange_rate > 0 ? invoice.exchange_rate : 1.0;
    double total = round_money(invoice.total * rate);
    double tax = round_money(invoice.tax_amount * rate);
    double net = round_money(total - tax);
    double paid = std::min(round_money(invoice.paid_amount * rate), total);
    double remaining = rebuilt ? round_money(std::max(total - paid, 0.0)) : round_money(total - paid);
    double cost = 0;
    for (const SaleItem& item : items)
        if (rebuilt || !item.is_service) cost += item.cost_price * item.quantity;
    if (rebuilt) cost = round_money(cost);
    std::string method = ascii_lower(trim_text(invoice.payment_method));
    AccountId tax_account = mapped(db, "pos_tax");

    std::vector<JournalLine> lines;
    if (paid > 0) {
        if (rebuilt) {
            add_line(lines, mapped(db, method == "check" ? "pos_checks" : "pos_cash"), paid, 0,
                     "تحصيل - فاتورة " + number);
        } else if (method == "cash") {
            add_line(lines, mapped(db, "pos_cash"), paid, 0, "تحصيل نقدي - فاتورة " + number);
        } else if (method == "check") {
            add_line(lines, mapped(db, "pos_checks"), paid, 0, "تحصيل شيك - فاتورة " + number);
        } else {
            add_line(lines, mapped_or(db, "pos_card", "pos_cash"), paid, 0, "تحصيل إلكتروني - فاتورة " + number);
        }
    }
    if (remaining > 0)
        add_line(lines, mapped(db, "pos_credit"), remaining, 0,
                 (rebuilt ? "ذمم مدينة - فاتورة " : "مبيعات آجلة (ذمم) - فاتورة ") + number);
    double sales_amount = tax > 0 && !tax_account ? total : net;
    if (!rebuilt || sales_amount > 0)
        add_line(lines, mapped(db, "pos_sales"), 0, sales_amount,
                 (rebuilt ? "مبيعات - فاتورة " : "إيراد مبيعات - فاتورة ") + number);
    if (tax > 0)
        add_line(lines, tax_account, 0, tax,
                 (rebuilt ? "ضريبة مخرجات - فاتورة " : "ضريبة القيمة المضافة - فاتورة ") + number);
    AccountId cogs = mapped(db, "pos_cogs");
    AccountId inventory = mapped(db, "pos_inventory");
    if (cost > 0 && cogs && inventory) {
        add_line(lines, cogs, cost, 0, (rebuilt ? "تكلفة المبيعات - فاتورة " : "تكلفة البضاعة المباعة - فاتورة ") + number);
        add_line(lines, inventory, 0, cost, "تخفيض المخزون - فاتورة " + number);
    }
    return balance_journal_lines(std::move(lines), mapped_or(db, "pos_sales", "pos_cash"),
                                 "Invoice balancing adjustment");
}

PostedEntry post_deferred(Database& db, std::string date, std::string description, std::vector<JournalLine> lines,
                          const char* reference_type, std::optional<int64_t> reference_id,
                          std::optional<int64_t> user_id, std::optional<int64_t> branch_id) {
    JournalEntryRequest request;
    request.entry_date = std::move(date);
    request.description = std::move(description);
    request.lines = std::move(lines);
    request.user_id = user_id;
    request.branch_id = branch_id;
    request.reference_type = reference_type;
    request.reference_id = reference_id;
    return create_journal_entry(db, request);
}

}  // namespace

SaleDocument sale_document_from_row(const Json& invoice) {
    SaleDocument doc;
    doc.id = json_id(column_value(invoice, "id")).value_or(0);
    doc.number = json_text(column_value(invoice, "invoice_number"));
    doc.payment_method = json_text(column_value(invoice, "payment_method"));
    doc.created_at = json_text(column_value(invoice, "created_at"));
    doc.total = json_number(column_value(invoice, "total"));
    doc.tax_amount = json_number(column_value(invoice, "tax_amount"));
    doc.paid_amount = json_number(column_value(invoice, "paid_amount"));
    doc.exchange_rate = rate_of(column_value(invoice, "exchange_rate"));
    doc.user_id = json_id(column_value(invoice, "user_id"));
    doc.branch_id = json_id(column_value(invoice, "branch_id"));
    return doc;
}

ReturnDocument return_document_from_row(const Json& return_row, double invoice_tax_rate) {
    ReturnDocument doc;
    doc.id = json_id(column_value(return_row, "id")).value_or(0);
    doc.invoice_id = json_id(column_value(return_row, "invoice_id"));
    doc.return_number = json_text(column_value(return_row, "return_number"));
    doc.refund_method = json_text(column_value(return_row, "refund_method"));
    doc.total = json_number(column_value(return_row, "total"));
    doc.exchange_rate = rate_of(column_value(return_row, "exchange_rate"));
    doc.tax_rate = invoice_tax_rate;
    doc.user_id = json_id(column_value(return_row, "user_id"));
    doc.branch_id = json_id(column_value(return_row, "branch_id"));
    return doc;
}

PurchaseDocument purchase_document_from_row(const Json& purchase) {
    PurchaseDocument doc;
    doc.id = json_id(column_value(purchase, "id")).value_or(0);
    doc.number = json_text(column_value(purchase, "purchase_number"));
    doc.payment_method = json_text(column_value(purchase, "payment_method"));
    doc.created_at = json_text(column_value(purchase, "created_at"));
    doc.total = json_number(column_value(purchase, "total"));
    doc.tax_amount = json_number(column_value(purchase, "tax_amount"));
    doc.paid_amount = json_number(column_value(purchase, "paid_amount"));
    doc.exchange_rate = rate_of(column_value(purchase, "exchange_rate"));
    doc.user_id = json_id(column_value(purchase, "user_id"));
    doc.branch_id = json_id(column_value(purchase, "branch_id"));
    return doc;
}

std::vector<JournalLine> build_sale_journal_lines(Database& db, const SaleDocument& invoice,
                                                  const std::vector<SaleItem>& items) {
    return sale_lines(db, invoice, items, false);
}

std::vector<JournalLine> build_invoice_journal_lines(Database& db, const SaleDocument& invoice,
                                                     const std::vector<SaleItem>& items) {
    return sale_lines(db, invoice, items, true);
}

double return_cost(Database& db, std::optional<int64_t> invoice_id, const std::vector<ReturnItem>& items) {
    Connection& connection = db.get_connection();
    Statement invoice_cost = connection.cached(
        "SELECT cost_price / COALESCE(quantity_per_unit, 1) FROM invoice_items WHERE invoice_id = ? AND product_id = ? "
        "ORDER BY id LIMIT 1");
    Statement product_cost = connection.cached("SELECT cost_price FROM products WHERE id = ?");
    double cost = 0;
    for (const ReturnItem& item : items) {
        double unit = item.unit_cost.value_or(0);
        if (invoice_id && !item.unit_cost) {
            invoice_cost.bind_int(1, *invoice_id).bind_int(2, item.product_id);
            if (invoice_cost.step() && !invoice_cost.is_null(0)) unit = invoice_cost.get_double(0);
            invoice_cost.reset();
        }
        if (unit == 0) {
            product_cost.bind_int(1, item.product_id);
            if (product_cost.step() && !product_cost.is_null(0)) unit = product_cost.get_double(0);
            product_cost.reset();
        }
        cost += unit * item.quantity;
    }
    return cost;
}

std::vector<JournalLine> build_return_journal_lines(Database& db, const ReturnDocument& return_doc,
                                                    const std::vector<ReturnItem>& items) {
    const std::string& number = return_doc.return_number;
    double rate = return_doc.exchange_rate > 0 ? return_doc.exchange_rate : 1.0;
    double total = round_money(return_doc.total * rate);
    double base = return_doc.tax_rate > 0 ? round_money(total / (1 + return_doc.tax_rate / 100)) : total;
    double tax = round_money(total - base);
    AccountId tax_account = mapped(db, "pos_tax");

    std::vector<JournalLine> lines;
    double sales_amount = tax_account ? base : total;
    if (sales_amount > 0) add_line(lines, mapped(db, "pos_sales"), sales_amount, 0, "عكس مبيعات - مرتجع " + number);
    if (tax > 0) add_line(lines, tax_account, tax, 0, "عكس ضريبة - مرتجع " + number);
    if (ascii_lower(trim_text(return_doc.refund_method)) == "cash") {
        double cash = return_doc.cash_amount ? std::min(total, round_money(*return_doc.cash_amount * rate)) : total;
        if (cash > 0) add_line(lines, mapped(db, "pos_cash"), 0, cash, "استرداد نقدي - مرتجع " + number);
        if (total - cash > 0)
            add_line(lines, mapped(db, "pos_credit"), 0, round_money(total - cash), "إشعار دائن - مرتجع " + number);
    } else {
        add_line(lines, mapped(db, "pos_credit"), 0, total, "إشعار دائن - مرتجع " + number);
    }
    double cost = round_money(return_cost(db, return_doc.invoice_id, items));
    AccountId cogs = mapped(db, "pos_cogs");
    AccountId inventory = mapped(db, "pos_inventory");
    if (cost > 0 && cogs && inventory) {
        add_line(lines, inventory, cost, 0, "إعادة مخزون - مرتجع " + number);
        add_line(lines, cogs, 0, cost, "عكس تكلفة المبيعات - مرتجع " + number);
    }
    return balance_journal_lines(std::move(lines), mapped_or(db, "pos_sales", "pos_cash"),
                                 "Return balancing adjustment");
}

std::vector<JournalLine> build_purchase_journal_lines(Database& db, const PurchaseDocument& purchase) {
    const std::string& number = purchase.number;
    double rate = purchase.exchange_rate > 0 ? purchase.exchange_rate : 1.0;
    double total = round_money(purchase.total * rate);
    double tax = round_money(purchase.tax_amount * rate);
    double stock_value = round_money(std::max(total - std::max(tax, 0.0), 0.0));
    double paid = std::min(round_money(purchase.paid_amount * rate), total);
    double remaining = round_money(std::max(total - paid, 0.0));
    std::string method = ascii_lower(trim_text(purchase.payment_method));
    if (method.empty()) method = "cash";
    AccountId stock = mapped_or(db, "purchase_inventory", "pos_inventory");

    std::vector<JournalLine> lines;
    if (stock_value > 0) add_line(lines, stock, stock_value, 0, "شراء بضاعة - فاتورة " + number);
    if (tax > 0) add_line(lines, mapped(db, "pos_tax"), tax, 0, "ضريبة مدخلات - مشتريات " + number);
    if (paid > 0)
        add_line(lines, method == "check" ? mapped_or(db, "purchase_checks", "pos_checks") : mapped(db, "pos_cash"), 0,
                 paid, "دفع مشتريات - فاتورة " + number);
    if (remaining > 0)
        add_line(lines, mapped(db, "purchase_accounts_payable"), 0, remaining, "ذمة دائنة - فاتورة " + number);
    return balance_journal_lines(std::move(lines), stock ? stock : mapped(db, "pos_cash"),
                                 "Purchase balancing adjustment");
}

std::optional<PostedEntry> post_sale_journal_entry(Database& db, const SaleDocument& invoice,
                                                   const std::vector<SaleItem>& items) {
    std::vector<JournalLine> lines = build_sale_journal_lines(db, invoice, items);
    // A sale worth nothing to the books (a free service, a 100 % discount) is saved without an entry.
    std::erase_if(lines, [](const JournalLine& line) {
        return std::fabs(line.debit) <= kMoneyTolerance && std::fabs(line.credit) <= kMoneyTolerance;
    });
    if (lines.empty()) return std::nullopt;
    return post_deferred(db, entry_day(invoice.created_at),
                         "قيد أوتوماتيكي - فاتورة مبيعات رقم " + invoice.number, std::move(lines), "invoice",
                         invoice.id, invoice.user_id, invoice.branch_id);
}

std::vector<PostedEntry> post_return_journal_entries(Database& db, const ReturnDocument& return_doc,
                                                     const std::vector<ReturnItem>& items) {
    std::vector<PostedEntry> posted;
    AccountId sales = mapped(db, "pos_sales");
    if (!sales) return posted;
    try {
        const std::string& number = return_doc.return_number;
        double rate = return_doc.exchange_rate > 0 ? return_doc.exchange_rate : 1.0;
        // Posted in cents, as the sale was: the tax share is what is left of the rounded total.
        double total = round_money(return_doc.total * rate);
        double base = round_money(total / (1 + return_doc.tax_rate / 100));
        double tax = round_money(total - base);
        AccountId tax_account = mapped(db, "pos_tax");
        std::vector<JournalLine> lines;
        add_line(lines, sales, tax > 0 && !tax_account ? total : base, 0, "Sales Return - " + number);
        if (tax > 0) add_line(lines, tax_account, tax, 0, "VAT Reversal - Return " + number);
        std::string method = ascii_lower(trim_text(return_doc.refund_method));
        // The drawer pays back at most the cash the sale took; the rest lowers what the customer owes.
        double cash = method != "cash"            ? 0
                      : return_doc.cash_amount ? std::min(total, round_money(*return_doc.cash_amount * rate))
                                               : total;
        double on_account = method == "credit" ? total : method == "cash" ? round_money(total - cash) : 0;
        if (cash > 0) add_line(lines, mapped(db, "pos_cash"), 0, cash, "Refund Paid - Return " + number);
        if (on_account > 0) add_line(lines, mapped(db, "pos_credit"), 0, on_account, "Credit Note - Return " + number);
        lines = balance_journal_lines(std::move(lines), sales, "Return balancing adjustment");
        posted.push_back(post_deferred(db, today(), "مرتجع مبيعات " + number, std::move(lines), "return",
                                       return_doc.id, return_doc.user_id, return_doc.branch_id));

        double cost = return_cost(db, return_doc.invoice_id, items);
        AccountId cogs = mapped(db, "pos_cogs");
        AccountId inventory = mapped(db, "pos_inventory");
        if (cost > 0 && cogs && inventory) {
            std::vector<JournalLine> cost_lines;
            add_line(cost_lines, inventory, cost, 0, "إعادة مخزون - مرتجع " + number);
            add_line(cost_lines, cogs, 0, cost, "تخفيض تكلفة المبيعات - مرتجع " + number);
            posted.push_back(post_deferred(db, today(), "عكس قيد التكلفة - مرتجع " + number, std::move(cost_lines),
                                           "return", return_doc.id, return_doc.user_id, return_doc.branch_id));
        }
    } catch (const std::exception& error) {
        throw UserError("posting_failed", std::string("فشل إنشاء القيد المحاسبي للمرتجع: ") + error.what());
    }
    return posted;
}

std::optional<PostedEntry> post_purchase_journal_entry(Database& db, const PurchaseDocument& purchase) {
    std::vector<JournalLine> lines = build_purchase_journal_lines(db, purchase);
    if (lines.empty()) return std::nullopt;
    return post_deferred(db, entry_day(purchase.created_at),
                         "قيد أوتوماتيكي - فاتورة مشتريات رقم " + purchase.number, std::move(lines),
                         "purchase", purchase.id, purchase.user_id, purchase.branch_id);
}

std::optional<PostedEntry> post_customer_collection_entry(Database& db, const CollectionPosting& collection) {
    double rate = collection.exchange_rate > 0 ? collection.exchange_rate : 1.0;
    // The customer's ledger books the collected total converted once; the journal credits exactly that figure
    // and its debit lines are made to add up to it (a cent of conversion rounding goes to the largest one).
    double total = round_money(round_money(collection.cash + collection.card + collection.checks) * rate);
    double cash = round_money(collection.cash * rate);
    double card = round_money(collection.card * rate);
    double checks = round_money(collection.checks * rate);
    double remainder = round_money(total - (cash + card + checks));
    if (remainder != 0) {
        double* largest = &cash;
        if (card > *largest) largest = &card;
        if (checks > *largest) largest = &checks;
        *largest = round_money(*largest + remainder);
    }
    std::vector<JournalLine> lines;
    if (cash > 0) add_line(lines, mapped(db, "pos_cash"), cash, 0, "تحصيل نقدي من العميل");
    if (card > 0) add_line(lines, mapped_or(db, "pos_card", "pos_cash"), card, 0, "تحصيل إلكتروني من العميل");
    if (checks > 0) add_line(lines, mapped(db, "pos_checks"), checks, 0, "تحصيل شيكات من العميل");
    if (total > 0) add_line(lines, mapped(db, "pos_credit"), 0, total, "تخفيض ذمم عميل بتحصيل مركب");
    lines = balance_journal_lines(std::move(lines), mapped_or(db, "pos_credit", "pos_cash"), "Mixed collection balancing");
    if (lines.empty()) return std::nullopt;
    std::string reference = collection.reference_type.empty() ? "customer_collection" : collection.reference_type;
    return post_deferred(db, today(), "تحصيل مركب عميل " + collection.customer_name, std::move(lines),
                         reference.c_str(), collection.reference_id, collection.user_id, collection.branch_id);
}

std::optional<PostedEntry> post_opening_stock_entry(Database& db, int64_t product_id, const std::string& product_name,
                                                    double value, std::optional<int64_t> user_id,
                                                    std::optional<int64_t> branch_id) {
    value = round_money(value);
    if (value <= 0) return std::nullopt;
    AccountId inventory = mapped(db, "pos_inventory");
    AccountId capital = get_account_id_by_code(db, kOpeningCapitalCode);
    if (!inventory || !capital) return std::nullopt;
    std::vector<JournalLine> lines;
    add_line(lines, inventory, value, 0, "رصيد افتتاحي لمخزون " + product_name);
    add_line(lines, capital, 0, value, "رصيد افتتاحي لمخزون " + product_name);
    return post_deferred(db, today(), "قيد افتتاحي - مخزون الصنف " + product_name, std::move(lines), "opening_stock",
                         product_id, user_id, branch_id);
}

}  // namespace orvessa
