// Reading an invoice for printing, and the figures both printed documents share.
#include "devices/printing/receipt_invoice.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iostream>
#include <nlohmann/json.hpp>

#include "i18n/arabic_text.hpp"
#include "store/core/money.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/store.hpp"

namespace orvessa::devices {

namespace {

std::string text_of(const Json& row, const char* key) {
    if (!row.is_object() || !row.contains(key) || row[key].is_null()) return {};
    const Json& value = row[key];
    return value.is_string() ? value.get<std::string>() : value.dump();
}

double number_of(const Json& row, const char* key) {
    if (!row.is_object() || !row.contains(key)) return 0;
    return json_number(row[key]);
}

Json call_one(Store& store, const Actor& actor, const char* operation, const Json& args) {
    return store.call(actor, operation, args, Json::object());
}

// The base currency's code, or empty when the store names none.
std::string base_currency_code(Store& store, const Actor& actor) {
    try {
        for (const Json& currency : call_one(store, actor, "get_all_currencies", Json::array()))
            if (json_flag(currency.value("is_base", Json(0)))) return text_of(currency, "code");
    } catch (const std::exception& error) {
        std::cerr << "Printing error: " << error.what() << '\n';
    }
    return {};
}

}  // namespace

std::optional<ReceiptInvoice> load_receipt_invoice(Store& store, const Actor& actor, int64_t invoice_id) {
    const Json row = call_one(store, actor, "get_invoice_by_id", Json::array({invoice_id}));
    if (!row.is_object()) return std::nullopt;
    ReceiptInvoice invoice;
    invoice.id = invoice_id;
    invoice.invoice_number = text_of(row, "invoice_number");
    invoice.invoice_barcode = text_of(row, "invoice_barcode");
    invoice.created_at = text_of(row, "created_at");
    invoice.payment_method = text_of(row, "payment_method");
    invoice.total = number_of(row, "total");
    invoice.paid = number_of(row, "paid_amount");
    const std::string code = i18n::trim(text_of(row, "currency_code"));
    const std::string base = base_currency_code(store, actor);
    if (!code.empty() && !base.empty() && code != base) {
        invoice.currency_code = code;
        const double rate = number_of(row, "exchange_rate");
        invoice.exchange_rate = rate > 0 ? rate : 1;
    }

    for (const Json& item : call_one(store, actor, "get_invoice_items", Json::array({invoice_id}))) {
        // A line sold in a unit (a carton) is named with its unit, as the till showed it.
        std::string name = text_of(item, "product_name");
        if (!text_of(item, "unit_name").empty()) name += " - " + text_of(item, "unit_name");
        invoice.lines.push_back({name, number_of(item, "quantity"), number_of(item, "unit_price"), number_of(item, "total")});
    }

    if (row.contains("customer_id") && !row["customer_id"].is_null()) {
        const Json customer = call_one(store, actor, "get_customer_by_id", Json::array({row["customer_id"]}));
        if (customer.is_object()) {
            invoice.customer_name = text_of(customer, "name");
            invoice.customer_balance = number_of(customer, "balance");
        }
    }

    const Json branch_id = row.value("branch_id", Json());
    for (const Json& branch : call_one(store, actor, "get_all_branches", Json::array()))
        if (!branch_id.is_null() && branch.value("id", Json()) == branch_id) invoice.branch_name = text_of(branch, "name");

    try {
        for (const Json& split : call_one(store, actor, "get_invoice_payment_splits", Json::array({invoice_id})))
            invoice.splits.push_back({text_of(split, "payment_type"), number_of(split, "amount"),
                                      text_of(split, "currency_code"), text_of(split, "due_date")});
    } catch (const std::exception& error) {
        // An older LAN server lacks the operation: the receipt prints the payment method instead.
        std::cerr << "Printing error: " << error.what() << '\n';
        invoice.splits.clear();
    }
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
