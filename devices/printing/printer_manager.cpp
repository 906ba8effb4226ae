// Printing an invoice: the drawer kick first, then the raw receipt, falling back to the A4 document.
#include "devices/printing/printer_manager.hpp"

#include <cctype>
#include <nlohmann/json.hpp>
#include <thread>

#include "devices/export/export_engine.hpp"
#include "devices/printing/escpos.hpp"
#include "devices/printing/invoice_document.hpp"
#include "devices/printing/raw_transport.hpp"
#include "devices/printing/receipt_invoice.hpp"
#include "devices/printing/receipt_settings.hpp"
#include "devices/printing/receipt_text.hpp"
#include "store/core/clock.hpp"
#include "store/core/log.hpp"

namespace orvessa::devices {

namespace {

// Invoice numbers become part of a file name: keep them from naming another folder.
std::string file_name_part(const std::string& text) {
    std::string safe;
    for (unsigned char c : text) safe.push_back(std::isalnum(c) || c == '-' || c == '_' ? static_cast<char>(c) : '_');
    return safe;
}

}  // namespace

PrinterManager::PrinterManager(Store& store, Actor actor)
    : m_store(&store), m_actor(std::move(actor)), m_settings(std::make_shared<ReceiptSettings>(ReceiptSettings::read(store))) {
    const std::string queue = is_spooler_target(m_settings->printer_name) ? m_settings->printer_name : std::string();
    m_file_printer = [queue](const std::filesystem::path& document) { print_file_with_system(document, queue); };
}

void PrinterManager::set_printer(std::string target) {
    auto changed = std::make_shared<ReceiptSettings>(*m_settings);
    changed->printer_name = std::move(target);
    m_settings = std::move(changed);
}

void PrinterManager::set_file_printer(FilePrinter printer) { m_file_printer = std::move(printer); }

void PrinterManager::print_invoice_async(int64_t invoice_id, PrintDone done) const {
    std::thread([self = *this, invoice_id, done = std::move(done)] {
        PrintResult result = self.print_invoice(invoice_id);
        if (done) done(result);
    }).detach();
}

PrintResult PrinterManager::print_invoice(int64_t invoice_id) const {
    // The one place that decides the drawer opens with a receipt: its kick goes out before the receipt, and a
    // caller that would open the drawer after the sale leaves it alone when this says it opened.
    bool drawer_opened = m_settings->drawer_kick_enabled && m_settings->auto_open_drawer && open_drawer().success;
    PrintResult result = print_receipt(invoice_id);
    result.drawer_opened = drawer_opened;
    return result;
}

PrintResult PrinterManager::print_receipt(int64_t invoice_id) const {
    try {
        std::optional<ReceiptInvoice> invoice = load_receipt_invoice(*m_store, m_actor, invoice_id);
        if (!invoice) return {false, false, "invoice not found", {}};
        if (m_settings->prints_a4()) return print_a4(*invoice);
        try {
            make_raw_transport(m_settings->printer_name)->send("Invoice " + invoice->invoice_number, devices::receipt_bytes(*invoice, *m_settings));
            return {true, true, {}, {}};
        } catch (const std::exception& raw_error) {
            PrintResult fallback = print_a4(*invoice);
            fallback.message = std::string(raw_error.what()) + (fallback.message.empty() ? "" : "; " + fallback.message);
            return fallback;
        }
    } catch (const std::exception& error) {
        log::debug("Printing error", error.what());
        return {false, false, error.what(), {}};
    }
}

PrintResult PrinterManager::print_a4(const ReceiptInvoice& invoice) const {
    const InvoiceDocument document = invoice_document(invoice, *m_settings);
    const std::string file_name = "invoice_full_" + file_name_part(invoice.invoice_number) + "_" + compact_local_stamp() + ".pdf";
    ExportResult exported = ExportEngine::to_pdf(document.rows, file_name, document.title, document.columns, Json());
    if (!exported.success) return {false, false, exported.path_or_message, {}};
    PrintResult result{false, false, {}, exported.path_or_message};
    try {
        m_file_printer(result.document);
        result.success = true;
    } catch (const std::exception& error) {
        result.message = error.what();
    }
    return result;
}

DrawerResult PrinterManager::open_drawer() const {
    if (m_settings->printer_name.empty()) return {false, "لم يتم اختيار طابعة"};
    try {
        make_raw_transport(m_settings->printer_name)->send("Drawer Kick", std::string(kPrinterDrawerKick));
        return {true, "تم إرسال أمر فتح الدرج"};
    } catch (const std::exception& error) {
        return {false, error.what()};
    }
}

std::optional<std::string> PrinterManager::receipt_bytes(int64_t invoice_id) const {
    std::optional<ReceiptInvoice> invoice = load_receipt_invoice(*m_store, m_actor, invoice_id);
    if (!invoice) return std::nullopt;
    return devices::receipt_bytes(*invoice, *m_settings);
}

}  // namespace orvessa::devices
