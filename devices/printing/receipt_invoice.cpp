// Reading an invoice for printing, and the figures both printed documents share.
#include "devices/printing/receipt_invoice.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "i18n/arabic_text.hpp"
#include "store/core/money.hpp"
#include "store/core/store.hpp"
#include "store/core/row_values.hpp"

namespace orvessa::devices {

std::optional<ReceiptInvoice> load_receipt_invoice(Store& store, const Actor& actor, int64_t invoice_id) {
    // One call, so that a LAN client prints with one round trip.
    const Json answer = store.call(actor, "get_invoice_for_receipt", Json::array({invoice_id}), Json::object());
    if (!answer.is_object()) return std::nullopt;
    const Json& row = column_value(answer, "invoice");
    ReceiptInvoice invoice;
    invoice.id = invoice_id;
    invoice.invoice_number = text_of(row, "invoice_number");
    invoice.invoice_barcode = text_of(row, "invoice_barcode");
    invoice.created_at = text_of(row, "created_at");
    invoice.payment_method = text_of(row, "payment_method");
    invoice.total = number_of(row, "total");
    invoice.paid = number_of(row, "paid_amount");
    const std::string code = i18n::trim(text_of(row, "currency_code"));
    const std::string base = text_of(answer, "base_currency");
    if (!code.empty() && !base.empty() && code != base) {
        invoice.currency_code = code;
        const double rate = number_of(row, "exchange_rate");
        invoice.exchange_rate = rate > 0 ? rate : 1;
    }
    for (const Json& item : column_value(answer, "items"))
        invoice.lines.push_back({text_of(item, "product_name"), number_of(item, "quantity"),
                                 number_of(item, "unit_price"), number_of(item, "total")});
    if (const Json& customer = column_value(answer, "customer"); customer.is_object()) {
        invoice.customer_name = text_of(customer, "name");
        invoice.customer_balance = number_of(customer, "balance");
    }
    if (const Json& branch = column_value(answer, "branch_name"); !branch.is_null()) invoice.branch_name = json_text(branch);
    for (const Json& split : column_value(answer, "splits"))
        invoice.splits.push_back({text_of(split, "payment_type"), number_of(split, "amount"),
                                  text_of(split, "currency_code"), text_of(split, "due_date")});
    return invoice;
}

ReceiptFigures receipt_figures(const ReceiptInvoice& invoice, const std::string& display_symbol,
                               const std::string& walk_in_name) {
    ReceiptFigures figures;
    figures.due = round_money(std::max(0.0, invoice.total - invoice.paid));
    figures.invoice_debt = round_money(figures.due * invoice.exchange_rate);
    // The balance already holds this invoice's debt, in the base currency.
    figures.previous_debt = round_money(invoice.customer_balance - figures.invoice_debt);
    figures.customer_balance = invoice.customer_balance;
    figures.invoice_unit = invoice.currency_code.empty() ? display_symbol : invoice.currency_code;
    figures.base_unit = display_symbol;
    figures.return_barcode = invoice.invoice_barcode.empty() ? "RET-" + invoice.invoice_number : invoice.invoice_barcode;
    figures.date = invoice.created_at.substr(0, std::min<size_t>(16, invoice.created_at.size()));
    figures.customer_name = invoice.customer_name.value_or(walk_in_name);
    return figures;
}

std::string payment_label(const std::string& payment_type) {
    std::string type = i18n::trim(payment_type);
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (type == "cash") return "نقدي / Cash";
    if (type == "card") return "بطاقة / Card";
    if (type == "check") return "شيك / Check";
    if (type == "credit") return "دين / Credit";
    return type.empty() ? "-" : i18n::trim(payment_type);
}

std::string money_text(double amount) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, round_money(amount), std::chars_format::fixed, 2);
    if (error != std::errc()) return "0.00";
    std::string text(buffer, end);
    return text == "-0.00" ? "0.00" : text;
}

std::string quantity_text(double quantity) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, quantity);
    return error == std::errc() ? std::string(buffer, end) : "0";
}

}  // namespace orvessa::devices
