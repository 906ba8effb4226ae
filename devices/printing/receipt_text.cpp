// Receipt lines in the order the counter expects them, and their ESC/POS stream.
#include "devices/printing/receipt_text.hpp"

#include "devices/printing/code_page_864.hpp"
#include "devices/printing/escpos.hpp"
#include "devices/printing/printer_arabic.hpp"

namespace orvessa::devices {

namespace {

const std::string kRule(40, '-');

// The first `count` characters of a UTF-8 text.
std::string first_characters(const std::string& text, size_t count) {
    size_t i = 0;
    for (size_t seen = 0; i < text.size() && seen < count; ++seen) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return text.substr(0, i);
}

}  // namespace

std::vector<std::string> receipt_lines(const ReceiptInvoice& invoice, const ReceiptSettings& settings) {
    const ReceiptFigures f = receipt_figures(invoice, settings.currency_symbol, "زبون عام");
    const std::string in_invoice = " " + f.invoice_unit;
    const std::string in_base = " " + f.base_unit;
    std::vector<std::string> lines;
    auto add_when_set = [&](const std::string& prefix, const std::string& value) {
        if (!value.empty()) lines.push_back(prefix + value);
    };
    lines.push_back(settings.store_name);
    add_when_set("", settings.store_name_en);
    add_when_set("الهاتف / Phone: ", settings.store_phone);
    add_when_set("", settings.store_address);
    add_when_set("", settings.store_address_en);
    add_when_set("الرقم الضريبي / VAT: ", settings.tax_number);
    lines.push_back(kRule);
    lines.push_back("فاتورة مبيعات / Sales Invoice");
    lines.push_back("رقم / No: " + invoice.invoice_number);
    lines.push_back("مرجع / Ref: INV-" + invoice.invoice_number + " #" + std::to_string(invoice.id));
    lines.push_back("تاريخ / Date: " + f.date);
    if (invoice.branch_name) lines.push_back("الفرع / Branch: " + *invoice.branch_name);
    lines.push_back("العميل / Customer: " + f.customer_name);
    lines.push_back(kRule);
    for (const ReceiptLine& line : invoice.lines) {
        // Cut before shaping: a cut in visual order would drop the start of an Arabic name.
        lines.push_back(first_characters(line.product_name, kReceiptNameLength));
        lines.push_back(quantity_text(line.quantity) + " x " + money_text(line.unit_price) + " = " + money_text(line.total));
    }
    lines.push_back(kRule);
    lines.push_back("الإجمالي / Total: " + money_text(invoice.total) + in_invoice);
    lines.push_back("المدفوع / Paid: " + money_text(invoice.paid) + in_invoice);
    lines.push_back("المتبقي على الفاتورة / Invoice Due: " + money_text(f.due) + in_invoice);
    if (!invoice.splits.empty()) {
        lines.push_back(kRule);
        lines.push_back("تفاصيل الدفعات / Payment Details");
        for (const ReceiptSplit& split : invoice.splits) {
            std::string line = payment_label(split.payment_type) + ": " + money_text(split.amount) + " " +
                               (split.currency_code.empty() ? f.invoice_unit : split.currency_code);
            if (!split.due_date.empty()) line += " | Due: " + split.due_date;
            lines.push_back(line);
        }
    } else {
        lines.push_back("طريقة الدفع / Payment: " + payment_label(invoice.payment_method));
    }
    lines.push_back(kRule);
    lines.push_back("مديونية سابقة / Previous Debt: " + money_text(f.previous_debt) + in_base);
    lines.push_back("دين هذه الفاتورة / This Invoice Debt: " + money_text(f.invoice_debt) + in_base);
    lines.push_back("إجمالي المتبقي على العميل / Total Customer Due: " + money_text(f.customer_balance) + in_base);
    lines.push_back("باركود الإرجاع / Return Barcode: " + f.return_barcode);
    lines.push_back(kRule);
    lines.push_back(settings.store_footer);
    add_when_set("", settings.store_footer_en);
    lines.push_back("طبعت بواسطة نظام أورفيسا / Printed by Orvessa POS");
    lines.push_back("");
    return lines;
}

std::string escpos_receipt(const std::vector<std::string>& lines, std::string_view return_barcode) {
    std::string text;
    for (const std::string& line : lines) text += encode_cp864(shape_for_printer(line)) + "\n";
    EscPos stream;
    stream.initialise().right_justify().raw(text).line_feed();
    std::string barcode;
    for (char c : return_barcode)
        if (static_cast<unsigned char>(c) < 0x80) barcode.push_back(c);
    // A code too long for the printer's length byte stays on the receipt as text only.
    if (!barcode.empty() && barcode.size() <= kMaxCode128Length) stream.code128(barcode).line_feed();
    stream.line_feed(3).partial_cut();
    return stream.bytes();
}

std::string receipt_bytes(const ReceiptInvoice& invoice, const ReceiptSettings& settings) {
    return escpos_receipt(receipt_lines(invoice, settings),
                          receipt_figures(invoice, settings.currency_symbol, "").return_barcode);
}

}  // namespace orvessa::devices
