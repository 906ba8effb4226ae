// Title, lines, totals and payment splits of the A4 invoice.
#include "devices/printing/invoice_document.hpp"

#include <nlohmann/json.hpp>

namespace orvessa::devices {

InvoiceDocument invoice_document(const ReceiptInvoice& invoice, const ReceiptSettings& settings) {
    const ReceiptFigures f = receipt_figures(invoice, settings.currency_symbol, "Walk-in Customer");
    auto in_invoice = [&](double amount) { return money_text(amount) + " " + f.invoice_unit; };
    auto in_base = [&](double amount) { return money_text(amount) + " " + f.base_unit; };
    const std::string ref = invoice.invoice_number + " | Ref: INV-" + invoice.invoice_number + " #" + std::to_string(invoice.id);

    InvoiceDocument document;
    document.title = settings.store_name + " / " + settings.store_name_en + "\n" +
                     "فاتورة مبيعات شاملة / Comprehensive Sales Invoice\n" + "Invoice No: " + ref + "\n" +
                     "Date: " + f.date + " | Customer: " + f.customer_name + "\n" +
                     "Branch: " + invoice.branch_name.value_or("-") + " | Return Barcode: " + f.return_barcode;
    document.columns = Json::array({"المنتج / Product", "الكمية / Qty", "سعر الوحدة / Unit Price", "الإجمالي / Line Total"});
    Json rows = Json::array();
    for (const ReceiptLine& line : invoice.lines)
        rows.push_back(Json::array({line.product_name, quantity_text(line.quantity), in_invoice(line.unit_price), in_invoice(line.total)}));
    const Json separator = Json::array({"-----", "-----", "-----", "-----"});
    auto total_row = [&](const char* label, const std::string& amount) { rows.push_back(Json::array({label, "", "", amount})); };
    rows.push_back(separator);
    total_row("الإجمالي / Total", in_invoice(invoice.total));
    total_row("المدفوع / Paid", in_invoice(invoice.paid));
    total_row("المتبقي على الفاتورة / Invoice Due", in_invoice(f.due));
    total_row("مديونية سابقة / Previous Debt", in_base(f.previous_debt));
    total_row("إجمالي المتبقي على العميل / Total Customer Due", in_base(f.customer_balance));
    if (!invoice.splits.empty()) {
        rows.push_back(separator);
        rows.push_back(Json::array({"تفاصيل الدفعات / Payment Details", "", "", ""}));
        for (const ReceiptSplit& split : invoice.splits)
            rows.push_back(Json::array({payment_label(split.payment_type), split.due_date.empty() ? "-" : split.due_date, "",
                                        money_text(split.amount) + " " + (split.currency_code.empty() ? f.invoice_unit : split.currency_code)}));
    }
    document.rows = std::move(rows);
    return document;
}

}  // namespace orvessa::devices
